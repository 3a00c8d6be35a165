// The encoder session of the engine: pictures and sound handed in by the
// caller, encoded on the outputs of a run set up over a template input, in
// MP4 and AVI; the audio remainder kept between calls; the failures of the
// session opener (an existing output, a template that never gives a frame).
#include "EngineTestSupport.h"
#include "ProbeSupport.h"

#include "ReUse/kvtFFMpeg/FFmpeg_encode.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace enginetest;

// Drives encoder sessions from opening to finished file and reads the result back with a probe.
// Templates generates the input files that a session copies its set-up from, and SharedTemplates
// keeps one set for the tests. Open hands a template's name to the engine and starts the session;
// Picture and WriteAudio then pass raw planes to WriteSessionFrame. The engine's counters and
// encoder contexts are read between opening and FinishEncodeSession, because the encoder goes with
// the session. The output is probed after the finish, when the file is complete.
struct Templates {
    TempFolder folder{"session"};
    std::string video, stereo, mono, empty;
    Templates()
    {
        video = folder / "video.mp4";
        stereo = folder / "stereo.m4a";
        mono = folder / "mono.m4a";
        empty = folder / "empty.wav";
        MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt",
                   "yuv420p", video});
        MakeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2", "-c:a", "aac",
                   stereo});
        MakeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "1", "-c:a", "aac",
                   mono});
        // A WAV file without samples: its stream never gives a frame.
        const unsigned char header[44] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                          16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0,
                                          4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a session opens it.
        std::ofstream(empty, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof(header));
    }
};

// The files are made on the first call, so a run in which the fixture skips the tests never starts
// the tool. Later calls get the same object, whose folder is removed when the program ends.
Templates& SharedTemplates()
{
    static Templates templates;
    return templates;
}

class EncoderSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the bodies can use the tool
        // and the libraries without asking again.
        if (!HaveFFmpegTool() || !LibrariesReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
    }
};

// Size, picture rate and sample rate agree with the generated templates. The channel count stays 2
// even for the mono template, where the session is still expected to have one channel.
EncoderSettings SessionSettings()
{
    // The empty braces zero the members that are not set below.
    EncoderSettings settings{};
    settings.frameRate = 25;
    settings.width = 320;
    settings.height = 240;
    settings.videoBitRate = 400000;
    settings.sampleRate = 44100;
    settings.channels = 2;
    settings.audioBitRate = 128000;
    return settings;
}

// Returns the opener's code: 0 for an open session, negative for a failure. The template travels
// through the engine's input name field, not as an argument, so it must be set before the call.
int Open(CFFMpeg& engine, const std::string& templateFile, const std::string& output)
{
    // The name is cut to the field's size and always ends with a zero.
    std::snprintf(engine.m_szInputName, sizeof(engine.m_szInputName), "%s", templateFile.c_str());
    return engine.OpenEncodeSession(output.c_str(), SessionSettings());
}

// One 320x240 YUV 4:2:0 picture of a grey level.
struct Picture {
    // In 4:2:0 each chroma plane has half the width and half the height, 160x120. The value 128 is
    // neutral chroma, so the level alone sets the grey.
    explicit Picture(uint8_t level) : y(320 * 240, level), u(160 * 120, 128), v(160 * 120, 128) {}
    int Write(CFFMpeg& engine, int stream)
    {
        // The five planes not named here are null, and their line sizes are zero.
        uint8_t* planes[8] = {y.data(), u.data(), v.data()};
        int lines[8] = {320, 160, 160};
        // The last argument selects the kind of data: 0 for a picture, 1 for sound as in
        // WriteAudio.
        return engine.WriteSessionFrame(planes, lines, stream, 0);
    }
    std::vector<uint8_t> y, u, v;
};

// Hands over a block of zero bytes in the first plane, with the byte count as its line size. The
// size need not be a whole number of encoder frames; the engine keeps the remainder in
// m_nPendingAudioBytes.
int WriteAudio(CFFMpeg& engine, int stream, size_t bytes)
{
    std::vector<uint8_t> data(bytes, 0);
    uint8_t* planes[8] = {data.data()};
    int lines[8] = {static_cast<int>(bytes)};
    return engine.WriteSessionFrame(planes, lines, stream, 1);
}

