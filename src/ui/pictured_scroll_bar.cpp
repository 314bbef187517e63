/*
 * Keeps a picture of the whole scroll bar at rest and paints from it while the bar's look matches
 * the one recorded. pictureLook() draws the bar once through the style, then checks the result
 * against the widget's real paint before keeping it. paintEvent() compares the current look at
 * each paint and hands over to QScrollBar when it differs or the bar is touched.
 */
#include "pictured_scroll_bar.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace gildrake
{

namespace
{

// Renders through the widget's own paintEvent(), so what comes back is what the screen would show
// over that ground.
QImage paintedBy(QWidget* widget, const QColor& ground)
{
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap canvas(widget->size() * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(ground);
    widget->render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    return canvas.toImage();
}

} // namespace

PicturedScrollBar::Look PicturedScrollBar::lookOf(const QStyleOptionSlider& option) const
{
    // The value itself is left out, only whether it stands at an end: 0 in 0 to 50 and 0 in 0 to
    // 500 are one look if the slider's rectangle is the same.
    return Look{
        size(),
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        option.state,
        option.activeSubControls,
        option.sliderValue == option.minimum,
        option.sliderValue == option.maximum,
        option.upsideDown,
        layoutDirection(),
        devicePixelRatioF(),
        palette().cacheKey(),
        style()};
}

// Under the pointer or pressed, the bar's paint shows which part: a look of its own.
bool PicturedScrollBar::touched() const
{
    return underMouse() || isSliderDown() || QWidget::mouseGrabber() == this;
}

void PicturedScrollBar::pictureLook()
{
    if (touched())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const Look look = lookOf(option);
    if (look == m_look && !m_picture.isNull())
        return;
    m_look = look;
    // Must be cleared before paintedBy() runs: m_look is already the new look, so paintEvent()
    // would lay the old picture and the comparison would not be with the style's paint.
    m_picture = QPixmap();

    const qreal ratio = look.ratio;
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    }
    // Laid over two grounds as the style's own paint: a picture that lets the ground show
    // through, or rounds differently, is not kept.
    for (const QColor& ground : {QColor(Qt::white), QColor(Qt::black)}) {
        const QImage drawn = paintedBy(this, ground);
        QPixmap laid(size() * ratio);
        laid.setDevicePixelRatio(ratio);
        laid.fill(ground);
        QPainter(&laid).drawPixmap(0, 0, picture);
        // One differing pixel on either ground leaves m_picture null, and the style goes on
        // drawing the bar.
        if (laid.toImage() != drawn)
            return;
    }
    m_picture = picture;
}

void PicturedScrollBar::paintEvent(QPaintEvent* event)
{
    // The cheap tests come first, so the look is worked out only when a picture could be used.
    if (!m_picture.isNull() && !touched()) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        m_pictured = lookOf(option) == m_look;
    } else {
        m_pictured = false;
    }
    if (!m_pictured) {
        QScrollBar::paintEvent(event);
        return;
    }
    QPainter(this).drawPixmap(0, 0, m_picture);
}

} // namespace gildrake
