#pragma once

#include "files/file_stamp.h"

#include <QString>
#include <QUndoStack>

#include <optional>

namespace gildrake
{
struct MainParts;
class SessionEnd;

// Whether the working table holds changes that no work file keeps, and which files a save may
// replace without a question: the one this table was loaded from and the one it was last saved
// to since its construction, each only while it is still the file this window saw.
class UnsavedChanges
{
public:
    // "C+", "C-" and the AutoMods are steps of this history; undone or redone, a step tells
    // markChanged() when it changed a cell.
    QUndoStack& history() { return m_history; }
    const QUndoStack& history() const { return m_history; }
    void markChanged() { ++m_revision; }
    // A construction read the table from path: every earlier file and step is forgotten.
    void markLoaded(const QString& path);
    // The working table now holds what the file at path holds.
    void markSaved(const QString& path);

    // Some step between the last construction or save and now changed a cell.
    bool tableChanged() const;
    // The player agreed to lose what is unsaved now; that holds until the next change.
    void agreeToLose() { m_lossAgreedAt = m_revision; }
    bool lossAgreed() const { return m_lossAgreedAt == m_revision; }
    // The file at path is one a save may replace unasked: this table came from it or went to
    // it, nobody changed or replaced it since, and it is not read-only.
    bool mayReplaceUnasked(const QString& path) const;

private:
    QUndoStack m_history;
    int m_revision = 0; // counts the changes
    std::optional<int> m_lossAgreedAt;
    std::optional<FileStamp> m_loadedFrom;
    std::optional<FileStamp> m_savedTo;
};

// Whether the panel shows, for the selected line, a box or a gold cost that the working
// table does not hold and that "C+" would still store.
bool panelDiffersFromLine(const MainParts& parts);

// Changes stored in the working table, or panel edits "C+" would still store.
bool hasUnsavedChanges(const MainParts& parts);

enum class Discard { Quit, Rebuild };
// Asks before unsaved changes are dropped; true when nothing is unsaved or the user says Yes,
// or, for Quit, said it already as the session began to end.
bool mayDiscardChanges(MainParts& parts, Discard why);

// Asks before a save replaces a file other than the one this table came from or last went to,
// or a read-only one; true to go on.
bool mayReplaceWorkFile(MainParts& parts, const QString& path);
// The question itself, whoever's the file (it says when the file is read-only): true when the
// player says Yes.
bool askToReplaceWorkFile(MainParts& parts, const QString& path);

// The desktop session is ending and asks first: with unsaved changes, the close question
// where the session manager lets the program ask (No asks it not to end the session, Yes
// holds for the window's close that follows); where it may not ask, rescueBeforeTheEnd().
void sessionEnding(MainParts& parts, SessionEnd& session);

} // namespace gildrake
