#include "WinCom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

namespace {

thread_local int t_comInitCount = 0;

} // namespace

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD /*coInit*/)
{
    return t_comInitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_comInitCount > 0)
        --t_comInitCount;
}

HRESULT CoCreateGuid(GUID* guid)
{
    if (!guid)
        return E_INVALIDARG;
    BYTE bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return E_FAIL;
        }
        filled += static_cast<size_t>(n);
    }
    guid->Data1 = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
    guid->Data2 = static_cast<WORD>(bytes[4] | bytes[5] << 8);
    guid->Data3 = static_cast<WORD>(((bytes[6] | bytes[7] << 8) & 0x0FFF) | 0x4000);   // version 4
    for (int i = 0; i < 8; ++i)
        guid->Data4[i] = bytes[8 + i];
    guid->Data4[0] = static_cast<BYTE>((guid->Data4[0] & 0x3F) | 0x80);               // RFC 4122 variant
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int maxLength)
{
    constexpr int kLength = 39;
    if (!text || maxLength < kLength)
        return 0;
    char narrow[kLength + 1];
    std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    for (int i = 0; i < kLength; ++i)
        text[i] = static_cast<OLECHAR>(narrow[i]);
    return kLength;
}
