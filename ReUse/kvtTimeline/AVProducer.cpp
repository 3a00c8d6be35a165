#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/TemplateCache.h"

#include "Platform/Gdi/DibSection.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/WinClock.h"
#include "Platform/Kernel/WinFile.h"
#include "ReUse/AVI/AVIFileManager.h"
#include "ReUse/Audio/MP3/Mad/Mp3Splice.h"
#include "ReUse/FileManager.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiDrawing/ScreenCapture.h"
#include "ReUse/Guid.h"
#include "ReUse/MediaManager.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFApi.h"
#include "ReUse/QorMan/Common/QorFileSurgery.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"

#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr int kDefaultWidth = 448;
constexpr int kDefaultHeight = 336;
// A sound file shorter than this holds no sound to merge.
constexpr int64_t kLeastSound = 10;

// Runs the engine on an argument vector (each path one argument).
int RunEngine(CFFMpeg& engine, std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    engine.Options().ResetGlobals(&engine.Globals());
    return engine.Main(static_cast<int>(words.size()), argv.data());
}

// A new GUID text without its dashes.
CString GuidName()
{
    CString text(NewGuidString());
    text.Remove('-');
    return text;
}

// The frame size of the settings: 448 x 336 when the width is below 1.
void FrameSize(const PlaySettingsOverride& s, int& width, int& height)
{
    width = s.width < 1 ? kDefaultWidth : s.width;
    height = s.width < 1 ? kDefaultHeight : s.height;
}

bool ReplaceFile(const CString& from, const CString& to)
{
    return MoveFileIntoPlace(from, to) != FALSE;
}

void DeleteIfPresent(const CString& path)
{
    if (!path.IsEmpty() && FileExists(path))
        DeleteFileA(path);
}

// A frame's pixels as the encoder takes them, 32-bit rows, locked for
// reading while the view lives: the frame's own rows when it holds them so
// (the compositor's frames), else a converted copy that the frame keeps (an
// 8-bit indexed frame through its palette: the encoder reads four bytes a
// pixel).
class ProducerFrameView {
public:
    explicit ProducerFrameView(Gdiplus::Bitmap* frame) : m_frame(frame)
    {
        const Gdiplus::Rect whole(0, 0, static_cast<INT>(frame->GetWidth()), static_cast<INT>(frame->GetHeight()));
        m_locked = frame->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB, &m_data) == Gdiplus::Ok;
    }
    ~ProducerFrameView()
    {
        if (m_locked)
            m_frame->UnlockBits(&m_data);
    }
    ProducerFrameView(const ProducerFrameView&) = delete;
    ProducerFrameView& operator=(const ProducerFrameView&) = delete;

    bool IsReadable() const { return m_locked; }
    // repeatsLast: the frame is known to have the pixels of the one before.
    EncoderPicture Picture(bool repeatsLast = false) const
    {
        return {static_cast<uint8_t*>(m_data.Scan0), static_cast<int32_t>(m_data.Width),
                static_cast<int32_t>(m_data.Height), m_data.Stride, 0, 0, repeatsLast ? 1 : 0};
    }

private:
    Gdiplus::Bitmap* m_frame;
    Gdiplus::BitmapData m_data{};
    bool m_locked = false;
};

} // namespace

// ---- Default neighbours

int ProducerEncoder::OpenSession(CMediaEncoder& encoder, const CString& programFolder, const CString& templatePath,
                                 const EncoderSettings& settings, const CString& output)
{
    std::memset(encoder.m_szTemplatePath, 0, sizeof(encoder.m_szTemplatePath));
    std::strncpy(encoder.m_szTemplatePath, templatePath, sizeof(encoder.m_szTemplatePath) - 1);
    encoder.InitFFmpeg(programFolder);
    return encoder.OpenSession(&settings, output);
}

int ProducerEncoder::WriteFrame(CMediaEncoder& encoder, const EncoderPicture& picture)
{
    return encoder.WriteFrame(picture);
}

int ProducerEncoder::FinishSession(CMediaEncoder& encoder) { return encoder.FinishSession(); }

bool ProducerAudioTools::Trim(const CString& toolFolder, const CString& workFolder, const CString& input,
                              int64_t startMs, int64_t lengthMs, const CString& output)
{
    // The tool takes whole seconds: the start rounded down, the length up.
    return CMediaManager::TrimByTool(toolFolder, workFolder, input, startMs / 1000, (lengthMs + 999) / 1000, output);
}

bool ProducerAudioTools::Mix(const CString& toolFolder, const CString& workFolder, const std::vector<CString>& inputs,
                             const CString& output)
{
    return CMediaManager::MixAudioByTool(toolFolder, workFolder, &inputs, output);
}

int ProducerAudioTools::Append(const CString& source, const CString& destination)
{
    return InsertMp3Segment(source, destination);
}

