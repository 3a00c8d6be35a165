// The clipboard while the windows are presented on a real X display (a
// private Xvfb): text copied here is what xclip reads from the display's
// clipboard, text another program put there is what we paste, and a later
// copy of ours (on any thread) takes the display's clipboard back.
#include "Platform/Kernel/WinStream.h"
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/Presentation.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

// Presents and takes display events until done() or the limit.
template <typename Done>
bool PumpDisplayUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        PresentNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

bool CopyTextHere(const char* text)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    const size_t size = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    const bool set = SetClipboardData(CF_TEXT, block) != nullptr;
    CloseClipboard();
    return set;
}

std::string PasteTextHere()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

// What xclip reads from the display's clipboard; our side answers it from
// its display events meanwhile.
std::string ReadWithXclip()
{
    std::atomic<bool> done{false};
    testfiles::ToolOutput output;
    std::thread reader([&] {
        output = testfiles::RunToolCapturing({"xclip", "-o", "-selection", "clipboard"}, STDOUT_FILENO,
                                             std::chrono::seconds(10));
        done = true;
    });
    PumpDisplayUntil([&] { return done.load(); }, std::chrono::seconds(15));
    reader.join();
    EXPECT_EQ(output.status, 0);
    return output.text;
}

} // namespace

TEST(DisplayClipboardTest, TextGoesBothWaysWithTheDisplaysClipboard)
{
    testfiles::XvfbDisplay display(320, 240);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    std::string why;
    ASSERT_TRUE(StartPresentation(&why)) << why;

    ASSERT_TRUE(CopyTextHere("x\ty\r\n1\t2\r\n"));
    EXPECT_EQ(ReadWithXclip(), "x\ty\n1\t2\n") << "lines end in LF on the display";
    EXPECT_EQ(PasteTextHere(), "x\ty\r\n1\t2\r\n") << "our own text comes back as it was";

    // Another program takes the display's clipboard: its text is ours to paste.
    testfiles::TempFolder folder;
    const std::string source = (folder.Path() / "outside.txt").string();
    std::ofstream(source, std::ios::binary) << "from outside\nsecond line";
    const pid_t owner = testfiles::SpawnTool({"xclip", "-quiet", "-i", "-selection", "clipboard", source}, true);
    ASSERT_NE(owner, 0);
    std::string pasted;
    EXPECT_TRUE(PumpDisplayUntil([&] {
        pasted = PasteTextHere();
        return pasted != "x\ty\r\n1\t2\r\n";
    }));
    EXPECT_EQ(pasted, "from outside\r\nsecond line");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));

    // A copy of ours takes the display's clipboard back, also one made on a
    // thread that does not present: it reaches the display once the
    // presenting thread looks.
    ASSERT_TRUE(CopyTextHere("ours again"));
    EXPECT_EQ(ReadWithXclip(), "ours again");
    testfiles::EndTool(owner);
    std::thread worker([] { EXPECT_TRUE(CopyTextHere("from a worker")); });
    worker.join();
    EXPECT_EQ(PasteTextHere(), "from a worker");
    EXPECT_EQ(ReadWithXclip(), "from a worker");

    StopPresentationAndCloseDisplay();
    // Without the display the clipboard is our own again.
    ASSERT_TRUE(CopyTextHere("headless"));
    EXPECT_EQ(PasteTextHere(), "headless");
}
