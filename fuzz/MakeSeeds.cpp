// Writes the seeds of every fuzz target with the project's own writers:
//   fuzz_make_seeds <fuzz folder> <test data folder>
// Each seed goes to <fuzz folder>/corpus/<target>/<name>. Seeds stay small
// (a few KB) so that the replay tests stay fast. Targets that take a first
// selector byte get it in front of the written bytes.
#include "fuzz/SamplePictures.h"

#include "Platform/ImageKit/KitImage.h"
#include "Platform/ImageKit/tests/ExifFixture.h"
#include "Platform/Kernel/WinFile.h"
#include "Platform/Kernel/WinProfile.h"
#include "Platform/Resource/ResourceFormat.h"
#include "ReUse/AES/AesManager.h"
#include "ReUse/DVDManager/BurnManager.h"
#include "ReUse/IniSettings.h"
#include "ReUse/ArrayFiles.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/QorMan/QorEncoder.h"
#include "ReUse/QorMan/SurveyList.h"
#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/CxImageDlg/CustomKernelFile.h"
#include "Vidmeld/CxImageDlg/PaletteFile.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Panels/CaptionWriters.h"
#include "Vidmeld/Players/tests/RecordingFixtures.h"
#include "Vidmeld/Production/ProductionPresets.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/MediaLibraryFile.h"
#include "tools/rescomp/ResourceScript.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Produces a seed corpus by building small sample objects, saving them through the program's
// writers and copying the resulting bytes into one folder per target. Most writers need a path, so
// their files go to a work folder first, are read back with ReadAll and passed to Seed, which
// stores and reports them; plain text and in-memory results go to Seed directly. The helpers share
// the two folders below, which main sets before the first seed function runs. Apart from these
// folders the functions pass nothing on to each other in memory.
fs::path g_fuzz;
// Scratch folder for intermediate files, named after the process and removed at the end of main.
// Its file names are shared by all functions here, so a writer that adds to an existing file needs
// a fresh name or a delete first.
fs::path g_work;

Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that is
    // missing or cannot be opened gives an empty vector, which callers either test for or store as
    // an empty body.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file can be read back or handed to a writer at once.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

// Copies the characters without a terminator. A literal passed here becomes a std::string first
// and so ends at its first zero byte; data with zeros inside has to be built as Bytes.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An empty name gives the work folder itself with a trailing separator, which DvdMenuSeeds uses
// where a folder is asked for.
CString Work(const std::string& name) { return CString((g_work / name).string().c_str()); }

void Seed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    // The target's folder is made on its first seed; calling this again for an existing folder
    // does nothing. A second seed of the same target and name replaces the first, so names must
    // differ within a target.
    fs::create_directories(g_fuzz / "corpus" / target);
    WriteAll(g_fuzz / "corpus" / target / name, bytes);
    std::printf("%s/%s: %zu bytes\n", target.c_str(), name.c_str(), bytes.size());
}

void Seed(const std::string& target, const std::string& name, uint8_t selector, const Bytes& bytes)
{
    // The braces make a list of one byte; parentheses would make that many zeros instead. Selector
    // 2 before "abc" is stored as 02 61 62 63.
    Bytes selected{selector};
    selected.insert(selected.end(), bytes.begin(), bytes.end());
    Seed(target, name, selected);
}

// ------------------------------------------------------------ recordings

// Recordings in the player's earlier frame-record form: key, patch and
// repeated frames with sound, a quiz and cursor and marker records.
void RecordingPlayerSeeds()
{
    using namespace recfix;
    Recording plain;
    plain.width = 8;
    plain.height = 4;
    // The key frame stands first because the patch and the repeated frame need a picture to build
    // on. In a patch run the second number is the count of its bytes: 3 for {1, 2, 3} and 1 for
    // {9}.
    plain.frames = {KeyFrame(Pixels(8, 4, 10, 20, 30)), PatchFrame(0, {{0, 3, {1, 2, 3}}, {40, 1, {9}}}), SameFrame(0)};
    Seed("recording_player", "plain.qor", plain.Build());
    // Starts from a copy, so both seeds have the same size and frames and differ only in the
    // optional blocks filled in below.
    Recording extras = plain;
    extras.firstSound = Bytes(64, 0x55);
    extras.secondSound = Bytes(32, 0x11);
    extras.title = "title";
    extras.surveys = {Quiz(100)};
    extras.overlayText = "overlay";
    extras.cursorPicture = Bytes(20, 1);
    extras.markerPicture = Bytes(8, 2);
    extras.marker = 0;
    Seed("recording_player", "extras.qor", extras.Build());
}

void RecordingSeeds()
{
    // One recording with sound, cursor and marker data, one with pictures alone, and the smallest
    // possible one: a single frame of one pixel.
    struct Shape {
        const char* name;
        int width, height, frames;
        float fps;
        bool extras;
    } shapes[] = {{"extras.trc", 24, 12, 6, 10.0f, true}, {"plain.trc", 8, 4, 3, 25.0f, false},
                  {"single.trc", 1, 1, 1, 1.0f, false}};
    for (const Shape& s : shapes) {
        const CString path = Work(s.name);
        DeleteFileA(path);
        CQorEncoder encoder;
        // Keeps the encoder's temporary files in the work folder, where the clean-up in main takes
        // them along.
        encoder.m_tempFolder = CString(g_work.string().c_str());
        QorRecordInfo info;
        info.outputPath = path;
        info.framesPerSecond = s.fps;
        info.width = s.width;
        info.height = s.height;
        info.outputRect = CRect(0, 0, s.width, s.height);
        info.cursorSwitch = s.extras;
        info.markerSwitch = s.extras;
        // Open returns 0 on success. A shape that fails to open is skipped without a seed, and the
        // others still run.
        if (encoder.Open(info) != 0)
            continue;
        if (s.extras) {
            encoder.m_cursorPictures = {Bytes(20, 1)};
            encoder.m_markerPictures = {Bytes(8, 2), Bytes(3, 3)};
            encoder.OpenAudio(8000, 1, 1, 32);
            // 8000 samples of two bytes each, 16000 bytes in all.
            Bytes pcm(8000 * 2, 0);
            for (size_t i = 0; i < pcm.size(); i += 2)
                pcm[i + 1] = uint8_t(40 * std::sin(double(i) * 0.05));
            encoder.EncodeAudio(pcm.data(), int(pcm.size()));
        }
        const int stride = QorRowStride(s.width);
        // A frame is handed over as whole rows, so its size comes from the row stride and not from
        // width times pixel size.
        Bytes frame(size_t(stride) * s.height, 200);
        for (int i = 0; i < s.frames; ++i) {
            // Changes every fifth byte, starting one byte later with each frame, and leaves the
            // rest as the previous frame had it, so consecutive frames differ only in part. Frame
            // 0 writes bytes 0, 5, 10 with 0, 155, 54 (310 wraps); frame 1 writes bytes 1, 6 with
            // 32, 187.
            for (size_t b = size_t(i) % 7; b < frame.size(); b += 5)
                frame[b] = uint8_t(b * 31 + i);
            encoder.AddFramePixels(frame.data(), int(frame.size()));
        }
        if (s.extras)
            encoder.CloseAudio();
        // The file is read back only after Close, and the sound is closed before it, so that the
        // seed holds the finished recording.
        encoder.Close();
        Seed("recording", s.name, ReadAll(g_work / s.name));
        // The play clock's frames of it from 0 for a second.
        Seed("player_files", s.name, 0, ReadAll(g_work / s.name));
    }
}

