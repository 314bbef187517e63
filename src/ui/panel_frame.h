#pragma once

#include <QGroupBox>
#include <QPixmap>
#include <QStyle>

class QStyleOptionGroupBox;

namespace gildrake
{

// A group box that can paint its frame from a picture of it: the style draws the frame by
// stretching an image over the whole box, the costliest paint of the panel that a
// construction shows first. The picture is taken ahead, while the player has not clicked
// yet, and laid where the style would draw as long as the box looks the same; the title is
// always drawn by the style.
class PanelFrame : public QGroupBox
{
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    // Takes the picture of the frame as it looks now, where it stands in the window: the
    // stretched image's pixels depend on it. A style whose frame the picture does not give
    // pixel for pixel keeps drawing it itself.
    void pictureFrame();
    // Whether the last paint laid the picture (for tests).
    bool framePictured() const { return m_pictured; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the frame's look depends on.
    struct Look {
        QStyle::State state;
        QSize size;
        QPoint inWindow;
        qreal ratio = 0;
        qint64 palette = 0;
        QString font;
        QString title;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        const QStyle* style = nullptr;
        bool operator==(const Look&) const = default;
    };
    Look lookOf(const QStyleOptionGroupBox& option) const;
    // The frame alone, painted by the style at its place in a canvas of the window's size
    // over `ground`.
    QPixmap paintFrame(const QColor& ground);

    Look m_look;
    QPixmap m_frame;
    bool m_framing = false;
    bool m_pictured = false;
};

} // namespace gildrake
