/*
 * Reads facts about media files and takes pictures, sound and converted copies from them, by two
 * routes. In process, CFFMpeg or CMediaReader opens the file, while own recordings go to
 * CQorDecoder or their stream tables. The tool route runs ffmpeg.exe with a log of its own for
 * each run and parses that text into the same header types. EngineMediaServices and
 * EngineFrameFiles offer both routes to the project model. Shared between calls are the progress
 * value, its watcher and the two stall limits, all atomic.
 */
#include "MediaManager.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/WinClock.h"
#include "Platform/Kernel/WinFile.h"
#include "ReUse/Audio/MP3/Mp3ToPcm.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"
#include "ReUse/kvtFFMpeg/MediaReader.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/QorProjManager.h"

#include <memory>
#include <string>

namespace {

// A time of the libraries (microseconds, or the no-value marker) in ms.
int64_t Milliseconds(int64_t micros)
{
    // 1234567 gives 1234. The marker is the smallest int64 and would otherwise turn into a huge
    // negative time.
    return micros == AV_NOPTS_VALUE ? 0 : micros / 1000;
}

// The same through a double, truncated (the start time).
int64_t MillisecondsTruncated(int64_t micros)
{
    return micros == AV_NOPTS_VALUE ? 0 : static_cast<int64_t>(static_cast<double>(micros) / 1000.0);
}

// A double as an int32, 0 when it is not a number or out of range.
int32_t ToInt32(double value)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 0. The test
    // has to come before the cast, because casting an out-of-range double is undefined.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return static_cast<int32_t>(value);
}

// Frames per second of a video stream: the average rate, else the real base rate.
double FrameRate(const AVStream* st)
{
    // 30000/1001 gives 29.97. An unset average rate of 0/0 counts as 0 and moves on to the base
    // rate. The result can still be 0, so callers check it before they divide.
    double rate = st->avg_frame_rate.den > 0 ? static_cast<double>(st->avg_frame_rate.num) / st->avg_frame_rate.den
                                             : st->avg_frame_rate.num;
    if (rate < 0.000001)
        rate = st->r_frame_rate.den > 0 ? static_cast<double>(st->r_frame_rate.num) / st->r_frame_rate.den : 0;
    return rate;
}

// Opens a file for information on the engine; the format context or null.
AVFormatContext* OpenForInformation(CFFMpeg& engine, const CString& path)
{
    // The context stays in the engine's file list. Callers read it while the engine lives, do not
    // free it and finish with CloseInputDecoders.
    if (path.IsEmpty() || engine.OpenInputSession(path) < 0)
        return nullptr;
    EngineGlobals& g = engine.Globals();
    return g.inputFiles.empty() ? nullptr : g.inputFiles[0]->context;
}

int SampleRateOf(const InputStreamRecord& ist)
{
    // An opened decoder's values win over those in the container's stream parameters, which serve
    // when the stream has no decoder context. The next two functions choose in the same way.
    return ist.decoderContext ? ist.decoderContext->sample_rate : ist.stream->codecpar->sample_rate;
}

int ChannelsOf(const InputStreamRecord& ist)
{
    return ist.decoderContext ? ist.decoderContext->ch_layout.nb_channels : ist.stream->codecpar->ch_layout.nb_channels;
}

int SampleFormatOf(const InputStreamRecord& ist)
{
    return ist.decoderContext ? ist.decoderContext->sample_fmt : ist.stream->codecpar->format;
}

// The audio header fields both information operations write the same way.
QorAudioHeader AudioHeaderOf(const InputStreamRecord& ist, int index)
{
    QorAudioHeader header;
    const int channels = ChannelsOf(ist);
    header.SetSampleRate(SampleRateOf(ist));
    header.SetBitsPerSample(channels * 8);
    header.SetChannels(channels);
    header.SetFormatWord4(SampleFormatOf(ist));
    // The index counts streams of all kinds: the sound of a file with its video at 0 is stream 1.
    header.SetStreamNumber(index);
    return header;
}

CString SystemTempFolder()
{
    // GetTempPathA returns 0 on failure; the current folder then stands in.
    char buffer[MAX_PATH] = {};
    return CString(GetTempPathA(MAX_PATH, buffer) > 0 ? buffer : ".");
}

} // namespace

std::atomic<int>& SharedProgressValue()
{
    // Created on first use, so it is ready even for code that runs during static initialisation.
    static std::atomic<int> value{0};
    return value;
}

namespace {
std::atomic<ProgressWatcher>& Watcher()
{
    static std::atomic<ProgressWatcher> watcher{nullptr};
    return watcher;
}
} // namespace

void SetProgressWatcher(ProgressWatcher watcher)
{
    Watcher() = watcher;
}

void SetSharedProgress(int value)
{
    // Stored before the watcher is called, so a watcher that reads SharedProgressValue finds the
    // new number.
    SharedProgressValue() = value;
    // The pointer is copied once. Clearing the watcher from another thread between the test and
    // the call cannot lead to a null call. The watcher runs on the thread that reports the
    // progress.
    if (ProgressWatcher watcher = Watcher())
        watcher(value);
}

// Fills the clip, when there is one, from the container's times and appends one header for each
// audio stream. The vector is not cleared first, so headers from earlier calls stay in front.
bool CMediaManager::GetAudioFileInfo(const CString& path, ClipRecord* clip, std::vector<QorAudioHeader>& audio)
{
    CFFMpeg engine;
    AVFormatContext* ic = OpenForInformation(engine, path);
    if (!ic)
        return false;
    if (clip) {
        clip->SetStart(MillisecondsTruncated(ic->start_time));
        clip->SetSourceLength(MillisecondsTruncated(ic->duration));
        clip->SetDuration(clip->SourceLength());
    }
    const std::vector<InputStreamRecord*>& streams = engine.Globals().inputStreams;
    for (size_t i = 0; i < streams.size(); ++i) {
        const InputStreamRecord& ist = *streams[i];
        const AVStream* st = ist.stream;
        if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        QorAudioHeader header = AudioHeaderOf(ist, static_cast<int>(i));
        float seconds = 0;
        // With a single stream the container's length is the stream's length. Otherwise the
        // stream's own duration counts: 441000 units at a time base of 1/44100 are 10 seconds. A
        // stream without a usable duration keeps 0.
        if (ic->nb_streams == 1)
            seconds = static_cast<float>(Milliseconds(ic->duration) / 1000.0);
        else if (st->duration != AV_NOPTS_VALUE && st->time_base.den > 0)
            seconds = static_cast<float>(static_cast<double>(st->duration) / st->time_base.den);
        header.SetDurationSeconds(seconds);
        // 22050 units at 1/44100 give 500 ms. ToInt32 turns a start beyond the int32 range into 0.
        if (st->start_time != AV_NOPTS_VALUE && st->time_base.den > 0)
            header.SetStartMs(ToInt32(static_cast<double>(st->start_time) * 1000.0 / st->time_base.den));
        audio.push_back(header);
    }
    // Has to follow the loop, which still reads the decoder contexts of the stream records.
    engine.CloseInputDecoders();
    return true;
}

