/*
 * Compares two grids cell by cell and words the differences in French. compareTables() walks the
 * rows and columns both grids have, sorts differing cells by column into the flags and lists of a
 * LineDifference, and keeps the rows where something differed. sentence() and summary() then build
 * their text from those stored fields without going back to the grids, so a result stays usable
 * after the grids change.
 */
#include "table_differences.h"

#include "tables/cell_values.h"
#include "tables/grid.h"
#include "tables/trait_layout.h"

#include <algorithm>

namespace gildrake
{

namespace
{

QString lineCount(int count)
{
    return count == 1 ? QStringLiteral("1 ligne") : QStringLiteral("%1 lignes").arg(count);
}

QString columnCount(int count)
{
    return count == 1 ? QStringLiteral("1 colonne") : QStringLiteral("%1 colonnes").arg(count);
}

} // namespace

bool LineDifference::isHeader() const
{
    return tableRow < layout::FirstListedTableRow;
}

QString LineDifference::sentence() const
{
    QString head =
        isHeader()
            ? QStringLiteral("En-tête, ligne %1").arg(tableRow)
            : QStringLiteral("Ligne %1, %2").arg(layout::listRowOfTableRow(tableRow)).arg(name);
    // A differing cell sets a flag or adds a slot, so a line made by compareTables() has at least
    // one part here. A line filled by hand with none would end in a bare " : ".
    QStringList parts;
    if (!gained.isEmpty())
        parts << QStringLiteral("gagne ") + gained.join(QStringLiteral(", "));
    if (!lost.isEmpty())
        parts << QStringLiteral("perd ") + lost.join(QStringLiteral(", "));
    // One arg() call with both texts replaces both marks in a single pass, so a "%2" inside the
    // old gold text is left as it is.
    if (goldChanged)
        parts << QStringLiteral("or %1 → %2").arg(goldBefore, goldAfter);
    if (classChanged)
        parts << QStringLiteral("classe changée");
    if (descriptionChanged)
        parts << QStringLiteral("description changée");
    if (otherChanged)
        parts << (isHeader() ? QStringLiteral("cellules changées")
                             : QStringLiteral("autres cellules changées"));
    return head + QStringLiteral(" : ") + parts.join(QStringLiteral(" ; "));
}

QString TableDifferences::summary(const QString& against) const
{
    const int count = int(lines.size());
    QString text;
    // An empty list does not mean equal tables: rows and columns beyond the shared ones are not
    // compared, and the two notes added below are what tells of them.
    if (count == 0)
        text = QStringLiteral("Aucune ligne sur %1 ne diffère %2.").arg(workingRows).arg(against);
    else
        text = QStringLiteral("%1 sur %2 %3 %4.")
                   .arg(lineCount(count))
                   .arg(workingRows)
                   .arg(count == 1 ? QStringLiteral("diffère") : QStringLiteral("diffèrent"))
                   .arg(against);
    if (workingRows != otherRows)
        text += QStringLiteral(" Les tableaux n'ont pas le même nombre de lignes (%1 ici, %2 "
                               "dans l'autre) : seules les %3 premières sont comparées.")
                    .arg(workingRows)
                    .arg(otherRows)
                    .arg(std::min(workingRows, otherRows));
    if (workingColumns != otherColumns)
        text += QStringLiteral(" Les tableaux n'ont pas le même nombre de colonnes (%1 ici, %2 "
                               "dans l'autre) : seules les %3 premières sont comparées.")
                    .arg(columnCount(workingColumns), columnCount(otherColumns))
                    .arg(std::min(workingColumns, otherColumns));
    return text;
}

TableDifferences compareTables(const Grid& working, const Grid& other)
{
    TableDifferences result;
    result.workingRows = working.rowCount();
    result.otherRows = other.rowCount();
    result.workingColumns = working.columnCount();
    result.otherColumns = other.columnCount();
    const int rows = std::min(result.workingRows, result.otherRows);
    const int cols = std::min(result.workingColumns, result.otherColumns);
    // The class, description and last slot columns are computed from the working table's width for
    // both grids. When the other grid is narrower, cols ends the loop before the columns it lacks.
    const int n = result.workingColumns;
    for (int r = 1; r <= rows; ++r) {
        LineDifference line;
        bool differs = false;
        for (int c = 1; c <= cols; ++c) {
            if (working.sameText(r, c, other))
                continue;
            differs = true;
            // line.tableRow is still 0 at this point, so isHeader() would answer for row 0; the
            // test uses r itself.
            const bool header = r < layout::FirstListedTableRow;
            if (header) {
                line.otherChanged = true;
            } else if (c == layout::GoldColumn) {
                line.goldChanged = true;
                line.goldBefore = other.shownText(r, c);
                line.goldAfter = working.shownText(r, c);
            } else if (c == layout::classColumn(n) && c > layout::GoldColumn) {
                line.classChanged = true;
            } else if (c == layout::descriptionColumn(n) && c > layout::GoldColumn) {
                line.descriptionChanged = true;
            } else if (c >= layout::FirstSlotColumn && c <= layout::lastSlotColumn(n)) {
                // The direction is from other to working: a mark here and not there is a gain,
                // there and not here a loss. When both or neither hold the mark, the texts differ
                // in some other way and the cell counts as otherChanged.
                const bool now = working.textEquals(r, c, cells::SlotAllowed);
                const bool before = other.textEquals(r, c, cells::SlotAllowed);
                const QString slot = working.shownText(layout::SlotNamesRow, c);
                if (now && !before)
                    line.gained << slot;
                else if (before && !now)
                    line.lost << slot;
                else
                    line.otherChanged = true;
            } else {
                line.otherChanged = true;
            }
        }
        if (!differs)
            continue;
        line.tableRow = r;
        line.name = working.shownText(r, layout::NameColumn);
        result.lines.push_back(std::move(line));
    }
    return result;
}

} // namespace gildrake
