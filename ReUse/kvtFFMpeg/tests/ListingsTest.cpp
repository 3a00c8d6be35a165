// The listing and help commands of the common-option table, run through the
// engine and read back from its line sink.
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/FFShowInfo.h"

#include <cstring>

using namespace enginetest;

namespace {

// Runs the listing and help commands inside the process and compares the text caught from the
// engine with known passages. Run makes a new engine for each command, returns the text and leaves
// the command's result in lastResult, so that value must be read before the next Run. Full help is
// called directly on an engine, and the last test starts the separate program to see which output
// stream it writes to.
class ListingsTest : public ::testing::Test {
protected:
    // An assertion, not a skip: without the FFmpeg libraries these tests fail.
    void SetUp() override { ASSERT_TRUE(LibrariesReady()); }

    // Output of one common option; the log level is quiet to show that the
    // listings do not depend on it.
    std::string Run(const char* name, const char* arg = nullptr)
    {
        CFFMpeg engine;
        // Declared after the engine, so the capture is gone before the engine is destroyed.
        LogCapture log(engine);
        engine.SetLogLevel(AV_LOG_QUIET);
        lastResult = engine.RunCommonOption(name, arg);
        return log.all;
    }
    int lastResult = 0;
};

TEST_F(ListingsTest, CommonTableHasTheToolsRowsInOrder)
{
    CFFMpeg engine;
    const OptionEntry* table = engine.Options().CommonTable();
    const char* names[kCommonOptionCount] = {"L",        "h",        "?",          "help",      "-help",    "version",
                                             "formats",  "codecs",   "decoders",   "encoders",  "bsfs",     "protocols",
                                             "filters",  "pix_fmts", "layouts",    "sample_fmts", "loglevel", "v",
                                             "max_alloc", "report",  "cpuflags"};
    for (int i = 0; i < kCommonOptionCount; ++i) {
        // Stops at the first wrong name, because one missing row would shift all those after it.
        ASSERT_STREQ(table[i].name, names[i]);
        // Indexes 0 to 15, L to sample_fmts, carry 0x800; 16 to 18, loglevel, v and max_alloc,
        // carry 0x1; report at 19 has none, and cpuflags at 20 has 0x5.
        int flags = i < 16 ? 0x800 : (i < 19 ? 0x1 : (i == 19 ? 0x0 : 0x5));
        EXPECT_EQ(table[i].flags, flags) << names[i];
        EXPECT_NE(table[i].target.handler, nullptr) << names[i];
    }
    // One row past the last has a null name, which ends a walk over the table.
    EXPECT_EQ(table[kCommonOptionCount].name, nullptr);
}

// Each listing: part of its heading and a line that Debian's FFmpeg 5.1 gives.
TEST_F(ListingsTest, ListingsPrintHeadingAndKnownEntries)
{
    // The heading and the line are searched for separately, anywhere in the text. A leading line
    // break in an expected text ties the entry to the start of a row, and runs of spaces are the
    // real column padding, so a change of column width fails here.
    struct Case {
        const char* option;
        const char* heading;
        const char* line;
    } cases[] = {
        {"codecs", "Codecs:\n D..... = Decoding supported\n", " (decoders: mp2 mp2float ) (encoders: mp2 mp2fixed"},
        {"formats", "File formats:\n D. = Demuxing supported\n .E = Muxing supported\n --\n",
         "\n DE wav             WAV / WAVE (Waveform Audio)\n"},
        {"codecs", " .....S = Lossless compression\n -------\n", "\n DEAI.S pcm_s16le            PCM signed 16-bit little-endian\n"},
        {"decoders", "Decoders:\n V..... = Video\n", "\n A....D mp2                  MP2 (MPEG audio layer 2)\n"},
        {"encoders", "Encoders:\n V..... = Video\n", " a64multi             Multicolor charset for Commodore 64 (codec a64_multi)\n"},
        {"bsfs", "Bitstream filters:\n", "\nh264_mp4toannexb\n"},
        {"protocols", "Supported file protocols:\nInput:\n", "\nOutput:\n"},
        {"filters", "Filters:\n", "\nnull             V->V       Pass the source unchanged to the output.\n"},
        {"filters", "Filters:\n", "\nanullsrc         |->A       "},
        {"pix_fmts", "FLAGS NAME            NB_COMPONENTS BITS_PER_PIXEL\n-----\n",
         "\nIO... yuv420p                3            12\n"},
        {"layouts", "Individual channels:\nNAME        DESCRIPTION\nFL          front left\n",
         "\nStandard channel layouts:\nNAME        DECOMPOSITION\nmono        FC\nstereo      FL+FR\n"},
        {"sample_fmts", "name   depth\nu8        8 \n", "\ndblp     64 \n"},
        {"L", " is free software; you can redistribute it and/or\n", "version 2.1 of the License"},
    };
    for (const Case& c : cases) {
        std::string text = Run(c.option);
        EXPECT_EQ(lastResult, 0) << c.option;
        EXPECT_NE(text.find(c.heading), std::string::npos) << c.option << ":\n" << text.substr(0, 400);
        EXPECT_NE(text.find(c.line), std::string::npos) << c.option;
    }
}

TEST_F(ListingsTest, FormatsAreSortedAndListedOnce)
{
    std::string text = Run("formats");
    std::vector<std::string> names;
    // The rows start after the " --" line that closes the legend; the 4 skips that text and its
    // line break.
    size_t pos = text.find(" --\n") + 4;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A row such as " DE wav  ..." has its name at column 4. With pos at 0 the next space is
        // at 7, so the length is 7 - 0 - 4 = 3.
        names.push_back(text.substr(pos + 4, text.find(' ', pos + 4) - pos - 4));
        pos = end + 1;
    }
    // Makes sure that rows were really read, since the loop below would pass on an empty list.
    ASSERT_GT(names.size(), 100u);
    // Strictly less proves both points at once: the names are sorted, and none occurs twice.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1], names[i]);
}