// ---- The producer

CAVProducer::CAVProducer() {}

CAVProducer::~CAVProducer()
{
    // Also joins a clock still ending a run (it uses the members below) and
    // deletes a movie still waiting for its sound.
    CancelProduce();
    EndAudioExport();
    std::lock_guard<std::mutex> lock(m_queueLock);
    for (Gdiplus::Bitmap* frame : m_encodeQueue)
        delete frame;
    m_encodeQueue.clear();
    ReleaseTarget();
}

void CAVProducer::SetEncoder(ProducerEncoder* encoder) { m_pEncoder = encoder; }

void CAVProducer::SetAudioTools(ProducerAudioTools* tools) { m_pAudioTools = tools; }

bool CAVProducer::IsRecordingOutput(const CString& path)
{
    if (path.GetLength() <= 4)
        return false;
    CString tail = path.Right(4);
    tail.MakeLower();
    return tail == ".trc" || tail == ".tav";
}

EncoderSettings CAVProducer::MakeEncoderSettings(const PlaySettingsOverride& s)
{
    EncoderSettings settings{};
    int width = 0, height = 0;
    FrameSize(s, width, height);
    settings.frameRate = s.framesPerSecond;
    settings.width = width;
    settings.height = height;
    settings.videoBitRate = s.videoBitRate * 1000;
    settings.sampleRate = s.sampleRate;
    settings.channels = s.channels;
    settings.audioBitRate = s.audioBitRate * 1000;
    return settings;
}

std::vector<std::string> CAVProducer::TemplateArguments(const CString& programFolder, const PlaySettingsOverride& s,
                                                        const CString& templateOutput)
{
    int width = 0, height = 0;
    FrameSize(s, width, height);
    CString size, rate, channels, sampleRate;
    size.Format("%dx%d", width, height);
    rate.Format("%.2f", s.framesPerSecond);
    channels.Format("%d", s.channels);
    sampleRate.Format("%d", s.sampleRate);
    const CString sample = programFolder + "\\sample.mp4";
    std::vector<std::string> words = {"-y", "-i", sample.GetString()};
    // The encoders the settings name (the output is encoded as the template
    // is), at their bit rates; the best quality where no rate is given.
    const std::string video = EncoderName(s.videoEncoder), audio = EncoderName(s.audioEncoder);
    if (!video.empty())
        words.insert(words.end(), {"-vcodec", video});
    if (!audio.empty())
        words.insert(words.end(), {"-acodec", audio});
    if (s.videoBitRate <= 0 && s.audioBitRate <= 0) {
        words.insert(words.end(), {"-qscale", "0"});
    } else {
        // As the encode session: a quarter of a second's bits as the rate's
        // tolerance, at most a second's bits in any second.
        if (s.videoBitRate > 0) {
            const std::string rate = std::to_string(s.videoBitRate * 1000);
            words.insert(words.end(), {"-b:v", rate, "-bt:v", std::to_string(s.videoBitRate * 250), "-maxrate:v",
                                       rate, "-bufsize:v", rate});
        } else {
            words.insert(words.end(), {"-qscale:v", "0"});
        }
        if (s.audioBitRate > 0)
            words.insert(words.end(), {"-b:a", std::to_string(s.audioBitRate * 1000)});
    }
    words.insert(words.end(), {"-ss", "00:00:00.000", "-t", "00:00:01.000", "-s", size.GetString(), "-r",
                               rate.GetString(), "-ac", channels.GetString(), "-ar", sampleRate.GetString(),
                               templateOutput.GetString()});
    return words;
}

bool CAVProducer::HoldsVideo(const CString& path) const
{
    InitFFmpegOnce(m_strProgramFolder);
    const FFApi* api = GetFFApi();
    if (!api)
        return true; // the template run tells
    // The muxer of the name; one whose pictures can only be a cover (a
    // still PNG) holds sound alone.
    const AVOutputFormat* format = api->av_guess_format(nullptr, GetFileNameOfPath(path).GetString(), nullptr);
    return format && format->video_codec != AV_CODEC_ID_NONE && format->video_codec != AV_CODEC_ID_PNG;
}

std::vector<std::string> CAVProducer::MergeArguments(const CString& sound, const CString& movie,
                                                     const PlaySettingsOverride& s, const CString& merged)
{
    // The movie's pictures as they are; the sound in the settings' encoder
    // at their rate.
    std::vector<std::string> words = {"-i", sound.GetString(), "-i", movie.GetString(), "-map", "1:v:0", "-map",
                                      "0:a:0", "-vcodec", "copy"};
    const std::string audio = EncoderName(s.audioEncoder);
    if (!audio.empty())
        words.insert(words.end(), {"-acodec", audio});
    if (s.audioBitRate > 0)
        words.insert(words.end(), {"-b:a", std::to_string(s.audioBitRate * 1000)});
    else
        words.insert(words.end(), {"-qscale", "0"});
    words.push_back(merged.GetString());
    return words;
}

