#pragma once

#include <QString>

namespace gildrake
{
struct MainParts;

// Where a find starts: on the active line (the text was typed), or past it either way.
enum class FindFrom { ThisLine, NextLine, PreviousLine };

// The text as a find compares it, case and accents aside: decomposed (NFD), without its
// non-spacing marks, case-folded. Qt's own tables, so the same on every system.
QString foldedForFind(const QString& text);

// The first list row, from the active line as `from` says and round past the list's end,
// whose name as the list shows it contains text, case and accents aside; 0 when none does
// or the text is empty. Reads the list only.
int findListLine(const MainParts& parts, const QString& text, FindFrom from);

} // namespace gildrake
