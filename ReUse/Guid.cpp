/*
 * Formats a new GUID into a per-thread buffer, so a returned text lasts until the same thread's
 * next successful call; copy it to keep it longer.
 */
#include "Guid.h"

#include "Platform/Kernel/WinCom.h"

#include <cstdio>

namespace {

thread_local char t_guidText[64];

} // namespace

char* NewGuidString()
{
    CoInitialize(nullptr);
    GUID guid;
    if (SUCCEEDED(CoCreateGuid(&guid))) {
        std::snprintf(t_guidText, sizeof t_guidText, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                      static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                      guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
        // 32 digits and 4 hyphens make 36 characters, so the end mark belongs at index 36.
        t_guidText[36] = '\0';
    }
    CoUninitialize();
    return t_guidText;
}
