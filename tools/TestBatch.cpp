// test_batch: runs a test program's tests in one process and answers CTest's per-test commands from that run.
//
// Every test is still its own CTest entry, but starting one process per test
// cost more than most tests themselves (the sanitizer build's start and exit
// checks especially). Two modes:
//   test_batch --whole <program> [--part=K/N] [patterns...]   (a CTest fixture)
//       runs every test of the program in one process (those matching the
//       framework's filter patterns after the program are left out) and
//       writes each test's result to "<program>.wholerun", with what a failed
//       test wrote in that run (its section of the run's output). A run that
//       crashed, ended with a sanitizer's report or ran out of time fails
//       this entry: its program must pass whole. A long program runs in N
//       parts, one process each, side by side: part K (1 to N) takes every
//       Nth test of the program's list (the framework's own sharding) and
//       writes "<program>.wholerun.K".
//   test_batch [--parts=N] <program> <arguments...>   (the command of each CTest entry)
//       a test of one name that passed or was skipped in this CTest run's
//       whole run (or one of its N parts) of this very program is reported
//       as such; one that failed there shows its output of the whole run,
//       runs alone and fails whatever it does alone, naming both runs (a test
//       that passes alone only leans on what an earlier test left); anything
//       else (left out, no whole run) runs alone as before, by exec.
// A run is trusted when it ended with 0, or with 1 and its report lists a
// failed test (the framework's own failure).
#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kFilterPrefix = "--gtest_filter=";
constexpr const char* kAlsoDisabled = "--gtest_also_run_disabled_tests";
// A whole run that takes longer is stopped, and fails: a guard against a
// hang, far above the longest run of a loaded machine.
constexpr int kWholeRunLimitSeconds = 1800;

// What a failed test's entry keeps of its output in the whole run: its
// beginning and its end, this many bytes each.
constexpr size_t kKeptOutputHalf = 16 * 1024;

constexpr const char* kPartPrefix = "--part=";
constexpr const char* kPartsPrefix = "--parts=";

// Part `index` (1 to `count`) of a program's whole run.
struct Part {
    int index = 1, count = 1;
};

std::string ResultsPath(const std::string& program, Part part)
{
    return program + ".wholerun" + (part.count > 1 ? "." + std::to_string(part.index) : "");
}

// How a message names the run of a part.
std::string RunName(const std::string& program, Part part)
{
    return part.count > 1 ? program + " (part " + std::to_string(part.index) + " of " +
                                std::to_string(part.count) + ")"
                          : program;
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A count of parts from 1 to 64, or 0.
int PartCount(const char* text)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end != text && n >= 1 && n <= 64 ? static_cast<int>(n) : 0;
}

// The program's identity and the CTest run that started this process: a
// rebuilt program or a later run (`ctest -R Name -FA ".*"`) finds earlier
// results stale.
std::string Stamp(const std::string& program)
{
    struct stat st {};
    if (stat(program.c_str(), &st) != 0)
        return {};
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
           std::to_string(st.st_size) + " " + std::to_string(getppid());
}

