// The unwritable-output road: the built program on a private X display,
// driven by xdotool alone, saving and producing a picture project where it
// cannot write: Save project as and Produce and share (PNG) into a folder
// without write permission (over old files and as new files), then, under
// a file-size limit smaller than its files (set on the running program),
// Save and Produce and share over its own earlier files. After the failed Save as, Save still
// writes the project's own file. Each time the failure is said, the old
// files keep their bytes and nothing partial is left. Under root, which
// write permissions do not stop, the program runs as the user "nobody".
// Every step leaves a numbered screenshot in build/Vidmeld/roads/4-unwritable/.
#include "tests/support/ProcessRun.h"
#include "tests/support/ProgramDriving.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace programdriving;
using std::chrono::milliseconds;

namespace {

// The files of a folder and their bytes.
std::map<std::string, testfiles::Bytes> UnwritableWalkFolder(const fs::path& folder)
{
    std::map<std::string, testfiles::Bytes> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = testfiles::ReadBytes(CString(entry.path().string()));
    return files;
}

// A command line run as the walk's user: nobody under root (whose missing
// right to change another user's limits the walk cannot count on).
std::vector<std::string> AsUnwritableWalkUser(const std::vector<std::string>& command)
{
    std::vector<std::string> arguments;
    if (geteuid() == 0)
        arguments = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

// HOME pointed at a folder for the test's time.
class UnwritableWalkHome {
public:
    explicit UnwritableWalkHome(const fs::path& home)
    {
        if (const char* value = std::getenv("HOME"))
            m_old = value;
        setenv("HOME", home.c_str(), 1);
    }
    ~UnwritableWalkHome()
    {
        if (m_old.empty())
            unsetenv("HOME");
        else
            setenv("HOME", m_old.c_str(), 1);
    }

private:
    std::string m_old;
};

} // namespace

TEST(UnwritableOutputXvfbTest, SaveAndProduceFailAndKeepTheOldFiles)
{
    testfiles::TempFolder folder("unwritable-walk");
    const fs::path program = CopyProgramFolder(VM_PROGRAM_DIR, folder.Path() / "program");
    const fs::path samples = folder.Path() / "program" / "Datas" / "samples";
    const fs::path out = folder.Path() / "out", locked = folder.Path() / "locked";
    fs::create_directories(out);
    fs::create_directories(locked);
    // The walk's user owns everything but the locked folder; its home is
    // a folder of the walk.
    const fs::path home = folder.Path() / "home";
    fs::create_directories(home);
    if (geteuid() == 0)
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
            if (entry.path().string().rfind(locked.string(), 0) != 0) {
                ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
            }
        }
    UnwritableWalkHome walkHome(home);

    testfiles::XvfbDisplay display(1280, 800);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    ASSERT_TRUE(OpenX11Grab());
    testfiles::Watchdog watchdog("the unwritable-output walk", std::chrono::seconds(480));
    watchdog.Guard(display.Pid());
    WalkScreen walk("4-unwritable", [] { return ::testing::Test::HasFailure(); });
    const Screen& screen = walk.Display();
    const auto fileDialog = [&] { return walk.FileDialogShown(milliseconds(100)); };

    // The logo menu's Project > Save project as ...
    const auto saveAs = [&] {
        return ClickUntil(18, 18, screen.Changes({36, 36, 216, 134})) &&
               ClickUntil(90, 47, screen.Changes({213, 33, 393, 155})) && ClickUntil(305, 142, fileDialog);
    };
    // Produce and share ...: PNG at 800 x 600, Create; the save dialog up.
    const auto produce = [&] {
        if (!ClickUntil(18, 18, screen.Changes({36, 36, 216, 134})) ||
            !ClickUntil(119, 71, screen.Changes({233, 57, 393, 105})))
            return false;
        const auto dialogShown = screen.Changes({490, 299, 790, 501});
        Send({"mousemove", "300", "70", "sleep", "0.3", "mousemove", "314", "68", "sleep", "0.3", "click", "1"});
        if (!WaitFor(dialogShown, milliseconds(5000)) || !ClickUntil(742, 354, screen.Changes({603, 362, 753, 418})) ||
            !ClickUntil(615, 384, screen.Changes({603, 345, 735, 362})))
            return false;
        for (const auto& [y, value] : {std::pair{387, 800}, std::pair{420, 600}})
            Send({"mousemove", "647", std::to_string(y), "click", "1", "sleep", "0.05", "key", "End", "BackSpace",
                "BackSpace", "BackSpace", "BackSpace", "BackSpace", "type", std::to_string(value)});
        return ClickUntil(587, 476, fileDialog);
    };
    // The text area of the first message of failure: every later one shows
    // the same.
    constexpr RECT kFailureText{505, 356, 775, 436};
    uint64_t failureText = 0;
    const auto sameFailure = [&] {
        const uint64_t text = screen.Digest(kFailureText);
        if (!failureText)
            failureText = text;
        return text == failureText;
    };
    // A write the program cannot do: the path given, Yes to a question of
    // overwriting when one comes, then its message of failure.
    const auto refusedWrite = [&](const char* what, const std::function<bool()>& opener, const fs::path& path,
                                  bool overwrite) {
        SCOPED_TRACE(std::string(what) + " " + path.string());
        watchdog.Step(std::string(what) + " " + path.filename().string());
        const auto before = UnwritableWalkFolder(path.parent_path());
        ASSERT_TRUE(opener());
        const auto box = screen.Changes(WalkScreen::kMessageBox);
        ASSERT_TRUE(walk.AnswerFileDialog(path.string()));
        if (overwrite) {
            ASSERT_TRUE(walk.MessageShown(box)) << "no question of overwriting";
            walk.Shot(std::string(what) + "-overwrite-question");
            // Yes: the failure's box takes the question's place.
            ASSERT_TRUE(ClickUntil(592, 459, screen.Changes(kFailureText)));
        }
        EXPECT_TRUE(walk.MessageShown(overwrite ? std::function<bool()>([] { return true; }) : box))
            << "the failure was not said";
        EXPECT_TRUE(sameFailure()) << "another message than the failure";
        walk.Shot(std::string(what) + "-" + path.parent_path().filename().string() + "-" +
                  path.filename().string());
        ASSERT_TRUE(walk.CloseMessage());
        EXPECT_TRUE(UnwritableWalkFolder(path.parent_path()) == before) << "the folder's files changed";
    };

