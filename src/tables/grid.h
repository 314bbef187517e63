#pragma once

#include "cell_layer.h"
#include "code_page.h"
#include "file_commit.h"
#include "file_result.h"
#include "tab_file_reader.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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
    static constexpr qint64 MaxFileSize = MaxTableFileSize;
    static constexpr qint64 PrecheckedFileSize = CountedFirstFileSize;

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
    // The one shared string of each ASCII character, which one-character cells use.
    static const QString& asciiText(char c);
    // What a control shows of a cell: at most MaxShownChars characters, then "…", so that a
    // hostile cell cannot freeze the window; only that much of it is decoded. The cell itself
    // stays whole. `shortened` tells whether it was cut.
    static constexpr qsizetype MaxShownChars = 1024;
    QString shownText(int row, int col, bool* shortened = nullptr) const;
    // Nothing but U+0020 in the cell, read without decoding it.
    bool isBlankText(int row, int col) const;
    void setText(int row, int col, const QString& text); // also on a locked cell
    void setText(int row, int col, QLatin1StringView text);
    // What source holds in that cell: while it is unedited there and both grids were read from
    // one file, the very bytes it was read with, which no decoding can alter; else its text.
    void setTextFrom(int row, int col, const Grid& source);
    // Cheaper than text() == s for the hot one-character tests (cells::SlotAllowed, ...).
    bool textEquals(int row, int col, QLatin1StringView s) const;
    bool isEmptyText(int row, int col) const;

    // Column col shows the texts of source's column sourceColumn, row firstSourceRow on,
    // as source holds them now, read from it when shown rather than copied; a text set in the
    // column replaces the one shown.
    void showColumnOf(int col, const Grid& source, int sourceColumn, int firstSourceRow);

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

    // Recorded per column, with exceptions per cell; a longer text is still kept whole, so
    // no data is ever lost to it.
    int textCapacity(int row, int col) const;
    void setTextCapacity(int row, int col, int chars);
    // Every cell of the column, rows added later included, that has no capacity of its own.
    void setColumnTextCapacity(int col, int chars);

    // The active row is the user's current cell's row: the view moves it, the program only
    // reads it. 0 when the grid has no rows, and row 1 once rows come back after emptying.
    int activeRow() const { return m_activeRow; }
    void setActiveRow(int row); // for the view (and tests standing in for a user)

    // Replaces all content from a tab file (line k becomes row k). On failure the grid is
    // left unchanged and the result says why. Locks, colours and check boxes go back to their
    // defaults; the capacities of cells that still exist are kept. A given code page is used
    // instead of the one the file's bytes suggest.
    FileResult load(const QString& path, std::optional<CodePage> page = std::nullopt);
    FileResult loadBytes(const QByteArray& bytes, std::optional<CodePage> page = std::nullopt);
    // Takes the content of a table read elsewhere, as load() would.
    void adopt(std::shared_ptr<const ParsedTable> table);
    // Writes the table in the line-end form it was read in (saveTable()); ok only once the
    // file is in place. An earlier file of that name stays whole on failure.
    FileResult save(const QString& path, Overwrite overwrite = Overwrite::Allowed) const;
    // The bytes save() would write; refused when the table cannot be written so that it
    // reads back cell for cell.
    FileResult toBytes(QByteArray* out) const;

    // How the table was read, remembered so that a save gives back the same bytes.
    const TableForm& form() const { return m_form; }
    CodePage codePage() const { return m_form.page; }
    bool hasBom() const { return m_form.bom; }
    bool crlfMode() const { return m_form.crlf; }
    // Whether the table's code page can hold every character of s.
    bool canEncode(const QString& s) const;

    // What the writer needs: a cell as stored (the file's bytes while unedited, else its
    // text), the fields each row was read with, and the file's own bytes.
    struct StoredCell {
        QByteArrayView bytes;          // a slice of fileBytes()
        const QString* text = nullptr; // set when edited
    };
    // The first `count` cells of a row, in order: f(col, StoredCell), until f returns false.
    template <class F> bool forEachStoredCell(int row, int count, F&& f) const
    {
        // A row of a loaded table is read straight from the parse: the writer's hot loop.
        const size_t base = size_t(row - 1) * size_t(m_cols);
        const bool fromParse = m_cells.empty() && m_parsed;
        const int fields = fromParse ? m_parsed->fieldCounts[size_t(row - 1)] : 0;
        const quint32 rowStart = fromParse ? m_parsed->rowStart(row) : 0;
        const quint32 rowEnd = fromParse ? m_parsed->rowEnds[size_t(row - 1)] : 0;
        const bool edited = fromParse && !m_edits.empty();
        QString shown; // a shown column's text lives here while f reads it
        for (int c = 1; c <= count; ++c) {
            CellSlice cell;
            if (const quint32 edit = edited ? editAt(row, c) : 0)
                cell = editSlice(edit);
            else if (fromParse && c <= fields) {
                const quint32 begin = rowStart + m_parsed->startInRow(base + size_t(c - 1));
                const quint32 end =
                    c < fields ? rowStart + m_parsed->startInRow(base + size_t(c)) - 1 : rowEnd;
                cell = {begin, end - begin};
            } else if (!m_cells.empty())
                cell = m_cells[base + size_t(c - 1)];
            StoredCell stored;
            if (cell.length & StringFlag) {
                stored.text = &editedText(cell);
            } else if (c == m_shown.col) {
                shown = shownColumnText(row);
                stored.text = &shown;
            } else {
                stored.bytes =
                    QByteArrayView(m_bytes.constData() + cell.offset, qsizetype(cell.length));
            }
            if (!f(c, stored))
                return false;
        }
        return true;
    }
    // The bytes of a row as it was read, tabs included, while none of its cells was edited.
    std::optional<QByteArrayView> rowAsRead(int row) const
    {
        if (!m_cells.empty() || !m_parsed || m_shown.col != 0)
            return std::nullopt;
        for (int c = 1; c <= m_cols && !m_edits.empty(); ++c) {
            if (editAt(row, c))
                return std::nullopt;
        }
        const quint32 begin = m_parsed->rowStart(row);
        return QByteArrayView(m_bytes.constData() + begin,
                              qsizetype(m_parsed->rowEnds[size_t(row - 1)] - begin));
    }
    int fieldCount(int row) const
    {
        if (!m_fieldCounts.empty())
            return m_fieldCounts[size_t(row - 1)];
        return m_parsed ? m_parsed->fieldCounts[size_t(row - 1)] : 0;
    }
    QByteArrayView fileBytes() const { return m_bytes; }

    // Suspends change notifications; the outermost end sends one reset.
    void beginBatch();
    void endBatch();
    void setObserver(GridObserver* observer) { m_observer = observer; }