QuizAnswerItem Answer(const char* text, const char* feedback, const char* detail)
{
    QuizAnswerItem a;
    a.text = text;
    a.feedback = feedback;
    a.detail = detail;
    return a;
}

void SurveySeeds()
{
    std::vector<QuizItem> list(2);
    list[0].name = "Survey";
    list[0].feedback = "Thanks";
    list[0].record.SetTime(1500);
    list[0].record.SetKind(1);
    QuizQuestionItem q1;
    q1.text = "Which colour?";
    q1.record.SetKind(2);
    q1.answers.push_back(Answer("Red", "warm", "a detail"));
    // An answer with three empty texts between two filled ones, so that a reader has to step over
    // zero-length strings and still find "Blue".
    q1.answers.push_back(Answer("", "", ""));
    q1.answers.push_back(Answer("Blue", "cool", ""));
    // push_back stores a copy, so the question must be complete by now; later changes to q1 would
    // not reach the list.
    list[0].questions.push_back(q1);
    QuizQuestionItem q2;
    q2.text = "Why?";
    q2.feedback = "Because";
    list[0].questions.push_back(q2);
    // The second entry has a name but no questions, and q2 above has no answers: both are empty
    // lists inside the file.
    list[1].name = "Quiz";
    Seed("survey_list", "two.sqz", SerializeSurveyList(list));
    // Cuts the same data down to one survey with its first question, which keeps all three
    // answers.
    list.resize(1);
    list[0].questions.resize(1);
    Seed("survey_list", "one.sqz", SerializeSurveyList(list));
}

// ---------------------------------------------------------------- projects

void ProjectSeeds(const fs::path& data)
{
    {
        CQorProjManager manager;
        // Loading and saving are joined, so a fixture that does not load or cannot be saved gives
        // no seed rather than an empty one.
        if (manager.LoadTimeline(CString((data / "timeline.vdproj").string().c_str())) &&
            manager.SaveTimelineAs(Work("fixture.vdproj")))
            Seed("timeline", "fixture.vdproj", ReadAll(g_work / "fixture.vdproj"));
        CQorProjManager empty;
        empty.CreateDefaultTimeline();
        if (empty.SaveTimelineAs(Work("default.vdproj")))
            Seed("timeline", "default.vdproj", ReadAll(g_work / "default.vdproj"));
    }

    // One manager holds all the lists; each load fills its own member, which the matching writer
    // then turns into bytes.
    CQorProjManager m;
    // Each list loaded from its fixture and written again by its writer.
    auto seed = [&](const char* name, uint8_t selector, const Bytes& bytes) {
        // A writer that returns nothing gives no seed, since a selector byte alone would add
        // little. The selector picks the reader in the target, so the numbers 0 to 8 below must
        // stay tied to their list kinds.
        if (!bytes.empty())
            Seed("decoration_lists", name, selector, bytes);
    };
    auto fixture = [&](const char* name) { return CString((data / name).string().c_str()); };
    m.LoadCallouts(fixture("callouts.cot"), m.m_callouts);
    seed("callouts.cot", 0, WriteCalloutList(m.m_callouts));
    // The texts of the callouts are a second file made from the same loaded list, with a selector
    // of their own.
    seed("callout-texts", 1, WriteCalloutTexts(m.m_callouts));
    m.LoadTransitions(fixture("transitions.tsn"), m.m_transitions);
    seed("transitions.tsn", 2, WriteTransitionList(m.m_transitions));
    // This kind has no fixture here, so two default records are written.
    std::vector<PairRecord> pairs(2);
    seed("pairs", 3, WritePairList(pairs));
    // The second path lies in the work folder, away from the fixtures.
    m.LoadCursorEffects(fixture("cursors.cse"), Work("cursors.tmp"), m.m_cursorEffects);
    seed("cursors.cse", 4, WriteCursorEffectList(m.m_cursorEffects));
    m.LoadCaptions(fixture("captions.cap"), m.m_captions);
    seed("captions.cap", 5, WriteCaptionList(m.m_captions));
    m.LoadMarkers(fixture("markers.mrk"), m.m_markers);
    seed("markers.mrk", 6, WriteMarkerList(m.m_markers));
    m.LoadClipBin(fixture("clipbin.clx"), m.m_clipBinItems);
    seed("clipbin.clx", 7, WriteClipBinList(m.m_clipBinItems));
    m.LoadZoomPan(fixture("zoompan.spe"), m.m_zoomPans);
    seed("zoompan.spe", 8, WriteZoomPanList(m.m_zoomPans));
}

// ------------------------------------------------------------- core files

void ProfileSeeds()
{
    const CString path = Work("settings.ini");
    // The profile calls below change single keys in an existing file, so an old copy would leave
    // its entries in the seed.
    DeleteFileA(path);
    WritePrivateProfileStringA("General", "Language", "eng", path);
    WritePrivateProfileStringA("General", "Count", "42", path);
    WritePrivateProfileStringA("Recent", "File1", "C:\\Clips\\one.trc", path);
    // The quotes are part of the stored value; reading a profile string strips one surrounding
    // pair.
    WritePrivateProfileStringA("Recent", "File2", "\"quoted value\"", path);
    // A section is passed as strings each ended by a zero, with one more zero at the end. The
    // literal writes out two zeros and the compiler adds the closing one.
    WritePrivateProfileSectionA("Window", "Left=10\0Top=20\0", path);
    Bytes crlf = ReadAll(g_work / "settings.ini");
    Seed("profile", "settings.ini", crlf);
    Bytes cr;
    // Dropping the line feeds leaves lines that end in a lone carriage return: "a\r\nb" becomes
    // "a\rb".
    for (uint8_t b : crlf)
        if (b != '\n')
            cr.push_back(b);
    Seed("profile", "settings-cr.ini", cr);
}

