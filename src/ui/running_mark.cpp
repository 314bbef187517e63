#include "running_mark.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace gildrake
{

void holdRunningMark()
{
#ifdef Q_OS_WIN
    // packaging/windows/gildrake.nsi looks for these very names. Global: a copy in another
    // player's session is seen too; where that namespace is refused, the session's own. The
    // handle stays open for the process's life; a mark that cannot be made stops nothing.
    if (!CreateMutexW(nullptr, FALSE, L"Global\\org.gildrake.Gildrake.running"))
        CreateMutexW(nullptr, FALSE, L"Local\\org.gildrake.Gildrake.running");
#endif
}

} // namespace gildrake
