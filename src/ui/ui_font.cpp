#include "ui_font.h"

#include "resources.h"

#include <QApplication>
#include <QFontDatabase>

namespace gildrake
{

namespace
{

// The font travels with the program: where the system lacks it (Windows), its substitute
// has other metrics and clips the captions drawn for it.
void addBuiltInFonts()
{
    initResources();
    for (const char* file : {"Regular", "Bold"})
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/gildrake/fonts/LiberationSans-%1.ttf").arg(QLatin1String(file)));
}

} // namespace

QFont uiFont(UiFont kind)
{
    static const bool added = (addBuiltInFonts(), true);
    (void)added;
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

void useUiFontFamilyEverywhere()
{
    static const bool done = [] {
        QFont font = QApplication::font();
        font.setFamily(uiFont(UiFont::Regular).family());
        QApplication::setFont(font);
        return true;
    }();
    (void)done;
}

} // namespace gildrake
