/*
 * Puts undo and redo of the table's edit history at the head of a menu, and gives the same keys to
 * a text box's own text. The menu items take their state from the undo stack's signals and act on
 * that stack. The key filter, called from the window's event filter, claims a key at the shortcut
 * override, then does the box's undo or redo at the key press that follows.
 */
#include "history_menu.h"

#include "editing/edit_history.h"
#include "editing/main_parts.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QUndoStack>

namespace gildrake
{

namespace
{

// An artifact's "&" is no access key.
QString caption(const QString& verb, const QString& step)
{
    if (step.isEmpty())
        return verb;
    // Only the step is escaped: "&Annuler" with "Arc & Lame" gives "&Annuler Arc && Lame".
    return verb + QLatin1Char(' ') + QString(step).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

enum class HistoryKey { None, Undo, Redo };

HistoryKey historyKey(const QKeyEvent* key)
{
    // Modifiers are compared whole, so Ctrl+Alt+Z is neither key.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Z && mods == Qt::ControlModifier)
        return HistoryKey::Undo;
    if ((key->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
        (key->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier)))
        return HistoryKey::Redo;
    return HistoryKey::None;
}

} // namespace

void addHistoryItems(QMenu* menu, MainParts& parts)
{
    QUndoStack& history = parts.unsaved.history();
    // Each insert goes before this same action, which keeps undo, redo, separator in order; null,
    // for an empty menu, appends.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto* undo = new QAction(QStringLiteral("&Annuler"), menu);
    undo->setObjectName(QStringLiteral("mnuAnnuler"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    auto* redo = new QAction(QStringLiteral("Ré&tablir"), menu);
    redo->setObjectName(QStringLiteral("mnuRetablir"));
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    menu->insertAction(first, undo);
    menu->insertAction(first, redo);
    menu->insertSeparator(first);

    const auto follow = [undo, redo, &history] {
        undo->setEnabled(history.canUndo());
        undo->setText(caption(QStringLiteral("&Annuler"), history.undoText()));
        redo->setEnabled(history.canRedo());
        redo->setText(caption(QStringLiteral("Ré&tablir"), history.redoText()));
    };
    // The signals tell only of changes, so the first state is set here.
    follow();
    QObject::connect(&history, &QUndoStack::indexChanged, menu, follow);
    QObject::connect(&history, &QUndoStack::cleanChanged, menu, follow);
    QObject::connect(undo, &QAction::triggered, menu, [&history] { history.undo(); });
    QObject::connect(redo, &QAction::triggered, menu, [&history] { history.redo(); });
}

bool textBoxTakesHistoryKey(QLineEdit* box, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const HistoryKey key = historyKey(static_cast<QKeyEvent*>(event));
    // A read-only box has no text to take back: the keys go on to the table.
    if (key == HistoryKey::None || box->isReadOnly())
        return false;
    // Claimed before the menu's shortcut sees it.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (key == HistoryKey::Undo)
        box->undo();
    else
        box->redo();
    // True even when the box had nothing to take back, or the key would go on to the table.
    return true;
}

} // namespace gildrake
