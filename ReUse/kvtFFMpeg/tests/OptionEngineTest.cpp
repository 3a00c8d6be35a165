/*
 * Checks how the engine turns an argument vector into groups of options and then into typed
 * settings. Split fills the fixture's parse state, Summary and Dict turn that state into text to
 * compare, and the apply tests pass its groups on to the engine's globals and to a per-file
 * record. The other tests cover the defaults, the early scan for log options, the report file and
 * the rounding helpers. The log capture is shared within a test, so a message check may be met by
 * any earlier step unless the log is cleared first.
 */
#include "EngineTestSupport.h"
#include "ReUse/kvtFFMpeg/EngineInternal.h"

#include <climits>
#include <cstdlib>
#include <limits>
#include <fstream>
#include <sstream>

using namespace enginetest;

namespace {

// The position in this array is the index into state.groups, so 0 holds the outputs and 1 the
// inputs. A null separator stands for a bare argument, while "i" makes -i close an input group.
// Split passes the length as a literal 2, which has to follow any change here.
const OptionGroupKind kKinds[] = {{"output file", nullptr}, {"input file", "i"}};

// The parse state holds raw library dictionaries that only the engine can free, so the fixture
// releases them explicitly instead of leaving them to destructors.
class OptionEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so no test goes on to call
        // a library that failed to load.
        ASSERT_TRUE(LibrariesReady());
        ASSERT_TRUE(engine.LoadApi());
        engine.SetLogLevel(AV_LOG_DEBUG);
    }
    // Runs while the engine member is still alive. Some tests never call Split, so the release
    // also has to accept a state that was never filled.
    void TearDown() override { engine.CmdUtils().FreeParseContext(state); }

    // Releases the previous result first, which lets the table-driven tests call it in a loop.
    // References into state.groups taken before a second call must not be used after it.
    int Split(Args args)
    {
        engine.CmdUtils().FreeParseContext(state);
        return engine.CmdUtils().SplitCommandLine(state, args.argc(), args.argv(), engine.Options().MainTable(),
                                                  engine.Options().LogOptionTable(), kKinds, 2);
    }

    // "global[k=v ...] input(arg)[...] output(arg)[...]"
    std::string Summary() const
    {
        // Options print in stored order with a space before each but the first, so two options
        // give "[vn=1 vn=0]" and an empty group gives "[]".
        auto group = [](const std::string& title, const OptionGroupRecord& g) {
            std::string text = title + "[";
            for (size_t i = 0; i < g.options.size(); ++i)
                text += (i ? " " : "") + g.options[i].key + "=" + g.options[i].value;
            return text + "]";
        };
        std::string text = group("global", state.globalGroup);
        // Inputs are printed before outputs whatever their order on the command line, because they
        // come from separate lists.
        for (const OptionGroupRecord& g : state.groups[1].groups)
            text += " " + group("input(" + g.arg + ")", g);
        for (const OptionGroupRecord& g : state.groups[0].groups)
            text += " " + group("output(" + g.arg + ")", g);
        return text;
    }

    std::string Dict(AVDictionary* dict, const char* key) const
    {
        // With flags 0 the whole key must match, ignoring case. The fallback text keeps a missing
        // key apart from one stored with an empty value.
        const AVDictionaryEntry* entry = engine.Api().av_dict_get(dict, key, nullptr, 0);
        return entry ? entry->value : "(none)";
    }

    CFFMpeg engine;
    // Declared after the engine it is attached to, so it is constructed later and destroyed
    // earlier.
    LogCapture log{engine};
    OptionParseState state;
};

} // namespace

