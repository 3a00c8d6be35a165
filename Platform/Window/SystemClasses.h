// The window classes every process has from the start: the standard and
// common controls and the dialog class. They are registered on the first
// class lookup, so a static library keeps them without start-up code.
#pragma once

namespace winsys {

// Registers them once; called with the user lock held (it is recursive).
void EnsureSystemClasses();
// Lets the text check (Platform/Gdi/TextCheck.h) name windows.
void NameWindowsInTextCheck();

} // namespace winsys
