// Driving the built program as a separate process on a private X display:
// a copy of its program folder, its start and end, the screen it shows
// (grabbed, compared by area, written as numbered PNGs) and clicks that are
// tried again while the screen does not answer, as a user clicks again.
#pragma once

#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/X11Grab.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/XvfbDriving.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

namespace programdriving {

namespace fs = std::filesystem;

// The built program folder copied whole, the language already chosen.
inline fs::path CopyProgramFolder(const fs::path& built, const fs::path& to)
{
    fs::create_directories(to);
    fs::copy(built, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const CString settings = CString((to / "LogConfig.dat").string());
    CQorEditorApp::WriteDefaultSettings(settings);
    WriteIniInt(settings, "LogConfig", "ShowLangSel", 0);
    return to / "vidmeld";
}

// True once done() holds, polled every 20 ms for at most `limit` (the
// screen's polls grab only the area they look at, so a fast poll costs the
// program under test little).
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The X screen of a given size, as 32-bit blue, green, red rows.
class Screen {
public:
    Screen(int width, int height) : m_width(width), m_height(height) {}
    std::vector<BYTE> Grab() const
    {
        std::vector<BYTE> bits(size_t(m_width) * m_height * 4);
        if (!GrabX11Screen(bits.data(), m_width, m_height, m_width * 4))
            bits.clear();
        return bits;
    }
    // The red, green and blue of a pixel as 0xRRGGBB (-1 when not grabbed).
    int ColourAt(int x, int y) const
    {
        std::vector<BYTE> bits(4);
        if (!GrabX11Area(x, y, bits.data(), 1, 1, 4))
            return -1;
        return (bits[2] << 16) | (bits[1] << 8) | bits[0];
    }
    // A digest of an area's pixels: equal areas give equal digests.
    uint64_t Digest(const RECT& r) const
    {
        uint64_t hash = 1469598103934665603ull;
        for (BYTE byte : GrabArea(r)) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
        return hash;
    }
    // How many pixels of an area (as 0xRRGGBB) satisfy `counted`.
    int CountPixels(const RECT& r, const std::function<bool(int)>& counted) const
    {
        const std::vector<BYTE> bits = GrabArea(r);
        int count = 0;
        for (size_t i = 0; i + 3 < bits.size(); i += 4)
            count += counted((bits[i + 2] << 16) | (bits[i + 1] << 8) | bits[i]) ? 1 : 0;
        return count;
    }
    // A predicate: the area differs from what it shows now.
    std::function<bool()> Changes(const RECT& r) const
    {
        const uint64_t before = Digest(r);
        return [this, r, before] { return Digest(r) != before; };
    }
    bool SavePng(const std::string& path) const
    {
        const std::vector<BYTE> bits = Grab();
        return !bits.empty() && SavePicturePng(xvfbdriving::PictureOfBgr(bits, m_width, m_height), path.c_str());
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    // An area's pixels clipped to the screen, as 32-bit rows (empty when
    // it could not be grabbed).
    std::vector<BYTE> GrabArea(const RECT& r) const
    {
        const int left = std::max<int>(0, r.left), top = std::max<int>(0, r.top);
        const int width = std::min<int>(m_width, r.right) - left, height = std::min<int>(m_height, r.bottom) - top;
        if (width <= 0 || height <= 0)
            return {};
        std::vector<BYTE> bits(size_t(width) * height * 4);
        if (!GrabX11Area(left, top, bits.data(), width, height, width * 4))
            bits.clear();
        return bits;
    }

    int m_width, m_height;
};

// True once an area has shown nothing new for `quiet` (polled every 40 ms),
// for at most `limit`: typed text has landed. A blinking caret only brings
// back one of the two pictures seen last, which is nothing new.
inline bool WaitForTyped(const Screen& screen, const RECT& area, std::chrono::milliseconds quiet,
                         std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    uint64_t shown = screen.Digest(area), before = shown;
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const uint64_t now = screen.Digest(area);
        if (now != shown && now != before)
            since = std::chrono::steady_clock::now();
        if (now != shown) {
            before = shown;
            shown = now;
        }
        if (std::chrono::steady_clock::now() - since >= quiet)
            return true;
    }
    return false;
}

// xdotool steps run to their end.
using xvfbdriving::Send;

// A click (or `count` clicks) at a point, tried again while done() does not
// hold within `each`: a click the program missed is repeated as a user
// would. False when done() never held.
inline bool ClickUntil(int x, int y, const std::function<bool()>& done, int tries = 4,
                       std::chrono::milliseconds each = std::chrono::milliseconds(4000), int count = 1)
{
    for (int attempt = 0; attempt < tries; ++attempt) {
        Send({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.05", "click", "--repeat",
            std::to_string(count), "--delay", "80", "1"});
        if (WaitFor(done, each))
            return true;
    }
    return false;
}

// A press at one point, moves in steps and a release at another.
inline bool Drag(int fromX, int fromY, int toX, int toY)
{
    std::vector<std::string> steps{"mousemove", std::to_string(fromX), std::to_string(fromY), "sleep", "0.05",
                                   "mousedown", "1"};
    for (int i = 1; i <= 5; ++i)
        for (const std::string& step :
             {std::string("sleep"), std::string("0.05"), std::string("mousemove"),
              std::to_string(fromX + (toX - fromX) * i / 5), std::to_string(fromY + (toY - fromY) * i / 5)})
            steps.push_back(step);
    for (const char* step : {"sleep", "0.05", "mouseup", "1"})
        steps.push_back(step);
    return Send(steps);
}

// The program started from its folder; 0 when it could not start.
inline pid_t StartProgram(const fs::path& program)
{
    return testfiles::SpawnTool({program.string()}, true);
}

// Waits for a started program to end by itself: its exit status, or -1
// (it is killed) when it has not ended within `limit`.
inline int WaitForProgramEnd(pid_t pid, std::chrono::milliseconds limit)
{
    const int status = testfiles::WaitForToolWithin(pid, limit);
    return status == testfiles::kToolTimedOut ? -1 : status;
}

} // namespace programdriving

namespace programdriving {

// A walk's screen on the 1280 x 800 display of the walks: numbered
// screenshots in its folder of build/Vidmeld/roads/ (and one of the screen
// at a failure), the main window's arrival, the open and save dialogs
// answered by a typed path and the program's message boxes seen and closed.
class WalkScreen {
public:
    static constexpr RECT kMessageBox{503, 320, 777, 481};
    static constexpr int kDialogCaption = 0x0A246A; // the open and save dialogs' caption

