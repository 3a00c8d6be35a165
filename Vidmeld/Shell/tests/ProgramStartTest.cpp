// The program itself on a private X display, from a copy of its program
// folder: the first start shows the language chooser, takes a click on OK
// through X, shows the main window maximised, and ends with status 0
// through the close button and "Yes". Under a window manager it is found by
// its name, and both the manager's close request and a client destroying
// its window bring the exit question, whose window is named as its caption
// and belongs to the main window. SIGTERM as the display ends ends it every
// time. Without a display it says why on standard error and ends with
// status 1.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/X11Grab.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/Shell/LangSelDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ProgramDriving.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// A copy of the built program with its language module and data.
void CopyProgram(const fs::path& to)
{
    const fs::path built = VM_PROGRAM_DIR;
    fs::copy_file(built / "vidmeld", to / "vidmeld");
    fs::copy(built / "Lang", to / "Lang", fs::copy_options::recursive);
    fs::copy(built / "Datas", to / "Datas", fs::copy_options::recursive);
}

// Where the program shows a dialog and one of its buttons: the same
// dialog laid out here on a screen of the same size, without a display.
CPoint ButtonCentre(const std::function<void(DialogDriver&, WindowTestDriver&, CPoint*)>& show)
{
    WindowTestDriver driver(kWidth, kHeight);
    DialogDriver dialogs(driver);
    CPoint centre(-1, -1);
    show(dialogs, driver, &centre);
    return centre;
}

CPoint CentreOf(HWND dialog, int id)
{
    CRect r;
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    return CPoint(r.left + r.Width() / 2, r.top + r.Height() / 2);
}

// A click of the started program's display: the xdotool steps alone (the
// program is another process, whose taking the input this one cannot see).
bool Click(CPoint at)
{
    return xvfbdriving::Send({"mousemove", xvfbdriving::Str(at.x), xvfbdriving::Str(at.y), "click", "1"});
}

// The grey of a screen pixel (all three channels equal), or -1.
int GreyAt(int x, int y)
{
    BYTE p[4] = {};
    if (!GrabX11Area(x, y, p, 1, 1, 4))
        return -1;
    return p[0] == p[1] && p[1] == p[2] ? p[0] : -1;
}

using programdriving::WaitFor;

} // namespace