TEST_F(EncoderSession, PicturesMakeOneStreamOfThatManyFrames)
{
    for (const char* extension : {"mp4", "avi"}) {
        TempFolder folder(std::string("pictures_") + extension);
        const std::string out = folder / (std::string("out.") + extension);
        CFFMpeg engine;
        ASSERT_EQ(Open(engine, SharedTemplates().video, out), 0) << extension;
        // The levels run from 16 to 16 + 4 * 29 = 132, so they fit a byte and each picture differs
        // from the one before.
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(Picture(static_cast<uint8_t>(16 + 4 * i)).Write(engine, 0), 0);
        // An encoder may hold pictures back until it is flushed; the count of 30 packets below
        // shows that the finish wrote those too.
        EXPECT_EQ(engine.FinishEncodeSession(), 0);
        Probed probed = Probe(out, true);
        ASSERT_TRUE(probed.ok) << extension;
        ASSERT_EQ(probed.streams.size(), 1u) << extension;
        EXPECT_EQ(probed.streams[0].type, "video");
        EXPECT_EQ(probed.streams[0].width, 320);
        EXPECT_EQ(probed.streams[0].height, 240);
        EXPECT_EQ(probed.streams[0].packets, 30) << extension;
    }
}

// The output is encoded as the template was, whatever its container's
// default codecs, both where the container names its codecs in its header
// (Matroska) and where only its packets show them (MPEG transport stream).
TEST_F(EncoderSession, TheOutputTakesTheTemplatesCodecsOverItsContainersDefaults)
{
    TempFolder folder("template_codecs");
    struct Case {
        const char* extension;
        std::vector<std::string> codecs;
        const char* video;
        const char* audio;
    };
    for (const Case& c : {Case{"mkv", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, "mpeg4", "mp3"},
                          Case{"ts", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}, "h264", "aac"}}) {
        const std::string templ = folder / (std::string("template.") + c.extension);
        // Two generated inputs give the template one video and one audio stream, the latter made
        // stereo.
        std::vector<std::string> arguments = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                                              "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1",
                                              "-ac", "2"};
        arguments.insert(arguments.end(), c.codecs.begin(), c.codecs.end());
        arguments.push_back(templ);
        MakeMedia(arguments);
        const std::string out = folder / (std::string("out.") + c.extension);
        CFFMpeg engine;
        ASSERT_EQ(Open(engine, templ, out), 0) << c.extension;
        // The order of the output's streams is not assumed: each one's encoder tells whether it
        // takes pictures or sound.
        for (size_t i = 0; i < engine.Globals().outputStreams.size(); ++i) {
            const AVCodecContext* enc = engine.Globals().outputStreams[i]->encoderContext;
            const int stream = static_cast<int>(i);
            // Video gets five pictures with levels 40 to 120. Sound gets frame_size * 32 bytes,
            // which is four whole frames at two channels and four bytes a sample, so no remainder
            // is left over.
            if (enc->codec_type == AVMEDIA_TYPE_VIDEO)
                for (int n = 0; n < 5; ++n)
                    ASSERT_EQ(Picture(static_cast<uint8_t>(40 + 20 * n)).Write(engine, stream), 0) << c.extension;
            else
                ASSERT_EQ(WriteAudio(engine, stream, static_cast<size_t>(enc->frame_size) * 4 * 8), 0) << c.extension;
        }
        EXPECT_EQ(engine.FinishEncodeSession(), 0) << c.extension;
        const Probed probed = Probe(out);
        ASSERT_TRUE(probed.ok) << c.extension;
        ASSERT_NE(probed.Of("video"), nullptr) << c.extension;
        ASSERT_NE(probed.Of("audio"), nullptr) << c.extension;
        EXPECT_EQ(probed.Of("video")->codec, c.video);
        EXPECT_EQ(probed.Of("audio")->codec, c.audio);
    }
}

