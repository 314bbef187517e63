#pragma once

#include "code_page.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace gildrake
{

// Told about every change, so that a view can follow the grid without polling.
class GridObserver
{
public:
    virtual ~GridObserver() = default;
    // Brackets any change of shape (row or column count, load) and every batch.
    virtual void gridAboutToReset() = 0;
    virtual void gridReset() = 0;
    // One cell's text, colour, lock or check-box state changed outside a batch.
    virtual void gridCellChanged(int row, int col) = 0;
};

struct LoadResult {
    bool ok = false;
    QString error; // French, for the user; empty when ok
};

// The one grid component: every table of the program is a Grid.
//
// Rows and columns count from 1. A read outside the counts gives an empty text (and the
// defaults of the other properties); a write outside the counts is ignored.
// Cells loaded from a file are kept as the file's bytes and decoded when read, so both
// hidden tables of one construction share a single copy of the file.
class Grid
{
public:
    static constexpr quint32 DefaultBackColor = 0xFFFFFF; // white; never 255 (the marker)
    static constexpr int DefaultTextCapacity = 60;
    static constexpr qint64 MaxFileSize = 256LL * 1024 * 1024;
    // Above this size a file's shape is checked as it streams by, before it is read whole.
    static constexpr qint64 PrecheckedFileSize = 32LL * 1024 * 1024;

    Grid(int rows = 0, int cols = 0);
    // Copies carry the content only: the target keeps its own observer and sends a reset.
    Grid(const Grid& other);
    Grid& operator=(const Grid& other);

    int rowCount() const { return m_rows; }
    // Rows past n are dropped; new rows have empty, unlocked cells in the default colour.
    void setRowCount(int n);
    int columnCount() const { return m_cols; }
    void setColumnCount(int n);

    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text); // also on a locked cell
    // Cheaper than text() == s for the hot one-character tests ("x", "1").
    bool textEquals(int row, int col, QLatin1StringView s) const;
    bool isEmptyText(int row, int col) const;

    bool isLocked(int row, int col) const;
    void setLocked(int row, int col, bool locked = true);

    // 32-bit RGB number, red in the low byte.
    quint32 backColor(int row, int col) const;
    void setBackColor(int row, int col, quint32 rgb);

    // A check-box cell reads "1" when ticked and "0" when not; the display option is
    // accepted and has no effect.
    void makeCheckBox(int row, int col, const QString& label, int displayOption = 0);
    bool isCheckBox(int row, int col) const;
    QString checkBoxLabel(int row, int col) const;

    // Recorded per cell; a longer text is still kept whole, so no data is ever lost to it.
    int textCapacity(int row, int col) const;
    void setTextCapacity(int row, int col, int chars);

    // The active row is the user's current cell's row: the view moves it, the program only
    // reads it. 0 when the grid has no rows, and row 1 once rows come back after emptying.
    int activeRow() const { return m_activeRow; }
    void setActiveRow(int row); // for the view (and tests standing in for a user)

    // Replaces all content from a tab file (line k becomes row k). On failure the grid is
    // left unchanged and the error says why. Locks, colours and check boxes go back to their
    // defaults; the capacities of cells that still exist are kept. A given code page is used
    // instead of the one the file's bytes suggest.
    LoadResult load(const QString& path, std::optional<CodePage> page = std::nullopt);
    LoadResult loadBytes(const QByteArray& bytes, std::optional<CodePage> page = std::nullopt);
    // Writes the table in the line-end form it was read in, through QSaveFile; true only once
    // the file is committed. An earlier file of that name stays whole on failure.
    bool save(const QString& path, QString* error = nullptr) const;
    // The bytes save() would write; false (and an error) when the table cannot be written
    // so that it reads back cell for cell.
    bool toBytes(QByteArray* out, QString* error = nullptr) const;

    // How the table was read, remembered so that a save gives back the same bytes.
    CodePage codePage() const { return m_page; }
    bool hasBom() const { return m_bom; }
    bool crlfMode() const { return m_crlf; }
    // Whether the table's code page can hold every character of s.
    bool canEncode(const QString& s) const;

    // What the writer needs: a cell as stored (the file's bytes while unedited, else the
    // edited text), the fields each row was read with, and the file's own bytes and form.
    struct StoredCell {
        QByteArrayView bytes;
        const QString* text = nullptr; // set once the cell was edited
    };
    StoredCell storedCell(int row, int col) const { return stored(cellData()[index(row, col)]); }
    // The first `count` cells of a row, in order: f(col, StoredCell).
    template <class F> bool forEachStoredCell(int row, int count, F&& f) const
    {
        const Cell* cells = cellData() + size_t(row - 1) * size_t(m_cols);
        for (int c = 1; c <= count; ++c) {
            if (!f(c, stored(cells[c - 1])))
                return false;
        }
        return true;
    }
    int fieldCount(int row) const { return m_fieldCounts[size_t(row - 1)]; }
    QByteArrayView fileBytes() const { return m_bytes; }
    bool finalLineEnd() const { return m_finalLineEnd; }

    // Suspends change notifications; the outermost end sends one reset.
    void beginBatch();
    void endBatch();
    void setObserver(GridObserver* observer) { m_observer = observer; }

private:
    friend class TabFileReader;

    // A cell is a slice of m_bytes, or (when edited) an entry of m_strings.
    struct Cell {
        quint32 offset = 0;
        quint32 length = 0; // high bit set: offset indexes m_strings
    };
    static constexpr quint32 StringFlag = 0x80000000u;

    enum Flag : quint8 { Locked = 1, CheckBox = 2 };

    StoredCell stored(const Cell& cell) const
    {
        if (cell.length & StringFlag)
            return {{}, &m_strings[cell.offset]};
        return {QByteArrayView(m_bytes.constData() + cell.offset, qsizetype(cell.length))};
    }
    bool inRange(int row, int col) const
    {
        return row >= 1 && row <= m_rows && col >= 1 && col <= m_cols;
    }
    size_t index(int row, int col) const
    {
        return size_t(row - 1) * size_t(m_cols) + size_t(col - 1);
    }
    void reshape(int rows, int cols);
    // Mends or refuses what reading the written bytes back would take otherwise.
    std::optional<QString> readsBackAlike(QByteArray& bytes) const;
    void notifyCell(int row, int col);
    void aboutToReset();
    void resetDone();
    QString decode(const char* data, qsizetype size) const;
    // Until its first change a loaded grid reads the cells of the shared parse.
    const Cell* cellData() const
    {
        return m_pristine ? m_pristine->m_cells.data() : m_cells.data();
    }
    void detachCells();

    int m_rows = 0;
    int m_cols = 0;
    int m_activeRow = 0;
    QByteArray m_bytes; // the file as read, shared between copies
    std::vector<Cell> m_cells;
    std::vector<QString> m_strings;
    std::vector<int> m_fieldCounts; // per row: fields as read (0 for new rows)
    std::vector<quint32> m_colors;  // empty until a colour differs from the default
    std::vector<quint8> m_flags;    // empty until a cell is locked or a check box
    std::vector<int> m_capacities;  // empty until a capacity differs from the default
    std::vector<QString> m_labels;  // check-box labels, empty until one is made
    CodePage m_page = CodePage::Windows1252;
    bool m_bom = false;
    bool m_crlf = true;
    bool m_finalLineEnd = true;
    int m_batchDepth = 0;
    GridObserver* m_observer = nullptr;
    // The parse this content was loaded from, shared by every grid that loaded the same file.
    std::shared_ptr<const Grid> m_pristine;
};

class GridBatch
{
public:
    explicit GridBatch(Grid& grid) : m_grid(grid) { m_grid.beginBatch(); }
    ~GridBatch() { m_grid.endBatch(); }
    GridBatch(const GridBatch&) = delete;
    GridBatch& operator=(const GridBatch&) = delete;

private:
    Grid& m_grid;
};

} // namespace gildrake