void CoreFileSeeds()
{
    // Contains an empty line and a last line without a line end, the two places where splitting
    // into lines tends to go wrong.
    Seed("core_files", "text", 0, Text("first line\r\nsecond ab line\r\n\r\nlast"));
    // FF FE is the byte order mark of little-endian UTF-16. The characters are ASCII, so each
    // becomes its own byte and a zero: 'w' is 77 00.
    Bytes utf16 = {0xFF, 0xFE};
    for (char c : std::string("wide\r\ntext"))
        utf16.insert(utf16.end(), {uint8_t(c), 0});
    Seed("core_files", "utf16", 0, utf16);
    Seed("core_files", "lines", 1, Text("12\r\n 7 apples\r\n[section]\r\nx\r\n]\r\n-3\r\n"));
    // The row "two" has empty second and third fields, so two tabs stand side by side with nothing
    // between them.
    Seed("core_files", "table", 2, Text("name\tsize\tkind\r\none\t12\ta\r\ntwo\t\t\r\n"));
    const CString records = Work("records.bin");
    DeleteFileA(records);
    // The callback fills one record of exactly 7 bytes per call. With three records the values run
    // from 0 to 20; record 1 holds 7 to 13.
    WriteRecordArrayFile(records, 7, 3, [](DWORD index, BYTE* record) {
        for (int i = 0; i < 7; ++i)
            record[i] = static_cast<BYTE>(index * 7 + i);
    });
    Seed("core_files", "records", 3, ReadAll(g_work / "records.bin"));
    // Blocks with their length in front: 3 bytes "abc", an empty block, and 2 bytes "xy".
    Seed("core_files", "blocks", 4, Bytes{3, 'a', 'b', 'c', 0, 2, 'x', 'y'});
}

void ProgramDataSeeds()
{
    // Returns the enciphered bytes of a plain body. If enciphering fails the result is empty, and
    // the calls below then store a seed of the selector byte alone.
    auto encipher = [](const std::string& name, const Bytes& plain, bool picture) {
        WriteAll(g_work / (name + ".src"), plain);
        const CString source = Work(name + ".src");
        const CString target = Work(name);
        DeleteFileA(target);
        bool ok;
        if (picture) {
            // Pictures are enciphered over a range that depends on their size. A range of 0 counts
            // as failure, which also keeps the last index, range - 1, from becoming -1.
            const DWORD range = EncipheredImageRange(static_cast<DWORD>(plain.size()));
            // The picture is enciphered in place, with the same path as source and target, so the
            // plain bytes must lie at the target first. The other branch reads the .src file
            // instead.
            WriteAll(g_work / name, plain);
            ok = range && EncryptFileData(target, target, GetDataFileKey(), 0, static_cast<int>(range) - 1, 0);
        } else {
            ok = EncryptFileData(source, target, GetDataFileKey(), 0, 0, 0);
        }
        return ok ? ReadAll(g_work / name) : Bytes();
    };
    Seed("program_data", "text.dat", 0, encipher("text.dat", Text("one\r\ntwo\r\n\r\nthree"), false));
    Seed("program_data", "picture.dat", 1,
         encipher("picture.dat", fuzzing::EncodeSample(fuzzing::PictureKind::Png, 6, 4), true));
    Seed("program_data", "cursor.dat", 2, encipher("cursor.dat", fuzzing::IconSample(true, 8), true));
    Seed("program_data", "range.dat", 3, encipher("range.dat", Text(std::string(70, 'r')), false));
    Seed("program_data", "file.dat", 4, encipher("file.dat", Text("plain bytes"), false));
}

// --------------------------------------------------------------- resources

const char* const kScripts[][2] = {
    {"dialog.rc", R"(#include "ids.h"
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
STRINGTABLE
BEGIN
    IDS_TITLE   "Vidmeld ""Editor"""
    1017,       "Line\tTab\nCaf\xC3\xA9"
END
IDD_ABOUT DIALOGEX 0, 0, 235, 55
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "About"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT           "Name:", -1, 40, 10, 119, 8, SS_NOPREFIX
    EDITTEXT        1001, 40, 25, 119, 14, ES_AUTOHSCROLL | NOT WS_BORDER, WS_EX_CLIENTEDGE
    DEFPUSHBUTTON   "OK", 1, 178, 7, 50, 14, WS_GROUP
    COMBOBOX        1004, 7, 52, 50, 60, CBS_DROPDOWNLIST | WS_VSCROLL
    CONTROL         "", 1005, "SysListView32", LVS_REPORT | WS_BORDER, 7, 70, 100, 50
    CONTROL         IDB_LOGO, 1007, "Static", SS_BITMAP | MY_STYLE, 0, 0, 10, 10
END
)"},
    {"menu.rc", R"(#include "ids.h"
IDR_MAIN MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open...\tCtrl+O",  101
        MENUITEM SEPARATOR
        MENUITEM "E&xit",             57665, GRAYED CHECKED
    END
    MENUITEM "&Help", 102, INACTIVE
END
)"},
    {"pictures.rc", R"(#include "ids.h"
#define A 5
#ifdef A
#define B (4 + A)
#else
#error not here
#endif
IDI_APP     ICON    "app.ico"
IDC_HAND    CURSOR  "hand.cur"
IDB_LOGO    BITMAP  "logo.bmp"
IDP_SKIN    PNG     "skin.png"
600         BITMAP  "skin.png"
Splash      RCDATA  DISCARDABLE "blob.bin"
STRINGTABLE BEGIN B, "nine" END
)"},
};