std::string CAVProducer::EncoderName(const char* text)
{
    static const std::pair<const char*, const char*> kEncoders[] = {
        {"H.264", "libx264"}, {"MPEG-4", "mpeg4"},    {"MPEG-2", "mpeg2video"}, {"MPEG-1", "mpeg1video"},
        {"FLV1", "flv"},      {"WMV2", "wmv2"},       {"WMV1", "wmv1"},         {"AAC", "aac"},
        {"MP3", "libmp3lame"}, {"MP2", "mp2"},        {"WMA2", "wmav2"},        {"WMA1", "wmav1"}};
    for (const auto& [name, encoder] : kEncoders)
        if (text && std::strcmp(text, name) == 0)
            return encoder;
    return {};
}

CString CAVProducer::PartialPath() const
{
    std::lock_guard<std::mutex> lock(m_outputLock);
    return m_strPartialPath;
}

int CAVProducer::StartProduce(const PlaySettingsOverride* settings)
{
    if (!PrepareProduce(settings))
        return 0;
    return StartPlayback();
}

int CAVProducer::PrepareProduce(const PlaySettingsOverride* settings)
{
    if (!settings || m_producing)
        return 0;
    // A finished or failed production leaves the compositor's clock stopped
    // but not yet released.
    if (m_player.m_playing || m_player.m_clock.IsRunning())
        m_player.Stop();
    m_player.m_frameCallback = nullptr;
    m_player.m_soundCallback = nullptr;
    m_result = 0;
    m_mergeStop = false;
    if (!PrepareCompositor(*settings) || m_strOutputPath.IsEmpty())
        return 0;
    // A container of sound alone would take the pictures nowhere.
    if (!m_bRecordingOutput && !HoldsVideo(m_strOutputPath)) {
        m_result = -1;
        return 0;
    }
    // The movie and the sound of an earlier production that was never
    // merged.
    AbandonMovie();
    DeleteIfPresent(m_strSoundPath);
    m_strSoundPath.Empty();

    int width = 0, height = 0;
    FrameSize(m_settings, width, height);
    const CString folder = GetFolderOfPath(m_strOutputPath);
    const CString extension = GetFileExtension(GetFileNameOfPath(m_strOutputPath));
    const CString partial = folder + "\\" + GetFileTitleOfPath(GetFileNameOfPath(m_strOutputPath)) + "_" +
                            GuidName() + extension;
    {
        std::lock_guard<std::mutex> lock(m_outputLock);
        m_strPartialPath = partial;
        m_encoderOpen = false;
        m_soundOpen = false;
        m_writer.m_programFolder = m_strProgramFolder;
        m_writer.m_tempFolder = m_strTempFolder;
        if (m_bRecordingOutput) {
            QorRecordInfo info;
            info.appendFlag = 0;
            info.recordKind = 0;
            info.framesPerSecond = m_settings.framesPerSecond;
            info.width = width;
            info.height = height;
            info.audioFormat[0] = m_settings.sampleRate;
            info.audioFormat[2] = m_settings.channels;
            info.outputRect = CRect(0, 0, width, height);
            info.outputPath = partial;
            if (m_writer.Open(info) < 0) {
                m_strPartialPath.Empty();
                return 0;
            }
        } else {
            // The engine is started once in the process (by whoever comes
            // first); the template run is made once per set of arguments.
            InitFFmpegOnce(m_strProgramFolder);
            const CString templatePath = KeptTemplate(
                m_strTempFolder, extension, TemplateArguments(m_strProgramFolder, m_settings, ""),
                [&](const CString& output) {
                    CFFMpeg engine;
                    RunEngine(engine, TemplateArguments(m_strProgramFolder, m_settings, output));
                    return GetFileLength(output) > 0;
                });
            const EncoderSettings encoderSettings = MakeEncoderSettings(m_settings);
            m_encoder = std::make_unique<CMediaEncoder>();
            const int opened =
                Encoder().OpenSession(*m_encoder, m_strProgramFolder, templatePath, encoderSettings, partial);
            if (opened < 0) {
                DeleteIfPresent(partial);
                m_strPartialPath.Empty();
                return 0;
            }
            m_encoderOpen = true;
        }
        // The project's sound: merged by MuxAudio, or taken into an own
        // recording when it is closed.
        const bool soundOpen = m_writer.OpenAudio(m_settings.sampleRate, m_settings.channels, 1, 128) == 0;
        m_strSoundPath = m_writer.AudioPath();
        m_soundOpen = true;
        if (!soundOpen) {
            CloseOutputs(false);
            return 0;
        }
        m_soundEnded = false;
        m_cancelling = false;
        m_producing = true;
    }

    m_rcFrame = CRect(0, 0, width, height);
    CreateTarget(width, height);
    return 1;
}

