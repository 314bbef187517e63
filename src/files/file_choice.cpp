#include "file_choice.h"

#include "editing/main_parts.h"
#include "tables/trait_layout.h"

#include <QLineEdit>

namespace gildrake
{

namespace
{

const QString ChooserTitle = QStringLiteral("Localisation du fichier à extraire...");
// Offered after each chooser's own filter: the table can be read straight from the archive.
const QString ArchiveFilter = QStringLiteral(";;Archive du jeu (*.lod)");

// Both choosers only record the path; nothing is read until the next construction.
void chooseFile(MainParts& parts, const QString& filter)
{
    parts.sFichier.clear();
    parts.sFichier = parts.dialogs->openFile(ChooserTitle, filter);
    // A blank answer leaves the box on the last real path, while sFichier is blank.
    if (!layout::isBlank(parts.sFichier))
        parts.txtFichierExt->setText(parts.sFichier);
}

} // namespace

void cmdoFic_Click(MainParts& parts)
{
    chooseFile(parts, QStringLiteral("Fichier Artraits.txt (Artraits.txt)") + ArchiveFilter);
}

void cmdLoad_Click(MainParts& parts)
{
    chooseFile(parts, QStringLiteral("Fichier de scripts (*TXT*Artraits.scp)") + ArchiveFilter);
}

} // namespace gildrake