// Works like GetAudioFileInfo but walks the video and the audio streams in one pass, keeping each
// stream's number. Both vectors are appended to, and streams of other kinds are passed over.
bool CMediaManager::GetVideoFileInfo(const CString& path, ClipRecord* clip, std::vector<QorAudioHeader>& audio,
                                     std::vector<QorVideoHeader>& video)
{
    CFFMpeg engine;
    AVFormatContext* ic = OpenForInformation(engine, path);
    if (!ic)
        return false;
    const int64_t containerMs = Milliseconds(ic->duration);
    if (clip) {
        clip->SetStart(MillisecondsTruncated(ic->start_time));
        clip->SetSourceLength(containerMs);
        clip->SetDuration(containerMs);
        // The demuxer's name serves as the clip's type text; a missing name gives an empty one.
        clip->SetText<281, 20>(ic->iformat && ic->iformat->name ? ic->iformat->name : "");
    }
    const std::vector<InputStreamRecord*>& streams = engine.Globals().inputStreams;
    for (size_t i = 0; i < streams.size(); ++i) {
        const InputStreamRecord& ist = *streams[i];
        const AVStream* st = ist.stream;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            QorVideoHeader header;
            header.SetWidth(ist.decoderContext ? ist.decoderContext->width : st->codecpar->width);
            header.SetHeight(ist.decoderContext ? ist.decoderContext->height : st->codecpar->height);
            const double rate = FrameRate(st);
            header.SetFramesPerSecond(static_cast<float>(rate));
            // The start of reading is 0 for an information call.
            const int32_t start = 0;
            header.SetStartMs(start);
            // 250 frames at 25 per second end at 10000 ms. A rate of 0 is kept out of the division
            // and gives 0.
            int32_t end = rate >= 0.000001 ? ToInt32(static_cast<double>(st->nb_frames) * 1000.0 / rate) : 0;
            // With start at 0 the test holds only for an end of 0, as when the container does not
            // tell its frame count. The container's length then takes its place.
            if (static_cast<uint32_t>(end) <= static_cast<uint32_t>(start))
                end = ToInt32(static_cast<double>(start) + static_cast<double>(containerMs));
            header.SetDurationMs(end);
            header.SetStreamNumber(static_cast<int32_t>(i));
            video.push_back(header);
        } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            QorAudioHeader header = AudioHeaderOf(ist, static_cast<int>(i));
            const int rate = SampleRateOf(ist);
            double duration = rate > 0 ? static_cast<double>(st->nb_frames) * 1000.0 / rate : 0;
            if (duration < 0.000001)
                duration = static_cast<double>(containerMs);
            header.SetDurationSeconds(static_cast<float>(duration));
            audio.push_back(header);
        }
    }
    engine.CloseInputDecoders();
    return true;
}

int64_t CMediaManager::GetMediaDuration(const CString& path)
{
    CFFMpeg engine;
    AVFormatContext* ic = OpenForInformation(engine, path);
    // A file that does not open and a file of unknown length both give 0; a caller cannot tell
    // them apart.
    const int64_t ms = ic ? Milliseconds(ic->duration) : 0;
    engine.CloseInputDecoders();
    return ms;
}

// Reads an own recording's directory and stream tables without starting a decoder. A failed read
// returns before the clip is touched.
bool CMediaManager::GetRecordingFileInfo(const CString& path, ClipRecord* clip, std::vector<QorAudioHeader>& audio,
                                         std::vector<QorVideoHeader>& video)
{
    QorFileDirectory directory;
    if (!ReadQorStreamTables(path, directory, audio, video))
        return false;
    if (clip) {
        clip->SetStart(directory.I64<560>());
        clip->SetSourceLength(directory.I64<568>());
        clip->SetDuration(clip->SourceLength());
        // The clip's type text is the extension without its dot: "a.trc" gives "trc", a path
        // without a dot gives "".
        const int dot = path.ReverseFind('.');
        clip->SetText<281, 20>(dot >= 0 ? path.Mid(dot + 1).GetString() : "");
    }
    return true;
}

BOOL CMediaManager::IsVideoFileExtension(const CString& path)
{
    if (path.IsEmpty() || path == ".")
        return FALSE;
    // Takes a whole path or a bare extension: "b.MP4" and "mp4" both match, since a text without a
    // dot is compared as it is and case does not count.
    const int dot = path.ReverseFind('.');
    const CString extension = dot >= 0 ? path.Mid(dot + 1) : path;
    for (const char* known : {"avi", "mpg", "mp4", "flv", "swf", "3gp", "mov"})
        if (extension.CompareNoCase(known) == 0)
            return TRUE;
    return FALSE;
}

bool CMediaManager::IsOwnRecordingPath(const CString& path)
{
    // Decides between the two decoders for the GrabFrame overloads, MakeThumbnail and the tool
    // calls that treat recordings apart. Only the part from the last dot counts, so "a.mp4.TRC" is
    // an own recording and a path without a dot is not.
    const int dot = path.ReverseFind('.');
    if (dot < 0)
        return false;
    const CString extension = path.Mid(dot);
    return extension.CompareNoCase(".trc") == 0 || extension.CompareNoCase(".tav") == 0 ||
           extension.CompareNoCase(".exe") == 0;
}

// Grabs the picture at a time from an own recording. Another file goes to the CMediaReader
// overload, which sends own recordings back here; the two test opposite conditions, so a call
// changes sides at most once. The caller owns the returned bitmap, or gets null when nothing was
// decoded.
Gdiplus::Bitmap* CMediaManager::GrabFrame(const CString& path, CQorDecoder* decoder, int streamIndex, int64_t ms)
{
    if (!IsOwnRecordingPath(path))
        return GrabFrame(path, static_cast<CMediaReader*>(nullptr), streamIndex, ms);
    // Holds a decoder made here and frees it on return. A decoder passed in stays open for the
    // caller's next grab.
    std::unique_ptr<CQorDecoder> own;
    if (!decoder) {
        own = std::make_unique<CQorDecoder>();
        decoder = own.get();
    }
    // Path, temp folder and MP3 decoder are put in place before Open below.
    decoder->m_path = path;
    decoder->m_tempFolder = SystemTempFolder();
    if (!decoder->m_mp3Decoder)
        decoder->m_mp3Decoder = MakeQorMp3Decoder();
    // A decoder that is already open skips Reset and Open and goes straight to the seek; the
    // progress mark 10 is then left out too.
    if (!decoder->IsOpen()) {
        decoder->Reset();
        decoder->Open();
        SetSharedProgress(10);
    }
    decoder->Seek(ms, 0);
    SetSharedProgress(50);
    // Starts as null so that a decode without a picture returns null.
    Gdiplus::Bitmap* picture = nullptr;
    decoder->DecodeFrame(picture);
    SetSharedProgress(80);
    return picture;
}

// The counterpart for ordinary media files. A reader passed in is taken as already open: the path
// then serves only to pick the overload. Without a reader one is opened and closed for this single
// grab.
Gdiplus::Bitmap* CMediaManager::GrabFrame(const CString& path, CMediaReader* reader, int streamIndex, int64_t ms)
{
    // The typed null picks the other overload; a plain nullptr would fit both.
    if (IsOwnRecordingPath(path))
        return GrabFrame(path, static_cast<CQorDecoder*>(nullptr), streamIndex, ms);
    std::unique_ptr<CMediaReader> own;
    if (!reader) {
        own = std::make_unique<CMediaReader>();
        if (!own->Open(path))
            return nullptr;
        reader = own.get();
    }
    Gdiplus::Bitmap* picture = SeekAndGrab(reader, streamIndex, ms);
    // The caller's reader is left open.
    if (own)
        own->Close();
    return picture;
}

Gdiplus::Bitmap* CMediaManager::GrabFrame(const CString& path, int streamIndex, int64_t ms)
{
    return GrabFrame(path, static_cast<CMediaReader*>(nullptr), streamIndex, ms);
}

