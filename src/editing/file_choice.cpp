#include "file_choice.h"

#include "main_parts.h"
#include "tables/blank_text.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace gildrake
{

namespace
{

const QString ChooserTitle = QStringLiteral("Localisation du fichier à extraire...");
// Offered after each chooser's own filter: the table can be read straight from the archive
// (mods pack theirs as ".pac"), and a table kept under another name can still be chosen.
const QString OtherFilters =
    QStringLiteral(";;Archive du jeu (*.lod *.pac);;Tous les fichiers (*)");

// Both choosers only record the path; nothing is read until the next construction.
void chooseFile(MainParts& parts, const QString& filter, const QString& startFolder)
{
    parts.sFichier.clear();
    parts.sFichier = parts.dialogs->openFile(ChooserTitle, filter, startFolder);
    // A blank answer leaves the box on the last real path, while sFichier is blank.
    if (!isBlank(parts.sFichier))
        parts.txtFichierExt->setText(parts.sFichier);
}

// Where the game's table is likeliest: beside the last one chosen; else beside a copy that
// keeps its work files in its own folder (a portable copy lies beside the game); else, for
// an installed copy, in the player's Documents rather than the program's folder.
QString tableStartFolder(const MainParts& parts)
{
    if (!parts.lastTableFolder.isEmpty())
        return parts.lastTableFolder;
    if (!parts.workFolder.isDataFolder && !parts.workFolder.path.isEmpty())
        return parts.workFolder.path;
    return parts.documentsFolder;
}

void rememberTableFolder(MainParts& parts)
{
    if (!isBlank(parts.sFichier))
        parts.lastTableFolder = QFileInfo(QDir::fromNativeSeparators(parts.sFichier)).path();
}

} // namespace

QString chooseTableToCompare(MainParts& parts)
{
    const QString path = parts.dialogs->openFile(
        ChooserTitle, QStringLiteral("Fichier Artraits.txt (Artraits.txt)") + OtherFilters,
        QString());
    return isBlank(path) ? QString() : path;
}

void cmdoFic_Click(MainParts& parts)
{
    chooseFile(parts, QStringLiteral("Fichier Artraits.txt (Artraits.txt)") + OtherFilters,
               tableStartFolder(parts));
    rememberTableFolder(parts);
}

void cmdLoad_Click(MainParts& parts)
{
    // Work files are found where the save puts them.
    chooseFile(parts, QStringLiteral("Fichier de scripts (*TXT*Artraits.scp)") + OtherFilters,
               parts.workFolder.path);
}

void fileDropped(MainParts& parts, const QString& path)
{
    parts.sFichier = QDir::toNativeSeparators(path);
    parts.txtFichierExt->setText(parts.sFichier);
    rememberTableFolder(parts);
}

} // namespace gildrake
