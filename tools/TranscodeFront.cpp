// Command-line front of the transcoding engine for tests: runs the arguments
// as one engine command line, prints the engine's messages on standard error
// (up to the level given with -loglevel, else info) and exits with the status
// the published tool would have: 0 after a complete run, else its exit status.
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
    engine.SetLogSink([&engine](int level, const char* text) {
        int console = engine.RequestedLogLevel() >= 0 ? engine.RequestedLogLevel() : AV_LOG_INFO;
        if (level <= console)
            std::fputs(text, stderr);
    });
    int result = engine.Main(argc - 1, argv + 1);
    return result < 0 ? -result : 0;
}
