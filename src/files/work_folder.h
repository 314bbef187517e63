#pragma once

#include "editing/seams.h"

#include <QByteArray>
#include <QString>

namespace gildrake
{

// A copy running from its install folder always uses the data folder. Any other copy uses
// its own folder when that folder's name survives decoding unchanged and a file can be
// created in it; otherwise the data folder. An empty, relative or root folder never
// qualifies. programFolder is the folder's name as the file system spells it (UTF-8 of the
// UTF-16 name on Windows). On Windows the install folder is the one the installer marked.
WorkFolder chooseWorkFolder(const QByteArray& programFolder, const QString& installFolder,
                            const QString& dataFolder);

// chooseWorkFolder() for the running program.
WorkFolder workFolderOfThisProgram();

} // namespace gildrake