// Seeks and grabs with a reader the caller has opened. Nothing is opened here, so a null reader
// gives null.
Gdiplus::Bitmap* CMediaManager::SeekAndGrab(CMediaReader* reader, int streamIndex, int64_t ms)
{
    if (!reader)
        return nullptr;
    reader->Seek(static_cast<double>(ms));
    Gdiplus::Bitmap* picture = nullptr;
    // The last argument is the one MediaReaderClip::NextFrame sets from skipBlack, so 1 asks to
    // pass over black pictures.
    reader->GrabFrame(streamIndex, &picture, 1);
    return picture;
}

// The stream number has no name because the decoder's calls take none; it is there to match the
// other overload.
Gdiplus::Bitmap* CMediaManager::SeekAndGrab(CQorDecoder* decoder, int, int64_t ms)
{
    if (!decoder)
        return nullptr;
    decoder->Seek(ms, 0);
    Gdiplus::Bitmap* picture = nullptr;
    decoder->DecodeFrame(picture);
    return picture;
}

// Grabs a full picture and scales it to 60 by 60 whatever its proportions. The full bitmap is
// freed on return; the caller owns the thumbnail.
Gdiplus::Image* CMediaManager::MakeThumbnail(const CString& path, int streamIndex, int64_t ms)
{
    std::unique_ptr<Gdiplus::Bitmap> picture;
    if (IsOwnRecordingPath(path)) {
        CQorDecoder decoder;
        picture.reset(GrabFrame(path, &decoder, streamIndex, ms));
        decoder.Close();
    } else {
        picture.reset(GrabFrame(path, static_cast<CMediaReader*>(nullptr), streamIndex, ms));
    }
    if (!picture)
        return nullptr;
    return picture->GetThumbnailImage(60, 60, nullptr, nullptr);
}

void CMediaManager::InitFFmpeg(const CString& folder)
{
    InitFFmpegOnce(folder);
}

// Copies one kind of stream unchanged into a new file by giving the engine command-line words.
// -vcodec copy with -an keeps the picture and drops the sound; -acodec copy with -vn does the
// reverse.
int CMediaManager::CopyStreamByEngine(const CString& input, const CString& output, BOOL videoOnly)
{
    std::vector<std::string> words = {"-i", input.GetString()};
    if (videoOnly)
        words.insert(words.end(), {"-vcodec", "copy", "-an"});
    else
        words.insert(words.end(), {"-acodec", "copy", "-vn"});
    // The output comes last because options apply to the file that follows them.
    words.push_back(output.GetString());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change from here until Main
    // returns.
    for (std::string& word : words)
        argv.push_back(word.data());
    // The closing null is not counted: a video copy has 6 words and 7 pointers.
    argv.push_back(nullptr);
    CFFMpeg engine;
    return engine.Main(static_cast<int>(words.size()), argv.data());
}

// The project model's media services.

namespace {

// A clip's reader over a media file that is not an own recording.
class MediaReaderClip : public ClipReader {
public:
    // The path is kept because ExtractAudioToWav later opens the file again with a second reader.
    explicit MediaReaderClip(const CString& path) : m_path(path)
    {
        m_reader.InitFFmpeg("");
        m_reader.Open(path);
    }
    bool IsOwnRecording() const override { return false; }
    void Close() override
    {
        m_reader.Close();
        // The sound reader works from a temporary WAV file, which has to be deleted with the
        // clip's closing.
        if (m_sound)
            m_sound->DeleteTempWav();
    }
    void Seek(int64_t ms) override
    {
        // Once sound has been extracted a seek moves the sound alone; the picture reader stays
        // where it is.
        if (m_sound)
            m_sound->Seek(static_cast<double>(ms));
        else
            m_reader.Seek(static_cast<double>(ms));
    }
    PicturePtr NextFrame(int streamIndex) override { return NextFrame(streamIndex, false); }
    PicturePtr NextFrame(int streamIndex, bool skipBlack) override
    {
        Gdiplus::Bitmap* picture = nullptr;
        // GrabFrame hands out a raw bitmap; Wrap takes it over at once, so it is not leaked.
        m_reader.GrabFrame(streamIndex, &picture, skipBlack ? 1 : 0);
        return Wrap(picture);
    }
    // The sound goes through a reader of its own (a sound reader is never
    // opened for pictures); Seek then positions the sound.
    BOOL ExtractAudioToWav(int sampleRate, int channels) override
    {
        auto sound = std::make_unique<CMediaReader>();
        sound->InitFFmpeg("");
        if (!sound->ExtractAudioToWav(m_path.GetString(), nullptr, sampleRate, channels))
            return FALSE;
        // Stored only after the extraction worked. A failed one leaves m_sound as it was, and the
        // new reader is freed on return.
        m_sound = std::move(sound);
        return TRUE;
    }
    BOOL ReadAudio(int streamIndex, int64_t limitUs, std::vector<uint8_t>& pcm, int64_t& deliveredMs) override
    {
        // Both results are reset first, so a call without extracted sound leaves no old samples
        // behind.
        pcm.clear();
        deliveredMs = 0;
        if (!m_sound)
            return FALSE;
        uint8_t* buffer = nullptr;
        int bytes = 0;
        m_sound->ReadAudio(streamIndex, 0, limitUs, 0, &buffer, &bytes, &deliveredMs);
        // A null buffer or a count of 0 or less makes an empty range, which clears pcm without
        // reading the pointer.
        pcm.assign(buffer, buffer + (buffer && bytes > 0 ? bytes : 0));
        // ReadAudio leaves the buffer to its caller, who frees it once the bytes are copied.
        delete[] buffer;
        // FALSE also means that the call delivered no bytes, as at the end of the sound.
        return pcm.empty() ? FALSE : TRUE;
    }
    CMediaReader& Reader() { return m_reader; }

    // Takes ownership of the raw picture. Null stays null and is not wrapped, so callers can test
    // the result for "no picture".
    static PicturePtr Wrap(Gdiplus::Image* picture)
    {
        if (!picture)
            return nullptr;
        return std::make_shared<GdiplusClipPicture>(std::unique_ptr<Gdiplus::Image>(picture));
    }

private:
    CString m_path;
    CMediaReader m_reader;
    std::unique_ptr<CMediaReader> m_sound;
};

// The transcoder operations of the play clock's prepared files (below).
FrameFileTools& EngineFrameFileTools();

// Connects the project model's interface to CMediaManager. Requests for own recordings go to the
// default services, the others to the engine or the tool. It holds no data, so one instance can
// serve every manager.
class EngineMediaServices : public MediaServices {
public:
    FrameFileTools& FrameFiles() override { return EngineFrameFileTools(); }

    ReaderPtr OpenReader(const CString& path, bool ownRecording, const CString& tempFolder) override
    {
        // The caller's flag decides here; the path's extension is not looked at.
        if (ownRecording)
            return DefaultMediaServices().OpenReader(path, ownRecording, tempFolder);
        return std::make_shared<MediaReaderClip>(path);
    }

    BOOL ReadRecordingStreams(const CString& path, MediaProbe& probe) override
    {
        return DefaultMediaServices().ReadRecordingStreams(path, probe);
    }

    QorMp3Decoder RecordingSoundDecoder() override { return MakeQorMp3Decoder(); }

