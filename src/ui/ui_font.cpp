#include "ui_font.h"

namespace gildrake
{

QFont uiFont(UiFont kind)
{
    // Liberation Sans has the metrics of the classic Windows UI sans-serif, so every
    // caption fits the box that was drawn for it.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Set every property, so that nothing is inherited from a bold parent (the frame).
    font.setBold(kind != UiFont::Regular);
    font.setItalic(false);
    switch (kind) {
    case UiFont::Regular:
        font.setPixelSize(11);
        break;
    case UiFont::Bold:
        font.setPixelSize(11);
        break;
    case UiFont::FrameCaption:
        font.setPixelSize(13);
        break;
    }
    return font;
}

} // namespace gildrake
