// Shared helpers of the player tests: a scratch program folder with the
// preview pane's program data, the media engine without a sound card, and
// test videos made with the system's ffmpeg.
#pragma once

#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "tests/support/ProcessRun.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace playertest {

// The media engine on the system's libraries, sound to no device.
inline void StartMediaEngine()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    InitFFmpegOnce("");
}

// The pane's glyphs and button hints, as built, into a program folder.
inline void CopyPaneData(const std::filesystem::path& program)
{
    namespace fs = std::filesystem;
    const fs::path built = VM_PROGRAM_DIR;
    fs::create_directories(program / "Datas" / "Tips");
    fs::create_directories(program / "playdata");
    fs::copy_file(built / "Datas" / "Tips" / "playctrltips.dat", program / "Datas" / "Tips" / "playctrltips.dat");
    for (const char* icon : {"fullscreen.dat", "fullscreen_exit.dat"})
        fs::copy_file(built / "playdata" / icon, program / "playdata" / icon);
}

// A 320 x 180 video at 15 frames per second from an ffmpeg test source.
inline bool MakeVideo(const std::filesystem::path& path, const std::string& source, int seconds)
{
    return testfiles::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               source + "=size=320x180:rate=15:duration=" + std::to_string(seconds), "-pix_fmt",
                               "yuv420p", path.string()}) == 0;
}

} // namespace playertest
