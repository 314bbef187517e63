#include "line_store.h"

#include "edit_history.h"
#include "main_parts.h"
#include "panel.h"
#include "tables/cell_values.h"
#include "tables/trait_layout.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace gildrake
{

void cmdPlus_Click(MainParts& parts)
{
    const int a = selectedListRow(parts);
    if (a == 0)
        return;
    const int row = layout::tableRowOfListRow(a);
    Grid& work = parts.sprCache;
    StepRecorder step(parts);
    {
        GridBatch batch(work);
        const int slotRows = parts.sprValeurs.rowCount();
        for (int j = 1; j <= slotRows; ++j) {
            const bool ticked =
                parts.sprValeurs.textEquals(j, layout::SlotTickColumn, cells::Ticked);
            const QLatin1StringView mark = ticked ? cells::SlotAllowed : cells::SlotCleared;
            const int col = layout::tableColumnOfSlotRow(j);
            if (!work.textEquals(row, col, mark)) {
                step.before(row, col);
                work.setText(row, col, mark);
            }
        }
        // A read-only box holds a gold shortened for showing, not the gold.
        const QString gold = parts.txtOR->text();
        if (!parts.txtOR->isReadOnly() && work.text(row, layout::GoldColumn) != gold) {
            step.before(row, layout::GoldColumn);
            work.setText(row, layout::GoldColumn, gold);
        }
    }
    step.marker(a, layout::MarkerColor);
    parts.sprCreat.setBackColor(a, layout::ListMarkerColumn, layout::MarkerColor);
    if (step.commit(lineStepCaption(parts, QStringLiteral("C+"), a)))
        parts.unsaved.markChanged();

    // The focus is handed on before "C+" goes off: left to Qt it would skip the still
    // disabled "C-" and land in the name box with its text selected, for the next key to
    // overwrite.
    parts.cmdMoins->setEnabled(true);
    parts.cmdCreer->setEnabled(true);
    parts.cmdMoins->setFocus();
    parts.cmdPlus->setEnabled(false);
}

void cmdMoins_Click(MainParts& parts)
{
    const int a = selectedListRow(parts);
    if (a == 0)
        return;
    const int row = layout::tableRowOfListRow(a);
    Grid& work = parts.sprCache;
    StepRecorder step(parts);
    {
        GridBatch batch(work);
        const int n = work.columnCount();
        for (int c = 1; c <= n; ++c) {
            if (work.text(row, c) != parts.sprSauve.text(row, c))
                step.before(row, c);
            work.setTextFrom(row, c, parts.sprSauve);
        }
    }

    AfficheDonnees(parts, true);
    step.marker(a, parts.lCouleurDefaut);
    parts.sprCreat.setBackColor(a, layout::ListMarkerColumn, parts.lCouleurDefaut);
    // The line may have been saved as stored: going back is a change of its own.
    if (step.commit(lineStepCaption(parts, QStringLiteral("C-"), a)))
        parts.unsaved.markChanged();

    // Back to the list, where the player picks the next line; never to the name box.
    parts.sprCreatView->setFocus();
    parts.cmdPlus->setEnabled(false);
    parts.cmdMoins->setEnabled(false);
}

} // namespace gildrake
