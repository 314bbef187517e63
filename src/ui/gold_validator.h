#pragma once

namespace gildrake
{
struct MainParts;

// Keeps out of the gold box every character that would make the saved work file read
// back differently (tab, CR, LF, '"', and what the loaded table's encoding cannot hold).
void installGoldValidator(MainParts& parts);

} // namespace gildrake
