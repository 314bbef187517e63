/*
 * Keeps a picture of the group box's frame and lays it in place of the style's drawing while the
 * box's look is unchanged. pictureFrame() takes the picture by rendering the widget through its
 * own paintEvent(), which m_framing switches to drawing the frame alone. Until a picture is kept,
 * or once the look differs, the style draws the whole box.
 */
#include "panel_frame.h"

#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace gildrake
{

PanelFrame::Look PanelFrame::lookOf(const QStyleOptionGroupBox& option) const
{
    return Look{option.state,
                size(),
                mapTo(window(), QPoint(0, 0)),
                devicePixelRatioF(),
                palette().cacheKey(),
                font().key(),
                title(),
                layoutDirection(),
                style()};
}

// The canvas runs from the window's origin to the box's far corner: a 200 by 100 box at (10, 20)
// needs 210 by 120, or 315 by 180 pixels at a ratio of 1.5.
QPixmap PanelFrame::paintFrame(const QColor& ground)
{
    const QPoint at = mapTo(window(), QPoint(0, 0));
    const qreal ratio = devicePixelRatioF();
    QPixmap canvas(QSize(at.x() + width(), at.y() + height()) * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(ground);
    // Through the widget's own paint, as the screen's: a plain painter rounds the stretched
    // image otherwise.
    m_framing = true;
    // Empty flags leave out the window background and the child widgets, which would otherwise end
    // up in the picture.
    render(&canvas, at, QRegion(), RenderFlags());
    m_framing = false;
    return canvas;
}

void PanelFrame::pictureFrame()
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const Look look = lookOf(option);
    if (look == m_look && !m_frame.isNull())
        return;
    m_look = look;
    // Dropped before the trial, so a frame that fails the comparison below leaves no picture and
    // paintEvent() falls back to the style.
    m_frame = QPixmap();

    // copy() counts in device pixels, hence the scaling by the ratio.
    const QRect place(look.inWindow * look.ratio, size() * look.ratio);
    QPixmap picture = paintFrame(Qt::transparent).copy(place);
    picture.setDevicePixelRatio(look.ratio);
    const QColor window = palette().color(QPalette::Window);
    const QPixmap drawn = paintFrame(window);
    QPixmap laid(drawn.size());
    laid.setDevicePixelRatio(look.ratio);
    laid.fill(window);
    QPainter(&laid).drawPixmap(look.inWindow, picture);
    if (laid.toImage() == drawn.toImage())
        m_frame = picture;
}

void PanelFrame::paintEvent(QPaintEvent*)
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    QStylePainter painter(this);
    if (m_framing) {
        option.subControls = QStyle::SC_GroupBoxFrame;
        painter.drawComplexControl(QStyle::CC_GroupBox, option);
        return;
    }
    m_pictured = !m_frame.isNull() && lookOf(option) == m_look;
    if (m_pictured) {
        painter.drawPixmap(0, 0, m_frame);
        // The frame is already laid; the style draws the remaining parts.
        option.subControls &= ~QStyle::SC_GroupBoxFrame;
    }
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

} // namespace gildrake
