#pragma once

class QMenuBar;

namespace gildrake
{
struct MainParts;

// Adds the "&Encodage" menu to the bar: one radio item per way of reading a table, each
// wired to its handler.
void addCodePageMenu(QMenuBar* bar, MainParts& parts);

} // namespace gildrake