// Per-file options belong to the next file named: in "-t 5 y.mkv" the limit goes to y.mkv and not
// to x.mkv before it. Global options are gathered wherever they stand, and repeated options are
// all kept in order. A "no" prefix stores 0, a lone dash is a file name, and "--" lets the next
// argument start with a dash.
TEST_F(OptionEngineTest, ArgumentVectorsSplitIntoGroups)
{
    struct Case {
        std::vector<std::string> args;
        std::string groups;
    } cases[] = {
        {{"-frames:v", "10", "-frames:v", "20", "-c:a", "mp2", "out.mkv"},
         "global[] output(out.mkv)[frames:v=10 frames:v=20 c:a=mp2]"},
        {{"-nostats", "-i", "in.mkv", "-stats", "out.mkv"}, "global[stats=0 stats=1] input(in.mkv)[] output(out.mkv)[]"},
        {{"-i", "in.mkv", "-"}, "global[] input(in.mkv)[] output(-)[]"},
        {{"-i", "in.mkv", "--", "-odd.mkv"}, "global[] input(in.mkv)[] output(-odd.mkv)[]"},
        {{"-y", "-ss", "10", "-i", "in.mkv", "-vn", "-novn", "out.mkv"},
         "global[y=1] input(in.mkv)[ss=10] output(out.mkv)[vn=1 vn=0]"},
        {{"-i", "a.mkv", "-i", "b.wav", "-map", "0:v", "x.mkv", "-t", "5", "y.mkv"},
         "global[] input(a.mkv)[] input(b.wav)[] output(x.mkv)[map=0:v] output(y.mkv)[t=5]"},
        {{"-loglevel", "debug", "-report", "-i", "in.mkv", "out.mkv"},
         "global[loglevel=debug report=1] input(in.mkv)[] output(out.mkv)[]"},
        {{"-filter_complex", "[0:v]null[o]", "-vsync", "cfr", "-i", "in.mkv", "out.mkv"},
         "global[filter_complex=[0:v]null[o] vsync=cfr] input(in.mkv)[] output(out.mkv)[]"},
    };
    for (Case& c : cases) {
        // A failed split stops the test here, since the groups would not be worth comparing.
        ASSERT_EQ(Split(Args(c.args)), 0) << c.groups;
        EXPECT_EQ(Summary(), c.groups);
    }
    // These messages come from different cases above. They can be checked together because the log
    // is not cleared inside the loop.
    EXPECT_TRUE(log.Has("Reading option '-nostats' ... matched as option 'stats' (print the progress report while "
                        "encoding) with argument 0.\n"));
    EXPECT_TRUE(log.Has("Reading option '-i' ... matched as input file with argument 'in.mkv'.\n"));
    EXPECT_TRUE(log.Has("Reading option 'out.mkv' ... matched as output file.\n"));
    EXPECT_TRUE(log.Has("Finished splitting the commandline.\n"));
}

// A missing value and an unknown name give different error codes. Options after the last file are
// only reported, and the split still returns 0.
TEST_F(OptionEngineTest, SplittingErrorsAreReturnedWithTheirMessages)
{
    struct Case {
        std::vector<std::string> args;
        int result;
        std::string message;
    } cases[] = {
        {{"-i"}, AVERROR(EINVAL), "Missing argument for option 'i'.\n"},
        {{"out.mkv", "-frames:v"}, AVERROR(EINVAL), "Missing argument for option 'frames:v'.\n"},
        {{"-bogus", "1", "out.mkv"}, AVERROR_OPTION_NOT_FOUND, "Unrecognized option 'bogus'.\n"},
        {{"-h"}, AVERROR_OPTION_NOT_FOUND, "Unrecognized option 'h'.\n"},
        {{"-i", "in.mkv", "out.mkv", "-c:v", "copy"}, 0, "Trailing options were found on the commandline.\n"},
    };
    for (Case& c : cases) {
        // Without this, a message left by an earlier case could satisfy the check for the current
        // one.
        log.all.clear();
        EXPECT_EQ(Split(Args(c.args)), c.result) << c.message;
        EXPECT_TRUE(log.Has(c.message)) << log.all;
    }
}

