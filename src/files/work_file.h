#pragma once

namespace gildrake {
struct MainParts;

void cmdCreer_Click(MainParts& parts);

} // namespace gildrake
