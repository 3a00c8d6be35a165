// The damaged-input road: the built program on a private X display, driven
// by xdotool alone, given broken files on each of its open paths (the clip
// bin's import, Open project, Recent projects, the media library's
// preview): a text file named .mp4, a 0-byte .png, a cut mp4, a 10-byte
// .vmx, a cut project and a cut own recording. Each time the program says
// so in a message, the project on
// the screen (canvas, layers, title) stays as it was, and at the end the
// program still saves that project to the same bytes as before. Every step
// leaves a numbered screenshot in build/Vidmeld/roads/3-damaged/.
#include "ReUse/QorMan/QorEncoder.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ProgramDriving.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace programdriving;
using std::chrono::milliseconds;

namespace {

// What the walk watches of the project on screen: title, canvas, layers.
constexpr RECT kDamagedWalkProject{208, 0, 1280, 778};
constexpr RECT kDamagedWalkTiles{5, 134, 164, 450};
constexpr RECT kDamagedWalkLibraryTree{20, 145, 176, 300};

void WriteDamagedWalkFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The first half of a file, as a copy that stopped part-way leaves it.
void CutDamagedWalkFile(const fs::path& from, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WriteDamagedWalkFile(to, bytes.substr(0, bytes.size() / 2));
}

// A 2 s own recording of moving bars, 160 x 120 at 10 frames a second.
bool WriteDamagedWalkRecording(const fs::path& path, const fs::path& work)
{
    CQorEncoder encoder;
    encoder.m_tempFolder = CString(work.string());
    QorRecordInfo info;
    info.outputPath = CString(path.string());
    info.framesPerSecond = 10;
    info.width = 160;
    info.height = 120;
    info.outputRect = CRect(0, 0, 160, 120);
    if (encoder.Open(info) != 0)
        return false;
    std::vector<BYTE> bits(size_t(160) * 3 * 120);
    for (int frame = 0; frame < 20; ++frame) {
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                BYTE* p = &bits[(size_t(y) * 160 + x) * 3];
                p[0] = BYTE((x + frame * 8) % 160 < 80 ? 200 : 30);
                p[1] = BYTE(y * 2);
                p[2] = BYTE(frame * 12);
            }
        if (encoder.AddFramePixels(bits.data(), int(bits.size())) != 0)
            return false;
    }
    encoder.Close();
    return fs::file_size(path) > 2000;
}

} // namespace

