#pragma once

#include <QLabel>

#include <optional>

namespace gildrake
{

// A label of one line of plain text that paints nothing where its text has no ink: the
// controls that stand over a label's foot, a text box losing the focus or a button pressed,
// repaint that strip of it, and laying out the text again only to clip it all away costs
// more than their own paint.
//
// No Q_OBJECT: to tests, screen readers and Qt's accessibility it stays a QLabel.
class PlainLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // Where the label's text may put ink, in the label's coordinates; everywhere when the
    // label shows anything but one line of plain text. Kept until the text, font, size or
    // alignment change: measuring lays the text out as a paint does.
    QRect inkRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Ink {
        QString text;
        QString font;
        QRect area;
        Qt::Alignment alignment;
        QRect rect;
    };
    mutable std::optional<Ink> m_ink;
};

} // namespace gildrake
