/*
 * Builds DVD-Video discs from finished videos and prepares the menus they can carry. A disc run
 * converts each video to a DVD title, fills a dvdauthor project, runs the external authoring tool
 * and then, as asked, makes an ISO image and burns it. The menu calls stand beside that run: they
 * draw the pages and button masks, encode a still picture as a clip, and fill and run spumux. Page
 * drawing leaves the button rectangles in the object and mask drawing reads them, so pages come
 * first. Results are 1 for success and 0 for failure, and intermediate files get GUID names in the
 * work folder.
 */
#include "BurnManager.h"

#include "Platform/Kernel/HostPath.h"
#include "ReUse/GdiDrawing/BitmapPixels.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/FileManager.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/Guid.h"
#include "ReUse/ProcessManager.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"
#include "ReUse/kvtFFMpeg/MediaEncoder.h"

#include <pugixml.hpp>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <strings.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Shared by every manager in the process: 10 * 60 * 1000 = 600000 ms, ten minutes. Each step reads
// it once when it starts, so a new limit reaches later steps but not one already running.
std::atomic<int> g_stepStallMs{10 * 60 * 1000};

// An unresolvable path becomes an empty string instead of an error. Callers either test for it or
// pass it to helpers that treat an empty path as nothing to do.
std::string HostOf(const CString& path)
{
    const HostPath host = ResolveHostPath(path.GetString());
    return host.valid ? host.path : std::string();
}

void RemoveQuietly(const std::string& path)
{
    // The error_code form keeps a missing or locked file from throwing, so cleanup code can call
    // this without knowing whether the file was ever created.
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
             const std::vector<std::string>& arguments, const std::atomic<bool>* stop,
             std::string* logTail = nullptr)
{
    ProgramRun run;
    run.stop = stop;
    run.program = FindToolProgram(toolsFolder, program);
    if (run.program.IsEmpty())
        return false;
    run.arguments = arguments;
    run.logPath = WorkFile(workFolder, logStem, ".dat");
    run.stallMilliseconds = g_stepStallMs.load();
    const bool ok = RunProgramWaiting(run).Succeeded();
    const std::string log = HostOf(run.logPath);
    if (logTail) {
        // Opening at the end makes tellg give the size, and only the last 4096 bytes are read: a
        // log of 10000 bytes is read from offset 5904. A log that cannot be opened counts as size
        // 0 and gives an empty tail.
        std::ifstream file(log, std::ios::binary | std::ios::ate);
        const std::streamoff size = file ? std::streamoff(file.tellg()) : 0;
        const std::streamoff from = size > 4096 ? size - 4096 : 0;
        logTail->assign(size_t(size - from), '\0');
        file.seekg(from);
        file.read(logTail->data(), size - from);
    }
    // The log goes whether the step succeeded or failed, so the tail has to be taken before this
    // point.
    RemoveQuietly(log);
    return ok;
}

// An attribute set to the text; an empty text keeps what the template says
// (an empty value there is removed: dvdauthor refuses empty values).
void SetAttribute(pugi::xml_node node, const char* name, const char* text)
{
    // Null and empty text are treated alike. A null node is harmless too, because pugixml turns
    // lookups and changes on it into no-ops; callers can therefore pass child("...") results
    // without checking that an optional element exists.
    if (!text || !*text) {
        if (const pugi::xml_attribute kept = node.attribute(name); kept && !*kept.value())
            node.remove_attribute(kept);
        return;
    }
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(text);
}

void RemoveAllChildNodes(pugi::xml_node node)
{
    // The first child is fetched anew each round because removing a node invalidates its handle.
    while (node.first_child())
        node.remove_child(node.first_child());
}

void AppendCommand(pugi::xml_node parent, const char* element, const std::string& text, const char* name = nullptr)
{
    // pugixml copies the strings it is given, so callers may pass text from temporaries. Pre and
    // post commands leave the name null and get no name attribute.
    pugi::xml_node node = parent.append_child(element);
    if (name)
        node.append_attribute("name").set_value(name);
    node.text().set(text.c_str());
}