TEST(ProgramStartTest, StartsOnADisplayAndEndsThroughTheCloseButton)
{
    TempFolder folder;
    CopyProgram(folder.Path());
    CQorEditorApp app; // strings and templates as the program has them
    app.m_strWindowTitle = "Vidmeld";

    const CPoint ok = ButtonCentre([](DialogDriver& dialogs, WindowTestDriver&, CPoint* centre) {
        CLangSelDlg chooser(nullptr);
        dialogs.AnswerDialog(IDD_LANGSEL).Do([&](HWND d) { *centre = CentreOf(d, IDOK); }).Press(IDOK);
        chooser.DoModal();
    });
    const CPoint yes = ButtonCentre([](DialogDriver& dialogs, WindowTestDriver&, CPoint* centre) {
        dialogs.AnswerDialog(IDD_TIPDLG).Do([&](HWND d) { *centre = CentreOf(d, IDC_TIP_OK); }).Press(IDC_TIP_OK);
        AfxMessageBox("Are you sure to exit this software?", MB_YESNO);
    });
    ASSERT_GT(ok.x, 0);
    ASSERT_GT(yes.x, 0);

    XvfbDisplay display(kWidth, kHeight);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    ASSERT_TRUE(OpenX11Grab());
    // What the program writes to standard error, shown should it fail.
    const std::string errors = (folder.Path() / "stderr.txt").string();
    const int errorFd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t program = SpawnTool({(folder.Path() / "vidmeld").string()}, true, {STDERR_FILENO, errorFd});
    close(errorFd);
    ASSERT_NE(program, 0);

    // The chooser: nothing else shows while it waits; OK takes English.
    const int desktop = GreyAt(kWidth - 2, kHeight - 2);
    ASSERT_TRUE(WaitFor([&] { return GreyAt(ok.x, ok.y - 40) != desktop; }, std::chrono::seconds(10)))
        << "the chooser did not show";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Click(ok));

    // The main window, maximised: the panel grey in the left column (the
    // clip bin's page between its first two toolbar buttons: caption 49,
    // header and gap 46, 20 into the page) and the status pane's grey
    // along the bottom.
    EXPECT_TRUE(WaitFor([&] { return GreyAt(98, 49 + 46 + 20) == 162 && GreyAt(kWidth / 2, kHeight - 5) == 140; },
                        std::chrono::seconds(20)))
        << "the main window did not show";
    EXPECT_EQ(GreyAt(kWidth - 100, kHeight / 2), 100) << "the right-hand column: the timeline pane's track area";
    const CString settings = folder.File("LogConfig.dat");
    EXPECT_EQ(GetIniInt(settings, "LogConfig", "ShowLangSel"), 0);
    EXPECT_EQ(GetIniInt(settings, "LogConfig", "LangSel"), 0);

    // The close button, then "Yes" once the confirmation shows (its button
    // covers what the main window showed there).
    // A click that comes while the window is still busy starting is lost,
    // so the close button is clicked again until the confirmation shows.
    const int underYes = GreyAt(yes.x, yes.y);
    bool confirmation = false;
    for (int attempt = 0; attempt < 6 && !confirmation; ++attempt) {
        ASSERT_TRUE(Click(CPoint(kWidth - 12, 12)));
        confirmation = WaitFor([&] { return GreyAt(yes.x, yes.y) != underYes; }, std::chrono::seconds(5));
    }
    EXPECT_TRUE(confirmation) << "the exit confirmation did not show";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Click(yes));
    int status = -1;
    const bool ended = WaitFor(
        [&] {
            int raw = 0;
            if (waitpid(program, &raw, WNOHANG) != program)
                return false;
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return true;
        },
        std::chrono::seconds(20));
    if (!ended) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    CloseX11Grab();
    EXPECT_TRUE(ended) << "the program did not end";
    std::ifstream errorText(errors);
    EXPECT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(errorText), {});
    EXPECT_FALSE(fs::exists(folder.Path() / "Temp"));
}

namespace {

// Waits for a started program: its status, or -1 when it is still running
// after the limit (it is then killed).
int WaitForExit(pid_t program, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        int raw = 0;
        if (waitpid(program, &raw, WNOHANG) == program)
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    return -1;
}

// The program on a private display from a copy of its folder, the
// language already chosen unless `chooser` is set; its standard error goes
// to `errors` when that is a descriptor. `first` runs on the display before
// the program starts (and may refuse it).
class ProgramOnDisplay {
public:
    explicit ProgramOnDisplay(bool chooser = false, int errors = -1, const std::function<bool()>& first = {})
    {
        CopyProgram(folder.Path());
        const CString settings = folder.File("LogConfig.dat");
        CQorEditorApp::WriteDefaultSettings(settings);
        WriteIniInt(settings, "LogConfig", "ShowLangSel", chooser ? 1 : 0);
        ready = display.Ready() && OpenX11Grab();
        desktop = GreyAt(kWidth - 2, kHeight - 2);
        ready = ready && (!first || first());
        if (ready)
            pid = SpawnTool({(folder.Path() / "vidmeld").string()}, true,
                            {errors >= 0 ? STDERR_FILENO : -1, errors});
    }
    ~ProgramOnDisplay()
    {
        if (pid) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        CloseX11Grab();
    }
    bool MainWindowShown()
    {
        return WaitFor([&] { return GreyAt(98, 49 + 46 + 20) == 162 && GreyAt(kWidth / 2, kHeight - 5) == 140; },
                       std::chrono::seconds(30));
    }
    // Ends the program with SIGTERM: its status within two seconds, or -1.
    int Terminate()
    {
        kill(pid, SIGTERM);
        const int status = WaitForExit(pid, std::chrono::seconds(2));
        pid = 0;
        return status;
    }

