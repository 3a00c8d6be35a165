/*
 * Exercises the process helpers against real child processes, scripts and windows: starting,
 * finding and killing programs, opening documents, waiting while messages are pumped, and running
 * a tool with redirected streams. The fixture gives its tests a temporary folder, a uniquely named
 * copy of sleep to search for and a script that writes down its arguments. Tests of waiting loops
 * install a virtual clock, so elapsed times can be compared exactly, while child processes go on
 * living in real time. Messages reach the checks through two globals that the window procedure
 * fills and calls. The later tests stand outside the fixture and make what they need themselves.
 */
#include "ReUse/ProcessManager.h"
#include "ReUse/tests/HostFiles.h"

#include "Platform/Kernel/WinClock.h"
#include "Platform/Kernel/WinSync.h"
#include "Platform/Window/WinUser.h"
#include "tests/support/TestWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sstream>
#include <thread>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The stream is a temporary, closed at the end of its statement. That has to come before the
// script is run, since Linux refuses to execute a file that is still open for writing. The body
// goes in as it is, so any quoting is the caller's task.
void WriteScript(const fs::path& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// Waits (real time) for a file that a started program writes.
std::string WaitForText(const fs::path& path)
{
    // Up to 500 looks 10 ms apart, about 5 seconds. After that the text comes back empty and the
    // caller's comparison fails.
    for (int i = 0; i < 500 && ReadHost(path).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadHost(path);
}

// A top-level window of the calling thread that records the messages
// dispatched to it and runs a test's action on each.
std::vector<UINT> g_dispatched;
// Actions capture a test's locals by reference, so the fixture clears this before and after each
// of its tests.
std::function<void()> g_onDispatch;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND || message == WM_USER - 1 || message == WM_USER) {
        // Recorded before the action runs, so an action that tests for a size of 3 acts during the
        // third message.
        g_dispatched.push_back(message);
        if (g_onDispatch)
            g_onDispatch();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateRecordingWindow(const char* title)
{
    return testwindows::CreatePopup("ProcessManagerTestWindow", RecordingProc, title);
}

// Whether a message of the identifier still waits in this thread's queue.
bool Queued(UINT message)
{
    MSG msg;
    // Passing the same identifier twice limits the look to that one message, and PM_NOREMOVE
    // leaves it in the queue.
    return PeekMessageA(&msg, nullptr, message, message, PM_NOREMOVE) != FALSE;
}

// Posted messages are taken out but not dispatched, so they add nothing to g_dispatched.
void DrainQueue()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// The process id in the folder and program names keeps test programs that run side by side from
// finding or killing each other's sleepers.
class ProcessManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("processmanager_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        sleeperName = "pmsleep_" + std::to_string(::getpid());
        fs::copy_file("/bin/sleep", dir / sleeperName);
        // Writes each argument followed by a bar, which shows where one argument ends and the next
        // begins.
        WriteScript(dir / "writer", "printf '%s|' \"$@\" > '" + (dir / "written.out").string() + "'");
        g_dispatched.clear();
        g_onDispatch = nullptr;
    }
    void TearDown() override
    {
        // Sleepers go first: one left running would be found by name and would hold its file in
        // the folder removed below.
        KillProcessesByName(sleeperName.c_str());
        g_onDispatch = nullptr;
        SetPlatformClock(nullptr);
        DrainQueue();
        SetDocumentOpener(nullptr);
        fs::remove_all(dir);
    }
    // The program path is quoted, so a blank in the temporary folder's name does not split it. Ten
    // seconds bound the life of a sleeper nobody kills.
    CString SleeperCommand() const { return CString(QuoteWindowsArgument((dir / sleeperName).string())) + " 10"; }

    fs::path dir;
    std::string sleeperName;
};

} // namespace

TEST_F(ProcessManagerTest, RunCommandLineStartsAndReturnsAtOnce)
{
    // A program that does not exist is reported at the start itself.
    EXPECT_FALSE(RunCommandLine(CString((dir / "missing").c_str()) + " x", FALSE));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(RunCommandLine(SleeperCommand(), FALSE));
    // The sleeper runs for 10 seconds, so returning within 5 shows that its end was not awaited.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(IsProcessRunning(sleeperName.c_str()));
    // Metacharacters stay inside their argument.
    EXPECT_TRUE(RunCommandLine(CString((dir / "writer").c_str()) + " \"a;rm -rf x\" b|c", TRUE));
    EXPECT_EQ(WaitForText(dir / "written.out"), "a;rm -rf x|b|c|");
}