std::string Format(const char* pattern, int a, int b = 0)
{
    // A pattern with a single %d simply ignores b. Text beyond 63 characters is cut, so a longer
    // command pattern needs a larger buffer; the longest one used here has 44 characters plus its
    // number.
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

void AppendVob(pugi::xml_node pgc, const char* path, const char* lastName, const char* lastValue)
{
    // The trailing attribute is what differs between the two uses: menus hold their picture with
    // pause="inf", titles get a chapter mark at 0:00.
    pugi::xml_node vob = pgc.append_child("vob");
    vob.append_attribute("file").set_value(path);
    vob.append_attribute(lastName).set_value(lastValue);
}

void FillMenus(pugi::xml_node vmgmMenus, pugi::xml_node setMenus, const DvdAuthorItem* menus, int menuCount)
{
    // Needs at least one menu, since the first supplies the video format, aspect and languages for
    // both menu levels. The pgc entries are appended, and the jump commands count entries from 1,
    // so any pgc already present in the title set's menus would shift those numbers.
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
            // Register g0 carries the play mode into the titles. button1 sets it to 1, and each
            // title's post command then jumps on to the next title; button2 sets it to 0 and opens
            // menu 2, after which a chosen title returns to the root menu when it ends.
            AppendCommand(pgc, "button", "g0=1;jump title 1;", "button1");
            AppendCommand(pgc, "button", "g0=0;jump menu 2;", "button2");
            AppendVob(pgc, menus[i].path, "pause", "inf");
            AppendCommand(pgc, "pre", "if (g1==2) jump menu 2;g1=1;");
            continue;
        }
        // lastButton is exclusive and the numbers run through the whole disc: firstButton 6 with
        // lastButton 9 gives button7, button8 and button9, which jump to titles 7, 8 and 9.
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
        // Entry i is title i + 1 to dvdauthor, so its successor is i + 2. Three titles without
        // menus get "jump title 2;", "jump title 3;" and "exit;". With menus the jump depends on
        // g0, which the menu buttons set, and the last title always calls the root menu.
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

// Runs the media engine with the arguments; true when it completed (and
// was not stopped: a stop ends the run early with a shorter file).
bool RunEngine(std::vector<std::string> words, const std::atomic<bool>* stop = nullptr)
{
    // The words are taken by value because the engine wants writable argument pointers; they point
    // into this copy, which must stay unchanged until Main returns. The closing null follows the
    // argv convention and is not part of the count.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    CFFMpeg engine;
    engine.m_pStopSignal = stop;
    // The stop flag is tested again after the run because a stopped run can still end with status
    // 0 and leave a shortened file, which must not pass as complete.
    return engine.Main(static_cast<int>(words.size()), argv.data()) == 0 && !(stop && stop->load());
}

bool FileHasBytes(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error) && fs::file_size(path, error) > 0;
}

// A file beside the target for writing it whole before it replaces the
// target.
std::string BesideTarget(const std::string& target)
{
    // Lies in the target's own folder, so the finished file need not come from another volume. The
    // .part ending says nothing about the container, so whoever writes the file has to name its
    // format.
    return target + "." + NewGuidString() + ".part";
}

// Moves the file onto the target (see MoveFileIntoPlace). False leaves the
// target as it was.
bool MoveIntoPlace(const std::string& from, const std::string& target)
{
    return MoveFileIntoPlace(from.c_str(), target.c_str()) != FALSE;
}

