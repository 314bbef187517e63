/*
 * Turns the raw arguments into a CommandLine and answers it on the terminal when no window is
 * wanted. programArguments gives the list, parseCommandLine reduces it to one action with a path
 * or a reason, and answerCommandLine prints and returns the status. Parsing prints nothing, so a
 * refusal travels as data until it is answered.
 */
#include "command_line.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

#ifdef Q_OS_WIN
// shellapi.h needs the types of windows.h.
#include <windows.h>

#include <shellapi.h>
#endif

namespace gildrake
{

QStringList programArguments(int argc, char** argv)
{
    QStringList arguments;
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    // The result is one block, strings included, so a single LocalFree releases it; on failure the
    // list stays empty.
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
#endif
    return arguments;
}

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine command;
    QStringList paths;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("--version")) {
            // The first of the two wins, yet the loop goes on: --help --version gives Help, while
            // --help -x is still refused.
            if (command.action == CommandLine::Action::Run)
                command.action = argument == QLatin1String("--help") ? CommandLine::Action::Help
                                                                     : CommandLine::Action::Version;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            return {CommandLine::Action::Refuse,
                    {},
                    QStringLiteral("option inconnue « %1 »").arg(argument)};
        } else {
            paths << argument;
        }
    }
    // Help and Version come before the count of paths, so --help a b prints the help.
    if (command.action != CommandLine::Action::Run)
        return command;
    // An empty argument counts as a path here, but alone it leaves command.path empty, as if none
    // had been given.
    if (paths.size() > 1)
        return {CommandLine::Action::Refuse, {}, QStringLiteral("un seul fichier à la fois")};
    // A chooser gives a full path; so does the command line, whatever folder it ran in.
    if (!paths.isEmpty() && !paths.first().isEmpty())
        command.path = QDir::toNativeSeparators(QFileInfo(paths.first()).absoluteFilePath());
    return command;
}

QString usageText()
{
    return QStringLiteral(
               "Utilisation : gildrake [FICHIER]\n"
               "Module de changement des Artefacts, version %1.%2.\n"
               "\n"
               "  FICHIER     la table à ouvrir (Artraits.txt, une archive .lod ou un fichier\n"
               "              de travail), prise comme un fichier choisi avec « ... »\n"
               "  --help      affiche cette aide\n"
               "  --version   affiche la version\n")
        .arg(GILDRAKE_VERSION_MAJOR)
        .arg(GILDRAKE_VERSION_MINOR);
}

int answerCommandLine(const CommandLine& command)
{
    switch (command.action) {
    case CommandLine::Action::Help:
        std::fputs(usageText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(QStringLiteral("gildrake %1.%2\n")
                       .arg(GILDRAKE_VERSION_MAJOR)
                       .arg(GILDRAKE_VERSION_MINOR)
                       .toLocal8Bit()
                       .constData(),
                   stdout);
        return 0;
    case CommandLine::Action::Refuse:
        // Both values go in with one call: with a second, chained arg, a %1 or %2 inside the
        // user's argument would be replaced too.
        std::fputs(QStringLiteral("gildrake : %1\n\n%2")
                       .arg(command.reason, usageText())
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 2;
    // Run prints nothing and shares status 0 with Help, so the caller must test the action, not
    // the status.
    case CommandLine::Action::Run:
        break;
    }
    return 0;
}

} // namespace gildrake