    watchdog.Step("start");
    const pid_t pid = testfiles::SpawnTool(AsUnwritableWalkUser({program.string()}), true);
    ASSERT_NE(pid, 0);
    watchdog.Guard(pid);
    ASSERT_TRUE(walk.MainWindowShown()) << "the main window did not show";

    // A project: New "VGA", the bars on the layers; saved and produced as
    // PNG into the writable folder.
    watchdog.Step("the project");
    ASSERT_TRUE(ClickUntil(88, 20, screen.Changes({467, 265, 811, 535})));
    ASSERT_TRUE(ClickUntil(779, 346, screen.Changes({573, 356, 789, 462})));
    ASSERT_TRUE(ClickUntil(590, 402, screen.Changes({572, 366, 661, 386})));
    ASSERT_TRUE(ClickUntil(661, 503, [&] { return screen.ColourAt(640, 600) == 0xFFFFFF; }));
    const auto imported = screen.Changes({5, 134, 164, 239});
    ASSERT_TRUE(ClickUntil(72, 113, fileDialog));
    ASSERT_TRUE(walk.AnswerFileDialog((samples / "bars.png").string()));
    ASSERT_TRUE(WaitFor(imported, milliseconds(20000)));
    ASSERT_TRUE(ClickUntil(84, 185, screen.Changes({5, 135, 164, 235})));
    ASSERT_TRUE(ClickUntil(124, 113, screen.Changes({1113, 140, 1280, 300})));
    ASSERT_TRUE(ClickUntil(160, 20, fileDialog));
    ASSERT_TRUE(walk.AnswerFileDialog((out / "kept.vmx").string()));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(out / "kept.vmx"); }, milliseconds(20000)));
    ASSERT_TRUE(walk.MessageShown([] { return true; }));
    ASSERT_TRUE(walk.CloseMessage());
    ASSERT_TRUE(produce());
    ASSERT_TRUE(walk.AnswerFileDialog((out / "kept.png").string()));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(out / "kept.png"); }, milliseconds(20000)));
    walk.Shot("saved-and-produced");

    // The locked folder holds the same files, and may not be written.
    for (const char* name : {"kept.vmx", "kept.png"})
        fs::copy_file(out / name, locked / name);
    for (const char* name : {"kept.vmx", "kept.png"})
        chmod((locked / name).c_str(), 0444);
    chmod(locked.c_str(), 0555);
    refusedWrite("save-as", saveAs, locked / "kept.vmx", true);
    refusedWrite("save-as", saveAs, locked / "new.vmx", false);
    refusedWrite("produce", produce, locked / "kept.png", false);
    refusedWrite("produce", produce, locked / "new.png", false);
    // Save after the failed Save as: the project's own file, written.
    {
        watchdog.Step("save after the failures");
        const auto before = UnwritableWalkFolder(out);
        const auto box = screen.Changes(WalkScreen::kMessageBox);
        ASSERT_TRUE(ClickUntil(160, 20, box));
        ASSERT_TRUE(walk.MessageShown([] { return true; }));
        walk.Shot("saved-to-its-own-file");
        EXPECT_NE(screen.Digest(kFailureText), failureText) << "the save failed";
        ASSERT_TRUE(walk.CloseMessage());
        EXPECT_TRUE(UnwritableWalkFolder(out) == before) << "the same project gives the same files";
    }

    // Files limited to half the smaller of the two: the project saved and
    // produced over its files.
    watchdog.Step("a file-size limit");
    const rlim_t limit = std::min(fs::file_size(out / "kept.vmx"), fs::file_size(out / "kept.png")) / 2;
    ASSERT_EQ(testfiles::RunTool(AsUnwritableWalkUser(
                  {"prlimit", "--pid", std::to_string(pid), "--fsize=" + std::to_string(limit)})),
              0);
    {
        SCOPED_TRACE("save under the limit");
        watchdog.Step("save under the limit");
        const auto before = UnwritableWalkFolder(out);
        const auto box = screen.Changes(WalkScreen::kMessageBox);
        ASSERT_TRUE(ClickUntil(160, 20, box));
        ASSERT_TRUE(walk.MessageShown([] { return true; }));
        walk.Shot("save-over-the-limit");
        EXPECT_TRUE(sameFailure()) << "another message than the failure";
        ASSERT_TRUE(walk.CloseMessage());
        EXPECT_TRUE(UnwritableWalkFolder(out) == before) << "the folder's files changed";
    }
    refusedWrite("produce-limited", produce, out / "kept.png", false);
    refusedWrite("produce-limited", produce, out / "new.png", false);
    ASSERT_TRUE(ClickUntil(1268, 11, screen.Changes(WalkScreen::kMessageBox)));
    Send({"mousemove", "592", "459", "sleep", "0.2", "click", "1"});
    EXPECT_EQ(WaitForProgramEnd(pid, milliseconds(15000)), 0);
    CloseX11Grab();
}
