#pragma once

#include <QtGlobal>

#include <unordered_map>
#include <utility>
#include <vector>

namespace gildrake
{

// One property of every cell of a grid (a colour, a flag, a capacity, a label) that costs
// nothing until a cell differs from the default: a few differing cells are kept by index,
// and once they are many, one value per cell.
template <class T> class CellLayer
{
public:
    explicit CellLayer(T defaultValue = T()) : m_default(std::move(defaultValue)) {}

    const T& at(size_t cell) const
    {
        if (!m_dense.empty())
            return m_dense[cell];
        if (m_sparse.empty())
            return m_default;
        const auto it = m_sparse.find(cell);
        return it == m_sparse.end() ? m_default : it->second;
    }

    void set(size_t cell, T value, size_t cellCount)
    {
        if (!m_dense.empty()) {
            m_dense[cell] = std::move(value);
            return;
        }
        if (value == m_default) {
            m_sparse.erase(cell);
            return;
        }
        m_sparse[cell] = std::move(value);
        // A map entry costs several values, and more while the map grows: past one cell in
        // sixty-four, or in a grid small enough that it hardly matters, one value per cell.
        if (cellCount <= SmallGrid || m_sparse.size() > cellCount / 64 + 16)
            densify(cellCount);
    }

    bool isEmpty() const { return m_dense.empty() && m_sparse.empty(); }
    void clear()
    {
        m_dense.clear();
        m_sparse.clear();
    }

    // Keeps the values of the cells that still exist after a change of shape; the new shape
    // decides again between a few entries and one value per cell.
    void reshape(int oldRows, int oldCols, int rows, int cols)
    {
        if (oldRows == rows && oldCols == cols)
            return;
        if (oldCols == 0 || oldRows == 0) {
            clear();
            return;
        }
        std::unordered_map<size_t, T> kept;
        auto keep = [&](size_t index, T& value) {
            const int r = int(index / size_t(oldCols));
            const int c = int(index % size_t(oldCols));
            if (r < rows && c < cols && !(value == m_default))
                kept.emplace(size_t(r) * size_t(cols) + size_t(c), std::move(value));
        };
        for (size_t i = 0; i < m_dense.size(); ++i)
            keep(i, m_dense[i]);
        for (auto& entry : m_sparse)
            keep(entry.first, entry.second);
        clear();
        m_sparse.swap(kept);
        const size_t cellCount = size_t(rows) * size_t(cols);
        if (!m_sparse.empty() && (cellCount <= SmallGrid || m_sparse.size() > cellCount / 64 + 16))
            densify(cellCount);
    }

private:
    static constexpr size_t SmallGrid = 64 * 1024;

    void densify(size_t cellCount)
    {
        m_dense.assign(cellCount, m_default);
        for (auto& entry : m_sparse)
            m_dense[entry.first] = std::move(entry.second);
        m_sparse.clear();
    }

    T m_default;
    std::vector<T> m_dense;
    std::unordered_map<size_t, T> m_sparse;
};

} // namespace gildrake