    TempFolder folder;
    XvfbDisplay display{kWidth, kHeight};
    bool ready = false;
    int desktop = -1;
    pid_t pid = 0;
};

// The screen's pixels in a rectangle as a picture.
WindowPicture ScreenArea(const CRect& area)
{
    std::vector<BYTE> bits(static_cast<size_t>(area.Width()) * area.Height() * 4);
    if (!GrabX11Area(area.left, area.top, bits.data(), area.Width(), area.Height(), area.Width() * 4))
        return WindowPicture{};
    WindowPicture shot = xvfbdriving::PictureOfBgr(bits, area.Width(), area.Height());
    shot.origin = area.TopLeft();
    return shot;
}

// The share of pixels whose channels differ by more than 24.
double Difference(const WindowPicture& a, const WindowPicture& b)
{
    if (a.width != b.width || a.height != b.height || a.width == 0)
        return 1.0;
    size_t differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const COLORREF p = a.Pixel(x, y), q = b.Pixel(x, y);
            if (std::abs(GetRValue(p) - GetRValue(q)) > 24 || std::abs(GetGValue(p) - GetGValue(q)) > 24 ||
                std::abs(GetBValue(p) - GetBValue(q)) > 24)
                ++differing;
        }
    return double(differing) / (double(a.width) * a.height);
}

} // namespace

TEST(ProgramStartTest, TheChooserOnTheDisplayShowsItsCaptionAsItsRenderDoes)
{
    TextCheckScope textCheck; // the chooser shows its texts whole and readable
    // The chooser as the headless render draws it, at the place the
    // program puts it on a screen of the same size.
    CQorEditorApp app;
    app.m_strWindowTitle = "Vidmeld";
    app.LoadSkinImages();
    WindowPicture render;
    CRect place;
    CPoint ok;
    {
        WindowTestDriver driver(kWidth, kHeight);
        DialogDriver dialogs(driver);
        CLangSelDlg chooser(nullptr);
        dialogs.AnswerDialog(IDD_LANGSEL)
            .Do([&](HWND d) {
                RenderWindow(d, &render);
                ::GetWindowRect(d, &place);
                ok = CentreOf(d, IDOK);
            })
            .Press(IDOK);
        chooser.DoModal();
    }
    ASSERT_GT(render.width, 0);

    ProgramOnDisplay program(true);
    ASSERT_TRUE(program.ready) << "Xvfb could not start";
    ASSERT_NE(program.pid, 0);
    ASSERT_TRUE(WaitFor([&] { return GreyAt(place.left + 40, place.top + 60) != program.desktop; },
                        std::chrono::seconds(10)))
        << "the chooser did not show";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const WindowPicture shown = ScreenArea(place);
    SavePicturePng(shown, (std::string(VM_TEST_OUTPUT_DIR) + "/language-chooser-display.png").c_str());
    EXPECT_LT(Difference(shown, render), 0.01) << "the display shows what the render shows, caption and all";
    ASSERT_TRUE(Click(ok));
    EXPECT_TRUE(program.MainWindowShown());
    EXPECT_EQ(program.Terminate(), 0);
}

