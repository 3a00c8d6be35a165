// The system folder in the manner of the Windows API. This platform keeps
// no system files of its own; the system folder is named on drive C, the
// drive that always exists (see HostPath.h), as "C:\Windows\System32".
#pragma once

#include "WinTypes.h"

// Copies the system folder's path into buffer: the length without the
// terminator, or the size needed with the terminator when it does not fit.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
