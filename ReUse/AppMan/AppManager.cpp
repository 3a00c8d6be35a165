#include "ReUse/AppMan/AppManager.h"

#include "Platform/Kernel/WinFile.h"
#include "Platform/Resource/WinResource.h"
#include "ReUse/FileManager.h"

#include <iterator>

namespace {

const char* const kLanguageNames[] = {"eng", "fre", "ger", "spa", "itl", "jpa", "chs", "cht"};

struct LanguageData {
    const char* folder; // tested for existence
    const char* target;
};

const LanguageData kLanguageData[] = {
    {"\\lang01", "\\datamanfunc.dat"},
    {"\\lang02", "\\Imgftinit.dat"},
    {"\\lang03", "\\ToolsInit.dat"},
    {"\\datas\\effect\\lang_ef", "\\datas\\effect\\effect.dat"},
};

// Replaces target with a copy of source. The copy goes to a temporary file
// beside the target first and is renamed over it, so a missing source or a
// failed copy leaves the previous target as it was.
void ReplaceWithCopy(const CString& source, const CString& target)
{
    if (!FileExists(source))
        return;
    CString temporary = target + ".langtmp";
    if (::CopyFileA(source, temporary, FALSE) && ::MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING))
        return;
    ::DeleteFileA(temporary);
}

} // namespace

HINSTANCE LoadLanguagePack(CString programFolder, int copyFlag, int* languageIndex, CString* languageName)
{
    int index = languageIndex ? *languageIndex : -1;
    if (index >= 0 && index < static_cast<int>(std::size(kLanguageNames)) && languageName)
        *languageName = kLanguageNames[index];
    CString name = languageName ? *languageName : CString();

    HINSTANCE module = ::LoadLibraryExA(programFolder + "\\Lang\\" + name + ".dat", nullptr,
                                        LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module)
        AfxSetResourceHandle(module);

    if (copyFlag == 1) {
        for (const LanguageData& data : kLanguageData) {
            if (!FileExists(programFolder + data.folder))
                continue;
            ReplaceWithCopy(programFolder + data.folder + "\\" + name + ".dat", programFolder + data.target);
        }
    }
    return module;
}