TEST(ProgramStartTest, SigtermEndsItWithStatusZeroFromAMenuAndWhileMinimised)
{
    {
        ProgramOnDisplay program;
        ASSERT_TRUE(program.ready) << "Xvfb could not start";
        ASSERT_TRUE(program.MainWindowShown());
        // The logo opens the main menu below it.
        const int under = GreyAt(36 + 100, 36 + 12);
        bool menu = false;
        for (int attempt = 0; attempt < 5 && !menu; ++attempt) {
            ASSERT_TRUE(Click(CPoint(18, 18)));
            menu = WaitFor([&] { return GreyAt(36 + 100, 36 + 12) != under; }, std::chrono::seconds(2));
        }
        ASSERT_TRUE(menu) << "the main menu did not open";
        EXPECT_EQ(program.Terminate(), 0) << "within 2 s, with the menu open";
        EXPECT_FALSE(fs::exists(program.folder.Path() / "Temp")) << "the exit steps ran";
        for (const auto& entry : fs::directory_iterator(program.folder.Path() / "Proj"))
            EXPECT_NE(entry.path().filename().string().rfind("Untitled", 0), 0u) << "the empty project is gone";
    }
    {
        ProgramOnDisplay program;
        ASSERT_TRUE(program.ready);
        ASSERT_TRUE(program.MainWindowShown());
        // The minimise button; without a window manager the window stays
        // on the display as it was.
        ASSERT_TRUE(Click(CPoint(kWidth - 32, 12)));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(GreyAt(kWidth / 2, kHeight - 5), 140) << "still shown";
        EXPECT_EQ(program.Terminate(), 0) << "within 2 s, minimised";
    }
}

// Under a window manager: the main window carries the program's name, so
// that tools find it by name, and the manager's close request (what its
// title bar's close button or a task bar sends) brings the exit question;
// "No" keeps the program. A client that destroys the window outright
// (xdotool's "windowclose") brings the same question over the window shown
// again; "No" keeps the program with its window, found by its name again,
// and "Yes" ends it as the close button does.
TEST(ProgramStartTest, UnderAWindowManagerItIsFoundByNameAndAsksBeforeClosing)
{
    CQorEditorApp app;
    app.m_strWindowTitle = "Vidmeld";
    CPoint yes, no;
    ButtonCentre([&](DialogDriver& dialogs, WindowTestDriver&, CPoint*) {
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([&](HWND d) {
                yes = CentreOf(d, IDC_TIP_OK);
                no = CentreOf(d, IDC_TIP_CANCEL);
            })
            .Press(IDC_TIP_OK);
        AfxMessageBox("Are you sure to exit this software?", MB_YESNO);
    });
    ASSERT_GT(yes.x, 0);

    // The manager runs (it answers wmctrl) before the program starts, so
    // that it takes the window over as it is mapped.
    pid_t manager = 0;
    struct EndManager {
        pid_t& pid;
        ~EndManager() { EndTool(pid, std::chrono::seconds(2)); }
    } endManager{manager};
    ProgramOnDisplay program(false, -1, [&] {
        manager = SpawnTool({"openbox", "--sm-disable"}, true);
        return manager != 0 &&
               WaitFor([] { return RunToolWithin({"wmctrl", "-m"}, std::chrono::seconds(5)) == 0; },
                       std::chrono::seconds(20));
    });
    ASSERT_TRUE(program.ready) << "Xvfb or openbox could not start";
    ASSERT_TRUE(program.MainWindowShown());

    // Found by its name.
    auto windowByName = [] {
        const ToolOutput found =
            RunToolCapturing({"xdotool", "search", "--name", "^Vidmeld$"}, STDOUT_FILENO, std::chrono::seconds(5));
        return found.status == 0 ? found.text.substr(0, found.text.find('\n')) : std::string();
    };
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = windowByName()).empty(); }, std::chrono::seconds(10)))
        << "no window named Vidmeld";

    // Each step is repeated until what it brings shows (a request or a
    // click that comes while the window is busy is lost), within bounds.
    auto repeatUntil = [](const std::function<void()>& step, const std::function<bool()>& shown) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            step();
            if (WaitFor(shown, std::chrono::seconds(4)))
                return true;
        }
        return false;
    };
    // The question shows over the main window (a window gone shows the
    // manager's black ground there instead).
    const int underYes = GreyAt(yes.x, yes.y);
    auto asking = [&] { return GreyAt(yes.x, yes.y) != underYes && GreyAt(98, 49 + 46 + 20) == 162; };
    int status = -1;
    auto ended = [&] {
        int raw = 0;
        if (waitpid(program.pid, &raw, WNOHANG) != program.pid)
            return false;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return true;
    };
    // The manager's close request (what its title bar's close button or a
    // task bar sends) to the window found: the question shows and the
    // program runs on; "No" takes the question away and keeps it running.
    auto closeRequest = [&] { EXPECT_EQ(RunToolWithin({"wmctrl", "-i", "-c", window}, std::chrono::seconds(5)), 0); };
    ASSERT_TRUE(repeatUntil(closeRequest, asking))
        << "the window manager's close request did not bring the exit question";
    EXPECT_FALSE(ended()) << "it ended without asking";
    ASSERT_TRUE(repeatUntil([&] { ASSERT_TRUE(Click(no)); }, [&] { return !asking(); })) << "\"No\" was not taken";
    EXPECT_FALSE(ended()) << "\"No\" keeps it running";

    // The window destroyed: the question over the window shown again.
    auto destroy = [&] { return RunToolWithin({"xdotool", "windowclose", window}, std::chrono::seconds(5)) == 0; };
    ASSERT_TRUE(destroy());
    ASSERT_TRUE(WaitFor(asking, std::chrono::seconds(15))) << "destroying the window did not bring the exit question";
    EXPECT_TRUE(xvfbdriving::SaveDisplayPng(std::string(VM_TEST_OUTPUT_DIR) + "/window-destroyed-question.png", 0, 0,
                                            kWidth, kHeight));
    EXPECT_FALSE(ended()) << "it ended without asking";
    ASSERT_TRUE(repeatUntil([&] { ASSERT_TRUE(Click(no)); }, [&] { return !asking(); })) << "\"No\" was not taken";
    EXPECT_FALSE(ended()) << "\"No\" keeps it running";
    const std::string destroyed = window;
    ASSERT_TRUE(WaitFor([&] { return (window = windowByName()) != destroyed && !window.empty(); },
                        std::chrono::seconds(10)))
        << "its new window is not found by its name";

    // Destroyed again, and "Yes" ends it as the close button does.
    ASSERT_TRUE(destroy());
    ASSERT_TRUE(WaitFor(asking, std::chrono::seconds(15)));
    EXPECT_TRUE(repeatUntil([&] { ASSERT_TRUE(Click(yes)); }, ended)) << "\"Yes\" did not end it";
    EXPECT_EQ(status, 0) << "\"Yes\" ends it";
    if (status >= 0)
        program.pid = 0;
    EXPECT_FALSE(fs::exists(program.folder.Path() / "Temp")) << "the exit steps ran";
}

