#include "grid_content.h"

#include "text_codec.h"

#include <array>

namespace gildrake
{

// One-character cells (the cell values, and letters) are most of a trait table: they share these
// strings instead of allocating one each.
const QString& GridContent::asciiText(char c)
{
    // Never destroyed: a table may still be saved by a function that exit() runs, after the
    // statics made later than that function's registration are gone.
    static const std::array<QString, 128>& table = *[] {
        auto* t = new std::array<QString, 128>;
        for (int i = 0; i < 128; ++i)
            (*t)[size_t(i)] = QString(QChar(i));
        return t;
    }();
    return table[size_t(c) & 0x7F];
}

QString GridContent::decodeCell(CodePage page, const char* data, qsizetype size)
{
    if (size == 1 && static_cast<unsigned char>(*data) < 128)
        return asciiText(*data);
    return codec::decode(page, data, size);
}

CellSlice GridContent::shownColumnSlice(int row) const
{
    const ParsedTable& source = *shown.source;
    const int sourceRow = row + shown.rowOffset;
    if (sourceRow < 1 || sourceRow > source.rows || shown.sourceColumn > source.columns)
        return {};
    return source.slice(sourceRow, shown.sourceColumn);
}

QString GridContent::shownColumnText(int row) const
{
    const CellSlice slice = shownColumnSlice(row);
    if (slice.length == 0)
        return {};
    return decodeCell(shown.source->form.page, shown.source->bytes.constData() + slice.offset,
                      qsizetype(slice.length));
}

bool GridContent::isEmptyText(int row, int col) const
{
    if (!inRange(row, col))
        return true;
    const CellSlice cell = cellAt(row, col);
    if (cell.length & StringFlag)
        return editedText(cell).isEmpty();
    if (col == shown.col)
        return shownColumnSlice(row).length == 0;
    return cell.length == 0;
}

} // namespace gildrake
