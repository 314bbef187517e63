#pragma once

namespace gildrake
{
struct MainParts;

void cmdConstruct_Click(MainParts& parts);

} // namespace gildrake