TEST(DamagedInputXvfbTest, EveryOpenPathRefusesBrokenFilesAndKeepsTheProject)
{
    testfiles::TempFolder folder("damaged-walk");
    const fs::path program = CopyProgramFolder(VM_PROGRAM_DIR, folder.Path() / "program");
    const fs::path samples = folder.Path() / "program" / "Datas" / "samples";
    const fs::path broken = folder.Path() / "broken";
    fs::create_directories(broken);
    const fs::path project = folder.Path() / "kept.vmx";

    // The broken files.
    WriteDamagedWalkFile(broken / "notes.mp4", "These are notes, not a video.\n");
    WriteDamagedWalkFile(broken / "empty.png", "");
    WriteDamagedWalkFile(broken / "ten.vmx", "VMX0123456");
    ASSERT_EQ(testfiles::RunToolWithin({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc=size=320x240:rate=25:duration=2", "-pix_fmt", "yuv420p",
                                        (folder.Path() / "whole.mp4").string()},
                                       milliseconds(60000)),
              0);
    CutDamagedWalkFile(folder.Path() / "whole.mp4", broken / "cut.mp4");
    ASSERT_TRUE(WriteDamagedWalkRecording(folder.Path() / "whole.trc", folder.Path()));
    CutDamagedWalkFile(folder.Path() / "whole.trc", broken / "cut.trc");

    testfiles::XvfbDisplay display(1280, 800);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    ASSERT_TRUE(OpenX11Grab());
    testfiles::Watchdog watchdog("the damaged-input walk", std::chrono::seconds(420));
    watchdog.Guard(display.Pid());
    WalkScreen walk("3-damaged", [] { return ::testing::Test::HasFailure(); });
    const Screen& screen = walk.Display();

    watchdog.Step("start");
    const pid_t pid = StartProgram(program);
    ASSERT_NE(pid, 0);
    watchdog.Guard(pid);
    ASSERT_TRUE(walk.MainWindowShown()) << "the main window did not show";

    // A project to keep: New "VGA", the bars imported and put on the
    // layers, saved.
    watchdog.Step("the project");
    ASSERT_TRUE(ClickUntil(88, 20, screen.Changes({467, 265, 811, 535})));
    ASSERT_TRUE(ClickUntil(779, 346, screen.Changes({573, 356, 789, 462})));
    ASSERT_TRUE(ClickUntil(590, 402, screen.Changes({572, 366, 661, 386})));
    ASSERT_TRUE(ClickUntil(661, 503, [&] { return screen.ColourAt(640, 600) == 0xFFFFFF; }));
    const auto imported = screen.Changes({5, 134, 164, 239});
    ASSERT_TRUE(ClickUntil(72, 113, [&] { return walk.FileDialogShown(milliseconds(100)); }));
    ASSERT_TRUE(walk.AnswerFileDialog((samples / "bars.png").string()));
    ASSERT_TRUE(WaitFor(imported, milliseconds(20000)));
    ASSERT_TRUE(ClickUntil(84, 185, screen.Changes({5, 135, 164, 235})));
    ASSERT_TRUE(ClickUntil(124, 113, screen.Changes({1113, 140, 1280, 300})));
    ASSERT_TRUE(ClickUntil(160, 20, [&] { return walk.FileDialogShown(milliseconds(100)); }));
    ASSERT_TRUE(walk.AnswerFileDialog(project.string()));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(project); }, milliseconds(20000)));
    ASSERT_TRUE(walk.MessageShown([] { return true; }));
    ASSERT_TRUE(walk.CloseMessage());
    const testfiles::Bytes kept = testfiles::ReadBytes(CString(project.string()));
    // A copy cut in half, to be opened as a damaged project.
    CutDamagedWalkFile(project, broken / "cut.vmx");
    walk.Shot("the-project");
    const uint64_t onScreen = screen.Digest(kDamagedWalkProject);
    const uint64_t bin = screen.Digest(kDamagedWalkTiles);

    // A broken file given to an open path: a message, then the project and
    // the clip bin as they were.
    const auto refused = [&](const std::string& path, const std::string& file, const std::function<bool()>& opener) {
        SCOPED_TRACE(path + ": " + file);
        watchdog.Step(path + " " + file);
        const auto box = screen.Changes(WalkScreen::kMessageBox);
        ASSERT_TRUE(opener());
        EXPECT_TRUE(walk.MessageShown(box)) << "no message";
        walk.Shot(path + "-" + fs::path(file).stem().string() + "-" + fs::path(file).extension().string().substr(1));
        ASSERT_TRUE(walk.CloseMessage());
        EXPECT_TRUE(WaitFor([&] { return screen.Digest(kDamagedWalkProject) == onScreen; }, milliseconds(3000)))
            << "the project on screen changed";
        EXPECT_EQ(screen.Digest(kDamagedWalkTiles), bin) << "the clip bin changed";
    };
    const auto byDialog = [&](int x, int y, const fs::path& file) {
        return [&, x, y, file] {
            return ClickUntil(x, y, [&] { return walk.FileDialogShown(milliseconds(100)); }) &&
                   walk.AnswerFileDialog(file.string());
        };
    };

    // The clip bin's import.
    for (const char* file : {"notes.mp4", "empty.png", "cut.mp4", "cut.trc"})
        refused("clip-bin", file, byDialog(72, 113, broken / file));
    // Open project (caption button 4).
    for (const char* file : {"ten.vmx", "cut.vmx", "notes.mp4"})
        refused("open-project", file, byDialog(124, 20, broken / file));

    // Recent projects: the kept project cut on disk, then chosen from the
    // logo menu's list.
    CutDamagedWalkFile(folder.Path() / "kept.vmx", folder.Path() / "kept.cut");
    fs::copy_file(project, folder.Path() / "kept.whole");
    fs::rename(folder.Path() / "kept.cut", project);
    refused("recent-projects", "kept.vmx", [&] {
        if (!ClickUntil(18, 18, screen.Changes({36, 36, 216, 134})) ||
            !ClickUntil(90, 47, screen.Changes({213, 33, 393, 155})))
            return false;
        if (!ClickUntil(288, 92, screen.Changes({400, 80, 600, 100})))
            return false;
        walk.Shot("recent-projects-menu");
        Send({"mousemove", "360", "92", "sleep", "0.2", "mousemove", "490", "89", "sleep", "0.3", "click", "1"});
        return true;
    });
    fs::rename(folder.Path() / "kept.whole", project);

    // Still usable: the project saves to the same bytes as before.
    watchdog.Step("save again");
    const auto box = screen.Changes(WalkScreen::kMessageBox);
    ASSERT_TRUE(ClickUntil(160, 20, box));
    ASSERT_TRUE(walk.MessageShown([] { return true; }));
    walk.Shot("saved-again");
    walk.CloseMessage();
    EXPECT_TRUE(testfiles::ReadBytes(CString(project.string())) == kept) << "the project was saved otherwise";

    // The media library takes a file's path as it is; the preview of the
    // broken movie says the file cannot be read and shows no player.
    watchdog.Step("media library");
    ASSERT_TRUE(ClickUntil(150, 68, screen.Changes({10, 90, 197, 277})));
    walk.Shot("page-chooser");
    ASSERT_TRUE(ClickUntil(111, 163, screen.Changes({0, 95, 200, 300})));
    const auto listed = screen.Changes(kDamagedWalkLibraryTree);
    Send({"mousemove", "54", "153", "click", "1", "sleep", "0.4"});
    ASSERT_TRUE(ClickUntil(12, 107, screen.Changes({24, 118, 208, 290})));
    ASSERT_TRUE(ClickUntil(110, 204, [&] { return walk.FileDialogShown(milliseconds(100)); }));
    ASSERT_TRUE(walk.AnswerFileDialog((broken / "notes.mp4").string()));
    ASSERT_TRUE(WaitFor(listed, milliseconds(8000))) << "the file is not in the library";
    walk.Shot("media-library-notes-mp4");
    const auto told = screen.Changes(WalkScreen::kMessageBox);
    ASSERT_TRUE(ClickUntil(80, 169, screen.Changes({40, 161, 176, 177})));
    ASSERT_TRUE(ClickUntil(48, 107, screen.Changes({60, 118, 240, 266})));
    ASSERT_TRUE(ClickUntil(128, 154, told));
    EXPECT_TRUE(walk.MessageShown(told)) << "no message";
    walk.Shot("media-library-preview-notes-mp4");
    ASSERT_TRUE(walk.CloseMessage());
    EXPECT_TRUE(WaitFor([&] { return screen.Digest(kDamagedWalkProject) == onScreen; }, milliseconds(3000)))
        << "a preview or the project on screen changed";

    watchdog.Step("exit");
    ASSERT_TRUE(ClickUntil(1268, 11, screen.Changes(WalkScreen::kMessageBox)));
    Send({"mousemove", "592", "459", "sleep", "0.2", "click", "1"});
    EXPECT_EQ(WaitForProgramEnd(pid, milliseconds(15000)), 0);
    CloseX11Grab();
}
