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

QString GridContent::text(CellRead cell) const
{
    if (cell.slice.length & StringFlag)
        return editedText(cell.slice);
    if (cell.slice.length == 0)
        return {};
    return decodeCell(cell.page, cell.data(), cell.size());
}

bool GridContent::isEmptyText(int row, int col) const
{
    if (!inRange(row, col))
        return true;
    const CellRead cell = read(row, col);
    if (cell.slice.length & StringFlag)
        return editedText(cell.slice).isEmpty();
    return cell.slice.length == 0;
}

} // namespace gildrake
