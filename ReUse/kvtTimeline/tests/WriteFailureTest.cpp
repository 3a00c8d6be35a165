// Every writer of the media road, each in a child process whose files may
// not grow past a quarter of what the run writes: the call reports the failure,
// an existing target keeps its bytes and nothing of the run is left on
// disk. Without the limit the same rows succeed and give a file ffprobe
// reads. The same rows fail at their last steps too: with files limited to
// one byte short of the whole (the container's trailer, the own format's
// closing step), with every rename failing (the final rename), and with
// the target on another file system than the work folder.
#include "ProjectTestSupport.h"

#include "ReUse/kvtFFMpeg/tests/ProbeSupport.h"

#include "ReUse/Audio/AudioManager.h"
#include "ReUse/Audio/MP3/Encode/Mp3Manager.h"
#include "ReUse/MediaManager.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ProduceToEnd.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace projtest;
using namespace Gdiplus;

namespace {

constexpr int kChildSeconds = 300;

// What a row's child answers.
enum RowResult { kReportedFailure = 0, kReportedSuccess = 1, kTargetChanged = 3 };

// Every file under a folder, by its path below it.
// The files below folder; the producer's kept template run (its Temp
// folder's "template_*" files, reused by later productions) is no output.
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("template_", 0) != 0)
            names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// A frame of the production: a gradient with a moving noisy square, so
// that the encoders have something to write in every frame.
std::unique_ptr<Bitmap> Frame(int w, int h, int index)
{
    auto bitmap = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
    BitmapData data{};
    Rect all(0, 0, w, h);
    bitmap->LockBits(&all, ImageLockModeWrite, PixelFormat32bppARGB, &data);
    uint32_t seed = 12345u + static_cast<uint32_t>(index);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < w; ++x) {
            uint32_t v = static_cast<uint32_t>((x + y + 4 * index) & 0xFF);
            if (std::abs(x - 8 * index % w) < w / 4 && y < h / 2) {
                seed = seed * 1103515245u + 12345u;
                v = seed >> 24;
            }
            row[x] = 0xFF000000u | (v << 16) | ((255 - v) << 8) | (v / 2);
        }
    }
    bitmap->UnlockBits(&data);
    return bitmap;
}

// One row's folders: the target's folder (under the root, or on another
// file system) and the producer's work folder under the root, and the
// program folder (with "sample.mp4" and the transcoder front) beside it.
struct RowFolders {
    fs::path root;
    fs::path program;
    fs::path out;
    CString Out(const char* name) const { return CString((out / name).string()); }
    CString Work() const { return CString((root / "work").string()); }
    CString Program() const { return CString(program.string()); }
};

