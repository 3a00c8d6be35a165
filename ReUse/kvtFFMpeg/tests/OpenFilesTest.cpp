// Opening inputs and outputs: stream selection, maps, metadata, targets and
// times, on small media files generated with Debian's ffmpeg tool.
#include "EngineTestSupport.h"

#include <fstream>

using namespace enginetest;

namespace {

// Runs real command lines through ParseAndOpenFiles and checks the records, contexts and log
// messages that result, without transcoding anything. The generated inputs live in one folder
// shared by the whole suite and are made when a test first asks for them, while the output folder,
// the engine and its log belong to a single test. If the ffmpeg tool or the libraries are missing,
// the shared folder is not made and the tests are skipped. A test that opens files again with the
// same engine after a success first calls CleanupRun, so that the stream and file lists start
// empty.
class OpenFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without the folder media stays null, which SetUp takes as the sign to skip.
        if (HaveFFmpegTool() && LibrariesReady())
            media = new TempFolder("media");
    }
    static void TearDownTestSuite()
    {
        delete media;
        media = nullptr;
    }
    void SetUp() override
    {
        if (!media)
            GTEST_SKIP() << "the ffmpeg tool or the FFmpeg libraries are missing";
        engine.Options().ResetGlobals(&engine.Globals());
    }

    // A generated input file (made on first use in this process).
    std::string In(const std::string& name) const
    {
        const TempFolder& m = *media;
        std::string path = m / name;
        // The missing file gets a path but is not made, so that opening it fails. An existing file
        // is reused, so a changed recipe only shows in a new folder.
        if (fs::exists(path) || name == "missing.mkv")
            return path;
        // Stream 0 is 160x120 video at 25 frames per second, stream 1 is mono sound. The tests
        // rely on these numbers and this order.
        if (name == "small.mkv") {
            MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.4", "-f", "lavfi", "-i",
                       "sine=duration=0.4", "-ac", "1", "-c:v", "mpeg4", "-c:a", "mp2", path});
        } else if (name == "large.mkv") {
            // Larger than small.mkv in both respects that stream selection compares: 320x240
            // against 160x120, and six channels against one. The rate of 30000/1001 is what makes
            // it an NTSC input.
            MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001:duration=0.4", "-f", "lavfi",
                       "-i", "sine=duration=0.4", "-ac", "6", "-c:v", "mpeg4", "-c:a", "ac3", path});
        } else if (name == "cover.mp3") {
            // The sound is stream 0 and the picture stream 1, marked as an attached picture so
            // that it can be told from real video.
            MakeMedia({"-f", "lavfi", "-i", "sine=duration=0.4", "-f", "lavfi", "-i",
                       "color=c=red:size=64x64:duration=0.1", "-map", "0", "-map", "1", "-frames:v", "1", "-c:v",
                       "png", "-disposition:v", "attached_pic", "-c:a", "libmp3lame", "-id3v2_version", "3", path});
        } else if (name == "font.ttf") {
            // The text has 17 characters, which the attachment test counts on. The temporary
            // stream closes at the end of the statement, so the file is complete before it is
            // used.
            std::ofstream(path) << "not really a font";
        } else if (name == "withfont.mkv") {
            // The nested In call makes the font file before the tool runs. The Matroska muxer
            // needs the mimetype tag for an attachment, which becomes stream 1 after the video.
            MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=0.4", "-attach", In("font.ttf"),
                       "-metadata:s:t", "mimetype=application/x-truetype-font", "-c:v", "mpeg4", path});
        }
        return path;
    }
    std::string Out(const char* name) const { return output / name; }

    // Gives 0 on success and -1 when the run was refused. The argument array lives only for this
    // call.
    int Open(std::vector<std::string> args, ParseMode mode = ParseInputsAndOutputs)
    {
        Args vector(std::move(args));
        return engine.ParseAndOpenFiles(vector.argc(), vector.argv(), mode);
    }
    EngineGlobals& G() { return engine.Globals(); }
    // The input stream feeding output stream i.
    AVStream* Source(size_t i) { return G().inputStreams[G().outputStreams[i]->sourceIndex]->stream; }
    // "(none)" stands for a missing key, which tells it from an empty value.
    std::string Meta(AVDictionary* dict, const char* key)
    {
        const AVDictionaryEntry* entry = engine.Api().av_dict_get(dict, key, nullptr, 0);
        return entry ? entry->value : "(none)";
    }

    static TempFolder* media;
    // Belongs to the fixture object, so an output written by one test is not found by the next.
    TempFolder output{"out"};
    CFFMpeg engine;
    // Must stay declared after engine: it is built from the engine and has to be destroyed before
    // it.
    LogCapture log{engine};
};

