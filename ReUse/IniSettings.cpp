/*
 * Reads and writes single values of INI-form files through the profile functions. The typed reads
 * build on each other, BOOL on integer and integer on text, and the integer write ends in the text
 * write, so each direction has one place that touches the file.
 */
#include "IniSettings.h"

#include "Platform/Kernel/WinProfile.h"
#include "ReUse/StringManager.h"

#include <cstdio>

namespace {

constexpr DWORD kValueBufferSize = 260;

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
    // The longest int, "-2147483648", needs 12 bytes with its end.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteIniString(file, section, key, text);
}

int WriteIniString(const char* file, const char* section, const char* key, const char* value)
{
    WritePrivateProfileStringA(section, key, value, file);
    return 1;
}
