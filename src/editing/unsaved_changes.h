#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace gildrake
{
struct MainParts;

// Whether the working table holds changes that no work file keeps, and which files this
// window has read or written since it opened: a save may replace those without a question.
class UnsavedChanges
{
public:
    // "C+", "C-" and the AutoMods report here once they have changed a cell of the working
    // table; writing the text a cell already holds is no change.
    void markChanged()
    {
        m_changed = true;
        ++m_revision;
    }
    // The working table now holds what the file at this path holds.
    void markLoaded(const QString& path) { matchFile(path); }
    void markSaved(const QString& path) { matchFile(path); }

    bool tableChanged() const { return m_changed; }
    // The player agreed to lose what is unsaved now; that holds until the next change.
    void agreeToLose() { m_lossAgreedAt = m_revision; }
    bool lossAgreed() const { return m_lossAgreedAt == m_revision; }
    bool isOwnFile(const QString& path) const;

private:
    void matchFile(const QString& path);

    bool m_changed = false;
    int m_revision = 0; // counts the changes
    std::optional<int> m_lossAgreedAt;
    QSet<QString> m_ownFiles;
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

// Asks before a save replaces a file this window neither read nor wrote; true to go on.
bool mayReplaceWorkFile(MainParts& parts, const QString& path);
// The question itself, whoever's the file: true when the player says Yes.
bool askToReplaceWorkFile(MainParts& parts, const QString& path);

} // namespace gildrake