TEST_F(EncoderSession, TwoPicturesTakePtsZeroAndOne)
{
    TempFolder folder("twopictures");
    const std::string out = folder / "out.mp4";
    CFFMpeg engine;
    ASSERT_EQ(Open(engine, SharedTemplates().video, out), 0);
    // The session frame holds the time of the next picture to be written, so it reads 0 before the
    // first and 2 after the second.
    EXPECT_EQ(engine.m_sessionFrames[0]->pts, 0);
    EXPECT_EQ(engine.HasVideoOutput(), 1);
    Picture(60).Write(engine, 0);
    Picture(120).Write(engine, 0);
    EXPECT_EQ(engine.Globals().outputStreams[0]->syncOpts, 2);
    EXPECT_EQ(engine.m_sessionFrames[0]->pts, 2);
    ASSERT_EQ(engine.FinishEncodeSession(), 0);
    // Prints the time of each decoded frame in seconds, one to a line. At 25 pictures a second the
    // second picture stands at 1 / 25 = 0.04.
    const std::string times = ProgramOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "frame=pts_time", "-of", "csv=p=0", out});
    std::vector<double> pts;
    // Takes one number from each line. A line without a newline is the last one and ends the loop.
    for (size_t at = 0; at < times.size();) {
        char* end = nullptr;
        const double value = std::strtod(times.c_str() + at, &end);
        // strtod skips white space, newlines included, so on an empty line it would read the next
        // line's number and that number would count twice. An end equal to the start means that no
        // number was found.
        if (times[at] != '\n' && end != times.c_str() + at)
            pts.push_back(value);
        const size_t next = times.find('\n', at);
        at = next == std::string::npos ? times.size() : next + 1;
    }
    EXPECT_EQ(pts, (std::vector<double>{0.0, 0.04})) << times;
}

TEST_F(EncoderSession, AudioBelowOneFrameWaitsAndGoesFirstNextTime)
{
    TempFolder folder("audio");
    const std::string out = folder / "out.m4a";
    CFFMpeg engine;
    ASSERT_EQ(Open(engine, SharedTemplates().stereo, out), 0);
    const AVCodecContext* enc = engine.Globals().outputStreams[0]->encoderContext;
    ASSERT_EQ(enc->ch_layout.nb_channels, 2);
    ASSERT_EQ(enc->sample_fmt, AV_SAMPLE_FMT_FLTP);
    // The encoder takes planar floats, so b is the size of one channel's plane and a stereo frame
    // needs 2 * b bytes. With a frame size of 1024, b is 4096 and a frame is 8192 bytes.
    const size_t b = static_cast<size_t>(enc->frame_size) * 4;
    // The frame belongs to the engine; the pointer is used only up to the finish of the session.
    AVFrame* session = engine.m_sessionFrames[0];
    const int64_t start = session->pts;

    // One byte short of a frame: the bytes wait and the clock stands still.
    ASSERT_EQ(WriteAudio(engine, 0, 2 * b - 1), 0);
    EXPECT_EQ(engine.m_nPendingAudioBytes, static_cast<int>(2 * b - 1));
    EXPECT_EQ(session->pts, start);
    // This single byte completes the waiting frame, which must then leave nothing pending and move
    // the clock by one frame.
    ASSERT_EQ(WriteAudio(engine, 0, 1), 0);
    EXPECT_EQ(engine.m_nPendingAudioBytes, 0);
    EXPECT_EQ(session->pts, start + enc->frame_size);
    // 4 * b bytes are two stereo frames in one call, so the clock reaches three frames after the
    // start.
    ASSERT_EQ(WriteAudio(engine, 0, 4 * b), 0);
    EXPECT_EQ(engine.m_nPendingAudioBytes, 0);
    EXPECT_EQ(session->pts, start + 3 * enc->frame_size);
    EXPECT_EQ(engine.Globals().outputStreams[0]->syncOpts, session->pts);
    EXPECT_EQ(engine.m_nLastAudioStream, 0);
    ASSERT_EQ(engine.FinishEncodeSession(), 0);

    Probed probed = Probe(out);
    ASSERT_TRUE(probed.ok);
    ASSERT_NE(probed.Of("audio"), nullptr);
    EXPECT_EQ(probed.Of("audio")->channels, 2);
}

TEST_F(EncoderSession, MonoSessionTakesOnePlanePerFrame)
{
    TempFolder folder("mono");
    const std::string out = folder / "out.m4a";
    CFFMpeg engine;
    ASSERT_EQ(Open(engine, SharedTemplates().mono, out), 0);
    const AVCodecContext* enc = engine.Globals().outputStreams[0]->encoderContext;
    ASSERT_EQ(enc->ch_layout.nb_channels, 1);
    const int frameSize = enc->frame_size; // the encoder goes with the session
    // With a single channel one plane is the whole frame, so b bytes suffice where stereo needs 2
    // * b.
    const size_t b = static_cast<size_t>(frameSize) * 4;
    const int64_t start = engine.m_sessionFrames[0]->pts;
    // Forty calls of three frames each give 120 frames, and no call leaves a remainder.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(WriteAudio(engine, 0, 3 * b), 0);
    EXPECT_EQ(engine.m_sessionFrames[0]->pts, start + 120 * frameSize);
    EXPECT_EQ(engine.m_nPendingAudioBytes, 0);
    ASSERT_EQ(engine.FinishEncodeSession(), 0);
    Probed probed = Probe(out);
    ASSERT_NE(probed.Of("audio"), nullptr);
    EXPECT_EQ(probed.Of("audio")->channels, 1);
    // With a frame size of 1024 the sound lasts 120 * 1024 / 44100, about 2.79 seconds. The
    // tolerance leaves room for the samples an encoder adds at the ends.
    EXPECT_NEAR(probed.duration, 120.0 * frameSize / 44100, 0.1);
}

