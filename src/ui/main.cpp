#include "title_window.h"
#include "translations.h"
#include "ui_font.h"

#include <QApplication>

int main(int, char** argv)
{
    // The program reads no command line: Qt is given the program's name and nothing else.
    int argc = 1;
    char* args[] = {argv[0], nullptr};
    QApplication app(argc, args);
    // Names the player's data folder, whatever the executable was renamed to.
    QApplication::setApplicationName(QStringLiteral("gildrake"));
    // Lets the desktop match the window with its entry and icon.
    QApplication::setDesktopFileName(QStringLiteral(GILDRAKE_APP_ID));
    gildrake::installTranslations(app);
    gildrake::useUiFontFamilyEverywhere();
    auto* title = new gildrake::TitleWindow;
    title->show();
    return app.exec();
}
