#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace gildrake::testing
{

// The contrast ratio of the Web's accessibility guidelines, 1 to 21.
inline double contrast(QColor a, QColor b)
{
    auto luminance = [](QColor c) {
        auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast against `background` along one row of pixels.
inline double strongest(const QImage& shot, int y, int fromX, int toX, QColor background)
{
    double best = 1;
    for (int x = fromX; x <= toX; ++x)
        best = std::max(best, contrast(QColor(shot.pixel(x, y)), background));
    return best;
}

// The strongest contrast against `background` inside a rectangle of the picture.
inline double strongestIn(const QImage& shot, const QRect& area, QColor background)
{
    double best = 1;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        best = std::max(best, strongest(shot, y, inside.left(), inside.right(), background));
    return best;
}

// A dark desktop as Fusion gets it from a dark theme: light texts on dark grey.
inline QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    p.setColor(QPalette::AlternateBase, QColor(0x2c, 0x2c, 0x2c));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

} // namespace gildrake::testing
