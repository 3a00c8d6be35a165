// The engine's option parse as a run does it before it opens its files,
// shared by the fuzz targets of the option parser and the preset files.
#pragma once

#include "ReUse/kvtFFMpeg/EngineInternal.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"
#include "ReUse/kvtFFMpeg/FFmpeg_opt.h"

#include <string>
#include <vector>

namespace fuzzing {

// Splits `args` into the global group and the file groups, applies the
// global group, then the input groups (when `withInputs`) and the output
// groups, stopping at the first refused group. Engine exits are caught and
// every option value is freed whatever way the parse ends.
inline void ParseEngineArguments(std::vector<std::string> args, bool withInputs)
{
    static const OptionGroupKind kinds[] = {{"output file", nullptr}, {"input file", "i"}};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    static const int loaded = InitFFmpegOnce("");
    (void)loaded;
    CFFMpeg engine;
    if (!engine.LoadApi())
        return;
    engine.SetLogLevel(AV_LOG_QUIET);
    CFFmpegOpt& opt = engine.Options();
    CFFCmdUtils& utils = engine.CmdUtils();
    opt.ResetGlobals(&engine.Globals());

    // The per-file options of a group, freed whatever way its parse ends.
    struct FileOptionsScope {
        FileOptionsScope(bool input, CFFmpegOpt& options) : isInput(input), options(options)
        {
            InitFileOptions(values, isInput, options);
        }
        ~FileOptionsScope() { FreeFileOptions(values, isInput, options); }
        bool isInput;
        CFFmpegOpt& options;
        FileOptions values;
    };

    OptionParseState state;
    try {
        if (utils.SplitCommandLine(state, static_cast<int>(args.size()), argv.data(), opt.MainTable(),
                                   opt.LogOptionTable(), kinds, 2) >= 0 &&
            utils.ApplyOptionGroup(nullptr, state.globalGroup) >= 0) {
            for (int kind = withInputs ? 1 : 0; kind >= 0; --kind)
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
}

} // namespace fuzzing
