// The engine's option table, time, decibel and hertz parsers and the checks
// after parsing; fatal option errors end the entry, never the process.
#include "mp3engine/Mp3EngineInternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Feeds option words and number texts to the engine's parsers and inspects the player record, the
// returned values or the fatal exception that results. The option tests go through ParseInto, or
// through an Args of their own when they need the vector afterwards, because setup reorders it in
// place. Args owns the strings and argv points into them, so a copied Args would still point at
// the first one's text. The gain test skips parsing and works on an initialised record directly.
struct Args {
    explicit Args(std::vector<std::string> words) : text(std::move(words))
    {
        for (auto& w : text)
            argv.push_back(w.data());
        argv.push_back(nullptr);
    }
    int argc() const { return int(text.size()); }
    std::vector<std::string> text;
    std::vector<char*> argv;
};

// Parses the vector into a fresh record; false on a fatal option error.
bool ParseInto(Mp3PlayerState* player, std::vector<std::string> words, int* first = nullptr)
{
    // The strings die when this function returns, so a test that looks at the reordered vector has
    // to hold its own Args.
    Args args(std::move(words));
    try {
        // The result is the index of the first non-option word. It reaches the caller only on
        // success, and exceptions of other types pass through and fail the test.
        const int f = Mp3EngineSetup(player, args.argc(), args.argv.data());
        if (first)
            *first = f;
        return true;
    } catch (const Mp3EngineFatal&) {
        return false;
    }
}

double Seconds(mad_timer_t t)
{
    // Counts whole milliseconds and then divides, so 90.25 s becomes 90250 and compares exactly;
    // anything finer than a millisecond is lost.
    return double(mad_timer_count(t, MAD_UNITS_MILLISECONDS)) / 1000.0;
}