// The media engine's run of a menu clip with its sound, written beside the
// output and moved onto it when whole.
bool MuxMenuClip(const std::string& sound, const std::string& clip, const std::string& output)
{
    // "-f dvd" is needed because the engine cannot tell the format from the .part name. The video
    // stream is copied without encoding it again. The removal afterwards clears up a partial file
    // when the run or the move fails, and the output is touched only by the move.
    const std::string beside = BesideTarget(output);
    const bool done = RunEngine({"-y", "-i", sound, "-i", clip, "-c:v", "copy", "-f", "dvd", beside}) &&
                      MoveIntoPlace(beside, output);
    RemoveQuietly(beside);
    return done;
}

// A menu clip's frame: the picture drawn over the DVD menu size of the frame
// rate (25: 720 x 576, otherwise 29.97 at 720 x 480), and the clip's encoder
// settings; null when the picture does not load.
std::unique_ptr<Gdiplus::Bitmap> DrawMenuClipFrame(const CString& picturePath, float frameRate,
                                                   EncoderSettings& settings)
{
    std::unique_ptr<Gdiplus::Image> picture(LoadImageFile(picturePath));
    if (!picture || picture->GetWidth() == 0 || picture->GetHeight() == 0)
        return nullptr;
    // The tolerance accepts rates such as 25.005 as PAL; 24 or 30 fall to the 29.97 form. The
    // picture is then stretched to the full frame without keeping its proportions.
    const bool pal = std::fabs(frameRate - 25.0f) < 0.01f;
    settings = EncoderSettings{};
    settings.frameRate = pal ? 25.0f : 29.97f;
    settings.width = 720;
    settings.height = pal ? 576 : 480;
    settings.videoBitRate = 4000000;
    auto frame = std::make_unique<Gdiplus::Bitmap>(settings.width, settings.height, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(frame.get());
    graphics.DrawImage(picture.get(), 0, 0, settings.width, settings.height);
    return frame;
}

// An encoded menu clip onto the output: muxed with the sound when the sound
// file is not empty, else moved; the clip does not stay.
bool PlaceMenuClip(bool encoded, const CString& soundPath, const std::string& clip, const std::string& output)
{
    bool done = false;
    // A missing or empty sound file is not an error: the clip is then placed silent. The clip is
    // removed on every path, including a failed encoding, so the caller must not use it
    // afterwards.
    if (encoded && FileHasBytes(HostOf(soundPath)))
        done = MuxMenuClip(HostOf(soundPath), clip, output);
    else if (encoded)
        done = MoveIntoPlace(clip, output);
    RemoveQuietly(clip);
    return done;
}

// Converts a produced video into a DVD title (with its navigation packs)
// through the media engine.
bool ConvertToDvdTitle(const CString& video, const CString& title, const DvdRunOptions& options,
                       const std::atomic<bool>& stop)
{
    static const char* const kRates[] = {"9000k", "6000k", "3500k"};
    // An index outside 0 to 2 falls back to the first and highest bit rate. "-target" chooses the
    // DVD preset for the television standard, and the aspect and bit rate are stated explicitly
    // after it.
    const int quality = options.qualityIndex >= 0 && options.qualityIndex <= 2 ? options.qualityIndex : 0;
    std::vector<std::string> words = {"-y", "-i", HostOf(video), "-target", options.pal ? "pal-dvd" : "ntsc-dvd",
                                      "-aspect", options.wide ? "16:9" : "4:3", "-b:v", kRates[quality],
                                      HostOf(title)};
    InitFFmpegOnce(options.programFolder);
    return RunEngine(words, &stop);
}

} // namespace

CBurnManager::CBurnManager() = default;
CBurnManager::~CBurnManager() = default;

// Static in effect: it changes the limit for every manager, not only for the one it is called
// through.
void CBurnManager::SetStepStallLimit(int milliseconds) { g_stepStallMs = milliseconds; }

// Only raises a flag and returns at once. The title conversion and the dvdauthor, mkisofs and
// cdrecord steps watch it through a pointer, so the manager has to outlive them; the run itself
// then ends by its ordinary failure path.
void CBurnManager::Stop() { m_stop = true; }

