// Replays a fuzz target's seeds (corpus/<target>/) and past findings
// (findings/<target>/) through its entry point: every input must be read
// without a crash or a sanitizer report, so a fixed fault stays fixed. The
// replay program of a target is named fuzz_replay_<target>; this part is
// compiled once for all of them.
#include "fuzz/FuzzSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const fs::path& folder)
{
    std::vector<fs::path> inputs;
    if (fs::is_directory(folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// The target this program replays, from the program's own name.
std::string TargetName()
{
    std::error_code error;
    const std::string program = fs::read_symlink("/proc/self/exe", error).filename().string();
    const std::string prefix = "fuzz_replay_";
    return program.rfind(prefix, 0) == 0 ? program.substr(prefix.size()) : std::string();
}

TEST(FuzzReplay, SeedsAndFindings)
{
    const fs::path top = VIDMELD_FUZZ_DIR;
    const std::string target = TargetName();
    ASSERT_FALSE(target.empty()) << "not started as fuzz_replay_<target>";
    const std::vector<fs::path> seeds = InputsOf(top / "corpus" / target);
    EXPECT_FALSE(seeds.empty()) << "no seeds for " << target;
    std::vector<fs::path> inputs = seeds;
    for (const fs::path& finding : InputsOf(top / "findings" / target))
        inputs.push_back(finding);
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        std::ifstream file(input, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), bytes.size()));
    }
}

} // namespace