// The display goes away under the running program (its X server ends),
// then SIGTERM comes: the program ends with a message and status 1, its
// threads joined or let go on the way out (no abnormal end).
TEST(ProgramStartTest, ADisplayThatGoesAwayEndsItWithAMessageAndStatusOne)
{
    TempFolder errorsFolder("vidmeld-errors");
    const fs::path errorsFile = errorsFolder.Path() / "stderr.txt";
    const int errors = ::open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errors, 0);
    ProgramOnDisplay program(false, errors);
    ::close(errors);
    ASSERT_TRUE(program.ready) << "Xvfb could not start";
    ASSERT_TRUE(program.MainWindowShown());
    // The test's own connection goes first, so that only the program sees
    // the display go.
    CloseX11Grab();
    ASSERT_EQ(EndTool(program.display.Pid()), 0) << "the X server ended";
    // It ends by itself once it notices; should it still run after a while,
    // SIGTERM comes too.
    int raw = 0;
    const bool ended = WaitFor([&] { return waitpid(program.pid, &raw, WNOHANG) == program.pid; },
                               std::chrono::seconds(10));
    const int status = ended ? (WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw)) : program.Terminate();
    program.pid = 0;
    EXPECT_EQ(status, 1) << (ended ? "ended by itself" : "ended on SIGTERM");
    std::ifstream in(errorsFile);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("vidmeld: the display went away"), std::string::npos) << said;
    EXPECT_EQ(said.find("terminate called"), std::string::npos) << said;
}

