// The handlers of the option table, applied to the options of one file.
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/EngineInternal.h"

#include <fstream>

using namespace enginetest;

namespace {

// Calls the table's handlers one option at a time, without splitting a command line. The file
// record points at the fixture's own group, so library options set by a handler can be read back
// from there.
class OptionTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LibrariesReady());
        ASSERT_TRUE(engine.LoadApi());
        engine.SetLogLevel(AV_LOG_DEBUG);
        // Globals and file record both start from their defaults, so each test sees only what its
        // own options changed.
        engine.Options().ResetGlobals(&engine.Globals());
        InitFileOptions(o, false, engine.Options());
        o.group = &group;
    }
    // The dictionaries are raw pointers filled by the handlers, and they are freed through the
    // engine's loaded library while the engine still exists.
    void TearDown() override
    {
        engine.Api().av_dict_free(&group.codecOptions);
        engine.Api().av_dict_free(&group.formatOptions);
    }

    // As the tests below show, the result is 1 when the argument was used, 0 for an option without
    // one and a negative error code on refusal. Fatal mistakes throw EngineExit instead.
    int Apply(const char* key, const char* arg = nullptr)
    {
        return engine.CmdUtils().ParseOneOption(&o, key, arg, engine.Options().MainTable());
    }
    std::string Codec(const char* key) const
    {
        const AVDictionaryEntry* entry = engine.Api().av_dict_get(group.codecOptions, key, nullptr, 0);
        return entry ? entry->value : "(none)";
    }
    // Prints each entry as specifier=value. An entry without a specifier starts with the equals
    // sign, as in "=6".
    static std::string Values(const SpecifiedValueList& list)
    {
        std::string text;
        // Text wins over numbers, then the first non-zero of i, i64 and dbl is shown. A double is
        // cut to an integer, so a stored 3.0 prints as "3" and a fraction would be lost.
        for (const SpecifiedValue& v : list)
            text += (text.empty() ? "" : " ") + v.specifier + "=" +
                    (v.str.empty() ? std::to_string(v.i ? v.i : static_cast<int>(v.i64 ? v.i64 : v.dbl)) : v.str);
        return text;
    }

    CFFMpeg engine;
    LogCapture log{engine};
    OptionGroupRecord group;
    FileOptions o;
};

} // namespace

// Short names are aliases: -vcodec stores like -codec with the specifier "v", and -aframes like
// -frames with "a".
TEST_F(OptionTableTest, ForwardingHandlersStoreUnderTheirStreamSpecifier)
{
    struct Case {
        const char* key;
        const char* arg;
        // A pointer to member lets each row name the list it expects to be filled, so one loop
        // serves them all.
        SpecifiedValueList FileOptions::*list;
        const char* stored;
    } cases[] = {
        {"vcodec", "mpeg4", &FileOptions::codecNames, "v=mpeg4"},
        {"acodec", "mp2", &FileOptions::codecNames, "a=mp2"},
        {"scodec", "ass", &FileOptions::codecNames, "s=ass"},
        {"dcodec", "copy", &FileOptions::codecNames, "d=copy"},
        {"vframes", "5", &FileOptions::maxFrames, "v=5"},
        {"aframes", "7", &FileOptions::maxFrames, "a=7"},
        {"dframes", "9", &FileOptions::maxFrames, "d=9"},
        {"vf", "scale=2:2", &FileOptions::filters, "v=scale=2:2"},
        {"af", "anull", &FileOptions::filters, "a=anull"},
        {"aq", "3", &FileOptions::qscale, "a=3"},
        {"vtag", "xvid", &FileOptions::codecTags, "v=xvid"},
        {"atag", "0x55", &FileOptions::codecTags, "a=0x55"},
        {"stag", "text", &FileOptions::codecTags, "s=text"},
        {"vbsf", "h264_mp4toannexb", &FileOptions::bitstreamFilters, "v=h264_mp4toannexb"},
        {"absf", "aac_adtstoasc", &FileOptions::bitstreamFilters, "a=aac_adtstoasc"},
        {"qscale:a", "4", &FileOptions::qscale, "a=4"},
        {"qscale", "3", &FileOptions::qscale, "v=3"},
    };
    for (const Case& c : cases) {
        // The lists append, so without a fresh record the second case would read "v=mpeg4 a=mp2"
        // instead of "a=mp2".
        InitFileOptions(o, false, engine.Options());
        o.group = &group;
        ASSERT_GE(Apply(c.key, c.arg), 0) << c.key;
        EXPECT_EQ(Values(o.*(c.list)), c.stored) << c.key;
    }
    // Only the plain -qscale is ambiguous.
    EXPECT_EQ(log.all.find("Please use -q:a or -q:v, -qscale is ambiguous\n"),
              log.all.rfind("Please use -q:a or -q:v, -qscale is ambiguous\n"));
    // The comparison above also holds when the text is missing, as both searches then return npos.
    // Together the two checks mean exactly one occurrence.
    EXPECT_TRUE(log.Has("Please use -q:a or -q:v, -qscale is ambiguous\n"));
}

