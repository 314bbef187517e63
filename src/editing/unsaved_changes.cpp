/*
 * Finds out whether work would be lost and asks before it is. Changed cells are found by comparing
 * the undo stack's position with its clean one, which loading and saving both move to the present;
 * edits waiting in the panel are found by comparing it with the selected line. The questions about
 * quitting and rebuilding rest on these two answers, those about replacing a file on stamps taken
 * at load and save.
 */
#include "unsaved_changes.h"

#include "edit_history.h"
#include "files/file_commit.h"
#include "main_parts.h"
#include "message_titles.h"
#include "panel.h"
#include "seams.h"
#include "tables/cell_values.h"
#include "tables/trait_layout.h"
#include "work_file.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <algorithm>

namespace gildrake
{

namespace
{

const QString NotSaved =
    QStringLiteral("Des changements n'ont pas été sauvegardés avec \"Création du fichier\".");
const QString CrLf2 = QStringLiteral("\r\n\r\n");

// No is the default: a stray Enter must never lose or overwrite anything.
bool askYesNo(MainParts& parts, const QString& text)
{
    return ask(*parts.dialogs, text, SystemMessageTitle, MessageAnswer::No);
}

} // namespace

void UnsavedChanges::markLoaded(const QString& path)
{
    m_history.clear();
    m_history.setClean();
    m_loadedFrom = fileStamp(path);
    // A file saved from the earlier table may not be replaced unasked by this one.
    m_savedTo.reset();
}

void UnsavedChanges::markSaved(const QString& path)
{
    m_history.setClean();
    m_savedTo = fileStamp(path);
}

bool UnsavedChanges::tableChanged() const
{
    const int clean = m_history.cleanIndex();
    // The saved state's steps were undone and replaced by others: it cannot be told apart.
    if (clean < 0)
        return true;
    const int now = m_history.index();
    // index() is the number of steps applied, so the steps between the two positions are those
    // that separate the table from its saved state: clean 5 and now 3 checks steps 3 and 4, clean
    // 2 and now 4 checks steps 2 and 3. The cast needs every command on this stack to be a
    // TableStep.
    for (int i = std::min(clean, now); i < std::max(clean, now); ++i) {
        if (static_cast<const TableStep*>(m_history.command(i))->changesCells())
            return true;
    }
    return false;
}

bool UnsavedChanges::mayReplaceUnasked(const QString& path) const
{
    const std::optional<FileStamp> now = fileStamp(path);
    // Two empty optionals compare equal, so without the first test a path that gives no stamp
    // would match an m_savedTo that is not set.
    return now && (now == m_loadedFrom || now == m_savedTo) && !isReadOnlyFile(path);
}

bool panelDiffersFromLine(const MainParts& parts)
{
    // "C+" is off once the panel was refilled or stored: nothing is waiting in it then, even
    // where an AutoMod changed the line behind it.
    const int a = selectedListRow(parts);
    if (!parts.cmdPlus->isEnabled() || a == 0)
        return false;
    const int row = layout::tableRowOfListRow(a);
    const Grid& work = parts.sprCache;
    if (parts.txtOR->text() != work.text(row, layout::GoldColumn))
        return true;
    const Grid& slotTable = parts.sprValeurs;
    for (int j = 1; j <= slotTable.rowCount(); ++j) {
        const bool ticked = slotTable.textEquals(j, layout::SlotTickColumn, cells::Ticked);
        // A slot cell holding any text but the mark counts as unticked.
        if (ticked != work.textEquals(row, layout::tableColumnOfSlotRow(j), cells::SlotAllowed))
            return true;
    }
    return false;
}

bool hasUnsavedChanges(const MainParts& parts)
{
    return parts.unsaved.tableChanged() || panelDiffersFromLine(parts);
}

bool mayDiscardChanges(MainParts& parts, Discard why)
{
    // Agreement given as the session began to end spares a second question on quitting; a rebuild
    // asks all the same.
    if (!hasUnsavedChanges(parts) || (why == Discard::Quit && parts.unsaved.lossAgreed()))
        return true;
    const QString consequence =
        why == Discard::Quit
            ? QStringLiteral("Quitter quand même ?")
            : QStringLiteral("Si le tableau est reconstruit, ils seront perdus. Continuer ?");
    return askYesNo(parts, NotSaved + CrLf2 + consequence);
}

bool mayReplaceWorkFile(MainParts& parts, const QString& path)
{
    if (!QFileInfo::exists(path) || parts.unsaved.mayReplaceUnasked(path))
        return true;
    return askToReplaceWorkFile(parts, path);
}

bool askToReplaceWorkFile(MainParts& parts, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString exists =
        isReadOnlyFile(path)
            ? QStringLiteral("Le fichier de travail « %1 » existe déjà et est en lecture seule.")
                  .arg(shown)
            : QStringLiteral("Le fichier de travail « %1 » existe déjà.").arg(shown);
    return askYesNo(parts, exists + CrLf2 + QStringLiteral("Le remplacer ?"));
}

void sessionEnding(MainParts& parts, SessionEnd& session)
{
    if (!hasUnsavedChanges(parts))
        return;
    if (!session.allowsInteraction()) {
        rescueBeforeTheEnd(parts);
        return;
    }
    const bool quit = mayDiscardChanges(parts, Discard::Quit);
    session.release();
    if (quit)
        parts.unsaved.agreeToLose();
    else
        session.cancel();
}

} // namespace gildrake