TEST(ProgramStartTest, TheSignalOfAFileGrownPastItsLimitDoesNotEndIt)
{
    ProgramOnDisplay program(false);
    ASSERT_TRUE(program.ready);
    ASSERT_TRUE(program.MainWindowShown());
    // What the kernel sends a process whose write passes RLIMIT_FSIZE.
    kill(program.pid, SIGXFSZ);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0) << "the program ended";
    EXPECT_EQ(program.Terminate(), 0);
}

TEST(ProgramStartTest, WithoutADisplayItSaysWhyAndFails)
{
    TempFolder folder;
    CopyProgram(folder.Path());
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Killed after 20 s should it ever run on without a display.
    const ToolOutput out =
        RunToolCapturing({"timeout", "-s", "KILL", "20", (folder.Path() / "vidmeld").string()}, STDERR_FILENO);
    EXPECT_NE(out.status, 0);
    EXPECT_NE(out.text.find("no display"), std::string::npos) << out.text;
    EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '\n'), 1) << "one line";
}

// The internet library and the thirty it needs (TLS, Kerberos, LDAP ...)
// are loaded on the first transfer, not by every start.
TEST(ProgramStartTest, ItStartsWithoutLoadingTheInternetLibrary)
{
    TempFolder folder;
    CopyProgram(folder.Path());
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const ToolOutput out = RunToolCapturing(
        {"env", "LD_DEBUG=libs", "timeout", "-s", "KILL", "20", (folder.Path() / "vidmeld").string()}, STDERR_FILENO);
    EXPECT_NE(out.text.find("libSDL2"), std::string::npos) << "the loader's list of libraries was read";
    EXPECT_EQ(out.text.find("libcurl"), std::string::npos);
}

// The program finds its data through names that ignore case: a folder of the
// program folder holding two names that differ only in case would hide one
// of them (the samples of "\datas\samples" once sat in "Datas" beside a
// "datas" of profiles, and the clip bin started empty).
TEST(ProgramFolderTest, NoFolderHoldsTwoNamesDifferingOnlyInCase)
{
    namespace fs = std::filesystem;
    auto expectDistinct = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& inside : fs::directory_iterator(folder)) {
            std::string name = inside.path().filename().string();
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << folder;
    };
    expectDistinct(VM_PROGRAM_DIR);
    for (const auto& entry : fs::recursive_directory_iterator(VM_PROGRAM_DIR))
        if (entry.is_directory())
            expectDistinct(entry.path());
}

namespace {

// The X windows named so on the display, by xdotool.
std::vector<std::string> WindowsNamed(const std::string& pattern)
{
    const ToolOutput found =
        RunToolCapturing({"xdotool", "search", "--name", pattern}, STDOUT_FILENO, std::chrono::seconds(5));
    std::vector<std::string> windows;
    for (size_t at = 0, end; found.status == 0 && (end = found.text.find('\n', at)) != std::string::npos; at = end + 1)
        windows.push_back(found.text.substr(at, end - at));
    return windows;
}

// The window an X window is transient for (xprop's WM_TRANSIENT_FOR), as a
// decimal id; empty when it is not set.
std::string TransientFor(const std::string& window)
{
    const ToolOutput said = RunToolCapturing({"xprop", "-id", window, "WM_TRANSIENT_FOR"}, STDOUT_FILENO,
                                             std::chrono::seconds(5));
    const size_t hex = said.text.find("# 0x");
    if (said.status != 0 || hex == std::string::npos)
        return {};
    return std::to_string(std::stoul(said.text.substr(hex + 2), nullptr, 16));
}

} // namespace