// The program's exit status; -1 when it could not start, crashed or was
// stopped (with everything it started) after `limitSeconds`. `addedEnv`
// ("NAME=value") comes on top of this process's environment; with `output`
// its standard output and error go to that file.
int RunAndWait(const std::vector<std::string>& args, int limitSeconds,
               const std::vector<std::string>& addedEnv = {}, const std::string& output = {})
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : addedEnv)
        envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    std::fflush(stdout);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (started != 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A long text's beginning and end.
std::string Shortened(const std::string& text)
{
    if (text.size() <= 2 * kKeptOutputHalf)
        return text;
    return text.substr(0, kKeptOutputHalf) + "\n... (" + std::to_string(text.size() - 2 * kKeptOutputHalf) +
           " bytes left out) ...\n" + text.substr(text.size() - kKeptOutputHalf);
}

// What the test of `name` wrote in a run's `output`: from the framework's
// line that starts it to the line that ends it (or to the next test's
// start); empty when the output never starts it.
std::string TestSection(const std::string& output, const std::string& name)
{
    const size_t begin = output.find("[ RUN      ] " + name + "\n");
    if (begin == std::string::npos)
        return {};
    const size_t next = output.find("[ RUN      ] ", begin + 1);
    const size_t failed = output.find("\n[  FAILED  ] " + name, begin);
    size_t end = next;
    if (failed < next) {
        const size_t lineEnd = output.find('\n', failed + 1);
        end = lineEnd == std::string::npos ? lineEnd : lineEnd + 1;
    }
    return output.substr(begin, end == std::string::npos ? end : end - begin);
}

// The report's failure messages of one test.
std::string FailureMessages(pugi::xml_node test)
{
    std::string text;
    for (pugi::xml_node failure : test.children())
        if (std::strcmp(failure.name(), "failure") == 0 || std::strcmp(failure.name(), "error") == 0) {
            const char* message = failure.child_value();
            text += *message ? message : failure.attribute("message").value();
            text += '\n';
        }
    return text;
}

int Whole(const std::string& program, Part part, const std::vector<std::string>& leftOut)
{
    const std::string results = ResultsPath(program, part), report = results + ".xml", log = results + ".log";
    std::remove(results.c_str());
    std::remove(report.c_str());
    const std::string stamp = Stamp(program);

    // Disabled tests stay out: CTest runs none of their entries.
    std::vector<std::string> args{program, "--gtest_output=xml:" + report};
    if (!leftOut.empty()) {
        std::string filter = std::string(kFilterPrefix) + "-";
        for (size_t i = 0; i < leftOut.size(); ++i)
            filter += (i ? ":" : "") + leftOut[i];
        args.push_back(filter);
    }
    std::vector<std::string> shard;
    if (part.count > 1)
        shard = {"GTEST_TOTAL_SHARDS=" + std::to_string(part.count),
                 "GTEST_SHARD_INDEX=" + std::to_string(part.index - 1)};
    const int rc = RunAndWait(args, kWholeRunLimitSeconds, shard, log);
    const std::string runName = RunName(program, part);
    // The run's output still shows in this entry.
    const std::string output = ReadAll(log);
    std::remove(log.c_str());
    std::fwrite(output.data(), 1, output.size(), stdout);

    pugi::xml_document doc;
    const bool read = doc.load_file(report.c_str());
    std::remove(report.c_str());
    std::vector<std::string> passed, skipped, failedTests, failures;
    if (read)
        for (pugi::xml_node suite : doc.child("testsuites").children("testsuite"))
            for (pugi::xml_node test : suite.children("testcase")) {
                const std::string name = std::string(suite.attribute("name").value()) + "." +
                                         test.attribute("name").value();
                if (test.child("failure") || test.child("error")) {
                    failedTests.push_back(name);
                    const std::string section = TestSection(output, name);
                    failures.push_back(Shortened(section.empty() ? FailureMessages(test) : section));
                }
                else if (std::strcmp(test.attribute("result").value(), "skipped") == 0)
                    skipped.push_back(name);
                else if (std::strcmp(test.attribute("status").value(), "run") == 0)
                    passed.push_back(name);
            }
    const bool trusted = read && !stamp.empty() && (rc == 0 || (rc == 1 && !failedTests.empty()));
    if (!trusted) {
        std::printf("test_batch: the whole run of %s ended with %d%s: it must pass whole in one process\n",
                    runName.c_str(), rc, read ? "" : " and no report");
        return 1;
    }
    const std::string partial = results + ".part";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << stamp << '\n';
        for (const std::string& name : passed)
            out << "P " << name << '\n';
        for (const std::string& name : skipped)
            out << "S " << name << '\n';
        // Each failed test's output follows it, a line "| <line>" for each.
        for (size_t i = 0; i < failedTests.size(); ++i) {
            out << "F " << failedTests[i] << '\n';
            for (size_t at = 0; at < failures[i].size();) {
                const size_t end = std::min(failures[i].find('\n', at), failures[i].size());
                out << "| " << failures[i].substr(at, end - at) << '\n';
                at = end + 1;
            }
        }
        if (!out.flush()) {
            std::printf("test_batch: %s could not be written: each test runs alone\n", results.c_str());
            std::remove(partial.c_str());
            return 0;
        }
    }
    std::rename(partial.c_str(), results.c_str());
    std::printf("test_batch: %s: %zu passed, %zu skipped, %zu failed\n", runName.c_str(), passed.size(),
                skipped.size(), failedTests.size());
    for (const std::string& name : failedTests)
        std::printf("test_batch: failed in the whole run: %s\n", name.c_str());
    return 0;
}

