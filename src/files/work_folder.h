#pragma once

#include <QByteArray>
#include <QString>

namespace gildrake
{

// Where "Création du fichier" writes and "Charger un 'spt'" looks first.
struct WorkFolder {
    QString path;              // empty when no folder qualifies: every save is refused
    bool isDataFolder = false; // the player's data folder, made on the first save
};

// A copy running from its install folder always uses the data folder. Any other copy uses
// its own folder when that folder's name survives decoding unchanged and a file can be
// created in it; otherwise the data folder. An empty, relative or root folder never
// qualifies. programFolder is the folder's name as the file system spells it.
WorkFolder chooseWorkFolder(const QByteArray& programFolder, const QString& installFolder,
                            const QString& dataFolder);

// chooseWorkFolder() for the running program.
WorkFolder workFolderOfThisProgram();

} // namespace gildrake
