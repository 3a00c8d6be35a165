// The encoder's template kept in the Temp folder: made once and reused while
// its arguments and the files they name stay the same, made again when they
// change, and never trusted once its bytes or its record are damaged.
#include "ReUse/kvtTimeline/TemplateCache.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A maker that writes `text` and counts its runs.
struct CountingMaker {
    int runs = 0;
    std::string text = "template bytes";
    bool fails = false;
    TemplateMaker Maker()
    {
        return [this](const CString& output) {
            ++runs;
            if (fails)
                return false;
            std::ofstream(testfiles::HostSpelling(output), std::ios::binary) << text;
            return true;
        };
    }
};

std::vector<std::string> TemplateRunArguments(const std::string& sample, const char* size)
{
    return {"-y", "-i", sample, "-s", size, "-r", "25.00", ""};
}

std::string KeptBytes(const CString& path)
{
    std::ifstream in(testfiles::HostSpelling(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TemplateCacheTest : public ::testing::Test {
protected:
    testfiles::TempFolder m_temp{"vmtemplate"};
    std::string m_sample = (m_temp.Path() / "sample.mp4").string();
    CountingMaker m_maker;

    void SetUp() override { std::ofstream(m_sample) << "sample clip"; }
    CString Kept(const char* size = "1280x720")
    {
        return KeptTemplate(m_temp.Folder(), ".mp4", TemplateRunArguments(m_sample, size), m_maker.Maker());
    }
    // The template files of the folder (the sample aside).
    int Templates() const
    {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_temp.Path()))
            count += entry.path().extension() == ".mp4" && entry.path().filename() != "sample.mp4";
        return count;
    }
};

TEST_F(TemplateCacheTest, ReusedWhileTheArgumentsMatch)
{
    const CString first = Kept();
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(KeptBytes(first), "template bytes");
    EXPECT_EQ(Kept(), first);
    EXPECT_EQ(Kept(), first);
    EXPECT_EQ(m_maker.runs, 1);
    EXPECT_EQ(Templates(), 1);
}

TEST_F(TemplateCacheTest, MadeAgainForOtherArgumentsOrAChangedSample)
{
    const CString hd = Kept("1280x720");
    const CString vga = Kept("640x480");
    EXPECT_NE(vga, hd);
    EXPECT_EQ(m_maker.runs, 2);
    // Both kept side by side: each set of arguments reuses its own.
    EXPECT_EQ(Kept("1280x720"), hd);
    EXPECT_EQ(m_maker.runs, 2);

    // The sample clip replaced (another size, a later time): made again.
    std::ofstream(m_sample) << "another sample clip";
    fs::last_write_time(m_sample, fs::last_write_time(m_sample) + std::chrono::seconds(5));
    Kept("1280x720");
    EXPECT_EQ(m_maker.runs, 3);
}

TEST_F(TemplateCacheTest, DamagedTemplateOrRecordIsNotTrusted)
{
    const CString kept = Kept();
    ASSERT_FALSE(kept.IsEmpty());
    const std::string host = testfiles::HostSpelling(kept);
    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    const std::string record = host.substr(0, host.size() - 4) + ".key";
    const Damage damages[] = {
        {"bytes changed, same length", [&] { std::ofstream(host, std::ios::binary) << "template bytez"; }},
        {"cut short", [&] { fs::resize_file(host, 4); }},
        {"emptied", [&] { fs::resize_file(host, 0); }},
        {"removed", [&] { fs::remove(host); }},
        {"record changed", [&] { std::ofstream(record, std::ios::app) << "x"; }},
        {"record removed", [&] { fs::remove(record); }},
    };
    int runs = m_maker.runs;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        damage.apply();
        EXPECT_EQ(Kept(), kept);
        EXPECT_EQ(m_maker.runs, ++runs);
        EXPECT_EQ(KeptBytes(kept), "template bytes");
        // Whole again: reused.
        Kept();
        EXPECT_EQ(m_maker.runs, runs);
    }
}

TEST_F(TemplateCacheTest, FailedRunKeepsNothing)
{
    // The path is given, its file absent: the encoder reports the missing
    // template as before.
    m_maker.fails = true;
    const CString path = Kept();
    EXPECT_FALSE(path.IsEmpty());
    EXPECT_FALSE(fs::exists(testfiles::HostSpelling(path)));
    m_maker.fails = false;
    m_maker.text.clear(); // a run that writes an empty file
    EXPECT_EQ(Kept(), path);
    EXPECT_EQ(Templates(), 0);
    // A kept template whose remaking fails is not left behind either.
    m_maker.text = "template bytes";
    Kept();
    fs::resize_file(testfiles::HostSpelling(path), 3);
    m_maker.fails = true;
    Kept();
    EXPECT_EQ(Templates(), 0);
    // A later good run is kept as usual.
    m_maker.fails = false;
    EXPECT_EQ(KeptBytes(Kept()), "template bytes");
    EXPECT_EQ(Templates(), 1);
}

} // namespace
