/*
 * Registers the control, dialog, menu and tool bar window classes on the first call and lets the
 * text check name windows. Later calls return at once on a static flag.
 */
#include "Platform/Window/SystemClasses.h"
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/CommCtrl.h"
#include "Platform/Window/ListControls.h"
#include "Platform/Window/DialogManager.h"
#include "Platform/Window/MenuState.h"
#include "Platform/Window/ToolBar.h"

namespace winsys {

void EnsureSystemClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true; // before the registrars, which look classes up themselves
    RegisterBasicControlClasses();
    RegisterListControlClasses();
    RegisterDialogClass();
    RegisterCommonControlClasses();
    RegisterMenuWindowClass();
    RegisterToolBarClass();
    NameWindowsInTextCheck();
}

} // namespace winsys