// A producer over a project of one timeline of the given length, with
// GDI+ running, as the rows use it.
class ProducerRun {
public:
    explicit ProducerRun(const RowFolders& folders, int64_t length, bool engineServices = false)
    {
        GdiplusStartupInput input;
        GdiplusStartup(&m_token, &input, nullptr);
        manager.SetMediaServices(engineServices ? &MediaEngineServices() : &media);
        manager.SetViewMessenger(&messenger);
        manager.CreateDefaultTimeline();
        manager.GetCurrentTimeline()->record.SetCachedLength(length);
        producer.m_project = &manager;
        producer.m_strProgramFolder = folders.Program();
        producer.m_strTempFolder = folders.Work();
        PlaybackStopFlag = 0;
    }
    ~ProducerRun()
    {
        manager.CloseProject();
        GdiplusShutdown(m_token);
    }
    PlaySettingsOverride Settings(const CString& output, int w, int h, float fps) const
    {
        PlaySettingsOverride s;
        s.framesPerSecond = fps;
        s.width = w;
        s.height = h;
        s.videoBitRate = 4000;
        s.sampleRate = 44100;
        s.channels = 2;
        s.audioBitRate = 128;
        std::strncpy(s.outputPath, output.GetString(), sizeof(s.outputPath) - 1);
        return s;
    }
    // Plays count frames through the callbacks as the clock does (after a
    // tone as long when asked), then the end; true when the production
    // reports it finished.
    bool Produce(const CString& output, int w, int h, int count, float fps, bool sound = true)
    {
        const PlaySettingsOverride s = Settings(output, w, h, fps);
        if (producer.PrepareProduce(&s) != 1)
            return false;
        const std::vector<uint8_t> pcm = Tone(44100, 2, sound ? static_cast<int>(count * 1000 / fps) : 0);
        if (!pcm.empty())
            CAVProducer::ProduceSoundCallback(0, &producer.m_player, &producer, static_cast<int32_t>(pcm.size()),
                                              pcm.data(), 1, 0);
        for (int i = 0; i < count && producer.IsProducing(); ++i) {
            auto frame = Frame(w, h, i);
            CAVProducer::ProduceFrameCallback(static_cast<int64_t>(i * 1000 / fps), &producer.m_player, &producer,
                                              frame.get());
        }
        CAVProducer::ProduceFrameCallback(static_cast<int64_t>(count * 1000 / fps), &producer.m_player, &producer,
                                          nullptr);
        return producer.LastResult() == 1;
    }
    void AddAudioClip(const CString& path, int64_t length)
    {
        TimelineItem& timeline = *manager.GetCurrentTimeline();
        const int at = static_cast<int>(timeline.tracks.size());
        manager.InsertTrack(at, kTrackAudio, &timeline);
        ClipItem clip;
        clip.record.SetMediaKind(kMediaAudio);
        clip.record.SetMediaPath(path);
        clip.record.SetSourceLength(length);
        clip.record.SetDuration(length);
        timeline.tracks[static_cast<size_t>(at)].clips.push_back(std::move(clip));
    }
    void AddPictureClip(int w, int h, int64_t start, int64_t length, int index)
    {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetStart(start);
        clip.record.SetDuration(length);
        clip.record.SetSourceLength(length);
        clip.record.SetMediaPath("picture.png");
        clip.picture = std::make_shared<GdiplusClipPicture>(std::unique_ptr<Image>(Frame(w, h, index).release()));
        clip.videoSettings.emplace();
        manager.GetCurrentTimeline()->tracks[0].clips.push_back(std::move(clip));
    }
    bool WaitUntilEnded() { return producetest::WaitForProduction(producer, std::chrono::seconds(120)); }

    ULONG_PTR m_token = 0;
    FakeMedia media;
    RecordingMessenger messenger;
    CQorProjManager manager;
    CAVProducer producer;
};

// Set in a child by the last-step rows: what fails the merge row's merge,
// armed once its movie is made.
std::function<void()> g_armFault;

// What stands at the target before the run.
enum OldTarget { kNoTarget, kSomeBytes, kMp3File };

struct WriterRow {
    const char* name;
    const char* target; // in the out folder; "" when the run names its own
    OldTarget old;
    // Writes the row's sources (in the parent).
    std::function<void(const RowFolders&)> prepare;
    // The call (in a child): a RowResult.
    std::function<int(const RowFolders&, rlim_t limit)> run;
    // Streams ffprobe must find in the finished file; none: the program's
    // own recording, read back by the recording reader.
    std::vector<std::string> streams;
    // The row makes its movie first, then arms the fault for the merge.
    bool merges = false;
};

int Reported(bool ok) { return ok ? kReportedSuccess : kReportedFailure; }

const std::string kOldBytes = "the file that was there before";

// A tone file (a plain WAV file: no chunk between its format and its data).
void MakeTone(const CString& path, int seconds, const std::string& codec)
{
    enginetest::MakeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds),
                           "-ac", "2", "-c:a", codec, "-fflags", "+bitexact", "-flags:a", "+bitexact",
                           HostSpelling(path)});
}