// A test's result in a fresh whole run: 'P', 'S' or 'F' when it passed,
// was skipped or failed there (0: not found), the part that ran it and, for
// a failed test, its output there.
struct Found {
    char result = 0;
    Part part;
    std::string output;
};

Found WholeRunResult(const std::string& program, int parts, const std::string& name)
{
    const std::string stamp = Stamp(program);
    for (int index = 1; index <= parts; ++index) {
        std::ifstream in(ResultsPath(program, {index, parts}));
        std::string line;
        if (!std::getline(in, line) || line.empty() || line != stamp)
            continue;
        while (std::getline(in, line))
            if (line.size() == name.size() + 2 && line[1] == ' ' && line.compare(2, std::string::npos, name) == 0 &&
                (line[0] == 'P' || line[0] == 'S' || line[0] == 'F')) {
                Found found{line[0], {index, parts}, {}};
                while (std::getline(in, line) && StartsWith(line.c_str(), "| "))
                    found.output += line.substr(2) + '\n';
                return found;
            }
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--whole") == 0) {
        Part part;
        int first = 3;
        if (argc >= 4 && StartsWith(argv[3], kPartPrefix)) {
            const char* spec = argv[3] + std::strlen(kPartPrefix);
            const char* slash = std::strchr(spec, '/');
            part = {slash ? PartCount(spec) : 0, slash ? PartCount(slash + 1) : 0};
            if (part.index < 1 || part.count < 1 || part.index > part.count) {
                std::fprintf(stderr, "test_batch: %s is no part K/N of 1 <= K <= N <= 64\n", argv[3]);
                return 2;
            }
            first = 4;
        }
        return Whole(argv[2], part, std::vector<std::string>(argv + first, argv + argc));
    }
    int parts = 1, first = 1;
    if (argc >= 2 && StartsWith(argv[1], kPartsPrefix)) {
        parts = PartCount(argv[1] + std::strlen(kPartsPrefix));
        first = 2;
    }
    if (argc - first < 1 || parts == 0) {
        std::fprintf(stderr, "usage: test_batch --whole <program> [--part=K/N] [left-out patterns...] | "
                             "[--parts=N] <program> [arguments...]\n");
        return 2;
    }
    const std::string program = argv[first];
    if (argc - first == 3 && StartsWith(argv[first + 1], kFilterPrefix) &&
        std::strcmp(argv[first + 2], kAlsoDisabled) == 0) {
        const std::string name = argv[first + 1] + std::strlen(kFilterPrefix);
        const Found found = WholeRunResult(program, parts, name);
        switch (found.result) {
        case 'P':
            std::printf("[       OK ] %s (in the whole run of its program)\n", name.c_str());
            return 0;
        case 'S':
            std::printf("[  SKIPPED ] %s (in the whole run of its program)\n", name.c_str());
            return 0;
        case 'F': {
            const std::string wholeRun = "the whole run of " + RunName(program, found.part);
            std::printf("test_batch: %s in %s:\n%s", name.c_str(), wholeRun.c_str(), found.output.c_str());
            std::printf("test_batch: %s in a run of its own:\n", name.c_str());
            std::vector<std::string> args(argv + first, argv + argc);
            const int alone = RunAndWait(args, kWholeRunLimitSeconds);
            std::printf("test_batch: %s failed in %s and %s in a run of its own: a test must pass in its "
                        "program's whole run (an earlier test may leave state behind)\n",
                        name.c_str(), wholeRun.c_str(), alone == 0 ? "passed" : "failed too");
            return 1;
        }
        default:
            break;
        }
    }
    execv(program.c_str(), argv + first);
    std::fprintf(stderr, "test_batch: %s cannot be started: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}