    // Collects into local headers first and fills the probe only after success, so a failed call
    // leaves the probe as it was. The three other information calls below work the same way.
    BOOL GetVideoFileInfo(const CString& path, MediaProbe& probe) override
    {
        ClipRecord clip;
        std::vector<QorAudioHeader> audio;
        std::vector<QorVideoHeader> video;
        if (!CMediaManager::GetVideoFileInfo(path, &clip, audio, video))
            return FALSE;
        Fill(probe, clip, audio, video);
        return TRUE;
    }

    BOOL GetAudioFileInfo(const CString& path, MediaProbe& probe) override
    {
        ClipRecord clip;
        std::vector<QorAudioHeader> audio;
        if (!CMediaManager::GetAudioFileInfo(path, &clip, audio))
            return FALSE;
        // The empty list leaves the probe without video headers.
        Fill(probe, clip, audio, {});
        return TRUE;
    }

    BOOL GetVideoFileInfoByTool(const CString& toolFolder, const CString& workFolder, const CString& path,
                                MediaProbe& probe) override
    {
        ClipRecord clip;
        std::vector<QorAudioHeader> audio;
        std::vector<QorVideoHeader> video;
        if (!CMediaManager::GetVideoFileInfoByTool(toolFolder, workFolder, path, &clip, &audio, &video))
            return FALSE;
        Fill(probe, clip, audio, video);
        return TRUE;
    }

    BOOL GetAudioFileInfoByTool(const CString& toolFolder, const CString& workFolder, const CString& path,
                                MediaProbe& probe) override
    {
        ClipRecord clip;
        std::vector<QorAudioHeader> audio;
        if (!CMediaManager::GetAudioFileInfoByTool(toolFolder, workFolder, path, &clip, &audio))
            return FALSE;
        Fill(probe, clip, audio, {});
        return TRUE;
    }

    BOOL ExtractFrameToFile(const CString& toolFolder, const CString& workFolder, const CString& path,
                            const CString& outputFile, int64_t ms) override
    {
        // ExtractFrameToFile takes the media path before the work folder, the reverse of the order
        // here. All are CString, so the compiler would not notice a swap.
        return CMediaManager::ExtractFrameToFile(toolFolder, path, workFolder, outputFile, ms) ? TRUE : FALSE;
    }

    PicturePtr GrabFrame(const CString& path, ClipReader* reader, int streamIndex, int64_t ms) override
    {
        // Either sign is enough: an own extension, or a reader that calls itself an own recording.
        if (CMediaManager::IsOwnRecordingPath(path) || (reader && reader->IsOwnRecording()))
            return DefaultMediaServices().GrabFrame(path, reader, streamIndex, ms);
        // A null reader or one of another class becomes a null pointer in the cast, and GrabFrame
        // then opens the path with a reader of its own.
        return MediaReaderClip::Wrap(
            CMediaManager::GrabFrame(path, ReaderAtTime(dynamic_cast<MediaReaderClip*>(reader), ms), streamIndex, ms));
    }

    PicturePtr SeekAndGrab(ClipReader* reader, int streamIndex, int64_t ms) override
    {
        if (reader && reader->IsOwnRecording())
            return DefaultMediaServices().SeekAndGrab(reader, streamIndex, ms);
        // There is no path here to open, so a reader that is not a MediaReaderClip ends in null
        // instead of a fresh reader.
        CMediaReader* media = ReaderAtTime(dynamic_cast<MediaReaderClip*>(reader), ms);
        return media ? MediaReaderClip::Wrap(CMediaManager::SeekAndGrab(media, streamIndex, ms)) : nullptr;
    }

private:
    // The model asks for the picture at a time, also at time 0 through a
    // clip reader that has moved on: the manager's seek leaves a reader
    // where it is at 0, so the reader goes back to the start first.
    static CMediaReader* ReaderAtTime(MediaReaderClip* clip, int64_t ms)
    {
        if (!clip)
            return nullptr;
        // Later times need no rewind, since the seek moves the reader itself.
        if (ms <= 0)
            clip->Reader().Rewind();
        return &clip->Reader();
    }

private:
    // Copies the parsed values into the model's form, with each header as its raw bytes of fixed
    // size. The probe is reset first, so headers from an earlier use do not pile up.
    static void Fill(MediaProbe& probe, const ClipRecord& clip, const std::vector<QorAudioHeader>& audio,
                     const std::vector<QorVideoHeader>& video)
    {
        probe = MediaProbe();
        probe.start = clip.Start();
        probe.length = clip.SourceLength();
        for (const QorVideoHeader& header : video)
            probe.videoHeaders.emplace_back(header.Bytes(), header.Bytes() + QorVideoHeader::kSize);
        for (const QorAudioHeader& header : audio)
            probe.audioHeaders.emplace_back(header.Bytes(), header.Bytes() + QorAudioHeader::kSize);
    }
};

} // namespace

MediaServices& MediaEngineServices()
{
    // Built on the first call and kept to the end of the program. Managers hold only its address,
    // so it must outlive them.
    static EngineMediaServices services;
    return services;
}

void InstallMediaEngineServices(CQorProjManager& manager)
{
    manager.SetMediaServices(&MediaEngineServices());
}

// ---- Operations through the outside transcoder ----

#include "Platform/Kernel/HostPath.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/DateTimeManager.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/Guid.h"
#include "ReUse/ProcessManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace {

// Longest silence of a tool's log in milliseconds, the second one for segment conversion. RunTool
// reads them at the start of each run, so a change does not reach a run already under way.
std::atomic<int> g_toolStallMs{20000};
std::atomic<int> g_segmentStallMs{5000};

// An empty result means that the path could not be resolved. Callers either test for it or let the
// following file call fail on the empty name.
std::string ToolHost(const CString& path)
{
    const HostPath host = ResolveHostPath(path.GetString());
    return host.valid ? host.path : std::string();
}

// The log is named before the program starts, so a failed run has a name too; it is empty only
// when a folder could not be resolved. Whoever receives a ToolRun deletes the log.
struct ToolRun {
    bool ok = false;
    std::string log; // host path of the run's log
};

// Runs "ffmpeg.exe" of the tool folder with the arguments ("-y" is put
// first), its output streams into a log unique to the run, and waits for
// its exit. A child whose log stops growing for the stall limit is killed.
ToolRun RunTool(const CString& toolFolder, const CString& workFolder, const char* logStem,
                const std::vector<std::string>& arguments, bool segment = false)
{
    ToolRun run;
    // Program and log are given as host paths, while the media paths in the arguments are passed
    // on as the caller wrote them.
    const std::string program = ToolHost(toolFolder + "\\ffmpeg.exe");
    const std::string work = ToolHost(workFolder);
    if (program.empty() || work.empty())
        return run;
    // The fresh GUID keeps runs that overlap in one work folder from writing into the same log.
    run.log = work + "/" + logStem + "-" + NewGuidString() + ".dat";
    ProgramRun tool;
    tool.program = CString(program.c_str());
    // Without "-y" ffmpeg asks before it overwrites a file, and nobody is there to answer.
    tool.arguments = {"-y"};
    tool.arguments.insert(tool.arguments.end(), arguments.begin(), arguments.end());
    tool.logPath = CString(run.log.c_str());
    tool.stallMilliseconds = segment ? g_segmentStallMs.load() : g_toolStallMs.load();
    run.ok = RunProgramWaiting(tool).Succeeded();
    return run;
}

std::string Std(const CString& text) { return std::string(text.GetString()); }

