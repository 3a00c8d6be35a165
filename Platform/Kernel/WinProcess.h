// Processes in the manner of the Windows API: start-up, waiting, exit codes,
// termination, the process snapshot, the shell's "open", and the
// environment.
//
// Programs are always started with an argument vector (posix_spawn), never
// through a shell:
// - A command line is cut into arguments by the Windows rules
//   (SplitWindowsCommandLine): no character is special but blanks, quotes
//   and backslashes before quotes, so ";", "|", "$" or "`" arrive unchanged.
// - The program is found as Windows finds it: a name with a folder is a path
//   (resolved through HostPath); a bare name is looked up in the program
//   folder, the current folder and PATH. A name ending in ".exe" also
//   matches the same name without it (Linux programs have no extension).
//   An unquoted program path with blanks is tried at each blank in turn.
// - Batch files (".bat", ".cmd") would need a command interpreter: starting
//   one fails with ERROR_NOT_SUPPORTED.
// - The child's standard input is /dev/null; its output streams are the
//   caller's. With STARTF_USESTDHANDLES the file handles given (CreateFileA)
//   take their place; a null or invalid one keeps the default. Descriptors other than 0 to 2 are not inherited unless asked.
//
// Process handles are waitable (WinSync.h). The exit code of a process
// ended by a signal is the code given to TerminateProcess, or 128 plus the
// signal number when something else ended it.
#pragma once

#include "WinSync.h"

#include <string>
#include <vector>


#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESTDHANDLES 0x00000100u

#define DEBUG_PROCESS 0x00000001u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define CREATE_NO_WINDOW 0x08000000u

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define PROCESS_ALL_ACCESS 0x001F0FFFu

#ifndef ERROR_BAD_FORMAT
#define ERROR_BAD_FORMAT 11L
#endif
#ifndef ERROR_BAD_LENGTH
#define ERROR_BAD_LENGTH 24L
#endif
#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif
#ifndef ERROR_ENVVAR_NOT_FOUND
#define ERROR_ENVVAR_NOT_FOUND 203L
#endif
#ifndef ERROR_NO_ASSOCIATION
#define ERROR_NO_ASSOCIATION 1155L
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif

// Results of ShellExecuteA at or below 32 (above 32 is success).
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

#define TH32CS_SNAPPROCESS 0x00000002u

typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA, STARTUPINFO, *LPSTARTUPINFO;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef struct tagPROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    CHAR szExeFile[MAX_PATH];
} PROCESSENTRY32, *LPPROCESSENTRY32;

// Standard-handle redirection (STARTF_USESTDHANDLES) is honoured (a handle
// that is no open file fails with ERROR_INVALID_HANDLE); the window
// placement fields are accepted and not used; CREATE_SUSPENDED is refused
// (ERROR_NOT_SUPPORTED). hThread of the result waits like hProcess.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
#define CreateProcess CreateProcessA

// A handle to a running process (of this user or any other). The exit code
// of a process that this process did not start cannot be known: after its
// end GetExitCodeProcess fails with ERROR_NOT_SUPPORTED.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends the process at once (SIGKILL). This process itself is never ended:
// that fails with ERROR_ACCESS_DENIED.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetProcessId(HANDLE process);
// The pseudo handle of this process, valid only for the calls that take it.
HANDLE GetCurrentProcess();

// The process snapshot, read from /proc. szExeFile is the file name of the
// process's executable (or its command name when that cannot be read).
// Processes that have ended but are not yet reaped are left out.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);

// "open" (or no verb) of an executable starts it with the parameters split
// into arguments; of a document, folder or address ("scheme:...") hands it
// to the document opener; "explore" opens a folder. Other verbs give
// SE_ERR_NOASSOC. The result is above 32 on success.
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCommand);
#define ShellExecute ShellExecuteA
// The program that opens documents and addresses, given the path or address
// as its one argument ("xdg-open" unless replaced; null restores it).
void SetDocumentOpener(LPCSTR program);

// Starts a command line; above 31 on success, else 0, ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND or ERROR_BAD_FORMAT.
UINT WinExec(LPCSTR commandLine, UINT showCommand);

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
#define GetEnvironmentVariable GetEnvironmentVariableA
#define SetEnvironmentVariable SetEnvironmentVariableA
// This process's arguments joined into one Windows command line.
LPSTR GetCommandLineA();

// The Windows rules for cutting a command line into arguments. With
// programFirst the first argument is taken as a program name (up to the
// next blank, or between quotes with no escapes) as the C run time does.
std::vector<std::string> SplitWindowsCommandLine(const char* commandLine, bool programFirst = true);
// One argument quoted so that SplitWindowsCommandLine gives it back.
std::string QuoteWindowsArgument(const std::string& argument);