// These handlers write to the group's codec dictionary, and some also fill a list of the file
// record.
TEST_F(OptionTableTest, CodecOptionHandlersFillTheFileGroup)
{
    EXPECT_EQ(Apply("b", "1000"), 1);
    EXPECT_EQ(Apply("b:a", "64k"), 1);
    EXPECT_EQ(Apply("profile", "main"), 1);
    EXPECT_EQ(Apply("timecode", "01:00:00:00"), 1);
    // A plain -b is taken as the video bit rate after a warning, while "b:a" keeps its own
    // specifier. The same holds for -profile.
    EXPECT_EQ(Codec("b:v"), "1000");
    EXPECT_EQ(Codec("b:a"), "64k");
    EXPECT_EQ(Codec("profile:v"), "main");
    EXPECT_EQ(Codec("gop_timecode"), "01:00:00:00");
    // The timecode goes to two places: the codec option gop_timecode and a metadata entry with the
    // specifier "g".
    EXPECT_EQ(Values(o.metadata), "g=timecode=01:00:00:00");
    EXPECT_TRUE(log.Has("Please use -b:a or -b:v, -b is ambiguous\n"));
    EXPECT_TRUE(log.Has("Please use -profile:a or -profile:v, -profile is ambiguous\n"));

    EXPECT_EQ(Apply("channel_layout", "5.1"), 1);
    // The layout is stored as a decimal channel mask: 5.1 sets six bits, 0x3F = 63, and stereo
    // sets two, giving 3. The matching channel counts 6 and 2 are stored as well.
    EXPECT_EQ(Codec("channel_layout"), "63");
    EXPECT_EQ(Apply("channel_layout:a", "stereo"), 1);
    EXPECT_EQ(Codec("channel_layout:a"), "3");
    EXPECT_EQ(Values(o.audioChannels), "=6 a=2");
    EXPECT_EQ(Apply("channel_layout", "nonsense"), AVERROR(EINVAL));
    EXPECT_TRUE(log.Has("Unknown channel layout: nonsense\n"));
}

// Removed options fail with an error, whereas deprecated ones warn and still take effect.
TEST_F(OptionTableTest, RemovedAndDeprecatedOptions)
{
    EXPECT_EQ(Apply("sameq", "1"), AVERROR(EINVAL));
    EXPECT_TRUE(log.Has("Option 'sameq' was removed. If you are looking for an option to preserve the quality "
                        "(which is not what -sameq was for), use -qscale 0 or an equivalent quality factor "
                        "option.\n"));
    // A refusal leaves two messages, the specific reason and this general line with the value and
    // the option name.
    EXPECT_TRUE(log.Has("Failed to set value '1' for option 'sameq'\n"));
    EXPECT_EQ(Apply("same_quant"), AVERROR(EINVAL));

    EXPECT_EQ(Apply("deinterlace"), 0);
    EXPECT_EQ(engine.Globals().doDeinterlace, 1);
    EXPECT_TRUE(log.Has("-deinterlace is deprecated, use -filter:v yadif instead\n"));
    // The option counts as handled, with a result of 1, even though the only effect checked is the
    // message.
    EXPECT_EQ(Apply("timelimit", "10"), 1);
    EXPECT_TRUE(log.Has("-timelimit not implemented on this OS\n"));
    EXPECT_EQ(Apply("timestamp", "2020-01-02T03:04:05Z"), 1);
    // The date is parsed and written again, which turns the trailing Z into +0000.
    EXPECT_EQ(Values(o.metadata), "=creation_time=2020-01-02T03:04:05+0000");
    EXPECT_TRUE(log.Has("timestamp is deprecated, set the 'creation_time' metadata tag instead.\n"));
}

