/*
 * Starts real child processes through Win32-style calls on a POSIX system and checks what reached
 * them. The fixture writes small shell scripts into a scratch folder; a script stores its
 * arguments, working folder and one variable in files there, and the tests read these back after
 * the child has ended. Where CreateProcessA or OpenProcess gives a handle, the tests wait on it;
 * ShellExecuteA and WinExec give none, so their tests poll for an output file instead. Splitting,
 * quoting and the environment calls are tested without a child.
 */
#include "Platform/Kernel/WinProcess.h"
#include "Platform/Kernel/WinFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty string, which the polling loops
// below take as "not written yet".
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The zero-separated arguments a test program wrote.
std::vector<std::string> ReadArguments(const fs::path& path)
{
    std::vector<std::string> arguments;
    std::string text = ReadText(path);
    // Counts on a zero after each argument, the last one included, so "a\0\0" gives "a" and an
    // empty argument. A script started with no arguments also yields one empty entry, because
    // printf runs its format once anyway.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

void WriteScript(const fs::path& path, const std::string& body)
{
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before its mode changes and before a test starts it.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Starts a command line and waits for its end; the exit code, or -1.
long RunAndWait(const std::string& commandLine, const char* folder = nullptr, const char* environment = nullptr)
{
    // CreateProcessA takes a writable command line, so it works on a copy and the caller's string
    // stays as it was.
    std::string text = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    // With no application name the program is taken from the command line itself. After a failure
    // nothing else is called here, so callers can still read the last error.
    if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        const_cast<char*>(environment), folder, &startup, &info))
        return -1;
    // A timeout is recorded as a test failure but does not return, so both handles are still
    // closed.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
}

class WinProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart. Tests within one
        // program share the path, so whatever an earlier run left there is removed first.
        dir = fs::temp_directory_path() / ("winprocess_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "with space");
        // Writes its arguments, working folder and one variable.
        std::string dump = "printf '%s\\0' \"$@\" > '" + (dir / "args.out").string() + "'\n" +
                           "pwd > '" + (dir / "cwd.out").string() + "'\n" +
                           "printf '%s' \"$VIDMELD_PROBE\" > '" + (dir / "env.out").string() + "'\n" +
                           "echo done > '" + (dir / "done.out").string() + "'";
        // Both copies write to the same files directly under dir, wherever they are started from.
        // done.out is written last, so once it has text the other three files are complete.
        WriteScript(dir / "argdump", dump);
        WriteScript(dir / "with space" / "argdump", dump);
        WriteScript(dir / "exit7", "exit 7");
        // exec replaces the shell by sleep, so the process id the test receives is that of the
        // sleeping program and ending it leaves no child behind.
        WriteScript(dir / "sleeper", "exec sleep 10");
        // The batch file does exist, so the errors expected for it concern its type and not a
        // missing file.
        std::ofstream(dir / "tool.bat") << "echo hello\r\n";
        std::ofstream(dir / "doc.txt") << "text";
    }
    void TearDown() override
    {
        // An opener set by a test can lie in the folder removed next, so the setting must not
        // outlast the test.
        SetDocumentOpener(nullptr);
        fs::remove_all(dir);
    }
    fs::path dir;
};

} // namespace

TEST(WinProcessCommandLine, SplitsByTheWindowsRules)
{
    // Backslashes are special only in front of a quote. Four and a quote give two backslashes and
    // an opening quote; three and a quote give one backslash and a literal quote. Inside quotes a
    // doubled quote stands for one. The program name is read more simply: its backslashes never
    // escape, so "prog\" ends at the second quote and keeps the backslash.
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a   b  ", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\x.exe\" -i \"a b\"", {"C:\\Program Files\\x.exe", "-i", "a b"}},
        {"C:\\dir\\prog.exe a\\\\b c\\", {"C:\\dir\\prog.exe", "a\\\\b", "c\\"}},
        {"prog \"a\\\"b\"", {"prog", "a\"b"}},
        {"prog a\\\\\\\\\"b c\"", {"prog", "a\\\\b c"}},
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog \"a\"\"b\"", {"prog", "a\"b"}},
        {"prog \"open end", {"prog", "open end"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog \"a;rm -rf x\" $HOME `id` | > < & *", {"prog", "a;rm -rf x", "$HOME", "`id`", "|", ">", "<", "&", "*"}},
        {"\"prog\\\" x", {"prog\\", "x"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitWindowsCommandLine(c.line), c.arguments);
    }
    EXPECT_EQ(SplitWindowsCommandLine("\"a b\" c", false), (std::vector<std::string>{"a b", "c"}));
}