int CBurnManager::FillAuthorXml(const DvdAuthorItem* menus, int menuCount, const DvdAuthorItem* titles,
                                int titleCount, const CString&, const CString&, const CString& xmlPath)
{
    // The file at xmlPath is both template and result: it is loaded, changed in memory and saved
    // over itself. All structure checks return before the save, so a template lacking a needed
    // element stays untouched on disk. The two unnamed folder parameters play no part.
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
        // With menus the titles take format, aspect and language from the last menu item; without
        // them, from the first title.
        FillTitles(titlesNode, menus[menuCount - 1], titles, titleCount, true);
    } else {
        if (titleCount < 1 || !titles)
            return 0;
        // "call menu entry root" needs a root menu: without menus the main
        // menu is only its video format and the title set has none.
        for (pugi::xml_node child = vmgmMenus.first_child(); child;) {
            // The sibling is fetched before the removal because a removed node can no longer lead
            // to it.
            pugi::xml_node next = child.next_sibling();
            if (std::string(child.name()) != "video")
                vmgmMenus.remove_child(child);
            child = next;
        }
        pugi::xml_node video = vmgmMenus.child("video");
        // Every attribute goes first, so a template aspect does not survive; an empty title format
        // leaves the element bare.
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
                   {"-o", HostOf(outputFolder), "-x", HostOf(xmlPath)}, &m_stop) ? 1 : 0;
}

int CBurnManager::MakeIsoImage(const CString& toolsFolder, const CString& workFolder, const CString& imagePath,
                               const std::vector<CString>& folders, const CString& label)
{
    if (folders.empty())
        return 0;
    // Joliet and Rock Ridge names, and the UDF bridge that disc players
    // read. (The tool's DVD-Video layout option would turn Joliet off; the
    // title set's files lie in name order, each title set's information
    // file right before its videos.)
    std::vector<std::string> arguments = {"-J", "-R", "-udf"};
    if (!label.IsEmpty())
        arguments.insert(arguments.end(), {"-V", label.GetString()});
    // mkisofs puts the contents of each folder, not the folder itself, at the root of the image,
    // so the authored title folders end up at the top level where players look for them.
    arguments.insert(arguments.end(), {"-o", HostOf(imagePath)});
    for (const CString& folder : folders)
        arguments.push_back(HostOf(folder));
    std::string tail;
    if (!RunStep(toolsFolder, workFolder, "mkisofs.exe", "mkisocmdtemp", arguments, &m_stop, &tail))
        return 0;
    // Exit status 0 alone does not count. The tool's closing line, of the form "12345 extents
    // written (24 MB)", must also appear in the last 4096 bytes of its log.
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
    // The device is handed over as given because it is a drive name for cdrecord and not a file
    // path to resolve. "burnfree" turns on the drive's buffer underrun protection. Options must
    // precede the image files.
    arguments.push_back(std::string("dev=") + device.GetString());
    arguments.push_back("driveropts=burnfree");
    for (const CString& file : files)
        arguments.push_back(HostOf(file));
    return RunStep(toolsFolder, workFolder, "cdrecord.exe", "brncmdtemp", arguments, &m_stop) ? 1 : 0;
}