// A log that cannot be opened reads as empty text. The parsers find nothing in it and report no
// streams, so callers need no check of their own.
CString ReadLog(const std::string& host)
{
    FILE* file = fopen(host.c_str(), "rb");
    if (!file)
        return CString();
    std::string text;
    char chunk[8192];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    fclose(file);
    return CString(text.c_str());
}

std::string Trimmed(std::string s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

// "h264 (High), yuv420p(tv, bt709), 25 fps" gives three fields. Blanks after the commas stay, so
// callers trim each field.
std::vector<std::string> SplitFields(const std::string& text)
{
    // Commas inside parentheses ("yuv420p(tv, bt709, progressive)") do not split.
    std::vector<std::string> fields;
    // What follows the last comma is added after the loop, so even an empty text gives one field.
    // AudioHeaderFrom relies on that when it reads fields[0].
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        if (c == ',' && depth == 0) {
            fields.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    fields.push_back(current);
    return fields;
}

// A time of the report in whole milliseconds; false for a value that is
// not a finite number of seconds within what a time can hold.
bool ReportMilliseconds(const std::string& text, int64_t* ms)
{
    // 62.5 seconds become 62500 ms. On failure *ms is not written.
    const double seconds = ParseTimeText(text.c_str());
    constexpr double kLimit = 9.0e15; // seconds x 1000 stays inside int64
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimit / 1000)
        return false;
    *ms = int64_t(seconds * 1000);
    return true;
}

// Where the input's own "Duration: " line starts its value: the first line
// after "Input #0" (or from the start) that begins with it at an indent of
// at most two spaces. Metadata lines, which may hold any text, are
// indented further.
size_t FindInputDuration(const std::string& text)
{
    // A text without "Input #0" is searched from its beginning.
    size_t line = text.find("Input #0");
    line = line == std::string::npos ? 0 : line;
    while (line < text.size()) {
        size_t indent = 0;
        // Counting stops at 3, which is enough to know that the indent is too deep.
        while (indent < 3 && line + indent < text.size() && text[line + indent] == ' ')
            ++indent;
        // "Duration: " is 10 characters long, so the result points at the first character of the
        // value.
        if (indent <= 2 && text.compare(line + indent, 10, "Duration: ") == 0)
            return line + indent + 10;
        const size_t end = text.find('\n', line);
        if (end == std::string::npos)
            break;
        line = end + 1;
    }
    return std::string::npos;
}

// Duration and start of the input's "Duration: " line; the position after
// it. Values that are not usable times count as 0.
size_t ParseDurationLine(const std::string& text, ClipRecord* clip)
{
    // "Duration: 00:00:10.50, start: 0.000000, bitrate: 128 kb/s" yields "00:00:10.50" and
    // "0.000000", and the returned position is that of ", bitrate: ". The stream search goes on
    // from there.
    const size_t durationText = FindInputDuration(text);
    // Without the line the clip keeps its old values, and the callers stop before they look for
    // streams.
    if (durationText == std::string::npos)
        return std::string::npos;
    const size_t startKey = text.find(", start: ", durationText);
    const size_t bitrateKey = text.find(", bitrate: ", durationText);
    const std::string d =
        text.substr(durationText, (startKey == std::string::npos ? bitrateKey : startKey) - durationText);
    std::string start;
    // 9 is the length of ", start: ".
    if (startKey != std::string::npos)
        start = text.substr(startKey + 9, bitrateKey == std::string::npos ? std::string::npos : bitrateKey - startKey - 9);
    int64_t lengthMs = 0, startMs = 0;
    // A length that is "N/A", unreadable or negative counts as 0. The start below may be negative.
    if (d.find("N/A") != std::string::npos || !ReportMilliseconds(d, &lengthMs) || lengthMs < 0)
        lengthMs = 0;
    if (!ReportMilliseconds(start, &startMs))
        startMs = 0;
    if (clip) {
        clip->SetStart(startMs);
        clip->SetSourceLength(lengthMs);
        clip->SetDuration(clip->SourceLength());
    }
    return bitrateKey == std::string::npos ? durationText : bitrateKey;
}

// The stream line of input 0 and stream n from `from`: the text after
// "Audio: " or "Video: " to the line end, accepting "Stream #0:1" with or
// without "[0x2]" and "(und)" after the number.
bool FindStreamLine(const std::string& text, size_t from, int stream, const char* kind, std::string* line,
                    size_t* next)
{
    // For stream 1, "Stream #0:1[0x2](und): Audio: aac (LC), 44100 Hz" gives the line "aac (LC),
    // 44100 Hz". *next is set behind the line's end, so the search for the following stream starts
    // there.
    const std::string key = "Stream #0:" + std::to_string(stream);
    size_t at = from;
    while ((at = text.find(key, at)) != std::string::npos) {
        const size_t after = at + key.size();
        if (after < text.size() && isdigit(static_cast<unsigned char>(text[after]))) {
            at = after;
            continue; // "#0:1" must not match "#0:12"
        }
        const size_t end = text.find('\n', after);
        const std::string rest = text.substr(after, end == std::string::npos ? std::string::npos : end - after);
        // The kind must follow the first colon of the rest. The word "Audio" later in a line, as
        // in a title, therefore does not count.
        const size_t kindAt = rest.find(std::string(": ") + kind + ": ");
        // Only qualifiers ("[0x2]", "(und)") may stand between the number and the kind.
        if (kindAt != std::string::npos && rest.find(':') == kindAt) {
            *line = rest.substr(kindAt + strlen(kind) + 4);
            // Lines that end in "\r\n" leave the "\r" behind, since the cut was made at "\n".
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            *next = end == std::string::npos ? text.size() : end + 1;
            return true;
        }
        // The first line with the stream's number decides. If it is of another kind the search
        // ends, and the caller asks again for that kind.
        return false;
    }
    return false;
}

// Reads the fields by place: codec, sample rate, channels, sample format. "mp3, 44100 Hz, stereo,
// s16p, 128 kb/s" gives kind 1, 44100, 2 channels and 16 bits.
QorAudioHeader AudioHeaderFrom(const std::string& line, bool knowsMpa)
{
    QorAudioHeader header;
    const auto fields = SplitFields(line);
    std::string codec = Lower(Trimmed(fields[0]));
    // Without a blank, find returns npos and substr keeps the whole name.
    codec = codec.substr(0, codec.find(' ')); // "aac (LC) (mp4a / ...)" names aac
    int kind = 0;
    if (codec == "mp3" || codec == "mp3float")
        kind = 1;
    else if (codec == "aac")
        kind = 2;
    else if (codec == "mpa" && knowsMpa)
        kind = 3;
    // A codec not named above is kind 0. That includes "mpa" when the caller passes knowsMpa as
    // false, as the video parser does.
    header.SetCodecKind(kind);
    for (size_t i = 1; i < fields.size(); ++i) {
        const std::string f = Lower(Trimmed(fields[i]));
        // The unit is checked, so atoi meets a number followed by " hz" and stops at the blank.
        if (f.size() > 3 && f.compare(f.size() - 3, 3, " hz") == 0)
            header.SetSampleRate(atoi(f.c_str()));
        else if (i == 2)
            header.SetChannels(f.find("stereo") != std::string::npos ? 2 : 1);
        else if (i == 3 && (f[0] == 's' || f[0] == 'u' || f[0] == 'f')) {
            // "s16p" loses its "s" and becomes "16p", which atoi reads as 16.
            std::string bits;
            for (char c : f)
                if (c != 's')
                    bits.push_back(c);
            header.SetBitsPerSample(atoi(bits.c_str()));
        }
    }
    return header;
}

// The result tells whether a picture size was found; the rate is filled in when present and does
// not affect it.
bool VideoHeaderFrom(const std::string& line, QorVideoHeader* header)
{
    const auto fields = SplitFields(line);
    bool size = false;
    for (const auto& raw : fields) {
        const std::string f = Trimmed(raw);
        int w = 0, h = 0;
        // "1280x720 [SAR 1:1 DAR 16:9]" gives 1280 and 720, since sscanf stops after the second
        // number. The tests above 0 refuse a field that begins like a hexadecimal number, such as
        // "0x31", and the first match wins.
        if (!size && sscanf(f.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            header->SetWidth(w);
            header->SetHeight(h);
            size = true;
        }
    }
    // The rate: the field with "fps", else the one with "tbr".
    for (const char* unit : {" fps", " tbr"}) {
        // The units form the outer loop, so an "fps" field wins even when a "tbr" field stands
        // before it. "29.97 fps" is read as 29.97.
        for (const auto& raw : fields) {
            const std::string f = Lower(Trimmed(raw));
            if (f.size() > strlen(unit) && f.find(unit) != std::string::npos) {
                header->SetFramesPerSecond(float(atof(f.c_str())));
                return size;
            }
        }
    }
    return size;
}

} // namespace

void CMediaManager::SetToolStallLimits(int milliseconds, int segmentMilliseconds)
{
    // 0 or a negative number restores the default.
    g_toolStallMs = milliseconds > 0 ? milliseconds : 20000;
    g_segmentStallMs = segmentMilliseconds > 0 ? segmentMilliseconds : 5000;
}

// Gives the media time that ffmpeg reached, taken from its last progress report, or -1 when there
// is none. "size= 256kB time=00:00:10.50 bitrate=..." gives 10500.
int64_t CMediaManager::ParseReportLength(const CString& log)
{
    const std::string text = Std(log);
    size_t report = std::string::npos;
    for (const char* key : {"Lsize=", "size="}) {
        // ffmpeg repeats its report while it works, so the search runs from the end. "size=" is
        // also found inside "Lsize=", one character further on; both places lead to the same
        // "time=".
        const size_t at = text.rfind(key);
        if (at != std::string::npos && (report == std::string::npos || at > report))
            report = at;
    }
    if (report == std::string::npos)
        return -1;
    const size_t time = text.find("time=", report);
    if (time == std::string::npos)
        return -1;
    // 5 is the length of "time="; the value runs to the next blank or line end.
    const size_t end = text.find_first_of(" \r\n", time + 5);
    const std::string value = text.substr(time + 5, end == std::string::npos ? std::string::npos : end - time - 5);
    int64_t ms = 0;
    if (value.empty() || value.find("N/A") != std::string::npos || !ReportMilliseconds(value, &ms) || ms < 0)
        return -1;
    return ms;
}

// Fills the clip from the duration line, then asks for stream 0, 1, 2 and so on, keeping the audio
// ones. Each search starts behind the previous stream's line, so the streams have to stand in the
// order of their numbers. The loop ends at the first number that is neither audio nor video.
void CMediaManager::ParseAudioLogText(const CString& log, ClipRecord* clip, std::vector<QorAudioHeader>* audio)
{
    const std::string text = Std(log);
    size_t position = ParseDurationLine(text, clip);
    // With a null vector the clip is still filled; only the streams are left out.
    if (position == std::string::npos || !audio)
        return;
    for (int n = 0;; ++n) {
        std::string line;
        size_t next = 0;
        if (!FindStreamLine(text, position, n, "Audio", &line, &next)) {
            // A video stream before the sound: go on with the next number.
            std::string video;
            if (FindStreamLine(text, position, n, "Video", &video, &next)) {
                position = next;
                continue;
            }
            break;
        }
        position = next;
        QorAudioHeader header = AudioHeaderFrom(line, true);
        audio->push_back(header);
    }
}

// Walks the streams like ParseAudioLogText but keeps both kinds and records each stream's number.
// Either vector may be null: its streams are then parsed and dropped, and the walk goes on.
void CMediaManager::ParseVideoLogText(const CString& log, ClipRecord* clip, std::vector<QorAudioHeader>* audio,
                                      std::vector<QorVideoHeader>* video)
{
    const std::string text = Std(log);
    size_t position = ParseDurationLine(text, clip);
    if (position == std::string::npos)
        return;
    // Looks at streams 0 to 63 at most.
    for (int n = 0; n < 64; ++n) {
        std::string line;
        size_t next = 0;
        if (FindStreamLine(text, position, n, "Video", &line, &next)) {
            position = next;
            QorVideoHeader header;
            // The result is not used: a video stream without a readable size is still listed.
            VideoHeaderFrom(line, &header);
            header.SetStreamNumber(n);
            if (video)
                video->push_back(header);
        } else if (FindStreamLine(text, position, n, "Audio", &line, &next)) {
            position = next;
            QorAudioHeader header = AudioHeaderFrom(line, false);
            header.SetStreamNumber(n);
            if (audio)
                audio->push_back(header);
        } else {
            // A stream of another kind, such as subtitles, ends the walk, even if more video or
            // audio follows.
            break;
        }
    }
}

void CMediaManager::ParseAudioLog(const CString& logPath, ClipRecord* clip, std::vector<QorAudioHeader>* audio)
{
    // A path that cannot be resolved becomes an empty name, reads as an empty log and changes
    // neither the clip nor the vector.
    ParseAudioLogText(ReadLog(ToolHost(logPath)), clip, audio);
}

void CMediaManager::ParseVideoLog(const CString& logPath, ClipRecord* clip, std::vector<QorAudioHeader>* audio,
                                  std::vector<QorVideoHeader>* video)
{
    ParseVideoLogText(ReadLog(ToolHost(logPath)), clip, audio, video);
}

namespace {

// A run whose log nobody reads: the log does not stay in the work folder
// (its name is the run's own, so none would ever be overwritten).
bool RunToolOnce(const CString& toolFolder, const CString& workFolder, const char* logStem,
                 const std::vector<std::string>& arguments, bool segment = false)
{
    const ToolRun run = RunTool(toolFolder, workFolder, logStem, arguments, segment);
    if (!run.log.empty())
        unlink(run.log.c_str());
    return run.ok;
}

// Builds the cut that TrimByTool and ExtractSoundToMp3 share and leaves the log to them. A start
// of 0 omits "-ss" and a length of 0 omits "-t", so 0 and 0 convert the whole input.
ToolRun TrimRun(const CString& toolFolder, const CString& workFolder, const CString& input, int64_t startSeconds,
                int64_t lengthSeconds, const CString& output)
{
    std::vector<std::string> args = {"-i", Std(input)};
    // Placed after "-i", the option belongs to the output: ffmpeg reads the input from its
    // beginning and drops what lies before the start.
    if (startSeconds > 0) {
        args.push_back("-ss");
        args.push_back(Std(FormatSeconds(double(startSeconds))));
    }
    if (lengthSeconds > 0) {
        args.push_back("-t");
        args.push_back(Std(FormatSeconds(double(lengthSeconds))));
    }
    args.push_back(Std(output));
    return RunTool(toolFolder, workFolder, "transcmdtemp", args);
}

} // namespace

bool CMediaManager::TrimByTool(const CString& toolFolder, const CString& workFolder, const CString& input,
                               int64_t startSeconds, int64_t lengthSeconds, const CString& output)
{
    const ToolRun run = TrimRun(toolFolder, workFolder, input, startSeconds, lengthSeconds, output);
    if (!run.log.empty())
        unlink(run.log.c_str());
    return run.ok;
}

bool CMediaManager::MixAudioByTool(const CString& toolFolder, const CString& workFolder,
                                   const std::vector<CString>* inputs, const CString& output)
{
    if (!inputs || inputs->empty())
        return false;
    std::vector<std::string> args;
    for (const auto& input : *inputs) {
        args.push_back("-i");
        args.push_back(Std(input));
    }
    args.push_back("-filter_complex");
    // Two inputs give "amix=inputs=2:duration=first:dropout_transition=3". The number has to match
    // the "-i" options above, and the first input sets the length of the mix.
    args.push_back("amix=inputs=" + std::to_string(inputs->size()) + ":duration=first:dropout_transition=3");
    args.push_back(Std(output));
    return RunToolOnce(toolFolder, workFolder, "mergecmdtemp", args);
}

// Brings streams of several inputs together in one file and does not join them end to end. Without
// a mapping ffmpeg picks one video and one audio stream from all inputs, which suits a picture
// file and its sound.
bool CMediaManager::MergeFilesByTool(BOOL streamCopy, const CString& toolFolder, const CString& workFolder,
                                     const std::vector<CString>* inputs, const CString& output)
{
    if (!inputs || inputs->empty())
        return false;
    std::vector<std::string> args;
    for (const auto& input : *inputs) {
        args.push_back("-i");
        args.push_back(Std(input));
    }
    // Codec options have to stand before the output they apply to. Without them ffmpeg encodes the
    // streams anew.
    if (streamCopy)
        args.insert(args.end(), {"-vcodec", "copy", "-acodec", "copy"});
    args.push_back(Std(output));
    return RunToolOnce(toolFolder, workFolder, "mergecmdtemp", args);
}

// Joins the files byte by byte without the tool, which is why the tool folder has no name. The
// result grows in a temporary file and replaces the target only when all parts are complete, so a
// failure leaves an existing target as it was. An empty list gives an empty file.
bool CMediaManager::ConcatFilesByCopy(const CString&, const CString& workFolder, const std::vector<CString>* inputs,
                                      const CString& output)
{
    if (!inputs)
        return false;
    const std::string target = ToolHost(output);
    if (target.empty())
        return false;
    // Placed beside the target so that the rename stays within one file system and swaps the file
    // in one step. The target may therefore be one of the inputs as well.
    std::string temp = target + ".concat-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    // mkstemp writes the final name over the X characters, so it needs a writable text with a
    // closing zero.
    name.push_back(0);
    const int fd = mkstemp(name.data());
    if (fd == -1)
        return false;
    bool ok = true;
    for (const auto& input : *inputs) {
        // An input whose path cannot be resolved becomes an empty name and fails here like a
        // missing file.
        FILE* in = fopen(ToolHost(input).c_str(), "rb");
        if (!in) {
            ok = false;
            break;
        }
        char chunk[65536];
        size_t got;
        // A short write counts as a failure, as on a full disk.
        while (ok && (got = fread(chunk, 1, sizeof chunk, in)) > 0)
            ok = write(fd, chunk, got) == ssize_t(got);
        // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
        ok = ok && !ferror(in);
        fclose(in);
        if (!ok)
            break;
    }
    // mkstemp creates the file readable by its owner alone; the joined file gets the usual rights.
    fchmod(fd, 0644);
    // Closing can report a write error that came late, so it is checked before the rename.
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(name.data(), target.c_str()) != 0)
        ok = false;
    if (!ok)
        unlink(name.data());
    return ok;
}

