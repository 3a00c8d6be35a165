#include "BurnManager.h"

#include "Platform/Kernel/HostPath.h"
#include "ReUse/Guid.h"
#include "ReUse/ProcessManager.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::atomic<int> g_stepStallMs{10 * 60 * 1000};

std::string HostOf(const CString& path)
{
    const HostPath host = ResolveHostPath(path.GetString());
    return host.valid ? host.path : std::string();
}

void RemoveQuietly(const std::string& path)
{
    std::error_code error;
    if (!path.empty())
        fs::remove(path, error);
}

// A work file of the run: the work folder + "\" + stem + a GUID + extension.
CString WorkFile(const CString& workFolder, const char* stem, const char* extension)
{
    return workFolder + "\\" + stem + "-" + NewGuidString() + extension;
}

// Runs one step's program found in the tools folder or on the path, its
// output in a log of its own; the log's last bytes when asked (for end
// markers). True when the program ran and ended with status 0.
bool RunStep(const CString& toolsFolder, const CString& workFolder, const char* program, const char* logStem,
             const std::vector<std::string>& arguments, std::string* logTail = nullptr)
{
    ProgramRun run;
    run.program = FindToolProgram(toolsFolder, program);
    if (run.program.IsEmpty())
        return false;
    run.arguments = arguments;
    run.logPath = WorkFile(workFolder, logStem, ".dat");
    run.stallMilliseconds = g_stepStallMs.load();
    const bool ok = RunProgramWaiting(run).Succeeded();
    const std::string log = HostOf(run.logPath);
    if (logTail) {
        std::ifstream file(log, std::ios::binary | std::ios::ate);
        const std::streamoff size = file ? std::streamoff(file.tellg()) : 0;
        const std::streamoff from = size > 4096 ? size - 4096 : 0;
        logTail->assign(size_t(size - from), '\0');
        file.seekg(from);
        file.read(logTail->data(), size - from);
    }
    RemoveQuietly(log);
    return ok;
}

// An attribute set to the text; an empty text removes it (dvdauthor refuses
// empty values).
void SetAttribute(pugi::xml_node node, const char* name, const char* text)
{
    if (!text || !*text) {
        node.remove_attribute(name);
        return;
    }
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(text);
}

void AppendCommand(pugi::xml_node parent, const char* element, const std::string& text, const char* name = nullptr)
{
    pugi::xml_node node = parent.append_child(element);
    if (name)
        node.append_attribute("name").set_value(name);
    node.text().set(text.c_str());
}

std::string Format(const char* pattern, int a, int b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

void AppendVob(pugi::xml_node pgc, const char* path, const char* lastName, const char* lastValue)
{
    pugi::xml_node vob = pgc.append_child("vob");
    vob.append_attribute("file").set_value(path);
    vob.append_attribute(lastName).set_value(lastValue);
}

void FillMenus(pugi::xml_node vmgmMenus, pugi::xml_node setMenus, const DvdAuthorItem* menus, int menuCount)
{
    const DvdAuthorItem& first = menus[0];
    SetAttribute(vmgmMenus.child("video"), "format", first.format);
    SetAttribute(vmgmMenus.child("video"), "aspect", first.aspect);
    SetAttribute(vmgmMenus.child("audio"), "lang", first.audioLanguage);
    SetAttribute(vmgmMenus.child("pgc").child("vob"), "file", first.path);
    SetAttribute(setMenus.child("video"), "format", first.format);
    SetAttribute(setMenus.child("video"), "aspect", first.aspect);
    SetAttribute(setMenus.child("audio"), "lang", first.audioLanguage);
    SetAttribute(setMenus.child("subpicture"), "lang", first.subpictureLanguage);
    for (int i = 0; i < menuCount; ++i) {
        pugi::xml_node pgc = setMenus.append_child("pgc");
        if (i == 0) {
            AppendCommand(pgc, "button", "g0=1;jump title 1;", "button1");
            AppendCommand(pgc, "button", "g0=0;jump menu 2;", "button2");
            AppendVob(pgc, menus[i].path, "pause", "inf");
            AppendCommand(pgc, "pre", "if (g1==2) jump menu 2;g1=1;");
            continue;
        }
        for (int j = menus[i].firstButton; j < menus[i].lastButton; ++j)
            AppendCommand(pgc, "button", Format("g0=0;jump title %d;", j + 1), ("button" + std::to_string(j + 1)).c_str());
        AppendCommand(pgc, "button", Format("g0=0;jump title %d;", 1), "home");
        AppendCommand(pgc, "button", Format("g0=0;jump title %d;", i), "prev");
        if (i < menuCount - 1)
            AppendCommand(pgc, "button", Format("g0=0;jump title %d;", i + 2), "next");
        AppendVob(pgc, menus[i].path, "pause", "inf");
        AppendCommand(pgc, "pre", Format("g%d=%d;", menuCount - 1, i + 1));
    }
}

// The title entries: after a menu they return to the root menu, without
// one they play on to the next title and the last one ends the disc.
void FillTitles(pugi::xml_node titlesNode, const DvdAuthorItem& settings, const DvdAuthorItem* titles,
                int titleCount, bool withMenus)
{
    SetAttribute(titlesNode.child("video"), "format", settings.format);
    SetAttribute(titlesNode.child("video"), "aspect", settings.aspect);
    SetAttribute(titlesNode.child("audio"), "lang", settings.audioLanguage);
    for (int i = 0; i < titleCount; ++i) {
        pugi::xml_node pgc = titlesNode.append_child("pgc");
        AppendVob(pgc, titles[i].path, "chapters", "0:00");
        const bool last = i == titleCount - 1;
        if (withMenus)
            AppendCommand(pgc, "post", last ? std::string("call menu entry root;")
                                            : Format("if (g0==1) jump title %d;call menu entry root;", i + 2));
        else
            AppendCommand(pgc, "post", last ? std::string("exit;") : Format("jump title %d;", i + 2));
    }
}

std::string LocalTime(const char* pattern)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, pattern, &local);
    return text;
}