TEST_F(OptionTableTest, GlobalHandlers)
{
    EngineGlobals& g = engine.Globals();
    // Names match regardless of case and map to numbers: cfr gives 1 and drop gives 255.
    EXPECT_EQ(Apply("vsync", "CFR"), 1);
    EXPECT_EQ(g.videoSyncMethod, 1);
    // Back to the default -1 before the numeric form is tried; the name "drop" is then applied on
    // top of 2.
    g.videoSyncMethod = -1;
    EXPECT_EQ(Apply("vsync", "2"), 1);
    EXPECT_EQ(g.videoSyncMethod, 2);
    EXPECT_EQ(Apply("vsync", "drop"), 1);
    EXPECT_EQ(g.videoSyncMethod, 255);

    EXPECT_EQ(Apply("filter_complex", "[0:v]null[o]"), 1);
    EXPECT_EQ(Apply("filter_complex", "anullsrc"), 1);
    ASSERT_EQ(g.filterGraphs.size(), 2u);
    // Each graph is appended, and its index equals its position in the list.
    EXPECT_EQ(g.filterGraphs[1]->index, 1);
    EXPECT_EQ(g.filterGraphs[0]->description, "[0:v]null[o]");

    EXPECT_EQ(Apply("vstats_file", "stats.log"), 1);
    EXPECT_EQ(g.vstatsFileName.value_or(""), "stats.log");
    EXPECT_EQ(Apply("vstats"), 0);
    // -vstats replaces the name given before with a generated one, of which only the 7-character
    // prefix is compared.
    EXPECT_EQ(g.vstatsFileName.value_or("").substr(0, 7), "vstats_");
    // Graphs last for one run. The cleanup empties the list inside the same globals object, so the
    // reference g stays usable.
    engine.CleanupRun();
    EXPECT_TRUE(g.filterGraphs.empty());
}

TEST_F(OptionTableTest, StreamIdsMapsAndChannelMaps)
{
    EXPECT_EQ(Apply("streamid", "1:256"), 1);
    // The list grows to reach the index given, so setting entry 1 also creates entry 0.
    ASSERT_EQ(o.streamIdMap.size(), 2u);
    EXPECT_EQ(o.streamIdMap[1], 256);
    // Indexes run from 0 to 1023, so 1024 is the first one refused.
    EXPECT_THROW(Apply("streamid", "1024:1"), EngineExit);
    EXPECT_TRUE(log.Has("The value for streamid was 1024 which is not within 0.000000 - 1023.000000\n"));
    EXPECT_THROW(Apply("streamid", "12"), EngineExit);
    EXPECT_TRUE(log.Has("Invalid value '12' for option 'streamid', required syntax is 'index:value'\n"));

    EXPECT_EQ(Apply("map", "[out]"), 1);
    ASSERT_EQ(o.streamMaps.size(), 1u);
    // A bracketed map names a filter output and is stored without its brackets. It needs no input
    // file, unlike "0:v" below.
    EXPECT_EQ(o.streamMaps[0].linkLabel, "out");
    EXPECT_THROW(Apply("map", "0:v"), EngineExit); // no input file
    EXPECT_TRUE(log.Has("Invalid input file index: 0.\n"));

    // A lone -1 means a silent channel, so no source or target stream is recorded.
    EXPECT_EQ(Apply("map_channel", "-1"), 1);
    ASSERT_EQ(o.audioChannelMaps.size(), 1u);
    const AudioChannelMapRecord& muted = o.audioChannelMaps[0];
    EXPECT_EQ(muted.channelIndex, -1);
    EXPECT_EQ(muted.fileIndex, -1);
    EXPECT_EQ(muted.outputFileIndex, -1);
    // Two numbers are not enough: a channel needs file, stream and channel.
    EXPECT_THROW(Apply("map_channel", "0.1"), EngineExit);
    EXPECT_TRUE(log.Has("Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]\n"));

    EXPECT_EQ(Apply("attach", "font.ttf"), 1);
    EXPECT_EQ(o.attachments, std::vector<std::string>{"font.ttf"});
}

