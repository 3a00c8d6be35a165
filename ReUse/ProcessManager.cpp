/*
 * Starts programs, finds and ends processes by name, and waits for processes, files and handles
 * while the calling thread keeps handling its system messages. The waits are polling loops that
 * dispatch at most one message per round and then pause. Process queries take a fresh snapshot on
 * each call, so their answers can be out of date as soon as they return. RunProgramWaiting is the
 * fullest path: it opens the child's files, starts it, watches its output grow and reports how it
 * ended. Lookups of tools and loaded modules accept Windows names and match them to host files.
 */
#include "ProcessManager.h"

#include "Platform/Kernel/HostPath.h"
#include "Platform/Kernel/WinClock.h"
#include "Platform/Kernel/WinFile.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/FileManager.h"

#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <link.h>
#include <string>
#include <vector>

namespace {

// The highest message identifier that the waiting loops dispatch: the
// system's range below WM_USER. The program's private messages stay queued.
constexpr UINT kLastSystemMessage = WM_USER - 1;

// Dispatches at most one waiting message of the calling thread whose
// identifier lies from 0 to 1023.
void PumpOneMessage()
{
    MSG msg;
    // Looks first without removing, then removes with the same filter, so both calls concern the
    // same range of identifiers.
    if (!PeekMessageA(&msg, nullptr, 0, kLastSystemMessage, PM_NOREMOVE))
        return;
    if (!PeekMessageA(&msg, nullptr, 0, kLastSystemMessage, PM_REMOVE))
        return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

// One pause of the polling loops. As each round dispatches one message at most, a loop handles
// about 20 messages a second.
constexpr int kPollStepMs = 50;

// wShowWindow counts only when STARTF_USESHOWWINDOW is set, so the flag is set for hidden windows
// as well.
STARTUPINFOA StartupFor(BOOL show)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show ? SW_SHOW : SW_HIDE;
    return startup;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && NamesEqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string FileNamePart(const std::string& path)
{
    // Both separators count, since Windows paths and host paths both arrive here. A path without
    // one is already a file name.
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// A process name against the executable name of a snapshot entry.
bool ProcessNameMatches(const std::string& name, const char* exeFile)
{
    std::string file = FileNamePart(exeFile);
    if (NamesEqualNoCase(file, name))
        return true;
    // Host programs often have no suffix, so "tool.exe" also finds a process "tool". The reverse
    // does not hold: "tool" does not find "tool.exe".
    return EndsWithNoCase(name, ".exe") && NamesEqualNoCase(file, name.substr(0, name.size() - 4));
}

// The ids of the running processes of a name, in snapshot order.
std::vector<DWORD> ProcessesNamed(LPCSTR name)
{
    std::vector<DWORD> found;
    // A null or empty name matches no process, which the functions below rely on for their "not
    // found" answers.
    if (!name || !*name)
        return found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32 entry{};
    // Process32First fails unless the structure size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (ProcessNameMatches(name, entry.szExeFile))
            found.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

std::string ExecutablePath()
{
    char path[MAX_PATH * 4] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length equal to the buffer size means the path was cut, and an empty string is returned
    // instead of a partial path.
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

// A module name against the file name of a loaded object (see the header).
bool ModuleNameMatches(std::string name, const std::string& file)
{
    if (NamesEqualNoCase(file, name))
        return true;
    // A name without a dot is taken as a DLL: "Foo" becomes "Foo.dll" and then the prefix
    // "libFoo.so". That accepts "libFoo.so" and "libFoo.so.1" but not "libFoo.sox", because the
    // prefix must end the name or be followed by a dot.
    if (name.find('.') == std::string::npos)
        name += ".dll";
    if (!EndsWithNoCase(name, ".dll"))
        return false;
    std::string prefix = "lib" + name.substr(0, name.size() - 4) + ".so";
    return file.size() >= prefix.size() && NamesEqualNoCase(file.substr(0, prefix.size()), prefix) &&
           (file.size() == prefix.size() || file[prefix.size()] == '.');
}

} // namespace

// Starts the command and returns without waiting. Closing the two handles does not end the child;
// it only gives up this process's references to it.
BOOL RunCommandLine(CString commandLine, BOOL show)
{
    STARTUPINFOA startup = StartupFor(show);
    PROCESS_INFORMATION info{};
    // CreateProcessA may write into the command line, so it gets the buffer of the by-value copy
    // and the caller's string stays as it was.
    BOOL started = CreateProcessA(nullptr, commandLine.GetBuffer(), nullptr, nullptr, FALSE,
                                  show ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    commandLine.ReleaseBuffer();
    if (started) {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    return started;
}

namespace {

// A file for writing is emptied if it exists and is shared fully, so others can read or delete it
// during the run. A file for reading must already exist.
HANDLE OpenForChild(const CString& path, bool write)
{
    return write ? CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                 : CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
}

// Closes the handles of a run that are open, once each.
struct ChildHandles {
    HANDLE input = INVALID_HANDLE_VALUE, output = INVALID_HANDLE_VALUE, log = INVALID_HANDLE_VALUE;
    ~ChildHandles()
    {
        // Without an output path, output and log are the same handle. It is then skipped once,
        // because a second close could hit a handle that has since been reused.
        for (HANDLE handle : {input, output == log ? INVALID_HANDLE_VALUE : output, log}) {
            if (handle != INVALID_HANDLE_VALUE)
                CloseHandle(handle);
        }
    }
};

ULONGLONG WrittenSize(HANDLE output, HANDLE log)
{
    // The sum serves only to notice change between two polls. A shared handle is counted once.
    ULONGLONG size = GetFileSize(log, nullptr);
    if (output != log)
        size += GetFileSize(output, nullptr);
    return size;
}

} // namespace

// A result with started false means a file could not be opened or the program could not be
// started. Otherwise stopped, stalled and unended tell how the run ended, and exitCode is filled.
// The files are closed by the destructor of handles on every return.
ProgramResult RunProgramWaiting(const ProgramRun& run)
{
    ProgramResult result;
    ChildHandles handles;
    handles.log = OpenForChild(run.logPath, true);
    if (handles.log == INVALID_HANDLE_VALUE)
        return result;
    handles.output = run.outputPath.IsEmpty() ? handles.log : OpenForChild(run.outputPath, true);
    if (!run.inputPath.IsEmpty())
        handles.input = OpenForChild(run.inputPath, false);
    // An input path that was given but cannot be opened ends the run before the start; an empty
    // path simply leaves the child without an input handle.
    if (handles.output == INVALID_HANDLE_VALUE || (!run.inputPath.IsEmpty() && handles.input == INVALID_HANDLE_VALUE))
        return result;

    // The child sees the bare file name as its first argument, while CreateProcessA gets the full
    // path separately. Quoting each argument by itself keeps a path with spaces in one piece.
    std::string commandLine = QuoteWindowsArgument(FileNamePart(run.program.GetString()));
    for (const std::string& argument : run.arguments)
        commandLine += " " + QuoteWindowsArgument(argument);
    STARTUPINFOA startup = StartupFor(FALSE);
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = handles.input;
    startup.hStdOutput = handles.output;
    startup.hStdError = handles.log;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(run.program, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        run.folder.IsEmpty() ? nullptr : run.folder.GetString(), &startup, &info))
        return result;
    CloseHandle(info.hThread);
    result.started = true;

    // A kill is waited for with a limit: a program held in the kernel
    // cannot hold its caller.
    auto kill = [&] {
        TerminateProcess(info.hProcess, 1);
        result.unended = WaitForSingleObject(info.hProcess, run.killWaitMilliseconds) != WAIT_OBJECT_0;
    };
    ULONGLONG lastSize = 0;
    // The steady clock does not jump when the system time is changed, so such a change cannot
    // trigger or delay the stall limit.
    auto lastGrowth = std::chrono::steady_clock::now();
    for (;;) {
        PumpOneMessage();
        // The exit is tested before the stop request and the stall, so a program that has already
        // ended is not reported as stopped or stalled.
        if (WaitForSingleObject(info.hProcess, 0) != WAIT_TIMEOUT)
            break;
        if (run.stop && run.stop->load()) {
            kill();
            result.stopped = true;
            break;
        }
        const ULONGLONG size = WrittenSize(handles.output, handles.log);
        const auto now = std::chrono::steady_clock::now();
        // Any change of size restarts the period. With a limit of 20000 ms and the last growth at
        // 12 s, the program is killed at about 32 s; a limit of 0 or less turns the check off.
        if (size != lastSize) {
            lastSize = size;
            lastGrowth = now;
        } else if (run.stallMilliseconds > 0 &&
                   std::chrono::duration_cast<std::chrono::milliseconds>(now - lastGrowth).count() >=
                       run.stallMilliseconds) {
            kill();
            result.stalled = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollStepMs));
    }
    // A program that outlived its kill has no exit code yet, so it is given 1, a failure, as is
    // one whose code cannot be read.
    DWORD code = 1;
    if (result.unended || !GetExitCodeProcess(info.hProcess, &code))
        code = 1;
    result.exitCode = code;
    CloseHandle(info.hProcess);
    return result;
}

// Tries the folder first, with the name as given and then without ".exe", and after that the PATH
// entries with the short name alone. An empty string means nothing was found. The name must not be
// null.
CString FindToolProgram(const CString& folder, LPCSTR name)
{
    std::string bare = name;
    if (EndsWithNoCase(bare, ".exe"))
        bare.resize(bare.size() - 4);
    auto executable = [](const std::string& windowsPath) {
        const HostPath host = ResolveHostPath(windowsPath.c_str());
        struct stat status;
        // Directories usually carry the execute permission too, so the test for a regular file is
        // needed besides access.
        return host.valid && stat(host.path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
               access(host.path.c_str(), X_OK) == 0;
    };
    if (!folder.IsEmpty()) {
        for (const std::string& candidate : {std::string(name), bare}) {
            const std::string path = std::string(folder.GetString()) + "\\" + candidate;
            if (executable(path))
                return CString(path.c_str());
        }
    }
    char paths[4096];
    const DWORD length = GetEnvironmentVariableA("PATH", paths, sizeof paths);
    // A length of at least the buffer size means the value did not fit, and the buffer then holds
    // no usable list.
    if (length == 0 || length >= sizeof paths)
        return CString();
    std::string list(paths, length);
    // For "/usr/bin:/bin", 13 characters long, the entries start at 0 and 9; the next start, 14,
    // is past the size and ends the loop. Empty and relative entries are skipped, so the current
    // directory is not searched through PATH.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        if (!entry.empty() && entry[0] == '/' && executable(entry + "/" + bare))
            return CString((entry + "/" + bare).c_str());
        start = end + 1;
    }
    return CString();
}

// TRUE means that CreateProcessA started the program directly. The result is FALSE after the
// ShellExecuteA and WinExec attempts, whatever they achieved.
BOOL OpenProgramOrDocument(LPCSTR program, LPCSTR arguments, BOOL show)
{
    if (!program || !*program)
        return FALSE;
    try {
        CString text = program;
        if (arguments && *arguments)
            text += CString(" ") + arguments;
        STARTUPINFOA startup = StartupFor(show);
        PROCESS_INFORMATION info{};
        // The whole text as the program's name: only an executable path
        // without arguments starts here.
        BOOL started = CreateProcessA(text, nullptr, nullptr, nullptr, FALSE,
                                      CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                                      &info);
        if (started) {
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
            return TRUE;
        }
        HINSTANCE opened = ShellExecuteA(nullptr, nullptr, program, arguments, nullptr, show ? SW_SHOW : SW_HIDE);
        // ShellExecuteA signals success with a value above 32; anything else is an error code, and
        // WinExec then tries the text as a command line with its arguments.
        if (reinterpret_cast<intptr_t>(opened) <= 32)
            WinExec(text, show ? SW_SHOW : SW_HIDE);
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

// Gives the first match in snapshot order, or 0 when there is none.
DWORD FindProcessByName(LPCSTR name)
{
    std::vector<DWORD> found = ProcessesNamed(name);
    return found.empty() ? 0 : found.front();
}

DWORD GetProcessIdByName(LPCSTR name) { return FindProcessByName(name); }
BOOL IsProcessRunning(LPCSTR name) { return FindProcessByName(name) != 0; }
// The calling process is counted too, so a program that passes its own name gets TRUE once a
// second instance runs.
BOOL IsRunningMoreThanOnce(LPCSTR name) { return ProcessesNamed(name).size() > 1; }

// Ignores id 0 and the calling process. It does not wait for the end, so the process may still
// show up in a snapshot taken right afterwards.
void KillProcessById(DWORD processId)
{
    if (processId == 0 || processId == GetCurrentProcessId())
        return;
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    if (!process)
        return;
    DWORD exitCode = 0;
    GetExitCodeProcess(process, &exitCode);
    TerminateProcess(process, exitCode);
    CloseHandle(process);
}

// Ends one process per round and takes a new snapshot each time, so instances started meanwhile
// are found as well. Every path returns 0; a caller who needs to know whether any are left must
// ask again by name.
int KillProcessesByName(LPCSTR name)
{
    const DWORD self = GetCurrentProcessId();
    for (;;) {
        DWORD target = 0;
        for (DWORD id : ProcessesNamed(name)) {
            if (id != self) {
                target = id;
                break;
            }
        }
        if (target == 0)
            return 0;
        HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, target);
        if (!process) {
            // Opening can fail because the process has just ended or because access is denied. A
            // fresh snapshot tells the two apart, and giving up in the second case avoids an
            // endless loop.
            std::vector<DWORD> still = ProcessesNamed(name);
            if (std::find(still.begin(), still.end(), target) != still.end())
                return 0;   // cannot be reached
            continue;       // ended meanwhile
        }
        // Waiting up to a second for the end keeps the next snapshot from offering the same dying
        // process again.
        bool ended = TerminateProcess(process, 0) && WaitForSingleObject(process, 1000) == WAIT_OBJECT_0;
        CloseHandle(process);
        if (!ended)
            return 0;
    }
}

// The flag is passed by value, so it is fixed for the whole call: non-zero handles one message at
// most and returns TRUE at once, zero runs out the time and returns FALSE. Time is counted in
// whole steps, so 120 ms takes three of them, 150 ms.
BOOL PumpMessagesFor(BOOL stop, int milliseconds)
{
    for (int elapsed = 0;;) {
        PumpOneMessage();
        if (stop)
            return TRUE;
        Sleep(kPollStepMs);
        elapsed += kPollStepMs;
        if (elapsed >= milliseconds)
            return FALSE;
    }
}

// A limit of 0 or less waits without end. The process is looked up before the first pause, so a
// name that is not running returns TRUE immediately.
BOOL WaitWhileProcessRunning(LPCSTR name, int milliseconds)
{
    for (int elapsed = 0;;) {
        PumpOneMessage();
        if (!IsProcessRunning(name))
            return TRUE;
        Sleep(kPollStepMs);
        elapsed += kPollStepMs;
        if (milliseconds > 0 && elapsed >= milliseconds)
            return FALSE;
    }
}

// Here a limit of 0 does not mean endless: the file is checked once and FALSE follows after one
// pause. With 100 ms the checks come at 0 and 50 ms, and none follows the last pause.
BOOL WaitForFileSize(LPCSTR path, UINT minimumSize, int milliseconds)
{
    for (int elapsed = 0;;) {
        PumpOneMessage();
        // Existence is tested separately, so a missing file does not pass when the minimum size is
        // 0.
        if (FileExists(path) && GetFileLength(path) >= minimumSize)
            return TRUE;
        Sleep(kPollStepMs);
        elapsed += kPollStepMs;
        if (elapsed >= milliseconds)
            return FALSE;
    }
}

BOOL WaitForObjectPumping(HANDLE handle)
{
    for (;;) {
        PumpOneMessage();
        // The wait itself is the pause between messages. A failed wait also ends the loop, so TRUE
        // does not prove that the object was signalled.
        if (WaitForSingleObject(handle, kPollStepMs) != WAIT_TIMEOUT)
            return TRUE;
    }
}

// A null or empty name, or the program's own name with or without ".exe", gives the program's
// path. Other names are looked up among the loaded shared objects, and an empty string means none
// matched.
CString GetModulePath(LPCSTR moduleName)
{
    std::string program = ExecutablePath();
    if (!moduleName || !*moduleName)
        return CString(program);
    std::string name = moduleName;
    std::string programFile = FileNamePart(program);
    if (NamesEqualNoCase(programFile, name) ||
        (EndsWithNoCase(name, ".exe") && NamesEqualNoCase(programFile, name.substr(0, name.size() - 4))))
        return CString(program);

    struct Search {
        std::string name;
        std::string found;
    } search{name, ""};
    // The callback is a plain function pointer, so the lambda captures nothing and gets its data
    // through the context. Returning 1 stops at the first match. Objects without a name, as the
    // main program usually is, are skipped.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* context) {
            auto* search = static_cast<Search*>(context);
            if (info->dlpi_name && *info->dlpi_name &&
                ModuleNameMatches(search->name, FileNamePart(info->dlpi_name))) {
                search->found = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &search);
    return CString(search.found);
}

// Finds a window by its exact title and sends it a harmless text request with no buffer. An answer
// within the time means it is alive and gives 0, as does a missing window; otherwise the id of its
// process is returned.
DWORD FindHungWindowProcess(CString title, UINT timeoutMilliseconds)
{
    HWND window = FindWindowA(nullptr, title);
    if (!window)
        return 0;
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(window, WM_GETTEXT, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, timeoutMilliseconds, &answer))
        return 0;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}