TEST(WinProcessCommandLine, QuotingRoundTrips)
{
    for (std::string argument : {"", "plain", "a b", "tab\there", "say \"hi\"", "end\\", "dir with space\\",
                                 "a\\\\\"b", "a;rm -rf x", "$(id) `id` | &&"}) {
        SCOPED_TRACE(argument);
        // The plain words on both sides show whether the quoting leaks: an argument that ends too
        // early or too late would change its neighbour. For "dir with space\" the last backslash
        // has to be doubled, or it would escape the closing quote and swallow "next".
        std::string line = "prog " + QuoteWindowsArgument(argument) + " next";
        EXPECT_EQ(SplitWindowsCommandLine(line.c_str()), (std::vector<std::string>{"prog", argument, "next"}));
    }
}

TEST_F(WinProcessTest, ArgumentsArriveLiterallyWithoutAShell)
{
    // A shell would expand $HOME, run id and treat the bare > as a redirection. Here each is an
    // ordinary argument, and the apostrophes around q stay because only double quotes group words.
    std::string line = QuoteWindowsArgument((dir / "argdump").string()) +
                       " \"a;rm -rf x\" $HOME `id` \"|\" > \"out put\" 'q'";
    EXPECT_EQ(RunAndWait(line), 0);
    EXPECT_EQ(ReadArguments(dir / "args.out"),
              (std::vector<std::string>{"a;rm -rf x", "$HOME", "`id`", "|", ">", "out put", "'q'"}));
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(WinProcessTest, ProgramIsFoundAsWindowsFindsIt)
{
    // An unquoted path with a blank is tried at each blank.
    EXPECT_EQ(RunAndWait((dir / "with space" / "argdump").string() + " x"), 0);
    EXPECT_EQ(ReadArguments(dir / "args.out"), (std::vector<std::string>{"x"}));
    // Windows separators, other case and a ".exe" the Linux file lacks.
    std::string windowsName = dir.string() + "\\ARGDUMP.exe";
    EXPECT_EQ(RunAndWait(windowsName + " y"), 0);
    EXPECT_EQ(ReadArguments(dir / "args.out"), (std::vector<std::string>{"y"}));

    // A missing file in an existing folder and a missing folder give different errors. A bare name
    // that is found nowhere counts as a missing file.
    struct Failure {
        std::string line;
        DWORD error;
    } failures[] = {
        {(dir / "missing").string() + " a", ERROR_FILE_NOT_FOUND},
        {(dir / "nofolder" / "missing").string(), ERROR_PATH_NOT_FOUND},
        {"vidmeld-no-such-program --x", ERROR_FILE_NOT_FOUND},
        {(dir / "tool.bat").string(), ERROR_NOT_SUPPORTED},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.line);
        EXPECT_EQ(RunAndWait(failure.line), -1);
        EXPECT_EQ(GetLastError(), failure.error);
    }
}

