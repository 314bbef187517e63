#include "edit_history.h"

#include "main_parts.h"
#include "panel.h"
#include "tables/trait_layout.h"

#include <QApplication>
#include <QPointer>
#include <QUndoStack>
#include <QWidget>

namespace gildrake
{

namespace
{

// A menu caption, not the name's whole text: a hostile cell must not fill the screen.
constexpr qsizetype CaptionNameChars = 48;

} // namespace

TableStep::TableStep(MainParts& parts, const QString& caption, CellChanges cells,
                     std::optional<Marker> marker)
    : m_parts(parts), m_cells(std::move(cells)), m_marker(marker)
{
    setText(caption);
}

void TableStep::undo()
{
    apply(false);
}

void TableStep::redo()
{
    if (m_done) {
        m_done = false;
        return;
    }
    apply(true);
}

void TableStep::apply(bool after)
{
    MainParts& parts = m_parts;
    // "C-" may go off under the focus: Qt would hand it on to the name box, whose text the
    // next key would overwrite. The list takes it, as after "C-" itself.
    struct FocusKeeper {
        MainParts& parts;
        QPointer<QWidget> had = QApplication::focusWidget();
        ~FocusKeeper()
        {
            if (had && !had->isEnabled())
                parts.sprCreatView->setFocus();
        }
    } keeper{parts};
    parts.sprCache.restore(m_cells, after);
    if (m_marker)
        parts.sprCreat.setBackColor(m_marker->listRow, layout::ListMarkerColumn,
                                    after ? m_marker->after : m_marker->before);
    if (changesCells())
        parts.unsaved.markChanged();

    // The panel is filled anew only when it shows a line the step touched.
    const int a = selectedListRow(parts);
    if (a == 0)
        return;
    bool shown = m_marker && m_marker->listRow == a;
    const int row = layout::tableRowOfListRow(a);
    for (size_t i = 0; !shown && i < m_cells.size(); ++i)
        shown = m_cells.row(i) == row;
    if (shown)
        sprCreat_Click(parts, layout::ListNameColumn, a);
}

void StepRecorder::before(int row, int col)
{
    m_parts.sprCache.recordBefore(m_cells, row, col);
}

void StepRecorder::marker(int listRow, quint32 after)
{
    m_marker = TableStep::Marker{
        listRow, m_parts.sprCreat.backColor(listRow, layout::ListMarkerColumn), after};
}

bool StepRecorder::commit(const QString& caption)
{
    m_parts.sprCache.recordAfter(m_cells);
    auto* step = new TableStep(m_parts, caption, std::move(m_cells), m_marker);
    const bool changed = step->changesCells();
    m_parts.unsaved.history().push(step);
    return changed;
}

void StepRecorder::rollBack()
{
    m_parts.sprCache.restore(m_cells, false);
}

QString lineStepCaption(const MainParts& parts, const QString& button, int listRow)
{
    bool cut = false;
    QString name = parts.sprCreat.shownText(listRow, layout::ListNameColumn, &cut);
    if (cut || name.size() > CaptionNameChars)
        name = name.left(CaptionNameChars) + QChar(0x2026);
    return QStringLiteral("%1 (%2)").arg(button, name);
}

} // namespace gildrake