std::vector<WriterRow> Rows()
{
    return {
        {"producer to mp4", "movie.mp4", kSomeBytes, nullptr,
         [](const RowFolders& f, rlim_t) {
             // Longer than the muxer holds packets back for its sound
             // stream (10 s): the limit falls while frames are written.
             // Without sound the movie is the output (the merge row merges
             // one).
             ProducerRun run(f, 14000);
             return Reported(run.Produce(f.Out("movie.mp4"), 320, 240, 140, 10, false));
         },
         {"video"}},
        {"producer to the own recording format", "movie.trc", kSomeBytes, nullptr,
         [](const RowFolders& f, rlim_t) {
             ProducerRun run(f, 2000);
             return Reported(run.Produce(f.Out("movie.trc"), 320, 240, 20, 10));
         },
         {}},
        {"producer to AVI", "", kNoTarget, nullptr,
         [](const RowFolders& f, rlim_t) {
             ProducerRun run(f, 2000, true);
             TimelineRecord& timeline = run.manager.GetCurrentTimeline()->record;
             timeline.SetWidth(320);
             timeline.SetHeight(240);
             timeline.SetFramesPerSecond(10);
             run.AddPictureClip(320, 240, 0, 1000, 1);
             run.AddPictureClip(320, 240, 1000, 1000, 7);
             const PlaySettingsOverride s = run.Settings(f.Out("unused.mp4"), 320, 240, 10);
             if (run.producer.ProduceToAvi(&s, "") != 1 || !run.WaitUntilEnded())
                 return Reported(false);
             return Reported(run.producer.LastResult() == 1);
         },
         {"video"}},
        {"audio export", "sound.mp3", kSomeBytes,
         [](const RowFolders& f) {
             MakeTone(f.Out("a.wav"), 3, "pcm_s16le");
             MakeTone(f.Out("b.wav"), 3, "pcm_s16le");
         },
         [](const RowFolders& f, rlim_t) {
             ProducerRun run(f, 3000);
             run.AddAudioClip(f.Out("a.wav"), 3000);
             run.AddAudioClip(f.Out("b.wav"), 3000);
             run.producer.StartAudioExport(0, f.Out("sound.mp3"), "");
             run.producer.EndAudioExport();
             return Reported(run.producer.LastResult() == 1);
         },
         {"audio"}},
        {"MP3 encoding of a PCM file", "tone.mp3", kMp3File,
         [](const RowFolders& f) {
             const std::vector<uint8_t> pcm = Tone(44100, 2, 4000);
             WriteBytes(f.Out("tone.pcm"), Bytes(pcm.begin(), pcm.end()));
         },
         [](const RowFolders& f, rlim_t) {
             CMp3Manager writer;
             writer.m_folder = f.Program();
             return Reported(writer.EncodeFile(f.Out("tone.pcm"), f.Out("tone.mp3")) == 1);
         },
         {"audio"}},
        {"WAV file", "cut.wav", kSomeBytes, [](const RowFolders& f) { MakeTone(f.Out("long.wav"), 4, "pcm_s16le"); },
         [](const RowFolders& f, rlim_t) {
             CAudioManager audio;
             return Reported(audio.CutWavFile(f.Out("long.wav"), f.Out("cut.wav"), 0.5f, 3.5f) == 1);
         },
         {"audio"}},
        {"current frame", "frame.bmp", kSomeBytes, nullptr,
         [](const RowFolders& f, rlim_t) {
             ProducerRun run(f, 2000);
             TimelineRecord& timeline = run.manager.GetCurrentTimeline()->record;
             timeline.SetWidth(640);
             timeline.SetHeight(480);
             run.AddPictureClip(640, 480, 0, 2000, 3);
             return Reported(run.producer.SaveCurrentFrame(f.Out("frame.bmp")) == TRUE);
         },
         {"video"}},
        {"merge of the sound", "merged.mp4", kSomeBytes, nullptr,
         [](const RowFolders& f, rlim_t limit) {
             // The movie is made first, without the limit: it waits beside
             // the target for its sound.
             ProducerRun run(f, 2000);
             testfiles::LimitFileSize(0);
             const Bytes before = ReadBytes(f.Out("merged.mp4"));
             if (!run.Produce(f.Out("merged.mp4"), 320, 240, 50, 25) || run.producer.MoviePath().IsEmpty() ||
                 ReadBytes(f.Out("merged.mp4")) != before)
                 return 125;
             if (limit != 0 && g_armFault)
                 g_armFault();
             else if (limit != 0)
                 testfiles::LimitFileSize(static_cast<rlim_t>(GetFileLength(run.producer.MoviePath()) / 2));
             const bool merged = run.producer.MuxAudio() == 0;
             if (!merged && ReadBytes(f.Out("merged.mp4")) != before)
                 return static_cast<int>(kTargetChanged);
             return Reported(merged);
         },
         {"video", "audio"}, true},
    };
}

