#pragma once

#include <QtGlobal>

#include <algorithm>

namespace gildrake
{

// What a construction costs the program at most, measured on tables of every shape: each
// row's field counts and list row (with the view's section); where each cell starts, shared by
// both tables; each column's row of the slot table.
inline constexpr qint64 RowCost = 48;
inline constexpr qint64 CellCost = 6;
inline constexpr qint64 ColumnCost = 160;
inline constexpr qint64 MiB = 1024 * 1024;

// The grid is dense (rows times the widest row) and every column becomes a row of the slot
// table, so a few kilobytes of tabs and line ends could ask for gigabytes. A file of n bytes
// is refused when the program would need more than tableBudget(n) beyond the file to hold it:
// with the file itself, under 4n + 32 MiB.
constexpr qint64 tableBudget(qint64 fileSize)
{
    return 3 * fileSize + 30 * MiB; // 2 MiB kept for what the estimate leaves out
}
// The same for a file held as more bytes than it has (UTF-16 held as UTF-8): the excess
// comes out of the budget.
constexpr qint64 tableBudget(qint64 fileSize, qint64 heldSize)
{
    return tableBudget(fileSize) - std::max<qint64>(0, heldSize - fileSize);
}
// What rows, dense cells and columns cost the program at most. Inline: the streamed count
// asks it at every field.
constexpr qint64 tableShapeCost(qint64 rows, qint64 cells, qint64 columns)
{
    return rows * RowCost + cells * CellCost + columns * ColumnCost;
}

} // namespace gildrake