bool CAVProducer::PrepareCompositor(const PlaySettingsOverride& settings)
{
    m_settings = settings;
    m_settings.outputPath[sizeof(m_settings.outputPath) - 1] = 0;
    m_strOutputPath = m_settings.outputPath;
    m_bRecordingOutput = IsRecordingOutput(m_strOutputPath) ? 1 : 0;
    m_player.m_texts[3] = m_strProgramFolder;
    m_player.m_scratch = m_strText2;
    m_player.m_texts[4] = m_strTempFolder;
    m_player.m_notify = 0;
    m_player.m_project = m_project;
    return m_project && m_project->GetCurrentTimeline();
}

void CAVProducer::CreateTarget(int width, int height)
{
    ReleaseTarget();
    m_hDisplayDC = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    CDC display;
    display.Attach(m_hDisplayDC);
    m_targetBitmap.CreateCompatibleBitmap(&display, width, height);
    display.Detach();
    m_targetDC.CreateCompatibleDC(nullptr);
    m_targetDC.SelectObject(&m_targetBitmap);
    RECT all{0, 0, width, height};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(m_targetDC.GetSafeHdc(), &all, white);
    ::DeleteObject(white);
}

bool CAVProducer::CloseOutputs(bool finished)
{
    // The caller holds m_outputLock.
    if (m_bRecordingOutput) {
        // Close takes the sound in and deletes the sound file.
        if (m_writer.Close() != 1)
            finished = false;
        m_soundOpen = false;
    } else {
        if (m_encoderOpen) {
            const int done = Encoder().FinishSession(*m_encoder);
            m_encoderOpen = false;
            if (done != 1)
                finished = false;
        }
        if (m_soundOpen) {
            if (m_writer.CloseAudio() != 1)
                finished = false;
            m_soundOpen = false;
        }
    }
    // A cancel that came while the end was under way abandons the output.
    if (finished && m_cancelling)
        finished = false;
    if (finished && !m_bRecordingOutput && HasSoundToMerge()) {
        // The movie waits under its partial name: only the merged file
        // replaces the target.
        m_strMoviePath = m_strPartialPath;
    } else if (finished) {
        // An own recording holds its sound; a movie without sound is
        // complete as it is.
        if (!m_bRecordingOutput) {
            DeleteIfPresent(m_strSoundPath);
            m_strSoundPath.Empty();
        }
        finished = ReplaceFile(m_strPartialPath, m_strOutputPath);
    }
    if (!finished) {
        DeleteIfPresent(m_strPartialPath);
        DeleteIfPresent(m_strSoundPath);
        m_strSoundPath.Empty();
    }
    m_strPartialPath.Empty();
    return finished;
}

bool CAVProducer::HasSoundToMerge() const
{
    return !m_strSoundPath.IsEmpty() && GetFileLength(m_strSoundPath) >= kLeastSound;
}

void CAVProducer::FinishProduce()
{
    if (!m_producing.exchange(false))
        return;
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(m_outputLock);
        finished = CloseOutputs(true);
    }
    ReleaseTarget();
    EndRun(finished);
}

void CAVProducer::FailProduce()
{
    // The first failure ends the run; the outputs go at once.
    if (!m_producing.exchange(false))
        return;
    {
        std::lock_guard<std::mutex> lock(m_outputLock);
        CloseOutputs(false);
    }
    // Called on a thread of the clock: the clock ends after this round (the
    // target stays until the clock has gone).
    m_player.Stop();
    EndRun(false);
}

void CAVProducer::EndRun(bool finished)
{
    m_result = finished ? 1 : -1;
    if (!finished && m_progressSink)
        m_progressSink(kProduceFailed);
    ReportProgress(100);
}

void CAVProducer::ReleaseTarget()
{
    if (m_hSpareDC) {
        DeleteDC(m_hSpareDC);
        m_hSpareDC = nullptr;
    }
    if (m_hDisplayDC) {
        DeleteDC(m_hDisplayDC);
        m_hDisplayDC = nullptr;
    }
    if (m_targetDC.GetSafeHdc())
        m_targetDC.DeleteDC();
    if (m_targetBitmap.GetSafeHandle())
        m_targetBitmap.DeleteObject();
}