void PrintTo(const WriterRow& row, std::ostream* out) { *out << row.name; }

template <class Param> class WriterFixture : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override
    {
        if (!enginetest::HaveFFmpegTool() || !fs::exists(fs::path(VM_PROGRAM_DIR) / "ffmpeg.exe"))
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the installed front";
        fs::create_directories(program);
        fs::copy_file(fs::path(VM_PROGRAM_DIR) / "ffmpeg.exe", program / "ffmpeg.exe");
        enginetest::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "mpeg4",
                               "-c:a", "aac", "-shortest", (program / "sample.mp4").string()});
    }
    // A fresh row folder: sources, the old target, and the listing before;
    // the target's folder under `outside` when given.
    RowFolders Prepare(const WriterRow& row, const char* mode, const fs::path& outside = {})
    {
        RowFolders folders{temp.Path() / mode, program, outside.empty() ? temp.Path() / mode / "out" : outside / mode};
        fs::create_directories(folders.out);
        fs::create_directories(folders.root / "work");
        if (row.prepare)
            row.prepare(folders);
        // An MP3 target grows by what is encoded: it starts as one.
        if (row.old == kMp3File)
            MakeTone(folders.Out(row.target), 1, "libmp3lame");
        else if (row.old == kSomeBytes)
            WriteBytes(folders.Out(row.target), Bytes(kOldBytes.begin(), kOldBytes.end()));
        return folders;
    }

    // Every file of a row: under its root, and in its target's folder when
    // that is elsewhere (named "out/..." as under the root).
    static std::set<std::string> RowListing(const RowFolders& folders)
    {
        std::set<std::string> names = Listing(folders.root);
        if (folders.out != folders.root / "out")
            for (const std::string& name : Listing(folders.out))
                names.insert("out/" + name);
        return names;
    }
    // Runs the row without a limit: the written file (relative to the row's
    // listing), checked as the row's kind of file is.
    std::string RunFree(const WriterRow& row, const RowFolders& free)
    {
        const std::set<std::string> freeBefore = RowListing(free);
        const int result = testfiles::RunInChild([&] { return row.run(free, 0); }, 0, kChildSeconds);
        EXPECT_EQ(result, kReportedSuccess);
        if (result != kReportedSuccess)
            return {};
        std::set<std::string> added;
        for (const std::string& name : RowListing(free))
            if (!freeBefore.count(name))
                added.insert(name);
        std::string written = *row.target ? "out/" + std::string(row.target) : "";
        if (!*row.target) {
            EXPECT_EQ(added.size(), 1u) << "the run names its own output";
            if (added.size() != 1)
                return {};
            written = *added.begin();
            added.clear();
        }
        EXPECT_TRUE(added.empty() || (added.size() == 1 && *added.begin() == written)) << added.size();
        const fs::path file = written.rfind("out/", 0) == 0 ? free.out / written.substr(4) : free.root / written;
        if (row.streams.empty()) {
            CQorDecoder decoder;
            decoder.m_path = CString(file.string());
            decoder.m_tempFolder = free.Work();
            decoder.Reset();
            EXPECT_EQ(decoder.Open(), 1);
            EXPECT_GT(decoder.FrameCount(), 0);
        } else {
            const enginetest::Probed probed = enginetest::Probe(file.string());
            EXPECT_TRUE(probed.ok) << written;
            for (const std::string& type : row.streams)
                EXPECT_NE(probed.Of(type), nullptr) << type;
        }
        return file.string();
    }
    // Runs the row with the fault armed by `arm` (in the child, before the
    // row, or by the merge row itself): a reported failure, and nothing
    // changed but what the row makes before its measured step. False,
    // nothing checked, when the run reported success and `missedTheFault`
    // says its file never reached the fault.
    bool RunFailing(const WriterRow& row, const RowFolders& limited, rlim_t limit, const std::function<void()>& arm,
                    const std::function<bool()>& missedTheFault = {})
    {
        const std::set<std::string> before = RowListing(limited);
        const Bytes old = row.old != kNoTarget ? ReadBytes(limited.Out(row.target)) : Bytes();
        const int result = testfiles::RunInChild(
            [&] {
                // The merge row arms it once its movie is made.
                g_armFault = arm;
                if (!row.merges)
                    arm();
                return row.run(limited, std::max<rlim_t>(limit, 1));
            },
            limit, kChildSeconds);
        if (result == kReportedSuccess && missedTheFault && missedTheFault())
            return false;
        EXPECT_EQ(result, kReportedFailure);
        EXPECT_EQ(RowListing(limited), before);
        if (row.old != kNoTarget) {
            EXPECT_EQ(ReadBytes(limited.Out(row.target)), old);
        }
        return true;
    }

    TempFolder temp{"writefailure"};
    fs::path program = temp.Path() / "program";
};

