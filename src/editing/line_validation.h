/*
 * Declares the click handlers behind the "C+" and "C-" line buttons.
 */
#pragma once

namespace gildrake
{
struct MainParts;

void cmdPlus_Click(MainParts& parts);
void cmdMoins_Click(MainParts& parts);

} // namespace gildrake