int CAVProducer::CancelProduce()
{
    m_cancelling = true;
    const bool running = m_producing.exchange(false);
    if (running)
        m_result = -1;
    // A run whose end is under way on a clock thread (its last frame, a
    // failed write) still closes the outputs, releases the target and tells
    // the owner: the clock is joined whenever it has a thread left, so that
    // nothing of the run goes on once this returns.
    if (running || m_player.m_clock.IsRunning())
        StopPlayback();
    if (running) {
        if (m_pAviWriter) {
            CloseAvi();
            DeleteIfPresent(m_strAviPath);
        } else {
            std::lock_guard<std::mutex> lock(m_outputLock);
            CloseOutputs(false);
        }
    }
    // A finished movie that still waits for its sound is abandoned too.
    if (AbandonMovie())
        m_result = -1;
    ReleaseTarget();
    return 1;
}

void CAVProducer::PauseProduce() { m_player.Pause(); }

void CAVProducer::ResumeProduce() { m_player.Resume(); }

void CAVProducer::ReportProgress(int value)
{
    PlaybackProgress = value;
    if (m_progressSink)
        m_progressSink(value);
}

int CAVProducer::MuxAudio()
{
    // The merge takes the waiting movie and its sound over: a cancel that
    // comes meanwhile finds nothing waiting.
    CString movie, sound;
    if (!TakeWaitingMovie(movie, sound)) {
        // Nothing waits: a run without sound replaced the target at its end
        // (a stop finds nothing left to stop), and one that was abandoned
        // left nothing to merge.
        return m_mergeStop.exchange(false) && m_result != 1 ? kMergeStopped : 0;
    }
    const int result = m_mergeStop.exchange(false) ? kMergeStopped : MergeMovie(movie, sound);
    // Whatever the end, nothing of the run stays beside the output.
    DeleteIfPresent(movie);
    DeleteIfPresent(sound);
    if (result != 0)
        m_result = -1;
    return result;
}

int CAVProducer::MergeMovie(const CString& movie, CString& sound)
{
    // The engine takes the sound by its extension.
    const CString mp3 = sound + ".mp3";
    if (!ReplaceFile(sound, mp3))
        return -1;
    sound = mp3;
    const CString name = GetFileNameOfPath(m_strOutputPath);
    const CString merged = GetFolderOfPath(m_strOutputPath) + "\\" + GetFileTitleOfPath(name) + "_temp" +
                           GetFileExtension(name);
    DeleteIfPresent(merged);
    m_engine.m_pStopSignal = &m_mergeStop;
    const int result = RunEngine(m_engine, MergeArguments(mp3, movie, m_settings, merged));
    m_engine.m_pStopSignal = nullptr;
    // A stop that came while the engine ran (it ends the run early but
    // still writes a complete, shorter file) keeps the target as it was.
    const bool stopped = m_mergeStop.exchange(false);
    const bool placed = !stopped && result == 0 && ReplaceFile(merged, m_strOutputPath);
    DeleteIfPresent(merged);
    if (placed)
        return 0;
    return stopped ? kMergeStopped : result < 0 ? result : -1;
}

void CAVProducer::StopMerge() { m_mergeStop = true; }

CString CAVProducer::MoviePath() const
{
    std::lock_guard<std::mutex> lock(m_outputLock);
    return m_strMoviePath;
}

bool CAVProducer::TakeWaitingMovie(CString& movie, CString& sound)
{
    std::lock_guard<std::mutex> lock(m_outputLock);
    movie = std::exchange(m_strMoviePath, CString());
    if (!movie.IsEmpty())
        sound = std::exchange(m_strSoundPath, CString());
    return !movie.IsEmpty();
}

bool CAVProducer::AbandonMovie()
{
    CString movie, sound;
    if (!TakeWaitingMovie(movie, sound))
        return false;
    DeleteIfPresent(movie);
    DeleteIfPresent(sound);
    return true;
}

// ---- Audio export

int CAVProducer::StartAudioExport(int keep, const CString& outputPath, const CString& text2)
{
    EndAudioExport();
    m_bKeepExportedSound = keep;
    m_strOutputPath = outputPath;
    m_strText2 = text2;
    m_result = 0;
    ReportProgress(0);
    // The clips are read here, on the caller's thread: the worker touches
    // only files and the progress value.
    m_exportTracks.clear();
    if (m_project)
        if (TimelineItem* timeline = m_project->GetCurrentTimeline())
            for (const TrackItem& track : timeline->tracks) {
                if (track.record.Kind() != kTrackAudio)
                    continue;
                std::vector<ExportClip> clips;
                for (const ClipItem& clip : track.clips)
                    clips.push_back({clip.record.MediaPath(), clip.record.InPoint(), clip.record.SourceLength()});
                m_exportTracks.push_back(std::move(clips));
            }
    m_exportThread = std::thread([this] { RunAudioExport(); });
    return 1;
}

void CAVProducer::EndAudioExport()
{
    if (m_exportThread.joinable())
        m_exportThread.join();
}