// Takes count pictures from a time on. With an output name the tool writes there; with an empty
// one it writes numbered files into the work folder.
bool CMediaManager::ExtractFramesByTool(const CString& toolFolder, const CString& workFolder, const CString& media,
                                        const CString& output, int64_t ms, int count, int64_t* lengthMs)
{
    if (media.ReverseFind('.') < 0)
        return false;
    // An own recording is decoded in process and saved as one JPEG. count plays no part, and
    // *lengthMs is not written.
    if (IsOwnRecordingPath(media)) {
        std::unique_ptr<Gdiplus::Bitmap> picture(GrabFrame(media, 0, ms));
        return picture && SaveImageFile(picture.get(), "image/jpeg", output);
    }
    // The time keeps its fraction: 1500 ms are passed on as 1.5 seconds.
    std::vector<std::string> args = {"-i", Std(media), "-f", "image2", "-ss", Std(FormatSeconds(double(ms) / 1000.0)),
                                     "-vframes", std::to_string(count)};
    if (!output.IsEmpty()) {
        args.push_back(Std(output));
    } else {
        // The picture options stand before the output (options after the
        // last output are ignored), and the JPEG encoder takes full-range
        // pictures only.
        args.insert(args.end(), {"-vcodec", "mjpeg", "-pix_fmt", "yuvj420p"});
        // ffmpeg itself replaces %d by the picture's number, giving 1.dat, 2.dat and so on.
        args.push_back(Std(workFolder + "\\%d.dat"));
    }
    const ToolRun run = RunTool(toolFolder, workFolder, "cmdtemp", args);
    // The log has to be read before it is deleted below. The value becomes -1 when the log holds
    // no usable report.
    if (lengthMs && !run.log.empty())
        *lengthMs = ParseReportLength(ReadLog(run.log));
    if (!run.log.empty())
        unlink(run.log.c_str());
    return run.ok;
}