// Progress runs 0, 10, 50, 55, 60, then 70 only when burning, then 100. A failed run returns 0 and
// stays at its last value, so 100 means success.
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
        // Recorded before the conversion starts, so that the partial file of a failed or stopped
        // conversion is removed with the others.
        converted.push_back(HostOf(title));
        if (!ConvertToDvdTitle(options.videos[i], title, options, m_stop)) {
            removeConverted();
            return 0;
        }
        // Host paths are stored because they go unchanged into the project that dvdauthor reads.
        // The button range matters only to menus, which this run does not write.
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
    // The project is a copy since FillAuthorXml rewrites its file in place; the installed template
    // must stay clean for the next run.
    fs::copy_file(HostOf(options.programFolder + "\\author\\authortemp.dat"), projectHost,
                  fs::copy_options::overwrite_existing, error);
    const bool filled = !error && FillAuthorXml(nullptr, 0, titles.data(), int(titles.size()),
                                                options.programFolder, options.workFolder, project);
    const CString outputFolder = options.dvdFolder + "\\" + LocalTime("%Y%m%d-%H%M%S").c_str();
    // A stopped run takes away the folder it made.
    bool madeFolder = false;
    auto removeStopped = [&]() {
        // create_directories reports true only when it made a folder, so one that already existed
        // is never deleted here. A failure without a stop request leaves the folder in place.
        if (m_stop && madeFolder)
            fs::remove_all(HostOf(outputFolder), error);
    };
    if (filled)
        madeFolder = fs::create_directories(HostOf(outputFolder), error);
    const bool authored = filled && !error &&
                          RunDvdAuthor(outputFolder, project, options.programFolder + "\\author", options.workFolder);
    RemoveQuietly(projectHost);
    removeConverted();
    if (!authored) {
        removeStopped();
        return 0;
    }
    // The source videos are consumed as soon as authoring succeeds. A later failure of the image
    // or the burn does not bring them back, so nothing after this point may rely on them.
    for (const CString& video : options.videos)
        RemoveQuietly(HostOf(video));
    report(60);

    if (!options.createImage && !options.burnToDvd) {
        report(100);
        return 1;
    }
    const CString tools = options.programFolder + "\\cdrtools";
    // When burning, the image is only a carrier in the work folder and is deleted after the burn,
    // whatever its result. Otherwise it is the product and stays beside the title folder under the
    // same name.
    const CString image = options.burnToDvd ? options.workFolder + "\\" + LocalTime("%Y%m%d%H%M%S").c_str() + ".iso"
                                            : outputFolder + ".iso";
    if (!MakeIsoImage(tools, options.workFolder, image, {outputFolder}, options.label)) {
        RemoveQuietly(HostOf(image));
        removeStopped();
        return 0;
    }
    if (options.burnToDvd) {
        report(70);
        const int burnt = BurnFiles(tools, options.workFolder, options.burnerDevice, FALSE, TRUE, {image});
        RemoveQuietly(HostOf(image));
        if (!burnt) {
            removeStopped();
            return 0;
        }
    }
    report(100);
    return 1;
}

int CBurnManager::MakeMenuClip(const CString& workFolder, const CString& picturePath, float frameRate,
                               const CString& soundPath, const CString& outputPath)
{
    EncoderSettings settings{};
    const std::unique_ptr<Gdiplus::Bitmap> frame = DrawMenuClipFrame(picturePath, frameRate, settings);
    if (!frame)
        return 0;
    const CString clip = WorkFile(workFolder, "menuclip", ".mpg");
    const std::string clipHost = HostOf(clip), output = HostOf(outputPath);
    CMediaEncoder encoder;
    encoder.InitFFmpeg(GetProgramFolder().GetString());
    if (clipHost.empty() || output.empty() || encoder.OpenVideoCodec(2, settings, clipHost.c_str()) != 0)
        return 0;
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, settings.width, settings.height);
    // The same locked picture is encoded 12 times, giving a still clip of 12 / 25 = 0.48 seconds
    // in PAL or about 0.4 seconds at 29.97. A failed lock leaves encoded false, which skips the
    // loop.
    bool encoded = frame->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) == Gdiplus::Ok;
    for (int i = 0; encoded && i < 12; ++i)
        encoded = encoder.EncodeBitmapFrame(static_cast<const uint8_t*>(data.Scan0), data.Stride) == 0;
    if (data.Scan0)
        frame->UnlockBits(&data);
    // The close call stands first so that it runs even after a failed frame; the other way round,
    // the && would skip it and leave the codec open.
    encoded = encoder.CloseVideoCodec() == 1 && encoded;
    return PlaceMenuClip(encoded, soundPath, clipHost, output) ? 1 : 0;
}