void ResourceSeeds()
{
    const std::string header = "#define IDD_ABOUT 100\n#define IDR_MAIN 200\n#define IDS_TITLE 1000\n"
                               "#define IDI_APP 300\n#define IDB_LOGO 400\n#define IDP_SKIN 500\n"
                               "#define MY_STYLE (WS_CHILD | WS_VISIBLE | SS_NOTIFY)\n";
    // The scripts name these files without a folder, so they are written beside where the scripts
    // go, and before the first one is compiled.
    WriteAll(g_work / "ids.h", Text(header));
    WriteAll(g_work / "app.ico", fuzzing::IconSample(false, 4));
    WriteAll(g_work / "hand.cur", fuzzing::IconSample(true, 4));
    WriteAll(g_work / "logo.bmp", fuzzing::EncodeSample(fuzzing::PictureKind::Bmp, 3, 2));
    WriteAll(g_work / "skin.png", fuzzing::EncodeSample(fuzzing::PictureKind::Png, 3, 2));
    WriteAll(g_work / "blob.bin", Bytes{1, 2, 3});
    for (const auto& script : kScripts) {
        // The source text is a seed of its own and is stored before compiling, so it is kept even
        // if the compiler refuses the script.
        Seed("rescomp", script[0], Text(script[1]));
        WriteAll(g_work / script[0], Text(script[1]));
        res::ResourceFile file;
        std::string error;
        // A refused script costs only its compiled seed: the message goes to stderr and the loop
        // carries on. The file and the error text are new in each round, so nothing carries over
        // from the script before.
        if (rescomp::CompileScript(g_work / script[0], file, error))
            Seed("resource_module", std::string(script[0]) + ".dat", res::WriteResourceFile(file));
        else
            std::fprintf(stderr, "%s: %s\n", script[0], error.c_str());
    }
}

void ImageSeeds()
{
    using fuzzing::PictureKind;
    const struct {
        const char* name;
        PictureKind kind;
    } kinds[] = {{"small.bmp", PictureKind::Bmp}, {"small.png", PictureKind::Png}, {"small.jpg", PictureKind::Jpeg},
                 {"small.gif", PictureKind::Gif}, {"small.tif", PictureKind::Tiff}};
    for (const auto& k : kinds)
        Seed("images", k.name, fuzzing::EncodeSample(k.kind, 7, 5));
    Seed("images", "small.ico", fuzzing::IconSample(false, 8));
    Seed("images", "small.cur", fuzzing::IconSample(true, 8));
    // Five pixels of 8 bits are not a multiple of four bytes, so a BMP row of this picture is
    // padded from 5 to 8 bytes.
    Gdiplus::Internal::ImageData indexed = fuzzing::SamplePicture(5, 3, PixelFormat8bppIndexed);
    // All 256 entries are filled, with one opaque colour, so whatever index a pixel holds has a
    // palette entry.
    indexed.palette.assign(256, 0xFF102030);
    std::vector<BYTE> bmp;
    Gdiplus::Internal::EncodeBmp(indexed, bmp);
    Seed("images", "indexed.bmp", Bytes(bmp.begin(), bmp.end()));
}

void EngineOptionSeeds()
{
    // One argument per line, so that values need no quoting: "-ss\n1.5" is two arguments. Options
    // before an -i belong to that input and those after the last one to the output, so the order
    // within a line matters.
    const char* const lines[][2] = {
        {"transcode", "-y\n-ss\n1.5\n-i\nin.mkv\n-c:v\nlibx264\n-b:v\n1M\n-r\n25\n-t\n10\nout.mp4"},
        {"streams", "-i\na.mkv\n-i\nb.wav\n-map\n0:v\n-map\n1:a\n-frames:v\n10\n-qscale:v\n3\n-ar\n44100\nx.mkv"},
        {"filters", "-filter_complex\n[0:v]null[o]\n-vsync\ncfr\n-i\nin.mkv\n-vf\nscale=320:240\n-af\nvolume=2\n"
                    "-aspect\n16:9\n-s\n320x240\nout.avi"},
        {"library", "-flags\n+global_header\n-probesize\n5000\n-strict\nexperimental\n-sws_flags\nlanczos\n"
                    "-i\nin.mkv\n-maxrate\n1M\n-async\n1\n-vol\n300\nout.mkv"},
    };
    for (const auto& line : lines)
        Seed("engine_options", line[0], Text(line[1]));
}

// ------------------------------------------------------- image projects

// Image project files written by the document: an empty one, and one with a
// picture, a rectangle with points and style entries, a text box and a text.
void ImageProjectSeeds()
{
    // Parallel lists: the path at an index belongs to the identifier at the same index. The second
    // document below gets pointers to both, so they are declared before it and outlive it.
    CStringArray ids, paths;
    ids.Add("7A1C0001_5DE4_4116_B854_BF0950FD0007");
    paths.Add("path=\"M0 0;L100 0;L100 100;L0 100Z\"");
    ids.Add("8E9DD123_5DE4_4116_B854_BF0950FD0026");
    paths.Add("path=\"M0 0;L100 0;L100 100;L0 100Z\"");
    auto name = [](CVidmeldProjMan& document, const char* text) {
        // The name is a plain char array with room for the terminator. It is handed to the
        // document and not deleted here.
        document.m_pszName = new char[std::strlen(text) + 1];
        std::strcpy(document.m_pszName, text);
    };
    CVidmeldProjMan empty;
    name(empty, "Empty");
    empty.m_nWidth = 320;
    empty.m_nHeight = 240;
    empty.SaveProject(Work("empty.vmx"));
    Seed("image_project", "empty.vmx", ReadAll(g_work / "empty.vmx"));

    CVidmeldProjMan layers;
    name(layers, "Layers");
    layers.m_nWidth = 64;
    layers.m_nHeight = 48;
    layers.m_crBackground = 0xFFFFFFFF;
    layers.m_pShapeKindIds = &ids;
    layers.m_pShapePaths = &paths;
    // The data is an untyped pointer, so the kind must match what it points to: 0 a bitmap, 1 a
    // shape record, 2 a text.
    auto add = [&](int kind, const char* layerName, const void* data, float x, float y) {
        LayerDesc desc;
        desc.kind = kind;
        desc.name = layerName;
        desc.data = data;
        layers.AddLayer(desc);
        const float position[4] = {x, y, 40, 40};
        // The position is written to layer 0 straight after the add, which relies on a new layer
        // being placed first.
        for (int i = 0; i < 4; ++i)
            layers.GetLayer(0)->rcPos[i] = position[i];
    };
    Gdiplus::Bitmap picture(7, 5, PixelFormat32bppARGB);
    // The drawing object is a temporary and is gone at the end of the statement, so the picture is
    // finished before it is added. Alpha 128 makes it half transparent, so the seed carries real
    // alpha values.
    Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(128, 200, 40, 10));
    add(0, "Photo", &picture, 0, 0);
    std::unique_ptr<CalloutItem> box(layers.CreateShapeRecord(0, 0, 0, 100, 100));
    // The points are set before the record is added. The record itself stays owned by this
    // function until after the project is saved.
    box->points = {{1, 2}, {30, 4}, {5, 60}};
    add(1, "Box", box.get(), 30, 10);
    auto* style = new LayerStyleBlock();
    style->entries = new LayerStyleEntry*[2];
    // Entries of different lengths, 12 and 20 bytes, so a reader cannot step through them with one
    // fixed size. The count set below must match the two pointers in the array.
    style->entries[0] = new LayerStyleEntry{{3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}};
    style->entries[1] = new LayerStyleEntry{{10, 0, 0, 0, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6}};
    style->count = 2;
    // Layer 0 is the box here, because it was added last. Style and values must be attached before
    // the next add moves another layer to the front.
    layers.GetLayer(0)->pStyle = style;
    layers.GetLayer(0)->pValues = new int32_t[1]{0x00FFFFFF};
    layers.GetLayer(0)->nValueCount = 1;
    std::unique_ptr<CalloutItem> words(layers.CreateShapeRecord(1, 0, 0, 100, 100));
    words->SetText("Hi");
    add(1, "Words", words.get(), 10, 50);
    add(2, "Title", "Text", 50, 50);
    layers.SaveProject(Work("layers.vmx"));
    Seed("image_project", "layers.vmx", ReadAll(g_work / "layers.vmx"));
    // With the shape texts written beside it, after the target's marker.
    Bytes withTexts = ReadAll(g_work / "layers.vmx");
    // Saving layers.vmx also leaves the texts in layers.vmxt. The combined seed is the project,
    // the 8 marker bytes and then these texts, so the target can split it at the marker.
    const Bytes marker = Text("VMXTEXTS"), texts = ReadAll(g_work / "layers.vmxt");
    withTexts.insert(withTexts.end(), marker.begin(), marker.end());
    withTexts.insert(withTexts.end(), texts.begin(), texts.end());
    Seed("image_project", "layers-with-texts", withTexts);
}

