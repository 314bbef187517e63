#pragma once

#include <QString>

#include <optional>

namespace gildrake
{

// "(TXT_" + name + ")_Artraits.scp", the name exactly as typed.
QString workFileName(const QString& typedName);

// The text between the first "(TXT_" (any case) of the file's name and the first ")" after
// it; nullopt when the name holds no such pair (an empty name is a name). Folders are never
// read: a work file in "(TXT_mods)jeu/" keeps its own name.
std::optional<QString> typedNameFromPath(const QString& path);

// True when the path's last three characters are exactly "txt": the game's own file.
bool isGameFilePath(const QString& path);

} // namespace gildrake
