#pragma once

#include "cell_changes.h"
#include "code_page.h"
#include "file_result.h"
#include "grid_content.h"
#include "parsed_table.h"
#include "stored_table.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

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
// defaults of the other properties); a write outside the counts is ignored. What it holds is
// a GridContent; saving goes through saveTable().
class Grid
{
public:
    static constexpr quint32 DefaultBackColor = GridContent::DefaultBackColor;
    static constexpr int DefaultTextCapacity = GridContent::DefaultTextCapacity;

    Grid(int rows = 0, int cols = 0);
    // Copies carry the content only: the target keeps its own observer and sends a reset.
    Grid(const Grid& other);
    Grid& operator=(const Grid& other);

    int rowCount() const { return m_c.rows; }
    // Rows past n are dropped; new rows have empty, unlocked cells in the default colour.
    void setRowCount(int n);
    int columnCount() const { return m_c.cols; }
    void setColumnCount(int n);

    QString text(int row, int col) const;
    // What a control shows of a cell: at most MaxShownChars characters, then "…", so that a
    // hostile cell cannot freeze the window; only that much of it is decoded. The cell itself
    // stays whole. `shortened` tells whether it was cut.
    static constexpr qsizetype MaxShownChars = 1024;
    QString shownText(int row, int col, bool* shortened = nullptr) const;
    // Nothing but U+0020 in the cell, read without decoding it.
    bool isBlankText(int row, int col) const;
    // Takes now what setting texts in column col costs beyond the texts themselves, so that
    // memory running out (std::bad_alloc) comes before any of its cells changed.
    void reserveEdits(int col);
    void setText(int row, int col, const QString& text); // also on a locked cell
    void setText(int row, int col, QLatin1StringView text);
    // What source holds in that cell: while it is unedited there and both grids were read from
    // one file, the very bytes it was read with, which no decoding can alter; else its text.
    void setTextFrom(int row, int col, const Grid& source);
    // Notes the cell's text as it is now, before a change that is to be taken back later.
    void recordBefore(CellChanges& changes, int row, int col) const;
    // Notes what the noted cells hold now, and forgets those that came back to their text.
    void recordAfter(CellChanges& changes) const;
    // Puts the noted cells back as they were before, or as they were after, the change.
    void restore(const CellChanges& changes, bool after);
    // Whether other holds the same text in that cell; read from the bytes where both can.
    bool sameText(int row, int col, const Grid& other) const;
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
    int activeRow() const { return m_c.activeRow; }
    void setActiveRow(int row); // for the view (and tests standing in for a user)

    // Replaces all content from a tab file (line k becomes row k). On failure the grid is
    // left unchanged and the result says why. Locks, colours and check boxes go back to their
    // defaults; the capacities of cells that still exist are kept. A given code page is used
    // instead of the one the file's bytes suggest.
    FileResult load(const QString& path, std::optional<CodePage> page = std::nullopt);
    FileResult loadBytes(const QByteArray& bytes, std::optional<CodePage> page = std::nullopt);
    // How the table was read, remembered so that a save gives back the same bytes.
    const TableForm& form() const { return m_c.form; }
    CodePage codePage() const { return m_c.form.page; }
    bool hasBom() const { return m_c.form.bom; }
    bool crlfMode() const { return m_c.form.crlf; }
    // Whether the table's code page can hold every character of s.
    bool canEncode(const QString& s) const;

    // The grid as the writer reads it (saveTable()), valid while the grid is unchanged.
    StoredTable stored() const { return StoredTable(m_c); }

    // Suspends change notifications; the outermost end sends one reset.
    void beginBatch();
    void endBatch();
    void setObserver(GridObserver* observer) { m_observer = observer; }

private:
    FileResult adopt(ReadTable read);
    void reshape(int rows, int cols);
    void notifyCell(int row, int col);
    void aboutToReset();
    void resetDone();
    void store(int row, int col, QString text);
    // Gives the cell a slice of this grid's own bytes; false when only a text can do that.
    bool putSlice(int row, int col, CellSlice from);
    CellSlice capture(int row, int col, CellChanges& into) const;
    QString textOf(const CellChanges& changes, CellSlice value) const;
    std::vector<quint32>& editColumn(int col);
    void detachCells();

    GridContent m_c;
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