// Comments and blank lines in a preset are skipped. Lines naming a codec fill the record's codec
// list, and other names go to the group's library options.
TEST_F(OptionTableTest, PresetFilesSetCodecsAndLibraryOptions)
{
    TempFolder folder("presets");
    std::ofstream(folder / "fast.ffpreset") << "# a comment\nvcodec=mpeg4\nmaxrate=2000000\n\ng=12\n";
    std::ofstream(folder / "broken.ffpreset") << "no equals sign\n";
    // The short name "fast" is resolved to fast.ffpreset in this folder; the -fpre calls below
    // give a full path and work after the variable is gone.
    setenv("FFMPEG_DATADIR", folder.path.c_str(), 1);
    EXPECT_EQ(Apply("vpre", "fast"), 1);
    EXPECT_EQ(Values(o.codecNames), "v=mpeg4");
    EXPECT_EQ(Codec("maxrate"), "2000000");
    EXPECT_EQ(Codec("g"), "12");
    EXPECT_TRUE(log.Has("ffpreset[" + (folder / "fast.ffpreset") + "]: set 'maxrate' = '2000000'\n"));
    EXPECT_THROW(Apply("apre", "broken"), EngineExit);
    EXPECT_TRUE(log.Has(": Invalid syntax: 'no equals sign\n'\n"));
    // This old preset name is refused with advice before any file of that name exists in the
    // folder.
    EXPECT_THROW(Apply("vpre", "libx264-lossless_fast"), EngineExit);
    EXPECT_TRUE(log.Has("Please use -preset <speed> -qp 0\n"));
    unsetenv("FFMPEG_DATADIR");
    EXPECT_THROW(Apply("fpre", (folder / "missing.ffpreset").c_str()), EngineExit);
    EXPECT_TRUE(log.Has("File for preset '" + (folder / "missing.ffpreset") + "' not found\n"));
    EXPECT_EQ(Apply("fpre", (folder / "fast.ffpreset").c_str()), 1);
}

// The limit travels through the shared options object: freeing the input's record hands it over,
// and setting up the next output's record picks it up.
TEST_F(OptionTableTest, PerFileContextCarriesTheInputRecordingTimeToTheNextOutput)
{
    CFFmpegOpt& opt = engine.Options();
    FileOptions input;
    InitFileOptions(input, true, opt);
    input.recordingTime = 5000000;
    FreeFileOptions(input, true, opt);
    FileOptions output;
    InitFileOptions(output, false, opt);
    EXPECT_EQ(output.recordingTime, 5000000);
    EXPECT_TRUE(log.Has("-t is not an input option, keeping it for the next output; consider fixing your "
                        "command line.\n"));
    FreeFileOptions(output, false, opt);
    FileOptions second;
    InitFileOptions(second, false, opt);
    // The limit is handed over once. The second output is back at INT64_MAX, which means no limit.
    EXPECT_EQ(second.recordingTime, INT64_MAX);
    EXPECT_FLOAT_EQ(second.muxMaxDelay, 0.7f);
    EXPECT_EQ(second.limitFilesize, UINT64_MAX);
    EXPECT_EQ(second.chaptersInputFile, INT_MAX);
}
