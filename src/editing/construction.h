#pragma once

#include <QString>

namespace gildrake
{
struct MainParts;

void cmdConstruct_Click(MainParts& parts);

enum class Construction { Built, NoFile, Declined, Unreadable };
// What "Construction..." does, for any file: the encoding menu reloads the last one with it.
Construction constructFrom(MainParts& parts, const QString& path);

} // namespace gildrake
