// The engine's option parsing: an argument vector (one argument per input
// line) split into the global group and the file groups, and every group's
// options applied with their typed values, as a run does before it opens
// its files. Nothing is opened: options that open files or change the
// process (presets, report, progress, time limit) are left out.
#include "fuzz/FuzzSupport.h"

#include "ReUse/kvtFFMpeg/EngineInternal.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"
#include "ReUse/kvtFFMpeg/FFmpeg_opt.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const OptionGroupKind kKinds[] = {{"output file", nullptr}, {"input file", "i"}};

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

// The per-file options of a group, freed whatever way the parse ends.
struct FileOptionsScope {
    FileOptionsScope(bool input, CFFmpegOpt& opt) : isInput(input), options(opt)
    {
        InitFileOptions(values, isInput, options);
    }
    ~FileOptionsScope() { FreeFileOptions(values, isInput, options); }
    bool isInput;
    CFFmpegOpt& options;
    FileOptions values;
};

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
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    static const int loaded = InitFFmpegOnce("");
    (void)loaded;
    CFFMpeg engine;
    if (!engine.LoadApi())
        return 0;
    engine.SetLogLevel(AV_LOG_QUIET);
    CFFmpegOpt& opt = engine.Options();
    CFFCmdUtils& utils = engine.CmdUtils();
    opt.ResetGlobals(&engine.Globals());
    OptionParseState state;
    try {
        if (utils.SplitCommandLine(state, static_cast<int>(args.size()), argv.data(), opt.MainTable(),
                                   opt.LogOptionTable(), kKinds, 2) >= 0 &&
            utils.ApplyOptionGroup(nullptr, state.globalGroup) >= 0) {
            for (int kind = 1; kind >= 0; --kind)
                for (OptionGroupRecord& group : state.groups[kind].groups) {
                    FileOptionsScope options(kind == 1, opt);
                    options.values.group = &group;
                    if (utils.ApplyOptionGroup(&options.values, group) < 0)
                        break;
                }
        }
    } catch (const EngineExit&) {
    }
    utils.FreeParseContext(state);
    utils.FreeDefaultOptionSets();
    return 0;
}