// Names absent from the main table are looked up among the library options and kept apart from the
// group's own list, which is why the summary shows empty brackets.
TEST_F(OptionEngineTest, UnknownOptionsGoToTheLibrarySets)
{
    ASSERT_EQ(Split({"-flags", "+global_header", "-flags", "+bitexact", "-probesize", "5000", "-strict",
                     "experimental", "-sws_flags", "lanczos", "-i", "in.mkv", "-maxrate", "1M", "out.mkv"}),
              0);
    ASSERT_EQ(Summary(), "global[] input(in.mkv)[] output(out.mkv)[]");
    const OptionGroupRecord& input = state.groups[1].groups[0];
    // The second -flags value is appended to the first because it starts with a plus sign; a plain
    // overwrite would leave only "+bitexact".
    EXPECT_EQ(Dict(input.codecOptions, "flags"), "+global_header+bitexact");
    EXPECT_EQ(Dict(input.codecOptions, "strict"), "experimental");
    // One option can land in two sets: strict is known to both codecs and formats, while probesize
    // below reaches the format set alone.
    EXPECT_EQ(Dict(input.formatOptions, "strict"), "experimental");
    EXPECT_EQ(Dict(input.formatOptions, "probesize"), "5000");
    EXPECT_EQ(Dict(input.codecOptions, "probesize"), "(none)");
    // Starts at 0 so that a failed read, whose result is not checked, cannot pass for the expected
    // scaler flag.
    int64_t flags = 0;
    engine.Api().av_opt_get_int(input.swsOptions, "sws_flags", 0, &flags);
    EXPECT_EQ(flags, SWS_LANCZOS);
    EXPECT_TRUE(log.Has("Routing strict to codec and muxer layer\n"));
    EXPECT_TRUE(log.Has(" matched as AVOption 'flags' with argument '+global_header'.\n"));
    // The output group took the sets collected after the input closed.
    const OptionGroupRecord& output = state.groups[0].groups[0];
    EXPECT_EQ(Dict(output.codecOptions, "maxrate"), "1M");
    EXPECT_EQ(Dict(output.codecOptions, "flags"), "(none)");
}

// Covers one option of each storage type, first those of the global group and then those of the
// output file.
TEST_F(OptionEngineTest, TypedValuesAreStoredIntoTheirTargets)
{
    ASSERT_EQ(Split({"-async", "1", "-adrift_threshold", "0.5", "-vol", "512", "-benchmark", "-y", "-intra", "-dc",
                     "10", "-t", "1:30", "-ss", "2.5", "-fs", "1000", "-itsscale:v", "2", "-muxdelay", "0.5",
                     "-frames:v", "10", "-r", "25", "-f", "matroska", "-an", "out.mkv"}),
              0);
    // The reset has to come before the group is applied, or it would put the defaults back over
    // the parsed values.
    engine.Options().ResetGlobals(&engine.Globals());
    // The global group has no file record to write to, hence the null target.
    ASSERT_EQ(engine.CmdUtils().ApplyOptionGroup(nullptr, state.globalGroup), 0);
    EngineGlobals& g = engine.Globals();
    EXPECT_EQ(g.audioSyncMethod, 1);
    EXPECT_FLOAT_EQ(g.audioDriftThreshold, 0.5f);
    EXPECT_EQ(g.audioVolume, 512);
    EXPECT_EQ(g.doBenchmark, 1);
    EXPECT_EQ(engine.Options().m_bOverwrite, 1);
    EXPECT_EQ(engine.Options().m_bIntraOnly, 1);
    EXPECT_EQ(engine.Options().m_nIntraDcPrecision, 10);

    FileOptions o;
    InitFileOptions(o, false, engine.Options());
    // The record is linked to its group before the options are applied, as the option table tests
    // also do.
    o.group = &state.groups[0].groups[0];
    ASSERT_EQ(engine.CmdUtils().ApplyOptionGroup(&o, *o.group), 0);
    // Times are kept in microseconds: "1:30" is 90 seconds, so 90 * 1000000 = 90000000, and "2.5"
    // becomes 2500000.
    EXPECT_EQ(o.recordingTime, 90000000);
    EXPECT_EQ(o.startTime, 2500000);
    EXPECT_EQ(o.limitFilesize, 1000u);
    ASSERT_EQ(o.tsScale.size(), 1u);
    // The part after the colon in "itsscale:v" is stored as the specifier; -r below has no colon
    // and so gets an empty one.
    EXPECT_EQ(o.tsScale[0].specifier, "v");
    EXPECT_DOUBLE_EQ(o.tsScale[0].dbl, 2.0);
    EXPECT_FLOAT_EQ(o.muxMaxDelay, 0.5f);
    ASSERT_EQ(o.maxFrames.size(), 1u);
    EXPECT_EQ(o.maxFrames[0].i64, 10);
    ASSERT_EQ(o.frameRates.size(), 1u);
    EXPECT_EQ(o.frameRates[0].specifier, "");
    EXPECT_EQ(o.frameRates[0].str, "25");
    EXPECT_EQ(o.format.value_or(""), "matroska");
    EXPECT_EQ(o.audioDisable, 1);
    EXPECT_TRUE(log.Has("Applying option frames:v (set the number of frames to record) with argument 10.\n"));
}

