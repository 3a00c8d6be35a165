// The application's own lists, read at its start and on command; the first
// byte picks one, the rest is the file. 0: the clip bin file through the
// clip bin page, each path it names added with its thumbnail; 1: the
// recent-project list as the main window reads it; 2: the settings file as
// the application reads it at its start, its colours, then its language
// choice and the language module it names (this program holds none of the
// program's resources, so the chooser the file may ask for does not open and
// gives the first language). The program folder is one of the fuzzer's own,
// with one language module.
#include "fuzz/FuzzSupport.h"

#include "Platform/Resource/ResourceFormat.h"
#include "Platform/Resource/WinResource.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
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

// The program folder ("Lang" with one module, "Proj", "Temp").
const std::string& ProgramFolder()
{
    static const std::string folder = [] {
        for (const char* name : {"program/Lang", "program/Proj", "program/Temp"})
            std::filesystem::create_directories(fuzzing::ScratchFile(name));
        const res::Bytes module = res::WriteResourceFile(res::ResourceFile());
        fuzzing::WriteScratchFile("program/Lang/eng.dat", module.data(), module.size());
        return fuzzing::ScratchFile("program");
    }();
    return folder;
}

// The application object of a start in the program folder.
struct Application : CQorEditorApp {
    Application()
    {
        m_strProgramFolder = ProgramFolder().c_str();
        m_strTempFolder = m_strProgramFolder + "\\Temp";
    }
};

void RecentProjects(const fuzzing::Selected& in)
{
    Application app;
    CQorEditorDlg window(nullptr);
    fuzzing::WriteScratchFile("program/Proj/lstprj.dat", in.data, in.size);
    window.LoadRecentProjects();
}

void LanguageChoice(const fuzzing::Selected& in)
{
    Application app;
    const CString settings(fuzzing::WriteScratchFile("program/LogConfig.dat", in.data, in.size).c_str());
    app.ReadSettings(settings);
    const HINSTANCE before = AfxGetResourceHandle();
    app.ReadLanguageChoice(settings);
    AfxSetResourceHandle(before);
    if (app.m_hLanguageModule)
        FreeLibrary(app.m_hLanguageModule);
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