// The kit image's codecs: small JPEG pictures in each form the kit writes,
// JPEG 2000 code streams, and a camera's JPEG with its EXIF block.
void KitSeeds()
{
    ImageKit::KitImage image;
    image.Create(9, 6, 24);
    // The factors keep the colour parts within a byte: at most 8 * 28 = 224, 5 * 40 = 200 and 13 *
    // 15 = 195.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            image.SetPixelColor(x, y, ImageKit::Quad(x * 28, y * 40, (x + y) * 15));
    // The copy is taken before the codec options are set and is made grey on its own, so the
    // colour picture stays as it was for the encodings below.
    ImageKit::KitImage grey = image;
    grey.GrayScale();
    const struct {
        const char* name;
        DWORD option;
    } forms[] = {{"baseline.jpg", 0},
                 {"progressive.jpg", ImageKit::kJpegProgressive | ImageKit::kJpegSubsampleHorizontal},
                 {"optimised.jpg", ImageKit::kJpegOptimise | ImageKit::kJpegSubsampleNone}};
    std::vector<BYTE> bytes;
    for (const auto& form : forms) {
        image.SetCodecOption(form.option, ImageKit::kFormatJpeg);
        image.Encode(bytes, ImageKit::kFormatJpeg);
        Seed("kit_jpeg", form.name, Bytes(bytes.begin(), bytes.end()));
        // True for one of the three forms only, so camera.jpg is written once, from the
        // progressive picture with an EXIF block put in.
        if (form.option & ImageKit::kJpegProgressive)
            Seed("kit_exif", "camera.jpg", exiffix::WithExif(bytes, exiffix::Camera{}, "two\nlines"));
    }
    grey.Encode(bytes, ImageKit::kFormatJpeg);
    Seed("kit_jpeg", "grey.jpg", Bytes(bytes.begin(), bytes.end()));
    // The EXIF reader also gets a JPEG to which no such block was added.
    Seed("kit_exif", "plain.jpg", Bytes(bytes.begin(), bytes.end()));
    for (float quality : {100.0f, 40.0f}) {
        // The quality set through the JPEG call is also what selects the JPEG 2000 form: 100 is
        // stored under the lossless name and 40 under the lossy one.
        image.SetJpegQuality(quality);
        image.Encode(bytes, ImageKit::kFormatJpeg2000);
        Seed("kit_jpeg2000", quality >= 100 ? "lossless.j2k" : "lossy.j2k", Bytes(bytes.begin(), bytes.end()));
    }
    grey.Encode(bytes, ImageKit::kFormatJpeg2000);
    Seed("kit_jpeg2000", "grey.j2k", Bytes(bytes.begin(), bytes.end()));
}

// ------------------------------------------------------- media library

// Library files written by the library's own writer: the first start's
// folders, nested folders with files, a library merged into itself (its
// identifiers twice), and one with a cut tail.
void MediaLibrarySeeds()
{
    auto record = [](const char* name, int folder, const MediaLibItem* parent, const char* path) {
        MediaLibItem item;
        item.SetIdentifier(NewLibraryIdentifier());
        // The first 32 bytes of a record are its own identifier and the next 32 that of its parent
        // folder. A child copies the parent's, so the parent must already have its identifier;
        // without a parent the field stays as constructed.
        if (parent)
            std::copy(parent->Bytes(), parent->Bytes() + 32, item.Bytes() + 32);
        item.SetName(name);
        item.SetPath(path);
        item.SetFolderFlag(folder);
        return item;
    };
    auto seed = [](const std::string& name, const std::vector<MediaLibItem>& records, size_t cut = 0) {
        const CString path = Work("Medias.mlb");
        WriteLibraryFile(path, records);
        Bytes bytes = ReadAll(g_work / "Medias.mlb");
        // Takes bytes off the end of the finished file. The cut must not exceed the file size, as
        // the subtraction is unsigned and would wrap to a huge length.
        bytes.resize(bytes.size() - cut);
        Seed("media_library", name, bytes);
    };
    // Kept in a variable because both the default and the nested library use it, and its children
    // need its identifier.
    const MediaLibItem video = record("Video", 1, nullptr, "");
    const std::vector<MediaLibItem> defaults = {video, record("Audio", 1, nullptr, ""), record("Image", 1, nullptr, "")};
    seed("defaults.mlb", defaults);
    const MediaLibItem clips = record("Clips", 1, &video, "");
    const std::vector<MediaLibItem> nested = {video, clips, record("intro.png", 0, &clips, "C:\\media\\intro.png"),
                                              record("logo.png", 0, &video, "C:\\media\\logo.png"),
                                              record("theme.mp3", 0, nullptr, "/home/user/theme.mp3")};
    seed("nested.mlb", nested);
    // Five records become ten, with each identifier appearing twice.
    std::vector<MediaLibItem> merged = nested;
    merged.insert(merged.end(), nested.begin(), nested.end());
    seed("merged.mlb", merged);
    seed("cut.mlb", nested, 300);
}

} // namespace

