// The application's own lists, read at its start and on command; the first
// byte picks one, the rest is the file. 0: the clip bin file through the
// clip bin page, each path it names added with its thumbnail; 1: the
// recent-project list as the main window reads it (lines of text, empty
// ones dropped); 2: the language choice of the settings file and the
// language module it names, from a program folder with one module.
#include "fuzz/FuzzSupport.h"

#include "Platform/Resource/ResourceFormat.h"
#include "Platform/Resource/WinResource.h"
#include "ReUse/AppMan/AppManager.h"
#include "ReUse/IniSettings.h"
#include "ReUse/TextFiles.h"
#include "Vidmeld/Views/ClipBinDlg.h"

#include <filesystem>

namespace {

void ClipBin(const fuzzing::Selected& in)
{
    CClipBinDlg page(nullptr);
    page.m_strClipBinFile = fuzzing::WriteScratchFile("clipbin.dat", in.data, in.size).c_str();
    page.ReloadClipBinFile();
    page.ClearItems();
}

void RecentProjects(const fuzzing::Selected& in)
{
    CStringArray recent;
    ReadTextFileLines(&recent, fuzzing::WriteScratchFile("lstprj.dat", in.data, in.size).c_str(), "\r\n");
}

void LanguageChoice(const fuzzing::Selected& in)
{
    static const CString folder = [] {
        std::filesystem::create_directories(fuzzing::ScratchFile("program/Lang"));
        const res::Bytes module = res::WriteResourceFile(res::ResourceFile());
        fuzzing::WriteScratchFile("program/Lang/eng.dat", module.data(), module.size());
        return CString(fuzzing::ScratchFile("program").c_str());
    }();
    const CString settings(fuzzing::WriteScratchFile("settings.ini", in.data, in.size).c_str());
    int index = GetIniInt(settings, "LogConfig", "LangSel");
    GetIniInt(settings, "LogConfig", "ShowLangSel");
    CString name;
    const HINSTANCE before = AfxGetResourceHandle();
    if (HINSTANCE module = LoadLanguagePack(folder, 0, &index, &name)) {
        AfxSetResourceHandle(before);
        FreeLibrary(module);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzing::Selected in = fuzzing::Select(data, size);
    switch (in.selector % 3) {
    case 0:
        ClipBin(in);
        break;
    case 1:
        RecentProjects(in);
        break;
    default:
        LanguageChoice(in);
        break;
    }
    return 0;
}
