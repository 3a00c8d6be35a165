#include "Platform/Window/SystemClasses.h"

namespace winsys {

void EnsureSystemClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true; // before the registrars, which look classes up themselves
}

} // namespace winsys
