#pragma once

#include <QString>
#include <QStringList>

namespace gildrake
{

// What the command line asks: the window, with or without a table to take as chosen, or an
// answer on the terminal that needs no display.
struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    QString path;   // Run: the table, absolute; empty when none was given
    QString reason; // Refuse: what was wrong, for the standard error
};

// The arguments after the program's name. On Windows they are read again from the wide
// command line: argv is in the system's code page, and a name outside it would not survive.
QStringList programArguments(int argc, char** argv);

CommandLine parseCommandLine(const QStringList& arguments);

// Help and Version print on the standard output and give status 0; Refuse prints its reason
// and the usage on the standard error and gives status 2.
int answerCommandLine(const CommandLine& command);

QString usageText();

} // namespace gildrake
