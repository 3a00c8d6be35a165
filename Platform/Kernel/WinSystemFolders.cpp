/*
 * Reports one fixed path, and writes to the caller's buffer only when path and terminator both
 * fit.
 */
#include "WinSystemFolders.h"

#include <cstring>

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    static const char kSystemFolder[] = "C:\\Windows\\System32";
    const UINT length = sizeof(kSystemFolder) - 1;
    if (!buffer || size < length + 1)
        return length + 1;
    std::memcpy(buffer, kSystemFolder, length + 1);
    return length;
}
