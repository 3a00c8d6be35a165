// The application's language modules: choosing, loading and installing the
// resource module of the chosen language, and putting that language's
// variants of the program data files in place.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinTypes.h"

// Loads programFolder + "\Lang\" + name + ".dat" for the language index
// (0 "eng", 1 "fre", 2 "ger", 3 "spa", 4 "itl", 5 "jpa", 6 "chs", 7 "cht";
// any other index keeps the name the caller passed) and makes it the
// resource module. With copyFlag 1 it also copies the language's data files
// from "\lang01", "\lang02", "\lang03" and "\datas\effect\lang_ef" over
// their targets. Null, with the resource module unchanged, when the module
// does not load. The caller frees the handle with FreeLibrary at exit.
HINSTANCE LoadLanguagePack(CString programFolder, int copyFlag, int* languageIndex, CString* languageName);
