// The engine's preset files ("-fpre" names the file): every "key=value"
// line applied to the output file's options as a run does, or refused.
#include "fuzz/EngineParse.h"
#include "fuzz/FuzzSupport.h"

#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string preset = fuzzing::WriteScratchFile("preset.ffpreset", data, size);
    std::vector<std::string> args = {"-fpre", preset, "-f", "null", "out.null"};
    fuzzing::ParseEngineArguments(std::move(args), false);
    return 0;
}
