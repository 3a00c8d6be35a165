// Settings in INI-form ".dat" files through the profile functions. Every call
// names the file, the section and the key, in that order; nothing is cached,
// so a read sees the file as it is on disk and a write goes to disk at once.
// Values are read into a 260-byte buffer (at most 259 characters); a missing
// file, section or key reads as "" or 0.
#pragma once

#include "Platform/Kernel/AfxString.h"

// The value; "" when missing.
CString GetIniString(const char* file, const char* section, const char* key);
// The value's leading decimal integer; 0 when the value is empty, missing or
// does not begin with a number.
int GetIniInt(const char* file, const char* section, const char* key);
// TRUE when GetIniInt is not 0.
BOOL GetIniBool(const char* file, const char* section, const char* key);
// Writes the integer as "%d" text; returns 1.
int WriteIniInt(const char* file, const char* section, const char* key, int value);
// Writes the text, creating the file, section and key when missing; returns
// 1 whether or not the write succeeded (a failed write leaves the file as it
// was).
int WriteIniString(const char* file, const char* section, const char* key, const char* value);
