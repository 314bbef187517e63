#include "construction.h"

#include "code_page_choice.h"
#include "files/work_file_name.h"
#include "main_parts.h"
#include "message_titles.h"
#include "panel.h"
#include "seams.h"
#include "tables/lod_archive.h"
#include "tables/trait_layout.h"
#include "unsaved_changes.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace gildrake
{

namespace
{

constexpr int DescriptionCapacity = 600;

void showSystemError(MainParts& parts, const QString& text)
{
    showMessage(*parts.dialogs, text, SystemErrorTitle, MessageIcon::Error);
}

void fillList(MainParts& parts)
{
    Grid& list = parts.sprCreat;
    const Grid& backup = parts.sprSauve;
    // The reader's row count is the line count: the list can never disagree with the tables.
    const int artifacts = qMax(0, backup.rowCount() - (layout::FirstListedTableRow - 1));

    GridBatch batch(list);
    list.setRowCount(0);
    list.setRowCount(artifacts);
    if (artifacts > 0 && parts.lCouleurDefaut == 0)
        parts.lCouleurDefaut = list.backColor(1, layout::ListNameColumn);
    for (int r = 1; r <= artifacts; ++r) {
        list.setBackColor(r, layout::ListNameColumn, parts.lCouleurDefaut);
        list.setLocked(r, layout::ListNameColumn);
    }
    // The names are read from the backup table as they are shown, not copied one by one.
    list.showColumnOf(layout::ListNameColumn, backup, layout::NameColumn,
                      layout::tableRowOfListRow(1));
}

// A table taken out of a game archive builds exactly as the loose file would.
FileResult loadSource(Grid& grid, const QString& path, bool archive, std::optional<CodePage> page)
{
    if (!archive)
        return grid.load(path, page);
    const ArchivedTable archived = readTableFromArchive(path);
    if (!archived.ok())
        return archived.result;
    return grid.loadBytes(archived.bytes, page);
}

} // namespace

FileResult readTableLikeConstruction(MainParts& parts, Grid& grid, const QString& path)
{
    return loadSource(grid, path, isArchiveFile(path), parts.codePages.byHand);
}

void cmdConstruct_Click(MainParts& parts)
{
    constructFrom(parts, parts.sFichier);
}

Construction constructFrom(MainParts& parts, const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        showSystemError(parts, QStringLiteral("Le fichier n'existe pas..."));
        return Construction::NoFile;
    }
    if (!mayDiscardChanges(parts, Discard::Rebuild))
        return Construction::Declined;

    BusyScope busy(*parts.pointer);

    // One read serves both tables and the line count. A failed load leaves the working table
    // as it was, so nothing has changed yet when the message shows.
    const bool archive = isArchiveFile(path);
    const FileResult loaded = loadSource(parts.sprCache, path, archive, parts.codePages.byHand);
    if (!loaded.ok()) {
        busy.release();
        // The reader's text already says, in French, what went wrong.
        QString text =
            loaded.text.isEmpty() ? QStringLiteral("Le fichier ne peut pas être lu.") : loaded.text;
        // The path box now names the refused file: say which table "Création du fichier" saves.
        if (!parts.codePages.builtFrom.isEmpty())
            text += QStringLiteral("\r\n\r\nLe tableau lu dans « %1 » reste dans la fenêtre ; "
                                   "rien n'en a été changé.")
                        .arg(QDir::toNativeSeparators(parts.codePages.builtFrom));
        showSystemError(parts, text);
        return Construction::Unreadable;
    }
    Grid& work = parts.sprCache;
    // Every row's last cell: one capacity for the column rather than one per row.
    work.setColumnTextCapacity(layout::descriptionColumn(work.columnCount()), DescriptionCapacity);
    parts.sprSauve = work;
    parts.unsaved.markLoaded(path);
    codePageLoaded(parts, path);

    const Grid& backup = parts.sprSauve;
    parts.iColRepere = layout::anchorColumn(
        backup.columnCount(), [&](int c) { return backup.text(layout::SlotNamesRow, c); });
    fillList(parts);

    sprCreat_Click(parts, 1, parts.sprCreat.activeRow());

    // An archive is no work file: its name holds no typed name.
    if (!isGameFilePath(path) && !archive) {
        if (const auto name = typedNameFromPath(path))
            parts.txtNewName->setProgramText(*name);
    }

    parts.mnu_01->setEnabled(true);
    return Construction::Built;
}

} // namespace gildrake
