#pragma once

#include "tables/file_result.h"

#include <QString>

namespace gildrake
{
struct MainParts;
class Grid;

void cmdConstruct_Click(MainParts& parts);

enum class Construction { Built, NoFile, Declined, Unreadable };
// What "Construction..." does, for any file: the encoding menu reloads the last one with it.
Construction constructFrom(MainParts& parts, const QString& path);
// Reads the table at path into grid as a construction reads it (a game archive too, in the
// page chosen in the menu), under the same limits; the file is closed again.
FileResult readTableLikeConstruction(MainParts& parts, Grid& grid, const QString& path);

} // namespace gildrake