TempFolder* OpenFilesTest::media = nullptr;

} // namespace

TEST_F(OpenFilesTest, WithoutMapsTheLargestVideoAndTheMostChannelsWin)
{
    // Large.mkv stands in the middle, so neither the first nor the last input wins by its place.
    // Its 320x240 video beats 160x120 and its six channels beat one.
    ASSERT_EQ(Open({"-i", In("small.mkv"), "-i", In("large.mkv"), "-i", In("cover.mp3"), Out("a.mkv")}), 0)
        << log.all;
    ASSERT_EQ(G().inputFiles.size(), 3u);
    ASSERT_EQ(G().outputStreams.size(), 2u);
    EXPECT_EQ(G().outputStreams[0]->mediaType, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(Source(0)->codecpar->width, 320);
    EXPECT_EQ(G().outputStreams[1]->mediaType, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(Source(1)->codecpar->ch_layout.nb_channels, 6);
    // Only the chosen inputs are read.
    int used = 0;
    // The three inputs have six streams in all; the four that feed no output must stay discarded.
    for (InputStreamRecord* ist : G().inputStreams)
        used += ist->discard == 0 ? 1 : 0;
    EXPECT_EQ(used, 2);
    EXPECT_EQ(G().outputFiles[0]->firstStreamIndex, 0);
    EXPECT_TRUE(log.Has("Input #1, matroska,webm, from '" + In("large.mkv") + "':"));
}

TEST_F(OpenFilesTest, ACoverPictureLosesAgainstRealVideoButIsTakenAlone)
{
    // The cover comes first on the command line and still loses, so its place does not save it.
    ASSERT_EQ(Open({"-i", In("cover.mp3"), "-i", In("small.mkv"), Out("b.mkv")}), 0) << log.all;
    EXPECT_EQ(Source(0)->codecpar->width, 160);
    // Empties the file and stream lists, so that Source(0) below belongs to the second run.
    engine.CleanupRun();
    ASSERT_EQ(Open({"-y", "-i", In("cover.mp3"), Out("c.mkv")}), 0) << log.all;
    // With no other video the picture is taken. The output puts it before the sound, although
    // cover.mp3 stores the sound first.
    EXPECT_TRUE(Source(0)->disposition & AV_DISPOSITION_ATTACHED_PIC);
    EXPECT_EQ(G().outputStreams[1]->mediaType, AVMEDIA_TYPE_AUDIO);
}

TEST_F(OpenFilesTest, MapsChooseTheStreamsInTheirOrder)
{
    // Outputs follow the order of the maps, not of the inputs. A negative map takes away streams
    // mapped earlier, the part after a comma names a sync stream and adds no output, and -an or
    // -vn also drop streams that were mapped explicitly.
    struct Case {
        std::vector<std::string> maps;
        std::string streams; // media type letter and source width or channel count per output stream
    } cases[] = {
        {{"-map", "1:a", "-map", "0:v"}, "a6 v160"},
        {{"-map", "0", "-map", "-0:a"}, "v160"},
        {{"-map", "1:v:0", "-map", "0:a", "-map", "1:a"}, "v320 a1 a6"},
        {{"-map", "0:0,1:0"}, "v160"},
        {{"-map", "1", "-an"}, "v320"},
        {{"-map", "1", "-vn"}, "a6"},
    };
    for (Case& c : cases) {
        // Every case writes the same m.mkv, so from the second one on the file exists and -y is
        // needed.
        std::vector<std::string> args = {"-y", "-i", In("small.mkv"), "-i", In("large.mkv")};
        args.insert(args.end(), c.maps.begin(), c.maps.end());
        args.push_back(Out("m.mkv"));
        ASSERT_EQ(Open(args), 0) << log.all;
        std::string streams;
        for (size_t i = 0; i < G().outputStreams.size(); ++i) {
            AVCodecParameters* par = Source(i)->codecpar;
            // Width and channel count are enough to name the source: v160 and a1 come from
            // small.mkv, v320 and a6 from large.mkv.
            streams += (i ? " " : "") + std::string(par->codec_type == AVMEDIA_TYPE_VIDEO ? "v" : "a") +
                       std::to_string(par->codec_type == AVMEDIA_TYPE_VIDEO ? par->width : par->ch_layout.nb_channels);
        }
        EXPECT_EQ(streams, c.streams) << c.maps[1];
        engine.CleanupRun();
    }
}

TEST_F(OpenFilesTest, MapErrorsEndTheRun)
{
    // Small.mkv has only stream 0 (video) and stream 1 (mono sound). So 0:a:3 finds nothing,
    // channel 2 of 0.1 does not exist, 0.0 is no sound and 0.7 is no stream. "-0:a" fails because
    // no earlier map left anything to take away.
    struct Case {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"-map", "5"}, "Invalid input file index: 5.\n"},
        {{"-map", "0:a:3"}, "Stream map '0:a:3' matches no streams.\n"},
        {{"-map", "-0:a"}, "Stream map '-0:a' matches no streams.\n"},
        {{"-map", "0:0,3:0"}, "Invalid sync file index: 3.\n"},
        {{"-map", "0:0,0:s"}, "Sync stream specification in map 0:0,0:s does not match any streams.\n"},
        {{"-map", "[nowhere]"},
         "Output with label 'nowhere' does not exist in any defined filter graph, or was already used elsewhere.\n"},
        {{"-map_channel", "0.1.2"}, "mapchan: invalid audio channel #0.1.2\n"},
        {{"-map_channel", "0.0.0"}, "mapchan: stream #0.0 is not an audio stream.\n"},
        {{"-map_channel", "0.7.0"}, "mapchan: invalid input file stream index #0.7\n"},
        {{"-streamid", "1024:1"}, "The value for streamid was 1024 which is not within 0.000000 - 1023.000000\n"},
    };
    for (Case& c : cases) {
        std::vector<std::string> args = {"-y", "-i", In("small.mkv")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(Out("e.mkv"));
        // Keeps a message of an earlier case from satisfying this one.
        log.all.clear();
        EXPECT_EQ(Open(args), -1) << c.message;
        EXPECT_EQ(engine.ExitStatus(), 1);
        EXPECT_TRUE(log.Has(c.message)) << log.all;
        // A refused run must leave no records behind, which is why this loop goes on without
        // calling CleanupRun.
        EXPECT_TRUE(G().inputFiles.empty() && G().outputFiles.empty() && G().outputStreams.empty());
    }
}

TEST_F(OpenFilesTest, ChannelMapsAndStreamIdsReachTheirStreams)
{
    // "1.1.2" reads as file 1, stream 1, channel 2, while "-1" asks for a muted channel. The two
    // entries keep their order and give the map {2, -1}. "0:300" gives output stream 0 the id 300.
    ASSERT_EQ(Open({"-i", In("small.mkv"), "-i", In("large.mkv"), "-map", "1:a", "-map_channel", "1.1.2",
                    "-map_channel", "-1", "-streamid", "0:300", Out("ch.mkv")}),
              0)
        << log.all;
    OutputStreamRecord* audio = G().outputStreams[0];
    ASSERT_EQ(audio->audioChannelsMapped, 2);
    EXPECT_EQ(audio->audioChannelsMap[0], 2);
    EXPECT_EQ(audio->audioChannelsMap[1], -1);
    EXPECT_EQ(audio->stream->id, 300);
}

TEST_F(OpenFilesTest, PerStreamCodecOptionsGoToTheMatchingStreams)
{
    ASSERT_EQ(Open({"-i", In("small.mkv"), "-c:v", "mpeg4", "-c:a", "copy", "-b:v", "100k", "-g", "5", "-qscale:v",
                    "3", "-pix_fmt", "yuv422p", "-s", "80x60", "-r", "10", "-frames:v", "7", Out("o.mkv")}),
              0)
        << log.all;
    OutputStreamRecord* video = G().outputStreams[0];
    OutputStreamRecord* audio = G().outputStreams[1];
    EXPECT_STREQ(video->encoder->name, "mpeg4");
    // Encoder options are still text at this point, as they were given on the command line.
    EXPECT_EQ(Meta(video->encoderOptions, "b"), "100k");
    EXPECT_EQ(Meta(video->encoderOptions, "g"), "5");
    EXPECT_TRUE(video->encoderContext->flags & AV_CODEC_FLAG_QSCALE);
    // The quality is stored in lambda units: with FF_QP2LAMBDA being 118, a scale of 3 gives 354.
    // The QSCALE flag makes the encoder use it.
    EXPECT_EQ(video->encoderContext->global_quality, 3 * FF_QP2LAMBDA);
    EXPECT_EQ(video->encoderContext->pix_fmt, AV_PIX_FMT_YUV422P);
    EXPECT_EQ(video->encoderContext->width, 80);
    EXPECT_EQ(video->frameRate.num, 10);
    EXPECT_EQ(video->maxFrames, 7);
    EXPECT_EQ(video->filterDescription, "null");
    EXPECT_EQ(audio->streamCopy, 1);
    // -g was given without a stream specifier and must still stay away from the copied sound. -b:v
    // is limited to video by its specifier.
    EXPECT_EQ(Meta(audio->encoderOptions, "g"), "(none)");
    EXPECT_EQ(Meta(audio->encoderOptions, "b"), "(none)");
}

TEST_F(OpenFilesTest, MetadataIsSetPerFileAndStream)
{
    // The later "title=" removes the title set before it, while comment stays. The s:a and s:v:0
    // forms must each reach one stream and leave the other unchanged.
    ASSERT_EQ(Open({"-i", In("small.mkv"), "-metadata", "title=abc", "-metadata", "comment=x", "-metadata",
                    "title=", "-metadata:s:a", "language=eng", "-metadata:s:v:0", "handler=pictures", Out("md.mkv")}),
              0)
        << log.all;
    AVFormatContext* oc = G().outputFiles[0]->context;
    EXPECT_EQ(Meta(oc->metadata, "title"), "(none)");
    EXPECT_EQ(Meta(oc->metadata, "comment"), "x");
    EXPECT_EQ(Meta(oc->streams[1]->metadata, "language"), "eng");
    EXPECT_EQ(Meta(oc->streams[0]->metadata, "language"), "(none)");
    EXPECT_EQ(Meta(oc->streams[0]->metadata, "handler"), "pictures");
    engine.CleanupRun();

    // A program specifier needs an index, and a metadata argument needs "=". Both end the run
    // before any output is kept.
    EXPECT_EQ(Open({"-y", "-i", In("small.mkv"), "-metadata:p", "title=x", Out("md.mkv")}), -1);
    EXPECT_TRUE(log.Has("Invalid metadata specifier p.\n"));
    EXPECT_EQ(Open({"-y", "-i", In("small.mkv"), "-metadata", "title", Out("md.mkv")}), -1);
    EXPECT_TRUE(log.Has("No '=' character in metadata string title.\n"));
}

TEST_F(OpenFilesTest, TargetsSetSizesRatesGroupsAndBitRates)
{
    // Rates are compared as fractions, so 30000/1001 must match exactly. "(none)" means the target
    // sets no such encoder option, and AV_PIX_FMT_NONE that the pixel format is still unset.
    struct Case {
        const char* target;
        const char* file;
        int width, height;
        AVRational rate;
        const char* gop;
        const char* videoBitRate;
        AVPixelFormat pixFmt;
        int sampleRate;
    } cases[] = {
        {"pal-vcd", "t.mpg", 352, 288, {25, 1}, "15", "1150000", AV_PIX_FMT_NONE, 44100},
        {"ntsc-dvd", "t.vob", 720, 480, {30000, 1001}, "18", "6000000", AV_PIX_FMT_YUV420P, 48000},
        {"film-dv", "t.dv", 720, 480, {24000, 1001}, "(none)", "(none)", AV_PIX_FMT_YUV411P, 48000},
        {"pal-dv50", "t.dv", 720, 576, {25, 1}, "(none)", "(none)", AV_PIX_FMT_YUV422P, 48000},
    };
    for (const Case& c : cases) {
        // -y is needed because both DV cases write t.dv.
        ASSERT_EQ(Open({"-y", "-i", In("small.mkv"), "-target", c.target, Out(c.file)}), 0) << c.target << log.all;
        OutputStreamRecord* video = G().outputStreams[0];
        OutputStreamRecord* audio = G().outputStreams[1];
        EXPECT_EQ(video->encoderContext->width, c.width) << c.target;
        EXPECT_EQ(video->encoderContext->height, c.height) << c.target;
        EXPECT_EQ(video->frameRate.num, c.rate.num) << c.target;
        EXPECT_EQ(video->frameRate.den, c.rate.den) << c.target;
        EXPECT_EQ(Meta(video->encoderOptions, "g"), c.gop) << c.target;
        EXPECT_EQ(Meta(video->encoderOptions, "b"), c.videoBitRate) << c.target;
        EXPECT_EQ(video->encoderContext->pix_fmt, c.pixFmt) << c.target;
        EXPECT_EQ(audio->encoderContext->sample_rate, c.sampleRate) << c.target;
        engine.CleanupRun();
    }
    // Opened once more, since the loop has cleaned up its own run, to check what the target sets
    // on the muxer and the sound.
    ASSERT_EQ(Open({"-y", "-i", In("small.mkv"), "-target", "pal-vcd", Out("t.mpg")}), 0);
    OutputFileRecord* file = G().outputFiles[0];
    // The target selects the vcd muxer itself; the name t.mpg alone would not.
    EXPECT_STREQ(file->context->oformat->name, "vcd");
    EXPECT_EQ(Meta(file->options, "packetsize"), "2324");
    EXPECT_EQ(Meta(file->options, "muxrate"), "1411200");
    EXPECT_EQ(Meta(file->options, "preload"), "440000");
    EXPECT_EQ(Meta(G().outputStreams[0]->encoderOptions, "maxrate"), "1150000");
    EXPECT_STREQ(G().outputStreams[1]->encoder->name, "mp2");
    EXPECT_EQ(Meta(G().outputStreams[1]->encoderOptions, "b"), "224000");
}

TEST_F(OpenFilesTest, TheNormOfATargetComesFromTheInputFrameRate)
{
    // The target has no norm prefix, so the input decides: 25 frames per second means PAL, with
    // 576 lines for DVD.
    ASSERT_EQ(Open({"-y", "-i", In("small.mkv"), "-target", "dvd", Out("n.vob")}), 0) << log.all;
    EXPECT_TRUE(log.Has("Assuming PAL for target.\n"));
    EXPECT_EQ(G().outputStreams[0]->encoderContext->height, 576);
    engine.CleanupRun();
    // 30000/1001 frames per second means NTSC, with 240 lines for VCD.
    ASSERT_EQ(Open({"-y", "-i", In("large.mkv"), "-target", "vcd", Out("n.mpg")}), 0) << log.all;
    EXPECT_TRUE(log.Has("Assuming NTSC for target.\n"));
    EXPECT_EQ(G().outputStreams[0]->encoderContext->height, 240);
    engine.CleanupRun();
    // Without an input there is no frame rate to judge by, so the run is refused.
    EXPECT_EQ(Open({"-y", "-target", "dvd", Out("n.vob")}), -1);
    EXPECT_TRUE(log.Has("Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n"
                        "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n"
                        "or set a framerate with \"-r xxx\".\n"));
}

TEST_F(OpenFilesTest, TimesOfOutputs)
{
    // Times are in microseconds. -t 2 before the input is kept for the next output and gives
    // 2000000. -t 5 wins over -to 10. -to 5 lies before -ss 10 and is ignored, which leaves
    // INT64_MAX, no limit. -ss 1 with -to 3.5 leaves 2.5 seconds, 2500000.
    struct Case {
        std::vector<std::string> args;
        int64_t recordingTime;
        const char* warning;
    } cases[] = {
        {{"-t", "2", "-i", In("small.mkv"), Out("t1.mkv")}, 2000000,
         "-t is not an input option, keeping it for the next output; consider fixing your command line.\n"},
        {{"-i", In("small.mkv"), "-t", "5", "-to", "10", Out("t2.mkv")}, 5000000,
         "-t and -to cannot be used together; using -t.\n"},
        {{"-i", In("small.mkv"), "-ss", "10", "-to", "5", Out("t3.mkv")}, INT64_MAX,
         "-to value smaller than -ss; ignoring -to.\n"},
        {{"-i", In("small.mkv"), "-ss", "1", "-to", "3.5", Out("t4.mkv")}, 2500000, ""},
    };
    for (Case& c : cases) {
        log.all.clear();
        ASSERT_EQ(Open(c.args), 0) << log.all;
        EXPECT_EQ(G().outputFiles[0]->recordingTime, c.recordingTime) << c.warning;
        EXPECT_TRUE(log.Has(c.warning)) << log.all;
        engine.CleanupRun();
    }
}

TEST_F(OpenFilesTest, InputOptionsReachTheDemuxerAndTheStreams)
{
    ASSERT_EQ(Open({"-itsoffset", "1.5", "-itsscale:v", "2", "-ss", "0.1", "-f", "matroska", "-i", In("small.mkv")},
                   ParseInputsOnly),
              0)
        << log.all;
    InputFileRecord* file = G().inputFiles[0];
    // 1500000 less 100000 leaves 1400000, from which the file's own start time is taken as well.
    EXPECT_EQ(file->tsOffset, 1500000 - 100000 - file->context->start_time); // -itsoffset, less the chosen start
    EXPECT_EQ(file->streamCount, 2);
    // The :v specifier limits the scale to the video, so the sound keeps the neutral 1.0.
    EXPECT_DOUBLE_EQ(G().inputStreams[0]->tsScale, 2.0);
    EXPECT_DOUBLE_EQ(G().inputStreams[1]->tsScale, 1.0);
    // The resampling fields start with the values of the source stream, against which later
    // changes can be noticed.
    EXPECT_EQ(G().inputStreams[0]->resampleWidth, 160);
    EXPECT_EQ(G().inputStreams[1]->resampleChannels, 1);
    EXPECT_EQ(G().inputStreams[1]->resampleChannelLayout, AV_CH_LAYOUT_MONO);
    EXPECT_FALSE(log.Has("could not seek"));
    engine.CleanupRun();

    // -ar is a known option, but the Matroska demuxer does not take a sample rate, so it is
    // reported as left over. mp2 is a real decoder but one for sound, hence a different message
    // than for an unknown name.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } failures[] = {
        {{"-f", "nosuch", "-i", In("small.mkv")}, "Unknown input format: 'nosuch'\n"},
        {{"-ar", "44100", "-i", In("small.mkv")}, "Option sample_rate not found.\n"},
        {{"-i", In("missing.mkv")}, In("missing.mkv") + ": No such file or directory\n"},
        {{"-c:v", "nosuchcodec", "-i", In("small.mkv")}, "Unknown decoder 'nosuchcodec'\n"},
        {{"-c:v", "mp2", "-i", In("small.mkv")}, "Invalid decoder type 'mp2'\n"},
    };
    for (Case& c : failures) {
        log.all.clear();
        EXPECT_EQ(Open(c.args, ParseInputsOnly), -1);
        EXPECT_TRUE(log.Has(c.message)) << log.all;
    }
}

