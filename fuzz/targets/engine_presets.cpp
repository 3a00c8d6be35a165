// The engine's preset files ("-fpre" names the file): every "key=value"
// line applied to the output file's options as a run does, or refused.
#include "fuzz/FuzzSupport.h"

#include "ReUse/kvtFFMpeg/EngineInternal.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"
#include "ReUse/kvtFFMpeg/FFmpeg_opt.h"

#include <string>
#include <vector>

namespace {

const OptionGroupKind kKinds[] = {{"output file", nullptr}, {"input file", "i"}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string preset = fuzzing::WriteScratchFile("preset.ffpreset", data, size);
    std::vector<std::string> args = {"-fpre", preset, "-f", "null", "out.null"};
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
            for (OptionGroupRecord& group : state.groups[0].groups) {
                FileOptions values;
                InitFileOptions(values, false, opt);
                values.group = &group;
                try {
                    utils.ApplyOptionGroup(&values, group);
                } catch (...) {
                    FreeFileOptions(values, false, opt);
                    throw;
                }
                FreeFileOptions(values, false, opt);
            }
        }
    } catch (const EngineExit&) {
    }
    utils.FreeParseContext(state);
    utils.FreeDefaultOptionSets();
    return 0;
}