TEST_F(ProcessManagerTest, ProcessSearchByNameIgnoresCaseAndExe)
{
    CString upper(sleeperName.c_str());
    upper.MakeUpper();
    EXPECT_FALSE(IsProcessRunning(upper));
    // 0 is the answer for no such process.
    EXPECT_EQ(FindProcessByName(upper), 0u);

    ASSERT_TRUE(RunCommandLine(SleeperCommand(), FALSE));
    // Taken while only one copy runs, so the id is certain to be that copy's. It is the one killed
    // below.
    DWORD first = FindProcessByName(upper);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(GetProcessIdByName(upper), first);
    EXPECT_TRUE(IsProcessRunning(upper + ".EXE"));
    EXPECT_FALSE(IsRunningMoreThanOnce(upper));

    ASSERT_TRUE(RunCommandLine(SleeperCommand(), FALSE));
    EXPECT_TRUE(IsRunningMoreThanOnce(upper));

    KillProcessById(first);
    // Neither 0 nor the caller's own id may do anything. To POSIX kill, 0 would mean the whole
    // process group, this test included.
    KillProcessById(0);
    KillProcessById(GetCurrentProcessId());   // never this process
    // KillProcessById does not promise that the process has gone when it returns, so this looks
    // again for up to a second.
    for (int i = 0; i < 200 && IsRunningMoreThanOnce(upper); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(IsRunningMoreThanOnce(upper));
    EXPECT_TRUE(IsProcessRunning(upper));

    // One copy is still running here, yet the result is 0, so it is not the number killed. The
    // process has gone by the time the call returns, and no loop is needed.
    EXPECT_EQ(KillProcessesByName(upper), 0);
    EXPECT_FALSE(IsProcessRunning(upper));
}

// Only the direct start of a program without arguments answers TRUE. The later steps answer FALSE
// even when they work, so the files written by the scripts are the proof.
TEST_F(ProcessManagerTest, OpenProgramOrDocumentFallbackChain)
{
    WriteScript(dir / "opener", "printf '%s|' \"$@\" > '" + (dir / "opened.out").string() + "'");
    SetDocumentOpener((dir / "opener").c_str());
    std::string writer = (dir / "writer").string();

    // An executable alone starts at the first step.
    EXPECT_TRUE(OpenProgramOrDocument(writer.c_str(), nullptr, FALSE));
    // With no arguments, printf uses its format once with an empty text, which leaves a lone bar.
    EXPECT_EQ(WaitForText(dir / "written.out"), "|");
    // The old text has to go, or the next wait would be satisfied by it at once.
    fs::remove(dir / "written.out");

    // With arguments it starts through ShellExecute and reports FALSE.
    EXPECT_FALSE(OpenProgramOrDocument(writer.c_str(), "one \"two words\"", TRUE));
    EXPECT_EQ(WaitForText(dir / "written.out"), "one|two words|");

    // Documents and addresses go to the opener.
    std::ofstream(dir / "page.html") << "<p>";
    EXPECT_FALSE(OpenProgramOrDocument((dir / "page.html").c_str(), nullptr, TRUE));
    EXPECT_EQ(WaitForText(dir / "opened.out"), (dir / "page.html").string() + "|");
    fs::remove(dir / "opened.out");
    EXPECT_FALSE(OpenProgramOrDocument("https://example.org/?q=a;b", nullptr, TRUE));
    EXPECT_EQ(WaitForText(dir / "opened.out"), "https://example.org/?q=a;b|");

    // FALSE is also the answer for a document that was opened, so callers cannot recognise a
    // failure by it.
    EXPECT_FALSE(OpenProgramOrDocument((dir / "missing.doc").c_str(), "x", TRUE));
    EXPECT_FALSE(OpenProgramOrDocument(nullptr, nullptr, TRUE));
}

TEST_F(ProcessManagerTest, WaitingLoopsCountFiftyMillisecondStepsAndPump)
{
    VirtualClock clock;
    SetPlatformClock(&clock);
    HWND window = CreateRecordingWindow("Waiting");
    ASSERT_NE(window, nullptr);

    // Each pass dispatches one waiting message below WM_USER: enough are
    // posted that the number dispatched counts the passes.
    struct Case {
        // Set, it ends the loop after its first dispatch and before any waiting: one pass, 0 ms.
        BOOL stop;
        // A limit of zero or less still costs one full pass of 50 ms.
        int milliseconds;
        BOOL result;
        size_t passes;
        // Whole steps only, so limits are rounded up: 220 ms take 5 passes, 250 ms.
        uint64_t elapsed;
    } cases[] = {
        {TRUE, 1000, TRUE, 1, 0},
        {FALSE, 0, FALSE, 1, 50},
        {FALSE, -5, FALSE, 1, 50},
        {FALSE, 200, FALSE, 4, 200},
        {FALSE, 220, FALSE, 5, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        g_dispatched.clear();
        // Eight messages exceed the longest case's 5 passes, so the queue cannot run dry and
        // falsify the count.
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(PostMessageA(window, WM_COMMAND, i, 0));
        uint64_t start = clock.NowMs();
        EXPECT_EQ(PumpMessagesFor(c.stop, c.milliseconds), c.result);
        EXPECT_EQ(g_dispatched.size(), c.passes);
        EXPECT_EQ(clock.NowMs() - start, c.elapsed);
        // Messages left from this case would be dispatched and counted in the next one.
        DrainQueue();
    }

    // 1024 (WM_USER), the first of the program's own messages, stays queued
    // while 1023 is dispatched.
    g_dispatched.clear();
    // Posted first on purpose: the later message overtakes it, so the choice is made by identifier
    // and not by order.
    ASSERT_TRUE(PostMessageA(window, WM_USER, 0, 0));
    ASSERT_TRUE(PostMessageA(window, WM_USER - 1, 0, 0));
    EXPECT_FALSE(PumpMessagesFor(FALSE, 200));
    EXPECT_EQ(g_dispatched, std::vector<UINT>{WM_USER - 1});
    EXPECT_TRUE(Queued(WM_USER));
    DrainQueue();

    // The file reaches its size during the third pass's dispatch.
    std::string path = (dir / "grows.dat").string();
    g_dispatched.clear();
    for (int i = 0; i < 8; ++i)
        PostMessageA(window, WM_COMMAND, i, 0);
    g_onDispatch = [&] {
        if (g_dispatched.size() == 3)
            std::ofstream(path) << "0123456789";
    };
    uint64_t start = clock.NowMs();
    EXPECT_TRUE(WaitForFileSize(path.c_str(), 10, 1000));
    // Two passes find no file and wait 50 ms each; the third dispatches, finds 10 bytes and
    // returns without waiting.
    EXPECT_EQ(clock.NowMs() - start, 100u);
    start = clock.NowMs();
    // The file stays at 10 bytes, so the full limit of 300 ms passes.
    EXPECT_FALSE(WaitForFileSize(path.c_str(), 11, 300));
    EXPECT_EQ(clock.NowMs() - start, 300u);
    DrainQueue();

    // An object signalled by a dispatched message ends the wait.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_dispatched.clear();
    for (int i = 0; i < 4; ++i)
        PostMessageA(window, WM_COMMAND, i, 0);
    g_onDispatch = [&] {
        if (g_dispatched.size() == 2)
            SetEvent(event);
    };
    EXPECT_TRUE(WaitForObjectPumping(event));
    // Four were posted and two dispatched: the object is looked at after each message, and the
    // rest stay queued.
    EXPECT_EQ(g_dispatched.size(), 2u);
    CloseHandle(event);
    EXPECT_TRUE(WaitForObjectPumping(event));   // closed: not waitable
    g_onDispatch = nullptr;
    DestroyWindow(window);
}

TEST_F(ProcessManagerTest, WaitWhileProcessRunning)
{
    VirtualClock clock;
    SetPlatformClock(&clock);
    // With no such process the wait succeeds at once, without a single step of the clock.
    EXPECT_TRUE(WaitWhileProcessRunning(sleeperName.c_str(), 1000));
    EXPECT_EQ(clock.NowMs(), 0u);

    ASSERT_TRUE(RunCommandLine(SleeperCommand(), FALSE));
    // The limit runs in virtual time and is over almost immediately, long before the sleeper's 10
    // real seconds.
    EXPECT_FALSE(WaitWhileProcessRunning(sleeperName.c_str(), 1000));
    EXPECT_EQ(clock.NowMs(), 1000u);

    // No limit: it returns only once the process has gone.
    std::thread killer([&] {
        // The killer sleeps in real time, so the wait has normally begun when the process ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        KillProcessesByName(sleeperName.c_str());
    });
    EXPECT_TRUE(WaitWhileProcessRunning(sleeperName.c_str(), 0));
    killer.join();
}

// Names are matched without regard to case and the Windows ending, and a null name means the
// program itself. The expected path comes from the kernel's link to the running file.
TEST(ProcessManagerModules, ModulePathsOfTheProgramAndLoadedLibraries)
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    // readlink adds no terminating zero, so the length it returned has to bound the text.
    std::string program(self, length);
    std::string programFile = program.substr(program.rfind('/') + 1);
    for (const char* name : {static_cast<const char*>(nullptr), programFile.c_str()})
        EXPECT_EQ(GetModulePath(name), CString(program));
    CString upperExe = CString(programFile.c_str()) + ".EXE";
    upperExe.MakeUpper();
    EXPECT_EQ(GetModulePath(upperExe), CString(program));

    // The Windows-style name C.DLL finds the loaded C library, and its full file name leads to the
    // same path.
    CString libc = GetModulePath("C.DLL");
    EXPECT_NE(libc.Find("libc.so"), -1) << libc.GetString();
    EXPECT_EQ(GetModulePath("libc.so.6"), libc);
    EXPECT_EQ(GetModulePath("nosuchmodule.dll"), CString());
}

TEST(ProcessManagerWindows, HungWindowGivesItsProcessAndALiveOneZero)
{
    // A window of another thread that answers while its thread pumps and
    // stops answering while the thread is stuck.
    std::atomic<bool> stuck{false};
    // The owner's acknowledgement. Without it the hung check could run while the owner is still in
    // a last round of pumping and get an answer.
    std::atomic<bool> isStuck{false}; // the owner has stopped pumping
    std::atomic<bool> quit{false};
    // A window belongs to the thread that creates it, so the owner makes it and hands it over
    // here.
    std::promise<HWND> created;
    std::thread owner([&] {
        HWND window = CreateRecordingWindow("Watched window");
        created.set_value(window);
        while (!quit) {
            MSG msg;
            // Read once for each round, so what is reported and what is done agree even if the
            // flag changes in between.
            isStuck = stuck.load();
            if (!isStuck) {
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Only the thread that created a window can destroy it.
        DestroyWindow(window);
    });
    HWND window = created.get_future().get();
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(FindHungWindowProcess("Watched window", 5000), 0u);
    EXPECT_EQ(FindHungWindowProcess("No such window", 100), 0u);
    stuck = true;
    while (!isStuck)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The window belongs to another thread of this same process, hence the own id.
    EXPECT_EQ(FindHungWindowProcess("Watched window", 100), GetCurrentProcessId());
    stuck = false;
    EXPECT_EQ(FindHungWindowProcess("Watched window", 5000), 0u);
    quit = true;
    owner.join();
    EXPECT_EQ(FindHungWindowProcess("Watched window", 100), 0u);   // gone with its thread
}

// The folder name holds a blank, a semicolon and a shell command. If a shell ever saw the path or
// the arguments, a file called x would appear.
TEST(ProcessManagerProgramRun, RedirectsWaitsReportsStatusAndKillsAStall)
{
    const fs::path dir = fs::temp_directory_path() / ("progrun_" + std::to_string(::getpid())) / "a b;$(touch x)";
    fs::create_directories(dir / "tools");
    // Uses all three streams: arguments to the error stream, which ends up in the log, sorted
    // input to the output, and an exit status other than 0.
    WriteScript(dir / "tools" / "sorter", "printf '%s|' \"$@\" >&2; sort; exit 3");
    WriteScript(dir / "tools" / "stall", "sleep 20");
    std::ofstream(dir / "in.txt") << "b\na\n";

    ProgramRun run;
    run.program = FindToolProgram(CString((dir / "tools").c_str()), "sorter.exe");
    // The .exe ending is dropped when the folder holds the bare name, and the two are joined with
    // a backslash.
    ASSERT_EQ(std::string(run.program.GetString()), (dir / "tools").string() + "\\sorter");
    run.arguments = {"-o", (dir / "out dir").string(), "$(touch x);"};
    run.inputPath = CString((dir / "in.txt").c_str());
    run.outputPath = CString((dir / "sorted.txt").c_str());
    run.logPath = CString((dir / "log.txt").c_str());
    ProgramResult result = RunProgramWaiting(run);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3u);
    // Starting and running to the end is not enough: an exit status of 3 is no success.
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(ReadHost(dir / "sorted.txt"), "a\nb\n");
    EXPECT_EQ(ReadHost(dir / "log.txt"), "-o|" + (dir / "out dir").string() + "|$(touch x);|");
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));

    // A program that writes nothing for the stall limit is killed.
    ProgramRun stall;
    stall.program = FindToolProgram(CString((dir / "tools").c_str()), "stall");
    stall.logPath = CString((dir / "stall.txt").c_str());
    stall.stallMilliseconds = 300;
    const auto start = std::chrono::steady_clock::now();
    result = RunProgramWaiting(stall);
    EXPECT_TRUE(result.stalled);
    EXPECT_FALSE(result.Succeeded());
    // The script would sleep 20 seconds, so returning within 15 shows it was killed and not waited
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));

    // Programs on the path; a missing input or program starts nothing.
    const std::string onPath = FindToolProgram(CString((dir / "tools").c_str()), "true").GetString();
    // The folder has no such tool, so the search goes on along the path and gives an absolute
    // name.
    EXPECT_TRUE(onPath.size() > 5 && onPath[0] == '/' && onPath.ends_with("/true")) << onPath;
    EXPECT_TRUE(FindToolProgram(CString(), "no-such-tool-here").IsEmpty());
    // The run is otherwise the one that worked above, so the missing input alone keeps it from
    // starting.
    run.inputPath = CString((dir / "missing.txt").c_str());
    EXPECT_FALSE(RunProgramWaiting(run).started);
    fs::remove_all(dir.parent_path());
}