TEST_F(OptionEngineTest, NumbersThatAreNotFiniteAreRefusedLikeOutOfRangeValues)
{
    // async is an int option, adrift_threshold a float one, itsscale a
    // per-file double one: none takes a value that is not a finite number.
    struct Case {
        const char* option;
        const char* value;
    } cases[] = {
        {"async", "nan"}, {"async", "inf"}, {"async", "-inf"}, {"async", "1e30"},
        {"adrift_threshold", "nan"}, {"adrift_threshold", "inf"}, {"adrift_threshold", "-inf"},
        {"adrift_threshold", "1e400"}, {"itsscale", "nan"}, {"itsscale", "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        ASSERT_EQ(Split({std::string("-") + c.option, c.value, "out.mkv"}), 0);
        // Cleared after the split, so only messages from applying the options can match below.
        log.all.clear();
        FileOptions o;
        InitFileOptions(o, false, engine.Options());
        o.group = &state.groups[0].groups[0];
        engine.Options().ResetGlobals(&engine.Globals());
        // Both groups are applied because the cases mix global and per-file options; whichever
        // group holds the bad value must throw.
        EXPECT_THROW(
            {
                engine.CmdUtils().ApplyOptionGroup(nullptr, state.globalGroup);
                engine.CmdUtils().ApplyOptionGroup(&o, *o.group);
            },
            EngineExit);
        EXPECT_TRUE(log.Has(std::string("The value for ") + c.option + " was " + c.value + " which is not within"))
            << log.all;
    }
    // Finite values at the ends of the ranges still pass.
    ASSERT_EQ(Split({"-async", "-2147483648", "-adrift_threshold", "-1e30", "out.mkv"}), 0);
    engine.Options().ResetGlobals(&engine.Globals());
    ASSERT_EQ(engine.CmdUtils().ApplyOptionGroup(nullptr, state.globalGroup), 0);
    // The lower bound is inclusive: -2147483648 is exactly INT_MIN and is accepted.
    EXPECT_EQ(engine.Globals().audioSyncMethod, INT_MIN);
    EXPECT_FLOAT_EQ(engine.Globals().audioDriftThreshold, -1e30f);
}

// The expected values are spelled out here, so changing a default in the engine needs a matching
// change in this test.
TEST_F(OptionEngineTest, TheDefaultsOfARunAreThoseOfTheTool)
{
    EngineGlobals& g = engine.Globals();
    engine.Options().ResetGlobals(&g);
    EXPECT_FLOAT_EQ(g.audioDriftThreshold, 0.1f);
    EXPECT_FLOAT_EQ(g.dtsDeltaThreshold, 10);
    EXPECT_FLOAT_EQ(g.dtsErrorThreshold, 108000);
    EXPECT_EQ(g.audioVolume, 256);
    EXPECT_EQ(g.videoSyncMethod, -1);
    EXPECT_EQ(g.copyTb, -1);
    EXPECT_EQ(g.printStats, -1);
    EXPECT_EQ(g.stdinInteraction, 1);
    EXPECT_EQ(g.optionTable, engine.Options().MainTable());

    int rows = 0;
    // The table ends with a row whose name is null. That row is not counted, so the last real
    // option sits at kMainOptionCount - 1.
    for (const OptionEntry* row = engine.Options().MainTable(); row->name; ++row)
        ++rows;
    EXPECT_EQ(rows, kMainOptionCount);
    EXPECT_STREQ(engine.Options().MainTable()[0].name, "f");
    EXPECT_STREQ(engine.Options().MainTable()[kMainOptionCount - 1].name, "dn");
}

// This scan reads the raw arguments without a prior split, yet it still needs the option table to
// know which options take a value. Otherwise the "-v" after -frames:v would be taken for a log
// option.
TEST_F(OptionEngineTest, EarlyLogOptionsAreFoundInTheRawArguments)
{
    struct Case {
        std::vector<std::string> args;
        int level;
    } cases[] = {
        {{"-loglevel", "debug", "-i", "in.mkv", "out.mkv"}, AV_LOG_DEBUG},
        {{"-i", "in.mkv", "-v", "quiet", "out.mkv"}, AV_LOG_QUIET},
        {{"-frames:v", "-v", "-loglevel", "40", "out.mkv"}, AV_LOG_VERBOSE}, // "-v" is the value of -frames
        {{"-i", "in.mkv", "-vn", "out.mkv"}, AV_LOG_INFO}, // none given: unchanged
    };
    for (Case& c : cases) {
        // Each case starts from the same level, which the last one needs in order to show that
        // "-vn" is not mistaken for "-v".
        engine.SetLogLevel(AV_LOG_INFO);
        Args args(c.args);
        engine.CmdUtils().ApplyEarlyLogOptions(args.argc(), args.argv(), engine.Options().MainTable());
        EXPECT_EQ(engine.LogLevel(), c.level) << c.args[1];
    }
}

// The variable holds key=value pairs separated by colons. The unknown key "level" is reported and
// skipped, and the file is still opened.
TEST_F(OptionEngineTest, AReportFileNamedByTheEnvironmentGetsTheCommandLine)
{
    TempFolder folder("report");
    std::string report = folder / "x.log";
    std::string env = "file=" + report + ":level=3";
    setenv("FFREPORT", env.c_str(), 1);
    engine.SetLogLevel(AV_LOG_INFO);
    Args args{"-i", "my input.mkv", "out$1.mkv"};
    engine.CmdUtils().ApplyEarlyLogOptions(args.argc(), args.argv(), engine.Options().MainTable());
    // Removed before the first fatal assertion, so a failure cannot leave the variable set for
    // later tests.
    unsetenv("FFREPORT");
    ASSERT_TRUE(engine.CmdUtils().ReportOpen());
    EXPECT_EQ(engine.CmdUtils().ReportPath(), report);
    EXPECT_TRUE(log.Has("Unknown key 'level' in FFREPORT\n"));
    EXPECT_TRUE(log.Has("Report written to \"" + report + "\"\n"));
    // Opening the report raised the level from info to verbose, which is why the verbose line
    // below reaches the file and the debug line does not.
    EXPECT_EQ(engine.LogLevel(), AV_LOG_VERBOSE);
    engine.Log(AV_LOG_VERBOSE, "a verbose line\n");
    engine.Log(AV_LOG_DEBUG, "a debug line\n");
    // Closed before reading, so that buffered text is in the file.
    engine.CmdUtils().CloseReportFile();

    std::stringstream text;
    text << std::ifstream(report).rdbuf();
    EXPECT_NE(text.str().find(" started on "), std::string::npos);
    // Arguments are quoted only where needed: "-i" stays bare, the space puts quotes around the
    // input name, and the dollar sign is also escaped.
    EXPECT_NE(text.str().find("Command line:\n-i \"my input.mkv\" \"out\\$1.mkv\"\n"), std::string::npos);
    EXPECT_NE(text.str().find("a verbose line\n"), std::string::npos);
    EXPECT_EQ(text.str().find("a debug line"), std::string::npos);
}

// The log capture belongs to the fixture's engine, so this also shows that a message from one
// engine does not turn up in the sink of another.
TEST_F(OptionEngineTest, WithoutReportOrSinkNothingIsWritten)
{
    TempFolder folder("quiet");
    CFFMpeg silent;
    ASSERT_TRUE(silent.LoadApi());
    silent.Log(AV_LOG_FATAL, "nowhere\n");
    EXPECT_FALSE(silent.CmdUtils().ReportOpen());
    EXPECT_FALSE(log.Has("nowhere"));
}

// Halves round upwards, not away from zero: -1.5 gives -1 and 2.5 gives 3, as floor(x + 0.5)
// would.
TEST(NumericHelpersTest, RoundingFollowsTheEngineRules)
{
    EXPECT_EQ(RoundFloatToInt(-1.5f), -1);
    EXPECT_EQ(RoundFloatToInt(-1.6f), -2);
    EXPECT_EQ(RoundFloatToInt(2.5f), 3);
    EXPECT_EQ(RoundDoubleToInt(-1.5), -1);
    EXPECT_EQ(RoundDoubleToInt(2.5), 3);
    // Numbers past int64 are held to it.
    EXPECT_EQ(RoundFloatToInt(std::numeric_limits<float>::infinity()), INT64_MAX);
    EXPECT_EQ(RoundFloatToInt(-3e38f), INT64_MIN);
    // NaN has no nearest integer and is mapped to 0 instead of being held to either end.
    EXPECT_EQ(RoundFloatToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(RoundDoubleToInt(1e300), INT64_MAX);
    EXPECT_EQ(RoundDoubleToInt(-1e19), INT64_MIN);
    EXPECT_DOUBLE_EQ(Log2(8.0), 3.0);
    EXPECT_EQ(TimeBaseMicros().den, 1000000);
}