// The exit question's window carries its caption's title (the program's
// name, as its caption shows it) and belongs to the main window (transient
// for it), so that a window manager lists no nameless second window.
TEST(ProgramXvfbTest, TheExitQuestionIsNamedAsItsCaptionAndBelongsToTheMainWindow)
{
    CQorEditorApp app;
    app.m_strWindowTitle = "Vidmeld";
    const CPoint yes = ButtonCentre([](DialogDriver& dialogs, WindowTestDriver&, CPoint* centre) {
        dialogs.AnswerDialog(IDD_TIPDLG).Do([&](HWND d) { *centre = CentreOf(d, IDC_TIP_OK); }).Press(IDC_TIP_OK);
        AfxMessageBox("Are you sure to exit this software?", MB_YESNO);
    });
    ASSERT_GT(yes.x, 0);
    ProgramOnDisplay program;
    ASSERT_TRUE(program.ready) << "Xvfb could not start";
    ASSERT_TRUE(program.MainWindowShown());
    std::vector<std::string> named;
    ASSERT_TRUE(WaitFor([&] { return (named = WindowsNamed("^Vidmeld$")).size() == 1; }, std::chrono::seconds(10)))
        << "the main window is not named";
    const std::string mainWindow = named.front();

    // The close button brings the question (a click while the window is
    // still busy starting is lost, so it is clicked again).
    const int underYes = GreyAt(yes.x, yes.y);
    bool asking = false;
    for (int attempt = 0; attempt < 6 && !asking; ++attempt) {
        ASSERT_TRUE(Click(CPoint(kWidth - 12, 12)));
        asking = WaitFor([&] { return GreyAt(yes.x, yes.y) != underYes; }, std::chrono::seconds(5));
    }
    ASSERT_TRUE(asking) << "the exit question did not show";
    ASSERT_TRUE(WaitFor([&] { return (named = WindowsNamed("^Vidmeld$")).size() == 2; }, std::chrono::seconds(10)))
        << "the question's window is not named as its caption";
    const std::string question = named.front() == mainWindow ? named.back() : named.front();
    EXPECT_EQ(TransientFor(question), mainWindow) << "the question belongs to the main window";
    EXPECT_NE(TransientFor(mainWindow), question);
    EXPECT_EQ(program.Terminate(), 0);
}

// SIGTERM comes as the X server ends (a desktop session closing): at the
// language chooser of a first start and with the main window, several
// times each, the program ends within a generous bound every time (a wait
// for the gone display's answer would hang it).
TEST(ProgramXvfbTest, SigtermAsTheDisplayEndsEndsItEveryTime)
{
    CQorEditorApp app;
    app.m_strWindowTitle = "Vidmeld";
    const CPoint ok = ButtonCentre([](DialogDriver& dialogs, WindowTestDriver&, CPoint* centre) {
        CLangSelDlg chooser(nullptr);
        dialogs.AnswerDialog(IDD_LANGSEL).Do([&](HWND d) { *centre = CentreOf(d, IDOK); }).Press(IDOK);
        chooser.DoModal();
    });
    ASSERT_GT(ok.x, 0);
    for (const bool chooser : {true, false})
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(std::string(chooser ? "at the chooser" : "with the main window") + ", run " +
                         std::to_string(run + 1));
            ProgramOnDisplay program(chooser);
            ASSERT_TRUE(program.ready) << "Xvfb could not start";
            if (chooser)
                ASSERT_TRUE(WaitFor([&] { return GreyAt(ok.x, ok.y - 40) != program.desktop; },
                                    std::chrono::seconds(20)))
                    << "the chooser did not show";
            else
                ASSERT_TRUE(program.MainWindowShown());
            // The test's own connection goes first: only the program sees
            // the display go.
            CloseX11Grab();
            kill(program.pid, SIGTERM);
            kill(program.display.Pid(), SIGTERM);
            const int status = WaitForToolWithin(program.pid, std::chrono::seconds(20));
            program.pid = 0;
            EXPECT_NE(status, kToolTimedOut) << "it did not end";
            EXPECT_TRUE(status == 0 || status == 1) << "ended with " << status;
        }
}