TEST(ProcessManagerProgramRun, AKilledProgramThatDoesNotEndIsLeftAfterALimitedWait)
{
    // While another process traces the program, its end is not seen by the
    // run (as with a program held in the kernel): the stop's kill is waited
    // for with a limit, and the run comes back with the step failed.
    const fs::path dir = fs::temp_directory_path() / ("progkill_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // exec keeps the process id, so the number written is that of the long sleep and not of a
    // shell that has ended.
    WriteScript(dir / "held", "echo $$ > \"$1\"; exec sleep 60");
    std::atomic<bool> stop{false};
    ProgramRun run;
    run.program = CString((dir / "held").c_str());
    run.arguments = {(dir / "pid").string()};
    run.logPath = CString((dir / "log.txt").c_str());
    run.stop = &stop;
    run.killWaitMilliseconds = 200;

    // Guards returned and released, which decide between them whether the run or the release came
    // first.
    std::mutex lock;
    std::condition_variable changed;
    bool returned = false, released = false, traced = false;
    pid_t program = 0;
    std::thread tracing([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // An absent or empty file reads as 0, so the loop goes on until the script has written its
        // id.
        while (program <= 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            program = std::atoi(ReadHost(dir / "pid").c_str());
        }
        int ready[2] = {-1, -1}, release[2] = {-1, -1};
        pid_t tracer = -1;
        // A failed step ends the chain, so nothing is forked without both pipes, and tracer stays
        // -1.
        if (program > 0 && pipe(ready) == 0 && pipe(release) == 0 && (tracer = fork()) == 0) {
            // The tracer: attaches, says whether it could, and holds on
            // until released (its end lets the program's end through).
            close(release[1]);
            // Seizing attaches without stopping the program. Once attached, the tracer is told of
            // the program's end before the real parent is.
            const char attached = ptrace(PTRACE_SEIZE, program, nullptr, nullptr) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &attached, 1);
            char ignored;
            (void)!read(release[0], &ignored, 1);
            // Leaves at once, without running the exit handlers copied from the test program.
            _exit(0);
        }
        char attached = 'n';
        if (tracer > 0) {
            close(release[0]);
            (void)!read(ready[0], &attached, 1);
        }
        traced = attached == 'y';
        // Set only after the tracer has answered, so the kill arrives while the program is already
        // held.
        stop = true;
        {
            // Bounded: a run that waited without end is released too.
            std::unique_lock<std::mutex> held(lock);
            changed.wait_for(held, std::chrono::seconds(60), [&] { return returned; });
            released = true;
        }
        // Closing the write end of release ends the tracer's read, and with it the tracer.
        for (int descriptor : {ready[0], ready[1], release[1]})
            if (descriptor >= 0)
                close(descriptor);
        if (tracer > 0)
            waitpid(tracer, nullptr, 0);
    });
    const ProgramResult result = RunProgramWaiting(run);
    bool releasedFirst = false;
    {
        std::lock_guard<std::mutex> held(lock);
        // Read before returned is set and under the same lock; otherwise the tracing thread could
        // wake and set released first.
        releasedFirst = released;
        returned = true;
    }
    changed.notify_all();
    // traced and program are plain variables written by that thread, so they may be read only
    // after the join.
    tracing.join();
    if (!traced) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no process can be traced here";
    }
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(result.unended);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_FALSE(releasedFirst) << "the run came back while the program was still held";
    // Released, the program's end is seen and it is reaped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Signal 0 sends nothing and only asks whether the process exists. An ended process counts
    // until it is reaped, so a failure here proves the reaping too.
    while (::kill(program, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(::kill(program, 0), 0);
    fs::remove_all(dir);
}
