#pragma once

#include <QPixmap>
#include <QScrollBar>
#include <QStyle>

class QStyleOptionSlider;

namespace gildrake
{

// A scroll bar that can paint one look of its own from a picture of it: the look a list
// takes when a construction fills it, the slider at the top and as short as the style
// makes it, whatever the number of rows. The style's paint of a tall bar costs about as
// much as the rows it scrolls; the picture is taken ahead, while the player has not clicked
// yet, and laid as long as the bar looks the same. Any other look is drawn by the style.
//
// No Q_OBJECT: to tests and screen readers it stays a QScrollBar.
class PicturedScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

    // Takes the picture of the look the bar has now, and keeps it only when laying it gives
    // the style's pixels.
    void pictureLook();
    // Whether the last paint laid the picture (for tests).
    bool lookPictured() const { return m_pictured; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the look depends on.
    struct Look {
        QSize size;
        QRect slider;
        QStyle::State state;
        QStyle::SubControls active;
        bool atMinimum = false;
        bool atMaximum = false;
        bool upsideDown = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qreal ratio = 0;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        bool operator==(const Look&) const = default;
    };
    Look lookOf(const QStyleOptionSlider& option) const;
    bool touched() const;

    Look m_look;
    QPixmap m_picture;
    bool m_pictured = false;
};

} // namespace gildrake
