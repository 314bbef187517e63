#pragma once

namespace gildrake
{
struct MainParts;

void sprCreat_Click(MainParts& parts, int col, int row);
void sprCreat_KeyUp(MainParts& parts, int keyCode, int shift);
void sprValeurs_Click(MainParts& parts, int col, int row);
void txtOR_Change(MainParts& parts);
void AfficheDonnees(MainParts& parts, bool bVisible);

// The list's active row when it names a line, else 0 (the list is empty). Row 0 would map
// onto the header line, which the panel must never show nor the line buttons write.
int selectedListRow(const MainParts& parts);

} // namespace gildrake