void CAVProducer::RunAudioExport()
{
    const CString work = m_strTempFolder + "\\AVDC";
    if (!FileExists(work))
        CreateDirectoryA(work, nullptr);
    const CString scratch = work + "\\" + GuidName() + ".mp3";
    ProducerAudioTools& tools = AudioTools();
    std::vector<CString> results;
    // A clip the tool gives nothing for is left out; a track file that
    // cannot be written fails the export.
    bool written = true;
    for (const std::vector<ExportClip>& track : m_exportTracks) {
        const CString trackFile = work + "\\" + GuidName() + ".mp3";
        ReportProgress(1);
        for (const ExportClip& clip : track) {
            DeleteIfPresent(scratch);
            if (written && tools.Trim(m_strProgramFolder, m_strTempFolder, clip.path, clip.inPoint, clip.length, scratch) &&
                GetFileLength(scratch) > 0)
                written = tools.Append(scratch, trackFile) == 1;
            DeleteIfPresent(scratch);
        }
        if (written && GetFileLength(trackFile) > 0)
            results.push_back(trackFile);
        else
            DeleteIfPresent(trackFile);
    }
    // The output is replaced only by a whole result.
    bool exported = written && !results.empty();
    if (exported && results.size() > 1) {
        const CString mixed = work + "\\" + GuidName() + ".mp3";
        exported = tools.Mix(m_strProgramFolder, m_strTempFolder, results, mixed) && GetFileLength(mixed) > 0 &&
                   MoveFileIntoPlace(mixed, m_strOutputPath);
        DeleteIfPresent(mixed);
    } else if (exported) {
        if (m_bKeepExportedSound) {
            m_strOutputPath = results[0];
            results.clear();
        } else {
            exported = MoveFileIntoPlace(results[0], m_strOutputPath);
        }
    }
    for (const CString& file : results)
        DeleteIfPresent(file);
    EndRun(exported);
}

// ---- Still frame

BOOL CAVProducer::SaveCurrentFrame(const CString& path)
{
    // The compositor draws one picture at a time.
    if (!m_project || path.IsEmpty() || m_producing || m_player.m_playing)
        return FALSE;
    TimelineItem* timeline = m_project->GetCurrentTimeline();
    if (!timeline)
        return FALSE;
    int width = timeline->record.Width(), height = timeline->record.Height();
    if (width < 1 || height < 1) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    m_player.m_project = m_project;
    m_player.SaveFrame();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    const BITMAPINFO info = TopDownDibInfo32(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return FALSE;
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), bitmap);
    const CRect rect(0, 0, width, height);
    // The frame decoded at the current time (a still frame of the preview
    // shows the frames decoded last), with its callouts and captions.
    const int64_t now = m_project->m_currentTime;
    m_player.ComposeFrame(now, &dc, &rect, 1);
    m_player.DrawCalloutsAt(&dc, 0, now);
    m_player.DrawCaptionsAt(now, &dc, &rect);
    ::SelectObject(dc.GetSafeHdc(), old);
    // An existing file is replaced only by a whole picture.
    const BOOL saved =
        RewriteFileSafely(path, FALSE, [&](LPCSTR temporary) { return SaveBitmapFile(bitmap, temporary, 24); });
    ::DeleteObject(bitmap);
    return saved;
}

// ---- The compositor's callbacks

void CAVProducer::ProduceFrameCallback(int64_t position, CProjPlayer* compositor, void* producer,
                                       Gdiplus::Bitmap* frame)
{
    auto* self = static_cast<CAVProducer*>(producer);
    if (!self || self->m_cancelling)
        return;
    CQorProjManager* project = compositor && compositor->m_project ? compositor->m_project : self->m_project;
    const int64_t length = project ? project->GetTimelineDuration() : 0;
    if (position < length || frame) {
        bool written = true;
        if (self->m_bRecordingOutput) {
            std::lock_guard<std::mutex> lock(self->m_outputLock);
            if (self->m_producing && frame)
                written = self->m_writer.AddFrameFromBitmap(frame) >= 0;
        } else if (frame && PlaybackStopFlag == 0 && self->m_producing) {
            if (self->m_pfnFrameCallback)
                self->m_pfnFrameCallback(position, self->m_pCallbackContext, frame);
            const ProducerFrameView view(frame);
            std::lock_guard<std::mutex> lock(self->m_outputLock);
            if (self->m_producing && self->m_encoderOpen)
                written = view.IsReadable() &&
                          self->Encoder().WriteFrame(*self->m_encoder,
                                                     view.Picture(self->m_player.m_clock.FrameRepeatsLast())) >= 0;
        }
        if (!written) {
            self->FailProduce();
            return;
        }
        if (PlaybackStopFlag == 1)
            self->ReportProgress(100);
        if (position < length) {
            self->ReportProgress(static_cast<int>(position * 100 / length));
        } else {
            self->WaitForSound();
            self->FinishProduce();
        }
    } else {
        self->WaitForSound();
        self->FinishProduce();
        if (self->m_pfnFrameCallback)
            self->m_pfnFrameCallback(position, self->m_pCallbackContext, nullptr);
    }
}

