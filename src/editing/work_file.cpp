/*
 * Saves the working table as a work file, either on the player's order or unasked as the program
 * ends. cmdCreer_Click() checks the name, the folder and the target in turn, then writeWorkFile()
 * saves and reports in dialogs; rescueWorkingTable() picks a free name itself and asks nothing.
 * Both ways go through unusableFolder(), workFileName() and saveTable(), and end with markSaved(),
 * so the table counts as saved once its file is in place.
 */
#include "work_file.h"

#include "files/file_commit.h"
#include "files/table_save.h"
#include "files/work_file_name.h"
#include "main_parts.h"
#include "message_titles.h"
#include "seams.h"
#include "tables/blank_text.h"
#include "unsaved_changes.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace gildrake
{

namespace
{

void tell(MainParts& parts, const QString& text, MessageIcon icon)
{
    showMessage(*parts.dialogs, text, SystemMessageTitle, icon);
}

QString forbiddenNameMessage(const QList<uint>& name)
{
    // Invisible characters are named instead, so the message shows where they stand.
    QString shown;
    // The name comes as whole code points, so a character outside the basic plane is one item here
    // and not two surrogate halves.
    for (const char32_t u : name) {
        if (!isInvisible(u)) {
            shown += QString::fromUcs4(&u, 1);
            continue;
        }
        const bool ascii = u < 0x80;
        // A tab becomes "\x09" and a zero width space "U+200B"; the width is a minimum, so U+E0001
        // keeps its five digits. toUpper() applies to the number alone and leaves the "x" small.
        shown += (ascii ? QStringLiteral("\\x") : QStringLiteral("U+")) +
                 QStringLiteral("%1").arg(uint(u), ascii ? 2 : 4, 16, QLatin1Char('0')).toUpper();
    }
    return QStringLiteral("Le nom « %1 » contient un caractère interdit dans un nom de fichier "
                          "(/ \\ : * ? \" < > | ou caractère de contrôle ou de mise en forme). "
                          "Veuillez choisir un autre nom.")
        .arg(shown);
}

// The text ends by saying that no work file was modified, so call this only where the save put
// nothing in place.
void tellNotSaved(MainParts& parts, const QString& path, const FileResult& why)
{
    QString text = QStringLiteral("Le fichier « %1 » n'a pas pu être enregistré.")
                       .arg(QDir::toNativeSeparators(path));
    if (!why.text.isEmpty())
        text += QStringLiteral("\r\n\r\n") + why.text;
    text += QStringLiteral("\r\n\r\nAucun fichier de travail n'a été modifié.");
    tell(parts, text, MessageIcon::Error);
}

const QString NoFolder = QStringLiteral("Aucun dossier ne peut recevoir le fichier de travail : ni "
                                        "le dossier du programme, ni le dossier de données du "
                                        "joueur.");

// The work folder, made when it is the data folder; else why no file can go there.
std::optional<QString> unusableFolder(const WorkFolder& folder)
{
    if (folder.path.isEmpty())
        return folder.whyNone.isEmpty() ? NoFolder
                                        : NoFolder + QStringLiteral("\r\n\r\n") + folder.whyNone;
    // Only the data folder is created on demand. makeFolder() succeeds at once when the folder
    // exists, so this can run before every save.
    if (folder.isDataFolder) {
        if (const FileResult made = makeFolder(folder.path); !made.ok())
            return QStringLiteral("Le dossier de données « %1 » n'a pas pu être créé : %2.\r\n\r\n"
                                  "Aucun fichier de travail n'a été modifié.")
                .arg(QDir::toNativeSeparators(folder.path), made.text);
    }
    return std::nullopt;
}

// "AAAAMMJJ-HHMMSS". Not QDateTime::toString(): its calendar is one of Qt's statics, which may
// be gone when exit() runs the rescue (ui/termination_signals.h).
QString rescueStamp(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    // Zero padding keeps the fields at fixed widths, so 9:05:03 gives "090503" and names sort in
    // order of time.
    return QString::asprintf("%04d%02d%02d-%02d%02d%02d", d.year(), d.month(), d.day(), h.hour(),
                             h.minute(), h.second());
}

} // namespace

void cmdCreer_Click(MainParts& parts)
{
    const QString name = parts.txtNewName->text();
    if (isBlank(name)) {
        tell(parts, QStringLiteral("Veuillez saisir un nom pour votre Script..."),
             MessageIcon::Error);
        parts.txtNewName->setFocus();
        return;
    }
    const QList<uint> codePoints = name.toUcs4();
    if (std::any_of(codePoints.begin(), codePoints.end(), isForbiddenInFileName)) {
        tell(parts, forbiddenNameMessage(codePoints), MessageIcon::Error);
        parts.txtNewName->setFocus();
        return;
    }

    // Never the root: an empty folder means none could take the file.
    if (const std::optional<QString> unusable = unusableFolder(parts.workFolder)) {
        tell(parts, *unusable, MessageIcon::Error);
        return;
    }
    const QString path = parts.workFolder.path + QLatin1Char('/') + workFileName(name);

    // Before any question: a link is refused wherever it leads.
    if (const FileResult link = refuseSymbolicLink(path); !link.ok()) {
        tellNotSaved(parts, path, link);
        return;
    }
    // exists() says no for a dangling link, so the link check has to come first. The answer is
    // kept from before the question and handed on: if nothing stood here, the save may not replace
    // a file that appears later.
    const bool fileThere = QFileInfo::exists(path);
    if (fileThere && !mayReplaceWorkFile(parts, path)) {
        parts.txtNewName->setFocus();
        return;
    }
    writeWorkFile(parts, path, fileThere);
}

bool writeWorkFile(MainParts& parts, const QString& path, bool fileWasThere)
{
    FileResult saved =
        saveTable(parts.sprCache, path, fileWasThere ? Overwrite::Allowed : Overwrite::Never);
    // Another copy of the program, or anything else, saved under this name meanwhile.
    if (saved.kind == FileError::Exists) {
        if (!askToReplaceWorkFile(parts, path)) {
            parts.txtNewName->setFocus();
            return false;
        }
        // One retry is enough: with Overwrite::Allowed, a file standing at the path no longer
        // stops the save.
        saved = saveTable(parts.sprCache, path, Overwrite::Allowed);
    }
    if (!saved.ok()) {
        tellNotSaved(parts, path, saved);
        return false;
    }
    // This must follow the save, because markSaved() takes the stamp of the file now at path.
    parts.unsaved.markSaved(path);
    // Beside the program or in the data folder, the player must be told where to look for
    // the file to put into the game.
    tell(parts,
         QStringLiteral("Sauvegarde effectuée...\r\nDossier : ") +
             QDir::toNativeSeparators(parts.workFolder.path),
         MessageIcon::Information);
    return true;
}

Rescue rescueWorkingTable(MainParts& parts, const QDateTime& now)
{
    // Both fields empty means that no rescue was needed. Panel edits alone end here too, since
    // tableChanged() looks only at stored steps.
    if (!parts.unsaved.tableChanged())
        return {};
    if (const std::optional<QString> unusable = unusableFolder(parts.workFolder))
        return {QString(), *unusable};
    const QString name = QStringLiteral("secours-") + rescueStamp(now);
    FileResult saved;
    for (int n = 1; n <= 99; ++n) {
        const QString typed = n == 1 ? name : name + QStringLiteral("-%1").arg(n);
        const QString path = parts.workFolder.path + QLatin1Char('/') + workFileName(typed);
        saved = saveTable(parts.sprCache, path, Overwrite::Never);
        if (saved.ok()) {
            // The table now counts as saved, so a second rescue during the same ending writes no
            // second copy.
            parts.unsaved.markSaved(path);
            return {path, QString()};
        }
        // Another name helps only when this one is taken, by a file or a link. Other failures,
        // such as a full disk, would likely meet the next name too, so the loop stops and reports
        // the first of them.
        if (saved.kind != FileError::Exists && saved.kind != FileError::SymbolicLink)
            break;
    }
    return {QString(), saved.text};
}

Rescue rescueBeforeTheEnd(MainParts& parts)
{
    const Rescue rescue = rescueWorkingTable(parts, QDateTime::currentDateTime());
    QString said;
    if (!rescue.path.isEmpty())
        said = QStringLiteral("Gildrake : le tableau non sauvegardé est enregistré dans « %1 ».")
                   .arg(QDir::toNativeSeparators(rescue.path));
    else if (!rescue.failure.isEmpty())
        said = QStringLiteral("Gildrake : le tableau non sauvegardé n'a pas pu être enregistré. ") +
               QString(rescue.failure).replace(QStringLiteral("\r\n\r\n"), QStringLiteral(" "));
    // Nothing is printed when no rescue was needed. In a failure, the blank lines meant for a
    // dialog were turned into spaces above.
    if (!said.isEmpty())
        std::fprintf(stderr, "%s\n", said.toLocal8Bit().constData());
    return rescue;
}

} // namespace gildrake