int CBurnManager::MakeMenuClipSession(const CString& workFolder, const CString& picturePath, float frameRate,
                                      const CString& soundPath, const CString& outputPath)
{
    EncoderSettings settings{};
    const std::unique_ptr<Gdiplus::Bitmap> frame = DrawMenuClipFrame(picturePath, frameRate, settings);
    if (!frame)
        return 0;
    // A ".vob" clip: the run encodes MPEG-2 into it, what DVD menus hold.
    const std::string templ = HostOf(WorkFile(workFolder, "menutemplate", ".vob"));
    const std::string clip = HostOf(WorkFile(workFolder, "menuclip", ".vob"));
    const std::string output = HostOf(outputPath), picturePathHost = HostOf(picturePath);
    if (templ.empty() || clip.empty() || output.empty() || picturePathHost.empty())
        return 0;
    // The run's template: the picture as one MPEG-2 frame of the clip's
    // size and rate, whose streams and container the run takes over.
    InitFFmpegOnce(GetProgramFolder());
    char size[32], rate[16], bits[16];
    std::snprintf(size, sizeof size, "%dx%d", settings.width, settings.height);
    // 30000/1001 is the exact NTSC rate behind 29.97. The exact comparison with 25.0f holds
    // because DrawMenuClipFrame assigns that very constant.
    std::snprintf(rate, sizeof rate, settings.frameRate == 25.0f ? "25" : "30000/1001");
    std::snprintf(bits, sizeof bits, "%d", settings.videoBitRate);
    bool done = RunEngine({"-y", "-i", picturePathHost, "-frames:v", "1", "-s", size, "-r", rate, "-c:v", "mpeg2video",
                           "-b:v", bits, "-f", "vob", templ});
    if (done) {
        CMediaEncoder encoder;
        std::snprintf(encoder.m_szTemplatePath, sizeof encoder.m_szTemplatePath, "%s", templ.c_str());
        done = encoder.OpenSession(&settings, clip.c_str()) >= 0;
        if (done) {
            Gdiplus::BitmapData data{};
            done = CopyBitmapBits(frame.get(), PixelFormat32bppRGB, &data) != FALSE;
            // Takes ownership of the copied pixel buffer before the result is tested, so it is
            // released on both paths. It must live until WriteFrame returns, because the picture
            // only points into it.
            std::unique_ptr<BYTE[]> pixels(static_cast<BYTE*>(data.Scan0));
            if (done) {
                const EncoderPicture one{pixels.get(), settings.width, settings.height, data.Stride, 0, 0};
                done = encoder.WriteFrame(one) == 0;
            }
            // As with the other clip call, the session is finished first and the earlier result
            // joined afterwards, so a failed frame still closes it.
            done = encoder.FinishSession() == 1 && done;
        }
    }
    RemoveQuietly(templ);
    return PlaceMenuClip(done, soundPath, clip, output) ? 1 : 0;
}

int CBurnManager::RunSpumux(const CString& toolsFolder, const CString& workFolder, const CString& xmlPath,
                            const CString& inputPath, const CString& outputPath)
{
    ProgramRun run;
    run.program = FindToolProgram(toolsFolder, "spumux.exe");
    if (run.program.IsEmpty())
        return 0;
    // spumux works as a filter, reading the video from its input and writing it to its output. The
    // two files are therefore set on the run and not listed as arguments, and messages go to a
    // separate log. This is why RunStep is not used.
    run.arguments = {"-P", "-s", "0", HostOf(xmlPath)};
    run.inputPath = inputPath;
    run.outputPath = outputPath;
    run.logPath = WorkFile(workFolder, "spmcmdtemp", ".dat");
    run.stallMilliseconds = g_stepStallMs.load();
    const bool ok = RunProgramWaiting(run).Succeeded();
    RemoveQuietly(HostOf(run.logPath));
    return ok ? 1 : 0;
}