private:
    // An edited cell's slice has this bit in its length, and its offset indexes m_strings;
    // with AsciiFlag too, its text is the one character of its offset (asciiText()).
    static constexpr quint32 StringFlag = 0x80000000u;
    static constexpr quint32 AsciiFlag = 0x40000000u;
    // An edit of one ASCII character holds it, so the "x" an AutoMod writes into every row
    // costs no string; other edits are 1 + an index in m_strings.
    static constexpr quint32 AsciiEdit = 0x80000000u;
    static CellSlice editSlice(quint32 edit)
    {
        return edit & AsciiEdit ? CellSlice{edit & 0x7F, StringFlag | AsciiFlag}
                                : CellSlice{edit - 1, StringFlag};
    }
    const QString& editedText(CellSlice cell) const
    {
        return cell.length & AsciiFlag ? asciiText(char(cell.offset)) : m_strings[cell.offset];
    }

    enum Flag : quint8 { Locked = 1, CheckBox = 2 };

    // A column read from another table's parse while its cells are unedited.
    struct ShownColumn {
        int col = 0; // 0: none
        std::shared_ptr<const ParsedTable> source;
        int sourceColumn = 0;
        int rowOffset = 0;
    };

    bool inRange(int row, int col) const
    {
        return row >= 1 && row <= m_rows && col >= 1 && col <= m_cols;
    }
    size_t index(int row, int col) const
    {
        return size_t(row - 1) * size_t(m_cols) + size_t(col - 1);
    }
    size_t cellCount() const { return size_t(m_rows) * size_t(m_cols); }
    void reshape(int rows, int cols);
    void notifyCell(int row, int col);
    void aboutToReset();
    void resetDone();
    void store(int row, int col, QString text);
    QString decode(const char* data, qsizetype size) const;
    QString shownColumnText(int row) const;
    CellSlice shownColumnSlice(int row) const;
    // Until its first change a loaded grid reads the cells of the shared parse, and a grid
    // built by hand holds no cells until a text is set.
    // Read for every cell shown, compared or written: always inlined.
    [[gnu::always_inline]] CellSlice cellAt(int row, int col) const
    {
        if (!m_cells.empty())
            return m_cells[index(row, col)];
        if (!m_parsed)
            return {};
        if (const quint32 edit = editAt(row, col))
            return editSlice(edit);
        return m_parsed->slice(row, col);
    }
    void detachCells();
    // 0 for a cell not edited, else as editSlice() reads it.
    quint32 editAt(int row, int col) const
    {
        if (m_edits.empty())
            return 0;
        const std::vector<quint32>& column = m_edits[size_t(col - 1)];
        return column.empty() ? 0 : column[size_t(row - 1)];
    }

    int m_rows = 0;
    int m_cols = 0;
    int m_activeRow = 0;
    QByteArray m_bytes; // the file as read, shared between copies
    // The parse the content was loaded from, shared by every grid that loaded the same file;
    // its cells and field counts serve while m_cells and m_fieldCounts are empty.
    std::shared_ptr<const ParsedTable> m_parsed;
    std::vector<CellSlice> m_cells;
    // Edits of a grid that still reads the parse (editAt()), one array per edited column:
    // an AutoMod edits a column or two of every row, never most of the table.
    std::vector<std::vector<quint32>> m_edits;
    std::vector<QString> m_strings;
    std::vector<int> m_fieldCounts; // per row: fields as read (0 for new rows)
    ShownColumn m_shown;
    CellLayer<quint32> m_colors{DefaultBackColor};
    CellLayer<quint8> m_flags{0};
    CellLayer<QString> m_labels;
    CellLayer<int> m_capacities{-1};     // a cell's own capacity; -1: its column's
    std::vector<int> m_columnCapacities; // empty while every column has the default
    TableForm m_form;
    int m_batchDepth = 0;
    GridObserver* m_observer = nullptr;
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
