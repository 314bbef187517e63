#pragma once

namespace gildrake
{
struct MainParts;

// "C+" stores what the panel shows into the selected line of the working table; "C-" puts
// that line back as the backup table holds it.
void cmdPlus_Click(MainParts& parts);
void cmdMoins_Click(MainParts& parts);

} // namespace gildrake