// ------------------------------------------------- the media road's readers

namespace {

// Packs several files into one input: a 4-byte length, lowest byte first, then the bytes. A file
// of 300 bytes starts with 2C 01 00 00. An empty file is four zeros and still holds its place, so
// the files after it keep their positions.
Bytes Framed(const std::vector<Bytes>& files)
{
    Bytes out;
    for (const Bytes& file : files) {
        const uint32_t length = static_cast<uint32_t>(file.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(length >> (8 * i)));
        out.insert(out.end(), file.begin(), file.end());
    }
    return out;
}

void MediaRoadSeeds(const fs::path& data)
{
    // Player window sections as the settings dialogs write them.
    const CString ini = Work("player.ini");
    WritePrivateProfileStringA("QREPlaySettings", "putong", "1", ini);
    WritePrivateProfileStringA("QREPlaySettings", "chuangkoubiaoti", "My recording", ini);
    // The decimal text of 0xFFFFFF.
    WritePrivateProfileStringA("QREPlaySettings", "beijingse", "16777215", ini);
    WritePrivateProfileStringA("QREPlaySettings", "bofangkongzhi1", "1", ini);
    WritePrivateProfileStringA("QREPlaySettings", "tupianwenjian", "C:\\pictures\\back.png", ini);
    Seed("player_settings", "settings.ini", 0, ReadAll(g_work / "player.ini"));
    const CString user = Work("user.ini");
    WritePrivateProfileStringA("UserInfoEdit", "xianshiwenzi", "1", user);
    WritePrivateProfileStringA("UserInfoEdit", "Xzuobiao1", "120", user);
    WritePrivateProfileStringA("UserInfoEdit", "shuipingjuli", "300", user);
    WritePrivateProfileStringA("UserInfoEdit", "xianshineirong", "Hello", user);
    WritePrivateProfileStringA("UserInfoEdit", "ZiTi", "-16,0,0,0,700,0,0,0,0,3,2,1,34,Arial", user);
    Seed("player_settings", "userinfo.ini", 1, ReadAll(g_work / "user.ini"));
    // Thirteen numbers and a face name in the order of LOGFONT, here with height -16, weight 700
    // and the italic field set to 1, where the font in the profile above has 0.
    Seed("player_settings", "font", 2, Text("-16,0,0,0,700,1,0,0,0,3,2,1,34,Arial"));

    Seed("engine_presets", "codec.ffpreset", Text("vcodec=mpeg4\nb=800k\n# a comment\nacodec=mp2\nar=44100\n"));
    Seed("engine_presets", "flags.ffpreset", Text("flags=+loop\ncoder=1\nqmin=10\nqmax=51\n"));

    // The same small table twice, once with commas and once with tabs; the selector changes along
    // with the separator.
    Seed("list_import", "names.csv", 2, Text("Name,Type\none.png,Image\ntwo.mp3,Audio\n"));
    Seed("list_import", "table.tsv", 3, Text("Name\tType\none.png\tImage\ntwo.mp3\tAudio\n"));

    Seed("effect_lists", "fs.txt", 0, Text("1\tFirst\r\n2\tSecond\r\n"));
    Seed("effect_lists", "textures.txt", 1, Text("0\twood\r\n1\tstone\r\n2\tpaper\r\n"));
    Seed("effect_lists", "masks.txt", 2, Text("circle\tCircle\r\nstar\tStar\r\n"));

    // A project folder from the fixtures, each file written again by its writer.
    CQorProjManager m;
    auto fixture = [&](const char* name) { return CString((data / name).string().c_str()); };
    // Stays empty if the fixture cannot be loaded or saved; the frame below then has length 0 and
    // the other parts keep their places.
    Bytes timeline;
    if (m.LoadTimeline(fixture("timeline.vdproj")) && m.SaveTimelineAs(Work("still.vdproj")))
        timeline = ReadAll(g_work / "still.vdproj");
    m.LoadCallouts(fixture("callouts.cot"), m.m_callouts);
    m.LoadCaptions(fixture("captions.cap"), m.m_captions);
    m.LoadZoomPan(fixture("zoompan.spe"), m.m_zoomPans);
    m.LoadCursorEffects(fixture("cursors.cse"), Work("cursors.tmp"), m.m_cursorEffects);
    m.LoadTransitions(fixture("transitions.tsn"), m.m_transitions);
    const Bytes shapes = Text("1\tRectangle\tM0,0 L100,0 L100,100 L0,100 Z\r\n");
    // The position tells what a part is, so this order is fixed: timeline, callouts, callout
    // texts, captions, zoom and pan, cursor effects, transitions, shapes.
    Seed("still_frame", "fixtures",
         Framed({timeline, WriteCalloutList(m.m_callouts), WriteCalloutTexts(m.m_callouts),
                 WriteCaptionList(m.m_captions), WriteZoomPanList(m.m_zoomPans),
                 WriteCursorEffectList(m.m_cursorEffects), WriteTransitionList(m.m_transitions), shapes}));
    // Three empty parts keep the captions in fourth place; the parts after them are simply left
    // out.
    Seed("still_frame", "captions-only", Framed({{}, {}, {}, WriteCaptionList(m.m_captions)}));
}

// ------------------------------------------------------------ caption files

// The caption readers' files, written by the captions page's exports: one
// seed per kind, the selector byte picking the kind (0 text, 1 SubRip,
// 2 SAMI, 3 caption list).
void CaptionFileSeeds()
{
    std::vector<CaptionItem> list(2);
    list[0].record.SetStart(1500);
    list[0].record.SetDuration(2500);
    list[0].text = "first";
    // A start below zero, so the exports and the readers also meet a negative time.
    list[1].record.SetStart(-1);
    list[1].record.SetDuration(4000);
    list[1].text = "second";
    Seed("caption_files", "text.txt", 0, Text(WriteTextCaptions(list).GetString()));
    Seed("caption_files", "blocks.srt", 1, Text(WriteSubRipCaptions(list).GetString()));
    // The SAMI body is spelled out here, not taken from an export.
    Seed("caption_files", "body.smi", 2,
         Text("<SAMI><BODY>\r\n<SYNC Start=2500><P Class=enCC>word</P>\r\n</BODY></SAMI>\r\n"));
    Seed("caption_files", "list.cap", 3, WriteCaptionList(list));
}

// ------------------------------------------------- filter page files

// Kernel files of both sizes, and one that ends after its divisor.
void FilterFileSeeds()
{
    CustomKernel sharpen;
    sharpen.size = 3;
    sharpen.divisor = 7;
    // The weights are a 5 x 5 grid stored row by row, so a 3 x 3 kernel uses the middle cells: row
    // 1 is 6 to 8, row 2 is 11 to 13, row 3 is 16 to 18. The centre, 12, is set apart below.
    for (int cell : {6, 7, 8, 11, 13, 16, 17, 18})
        sharpen.weights[cell] = -1;
    // 15 minus the eight neighbours gives 7, the divisor, so an even area keeps its brightness.
    // The blur below balances the same way, with 25 ones over 25.
    sharpen.weights[12] = 15;
    Seed("custom_kernel", "sharpen3.dat", WriteCustomKernel(sharpen));
    CustomKernel blur;
    blur.divisor = 25;
    std::fill(std::begin(blur.weights), std::end(blur.weights), 1);
    const Bytes whole = WriteCustomKernel(blur);
    Seed("custom_kernel", "blur5.dat", whole);
    Seed("custom_kernel", "short.dat", Bytes(whole.begin(), whole.begin() + 31));

    // Palettes of 16 and 256 entries as the RIFF writer writes them, and a
    // JASC text palette.
    RGBQUAD palette[256];
    // The fields are blue, green, red and the reserved byte, and i * 7 wraps at 256. Entry 3 is
    // blue 3, green 252, red 21 and reserved 255, as odd entries fill the reserved byte.
    for (int i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), BYTE(i & 1 ? 255 : 0)};
    Seed("palette_files", "sixteen.pal", WritePaletteFile(palette, 16));
    Seed("palette_files", "full.pal", WritePaletteFile(palette, 256));
    // The third line is the number of colours and must match the lines that follow it.
    const std::string jasc = "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 128 0\r\n1 2 3\r\n";
    Seed("palette_files", "jasc.pal", Bytes(jasc.begin(), jasc.end()));
}

