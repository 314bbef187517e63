#pragma once

class QString;

namespace gildrake
{
struct MainParts;

void cmdoFic_Click(MainParts& parts);
void cmdLoad_Click(MainParts& parts);
// A file dropped on the window is taken as a chosen one: the path is recorded, nothing read.
void fileDropped(MainParts& parts, const QString& path);
// The same chooser as "...", for a table to compare the working one with: the path only, or
// an empty text; neither sFichier nor the path box changes.
QString chooseTableToCompare(MainParts& parts);

} // namespace gildrake