class WriteFailureTest : public WriterFixture<WriterRow> {};

TEST_P(WriteFailureTest, FailsWholeUnderAFileSizeLimitAndSucceedsWithout)
{
    const WriterRow& row = GetParam();

    // Without the limit: success, and a file ffprobe reads.
    const RowFolders free = Prepare(row, "free");
    const std::set<std::string> freeBefore = Listing(free.root);
    ASSERT_EQ(testfiles::RunInChild([&] { return row.run(free, 0); }, 0, kChildSeconds), kReportedSuccess);
    std::set<std::string> added;
    for (const std::string& name : Listing(free.root))
        if (!freeBefore.count(name))
            added.insert(name);
    std::string written = *row.target ? "out/" + std::string(row.target) : "";
    if (!*row.target) {
        ASSERT_EQ(added.size(), 1u) << "the run names its own output";
        written = *added.begin();
        added.clear();
    }
    EXPECT_TRUE(added.empty() || (added.size() == 1 && *added.begin() == written)) << added.size();
    const uintmax_t size = fs::file_size(free.root / written);
    if (row.streams.empty()) {
        CQorDecoder decoder;
        decoder.m_path = CString((free.root / written).string());
        decoder.m_tempFolder = free.Work();
        decoder.Reset();
        ASSERT_EQ(decoder.Open(), 1);
        EXPECT_GT(decoder.FrameCount(), 0);
    } else {
        const enginetest::Probed probed = enginetest::Probe((free.root / written).string());
        ASSERT_TRUE(probed.ok) << written;
        for (const std::string& type : row.streams)
            EXPECT_NE(probed.Of(type), nullptr) << type;
    }

    // With files limited to a quarter of that: failure, and nothing changed.
    const RowFolders limited = Prepare(row, "limited");
    const std::set<std::string> before = Listing(limited.root);
    const Bytes old = row.old != kNoTarget ? ReadBytes(limited.Out(row.target)) : Bytes();
    const rlim_t limit = static_cast<rlim_t>(size / 4);
    EXPECT_EQ(testfiles::RunInChild([&] { return row.run(limited, limit); }, limit, kChildSeconds),
              kReportedFailure);
    EXPECT_EQ(Listing(limited.root), before);
    if (row.old != kNoTarget) {
        EXPECT_EQ(ReadBytes(limited.Out(row.target)), old);
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriteFailureTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<WriterRow>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

// Where a row's write fails at its end.
enum class LastStep { OneByteShort, Rename, OtherFileSystem };

// A folder on another file system than the temporary folder, if the
// machine has one (a memory file system).
fs::path OtherFileSystemFolder(const fs::path& here)
{
    struct stat ours {}, theirs {};
    if (stat(here.c_str(), &ours) != 0)
        return {};
    for (const char* candidate : {"/dev/shm", "/run/shm"})
        if (stat(candidate, &theirs) == 0 && theirs.st_dev != ours.st_dev && access(candidate, W_OK) == 0)
            return candidate;
    return {};
}

using LastStepRow = std::tuple<WriterRow, LastStep>;

class LastStepFailureTest : public WriterFixture<LastStepRow> {};

TEST_P(LastStepFailureTest, FailsWholeAtTheLastStep)
{
    const auto& [row, step] = GetParam();
    // The merge row encodes its movie anew in each run, and the encoder's
    // bytes differ from run to run here: a limit taken from one run's size
    // need not fall at another's last byte.
    if (step == LastStep::OneByteShort && row.merges)
        GTEST_SKIP() << "the merged movie's size differs between runs";
    fs::path outside;
    std::unique_ptr<TempFolder> elsewhere;
    if (step == LastStep::OtherFileSystem) {
        const fs::path other = OtherFileSystemFolder(temp.Path());
        if (other.empty())
            GTEST_SKIP() << "no second file system";
        elsewhere = std::make_unique<TempFolder>("writefailure", other);
        outside = elsewhere->Path();
    }
    const RowFolders free = Prepare(row, "free", outside);
    const std::string written = RunFree(row, free);
    ASSERT_FALSE(written.empty());
    uintmax_t size = fs::file_size(written);
    for (int attempt = 1;; ++attempt) {
        const std::string suffix = attempt > 1 ? std::to_string(attempt) : "";
        const RowFolders limited = Prepare(row, ("limited" + suffix).c_str(), outside);
        switch (step) {
        case LastStep::OneByteShort: {
            // Everything but the last byte: the container's trailer or the
            // own format's closing step fails. On a loaded machine an
            // encoder's bytes may differ between two runs: a whole file
            // shorter than the size taken never met the limit, and the next
            // run falls one byte short of that file's size instead.
            uintmax_t made = 0;
            const auto cameOutShorter = [&] {
                std::error_code error;
                made = fs::file_size(limited.out / row.target, error);
                return !error && made < size;
            };
            if (!RunFailing(
                    row, limited, 0, [size] { testfiles::LimitFileSize(static_cast<rlim_t>(size - 1)); },
                    cameOutShorter)) {
                ASSERT_LT(attempt, 6) << "every limited run made a shorter file than the size it was limited to";
                size = made;
                continue;
            }
            break;
        }
        case LastStep::Rename:
            RunFailing(row, limited, 0, [] {
                if (!testfiles::FailRenames())
                    _exit(124);
            });
            break;
        case LastStep::OtherFileSystem:
            RunFailing(row, limited, 0, [size] { testfiles::LimitFileSize(static_cast<rlim_t>(size / 4)); });
            break;
        }
        return;
    }
}

std::string LastStepRowName(const ::testing::TestParamInfo<LastStepRow>& info)
{
    std::string name;
    for (const char c : std::string(std::get<0>(info.param).name))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    static const char* const kSteps[] = {"OneByteShort", "Rename", "OtherFileSystem"};
    return name + "_" + kSteps[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Writers, LastStepFailureTest,
                         ::testing::Combine(::testing::ValuesIn(Rows()),
                                            ::testing::Values(LastStep::OneByteShort, LastStep::Rename,
                                                              LastStep::OtherFileSystem)),
                         LastStepRowName);

} // namespace