// The production wizard's user presets, written by the wizard's writer.
void ProductionPresetSeeds()
{
    CStringArray first, second, records;
    // The later fields hold a comma, line breaks, a tab and text that looks like a settings
    // section, all of which the joined record has to carry. The second preset has only four
    // fields, so its last one is missing.
    for (const char* field : {"Lesson", "640 x 480", "wg3", "Two lines,\r\nand a\ttab", "[A]\r\nkey=1\r\n\r\n"})
        first.Add(field);
    for (const char* field : {"Small", "320 x 240", "wg0", "d"})
        second.Add(field);
    records.Add(JoinPresetFields(first));
    records.Add(JoinPresetFields(second));
    // The seed is taken only when the writer reports success.
    if (WriteUserPresets(Work("produse01.dat"), records, 0))
        Seed("production_presets", "two-presets", ReadAll(g_work / "produse01.dat"));
}

// DVD menu templates (selector 0): the shipped one and one written here;
// authoring projects (selector 128): the shipped dvdauthor project, filled
// with menus, and a spumux project filled as the menus fill theirs.
void DvdMenuSeeds(const fs::path& program)
{
    Seed("dvd_menu", "classic.ini", 0, ReadAll(program / "dvdmenu" / "Classic" / "Classic.ini"));
    const CString written = Work("menu.ini");
    // The number of frames has to agree with the frame0 and frame1 keys below, as text_num does
    // with text0.
    WriteIniInt(written, "Frame", "frame_num", 2);
    WriteIniString(written, "Frame", "frame0_path", "frame.png");
    WriteIniString(written, "Frame", "frame0_pos", "84,52,264,198");
    WriteIniString(written, "Frame", "frame1_path", "frame.png");
    // A position with a fraction, so the reader also meets a number that is not whole.
    WriteIniString(written, "Frame", "frame1_pos", "420.5,52,264,198");
    WriteIniString(written, "Buttons", "nextbtn_path", "next.png");
    WriteIniString(written, "Buttons", "nextbtn_pos", "468,500,96,48");
    WriteIniString(written, "RootMenu", "playallbtn_path", "playall.png");
    WriteIniString(written, "RootMenu", "playallbtn_pos", "254,230,260,64");
    WriteIniString(written, "RootMenu", "playallbtn_caption", "Play all");
    WriteIniString(written, "RootMenu", "playallbtn_font_size", "18");
    WriteIniInt(written, "Title", "text_num", 1);
    WriteIniString(written, "Title", "text0_content", "My DVD");
    WriteIniString(written, "Title", "text0_pos", "84,120,600,60");
    WriteIniString(written, "Title", "text0_font_size", "28");
    Seed("dvd_menu", "written.ini", 0, ReadAll(g_work / "menu.ini"));

    const Bytes author = ReadAll(program / "authortemp.dat");
    Seed("dvd_menu", "authortemp.xml", 128, author);
    // Filling changes the project file in place, so it works on a copy and leaves the program's
    // own file alone.
    WriteAll(g_work / "author.xml", author);
    DvdAuthorItem menu, title;
    std::snprintf(menu.path, sizeof menu.path, "menu.mpg");
    std::snprintf(menu.format, sizeof menu.format, "pal");
    std::snprintf(menu.aspect, sizeof menu.aspect, "4:3");
    // The title takes over format and aspect from the menu and then gets its own path. The button
    // number is set after this copy, so it stays with the menu.
    title = menu;
    std::snprintf(title.path, sizeof title.path, "title.mpg");
    menu.lastButton = 1;
    CBurnManager burner;
    if (burner.FillAuthorXml(&menu, 1, &title, 1, Work(""), Work(""), Work("author.xml")))
        Seed("dvd_menu", "filled.xml", 128, ReadAll(g_work / "author.xml"));
    WriteAll(g_work / "spumux.xml", Text("<subpictures><stream><spu/></stream></subpictures>"));
    // Two buttons of 260 x 64, given as left, top, right and bottom, one below the other with 28
    // rows between them. The count passed along must match this array.
    const CRect buttons[2] = {CRect(254, 230, 514, 294), CRect(254, 322, 514, 386)};
    if (burner.FillSpumuxXml(Work("spumux.xml"), "PAL", "00:00:00.0", "", "high.png", "select.png", "yes", buttons, 2))
        Seed("dvd_menu", "spumux.xml", 128, ReadAll(g_work / "spumux.xml"));
}