// The opener runs on a thread of its own, so that an opener waiting forever for a frame becomes a
// reported failure and does not hang the test program.
TEST_F(EncoderSession, ATemplateThatNeverGivesAFrameFails)
{
    TempFolder folder("early");
    // The thread is detached and may outlive this function, so it shares ownership of the promise
    // and takes its strings by value.
    auto result = std::make_shared<std::promise<int>>();
    std::future<int> done = result->get_future();
    const std::string templateFile = SharedTemplates().empty;
    const std::string out = folder / "out.wav";
    std::thread([result, templateFile, out] {
        CFFMpeg engine;
        result->set_value(Open(engine, templateFile, out));
    }).detach();
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the session opener did not return";
        // A thread that is stuck cannot be joined, and it still uses its engine. Leaving without
        // destructors ends the process under it, and the remaining tests do not run.
        std::_Exit(1);
    }
    EXPECT_LT(done.get(), 0);
}

TEST_F(EncoderSession, AnExistingOutputIsKeptAndTheOpenerFails)
{
    TempFolder folder("existing");
    const std::string out = folder / "out.mp4";
    // The stream is a temporary and closes here, so the text is on disk before the opener looks at
    // the file.
    std::ofstream(out) << "keep";
    CFFMpeg engine;
    LogCapture log(engine);
    EXPECT_LT(Open(engine, SharedTemplates().video, out), 0);
    EXPECT_TRUE(log.Has("Not overwriting - exiting")) << log.all;
    std::ifstream in(out);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
    // The engine is usable again afterwards.
    const std::string fresh = folder / "fresh.mp4";
    // Opens on the same engine on purpose: state left over from the refused run would show here.
    ASSERT_EQ(Open(engine, SharedTemplates().video, fresh), 0);
    EXPECT_EQ(Picture(80).Write(engine, 0), 0);
    EXPECT_EQ(engine.FinishEncodeSession(), 0);
    EXPECT_TRUE(Probe(fresh).ok);
}

TEST_F(EncoderSession, WritesOutsideTheSessionAreRefused)
{
    TempFolder folder("refused");
    CFFMpeg engine;
    Picture picture(40);
    // No session is open yet, so there is no stream 0 to write to.
    EXPECT_LT(picture.Write(engine, 0), 0);
    ASSERT_EQ(Open(engine, SharedTemplates().video, folder / "out.mp4"), 0);
    // The video template gives an output with one stream, so 3 and 16 both lie beyond the last
    // index.
    EXPECT_LT(picture.Write(engine, 3), 0);
    EXPECT_LT(picture.Write(engine, 16), 0);
    // A counted picture of another size than the stream's is refused.
    const FFApi& api = engine.Api();
    AVFrame* small = api.av_frame_alloc();
    // The format is taken from the session's own frame, so the size is the one property that
    // differs.
    small->format = engine.m_sessionFrames[0]->format;
    small->width = 160;
    small->height = 120;
    // The buffer is laid out from format, width and height, which must therefore be set before
    // this call.
    ASSERT_GE(api.av_frame_get_buffer(small, 0), 0);
    EXPECT_EQ(engine.WriteSessionPicture(small, 0), AVERROR(EINVAL));
    EXPECT_EQ(engine.WriteSessionPicture(nullptr, 0), AVERROR(EINVAL));
    api.av_frame_free(&small);
    // The refused writes must leave the session whole: it still finishes with 0.
    EXPECT_EQ(engine.FinishEncodeSession(), 0);
}

