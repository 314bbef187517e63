#pragma once

#include <QString>

namespace gildrake
{
struct MainParts;

void cmdCreer_Click(MainParts& parts);

// The save once its path is known and checked: the working table goes to path, replacing a
// file only when one stood there as the save began (fileWasThere) and the player allowed it.
// A file that appeared meanwhile is replaced only after the player's Yes. True when saved.
bool writeWorkFile(MainParts& parts, const QString& path, bool fileWasThere);

} // namespace gildrake
