#pragma once

namespace gildrake
{

// Holds, until the process ends, the mark that tells the installer and the uninstaller a
// Gildrake runs (a named mutex on Windows; nothing elsewhere).
void holdRunningMark();

} // namespace gildrake