bool CMediaManager::ExtractFrameToFile(const CString& toolFolder, const CString& media, const CString& workFolder,
                                       const CString& output, int64_t ms)
{
    const std::string host = ToolHost(output);
    // Removed first, so that after a failed run an older picture is not taken for the new one.
    if (!host.empty())
        unlink(host.c_str());
    // The call fills the length in, but it is not needed here.
    int64_t length = -1;
    return ExtractFramesByTool(toolFolder, workFolder, media, output, ms, 1, &length);
}

// Goes through a temporary file: the tool writes the picture, it is loaded, and the file is
// deleted whether or not the load worked. The caller owns the image; null means that the tool or
// the load failed.
Gdiplus::Image* CMediaManager::ExtractFrameImageByTool(const CString& toolFolder, const CString& media,
                                                       const CString& workFolder, int64_t ms)
{
    // A ".png" name: the format follows from it (the pictures are
    // temporary, their name is the program's own).
    const CString file = workFolder + "\\" + NewGuidString() + ".png";
    if (!ExtractFrameToFile(toolFolder, media, workFolder, file, ms))
        return nullptr;
    Gdiplus::Image* image = LoadImageFile(file);
    unlink(ToolHost(file).c_str());
    return image;
}

// Unfinished: no transcoder runs, so nothing writes the numbered file; a
// file of that name left in the folder is removed first and the load finds
// nothing. Null in practice.
Gdiplus::Image* CMediaManager::LoadFramePicture(const CString&, const CString& folder, int, int64_t ms)
{
    const CString time = FormatSeconds(double(ms) / 1000.0); // not used yet
    (void)time;
    CString name;
    name.Format("%d.dat", static_cast<int>(GetTickCount()));
    const CString file = folder + "\\" + name;
    if (GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES)
        DeleteFileA(file);
    std::unique_ptr<Gdiplus::Image> loaded(LoadImageFile(file));
    Gdiplus::Image* copy = nullptr;
    if (loaded)
        copy = loaded->GetThumbnailImage(loaded->GetWidth(), loaded->GetHeight(), nullptr, nullptr);
    loaded.reset();
    DeleteFileA(file);
    return copy;
}

