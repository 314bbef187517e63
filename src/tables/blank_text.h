#pragma once

#include <QString>

namespace gildrake
{

// Leading and trailing U+0020 removed, nothing else: tabs and no-break spaces are text.
QString trimSpaces(const QString& s);
// Nothing is left once trimSpaces has run.
bool isBlank(const QString& s);

} // namespace gildrake
