// Command-line front of the transcoding engine for tests: runs the arguments
// as one engine command line, prints the engine's messages on standard error
// (up to the level given with -loglevel, else info) and exits with the status
// the published tool would have: 0 after a complete run, else its exit status.
// A first argument naming a listing or help command ("-formats") runs it.
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    InitFFmpegOnce(error ? "" : exe.parent_path().string().c_str());

    CFFMpeg engine;
    // A listing or help command ("-formats", "-h muxer=wav") prints on
    // standard output, as the tool does.
    if (argc >= 2 && argv[1][0] == '-') {
        const OptionEntry* row = CFFCmdUtils::FindOptionDef(engine.Options().CommonTable(), argv[1] + 1);
        if (row->name && (row->flags & OptionFlag::Exit)) {
            engine.SetLogSink([](int level, const char* text) {
                if (level <= AV_LOG_INFO)
                    std::fputs(text, level <= AV_LOG_ERROR ? stderr : stdout);
            });
            return engine.RunCommonOption(argv[1] + 1, argc >= 3 ? argv[2] : nullptr) < 0 ? 1 : 0;
        }
    }
    engine.SetLogSink([&engine](int level, const char* text) {
        int console = engine.RequestedLogLevel() >= 0 ? engine.RequestedLogLevel() : AV_LOG_INFO;
        if (level <= console)
            std::fputs(text, stderr);
    });
    int result = engine.Main(argc - 1, argv + 1);
    return result < 0 ? -result : 0;
}
