#pragma once

#include <QString>

#include <functional>

namespace gildrake::layout
{

// Where things stand in a trait table. Every other file reads rows and columns through
// these, so the arithmetic lives in one place.

constexpr int FirstListedTableRow = 3;
constexpr int SlotNamesRow = 2;
constexpr int NameColumn = 1;
constexpr int GoldColumn = 2;
constexpr int FirstSlotColumn = 3;
constexpr quint32 MarkerColor = 255; // pure red

// The window's list: one line per listed row, the marker (MarkerColor once stored) and the name.
constexpr int ListMarkerColumn = 1;
constexpr int ListNameColumn = 2;
// The panel's slot table: one line per slot column, its tick box and the slot's name.
constexpr int SlotTickColumn = 1;
constexpr int SlotNameColumn = 2;

constexpr int tableRowOfListRow(int listRow)
{
    return listRow + (FirstListedTableRow - 1);
}
constexpr int listRowOfTableRow(int tableRow)
{
    return tableRow - (FirstListedTableRow - 1);
}
constexpr int tableColumnOfSlotRow(int slotRow)
{
    return slotRow + (FirstSlotColumn - 1);
}
constexpr int slotRowOfTableColumn(int column)
{
    return column - (FirstSlotColumn - 1);
}
// N columns hold N - 4 slots; a narrower table has none.
constexpr int slotCount(int columns)
{
    return columns > 4 ? columns - 4 : 0;
}
constexpr int lastSlotColumn(int columns)
{
    return columns - 2;
}
constexpr int classColumn(int columns)
{
    return columns - 1;
}
constexpr int descriptionColumn(int columns)
{
    return columns;
}
constexpr int firstHandColumn(int colRepere)
{
    return colRepere + 6;
}
constexpr int secondHandColumn(int colRepere)
{
    return colRepere + 7;
}

// Number of tabs before the second "1" of the header line; 0 when there is no second "1".
int anchorColumn(const QString& headerLine);
// The same for a line given field by field, as if joined by tabs, so that a header of long
// slot names is never built whole: field(c) gives field c, from 1 to count.
int anchorColumn(int count, const std::function<QString(int)>& field);

} // namespace gildrake::layout
