#pragma once

#include <QDateTime>
#include <QString>

namespace gildrake
{
struct MainParts;

void cmdCreer_Click(MainParts& parts);

// The save once its path is known and checked: the working table goes to path, replacing a
// file only when one stood there as the save began (fileWasThere) and the player allowed it.
// A file that appeared meanwhile is replaced only after the player's Yes. True when saved.
bool writeWorkFile(MainParts& parts, const QString& path, bool fileWasThere);

// What rescueWorkingTable() did.
struct Rescue {
    QString path;    // the work file written; empty when none was
    QString failure; // why none could be written, when the table needed one
};

// The program is ending without a question (a signal, a session that may not ask): saves the
// working table, when it holds changes no work file keeps, as the ordinary work file
// "(TXT_secours-AAAAMMJJ-HHMMSS)_Artraits.scp" of the work folder, at the time given. Never
// replaces anything: a name taken gets "-2", "-3"... Panel edits not stored are not saved.
Rescue rescueWorkingTable(MainParts& parts, const QDateTime& now);

// rescueWorkingTable() now, and the standard error says where the file is, or why none is.
Rescue rescueBeforeTheEnd(MainParts& parts);

} // namespace gildrake
