#pragma once

#include "grid_content.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

namespace gildrake
{

// What the writer sees of a grid: its rows, each cell as stored (the file's bytes while
// unedited, else its text), the fields each row was read with, and how the file was read.
class StoredTable
{
public:
    explicit StoredTable(const GridContent& content) : m_c(content) {}

    int rowCount() const { return m_c.rows; }
    int columnCount() const { return m_c.cols; }
    const TableForm& form() const { return m_c.form; }
    CodePage codePage() const { return m_c.form.page; }
    bool crlfMode() const { return m_c.form.crlf; }
    QByteArrayView fileBytes() const { return m_c.bytes; }
    int fieldCount(int row) const { return m_c.fieldCount(row); }
    bool isEmptyText(int row, int col) const { return m_c.isEmptyText(row, col); }

    struct StoredCell {
        QByteArrayView bytes;          // a slice of fileBytes()
        const QString* text = nullptr; // set when edited
    };
    // The first `count` cells of a row, in order: f(col, StoredCell), until f returns false.
    template <class F> bool forEachStoredCell(int row, int count, F&& f) const
    {
        // A row of a loaded table is read straight from the parse: the writer's hot loop.
        const size_t base = size_t(row - 1) * size_t(m_c.cols);
        const ParsedTable* parsed = m_c.cells.empty() ? m_c.parsed.get() : nullptr;
        const ParsedTable::Row read = parsed ? parsed->row(row) : ParsedTable::Row();
        const int fields = read.fields();
        const bool edited = parsed && !m_c.edits.empty();
        QString shown; // a shown column's text lives here while f reads it
        for (int c = 1; c <= count; ++c) {
            CellSlice cell;
            if (const quint32 edit = edited ? m_c.editAt(row, c) : 0) {
                cell = GridContent::editSlice(edit);
            } else if (c <= fields) {
                cell = read.slice(c - 1);
            } else if (!m_c.cells.empty()) {
                cell = m_c.cells[base + size_t(c - 1)];
            }
            StoredCell stored;
            if (cell.length & GridContent::StringFlag) {
                stored.text = &m_c.editedText(cell);
            } else if (m_c.shown.holds(c)) {
                shown = m_c.text(m_c.shown.read(row));
                stored.text = &shown;
            } else {
                stored.bytes =
                    QByteArrayView(m_c.bytes.constData() + cell.offset, qsizetype(cell.length));
            }
            if (!f(c, stored))
                return false;
        }
        return true;
    }
    // Whether the rows are read from the parse, so that forEachStretch() can walk them.
    bool readsParse() const { return m_c.cells.empty() && m_c.parsed; }
    // The columns that hold an edit in some row, in order: every other cell is as read.
    std::vector<int> editedColumns() const
    {
        std::vector<int> cols;
        for (int c = 1; c <= int(m_c.edits.size()); ++c) {
            if (!m_c.edits[size_t(c - 1)].empty())
                cols.push_back(c);
        }
        return cols;
    }
    // A row of the parse, its first `count` fields, as stretches of the file between its
    // edited cells, tabs included: stretch(bytes) and edit(col, text) in order, until one returns
    // false. Only the edited columns are looked at, and none of the row's bytes is read. With
    // lineEnd, the last stretch takes the CR LF that follows the row in the file.
    template <class S, class E>
    bool forEachStretch(int row, int count, const std::vector<int>& editedColumns, bool lineEnd,
                        S&& stretch, E&& edit) const
    {
        const ParsedTable::Row read = m_c.parsed->row(row);
        const quint32 rowEnd = read.end();
        const char* const bytes = m_c.bytes.constData();
        quint32 from = read.begin();
        for (const int c : editedColumns) {
            if (c > count)
                break;
            const quint32 e = m_c.editAt(row, c);
            if (!e)
                continue;
            const CellSlice cell = read.cell(c);
            const quint32 begin = cell.offset;
            const quint32 end = cell.offset + cell.length;
            if (!stretch(QByteArrayView(bytes + from, qsizetype(begin - from))) ||
                !edit(c, m_c.editedText(GridContent::editSlice(e))))
                return false;
            from = end;
        }
        return stretch(QByteArrayView(bytes + from, qsizetype(rowEnd - from) + (lineEnd ? 2 : 0)));
    }

private:
    const GridContent& m_c;
};

} // namespace gildrake
