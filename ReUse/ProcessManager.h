// Starting outside programs and watching processes.
//
// - Programs start with an argument vector, never through a shell: a
//   command line is cut into arguments by the Windows rules (see
//   Platform/WinProcess.h), so no text of the command line can run a second
//   command.
// - Process names are compared without regard to case with the file name of
//   each running process's executable; a name ending in ".exe" also matches
//   the same name without it (Linux programs carry no extension).
// - The waiting loops keep the caller's window messages flowing: each pass
//   dispatches at most one waiting message of the calling thread whose
//   identifier lies from 0 to 1023 (PeekMessageA, TranslateMessage,
//   DispatchMessageA); the program's private messages from WM_USER on stay
//   queued. They sleep on the platform clock (WinClock.h).
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinProcess.h"

#include <atomic>
#include <string>
#include <vector>

// Starts the command line hidden (or shown) and returns at once: TRUE when
// the program started. Nothing waits for it or reads its exit code.
BOOL RunCommandLine(CString commandLine, BOOL show);
// Starts an executable path given alone, else opens the program, document or
// address through ShellExecute with the arguments, and as a last resort runs
// program and arguments as one command line. TRUE only when the first step
// (the executable path alone) started it.
BOOL OpenProgramOrDocument(LPCSTR program, LPCSTR arguments, BOOL show);

// One run of an outside program that the caller waits for. Paths are
// Windows or host paths; the program gets the arguments as they stand (its
// own name, the program's file name, goes first).
struct ProgramRun {
    CString program;
    std::vector<std::string> arguments;
    CString inputPath;  // standard input read from this file; empty: nothing
    CString outputPath; // standard output written to this file; empty: into the log
    CString logPath;    // standard error (and output without outputPath), created afresh
    CString folder;     // working folder; empty: this process's
    // The program is killed when neither the log nor the output grew for
    // this long; 0 or less waits without limit.
    int stallMilliseconds = 0;
    // Once raised, the program is killed at the next pass of the wait.
    const std::atomic<bool>* stop = nullptr;
    // How long a killed program is waited for; one held in the kernel
    // (uninterruptible I/O) past it is left behind.
    DWORD killWaitMilliseconds = 5000;
};

struct ProgramResult {
    bool started = false; // false: the program, a file or the log did not open
    bool stalled = false; // killed at the stall limit
    bool stopped = false; // killed because the stop was raised
    bool unended = false; // killed but not ended within killWaitMilliseconds
    DWORD exitCode = 0;
    bool Succeeded() const { return started && !stalled && !stopped && !unended && exitCode == 0; }
};

// Starts the program hidden with its standard streams redirected
// (STARTF_USESTDHANDLES) and waits for its end, keeping the caller's window
// messages flowing as the waiting loops below do.
ProgramResult RunProgramWaiting(const ProgramRun& run);
// The program of the name in the folder (the name, or the name without
// ".exe"), else the first of that name on PATH; empty when none is found.
CString FindToolProgram(const CString& folder, LPCSTR name);

BOOL IsProcessRunning(LPCSTR name);
// The id of the first process of the name, 0 when none.
DWORD FindProcessByName(LPCSTR name);
DWORD GetProcessIdByName(LPCSTR name);
BOOL IsRunningMoreThanOnce(LPCSTR name);
// Ends the process with its current exit code; nothing for id 0. This
// process itself is never ended.
void KillProcessById(DWORD processId);
// Ends every process of the name; stops early when one of them cannot be
// ended (no rights, or it outlives a second's wait). Always 0.
int KillProcessesByName(LPCSTR name);

// The waiting loops: each pass dispatches at most one window message below
// WM_USER, tests its condition and sleeps 50 ms.
BOOL PumpMessagesFor(BOOL stop, int milliseconds);
// TRUE once no process of the name runs; 0 or fewer milliseconds wait
// without limit.
BOOL WaitWhileProcessRunning(LPCSTR name, int milliseconds);
BOOL WaitForFileSize(LPCSTR path, UINT minimumSize, int milliseconds);
// Waits in steps of 50 ms (on the real clock) until the handle is signalled
// or no longer waitable; always TRUE.
BOOL WaitForObjectPumping(HANDLE handle);

// The path of a loaded module: the program itself for a null name or its
// own file name, else the shared object whose file name equals the name (or
// whose "lib" + stem + ".so" form matches a stem given with ".dll").
// Empty when no such module is loaded.
CString GetModulePath(LPCSTR moduleName);
// The id of the process of the top-level window with this title when that
// window does not answer WM_GETTEXT within the time-out, else 0 (no such
// window, or it answered).
DWORD FindHungWindowProcess(CString title, UINT timeoutMilliseconds);
