#include "command_line.h"
#include "main_window.h"
#include "running_mark.h"
#include "termination_signals.h"
#include "title_window.h"
#include "ui_font.h"

#include <QApplication>
#include <QSettings>

namespace
{

// Reads each main window's tables and work folder and touches no widget, so that it may run
// with the display gone. A window destroyed is no top-level widget any more.
void rescueUnsavedWork()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<gildrake::MainWindow*>(widget))
            window->rescueUnsavedWork();
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts, so that --help and --version need no display.
    const gildrake::CommandLine command =
        gildrake::parseCommandLine(gildrake::programArguments(argc, argv));
    if (command.action != gildrake::CommandLine::Action::Run)
        return gildrake::answerCommandLine(command);
    // Qt is given the program's name and nothing else: its own options are not ours.
    argc = 1;
    char* args[] = {argv[0], nullptr};
    QApplication app(argc, args);
    gildrake::holdRunningMark();
    // Qt's file dialog keeps its history in a settings file of its own and reads it back at
    // the next run. The program stores nothing between runs and writes no file but the work
    // file, so Qt's settings point at a folder that can never be created.
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral("/dev/null/none"));
    // Names the player's data folder, whatever the executable was renamed to.
    QApplication::setApplicationName(QStringLiteral("gildrake"));
    // Lets the desktop match the window with its entry and icon.
    QApplication::setDesktopFileName(QStringLiteral(GILDRAKE_APP_ID));

    // A logout, kill or Ctrl+C: unsaved work goes to a rescue file, then the program ends as
    // the signal asked, whatever question is on screen.
    gildrake::TerminationSignals endings;
    QObject::connect(&endings, &gildrake::TerminationSignals::arrived, [](int signalNumber) {
        rescueUnsavedWork();
        gildrake::TerminationSignals::endBy(signalNumber);
    });
    // The X server gone: the same rescue as Qt ends the program. Destroyed once app.exec()
    // has returned, before the application is.
    gildrake::RescueAtExit lostDisplay(rescueUnsavedWork);

    auto* title = new gildrake::TitleWindow;
    title->setStartFile(command.path);
    title->show();
    return app.exec();
}