// Converts a produced video into a DVD title (with its navigation packs)
// through the media engine.
bool ConvertToDvdTitle(const CString& video, const CString& title, const DvdRunOptions& options)
{
    static const char* const kRates[] = {"9000k", "6000k", "3500k"};
    const int quality = options.qualityIndex >= 0 && options.qualityIndex <= 2 ? options.qualityIndex : 0;
    std::vector<std::string> words = {"-y", "-i", HostOf(video), "-target", options.pal ? "pal-dvd" : "ntsc-dvd",
                                      "-aspect", options.wide ? "16:9" : "4:3", "-b:v", kRates[quality],
                                      HostOf(title)};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    InitFFmpegOnce(options.programFolder);
    CFFMpeg engine;
    return engine.Main(static_cast<int>(words.size()), argv.data()) == 0;
}

} // namespace

CBurnManager::CBurnManager() = default;
CBurnManager::~CBurnManager() = default;

void CBurnManager::SetStepStallLimit(int milliseconds) { g_stepStallMs = milliseconds; }

int CBurnManager::FillAuthorXml(const DvdAuthorItem* menus, int menuCount, const DvdAuthorItem* titles,
                                int titleCount, const CString&, const CString&, const CString& xmlPath)
{
    const std::string path = HostOf(xmlPath);
    pugi::xml_document document;
    if (path.empty() || !document.load_file(path.c_str()))
        return 0;
    pugi::xml_node vmgmMenus = document.select_node("//vmgm").node().child("menus");
    pugi::xml_node titleset = document.select_node("//titleset").node();
    pugi::xml_node setMenus = titleset.child("menus");
    pugi::xml_node titlesNode = titleset.child("titles");
    if (!vmgmMenus || !vmgmMenus.child("video") || !titlesNode || !titlesNode.child("video"))
        return 0;
    const bool withMenus = menus && menuCount > 0;
    if (withMenus) {
        if (!setMenus || !vmgmMenus.child("pgc").child("vob"))
            return 0;
        FillMenus(vmgmMenus, setMenus, menus, menuCount);
        FillTitles(titlesNode, menus[menuCount - 1], titles, titleCount, true);
    } else {
        if (titleCount < 1 || !titles)
            return 0;
        // "call menu entry root" needs a root menu: without menus the main
        // menu is only its video format and the title set has none.
        for (pugi::xml_node child = vmgmMenus.first_child(); child;) {
            pugi::xml_node next = child.next_sibling();
            if (std::string(child.name()) != "video")
                vmgmMenus.remove_child(child);
            child = next;
        }
        pugi::xml_node video = vmgmMenus.child("video");
        while (video.first_attribute())
            video.remove_attribute(video.first_attribute());
        SetAttribute(video, "format", titles[0].format);
        if (setMenus)
            titleset.remove_child(setMenus);
        FillTitles(titlesNode, titles[0], titles, titleCount, false);
    }
    return document.save_file(path.c_str(), "  ") ? 1 : 0;
}

int CBurnManager::RunDvdAuthor(const CString& outputFolder, const CString& xmlPath, const CString& toolsFolder,
                               const CString& workFolder)
{
    return RunStep(toolsFolder, workFolder, "dvdauthor.exe", "dautemp",
                   {"-o", HostOf(outputFolder), "-x", HostOf(xmlPath)}) ? 1 : 0;
}