// The upload client: replies as the services send them (selector 0: read
// through the client's reader, 3: in reads of 1 byte, as a POST), and its
// settings file as the settings dialog writes it.
void UploadSeeds()
{
    const std::string login = "SID=abc\nLSID=def\nAuth=token123\n";
    // The length is computed from the body, 31 bytes here, so the header stays right when the text
    // is changed.
    Seed("upload_http", "login", 0,
         Text("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(login.size()) +
              "\r\n\r\n" + login));
    // The 5 is the chunk's length in hexadecimal and matches "<ok/>"; the chunk of length 0 ends
    // the body.
    Seed("upload_http", "chunked", 3,
         Text("HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n<ok/>\r\n0\r\n\r\n"));
    // This reply gives no length, so its body runs until the connection closes.
    Seed("upload_http", "refused", 2, Text("HTTP/1.0 403 Forbidden\r\nConnection: close\r\n\r\nError=BadAuthentication\n"));
    const CString settings = Work("upload.ini");
    WriteIniString(settings, "UploadService", "AccountServer", "https://accounts.example.net");
    WriteIniString(settings, "UploadService", "UploadServer", "http://127.0.0.1:8080");
    WriteIniString(settings, "UploadService", "DeveloperToken", "abc123");
    WriteIniString(settings, "UploadService", "DeveloperKey", "key_1-2");
    WriteIniString(settings, "UploadService", "CAFile", "C:\\certs\\ca.pem");
    Seed("upload_settings", "settings.ini", ReadAll(g_work / "upload.ini"));
}

// Graph data: a 24-bit curve picture in grey mode over linear ranges, and an
// 8-bit one matching a colour over logarithmic ranges.
void GraphDataSeeds()
{
    // Appends the bit pattern of each number, lowest byte first whatever the machine's own order.
    // 100 is 0x42C80000 and is stored as 00 00 C8 42.
    auto floats = [](Bytes& out, std::initializer_list<float> values) {
        for (float v : values) {
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(bits >> (8 * i)));
        }
    };
    // Eight header bytes, then four floats, then the pixels. The second and third bytes are one
    // less than the width and height: 7 and 5 for the 8 x 6 picture written below, so the pixel
    // loops must change along with them.
    Bytes grey = {3, 7, 5, 0x07, 200, 0, 0, 0};
    floats(grey, {0, 100, 0, 100});
    // Draws one dark pixel per column on a light ground, going down a row per column and starting
    // again at the top: column 5 is in row 5, column 6 in row 0.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                grey.push_back(y == x % 6 ? 10 : 250);
    Seed("graph_data", "grey-curve", grey);
    Bytes colour = {2, 3, 3, 0x1A, 100, 255, 0, 0};
    // Both ranges start above zero, since a logarithmic axis has no place for 0.
    floats(colour, {0.01f, 1000, 1, 1e6f});
    // A palette of 256 entries of three bytes, of which only entry 1 is not black. It is 255, 0,
    // 0, the same three bytes that end the header, so the pixels with index 1 are the ones that
    // match.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            colour.push_back(uint8_t(i == 1 && c == 0 ? 255 : 0));
    // A 4 x 4 picture of palette indices, where pixels 0, 3, 6, 9, 12 and 15 have the curve's
    // colour.
    for (int i = 0; i < 16; ++i)
        colour.push_back(uint8_t(i % 3 == 0));
    Seed("graph_data", "colour-curve-log", colour);
}

// The clip bin file (selector 0), the recent-project list (1) and the
// language choice (2), each as the program writes it.
void AppListSeeds()
{
    std::vector<ClipBinItem> items(2);
    // The identifiers are 32 characters long and differ, so the two items can be told apart.
    items[0].SetIdentifier("0123456789ABCDEF0123456789ABCDEF");
    items[0].SetPath("C:\\media\\clip.png");
    items[1].SetIdentifier("FEDCBA9876543210FEDCBA9876543210");
    items[1].SetPath("C:\\media\\voice.mp3");
    const ByteImage list = WriteClipBinList(items);
    Seed("app_lists", "clipbin.dat", 0, Bytes(list.begin(), list.end()));
    Seed("app_lists", "lstprj.dat", 1, Text("C:\\projects\\one.vmp\r\nC:\\projects\\two.vmx\r\n"));
    const CString settings = Work("settings.ini");
    WriteIniInt(settings, "LogConfig", "LangSel", 0);
    WriteIniInt(settings, "LogConfig", "ShowLangSel", 0);
    Seed("app_lists", "settings.ini", 2, ReadAll(g_work / "settings.ini"));
    // The settings of a first start, which ask for the language chooser.
    CQorEditorApp::WriteDefaultSettings(Work("defaults.ini"));
    Seed("app_lists", "defaults.ini", 2, ReadAll(g_work / "defaults.ini"));
}

} // namespace

int main(int argc, char** argv)
{
    // Both folders are required; without them nothing is written and the exit code is 2.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <fuzz folder> <test data folder>\n", argv[0]);
        return 2;
    }
    g_fuzz = argv[1];
    const fs::path data = fs::path(argv[2]) / "project";
    // The process number in the name keeps two runs at the same time out of each other's files.
    g_work = fs::temp_directory_path() / ("vidmeld-seeds-" + std::to_string(::getpid()));
    fs::create_directories(g_work);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // GDI+ has to run before the first bitmap is made and until the last one is gone. The seed
    // functions keep their bitmaps local, so all are released before the shutdown below.
    Gdiplus::GdiplusStartup(&token, &input, nullptr);

    RecordingSeeds();
    RecordingPlayerSeeds();
    SurveySeeds();
    ProjectSeeds(data);
    ProfileSeeds();
    CoreFileSeeds();
    ProgramDataSeeds();
    ResourceSeeds();
    ImageSeeds();
    EngineOptionSeeds();
    MediaRoadSeeds(data);
    KitSeeds();
    MediaLibrarySeeds();
    ImageProjectSeeds();
    CaptionFileSeeds();
    FilterFileSeeds();
    ProductionPresetSeeds();
    // The menu templates belong to the program and not to the test data, so their folder is found
    // by going up two levels from the test data folder.
    DvdMenuSeeds(fs::path(argv[2]) / ".." / ".." / "Vidmeld" / "res" / "data");
    UploadSeeds();
    GraphDataSeeds();
    AppListSeeds();

    Gdiplus::GdiplusShutdown(token);
    fs::remove_all(g_work);
    // A seed left out on the way does not change the exit code; the lines Seed prints show what
    // was written.
    return 0;
}
