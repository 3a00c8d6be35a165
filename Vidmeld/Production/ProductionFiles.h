// Where the production settings live and how their texts are kept: the
// program folder's files, a section's presence, and the escaping that keeps
// line breaks and tabs out of records and settings values.
#pragma once

#include "Platform/Kernel/AfxString.h"

// The program folder: the application's, else the executable's folder.
CString ProductionProgramFolder();
// The program folder + name (name begins with "\").
CString ProductionFile(LPCSTR name);
// "\prodconfig.dat" and "\globalconfig.dat" of the program folder.
CString ProdConfigPath();
CString GlobalConfigPath();

// TRUE when the settings file holds at least one key in the section.
BOOL SectionPresent(LPCSTR file, LPCSTR section);

// Backslash, TAB, CR and LF become "\\", "\t", "\r", "\n"; Unescape undoes
// it (an unknown or trailing escape keeps its characters).
CString EscapeSettingText(const CString& text);
CString UnescapeSettingText(const CString& text);
