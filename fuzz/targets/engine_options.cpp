// The engine's option parsing: an argument vector (one argument per input
// line) split into the global group and the file groups, and every group's
// options applied with their typed values, as a run does before it opens
// its files. Nothing is opened: options that open files or change the
// process (presets, report, progress, time limit) are left out.
#include "fuzz/EngineParse.h"
#include "fuzz/FuzzSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// True for an option whose handler opens a file or changes the process.
bool Excluded(const std::string& arg)
{
    if (arg.size() < 2 || arg[0] != '-')
        return false;
    std::string name = arg.substr(1, arg.find(':') == std::string::npos ? std::string::npos : arg.find(':') - 1);
    if (name.rfind("no", 0) == 0)
        name = name.substr(2);
    for (const char* excluded : {"apre", "vpre", "spre", "fpre", "pre", "report", "progress", "timelimit"})
        if (name == excluded)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i <= size && args.size() < 64; ++i) {
        if (i == size || data[i] == '\n' || data[i] == 0) {
            if (!Excluded(current))
                args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    fuzzing::ParseEngineArguments(std::move(args), true);
    return 0;
}
