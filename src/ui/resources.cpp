#include "resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initGildrakeResources()
{
    Q_INIT_RESOURCE(gildrake);
    Q_INIT_RESOURCE(gildrake_system);
}

namespace gildrake
{

void initResources()
{
    static const bool done = (initGildrakeResources(), true);
    (void)done;
}

} // namespace gildrake
