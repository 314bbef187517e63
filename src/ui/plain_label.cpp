#include "plain_label.h"

#include <QFontMetrics>
#include <QMovie>
#include <QPaintEvent>
#include <QPicture>
#include <QPixmap>

namespace gildrake
{

QRect PlainLabel::inkRect() const
{
    if (textFormat() != Qt::PlainText || wordWrap() || text().contains(QLatin1Char('\n')) ||
        indent() != -1 || !pixmap().isNull() || !picture().isNull() || movie())
        return rect();
    // As QLabel lays its text: the contents less the margin.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString fontKey = font().key();
    if (m_ink && m_ink->text == text() && m_ink->font == fontKey && m_ink->area == area &&
        m_ink->alignment == alignment())
        return m_ink->rect;
    const QFontMetrics metrics(font());
    const QRect line = metrics.boundingRect(area, int(alignment()), text());
    // Glyphs may reach past their advances and above the ascent: their own bounds count too.
    const QRect glyphs =
        metrics.boundingRect(text()).translated(line.x(), line.y() + metrics.ascent());
    m_ink = Ink{text(), fontKey, area, alignment(), line.united(glyphs).adjusted(-1, -1, 1, 1)};
    return m_ink->rect;
}

void PlainLabel::paintEvent(QPaintEvent* event)
{
    // A whole paint needs no measure: the label's first one is not held up.
    if (event->rect() != rect() && !event->region().intersects(inkRect()))
        return;
    QLabel::paintEvent(event);
}

} // namespace gildrake