TEST_F(EncoderSession, OfferedVariantsFillFramesAndEncodeThroughTheirOwnEncoders)
{
    TempFolder folder("variants");
    {
        // Picture properties from the template's decoder; a picture of the
        // test encoder's size is written through a fresh MPEG-1 encoder, one
        // of another size is refused.
        CFFMpeg engine;
        ASSERT_EQ(Open(engine, SharedTemplates().video, folder / "v.mp4"), 0);
        const FFApi& api = engine.Api();
        AVFrame* frame = api.av_frame_alloc();
        // The two refusals differ: a missing frame gives -1, a kind other than 0 (picture) or 1
        // (sound) gives EINVAL.
        EXPECT_EQ(engine.SetSessionFrameProperties(0, nullptr), -1);
        EXPECT_EQ(engine.SetSessionFrameProperties(2, frame), AVERROR(EINVAL));
        ASSERT_EQ(engine.SetSessionFrameProperties(0, frame), 0);
        EXPECT_EQ(frame->width, 320);
        EXPECT_EQ(frame->height, 240);
        EXPECT_EQ(frame->key_frame, 1);
        EXPECT_EQ(frame->pict_type, AV_PICTURE_TYPE_NONE);

        // The record and the output context belong to the engine and are used up to the finish of
        // this session.
        OutputStreamRecord& ost = *engine.Globals().outputStreams[0];
        AVFormatContext* oc = engine.Globals().outputFiles[0]->context;
        // The planes have room for 288 lines from the start, so the height can be raised from 240
        // further down without new memory.
        std::vector<uint8_t> y(320 * 288, 90), u(160 * 144, 128), v(160 * 144, 128);
        AVFrame* picture = api.av_frame_alloc();
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = 320;
        picture->height = 240;
        // The frame borrows the vectors' memory and has no buffer references of its own, so
        // freeing it leaves the vectors alone. They must outlive its last use.
        picture->data[0] = y.data(), picture->data[1] = u.data(), picture->data[2] = v.data();
        picture->linesize[0] = 320, picture->linesize[1] = picture->linesize[2] = 160;
        const int64_t bytes = engine.m_nVideoBytes, sync = ost.syncOpts;
        // At 320x240 the picture is refused, which shows in the byte count and the stream's clock
        // both standing still.
        engine.EncodeVideoFrameTest(oc, ost, picture);
        EXPECT_EQ(engine.m_nVideoBytes, bytes);
        EXPECT_EQ(ost.syncOpts, sync);
        // 320x288 is the size the test encoder takes; the same call now adds bytes and moves the
        // clock by one.
        picture->height = 288;
        engine.EncodeVideoFrameTest(oc, ost, picture);
        EXPECT_GT(engine.m_nVideoBytes, bytes);
        EXPECT_EQ(ost.syncOpts, sync + 1);
        api.av_frame_free(&picture);
        api.av_frame_free(&frame);
        EXPECT_EQ(engine.FinishEncodeSession(), 0);
    }
    {
        // Sound properties from the decoder; the placeholder encoder moves
        // the stream's clock and writes nothing.
        CFFMpeg engine;
        ASSERT_EQ(Open(engine, SharedTemplates().stereo, folder / "a.m4a"), 0);
        const FFApi& api = engine.Api();
        const AVCodecContext* dec = engine.Globals().inputStreams[0]->decoderContext;
        AVFrame* frame = api.av_frame_alloc();
        ASSERT_EQ(engine.SetSessionFrameProperties(1, frame), 0);
        EXPECT_EQ(frame->sample_rate, 44100);
        EXPECT_EQ(frame->ch_layout.nb_channels, 2);
        EXPECT_EQ(frame->nb_samples, dec->frame_size);
        OutputStreamRecord& ost = *engine.Globals().outputStreams[0];
        AVFormatContext* oc = engine.Globals().outputFiles[0]->context;
        frame->nb_samples = 1024;
        frame->pts = AV_NOPTS_VALUE;
        const int64_t bytes = engine.m_nAudioBytes, sync = ost.syncOpts;
        engine.EncodeAudioFrameStubbed(oc, ost, frame);
        // The time is cleared again so that both calls start from a frame without one. Each must
        // move the clock by the frame's 1024 samples, 2048 together.
        frame->pts = AV_NOPTS_VALUE;
        engine.EncodeAudioFrameStubbedNoLimit(oc, ost, frame);
        EXPECT_EQ(engine.m_nAudioBytes, bytes);
        EXPECT_EQ(ost.syncOpts, sync + 2048);
        // Starts at 1, so that a 0 afterwards shows that the stub wrote it.
        int got = 1;
        EXPECT_EQ(EncodeAudioStub(ost.encoderContext, nullptr, frame, &got), 0);
        EXPECT_EQ(got, 0);
        api.av_frame_free(&frame);
        EXPECT_EQ(engine.FinishEncodeSession(), 0);
    }
}

} // namespace