int CBurnManager::FillSpumuxXml(const CString& xmlPath, LPCSTR format, LPCSTR start, LPCSTR image,
                                LPCSTR highlight, LPCSTR select, LPCSTR force, const CRect* buttons,
                                int buttonCount)
{
    // Each button is held to the page of the disc's standard (PAL 720 x 576,
    // otherwise 720 x 480); one with nothing on the page fills nothing.
    const CRect page(0, 0, 720, format && strcasecmp(format, "PAL") == 0 ? 576 : 480);
    std::vector<CRect> onPage;
    // Checked before the project is opened, so a bad button leaves the file unchanged. Reversed
    // corners are put in order, then the rectangle is clipped: on a PAL page (700, 560)-(760, 600)
    // becomes (700, 560)-(720, 576). One lying wholly outside ends the call with 0.
    for (int i = 0; buttons && i < buttonCount; ++i) {
        CRect button = buttons[i];
        button.NormalizeRect();
        if (!onPage.emplace_back().IntersectRect(&button, &page))
            return 0;
    }
    const std::string path = HostOf(xmlPath);
    pugi::xml_document document;
    if (path.empty() || !document.load_file(path.c_str()))
        return 0;
    pugi::xml_node subpictures = document.select_node("//subpictures").node();
    // Found by position, not by name: the first child of the first child of subpictures is taken
    // as the element to fill.
    pugi::xml_node spu = subpictures.first_child().first_child();
    if (!subpictures || !spu)
        return 0;
    SetAttribute(subpictures, "format", format);
    // The attributes are matched without regard to case.
    auto set = [&](const char* name, const char* value) {
        // Removes every spelling of the name before adding it once in lower case. Unlike
        // SetAttribute, an empty value here deletes what the template held.
        for (pugi::xml_attribute attribute = spu.first_attribute(); attribute;) {
            pugi::xml_attribute next = attribute.next_attribute();
            if (strcasecmp(attribute.name(), name) == 0)
                spu.remove_attribute(attribute);
            attribute = next;
        }
        if (value && *value)
            spu.append_attribute(name).set_value(value);
    };
    set("start", start);
    set("image", image);
    set("highlight", highlight);
    set("select", select);
    set("force", force);
    // Buttons from the template or an earlier fill are dropped, so repeated calls do not pile them
    // up. The new ones are named "1", "2" and so on, in array order.
    RemoveAllChildNodes(spu);
    for (size_t i = 0; i < onPage.size(); ++i) {
        pugi::xml_node button = spu.append_child("button");
        button.append_attribute("name").set_value(std::to_string(i + 1).c_str());
        button.append_attribute("x0").set_value(int(onPage[i].left));
        button.append_attribute("y0").set_value(int(onPage[i].top));
        button.append_attribute("x1").set_value(int(onPage[i].right));
        button.append_attribute("y1").set_value(int(onPage[i].bottom));
    }
    return document.save_file(path.c_str(), "  ") ? 1 : 0;
}

