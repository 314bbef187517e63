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

// Control and format characters (U+0085, a right-to-left override): invisible, or they turn
// the name around on screen, so the player could not see what file the name makes.
bool isInvisible(char32_t u);

// Characters that no file name may hold on Linux or Windows: the invisible ones and
// / \ : * ? " < > |. Refusing them keeps a typed name from reaching another folder ("a/b",
// "..\\x") or a name the file system rejects.
bool isForbiddenInFileName(char32_t u);

// True when the path's last three characters are exactly "txt": the game's own file.
bool isGameFilePath(const QString& path);

} // namespace gildrake
