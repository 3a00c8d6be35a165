// Pictures as the outside tool reads them: 24-bit pixels of a picture or of
// one frame of a video, for comparing with what the layer made.
#pragma once

#include "tests/support/ProcessRun.h"

#include <unistd.h>

#include <string>
#include <vector>

// A picture as 24-bit pixels through Debian's ffmpeg; select picks a frame.
inline std::string RawRgb(const std::string& file, const std::string& select = "")
{
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-i", file};
    if (!select.empty())
        args.insert(args.end(), {"-vf", "select=eq(n\\," + select + ")", "-vsync", "passthrough", "-frames:v", "1"});
    args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    return testfiles::RunToolCapturing(args, STDOUT_FILENO).text;
}
