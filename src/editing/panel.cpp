/*
 * Fills the panel from the list's active line and sets the line buttons to match. A click or key
 * in the list leads to AfficheDonnees, which reads the working table, while the backup table's
 * name for that line decides whether the panel is shown. Ticking a slot or changing the gold only
 * enables "C+"; nothing here writes to the working table.
 */
#include "panel.h"

#include "main_parts.h"
#include "tables/cell_values.h"
#include "tables/trait_layout.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace gildrake
{

namespace
{

const QString CheckBoxLabel = QStringLiteral("Autorisation");

// The table row of the selected line, or 0, a row every grid reads as empty.
int selectedTableRow(const MainParts& parts)
{
    const int a = selectedListRow(parts);
    return a == 0 ? 0 : layout::tableRowOfListRow(a);
}

void selectionRefresh(MainParts& parts)
{
    AfficheDonnees(parts, !parts.sprSauve.isBlankText(selectedTableRow(parts), layout::NameColumn));
}

} // namespace

// The column and row passed in are ignored: the line shown is the list's active one, whatever the
// caller names.
void sprCreat_Click(MainParts& parts, int, int)
{
    selectionRefresh(parts);
}

void sprCreat_KeyUp(MainParts& parts, int, int)
{
    selectionRefresh(parts);
}

void sprValeurs_Click(MainParts& parts, int col, int)
{
    if (col == layout::SlotTickColumn)
        parts.cmdPlus->setEnabled(true);
}

void txtOR_Change(MainParts& parts)
{
    parts.cmdPlus->setEnabled(true);
}

int selectedListRow(const MainParts& parts)
{
    const int a = parts.sprCreat.activeRow();
    return (a >= 1 && a <= parts.sprCreat.rowCount()) ? a : 0;
}

void AfficheDonnees(MainParts& parts, bool bVisible)
{
    const int a = parts.sprCreat.activeRow();
    const int row = selectedTableRow(parts);
    const Grid& work = parts.sprCache;
    const int n = work.columnCount();
    Grid& slotTable = parts.sprValeurs;

    parts.fraRESS->setVisible(bVisible);

    {
        GridBatch batch(slotTable);
        slotTable.setRowCount(layout::slotCount(n));
        for (int c = layout::FirstSlotColumn; c <= layout::lastSlotColumn(n); ++c) {
            const int j = layout::slotRowOfTableColumn(c);
            slotTable.makeCheckBox(j, layout::SlotTickColumn, CheckBoxLabel, 0);
            // Any text other than SlotAllowed shows as unticked, so a later "C+" puts SlotCleared
            // in its place.
            slotTable.setText(j, layout::SlotTickColumn,
                              work.textEquals(row, c, cells::SlotAllowed) ? cells::Ticked
                                                                          : cells::Unticked);
            slotTable.setText(j, layout::SlotNameColumn, work.shownText(layout::SlotNamesRow, c));
            slotTable.setLocked(j, layout::SlotNameColumn);
        }
    }

    // A gold too long to show whole is shown shortened and cannot be typed into: "C+" keeps
    // the stored one.
    bool goldShortened = false;
    const QString gold = work.shownText(row, layout::GoldColumn, &goldShortened);
    parts.txtOR->setReadOnly(goldShortened);
    // Raises txtOR_Change when the text differs; the switch-off below comes after on purpose.
    parts.txtOR->setProgramText(gold);
    parts.txtClasse->setProgramText(work.shownText(row, layout::classColumn(n)));

    parts.cmdPlus->setEnabled(false);
    // The marker colour doubles as state: "C+" paints it, "C-" takes it off, and an undo or redo
    // that repaints it must refresh the panel for this button to follow.
    parts.cmdMoins->setEnabled(parts.sprCreat.backColor(a, layout::ListMarkerColumn) ==
                               layout::MarkerColor);

    // This overrides bVisible: "C-" passes true, yet a line with a blank list name still hides the
    // panel.
    if (parts.sprCreat.isBlankText(a, layout::ListNameColumn))
        parts.fraRESS->setVisible(false);
}

} // namespace gildrake