int CBurnManager::DrawMenuPictures(const CString& name, const CString& workFolder, const CString& templateFolder,
                                   int width, int height, const DvdMenuDescription& menu,
                                   const std::vector<DvdTitleItem>& titles,
                                   std::vector<Gdiplus::Bitmap*>& pagePictures, std::vector<CString>& pagePaths)
{
    if (width <= 0 || height <= 0)
        return 0;
    CDVDMenuDrawing drawing(name, workFolder, templateFolder);
    m_titleButtons.clear();
    std::vector<Gdiplus::Image*> frames;
    const CRect page(0, 0, width, height);
    drawing.LoadFrames(menu.templateFile, page, frames, m_titleButtons);
    std::unique_ptr<Gdiplus::Image> background(menu.backgroundPath.IsEmpty() ? nullptr
                                                                             : LoadImageFile(menu.backgroundPath));
    const size_t perPage = std::max<size_t>(frames.size(), 1);
    // One main page plus enough title pages, rounded up: 10 titles with 4 frames give (10 + 3) / 4
    // = 3, plus 1, so 4 pages. A template without frames counts as one per page, which avoids
    // dividing by zero.
    const int pages = int((titles.size() + perPage - 1) / perPage) + 1;
    Gdiplus::Bitmap canvas(width, height, PixelFormat32bppARGB);
    int result = 1;
    for (int i = 0; i < pages; ++i) {
        {
            Gdiplus::Graphics graphics(&canvas);
            drawing.DrawMenuPage(graphics, page, background.get(), menu.count, menu.templateFile, i != 0,
                                 &m_returnButton, &m_previousButton, &m_nextButton, &m_playAllButton, &m_menuButton,
                                 frames, m_titleButtons, i - 1, titles);
        }
        // The canvas is reused for the next page, so each page needs its own copy. The caller owns
        // the copies in pagePictures and has to delete them.
        auto* copy = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
        {
            Gdiplus::Graphics graphics(copy);
            graphics.DrawImage(&canvas, 0, 0, width, height);
        }
        pagePictures.push_back(copy);
        const CString path = WorkFile(workFolder, "menupage", ".png");
        // A failed save turns the result to 0 but the loop goes on and still adds the path, so the
        // picture and path arrays stay in step, one entry per page.
        if (!SaveImageFile(&canvas, "image/png", path))
            result = 0;
        pagePaths.push_back(path);
    }
    for (Gdiplus::Image* frame : frames)
        delete frame;
    return result;
}

int CBurnManager::DrawButtonMask(int mode, const Gdiplus::Color& colour, int width, int height, const CString& path)
{
    if (width <= 0 || height <= 0)
        return 0;
    Gdiplus::Bitmap mask(width, height, PixelFormat16bppRGB555);
    {
        Gdiplus::Graphics graphics(&mask);
        graphics.Clear(Gdiplus::Color(255, 255, 255, 255));
        Gdiplus::SolidBrush brush(colour);
        auto fill = [&](const CRect& rect) {
            // Grows the rectangle by 2 pixels on every side: a button from 100 to 200 is filled
            // from 98 to 202.
            graphics.FillRectangle(&brush, rect.left - 2, rect.top - 2, rect.Width() + 4, rect.Height() + 4);
        };
        // Non-zero mode marks the two main-page buttons; 0 marks the title buttons and the
        // navigation buttons. The rectangles are those left by the last DrawMenuPictures call.
        if (mode != 0) {
            fill(m_playAllButton);
            fill(m_menuButton);
        } else {
            for (const CRect& rect : m_titleButtons)
                fill(rect);
            fill(m_returnButton);
            fill(m_previousButton);
            fill(m_nextButton);
        }
    }
    return SaveImageFile(&mask, "image/png", path) ? 1 : 0;
}

int CBurnManager::DrawSubpictureMasks(const CString&, int mode, int width, int height, const CString& blankPath,
                                      const CString& highlightPath, const CString& selectPath)
{
    // Both masks cover the same shapes and differ only in fill colour. The first failure ends the
    // call, so the later files are then not written.
    if (!DrawButtonMask(mode, Gdiplus::Color(255, 253, 253, 130), width, height, highlightPath) ||
        !DrawButtonMask(mode, Gdiplus::Color(255, 252, 126, 126), width, height, selectPath))
        return 0;
    // Nothing is drawn on it: a new bitmap starts with zeroed pixels, so this picture is plain
    // black, while the masks have a white ground.
    Gdiplus::Bitmap blank(std::max(width, 1), std::max(height, 1), PixelFormat16bppRGB555);
    return SaveImageFile(&blank, "image/png", blankPath) ? 1 : 0;
}
