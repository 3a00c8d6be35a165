// A text of the program's string table, as the windows show it.
#pragma once

#include "Platform/Kernel/AfxString.h"

inline CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
