#pragma once

#include <QByteArray>
#include <QString>

namespace gildrake
{

// Where "Création du fichier" writes and "Charger un 'spt'" looks first.
struct WorkFolder {
    QString path;              // empty when no folder qualifies: every save is refused
    bool isDataFolder = false; // the player's data folder, made on the first save
    QString whyNone = {};      // with no path: why the data folder cannot serve, for the player
};

// The player's data folder, or why there is none.
struct DataFolder {
    DataFolder(const QString& folder = {}, const QString& why = {}) : path(folder), whyNone(why) {}
    QString path;
    QString whyNone; // set when path is empty
};

// Where the XDG rules put this program's data: $XDG_DATA_HOME/<program> when that variable
// holds an absolute path (a relative one is ignored), else $HOME/.local/share/<program>. The
// variables are the environment's own bytes: a folder whose name does not survive decoding
// unchanged is not used, nor is a HOME that is unset or relative.
DataFolder chooseDataFolder(const QByteArray& xdgDataHome, const QByteArray& home,
                            const QString& programName);

// A copy running from its install folder always uses the data folder. Any other copy uses
// its own folder when that folder's name survives decoding unchanged and a file can be
// created in it; otherwise the data folder. An empty, relative or root folder never
// qualifies. programFolder is the folder's name as the file system spells it (UTF-8 of the
// UTF-16 name on Windows). On Windows the install folder is the one the installer marked.
WorkFolder chooseWorkFolder(const QByteArray& programFolder, const QString& installFolder,
                            const DataFolder& dataFolder);

// chooseWorkFolder() for the running program.
WorkFolder workFolderOfThisProgram();

} // namespace gildrake
