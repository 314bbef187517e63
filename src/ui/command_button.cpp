#include "command_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>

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

QPixmap CommandButton::paintLook(bool down, bool focus, bool hover) const
{
    QStyleOptionButton look;
    initStyleOption(&look);
    look.state.setFlag(QStyle::State_Sunken, down);
    look.state.setFlag(QStyle::State_Raised, !down);
    look.state.setFlag(QStyle::State_HasFocus, focus);
    look.state.setFlag(QStyle::State_MouseOver, hover);
    look.state |= QStyle::State_Active;
    look.palette.setCurrentColorGroup(QPalette::Active);
    // At the screen's own scale: the style keeps a look for each.
    const qreal ratio = devicePixelRatioF();
    QPixmap canvas(size() * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    style()->drawControl(QStyle::CE_PushButton, &look, &painter, this);
    painter.end();
    return canvas;
}

void CommandButton::rehearseClickLooks() const
{
    // A click makes the window active if it was not; Space presses with the pointer elsewhere.
    for (bool down : {false, true}) {
        for (bool focus : {false, true}) {
            for (bool hover : {false, true})
                paintLook(down, focus, hover);
        }
    }
}

} // namespace gildrake