TEST_F(ListingsTest, HelpTopics)
{
    // The part before the equals sign picks the kind of help and the part after it the name. A
    // kind without a name has a message of its own.
    struct Case {
        const char* topic;
        const char* expected;
    } cases[] = {
        {"muxer=wav", "Muxer wav [WAV / WAVE (Waveform Audio)]:\n    Common extensions: wav.\n    Mime type: audio/x-wav.\n"
                      "    Default audio codec: pcm_s16le.\n"},
        {"demuxer=wav", "Demuxer wav [WAV / WAVE (Waveform Audio)]:\n"},
        {"decoder=mp2", "Decoder mp2 [MP2 (MPEG audio layer 2)]:\n    Threading capabilities: no\n"},
        {"encoder=vp6", "Codec 'vp6' is known to FFmpeg, but no encoders for it are available. FFmpeg might need to be "
                        "recompiled with additional external libraries.\n"},
        {"decoder=nosuch", "Codec 'nosuch' is not recognized by FFmpeg.\n"},
        {"encoder", "No codec name specified.\n"},
        {"muxer=nosuch", "Unknown format 'nosuch'.\n"},
        {"demuxer=nosuch", "Unknown format 'nosuch'.\n"},
        {"anything", ""},
    };
    for (const Case& c : cases) {
        std::string text = Run("h", c.topic);
        // Unknown names are answered with a message and still count as success.
        EXPECT_EQ(lastResult, 0);
        // Searching for an empty text succeeds at position 0 in any string, so that case needs a
        // comparison of the whole output. The others must stand at the very start.
        if (*c.expected)
            EXPECT_EQ(text.find(c.expected), 0u) << c.topic << ":\n" << text;
        else
            EXPECT_EQ(text, "") << c.topic;
    }
    EXPECT_EQ(Run("version"), "");
}

TEST_F(ListingsTest, BadArgumentsFailWithoutEndingTheProcess)
{
    // Only the sign is checked here; the two calls below have fixed results.
    Run("cpuflags", "nosuchflag");
    EXPECT_LT(lastResult, 0);
    Run("max_alloc", "12x"); // fatal in the tool: here the call returns
    EXPECT_EQ(lastResult, -1);
    Run("nosuch");
    EXPECT_EQ(lastResult, AVERROR(EINVAL));
}

TEST_F(ListingsTest, FullHelpSections)
{
    CFFMpeg engine;
    LogCapture log(engine);
    // ShowFullHelp is called directly and not through RunCommonOption, so the libraries are loaded
    // first.
    ASSERT_TRUE(engine.LoadApi());
    ShowFullHelp("", engine);
    std::string basic = log.all;
    EXPECT_EQ(basic.find("Hyper fast Audio and Video encoder\n"), 0u);
    for (const char* text : {"Getting help:\n    -h      -- print basic options\n",
                             "Print help / information / capabilities:\n-L                  show license\n",
                             "Per-file main options:\n-f fmt              force format\n", "\nVideo options:\n",
                             "\nAudio options:\n", "\nSubtitle options:\n"})
        EXPECT_NE(basic.find(text), std::string::npos) << text;
    EXPECT_EQ(basic.find("Advanced global options:"), std::string::npos);
    // Rows land in the right sections: -vn is a video option, -an an audio one.
    size_t video = basic.find("\nVideo options:\n"), audio = basic.find("\nAudio options:\n");
    // The line break before and the space after match only the row of that exact option, not a
    // longer name or a mention in a description.
    size_t vn = basic.find("\n-vn "), an = basic.find("\n-an ");
    EXPECT_TRUE(video < vn && vn < audio) << basic;
    EXPECT_GT(an, audio);

    log.all.clear();
    // The long form adds the advanced sections but not the libraries' own options; those come only
    // with full. The log is cleared before each call so that a heading cannot be left over from an
    // earlier one.
    ShowFullHelp("long", engine);
    EXPECT_NE(log.all.find("Advanced global options:\n"), std::string::npos);
    EXPECT_EQ(log.all.find("AVOptions:"), std::string::npos);

    log.all.clear();
    ShowFullHelp("full", engine);
    EXPECT_NE(log.all.find("AVCodecContext AVOptions:\n"), std::string::npos);
    EXPECT_NE(log.all.find("SWScaler AVOptions:\n"), std::string::npos);

    log.all.clear();
    ShowFullHelp("bogus", engine);
    EXPECT_NE(log.all.find("Unknown help option 'bogus'.\n"), std::string::npos);
}

TEST_F(ListingsTest, TestFrontPrintsListingsOnStandardOutput)
{
#ifdef VM_TRANSCODE_FRONT
    // Runs the built program, because only from outside can standard output and standard error be
    // told apart. An unknown format still ends with status 0, as it does inside the process.
    ProcessResult result = RunProgram({VM_TRANSCODE_FRONT, "-h", "muxer=nosuch"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardError, ""); // the listing went to standard output
#else
    // The macro holds the program's path and comes from the build; without it there is nothing to
    // start.
    GTEST_SKIP() << "test front not built";
#endif
}

} // namespace