TEST_F(OpenFilesTest, ModeZeroOpensOnlyTheInputs)
{
    // The output name is on the command line, but in this mode it is not opened and no file
    // appears.
    ASSERT_EQ(Open({"-i", In("small.mkv"), Out("never.mkv")}, ParseInputsOnly), 0);
    EXPECT_EQ(G().inputFiles.size(), 1u);
    EXPECT_TRUE(G().outputFiles.empty());
    EXPECT_FALSE(fs::exists(Out("never.mkv")));
}

TEST_F(OpenFilesTest, ModeOneTakesTheEncoderSettings)
{
    // No input is given in this mode, so the streams take their sizes and rates from these
    // settings instead of a source.
    engine.m_encoderSettings.frameRate = 12.5f;
    engine.m_encoderSettings.width = 320;
    engine.m_encoderSettings.height = 200;
    engine.m_encoderSettings.videoBitRate = 500000;
    engine.m_encoderSettings.sampleRate = 22050;
    engine.m_encoderSettings.channels = 2;
    engine.m_encoderSettings.audioBitRate = 64000;
    ASSERT_EQ(Open({Out("enc.mkv")}, ParseOutputsOnly), 0) << log.all;
    ASSERT_EQ(G().outputStreams.size(), 2u);
    AVCodecContext* video = G().outputStreams[0]->encoderContext;
    AVCodecContext* audio = G().outputStreams[1]->encoderContext;
    // The time base holds whole frames per second, so the fraction of 12.5 is dropped.
    EXPECT_EQ(video->time_base.den, 12);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->bit_rate, 500000);
    EXPECT_EQ(audio->sample_rate, 22050);
    EXPECT_EQ(audio->ch_layout.nb_channels, 2);
    EXPECT_EQ(audio->sample_fmt, AV_SAMPLE_FMT_S16);
    engine.CleanupRun();
    // The settings belong to the engine and outlast CleanupRun. -vn then leaves the sound as the
    // only stream.
    ASSERT_EQ(Open({"-y", "-vn", Out("enc.mkv")}, ParseOutputsOnly), 0);
    ASSERT_EQ(G().outputStreams.size(), 1u);
    EXPECT_EQ(G().outputStreams[0]->mediaType, AVMEDIA_TYPE_AUDIO);
}

