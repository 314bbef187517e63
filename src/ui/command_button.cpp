#include "command_button.h"

#include <QKeyEvent>

namespace gildrake
{

namespace
{

bool isReturn(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QKeyEvent asSpace(const QKeyEvent* event)
{
    return QKeyEvent(event->type(), Qt::Key_Space, event->modifiers(), QStringLiteral(" "),
                     event->isAutoRepeat());
}

} // namespace

// Clicking on the release, as Space does, keeps that release from reaching the control
// the click hands the focus to, and a held key from clicking again and again.
void CommandButton::keyPressEvent(QKeyEvent* event)
{
    if (!isReturn(event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    QKeyEvent space = asSpace(event);
    QPushButton::keyPressEvent(&space);
}

void CommandButton::keyReleaseEvent(QKeyEvent* event)
{
    if (!isReturn(event)) {
        QPushButton::keyReleaseEvent(event);
        return;
    }
    QKeyEvent space = asSpace(event);
    QPushButton::keyReleaseEvent(&space);
}

} // namespace gildrake
