#include "IniSettings.h"

#include "Platform/Kernel/WinProfile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr DWORD kValueBufferSize = 260;

// atoi without its undefined overflow: the leading number, clamped to int.
int LeadingInteger(const char* text)
{
    long number = std::strtol(text, nullptr, 10);
    if (number > INT_MAX)
        return INT_MAX;
    if (number < INT_MIN)
        return INT_MIN;
    return static_cast<int>(number);
}

} // namespace

CString GetIniString(const char* file, const char* section, const char* key)
{
    char buffer[kValueBufferSize] = {};
    GetPrivateProfileStringA(section, key, "", buffer, kValueBufferSize, file);
    return CString(buffer);
}

int GetIniInt(const char* file, const char* section, const char* key)
{
    CString text = GetIniString(file, section, key);
    return text.GetLength() > 0 ? LeadingInteger(text) : 0;
}

BOOL GetIniBool(const char* file, const char* section, const char* key)
{
    return GetIniInt(file, section, key) != 0 ? TRUE : FALSE;
}

int WriteIniInt(const char* file, const char* section, const char* key, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteIniString(file, section, key, text);
}

int WriteIniString(const char* file, const char* section, const char* key, const char* value)
{
    WritePrivateProfileStringA(section, key, value, file);
    return 1;
}
