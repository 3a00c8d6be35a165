#include "Platform/Window/Cursors.h"

#include "Platform/KernelHandle.h"
#include "Platform/Window/WindowState.h"

#include <cstring>

using namespace winsys;

namespace {

bool HoldsImage(const BYTE* image, DWORD size)
{
    static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof(kPng) && std::memcmp(image, kPng, sizeof(kPng)) == 0)
        return true;
    if (size < 40)
        return false;
    const DWORD headerSize = image[0] | image[1] << 8 | image[2] << 16 | static_cast<DWORD>(image[3]) << 24;
    return headerSize == 40;
}

} // namespace

HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD, int, int, UINT)
{
    const DWORD hotspot = icon ? 0 : 4;
    if (!bits || size < hotspot || !HoldsImage(bits + hotspot, size - hotspot)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    UserLock user = LockUser();
    HICON handle = static_cast<HICON>(NewUserHandle());
    State().cursors[handle] = Cursor{0, icon != FALSE};
    return handle;
}

HICON CopyIcon(HICON icon)
{
    UserLock user = LockUser();
    auto it = State().cursors.find(icon);
    if (it == State().cursors.end())
        return nullptr;
    const Cursor cursor = it->second;
    HICON copy = static_cast<HICON>(NewUserHandle());
    State().cursors[copy] = cursor;
    return copy;
}