    // `failed` tells at the walk's end whether it failed (a test passes
    // its framework's HasFailure).
    explicit WalkScreen(const std::string& shotsFolder, std::function<bool()> failed = {})
        : m_screen(1280, 800), m_failed(std::move(failed))
    {
        m_shots = fs::path(VM_TEST_OUTPUT_DIR) / "roads" / shotsFolder;
        fs::remove_all(m_shots);
        fs::create_directories(m_shots);
    }
    ~WalkScreen()
    {
        if (m_failed && m_failed())
            Shot("failed");
    }
    const Screen& Display() const { return m_screen; }
    const fs::path& ShotsFolder() const { return m_shots; }

    void Shot(const std::string& what)
    {
        char name[96];
        std::snprintf(name, sizeof name, "%02d-%s.png", ++m_shotNumber, what.c_str());
        m_screen.SavePng((m_shots / name).string());
    }
    // The main window up: the clip bin's panel grey in the left column.
    bool MainWindowShown(std::chrono::milliseconds limit = std::chrono::milliseconds(40000)) const
    {
        return WaitFor([this] { return m_screen.ColourAt(98, 115) == 0xA2A2A2; }, limit);
    }
    bool FileDialogShown(std::chrono::milliseconds limit = std::chrono::milliseconds(4000)) const
    {
        return WaitFor([this] { return m_screen.ColourAt(600, 255) == kDialogCaption; }, limit);
    }
    // True once an area shows the same pixels 150 ms apart (at most `limit`):
    // the program has drawn what it was given.
    bool Settled(const RECT& area, std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        uint64_t last = m_screen.Digest(area);
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const uint64_t now = m_screen.Digest(area);
            if (now == last)
                return true;
            last = now;
        }
        return false;
    }
    // A path typed into the open or save dialog, once it is drawn whole,
    // and confirmed by its button once the name is drawn.
    bool AnswerFileDialog(const std::string& path)
    {
        constexpr RECT kWholeDialog{428, 243, 852, 557}, kNameField{500, 490, 780, 514};
        if (!FileDialogShown(std::chrono::milliseconds(15000)) || !Settled(kWholeDialog))
            return false;
        Send({"mousemove", "639", "502", "click", "1", "sleep", "0.1", "type", "--delay", "1", path});
        WaitForTyped(m_screen, kNameField, std::chrono::milliseconds(150), std::chrono::milliseconds(15000));
        return ClickUntil(804, 502, [this] { return m_screen.ColourAt(600, 255) != kDialogCaption; });
    }
    // A message box shown within `limit` after `before` was taken (the
    // box's area as it was before the step that should bring it).
    bool MessageShown(const std::function<bool()>& boxAreaChanged,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(20000))
    {
        if (!WaitFor(boxAreaChanged, limit))
            return false;
        // The box draws its caption a moment after its frame.
        Settled(kMessageBox);
        m_boxCaption = m_screen.ColourAt(520, 340);
        return true;
    }
    // The shown box's button at x (its "Ok", or "Yes" / "No") clicked
    // until the box goes.
    bool CloseMessage(int x = 640)
    {
        return ClickUntil(x, 459, [this] { return m_screen.ColourAt(520, 340) != m_boxCaption; });
    }

private:
    Screen m_screen;
    std::function<bool()> m_failed;
    fs::path m_shots;
    int m_shotNumber = 0;
    int m_boxCaption = -1;
};

} // namespace programdriving
