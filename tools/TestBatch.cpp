// test_batch: runs a test program's tests in one process and answers CTest's per-test commands from that run.
//
// Every test is still its own CTest entry, but starting one process per test
// cost more than most tests themselves (the sanitizer build's start and exit
// checks especially). Two modes:
//   test_batch --whole <program> [--part=K/N] [patterns...]   (a CTest fixture)
//       runs every test of the program in one process (those matching the
//       framework's filter patterns after the program are left out) and
//       writes each test's result to "<program>.wholerun". A run that
//       crashed, ended with a sanitizer's report or ran out of time fails
//       this entry: its program must pass whole. A long program runs in N
//       parts, one process each, side by side: part K (1 to N) takes every
//       Nth test of the program's list (the framework's own sharding) and
//       writes "<program>.wholerun.K".
//   test_batch [--parts=N] <program> <arguments...>   (the command of each CTest entry)
//       a test of one name that passed or was skipped in this CTest run's
//       whole run (or one of its N parts) of this very program is reported
//       as such; one that failed there runs alone and fails whatever it does
//       alone, naming both runs (a test that passes alone only leans on what
//       an earlier test left); anything else (left out, no whole run) runs
//       alone as before, by exec.
// A run is trusted when it ended with 0, or with 1 and its report lists a
// failed test (the framework's own failure).
#include <pugixml.hpp>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
// ("NAME=value") comes on top of this process's environment.
int RunAndWait(const std::vector<std::string>& args, int limitSeconds,
               const std::vector<std::string>& addedEnv = {})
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
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), envp.data());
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

int Whole(const std::string& program, Part part, const std::vector<std::string>& leftOut)
{
    const std::string results = ResultsPath(program, part), report = results + ".xml";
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
    const int rc = RunAndWait(args, kWholeRunLimitSeconds, shard);
    const std::string runName =
        part.count > 1 ? program + " (part " + std::to_string(part.index) + " of " + std::to_string(part.count) + ")"
                       : program;

    pugi::xml_document doc;
    const bool read = doc.load_file(report.c_str());
    std::remove(report.c_str());
    std::vector<std::string> passed, skipped, failedTests;
    if (read)
        for (pugi::xml_node suite : doc.child("testsuites").children("testsuite"))
            for (pugi::xml_node test : suite.children("testcase")) {
                const std::string name = std::string(suite.attribute("name").value()) + "." +
                                         test.attribute("name").value();
                if (test.child("failure") || test.child("error"))
                    failedTests.push_back(name);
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
        for (const std::string& name : failedTests)
            out << "F " << name << '\n';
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

// 'P', 'S' or 'F' when the named test passed, was skipped or failed in a
// fresh whole run (or one of its `parts`).
char WholeRunResult(const std::string& program, int parts, const std::string& name)
{
    const std::string stamp = Stamp(program);
    for (int index = 1; index <= parts; ++index) {
        std::ifstream in(ResultsPath(program, {index, parts}));
        std::string line;
        if (!std::getline(in, line) || line.empty() || line != stamp)
            continue;
        while (std::getline(in, line))
            if (line.size() == name.size() + 2 && line.compare(2, std::string::npos, name) == 0)
                return line[0];
    }
    return 0;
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
        switch (WholeRunResult(program, parts, name)) {
        case 'P':
            std::printf("[       OK ] %s (in the whole run of its program)\n", name.c_str());
            return 0;
        case 'S':
            std::printf("[  SKIPPED ] %s (in the whole run of its program)\n", name.c_str());
            return 0;
        case 'F': {
            std::vector<std::string> args(argv + first, argv + argc);
            const int alone = RunAndWait(args, kWholeRunLimitSeconds);
            std::printf("test_batch: %s failed in the whole run of %s and %s alone: a test must pass in its "
                        "program's whole run (an earlier test may leave state behind)\n",
                        name.c_str(), program.c_str(), alone == 0 ? "passed" : "failed too");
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
