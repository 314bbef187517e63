#pragma once

namespace gildrake
{
struct MainParts;

void sprCreat_Click(MainParts& parts, int col, int row);
void sprCreat_KeyUp(MainParts& parts, int keyCode, int shift);
void sprValeurs_Click(MainParts& parts, int col, int row);
void txtOR_Change(MainParts& parts);
void AfficheDonnees(MainParts& parts, bool bVisible);

} // namespace gildrake
