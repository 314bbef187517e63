/*
 * Handlers for choosing which file the next construction reads.
 */
#pragma once

namespace gildrake {
struct MainParts;

void cmdoFic_Click(MainParts& parts);
void cmdLoad_Click(MainParts& parts);

} // namespace gildrake
