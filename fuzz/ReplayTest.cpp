// Replays every fuzz target's seeds (corpus/<target>/) and past findings
// (findings/<target>/) through its entry point, one test per target
// (FuzzReplay.<target>): every input must be read without a crash or a
// sanitizer report, so a fixed fault stays fixed. Each target's entry is
// built into this program as VidmeldFuzz_<target>.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define VIDMELD_FUZZ_TARGET(name) extern "C" int VidmeldFuzz_##name(const uint8_t* data, size_t size);
#include "ReplayTargets.inc"
#undef VIDMELD_FUZZ_TARGET

namespace {

namespace fs = std::filesystem;

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name;
    FuzzEntry entry;
};

const FuzzTarget kFuzzTargets[] = {
#define VIDMELD_FUZZ_TARGET(name) {#name, VidmeldFuzz_##name},
#include "ReplayTargets.inc"
#undef VIDMELD_FUZZ_TARGET
};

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

class FuzzReplay : public testing::Test {
public:
    explicit FuzzReplay(const FuzzTarget& target) : m_target(target) {}

    void TestBody() override
    {
        const fs::path top = VIDMELD_FUZZ_DIR;
        const std::vector<fs::path> seeds = InputsOf(top / "corpus" / m_target.name);
        EXPECT_FALSE(seeds.empty()) << "no seeds for " << m_target.name;
        std::vector<fs::path> inputs = seeds;
        for (const fs::path& finding : InputsOf(top / "findings" / m_target.name))
            inputs.push_back(finding);
        for (const fs::path& input : inputs) {
            SCOPED_TRACE(input.string());
            std::ifstream file(input, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(0, m_target.entry(bytes.data(), bytes.size()));
        }
    }

private:
    const FuzzTarget& m_target;
};

const bool kFuzzReplaysRegistered = [] {
    for (const FuzzTarget& target : kFuzzTargets)
        testing::RegisterTest("FuzzReplay", target.name, nullptr, nullptr, __FILE__, __LINE__,
                              [&target]() -> FuzzReplay* { return new FuzzReplay(target); });
    return true;
}();

} // namespace
