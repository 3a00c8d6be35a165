/*
 * Runs Linux programs behind the Windows calls for processes, process snapshots, the shell's
 * "open" and environment variables. A launch turns a Windows command line into a host program path
 * and an argument list, collects them in a SpawnRequest and starts it with posix_spawn. A detached
 * thread then waits for the child, reaps it and records its exit code in the process object that
 * the handles refer to. The state of children and the table of them change under the waitable
 * state lock, while environment access goes through a mutex of its own. Snapshots are read from
 * /proc once and then walked with a cursor.
 */
#include "WinProcess.h"

#include "HostPath.h"
#include "WinFilePrivate.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// ---- Command lines ----

std::vector<std::string> SplitWindowsCommandLine(const char* commandLine, bool programFirst)
{
    std::vector<std::string> arguments;
    if (!commandLine)
        return arguments;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const char* p = commandLine;
    while (blank(*p))
        ++p;
    if (programFirst && *p) {
        // The program name: between quotes, or up to the next blank; no
        // backslash is special in it.
        std::string program;
        // A program name needs its own rule because its backslashes are folder separators: in
        // "C:\dir\" the last backslash must not escape the closing quote.
        if (*p == '"') {
            ++p;
            while (*p && *p != '"')
                program += *p++;
            if (*p == '"')
                ++p;
        } else {
            while (*p && !blank(*p))
                program += *p++;
        }
        arguments.push_back(program);
    }
    for (;;) {
        while (blank(*p))
            ++p;
        if (!*p)
            break;
        // An argument is pushed even when it stays empty, so a bare pair of quotes yields an empty
        // argument instead of vanishing.
        std::string argument;
        bool quoted = false;
        // Blanks end the argument only outside quotes. Quotes may open and close in mid-word, so
        // a" "b is one argument, a b.
        while (*p && (quoted || !blank(*p))) {
            if (*p == '\\') {
                size_t count = 0;
                while (p[count] == '\\')
                    ++count;
                if (p[count] == '"') {
                    // 2n backslashes before a quote give n and the quote
                    // acts; 2n+1 give n and a literal quote.
                    argument.append(count / 2, '\\');
                    // With three backslashes before a quote, 3 / 2 = 1 backslash is kept and the
                    // odd one makes the quote literal. With two, one is kept and the quote stays
                    // unread, so the next pass toggles the quoted state.
                    p += count;
                    if (count % 2) {
                        argument += '"';
                        ++p;
                    }
                } else {
                    argument.append(count, '\\');
                    p += count;
                }
            } else if (*p == '"') {
                // Inside quotes a doubled quote stands for one literal quote and the quoted part
                // goes on: "a""b" gives a"b.
                if (quoted && p[1] == '"') {
                    argument += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                argument += *p++;
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// The inverse of the argument rules in SplitWindowsCommandLine: an argument quoted here is read
// back unchanged there.
std::string QuoteWindowsArgument(const std::string& argument)
{
    // Backslashes alone need no quotes, since they are special only before a quote. An empty
    // argument does need them, or it would disappear from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // The run of backslashes is held back until the character after it is known. Before a
        // quote it is doubled and one more is added to escape the quote, so \" becomes \\\";
        // before anything else it is copied as it is.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

namespace {

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    size_t length = std::strlen(suffix);
    return text.size() >= length && NamesEqualNoCase(text.substr(text.size() - length), suffix);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/a/b" gives "/a", "/b" gives "/", and a name without a slash gives ".", so the result can be
// tested as a folder in each case.
std::string ParentFolder(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ProgramFolder()
{
    char buffer[4096];
    // readlink writes no terminating zero, so the text is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? ParentFolder(std::string(buffer, length)) : ".";
}

// A drive prefix counts as a folder too: "C:tool" names a place and must not be searched for along
// PATH.
bool HasFolder(const std::string& name)
{
    return name.find_first_of("\\/") != std::string::npos || (name.size() >= 2 && name[1] == ':');
}

bool IsBatchFile(const std::string& path) { return EndsWithNoCase(path, ".bat") || EndsWithNoCase(path, ".cmd"); }

// The path and the error can both be set: a batch file that was found keeps its path but carries
// ERROR_NOT_SUPPORTED. Callers must therefore test the error, not the path.
struct Lookup {
    std::string path;           // host path of the file found
    DWORD error = ERROR_SUCCESS;
};

std::string AbsolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char folder[4096];
    // If the current folder cannot be read, the relative path is returned unchanged.
    return getcwd(folder, sizeof folder) ? std::string(folder) + "/" + path : path;
}

// A program file at a Windows path, also without a trailing ".exe"; the
// path found is absolute, so a child's own working folder cannot change it.
bool ProbeProgram(const std::string& windowsPath, std::string& found)
{
    // The name as given is tried first; "tools/make.exe" then falls back to "tools/make", as host
    // programs usually have no extension.
    std::vector<std::string> names = {windowsPath};
    if (EndsWithNoCase(windowsPath, ".exe"))
        names.push_back(windowsPath.substr(0, windowsPath.size() - 4));
    for (const std::string& name : names) {
        HostPath resolved = ResolveHostPath(name.c_str());
        if (resolved.valid && IsRegularFile(resolved.path)) {
            found = AbsolutePath(resolved.path);
            return true;
        }
    }
    return false;
}

// Finds a program as Windows does (see the header). Without `search` a bare
// name is taken relative to the current folder only.
Lookup FindProgram(const std::string& name, bool search)
{
    Lookup lookup;
    if (name.empty()) {
        lookup.error = ERROR_FILE_NOT_FOUND;
        return lookup;
    }
    bool found = false;
    // A name that carries a folder is not searched for, even when a search was asked for.
    if (HasFolder(name) || !search) {
        HostPath resolved = ResolveHostPath(name.c_str());
        if (!resolved.valid) {
            lookup.error = ERROR_INVALID_NAME;
            return lookup;
        }
        found = ProbeProgram(name, lookup.path);
        // Tells a missing file from a missing folder, as Windows callers expect: the error depends
        // on whether the parent folder exists.
        if (!found)
            lookup.error = IsDirectory(ParentFolder(resolved.path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    } else {
        // The order decides which program wins when several share a name: the folder of the
        // running program, then the current folder, then the PATH entries from left to right.
        std::vector<std::string> folders = {ProgramFolder(), "."};
        const char* pathVariable = std::getenv("PATH");
        std::string list = pathVariable ? pathVariable : "";
        // The loop runs while start <= size so that an empty last entry counts as well. An empty
        // entry means the current folder: "/bin::/opt" adds "/bin", "." and "/opt".
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            folders.push_back(end > start ? list.substr(start, end - start) : ".");
            start = end + 1;
        }
        for (const std::string& folder : folders) {
            if ((found = ProbeProgram(folder + "/" + name, lookup.path)))
                break;
        }
        if (!found)
            lookup.error = ERROR_FILE_NOT_FOUND;
    }
    // Batch files need the Windows command interpreter. They are reported as found but not
    // runnable, so that a caller trying several names stops here instead of going on to another
    // one.
    if (found && IsBatchFile(lookup.path))
        lookup.error = ERROR_NOT_SUPPORTED;
    return lookup;
}

// ---- Process objects ----

int OpenPidDescriptor(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The object behind process handles, in two kinds. A child started here is watched by a thread
// that sets exited and exitCode; a process started elsewhere is observed through its pidfd, which
// tells that it ended but not with which code. The object owns the pidfd and closes it.
class ProcessObject : public WaitableObject {
public:
    ProcessObject(pid_t id, bool startedHere, int descriptor) : pid(id), child(startedHere), pidfd(descriptor) {}
    ~ProcessObject() override
    {
        if (pidfd >= 0)
            close(pidfd);
    }
    bool IsSignaledFor(DWORD) const override { return HasEnded(); }
    // No thread reports the end of a foreign process, so waiters have to keep asking HasEnded; a
    // watched child wakes them through MarkExited.
    bool NeedsPolling() const override { return !child; }

    // With the state lock held.
    bool HasEnded() const
    {
        if (child)
            return exited;
        // A pidfd becomes readable once its process has ended, and the zero timeout makes this a
        // test that does not block. Without a descriptor the process counts as ended, so that
        // nobody waits for it forever.
        pollfd entry{pidfd, POLLIN, 0};
        return pidfd < 0 || poll(&entry, 1, 0) > 0;
    }
    void MarkExited(DWORD code)
    {
        // The code is stored before the waiters are woken, so whoever sees the process as ended
        // also finds its final code.
        exitCode = code;
        exited = true;
        WakeWaiters();
    }

    const pid_t pid;
    bool child;          // started here: its end is watched and its code known
    int pidfd;           // for processes started elsewhere
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
    // Set by TerminateProcess, so the watcher can report the code asked for instead of one derived
    // from the kill signal.
    bool terminated = false;
    UINT terminateCode = 0;
};

// The processes this process started and has not reaped yet, by id.
std::map<pid_t, std::weak_ptr<ProcessObject>>& Children()
{
    // Allocated and not freed, because a detached watcher thread may still use the map while
    // static objects are destroyed at exit.
    static auto* children = new std::map<pid_t, std::weak_ptr<ProcessObject>>;
    return *children;
}

// Waits for the child's end on a thread of its own. The child is reaped
// under the state lock, so a pid is never signalled after it may be reused.
void WatchChild(const std::shared_ptr<ProcessObject>& process)
{
    try {
        // The thread's copy of the pointer keeps the object alive until the child ends, even if
        // every handle is closed earlier. That is why the table can do with weak pointers.
        std::thread([process] {
            siginfo_t info{};
            int result;
            do {
                // WNOWAIT leaves the ended child unreaped, which keeps its pid reserved until the
                // state lock is held. The waitpid below then releases it.
                result = waitid(P_PID, static_cast<id_t>(process->pid), &info, WEXITED | WNOWAIT);
            } while (result != 0 && errno == EINTR);
            WaitableStateLock lock;
            DWORD code = static_cast<DWORD>(-1);   // reaped by someone else: code unknown
            if (result == 0) {
                // For a child ended by a signal si_status is the signal number: 11 (SIGSEGV) gives
                // 128 + 11 = 139, the convention of Unix shells.
                if (info.si_code == CLD_EXITED)
                    code = static_cast<DWORD>(info.si_status);
                else
                    code = process->terminated ? process->terminateCode : 128u + static_cast<DWORD>(info.si_status);
                waitpid(process->pid, nullptr, 0);
            }
            // Must happen in the same hold of the lock as the reaping. Once the pid is free, a new
            // child may get it, and its entry in the table would be erased instead.
            Children().erase(process->pid);
            process->MarkExited(code);
        }).detach();
    } catch (...) {
        // No thread to watch it: poll its end instead (its code stays unknown).
        WaitableStateLock lock;
        Children().erase(process->pid);
        process->child = false;
        process->pidfd = OpenPidDescriptor(process->pid);
    }
}

std::mutex& EnvironmentMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<std::string> CurrentEnvironment()
{
    // The entries are copied under the lock because setenv and unsetenv may move or free the texts
    // that environ points to.
    std::lock_guard<std::mutex> guard(EnvironmentMutex());
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

// A Windows environment block: "name=value" texts, each ended by a zero,
// the block by a second zero.
std::vector<std::string> ParseEnvironmentBlock(const char* block)
{
    std::vector<std::string> entries;
    // "a=1", zero, "b=2", zero, zero gives two entries. A block that starts with a zero gives
    // none, and the child then starts with an empty environment.
    while (*block) {
        entries.emplace_back(block);
        block += entries.back().size() + 1;
    }
    return entries;
}

// All that Spawn needs, in host terms: Windows paths, command lines and handles are translated
// before they get here. The program path should be absolute, because the change of folder takes
// effect before the program is started.
struct SpawnRequest {
    std::string program;                 // host path
    std::vector<std::string> arguments;
    std::string folder;                  // host path, empty for ours
    std::vector<std::string> environment;
    bool inheritDescriptors = false;
    bool newProcessGroup = false;
    int standard[3] = {-1, -1, -1};      // descriptors for 0 to 2, -1 for the default
};

// Starts the program; the new process object, or null with the last error set.
std::shared_ptr<ProcessObject> Spawn(const SpawnRequest& request)
{
    // argv and envp only borrow the texts of the request, which must stay unchanged until
    // posix_spawn returns. Both arrays end with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (const std::string& argument : request.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : request.environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without a given input the child reads end of file at once instead of taking input meant for
    // this process. Output and error without a descriptor stay those of this process.
    if (request.standard[0] == -1)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    for (int target = 0; target < 3; ++target) {
        if (request.standard[target] != -1)
            posix_spawn_file_actions_adddup2(&actions, request.standard[target], target);
    }
    // File actions run in the order they were added, so this must follow the copies above: their
    // sources may be descriptors of 3 and up, which are closed here.
    if (!request.inheritDescriptors)
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!request.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // Blocked signals are inherited across exec. The empty mask keeps the child from starting with
    // whatever the calling thread happens to block.
    posix_spawnattr_setsigmask(&attributes, &signals);
    // Ignored signals also stay ignored across exec, so the usual ones are put back to their
    // default action; otherwise a child could, for one, fail to end on SIGPIPE.
    for (int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (request.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Zero makes the child the leader of a new group numbered by its own pid, so an interrupt
        // typed at the terminal for our group does not reach it.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = 0;
    int error = posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // posix_spawn returns its error instead of setting errno. ENOEXEC means that the kernel
        // does not recognise the file as a program; ShellExecuteA relies on this code to treat
        // such a file as a document.
        SetLastError(error == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ErrorFromErrno(error));
        return nullptr;
    }
    auto process = std::make_shared<ProcessObject>(pid, true, -1);
    {
        WaitableStateLock lock;
        // The child is entered before its watcher starts: a child that ends at once would
        // otherwise be erased first and then entered for good.
        Children()[pid] = process;
    }
    WatchChild(process);
    return process;
}

// The host descriptor of a standard handle given with STARTF_USESTDHANDLES:
// -1 for none (null or INVALID_HANDLE_VALUE), false for a handle that is no
// open file.
bool StandardDescriptor(HANDLE handle, int& descriptor)
{
    descriptor = -1;
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return true;
    std::shared_ptr<FileObject> file = LookupFile(handle);
    if (!file)
        return false;
    descriptor = file->fd;
    return true;
}

// Finds the program of a command line given without an application name.
// An unquoted name with blanks is tried at each blank, shortest first;
// `rest` is where the arguments begin.
Lookup FindCommandProgram(const std::string& commandLine, size_t& rest)
{
    size_t start = commandLine.find_first_not_of(" \t");
    if (start == std::string::npos) {
        rest = commandLine.size();
        return Lookup{"", ERROR_FILE_NOT_FOUND};
    }
    // In a quoted name blanks are part of the name, so there is one candidate. A missing closing
    // quote makes the rest of the line the name.
    if (commandLine[start] == '"') {
        size_t close = commandLine.find('"', start + 1);
        rest = close == std::string::npos ? commandLine.size() : close + 1;
        return FindProgram(commandLine.substr(start + 1, (close == std::string::npos ? commandLine.size() : close) - start - 1), true);
    }
    Lookup first;
    for (size_t end = start; end <= commandLine.size(); ++end) {
        // Candidates end at a blank or at the end of the line: my tool x is tried as "my", "my
        // tool" and "my tool x". The next test skips further blanks of the same run, which would
        // only add trailing blanks to a name already tried.
        if (end < commandLine.size() && commandLine[end] != ' ' && commandLine[end] != '\t')
            continue;
        if (end > start && (commandLine[end - 1] == ' ' || commandLine[end - 1] == '\t'))
            continue;
        Lookup lookup = FindProgram(commandLine.substr(start, end - start), true);
        if (lookup.error == ERROR_SUCCESS || lookup.error == ERROR_NOT_SUPPORTED) {
            rest = end;
            return lookup;
        }
        // If no candidate fits, the error for the shortest one is reported. A Lookup without path
        // and error means that none has been kept yet.
        if (first.path.empty() && first.error == ERROR_SUCCESS) {
            first = lookup;
            rest = end;
        }
    }
    return first;
}

std::mutex& OpenerMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::string& DocumentOpener()
{
    static auto* opener = new std::string("xdg-open");
    return *opener;
}

// ShellExecuteA returns a number dressed as a handle: values above 32 mean success, the SE_ERR
// codes lie below.
HINSTANCE ShellResult(int code) { return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code)); }

// "http://...", "mailto:...": a scheme of two or more characters (so that
// a drive letter is not one), then a colon.
bool IsAddress(const std::string& text)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.begin() + colon, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Hands a path or address to the document opener.
int OpenWithOpener(const std::string& target)
{
    // The name is copied so that the lock is not held during the search and the start of the
    // program.
    std::string opener;
    {
        std::lock_guard<std::mutex> guard(OpenerMutex());
        opener = DocumentOpener();
    }
    Lookup program = FindProgram(opener, true);
    if (program.error != ERROR_SUCCESS) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return SE_ERR_NOASSOC;
    }
    SpawnRequest request;
    request.program = program.path;
    // The target is passed as one argument without going through a command line, so blanks and
    // quotes in it need no escaping.
    request.arguments = {opener, target};
    request.environment = CurrentEnvironment();
    return Spawn(request) ? 42 : SE_ERR_NOASSOC;
}

} // namespace

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                    LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation)
{
    if ((!applicationName || !*applicationName) && (!commandLine || !*commandLine)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Refused before anything is started. A wide environment block, for one, would be misread by
    // ParseEnvironmentBlock, which expects single-byte texts.
    if (creationFlags & (CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | DEBUG_PROCESS)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    SpawnRequest request;
    Lookup program;
    if (applicationName && *applicationName) {
        // An application name is not looked up along PATH. The command line then serves only for
        // the arguments, and its first word becomes argv[0] even if it differs from the program
        // that runs.
        program = FindProgram(applicationName, false);
        request.arguments = SplitWindowsCommandLine(commandLine);
        if (request.arguments.empty())
            request.arguments.push_back(program.path);
    } else {
        std::string text = commandLine;
        size_t rest = 0;
        program = FindCommandProgram(text, rest);
        // The program's name has been consumed up to rest, so what remains is split as plain
        // arguments and the host path found is put in front as argv[0].
        request.arguments = SplitWindowsCommandLine(text.c_str() + rest, false);
        request.arguments.insert(request.arguments.begin(), program.path);
    }
    if (program.error != ERROR_SUCCESS) {
        SetLastError(program.error);
        return FALSE;
    }
    request.program = program.path;
    if (currentDirectory && *currentDirectory) {
        HostPath folder = ResolveHostPath(currentDirectory);
        if (!folder.valid || !IsDirectory(folder.path)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        request.folder = folder.path;
    }
    // A given block replaces the environment completely; nothing of ours is merged into it.
    request.environment = environment ? ParseEnvironmentBlock(static_cast<const char*>(environment))
                                      : CurrentEnvironment();
    // This governs descriptors from 3 up. The three standard ones reach the child in either case.
    request.inheritDescriptors = inheritHandles;
    request.newProcessGroup = creationFlags & CREATE_NEW_PROCESS_GROUP;
    if (startupInfo && (startupInfo->dwFlags & STARTF_USESTDHANDLES)) {
        const HANDLE handles[3] = {startupInfo->hStdInput, startupInfo->hStdOutput, startupInfo->hStdError};
        for (int i = 0; i < 3; ++i) {
            if (!StandardDescriptor(handles[i], request.standard[i])) {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
        }
    }

    std::shared_ptr<ProcessObject> process = Spawn(request);
    if (!process)
        return FALSE;
    if (processInformation) {
        processInformation->hProcess = RegisterKernelObject(process);
        // Both handles refer to the same process object, so waiting on the thread handle waits for
        // the process. They are registered separately and the caller has to close each of them.
        // The pid serves as thread id too, since on Linux the main thread's id equals it.
        processInformation->hThread = RegisterKernelObject(process);
        processInformation->dwProcessId = static_cast<DWORD>(process->pid);
        processInformation->dwThreadId = static_cast<DWORD>(process->pid);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId)
{
    if (processId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    pid_t pid = static_cast<pid_t>(processId);
    {
        // For a child of ours the existing object is reused, because it will learn the exit code;
        // a fresh one built on a pidfd could not.
        WaitableStateLock lock;
        auto known = Children().find(pid);
        if (known != Children().end()) {
            if (auto process = known->second.lock())
                return RegisterKernelObject(process);
        }
    }
    int descriptor = OpenPidDescriptor(pid);
    if (descriptor < 0) {
        // Windows, too, reports an id without a process as an invalid parameter.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return RegisterKernelObject(std::make_shared<ProcessObject>(pid, false, descriptor));
}

namespace {

// A pseudo handle with no registered object behind it, so the functions that take a process handle
// compare against it themselves.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

} // namespace

HANDLE GetCurrentProcess() { return kCurrentProcess; }

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (process == kCurrentProcess) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto object = LookupKernelObjectAs<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    WaitableStateLock lock;
    if (!object->HasEnded()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    // The kernel hands an exit code to the parent alone, so for a process started elsewhere it is
    // known that it ended but not how.
    if (!object->child) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    *exitCode = object->exitCode;
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    auto object = LookupKernelObjectAs<ProcessObject>(process);
    // Ending the calling process is refused, both through the pseudo handle and through a real
    // handle opened by its own id.
    if (process == kCurrentProcess || (object && object->pid == getpid())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Held from the test to the signal: the watcher reaps under the same lock, so the child cannot
    // be reaped, nor its pid passed on, in between. It also cannot read terminated before it is
    // set below.
    WaitableStateLock lock;
    if (object->HasEnded()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A pidfd stays bound to its process, so a foreign process is signalled without the risk that
    // its number has been reused.
    int result = object->child ? kill(object->pid, SIGKILL)
                               : static_cast<int>(syscall(SYS_pidfd_send_signal, object->pidfd, SIGKILL, nullptr, 0));
    if (result != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // The first call decides the exit code; later calls made before the child has ended do not
    // change it.
    if (!object->terminated) {
        object->terminated = true;
        object->terminateCode = exitCode;
    }
    return TRUE;
}

DWORD GetProcessId(HANDLE process)
{
    if (process == kCurrentProcess)
        return static_cast<DWORD>(getpid());
    auto object = LookupKernelObjectAs<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(object->pid);
}

// ---- Process snapshot ----

namespace {

// Holds the processes as they were when the snapshot was taken. The cursor belongs to the object,
// so everyone using the same handle moves the same position.
class SnapshotObject : public KernelObject {
public:
    std::vector<PROCESSENTRY32> entries;
    size_t next = 0;
};

// A /proc file; empty when it cannot be read (the process may have gone).
std::string ReadSmallFile(const std::string& path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t count;
    // Files under /proc do not report a useful size, so they are read until the end. A read error
    // discards what was gathered, so callers do not parse half a text.
    while ((count = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    close(fd);
    return count < 0 ? std::string() : text;
}

// One /proc entry; false for a process that is gone or a zombie.
bool ReadProcessEntry(pid_t pid, PROCESSENTRY32& entry)
{
    std::string folder = "/proc/" + std::to_string(pid);
    std::string stat = ReadSmallFile(folder + "/stat");
    // "pid (comm) state ppid ... num_threads(20th)": comm may hold blanks
    // and parentheses, so fields are counted from the last ')'.
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
        return false;
    char state = stat[close + 2];
    if (state == 'Z' || state == 'X')
        return false;
    std::vector<std::string> fields;
    // Splitting starts at the state, the third field of the line, so field n lands at index n - 3:
    // the parent id (4th) at 1, the thread count (20th) at 17. Hence at least 18 entries are
    // required.
    for (size_t pos = close + 2; pos < stat.size();) {
        size_t end = stat.find(' ', pos);
        if (end == std::string::npos)
            end = stat.size();
        fields.push_back(stat.substr(pos, end - pos));
        pos = end + 1;
    }
    if (fields.size() < 18)
        return false;

    std::string name;
    char target[4096];
    ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
    // The link gives the full file name, while the name in the stat line is cut to 15 characters.
    // The link cannot be read for kernel threads or, without the rights, for other users'
    // processes; the short name is used then.
    if (length > 0) {
        name.assign(target, length);
        // Linux adds this to the link when the program file has been removed or replaced while
        // running; it is not part of the name.
        const std::string deleted = " (deleted)";
        if (name.size() > deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
            name.erase(name.size() - deleted.size());
        name = name.substr(name.rfind('/') + 1);
    } else {
        name = stat.substr(open + 1, close - open - 1);
    }

    entry = PROCESSENTRY32{};
    entry.dwSize = sizeof(PROCESSENTRY32);
    entry.th32ProcessID = static_cast<DWORD>(pid);
    entry.th32ParentProcessID = static_cast<DWORD>(std::strtoul(fields[1].c_str(), nullptr, 10));
    entry.cntThreads = static_cast<DWORD>(std::strtoul(fields[17].c_str(), nullptr, 10));
    entry.pcPriClassBase = 8;
    std::snprintf(entry.szExeFile, sizeof entry.szExeFile, "%s", name.c_str());
    return true;
}

BOOL CopySnapshotEntry(HANDLE snapshot, LPPROCESSENTRY32 entry, bool first)
{
    auto object = LookupKernelObjectAs<SnapshotObject>(snapshot);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The caller must set dwSize before the call, as on Windows; it shows that the buffer can take
    // a whole entry.
    if (!entry || entry->dwSize < sizeof(PROCESSENTRY32)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    if (first)
        object->next = 0;
    if (object->next >= object->entries.size()) {
        // The normal end of a walk, and also the answer when the snapshot is empty.
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *entry = object->entries[object->next++];
    return TRUE;
}

} // namespace

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD)
{
    if (!(flags & TH32CS_SNAPPROCESS)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    DIR* proc = opendir("/proc");
    if (!proc) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto snapshot = std::make_shared<SnapshotObject>();
    while (dirent* item = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(item->d_name, &end, 10);
        PROCESSENTRY32 entry;
        // Only names that are numbers throughout are processes; "self" or "meminfo" leave text
        // after the number. A process that ends between the listing and the reading is left out.
        if (end && *end == '\0' && pid > 0 && ReadProcessEntry(static_cast<pid_t>(pid), entry))
            snapshot->entries.push_back(entry);
    }
    closedir(proc);
    // The order in which a folder is listed is not guaranteed, so sorting gives the walk a stable
    // order by id.
    std::sort(snapshot->entries.begin(), snapshot->entries.end(),
              [](const PROCESSENTRY32& a, const PROCESSENTRY32& b) { return a.th32ProcessID < b.th32ProcessID; });
    return RegisterKernelObject(snapshot);
}

BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry) { return CopySnapshotEntry(snapshot, entry, true); }
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry) { return CopySnapshotEntry(snapshot, entry, false); }

// ---- The shell's "open" ----

void SetDocumentOpener(LPCSTR program)
{
    std::lock_guard<std::mutex> guard(OpenerMutex());
    // Null or an empty name restores the default. The name is looked up at each use, so a missing
    // program shows up when something is opened, not here.
    DocumentOpener() = program && *program ? program : "xdg-open";
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT)
{
    if (!file || !*file) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return ShellResult(SE_ERR_FNF);
    }
    std::string verb = operation ? operation : "";
    bool explore = NamesEqualNoCase(verb, "explore");
    if (!verb.empty() && !NamesEqualNoCase(verb, "open") && !explore) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return ShellResult(SE_ERR_NOASSOC);
    }
    std::string name = file;
    if (IsAddress(name))
        return ShellResult(explore ? SE_ERR_NOASSOC : OpenWithOpener(name));

    // The file as named, else (a bare program name) along the search path.
    std::string host;
    HostPath resolved = ResolveHostPath(file);
    struct stat st;
    // Anything that exists under the name is taken, folders and documents included. The program
    // search below accepts regular files only.
    if (resolved.valid && stat(resolved.path.c_str(), &st) == 0) {
        host = AbsolutePath(resolved.path);
    } else {
        Lookup program = HasFolder(name) ? FindProgram(name, false) : FindProgram(name, true);
        if (program.error == ERROR_NOT_SUPPORTED) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return ShellResult(SE_ERR_NOASSOC);
        }
        if (program.error != ERROR_SUCCESS) {
            SetLastError(program.error);
            return ShellResult(program.error == ERROR_PATH_NOT_FOUND ? SE_ERR_PNF : SE_ERR_FNF);
        }
        host = program.path;
    }

    // Folders go to the opener for "open" and "explore" alike; whatever gets past the next test is
    // a file to be opened.
    if (IsDirectory(host))
        return ShellResult(OpenWithOpener(host));
    if (explore) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return ShellResult(SE_ERR_NOASSOC);
    }
    if (IsBatchFile(host)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return ShellResult(SE_ERR_NOASSOC);
    }
    // A file without execute permission is treated as a document and handed to the opener; its
    // parameters and folder are not used.
    if (access(host.c_str(), X_OK) != 0)
        return ShellResult(OpenWithOpener(host));

    SpawnRequest request;
    request.program = host;
    // Null parameters give an empty list, so the program then gets its own path as its single
    // argument.
    request.arguments = SplitWindowsCommandLine(parameters, false);
    request.arguments.insert(request.arguments.begin(), host);
    if (directory && *directory) {
        HostPath folder = ResolveHostPath(directory);
        if (!folder.valid || !IsDirectory(folder.path)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return ShellResult(SE_ERR_PNF);
        }
        request.folder = folder.path;
    }
    request.environment = CurrentEnvironment();
    if (Spawn(request))
        return ShellResult(42);
    // A document that merely carries an execute bit goes to the opener.
    if (GetLastError() == ERROR_BAD_EXE_FORMAT)
        return ShellResult(OpenWithOpener(host));
    return ShellResult(GetLastError() == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_NOASSOC);
}

UINT WinExec(LPCSTR commandLine, UINT showCommand)
{
    if (!commandLine || !*commandLine)
        return ERROR_FILE_NOT_FOUND;
    // CreateProcessA takes a writable command line, so it is given a copy instead of the caller's
    // constant text.
    std::string text = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        DWORD error = GetLastError();
        // Values above 31 mean success for WinExec, so failures are mapped to small codes: the two
        // "not found" errors pass through, a bad program file has its own code and the rest become
        // 0.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return error;
        return error == ERROR_BAD_EXE_FORMAT ? ERROR_BAD_FORMAT : 0;
    }
    // Nobody waits for this child, and closing the handles does not end it; its watcher thread
    // still reaps it.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 33;
}

// ---- Environment ----

namespace {

// The name of the variable as it is spelled in the environment: names are
// compared without regard to case, as Windows does; an exact match wins.
std::string EnvironmentName(const std::string& name)
{
    // Reads environ without locking, so callers must hold EnvironmentMutex. If no spelling
    // matches, the name is returned as given, and a new variable is created under it.
    if (std::getenv(name.c_str()))
        return name;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text = *entry;
        size_t equals = text.find('=');
        if (equals != std::string::npos && NamesEqualNoCase(text.substr(0, equals), name))
            return text.substr(0, equals);
    }
    return name;
}

// An equals sign separates name and value in the environment, so it cannot be part of a name.
bool ValidVariableName(LPCSTR name) { return name && *name && !std::strchr(name, '='); }

} // namespace

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    if (!ValidVariableName(name)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // Held until the value has been copied, because a concurrent change could free the text that
    // getenv returned.
    std::lock_guard<std::mutex> guard(EnvironmentMutex());
    const char* value = std::getenv(EnvironmentName(name).c_str());
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    DWORD length = static_cast<DWORD>(std::strlen(value));
    // An empty value returns 0, just as a failure does; the cleared error lets the caller tell
    // them apart.
    SetLastError(ERROR_SUCCESS);
    // The size needed counts the terminating zero, the length returned on success does not. For
    // "abc" a size of 3 returns 4 and copies nothing, while a size of 4 copies the text and
    // returns 3.
    if (!buffer || size <= length)
        return length + 1;
    std::memcpy(buffer, value, length + 1);
    return length;
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value)
{
    if (!ValidVariableName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(EnvironmentMutex());
    std::string spelled = EnvironmentName(name);
    // A null value removes the variable, an empty text keeps it with an empty value. Reusing the
    // existing spelling means that setting "path" changes PATH instead of adding a second
    // variable.
    int result = value ? setenv(spelled.c_str(), value, 1) : unsetenv(spelled.c_str());
    if (result != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

LPSTR GetCommandLineA()
{
    // Built on the first call and kept for the life of the process, so the pointer stays valid and
    // later calls return the same buffer, with any changes a caller made to it.
    static std::string* commandLine = [] {
        std::string arguments = ReadSmallFile("/proc/self/cmdline");
        auto* text = new std::string;
        for (size_t start = 0; start < arguments.size();) {
            // The kernel lists the arguments with a zero after each. Joining them with quotes
            // where needed turns "/opt/my app" and "x" into "/opt/my app" x, and an empty argument
            // into a pair of quotes.
            size_t end = arguments.find('\0', start);
            if (end == std::string::npos)
                end = arguments.size();
            if (!text->empty())
                *text += ' ';
            *text += QuoteWindowsArgument(arguments.substr(start, end - start));
            start = end + 1;
        }
        return text;
    }();
    return commandLine->data();
}