TEST_F(OpenFilesTest, AttachmentsAreMappedAddedAndDumped)
{
    // -dump_attachment stands before -i because it is an input option, and :t selects attachments.
    // The map copies attachment 0:1 and -attach adds a second one, which comes after the mapped
    // stream.
    ASSERT_EQ(Open({"-dump_attachment:t", Out("dumped.ttf"), "-i", In("withfont.mkv"), "-map", "0:1", "-attach",
                    In("font.ttf"), Out("att.mkv")}),
              0)
        << log.all;
    std::ifstream dumped(Out("dumped.ttf"));
    std::string content((std::istreambuf_iterator<char>(dumped)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "not really a font");
    ASSERT_EQ(G().outputStreams.size(), 2u);
    EXPECT_EQ(G().outputStreams[0]->mediaType, AVMEDIA_TYPE_ATTACHMENT);
    EXPECT_EQ(G().outputStreams[0]->streamCopy, 1);
    // This stream has no source to copy from. The file's bytes are kept as extradata, so its size
    // is the 17 characters of the text.
    OutputStreamRecord* added = G().outputStreams[1];
    EXPECT_EQ(added->streamCopy, 0);
    EXPECT_EQ(added->stream->codecpar->extradata_size, 17);
    // Only the last part of the path is stored, not the folder.
    EXPECT_EQ(Meta(added->stream->metadata, "filename"), "font.ttf");
}

TEST_F(OpenFilesTest, ExistingOutputsNeedTheOverwriteOption)
{
    std::ofstream(Out("exists.mkv")) << "x";
    // With neither -y nor -n the question is logged, and without a yes the run ends.
    EXPECT_EQ(Open({"-i", In("small.mkv"), Out("exists.mkv")}), -1);
    EXPECT_TRUE(log.Has("File '" + Out("exists.mkv") + "' already exists. Overwrite ? [y/N] Not overwriting - exiting\n")) << log.all;
    // With -n the run ends at once, without the question.
    EXPECT_EQ(Open({"-n", "-i", In("small.mkv"), Out("exists.mkv")}), -1);
    EXPECT_TRUE(log.Has("File '" + Out("exists.mkv") + "' already exists. Exiting.\n"));
    // -n wins when both are given.
    EXPECT_EQ(Open({"-y", "-n", "-i", In("small.mkv"), Out("exists.mkv")}), -1);
    // -y stays in effect for the later runs of the same engine (and -n too).
    EXPECT_EQ(Open({"-i", In("small.mkv"), Out("exists.mkv")}), -1);
    // A new engine is needed to show -y alone, because -n is still set in the first one.
    CFFMpeg other;
    Args first{"-y", "-i", In("small.mkv"), Out("exists.mkv")};
    ASSERT_EQ(other.ParseAndOpenFiles(first.argc(), first.argv(), ParseInputsAndOutputs), 0);
    other.CleanupRun();
    Args second{"-i", In("small.mkv"), Out("exists.mkv")};
    // Succeeds without -y of its own, since CleanupRun does not reset the choice made in the first
    // run.
    EXPECT_EQ(other.ParseAndOpenFiles(second.argc(), second.argv(), ParseInputsAndOutputs), 0);
}

TEST_F(OpenFilesTest, LavfiSourcesOpenWithoutHardware)
{
    // The width and the sample rate differ from the defaults of these sources, so the checks show
    // that the text after -i reached them. Neither source has an end of its own, and -t limits the
    // output to one second.
    ASSERT_EQ(Open({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-f", "lavfi", "-i", "sine=sample_rate=8000",
                    "-t", "1", Out("lavfi.mkv")}),
              0)
        << log.all;
    EXPECT_EQ(Source(0)->codecpar->width, 64);
    EXPECT_EQ(Source(1)->codecpar->sample_rate, 8000);
}