int CBurnManager::MakeIsoImage(const CString& toolsFolder, const CString& workFolder, const CString& imagePath,
                               const std::vector<CString>& folders, const CString& label)
{
    if (folders.empty())
        return 0;
    std::vector<std::string> arguments = {"-J", "-R", "-dvd-video"};
    if (!label.IsEmpty())
        arguments.insert(arguments.end(), {"-V", label.GetString()});
    arguments.insert(arguments.end(), {"-o", HostOf(imagePath)});
    for (const CString& folder : folders)
        arguments.push_back(HostOf(folder));
    std::string tail;
    if (!RunStep(toolsFolder, workFolder, "mkisofs.exe", "mkisocmdtemp", arguments, &tail))
        return 0;
    return tail.find(" extents written (") != std::string::npos ? 1 : 0;
}

int CBurnManager::BurnFiles(const CString& toolsFolder, const CString& workFolder, const CString& device,
                            BOOL verbose, BOOL eject, const std::vector<CString>& files)
{
    if (files.empty())
        return 0;
    std::vector<std::string> arguments;
    if (verbose)
        arguments.push_back("-v");
    if (eject)
        arguments.push_back("-eject");
    arguments.push_back(std::string("dev=") + device.GetString());
    arguments.push_back("driveropts=burnfree");
    for (const CString& file : files)
        arguments.push_back(HostOf(file));
    return RunStep(toolsFolder, workFolder, "cdrecord.exe", "brncmdtemp", arguments) ? 1 : 0;
}

int CBurnManager::MakeDvd(const DvdRunOptions& options, const std::function<void(int)>& progress)
{
    auto report = [&](int value) {
        if (progress)
            progress(value);
    };
    report(0);
    report(10);
    if (options.videos.empty())
        return 0;
    std::vector<DvdAuthorItem> titles(options.videos.size());
    std::vector<std::string> converted;
    auto removeConverted = [&]() {
        for (const std::string& path : converted)
            RemoveQuietly(path);
    };
    for (size_t i = 0; i < options.videos.size(); ++i) {
        const CString title = WorkFile(options.workFolder, "dvdtitle", ".mpg");
        converted.push_back(HostOf(title));
        if (!ConvertToDvdTitle(options.videos[i], title, options)) {
            removeConverted();
            return 0;
        }
        std::snprintf(titles[i].path, sizeof titles[i].path, "%s", converted.back().c_str());
        std::snprintf(titles[i].format, sizeof titles[i].format, "%s", options.pal ? "pal" : "ntsc");
        std::snprintf(titles[i].aspect, sizeof titles[i].aspect, "%s", options.wide ? "16:9" : "4:3");
        titles[i].firstButton = titles[i].lastButton = int32_t(i);
    }
    report(50);
    report(55);

    const CString project = WorkFile(options.workFolder, "authortemp", ".dat");
    std::error_code error;
    const std::string projectHost = HostOf(project);
    fs::copy_file(HostOf(options.programFolder + "\\author\\authortemp.dat"), projectHost,
                  fs::copy_options::overwrite_existing, error);
    const bool filled = !error && FillAuthorXml(nullptr, 0, titles.data(), int(titles.size()),
                                                options.programFolder, options.workFolder, project);
    const CString outputFolder = options.dvdFolder + "\\" + LocalTime("%Y%m%d-%H%M%S").c_str();
    if (filled)
        fs::create_directories(HostOf(outputFolder), error);
    const bool authored = filled && !error &&
                          RunDvdAuthor(outputFolder, project, options.programFolder + "\\author", options.workFolder);
    RemoveQuietly(projectHost);
    removeConverted();
    if (!authored)
        return 0;
    for (const CString& video : options.videos)
        RemoveQuietly(HostOf(video));
    report(60);

    if (!options.createImage && !options.burnToDvd) {
        report(100);
        return 1;
    }
    const CString tools = options.programFolder + "\\cdrtools";
    const CString image = options.burnToDvd ? options.workFolder + "\\" + LocalTime("%Y%m%d%H%M%S").c_str() + ".iso"
                                            : outputFolder + ".iso";
    if (!MakeIsoImage(tools, options.workFolder, image, {outputFolder}, options.label)) {
        RemoveQuietly(HostOf(image));
        return 0;
    }
    if (options.burnToDvd) {
        report(70);
        const int burnt = BurnFiles(tools, options.workFolder, options.burnerDevice, FALSE, TRUE, {image});
        RemoveQuietly(HostOf(image));
        if (!burnt)
            return 0;
    }
    report(100);
    return 1;
}
