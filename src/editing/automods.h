/*
 * Each handler refuses an unfit table before asking, then edits it as one history step.
 */
#pragma once

namespace gildrake
{
struct MainParts;

void mnu_01_1_Click(MainParts& parts);
void mnu_01_2_Click(MainParts& parts);

} // namespace gildrake