TEST(EngineTimeParser, AcceptsTheDocumentedForms)
{
    const struct {
        const char* text;
        bool valid;
        double seconds;
    } cases[] = {
        {"90", true, 90},         {"1:30", true, 90},      {"0:1:30.25", true, 90.25}, {"3/4", true, 0.75},
        {"1:00-0.5", true, 59.5}, {"  12 ", true, 12},     {"-2", true, -2},            {"+1.5", true, 1.5},
        {"0:0:15.500", true, 15.5}, {"00:00:01", true, 1}, {"", false, 0},              {"abc", false, 0},
        {"1:", false, 0},         {"1..2", false, 0},      {"3/0", false, 0},           {"1 2", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        mad_timer_t t;
        // Stops the test on a wrong verdict, since t starts uninitialised and is read only for
        // valid rows.
        ASSERT_EQ(ParseTime(c.text, &t), c.valid);
        if (c.valid) {
            EXPECT_DOUBLE_EQ(Seconds(t), c.seconds);
        }
    }
}

TEST(EngineNumberParsers, DecibelAndHertzTables)
{
    const struct {
        const char* text;
        bool valid;
        double value;
    } decibels[] = {{"-6dB", true, -6}, {"-6 db", true, -6}, {"-6", true, -6}, {"18", true, 18},
                    {"-175", true, -175}, {"20", false, 0}, {"-176", false, 0}, {"6 dBx", false, 0}, {"x", false, 0}};
    for (const auto& c : decibels) {
        SCOPED_TRACE(c.text);
        // Both outcomes are checked: a returned number needs a valid row and a throw needs an
        // invalid one. The rows mark the limits, with 18 and -175 accepted, 20 and -176 fatal.
        try {
            EXPECT_DOUBLE_EQ(ParseDecibel(c.text), c.value);
            EXPECT_TRUE(c.valid);
        } catch (const Mp3EngineFatal&) {
            EXPECT_FALSE(c.valid);
        }
    }
    const struct {
        const char* text;
        bool valid;
        unsigned value;
    } hertz[] = {{"44.1kHz", true, 44100}, {"44.1 k hz", true, 44100}, {"48000", true, 48000},
                 {"22050 Hz", true, 22050}, {"1000", true, 1000}, {"500", false, 0}, {"70k", false, 0},
                 {"44.1kk", false, 0}};
    for (const auto& c : hertz) {
        SCOPED_TRACE(c.text);
        try {
            EXPECT_EQ(ParseHertz(c.text), c.value);
            EXPECT_TRUE(c.valid);
        } catch (const Mp3EngineFatal&) {
            EXPECT_FALSE(c.valid);
        }
    }
}

TEST(EngineOptions, LiveLocateVectorAndOptionEffects)
{
    Mp3PlayerState p;
    int first = 0;
    ASSERT_TRUE(ParseInto(&p, {"progfile", "-s", "0:0:2.500", "-t", "00:00:01", "file.mp3"}, &first));
    EXPECT_EQ(first, 5);
    EXPECT_TRUE(p.options & MP3_OPT_SKIP);
    EXPECT_TRUE(p.options & MP3_OPT_TIMED);
    // "-t" gives a length, not an end time: start 2.5 plus 1 makes the stop 3.5.
    EXPECT_DOUBLE_EQ(Seconds(p.stop), 3.5);
    EXPECT_EQ(p.output.command, nullptr);

    ASSERT_TRUE(ParseInto(&p, {"progfile", "-s", "0", "f"}));
    EXPECT_DOUBLE_EQ(Seconds(p.start), 0);
    EXPECT_FALSE(ParseInto(&p, {"progfile", "-t", "0", "f"}));
    EXPECT_FALSE(ParseInto(&p, {"progfile", "-b", "0", "f"}));
    EXPECT_FALSE(ParseInto(&p, {"progfile", "-r0", "f"}));
    EXPECT_FALSE(ParseInto(&p, {"progfile", "--display-time=x", "f"}));
    EXPECT_FALSE(ParseInto(&p, {"progfile", "-Y", "f"}));
    // A second "-o" in one vector is fatal, yet the runs below reuse p with a new "-o", so setup
    // has to clear the earlier output choice.
    EXPECT_FALSE(ParseInto(&p, {"progfile", "-o", "a:x", "-o", "b:y", "f"}));

    // Non-options move behind the options; long names abbreviate.
    Args args({"progfile", "in.mp3", "--verb", "-s", "1", "-o", "avi:C:\\out.mp3"});
    int f = Mp3EngineSetup(&p, args.argc(), args.argv.data());
    EXPECT_EQ(std::string(args.argv[f]), "in.mp3");
    EXPECT_EQ(p.verbosity, 1);
    // Only the first colon separates the module name, so the drive colon stays in the path.
    EXPECT_EQ(p.output.path, "C:\\out.mp3");
    EXPECT_EQ(p.output.command, &Win32AudioOutput);
    // With no module name in front, the drive letter is itself taken as the prefix and leaves the
    // path.
    ASSERT_TRUE(ParseInto(&p, {"progfile", "-o", "C:\\out.mp3", "f"}));
    EXPECT_EQ(p.output.path, "\\out.mp3");
}

TEST(EngineOptions, ReplayGainAndAmplification)
{
    Mp3PlayerState p;
    ASSERT_TRUE(ParseInto(&p, {"progfile", "--replay-gain=audio", "f"}));
    EXPECT_EQ(p.output.replayGain, 0x11);
    EXPECT_DOUBLE_EQ(p.output.amplify, 6.0);
    EXPECT_TRUE(p.options & MP3_OPT_IGNOREVOLADJ);
    ASSERT_TRUE(ParseInto(&p, {"progfile", "-Gr", "f"}));
    EXPECT_EQ(p.output.replayGain, 0x01);
    EXPECT_FALSE(ParseInto(&p, {"progfile", "-Gx", "f"}));
    // An explicit amplification of 3 wins over the 6 dB that replay gain otherwise brings in. "-G"
    // stands alone here, so its argument is optional.
    ASSERT_TRUE(ParseInto(&p, {"progfile", "-a", "3", "-G", "f"}));
    EXPECT_DOUBLE_EQ(p.output.amplify, 3.0);
    ASSERT_TRUE(ParseInto(&p, {"progfile", "-T", "-r", "f"}));
    EXPECT_EQ(p.repeat, 1); // "ignoring repeat"
    ASSERT_TRUE(ParseInto(&p, {"progfile", "-q", "--tty-control", "f"}));
    EXPECT_TRUE(p.options & MP3_OPT_TTYCONTROL);
    EXPECT_EQ(p.verbosity, -1);
}

TEST(EngineGain, SetGainClampsAndRounds)
{
    Mp3PlayerState p;
    InitPlayerState(&p);
    EXPECT_DOUBLE_EQ(SetGain(&p, 2, 20.0), 18.0);
    EXPECT_DOUBLE_EQ(p.output.amplify, 18.0);
    // 10^(18/20) is about 7.94. libmad's one is 2^28 in a signed 32-bit value, which holds factors
    // below 8, so 18 dB still fits.
    EXPECT_EQ(p.output.gain, mad_fixed_t(std::lround(std::pow(10.0, 18.0 / 20) * MAD_F_ONE)));
    EXPECT_DOUBLE_EQ(SetGain(&p, 1, -200.0), -175.0);
    // The limit applies to the sum, and amplification absorbs the difference: -200 plus the
    // earlier 18 is -182, so 18 rises by 7 to 25 and the sum becomes -175.
    EXPECT_DOUBLE_EQ(p.output.amplify, 25.0);
    SetGain(&p, 1, 0);
    SetGain(&p, 2, 0);
    EXPECT_EQ(p.output.gain, MAD_F_ONE);
    EXPECT_DOUBLE_EQ(SetGain(&p, 0x12, -6.0), -6.0);
    // 0x10 in the selector adds to the present value instead of replacing it, so a second -6 gives
    // -12.
    EXPECT_DOUBLE_EQ(SetGain(&p, 0x12, -6.0), -12.0);
}

} // namespace