void CAVProducer::ProduceSoundCallback(int64_t, CProjPlayer*, void* producer, int32_t bytes, const uint8_t* pcm,
                                       int32_t last, int32_t)
{
    auto* self = static_cast<CAVProducer*>(producer);
    if (!self)
        return;
    bool written = true;
    if (pcm && bytes > 0 && PlaybackStopFlag == 0 && !self->m_cancelling) {
        std::lock_guard<std::mutex> lock(self->m_outputLock);
        if (self->m_producing && self->m_soundOpen)
            written = self->m_writer.EncodeAudio(pcm, bytes) == 0;
    }
    if (!written)
        self->FailProduce();
    if (last)
        self->m_soundEnded = true;
}

void CAVProducer::WaitForSound()
{
    // The clock's frames and its sound rounds run on two threads: the last
    // rounds may come after the last frame. The outputs are closed only
    // once the sound has ended (bounded, so that a stalled sound thread
    // cannot hold the production).
    if (!m_player.m_clock.HasTrackKind(kTrackAudio))
        return;
    for (int i = 0; i < 1000 && !m_soundEnded && !m_cancelling && PlaybackStopFlag == 0; ++i)
        Sleep(10);
}

// ---- Offered operations

int CAVProducer::JoinRecordingClips(const CString& output)
{
    TimelineItem* timeline = m_project ? m_project->GetCurrentTimeline() : nullptr;
    const TrackItem* track = timeline && !timeline->tracks.empty() ? &timeline->tracks.front() : nullptr;
    bool usable = track && track->record.Kind() == kTrackVideo && !track->clips.empty();
    if (usable)
        for (const ClipItem& clip : track->clips) {
            CString tail = clip.record.MediaPath().Right(4);
            tail.MakeLower();
            usable = usable && tail == ".trc";
        }
    if (!usable) {
        ReportProgress(100);
        return 0;
    }
    ReportProgress(10);
    const size_t count = track->clips.size();
    int result = 1;
    for (size_t i = 0; i < count; ++i) {
        const ClipRecord& record = track->clips[i].record;
        if (!CopyQorTimeRange(output, record.MediaPath(), record.InPoint(),
                              record.InPoint() + record.SourceLength()))
            result = 0;
        ReportProgress(10 + static_cast<int>(90 * (i + 1) / count));
    }
    return result;
}

void CAVProducer::QueueFrame(Gdiplus::Bitmap* frame)
{
    if (!frame)
        return;
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_encodeQueue.push_back(frame);
}

UINT CAVProducer::EncodeQueueThread(LPVOID parameter)
{
    auto* self = static_cast<CAVProducer*>(parameter);
    if (!self)
        return 0;
    for (;;) {
        Gdiplus::Bitmap* frame = nullptr;
        {
            std::lock_guard<std::mutex> lock(self->m_queueLock);
            if (!self->m_encodeQueue.empty()) {
                frame = self->m_encodeQueue.front();
                self->m_encodeQueue.erase(self->m_encodeQueue.begin());
            }
        }
        if (!frame) {
            if (PlaybackStopFlag == 1)
                break;
            Sleep(20);
            continue;
        }
        {
            const ProducerFrameView view(frame);
            std::lock_guard<std::mutex> lock(self->m_outputLock);
            if (self->m_encoderOpen && view.IsReadable())
                self->Encoder().WriteFrame(*self->m_encoder, view.Picture());
        }
        delete frame;
    }
    self->FinishProduce();
    return 1;
}

HBITMAP CAVProducer::CaptureDCRect(HDC dc, const CRect& rect)
{
    if (!dc || rect.IsRectEmpty())
        return nullptr;
    RECT area = rect;
    return CopyDCToBitmap(dc, &area, FALSE);
}

int CAVProducer::SaveBitmapAsBmp(HBITMAP bitmap, const CString& path)
{
    return bitmap && SaveBitmapFile(bitmap, path) ? 1 : 0;
}

// ---- Playback

int CAVProducer::StartPlayback()
{
    m_player.m_frameCallback = ProduceFrameCallback;
    m_player.m_soundCallback = ProduceSoundCallback;
    m_player.m_callbackContext = this;
    m_player.m_clock.m_consumerReady = 1;
    if (!PlayWholeTimeline()) {
        CancelProduce();
        return 0;
    }
    return 1;
}

