#pragma once

#include "cell_layer.h"
#include "parsed_table.h"
#include "shown_column.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace gildrake
{

// Everything a Grid holds but its observer, as one value: a copy of a grid is a copy of this.
//
// Cells loaded from a file are kept as the file's bytes and decoded when read, so both hidden
// tables of one construction share a single copy of the file. Until its first change of shape
// a loaded grid reads the cells of the shared parse, and a grid built by hand holds no cells
// until a text is set.
struct GridContent {
    static constexpr quint32 DefaultBackColor = 0xFFFFFF; // white; never 255 (the marker)
    static constexpr int DefaultTextCapacity = 60;

    // An edited cell's slice has this bit in its length, and its offset indexes strings; with
    // AsciiFlag too, its text is the one character of its offset (asciiText()).
    static constexpr quint32 StringFlag = 0x80000000u;
    static constexpr quint32 AsciiFlag = 0x40000000u;
    // A cell's length and offset both stay below these bits: no file the reader takes is as
    // long, and no table holds as many edited texts.
    static_assert(MaxTableFileSize < qint64(AsciiFlag),
                  "a cell's length must leave the edit flags free");
    static_assert(sizeof(CellSlice::offset) == 4 && MaxTableFileSize <= qint64(0xFFFFFFFFu),
                  "cell offsets are 32-bit, so a table's bytes must stay under 4 GiB");
    // An edit of one ASCII character holds it, so the "x" an AutoMod writes into every row
    // costs no string; other edits are 1 + an index in strings.
    static constexpr quint32 AsciiEdit = 0x80000000u;

    enum Flag : quint8 { Locked = 1, CheckBox = 2 };

    int rows = 0;
    int cols = 0;
    int activeRow = 0;
    QByteArray bytes; // the file as read, shared between copies
    // The parse the content was loaded from, shared by every grid that loaded the same file;
    // its cells and field counts serve while cells and fieldCounts are empty.
    std::shared_ptr<const ParsedTable> parsed;
    std::vector<CellSlice> cells;
    // Edits of a grid that still reads the parse (editAt()), one array per edited column:
    // an AutoMod edits a column or two of every row, never most of the table.
    std::vector<std::vector<quint32>> edits;
    std::vector<QString> strings;
    std::vector<int> fieldCounts; // per row: fields as read (0 for new rows)
    // Its cells hold only the texts set in it. Never set while the parse is read: showing a
    // column detaches the cells.
    ShownColumn shown;
    CellLayer<quint32> colors{DefaultBackColor};
    CellLayer<quint8> flags{0};
    CellLayer<QString> labels;
    CellLayer<int> capacities{-1};     // a cell's own capacity; -1: its column's
    std::vector<int> columnCapacities; // empty while every column has the default
    TableForm form;

    // The one shared string of each ASCII character, which one-character cells use.
    static const QString& asciiText(char c);
    // A cell's bytes as text: one ASCII byte gives its shared string.
    static QString decodeCell(CodePage page, const char* data, qsizetype size);

    bool inRange(int row, int col) const
    {
        return row >= 1 && row <= rows && col >= 1 && col <= cols;
    }
    size_t index(int row, int col) const
    {
        return size_t(row - 1) * size_t(cols) + size_t(col - 1);
    }
    size_t cellCount() const { return size_t(rows) * size_t(cols); }

    static CellSlice editSlice(quint32 edit)
    {
        return edit & AsciiEdit ? CellSlice{edit & 0x7F, StringFlag | AsciiFlag}
                                : CellSlice{edit - 1, StringFlag};
    }
    const QString& editedText(CellSlice cell) const
    {
        return cell.length & AsciiFlag ? asciiText(char(cell.offset)) : strings[cell.offset];
    }
    // 0 for a cell not edited, else as editSlice() reads it.
    quint32 editAt(int row, int col) const
    {
        if (edits.empty())
            return 0;
        const std::vector<quint32>& column = edits[size_t(col - 1)];
        return column.empty() ? 0 : column[size_t(row - 1)];
    }
    // Read for every cell shown, compared or written: always inlined.
    [[gnu::always_inline]] CellSlice cellAt(int row, int col) const
    {
        if (!cells.empty())
            return cells[index(row, col)];
        if (!parsed)
            return {};
        if (const quint32 edit = editAt(row, col))
            return editSlice(edit);
        return parsed->slice(row, col);
    }
    // Within the counts: the cell as cellAt() holds it, or from its source in a shown column.
    [[gnu::always_inline]] CellRead read(int row, int col) const
    {
        const CellSlice cell = cellAt(row, col);
        if (!(cell.length & StringFlag) && shown.holds(col))
            return shown.read(row);
        return {cell, bytes.constData(), form.page};
    }
    // Anywhere: a cell outside the counts reads as an empty one of this file.
    CellRead readOrEmpty(int row, int col) const
    {
        return inRange(row, col) ? read(row, col) : CellRead{{}, bytes.constData(), form.page};
    }
    // An unedited cell whose bytes lie in this file, in its page: its slice serves here as is.
    bool inFile(CellRead cell) const
    {
        return !(cell.slice.length & StringFlag) && cell.file == bytes.constData() &&
               cell.page == form.page;
    }
    QString text(CellRead cell) const;
    bool isEmptyText(int row, int col) const;
    int fieldCount(int row) const
    {
        if (!fieldCounts.empty())
            return fieldCounts[size_t(row - 1)];
        return parsed ? parsed->fieldCount(row) : 0;
    }
};

} // namespace gildrake