TEST_F(WinProcessTest, ApplicationNameFolderAndEnvironmentAreHonoured)
{
    std::string program = (dir / "argdump").string();
    // Since the application name selects the program, the first word here is only a placeholder
    // for it: "anything" is neither looked up nor seen among the script's arguments.
    char commandLine[] = "anything first \"second arg\"";
    // Entries are separated by zeros and the block ends with an empty entry. The written \0 after
    // OTHER=1 and the literal's own terminator make up that double zero.
    const char environment[] = "VIDMELD_PROBE=from block\0OTHER=1\0";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(program.c_str(), commandLine, nullptr, nullptr, FALSE, 0,
                               const_cast<char*>(environment), (dir / "with space").c_str(), &startup, &info));
    // Waits on the thread handle on purpose: it must be signalled at the end of the program just
    // as the process handle is.
    EXPECT_EQ(WaitForSingleObject(info.hThread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ(ReadArguments(dir / "args.out"), (std::vector<std::string>{"first", "second arg"}));
    EXPECT_EQ(ReadText(dir / "cwd.out"), (dir / "with space").string() + "\n");
    EXPECT_EQ(ReadText(dir / "env.out"), "from block");

    // The inherited environment follows SetEnvironmentVariableA.
    ASSERT_TRUE(SetEnvironmentVariableA("VIDMELD_PROBE", "inherited"));
    EXPECT_EQ(RunAndWait(QuoteWindowsArgument(program)), 0);
    EXPECT_EQ(ReadText(dir / "env.out"), "inherited");
    // A null value deletes the variable, so children started by later tests do not inherit it.
    SetEnvironmentVariableA("VIDMELD_PROBE", nullptr);

    // The program itself exists, so the error must name the working folder as the cause.
    EXPECT_EQ(RunAndWait(QuoteWindowsArgument(program), (dir / "missing").c_str()), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(WinProcessTest, ExitCodesWaitsAndTermination)
{
    EXPECT_EQ(RunAndWait((dir / "exit7").string()), 7);

    std::string line = (dir / "sleeper").string();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    DWORD code = 0;
    // The call succeeds for a running process too and reports STILL_ACTIVE in place of an exit
    // code.
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // The script sleeps for ten seconds, so a wait of 20 milliseconds has to run out.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), static_cast<DWORD>(WAIT_TIMEOUT));

    // A second handle through OpenProcess names the same process.
    HANDLE opened = OpenProcess(PROCESS_ALL_ACCESS, FALSE, info.dwProcessId);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(GetProcessId(opened), info.dwProcessId);
    // The process is ended through one handle and observed through the other. The code given here,
    // 3, must come back as the exit code although the program never exited by itself.
    EXPECT_TRUE(TerminateProcess(opened, 3));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_FALSE(TerminateProcess(info.hProcess, 4));   // already ended
    CloseHandle(opened);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);

    // Ending the calling process is refused with an error; otherwise the test program would stop
    // here.
    EXPECT_FALSE(TerminateProcess(GetCurrentProcess(), 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0), nullptr);
}

TEST_F(WinProcessTest, ProcessesStartedElsewhereAreWaitedForByPolling)
{
    // A grandchild of a shell is not our child: only polling sees its end.
    std::string pidFile = (dir / "pid.out").string();
    // The shell puts sleep in the background, writes its id and exits at once. RunAndWait
    // therefore returns 0 while the sleep is still running without its parent.
    WriteScript(dir / "spawner", "sleep 10 &\necho $! > '" + pidFile + "'");
    ASSERT_EQ(RunAndWait((dir / "spawner").string()), 0);
    DWORD pid = std::stoul(ReadText(pidFile));
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // The 1 cannot be read back later, since on POSIX systems an exit status goes to the parent
    // process.
    EXPECT_TRUE(TerminateProcess(process, 1));
    EXPECT_EQ(WaitForSingleObject(process, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_FALSE(GetExitCodeProcess(process, &code));   // not ours: code unknown
    CloseHandle(process);
}

TEST_F(WinProcessTest, SnapshotListsProcessesByExecutableName)
{
    // The copy has an unusual name, so the name check below cannot be met by another sleep running
    // on the machine.
    fs::copy_file("/bin/sleep", dir / "vmsnapsleep");
    std::string line = (dir / "vmsnapsleep").string() + " 10";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));

    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entry{};
    // The size has to be set before Process32First, which uses it to check the structure.
    entry.dwSize = sizeof entry;
    bool found = false, foundSelf = false;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == info.dwProcessId) {
            found = true;
            EXPECT_STREQ(entry.szExeFile, "vmsnapsleep");
            EXPECT_EQ(entry.th32ParentProcessID, GetCurrentProcessId());
        }
        foundSelf = foundSelf || entry.th32ProcessID == GetCurrentProcessId();
    }
    // The loop ends when a call returns false, and this error tells the normal end of the list
    // from a real failure. It is read before any other call can replace it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(found);
    EXPECT_TRUE(foundSelf);
    CloseHandle(snapshot);

    TerminateProcess(info.hProcess, 0);
    // Waits for the end so that the copied program is no longer running when TearDown deletes it.
    WaitForSingleObject(info.hProcess, 5000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

TEST_F(WinProcessTest, ShellExecuteOpensDocumentsAndStartsPrograms)
{
    // Stands in for the desktop's opener and records its arguments instead of showing anything.
    WriteScript(dir / "opener", "printf '%s\\0' \"$@\" > '" + (dir / "opened.out").string() + "'");
    SetDocumentOpener((dir / "opener").c_str());
    // The returned handle is really a number: above 32 means success, while smaller values are
    // error codes.
    auto code = [](HINSTANCE result) { return reinterpret_cast<intptr_t>(result); };
    auto waitFor = [](const fs::path& path) {
        // Polls for up to 500 * 10 ms, five seconds. Running out of time is not reported here; the
        // comparison after the call then fails on the empty file.
        for (int i = 0; i < 500 && ReadText(path).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };

    // The name differs from the file in separator and case, yet the opener must receive the real
    // path, ending in doc.txt.
    std::string document = dir.string() + "\\DOC.TXT";
    EXPECT_GT(code(ShellExecuteA(nullptr, "open", document.c_str(), nullptr, nullptr, SW_SHOW)), 32);
    waitFor(dir / "opened.out");
    EXPECT_EQ(ReadArguments(dir / "opened.out"), (std::vector<std::string>{(dir / "doc.txt").string()}));
    // Without this the next waitFor would return at once on the old text.
    fs::remove(dir / "opened.out");

    EXPECT_GT(code(ShellExecuteA(nullptr, "explore", (dir / "with space").c_str(), nullptr, nullptr, SW_SHOW)), 32);
    waitFor(dir / "opened.out");
    EXPECT_EQ(ReadArguments(dir / "opened.out"), (std::vector<std::string>{(dir / "with space").string()}));
    fs::remove(dir / "opened.out");

    // The blank and the semicolon must neither split the address nor reach a shell: the opener
    // gets it as one unchanged argument.
    const char* address = "https://example.org/a b?x=1;rm -rf y";
    EXPECT_GT(code(ShellExecuteA(nullptr, nullptr, address, nullptr, nullptr, SW_SHOW)), 32);
    waitFor(dir / "opened.out");
    EXPECT_EQ(ReadArguments(dir / "opened.out"), (std::vector<std::string>{address}));

    EXPECT_GT(code(ShellExecuteA(nullptr, "open", (dir / "argdump").c_str(), "one \"two three\" ;x",
                                 (dir / "with space").c_str(), SW_HIDE)),
              32);
    // Waits for done.out and not args.out, because args.out can have text before cwd.out is
    // written.
    waitFor(dir / "done.out");
    EXPECT_EQ(ReadArguments(dir / "args.out"), (std::vector<std::string>{"one", "two three", ";x"}));
    EXPECT_EQ(ReadText(dir / "cwd.out"), (dir / "with space").string() + "\n");

    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", (dir / "nothing.txt").c_str(), nullptr, nullptr, SW_SHOW)),
              SE_ERR_FNF);
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", (dir / "tool.bat").c_str(), nullptr, nullptr, SW_SHOW)),
              SE_ERR_NOASSOC);
    // The document exists and an opener is set, so only the verb can cause this refusal.
    EXPECT_EQ(code(ShellExecuteA(nullptr, "print", document.c_str(), nullptr, nullptr, SW_SHOW)), SE_ERR_NOASSOC);
    // An opener that cannot be found gives the same result as a file type nobody handles.
    SetDocumentOpener("vidmeld-no-such-opener");
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", document.c_str(), nullptr, nullptr, SW_SHOW)), SE_ERR_NOASSOC);
}

TEST_F(WinProcessTest, WinExecResults)
{
    // WinExec reports success by a value above 31, and failure by the error number itself, as the
    // last check shows.
    EXPECT_GT(WinExec((dir / "argdump").string().append(" w").c_str(), SW_HIDE), 31u);
    for (int i = 0; i < 500 && ReadText(dir / "done.out").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadArguments(dir / "args.out"), (std::vector<std::string>{"w"}));
    EXPECT_EQ(WinExec((dir / "missing").c_str(), SW_HIDE), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
}

TEST(WinProcessEnvironment, VariablesFollowWindowsRules)
{
    ASSERT_TRUE(SetEnvironmentVariableA("VIDMELD_ENV_TEST", "value"));
    char buffer[16];
    // On success the length is returned without the terminating zero, so "value" gives 5. It needs
    // 6 bytes, which is why the size of 5 further down is too small.
    EXPECT_EQ(GetEnvironmentVariableA("VIDMELD_ENV_TEST", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "value");
    EXPECT_EQ(GetEnvironmentVariableA("vidmeld_env_test", buffer, sizeof buffer), 5u);   // any case
    EXPECT_EQ(GetEnvironmentVariableA("VIDMELD_ENV_TEST", buffer, 5), 6u);   // too small: size needed
    ASSERT_TRUE(SetEnvironmentVariableA("Vidmeld_Env_Test", "other"));   // same variable
    EXPECT_EQ(GetEnvironmentVariableA("VIDMELD_ENV_TEST", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "other");
    ASSERT_TRUE(SetEnvironmentVariableA("VIDMELD_ENV_TEST", nullptr));
    EXPECT_EQ(GetEnvironmentVariableA("VIDMELD_ENV_TEST", buffer, sizeof buffer), 0u);
    // The error tells a variable that does not exist from an empty one, whose length is also 0.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    // An equals sign ends the name in an environment entry, so a name containing one is refused.
    EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));

    std::vector<std::string> self = SplitWindowsCommandLine(GetCommandLineA());
    ASSERT_FALSE(self.empty());
    // Holds only while the path of the built test program contains "platform_tests".
    EXPECT_NE(self[0].find("platform_tests"), std::string::npos);
}

TEST_F(WinProcessTest, StandardHandlesAreRedirectedToFiles)
{
    // Writes to both output streams, so a mix-up of the two handles would show in the files.
    WriteScript(dir / "upper", "tr a-z A-Z; echo warned >&2");
    std::ofstream(dir / "in.txt") << "menu; $(touch x)";
    const std::string in = (dir / "in.txt").string(), out = (dir / "with space" / "out.txt").string(),
                      log = (dir / "log.txt").string();
    HANDLE input = CreateFileA(in.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE output = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    HANDLE error = CreateFileA(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    ASSERT_NE(output, INVALID_HANDLE_VALUE);
    ASSERT_NE(error, INVALID_HANDLE_VALUE);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    std::string commandLine = "upper";
    PROCESS_INFORMATION info{};
    // Handles are passed on only with inheritance turned on, hence TRUE here where the other tests
    // pass FALSE.
    ASSERT_TRUE(CreateProcessA((dir / "upper").c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               dir.c_str(), &startup, &info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    // Both output files were opened without sharing, so they are closed before ReadText opens
    // them.
    for (HANDLE handle : {input, output, error})
        CloseHandle(handle);
    EXPECT_EQ(ReadText(out), "MENU; $(TOUCH X)");
    EXPECT_EQ(ReadText(log), "warned\n");
    // The input text contains a shell command. The child's working folder is dir, so running that
    // command would have created x here.
    EXPECT_FALSE(fs::exists(dir / "x"));

    // A handle that is no open file is refused.
    startup.hStdOutput = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7777));
    EXPECT_FALSE(CreateProcessA((dir / "upper").c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