bool CAVProducer::PlayWholeTimeline()
{
    // The compositor plays from the project's current time: a production
    // takes the timeline from its start wherever the user's cursor stands,
    // and leaves the cursor where it was. The frames reach the outputs
    // through the frame callback alone: no device context shows them.
    const int64_t cursor = m_project->m_currentTime;
    m_project->m_currentTime = 0;
    const bool started = m_player.PlayToDC(nullptr, &m_rcFrame, &m_settings) != FALSE;
    m_project->m_currentTime = cursor;
    return started;
}

void CAVProducer::StopPlayback() { m_player.Stop(); }

// ---- AVI output

int CAVProducer::ProduceToAvi(const PlaySettingsOverride* settings, const CString& text2)
{
    if (!settings || m_producing)
        return 0;
    if (m_player.m_playing)
        m_player.Stop();
    m_strText2 = text2;
    if (!PrepareCompositor(*settings))
        return 0;
    const TimelineRecord& timeline = m_project->GetCurrentTimeline()->record;
    CloseAvi();
    m_result = 0;
    m_bAviStreamReady = 0;
    if (!m_bRecordingOutput) {
        m_strAviPath = m_strTempFolder + "\\" + GuidName() + ".avi";
        const float fps = timeline.FramesPerSecond();
        const int period = fps > 0 && fps <= 1000 ? static_cast<int>(1000 / fps) : 1000 / 15;
        m_pAviWriter = OpenAviWriter(m_strAviPath, period, nullptr);
        if (!m_pAviWriter)
            return 0;
    }
    const int width = timeline.Width() > 0 ? timeline.Width() : kDefaultWidth;
    const int height = timeline.Width() > 0 ? timeline.Height() : kDefaultHeight;
    m_rcFrame = CRect(0, 0, width, height);
    CreateTarget(width, height);
    m_cancelling = false;
    m_producing = true;
    m_player.m_frameCallback = AviFrameCallback;
    m_player.m_soundCallback = nullptr;
    m_player.m_callbackContext = this;
    m_player.m_clock.m_consumerReady = 1;
    if (!PlayWholeTimeline()) {
        m_producing = false;
        CloseAvi();
        DeleteIfPresent(m_strAviPath);
        ReleaseTarget();
        return 0;
    }
    return 1;
}

bool CAVProducer::CloseAvi()
{
    std::lock_guard<std::mutex> lock(m_outputLock);
    return CloseAviLocked();
}

bool CAVProducer::CloseAviLocked()
{
    AviWriter* writer = std::exchange(m_pAviWriter, nullptr);
    return !writer || CloseAviWriter(writer) == AVIERR_OK;
}

void CAVProducer::AviFrameCallback(int64_t position, CProjPlayer*, void* producer, Gdiplus::Bitmap* frame)
{
    auto* self = static_cast<CAVProducer*>(producer);
    if (!self || self->m_cancelling || !self->m_producing)
        return;
    // The end of the run: at the end of the timeline, past the size limit or
    // at the first frame that could not be written.
    bool ended = !frame;
    bool written = true;
    if (frame) {
        std::lock_guard<std::mutex> lock(self->m_outputLock);
        if (self->m_pAviWriter && self->m_targetDC.GetSafeHdc()) {
            // The frame as the target shows it, as a 24-bit DIB section.
            {
                Gdiplus::Graphics graphics(self->m_targetDC.GetSafeHdc());
                graphics.DrawImage(frame, 0, 0, self->m_rcFrame.Width(), self->m_rcFrame.Height());
            }
            RECT area = self->m_rcFrame;
            HBITMAP copy = CopyDCToBitmap(self->m_targetDC.GetSafeHdc(), &area, TRUE);
            written = copy != nullptr;
            if (copy) {
                if (!self->m_bAviStreamReady) {
                    AVICOMPRESSOPTIONS options{};
                    GetDefaultAviOptions("msvc", &options);
                    SetAviCompression(self->m_pAviWriter, copy, &options, FALSE, nullptr);
                    self->m_bAviStreamReady = 1;
                }
                written = AddAviFrame(self->m_pAviWriter, copy) == AVIERR_OK;
                ::DeleteObject(copy);
            }
            if (!written) {
                self->CloseAviLocked();
                ended = true;
            } else if (GetFileLength(self->m_pAviWriter->partialPath) > 104857599) {
                PlaybackStopFlag = 1;
                ended = true;
            }
        }
    }
    if (!ended)
        return;
    if (!self->m_producing.exchange(false))
        return;
    // Completes the file (the target appears only now).
    const bool finished = written && self->CloseAvi();
    if (frame)
        self->m_player.Stop();
    else
        self->ReleaseTarget();
    self->EndRun(finished);
    if (!frame && self->m_pfnFrameCallback)
        self->m_pfnFrameCallback(position, self->m_pCallbackContext, nullptr);
}