// The tool's counterpart to MakeThumbnail, with the same fixed 60 by 60 size. The full picture is
// freed on return and the caller owns the thumbnail.
Gdiplus::Image* CMediaManager::MakeThumbnailByTool(const CString& toolFolder, const CString& media,
                                                   const CString& workFolder, int64_t ms)
{
    std::unique_ptr<Gdiplus::Image> image(ExtractFrameImageByTool(toolFolder, media, workFolder, ms));
    if (!image)
        return nullptr;
    return image->GetThumbnailImage(60, 60, nullptr, nullptr);
}

namespace {
// Turns an image into a GDI bitmap with transparent parts laid over white. It takes ownership of
// the image and frees it on every path, so its callers can pass a fresh result straight in. Null,
// or an image that is not a Bitmap, gives a null handle. The caller deletes the returned bitmap.
HBITMAP OnWhite(Gdiplus::Image* image)
{
    std::unique_ptr<Gdiplus::Image> owned(image);
    auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(image);
    HBITMAP handle = nullptr;
    if (bitmap && bitmap->GetHBITMAP(Gdiplus::Color(255, 255, 255, 255), &handle) != Gdiplus::Ok)
        handle = nullptr;
    return handle;
}
} // namespace

HBITMAP CMediaManager::ExtractFrameBitmapByTool(const CString& toolFolder, const CString& media,
                                                const CString& workFolder, int64_t ms)
{
    return OnWhite(ExtractFrameImageByTool(toolFolder, media, workFolder, ms));
}

HBITMAP CMediaManager::MakeThumbnailBitmapByTool(const CString& toolFolder, const CString& media,
                                                 const CString& workFolder, int64_t ms)
{
    return OnWhite(MakeThumbnailByTool(toolFolder, media, workFolder, ms));
}

// Asks the tool for one picture and looks in the log for ffmpeg's message that the output has no
// stream. 1 means that the message was found. 0 covers both a file with a picture and a run that
// told nothing, so it does not prove that there is video.
int CMediaManager::HasNoVideoByTool(const CString& toolFolder, const CString& workFolder, const CString& media)
{
    if (media.ReverseFind('.') < 0)
        return 0;
    const CString picture = workFolder + "\\frtmp-" + NewGuidString() + ".png";
    const ToolRun run = RunTool(toolFolder, workFolder, "cmdtemp",
                                {"-i", Std(media), "-f", "image2", "-ss", Std(FormatSeconds(0)), "-vframes", "1",
                                 Std(picture)});
    int result = 0;
    if (!run.log.empty()) {
        const std::string log = Std(ReadLog(run.log));
        result = log.find("does not contain any stream") != std::string::npos ? 1 : 0;
        unlink(run.log.c_str());
    }
    // Removed after every run; unlink does no harm when no picture was written.
    unlink(ToolHost(picture).c_str());
    return result;
}

// Returns 1 for success and 0 for failure. The two unnamed parameters have no effect.
int CMediaManager::ConvertSegmentByTool(const CString& toolFolder, const CString& workFolder, const CString& input,
                                        const CString& output, const CString&, int64_t startSeconds,
                                        int64_t lengthSeconds, BOOL)
{
    if (input.ReverseFind('.') < 0)
        return 0;
    // An own recording counts as done although nothing is converted and no output is written.
    if (IsOwnRecordingPath(input))
        return 1;
    // The closing true selects the stall limit for segments, by default 5000 ms instead of 20000.
    return RunToolOnce(toolFolder, workFolder, "cmdtemp",
                       {"-i", Std(input), "-ss", Std(FormatSeconds(double(startSeconds))), "-t",
                        Std(FormatSeconds(double(lengthSeconds))), Std(output)},
                       true)
               ? 1
               : 0;
}

// Converts ten seconds into a temporary MP3 only to make ffmpeg describe its input; the log is
// what counts. It is parsed even when the run failed, so clip and audio may hold values although
// the result is false.
bool CMediaManager::GetAudioFileInfoByTool(const CString& toolFolder, const CString& workFolder, const CString& media,
                                           ClipRecord* clip, std::vector<QorAudioHeader>* audio)
{
    const CString temp = workFolder + "\\" + NewGuidString() + ".mp3";
    const ToolRun run = RunTool(toolFolder, workFolder, "transcmdtemp",
                                {"-i", Std(media), "-t", Std(FormatSeconds(10)), Std(temp)});
    if (!run.log.empty()) {
        ParseAudioLogText(ReadLog(run.log), clip, audio);
        unlink(run.log.c_str());
    }
    unlink(ToolHost(temp).c_str());
    return run.ok;
}

// Works like GetAudioFileInfoByTool, but makes a single picture to obtain the report, which keeps
// the run short. Here too the log is parsed before the run's result is returned.
bool CMediaManager::GetVideoFileInfoByTool(const CString& toolFolder, const CString& workFolder, const CString& media,
                                           ClipRecord* clip, std::vector<QorAudioHeader>* audio,
                                           std::vector<QorVideoHeader>* video)
{
    const CString picture = workFolder + "\\" + NewGuidString() + ".png";
    const ToolRun run = RunTool(toolFolder, workFolder, "cmdtemp",
                                {"-i", Std(media), "-f", "image2", "-ss", Std(FormatSeconds(0)), "-vframes", "1",
                                 Std(picture)});
    if (!run.log.empty()) {
        ParseVideoLogText(ReadLog(run.log), clip, audio, video);
        unlink(run.log.c_str());
    }
    // The picture has served its purpose once the log exists.
    unlink(ToolHost(picture).c_str());
    return run.ok;
}

// ---- The play clock's prepared files through the outside transcoder ----

#include "ReUse/FolderPaths.h"

namespace {

// Gives the play clock its picture and sound files through the tool. It keeps no state between
// calls; both operations replace an empty tool folder by the program folder.
class EngineFrameFiles : public FrameFileTools {
public:
    BOOL ExtractFrames(const CString& toolFolder, const CString& media, const CString& folder, int64_t ms,
                       int count) override
    {
        if (count <= 0)
            return FALSE;
        int64_t length = -1;
        // The empty output name selects the numbered files. folder is passed as the work folder,
        // so the pictures and the run's log are written there.
        return CMediaManager::ExtractFramesByTool(Tools(toolFolder), folder, media, CString(), ms, count, &length)
                   ? TRUE
                   : FALSE;
    }
    // A start of 1500 ms and a length of 2001 ms become 1 and 3 seconds, so the piece may begin
    // earlier than asked. A length of 0 stays 0, and TrimRun then sets no limit.
    BOOL ExtractSoundToMp3(const CString& toolFolder, const CString& workFolder, const CString& media,
                           int64_t startMs, int64_t lengthMs, const CString& output) override
    {
        // The tool takes whole seconds: the start rounded down, the length
        // up. The run's log does not stay.
        const ToolRun run =
            TrimRun(Tools(toolFolder), workFolder, media, startMs / 1000, (lengthMs + 999) / 1000, output);
        if (!run.log.empty())
            unlink(run.log.c_str());
        return run.ok ? TRUE : FALSE;
    }

private:
    // An empty tool folder names the program folder.
    static CString Tools(const CString& toolFolder) { return toolFolder.IsEmpty() ? GetProgramFolder() : toolFolder; }
};

FrameFileTools& EngineFrameFileTools()
{
    static EngineFrameFiles tools;
    return tools;
}

} // namespace
