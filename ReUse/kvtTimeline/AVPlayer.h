// The play clock: plays the current timeline of a project in real time (the
// platform's clock, which tests may run themselves).
// A clock thread advances the play position one frame duration per tick
// and tells the views; a frame worker decodes the frames of every video clip
// ahead of the clock into per-track queues; a render thread composes each
// tick's frame and puts it on the target; an audio decoder mixes the sound
// of the audio tracks into blocks that the wave output pulls. With a frame
// callback installed (production) the clock composes every tick itself and
// hands every frame and every second of sound to the owner instead.
#pragma once

#include "ProjectModel.h"

#include "ReUse/QorMan/QorDecoder.h"

#include "Platform/Kernel/AfxTypes.h"
#include "Platform/Kernel/WinTypes.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Gdiplus {
class Bitmap;
class Graphics;
class Image;
} // namespace Gdiplus
struct AudioPcmBlock;
struct PlayItem;
struct QorRenderedFrame;
class CQorProjManager;
class QuizWindow;
class QuizWindowServices;

// The output settings a producer hands to its compositor (a null pointer
// keeps the timeline's own values), and all the output wizard collects (it
// names this record OutputSettings): the target, the encoders and the file,
// the upload's account and texts, and the disc's options. The producer reads
// the frame, bit-rate, sound and output-path fields. Texts are zero-ended
// and copied bounded (CopySettingText); the upload's description and tags
// are owned texts; the password is wiped when the wizard ends.
struct PlaySettingsOverride {
    uint8_t target = 0; // 0 file, 1 device, 2 upload, 3 disc
    char videoEncoder[260] = {};
    float framesPerSecond = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t videoBitRate = 0;  // kbit/s
    char audioEncoder[260] = {};
    int32_t sampleRate = 0;
    int8_t channels = 0;
    int32_t audioBitRate = 0;  // kbit/s
    char outputPath[260] = {};
    char outputFolder[260] = {};
    char account[100] = {};
    char password[30] = {};
    char category[50] = {};
    char title[50] = {};
    std::string description;
    std::string tags;
    int32_t personal = 0;
    int32_t shareTwitter = 0;
    int32_t shareFacebook = 0;
    char dvdLabel[100] = {};
    uint8_t aspectIndex = 0;     // 0 "16:9", 1 "4:3"
    uint8_t tvStandardIndex = 0; // 0 NTSC, 1 PAL
    uint8_t qualityIndex = 0;    // 0 high, 1 medium, 2 low
    uint8_t discTypeIndex = 0;   // 0 "D5", 1 "D9"
    char burnerDevice[50] = {};
    int32_t burnToDvd = 0;
    int32_t createImage = 0;
    Gdiplus::Image* profilePicture = nullptr; // not owned
    char profilePicturePath[260] = {};
};
using OutputSettings = PlaySettingsOverride;

// Clears the field and copies at most its size less one bytes of the text.
template <size_t N> void CopySettingText(char (&field)[N], const char* text)
{
    std::fill(field, field + N, '\0');
    for (size_t i = 0; text && i + 1 < N && text[i]; ++i)
        field[i] = text[i];
}

// One frame waiting in a track's queue: a picture of a media clip, or a
// decoded frame record of a recording (with its cursor and marker).
struct FrameNode {
    int32_t reserved = 0;
    PicturePtr frame;
    std::unique_ptr<QorRenderedFrame> recorded;
    FrameNode* previous = nullptr;
    FrameNode* next = nullptr;
    // The item that decoded the frame, and the source time it shows.
    PlayItem* owner = nullptr;
    int64_t sourceTime = 0;
};

// The private copy of a decoration list that a decoration item plays.
struct QuizListHolder {
    int32_t reserved[4] = {};
    std::vector<QuizItem>* quizzes = nullptr;
    int32_t spare[3] = {};
};
struct DecorationCopy {
    std::vector<CalloutItem> callouts;
    std::vector<CaptionItem> captions;
    std::vector<CursorEffectItem> cursorEffects;
    std::vector<QuizItem> quizzes;
    QuizListHolder quizHolder;
};

// The frames of one track, decoded ahead of the clock. Appends and removals
// happen under the player's frame-queue lock.
struct FrameQueue {
    FrameQueue() = default;
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    void Append(FrameNode* node);
    // The head node taken out of the queue (the caller frees it), or null.
    FrameNode* TakeHead();
    PlayItem* HeadOwner();

    std::atomic<int32_t> count{0};
    // A decoration item: the node that holds the decoration list.
    FrameNode* first = nullptr;
    FrameNode* head = nullptr;
    FrameNode* tail = nullptr;
    std::unique_ptr<DecorationCopy> decoration;
};

// One clip of a track or one decoration list as played (also the master
// item of a playback: start, end, position and the output headers).
struct PlayItem {
    PlayItem();
    ~PlayItem();
    PlayItem(const PlayItem&) = delete;
    PlayItem& operator=(const PlayItem&) = delete;
    // The master fields (times and headers) of another item.
    void CopyMasterFrom(const PlayItem& other);

    char path[261] = {};
    int8_t kind = 0;
    ClipItem* clip = nullptr;
    int32_t ownRecording = 0;
    std::unique_ptr<QorFile> recordingFile;
    int64_t nextRecordingFrame = -1;
    // The frame-offset table (empty: none).
    std::vector<int32_t> frameTable;
    int32_t frameDataPosition = 0;
    QorPictureBytes settingsPicture;
    QorPictureBytes overlayPicture;
    QorKeyCache keyCache;
    std::unique_ptr<QorPlayerSettings> playerSettings;
    std::unique_ptr<QorUserInfo> userInfo;
    std::unique_ptr<QorTimeCaption> timeCaption;
    std::unique_ptr<QorPictureList> cursorPictures;
    std::unique_ptr<QorPictureList> markerPictures;
    int32_t cursorStyleCursor = 0;
    std::unique_ptr<std::vector<QorCursorStyleEntry>> cursorStyles;
    // The media reader of the item's frames (opened for playback: the
    // clip's own reader stays with the clip).
    ReaderPtr reader;
    bool ownReader = false;
    // The sound of an own recording.
    std::unique_ptr<CQorFileData> soundData;
    // The reader of a media clip's sound (the item's own).
    ReaderPtr soundReader;
    bool soundTried = false;
    // The timeline track the item plays (-1 for decoration items).
    int32_t trackIndex = -1;
    uint8_t flags[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    int64_t start = 0;
    // Master item: the end of the playback; clip items: 0.
    int64_t end = 0;
    int64_t length = 0;
    std::atomic<int64_t> position{0};
    std::atomic<int32_t> finished{0};
    std::atomic<int32_t> decodedToEnd{0};
    int32_t spareFlag = 0;
    int64_t inPoint = 0;
    int64_t sourceLength = 0;
    const ClipVideoSettings* videoSettings = nullptr;
    QorVideoHeader recordingVideoHeader;
    QorVideoHeader videoHeader;
    // Shared by all items of one track; owned by the chain's head.
    FrameQueue* queue = nullptr;
    int32_t decorationCursor = 0;
    // Decoration items: the position of the last frame drawn.
    int64_t lastRendered = INT64_MIN;
    int64_t decodeBase = 0;
    double decodedTime = 0;
    double consumedSourceTime = 0;
    std::vector<uint8_t> comparison;
    QorAudioHeader recordingAudioHeader;
    QorAudioHeader audioHeader;
    // The track's effect items, drawn on played frames.
    ZoomPanItem* effectEntry = nullptr;
    int32_t effectCursor = 0;
    PlayItem* chainLink = nullptr;
    PlayItem* previous = nullptr;
    PlayItem* next = nullptr;
    // Set when the item owns its queue (the head of a chain).
    std::unique_ptr<FrameQueue> ownedQueue;
    // Decoding state of the frame worker.
    bool decodeStarted = false;
    bool grabbedAny = false;
    PicturePtr lastQueued;
    PicturePtr pictureCopy;
    int64_t lastSourceTime = 0;
    QorFrameCursor lastCursor;
    uint8_t lastMarker = kQorNoMarker;
};

// The playlist: one chain head per track (linked by next), then the
// decoration items. Owns every item of every chain.
class PlayItemList : public std::vector<PlayItem*> {
public:
    PlayItemList() = default;
    ~PlayItemList() { FreeAll(); }
    PlayItemList(const PlayItemList&) = delete;
    PlayItemList& operator=(const PlayItemList&) = delete;
    // Deletes every item of every chain and empties the list.
    void FreeAll();
};

// The clock's callbacks (the compositor installs its bridges).
// Frame: every played frame (valid only during the call, to be read only:
// the clock keeps its pixels for the next frame), then once a null frame at
// the end. Called on the clock thread in production.
using AVFrameCallback = void (*)(int64_t position, void* context, Gdiplus::Bitmap* frame);
// Sound: one round of interleaved 16-bit PCM (1000 ms in production), last = 1
// on the round that reaches the end of the timeline; reserved is 0.
using AVSoundCallback = void (*)(int64_t position, void* context, int32_t byteCount, const uint8_t* pcm,
                                 int32_t last, int32_t reserved);
// Effects: every played video frame of an item, before it is placed.
using AVEffectsCallback = void (*)(int64_t position, Gdiplus::Bitmap** frame, PlayItem* item, void* context);
// Mask: a mask over a frame (installed, never called by the clock).
using AVMaskCallback = void (*)(Gdiplus::Graphics* graphics, Gdiplus::Image* frame, const CRect* target,
                                const PipMaskSettings* mask, void* context);

// The wave output the clock feeds (the sound card's by default).
class PlaybackWaveOutput {
public:
    // The data request: refills the block in place; its frame count, 0 when
    // nothing came.
    using DataRequest = int (*)(AudioPcmBlock* block, void* context);
    virtual ~PlaybackWaveOutput() = default;
    virtual void SetDataRequest(DataRequest request, void* context) = 0;
    virtual int Open(AudioPcmBlock* format) = 0;
    virtual void StartOutput() = 0;
    virtual void Stop() = 0;
    virtual void MarkStopped() = 0;
    virtual void SetPauseInterval(int milliseconds) = 0;
    virtual void ClearPauseInterval() = 0;
    // Push mode: queues a block to be played after those queued before; the
    // output takes its channel buffers (the block itself stays the caller's).
    virtual void QueueBlock(AudioPcmBlock* block) = 0;
    // The block's per-channel buffers (new, owned by the block) from
    // interleaved samples of its format and frame count.
    virtual void SplitChannels(AudioPcmBlock* block, const uint8_t* interleaved) { SplitInterleaved(block, interleaved); }
    static void SplitInterleaved(AudioPcmBlock* block, const uint8_t* interleaved);
};

// Makes the wave output of each playback; null puts back the default (the
// sound card through CAudioManager).
class PlaybackWaveOutputFactory {
public:
    virtual ~PlaybackWaveOutputFactory() = default;
    virtual std::unique_ptr<PlaybackWaveOutput> Create() = 0;
};
PlaybackWaveOutputFactory& DefaultPlaybackWaveOutputFactory();

class TransitionServices;
class CalloutPictureServices;
class FrameFileTools;

// One item's prepared files: its frame folder or its MP3 file.
struct PreparedMediaFiles {
    const PlayItem* item = nullptr;
    // The folder of the numbered pictures or the MP3 file; empty when the
    // item gave nothing (nothing of it is left on disk then).
    CString path;
    // The numbered pictures "1.dat"... written (frame folders).
    int32_t frames = 0;
    bool ok = false;
};

class CAVPlayer {
public:
    CAVPlayer();
    virtual ~CAVPlayer();
    CAVPlayer(const CAVPlayer&) = delete;
    CAVPlayer& operator=(const CAVPlayer&) = delete;

    // 1; the master item gives start, end, position and output formats.
    int Prepare(const PlayItem& master, const std::vector<PlayItem*>& playlist);
    // 1 when a video or audio track was started, else 0.
    int Start();
    // Ends playback: every thread joined (messages sent to the calling
    // thread are served meanwhile), waiting sound freed. Safe from any
    // thread, also from the clock's own callbacks (the calling playback
    // thread itself is joined by a later Stop, Start or the destructor).
    void Stop();
    void Pause();
    void Resume();
    BOOL HasTrackKind(int8_t kind) const;
    void SendPosition(int64_t position, WPARAM wParam);
    // Whether a playback thread of this player has not been joined yet.
    bool IsRunning() const;
    // Whether the caller runs on one of this player's playback threads.
    bool OnPlaybackThread() const;
    size_t WaitingSoundBlocks();

    // ---- Set by the owner before Start ----
    int m_pauseSleep = 100;
    int m_notify = 1;
    CString m_folders[3];
    CRect m_targetRect;
    HDC m_target = nullptr;
    HWND m_quizParent = nullptr;
    AVFrameCallback m_frameCallback = nullptr;
    AVSoundCallback m_soundCallback = nullptr;
    void* m_callbackContext = nullptr;
    AVEffectsCallback m_effectsCallback = nullptr;
    void* m_effectsContext = nullptr;
    AVMaskCallback m_maskCallback = nullptr;
    void* m_maskContext = nullptr;
    // The producer sets it to 1 when it can take frames; in production the
    // clock waits for it before the first tick.
    std::atomic<int32_t> m_consumerReady{0};
    std::vector<HWND> m_views;
    // The project whose decorations and effects the frames show.
    CQorProjManager* m_project = nullptr;
    // Neighbours (null: the defaults).
    PlaybackWaveOutputFactory* m_waveFactory = nullptr;
    QuizWindowServices* m_quizServices = nullptr;
    TransitionServices* m_transitions = nullptr;
    CalloutPictureServices* m_calloutPictures = nullptr;
    // Turns a recording's MP3 sound into PCM; without one, recordings play
    // silent.
    QorMp3Decoder m_mp3Decoder;

    // ---- Read by the owner and tests ----
    std::atomic<int64_t> m_position{0};
    // The position the frames are composed at (the nearest ms).
    std::atomic<int64_t> m_renderPosition{0};
    std::atomic<double> m_decodeHorizon{0};
    std::atomic<double> m_soundHorizon{0};
    std::atomic<int64_t> m_soundWritten{0};
    std::atomic<int32_t> m_soundDecodedToEnd{0};
    std::atomic<int32_t> m_renderBusy{0};
    // How often the clock has set the render event.
    std::atomic<int64_t> m_renderSignals{0};
    // The platform clock's time the clock thread waits for (0 while it runs).
    std::atomic<uint64_t> m_clockWaitsFor{0};
    // The position of the last frame put on the target (or handed over).
    std::atomic<int64_t> m_renderedPosition{-1};
    QuizWindow* GetQuizWindow() const { return m_quizWindow.get(); }
    // During the frame callback: whether the frame has the same pixels as
    // the one handed over before it (its clips' still pictures composed
    // alike, nothing drawn over them), which the clock did not compose again.
    bool FrameRepeatsLast() const { return m_frameRepeats; }

    // The recorded cursor of an own-recording item at its per-mille position
    // in target, in the cursor style in force at the recording's time, with
    // its halo and click marks (offered; the render draws it with the
    // recording's other overlays).
    void DrawRecordedCursor(HDC dc, const CRect& target, PlayItem* item, const QorFrameCursor& cursor,
                            int64_t sourceTime);

    // ---- Prepared files (AVPlayerFiles.cpp) ----
    // After Prepare: the frames of every video item into numbered pictures
    // "%s\%d.dat" (from 1, JPEG) of a new GUID folder, through the
    // transcoder or, for own recordings, the recording decoder; the sound of
    // every audio item into "<GUID>.mp3" through the transcoder. Both under
    // "\AVDC" of the second folder. Blocks until both are done; 1 when
    // every item gave its files, else 0 (see the results).
    int PrepareFrameFiles();
    std::vector<PreparedMediaFiles> m_preparedFrames;
    std::vector<PreparedMediaFiles> m_preparedSound;
    // Null: the project's media services' (the defaults' without a project).
    FrameFileTools* m_frameFileTools = nullptr;
    // The transcoder's folder; empty: the program folder.
    CString m_toolFolder;

    // ---- Steps (AVPlayerFrames.cpp, AVPlayerSound.cpp) ----
    void DecodeRound();
    void DecodeItemFrames(PlayItem* item);
    // Where an item's decoding stops (on the stop flag, at the item's length
    // or on a failed grab): closes and releases the reader the item opened
    // for its frames. The clip's own reader is never read by the decoding
    // and still frames seek it themselves, so it serves them after playback
    // as it stands; a later round opens a new reader for the item.
    void ReopenClipReader(PlayItem* item);
    void RenderNow();
    void RenderPlaybackFrame();
    void DecodeAudioRound();
    static int FeedAudioBlock(AudioPcmBlock* block, void* player);
    // Push mode (offered; playback pulls through FeedAudioBlock): a block
    // handed to the wave output, which takes its buffers (false without an
    // output: the block keeps them); the first waiting block pushed (false
    // when none waits); and the loop that pushes every waiting block until
    // all the sound was handed over or Stop.
    bool PushAudioBlock(AudioPcmBlock* block);
    bool QueueAudioBlock();
    void AudioPushThread();
    // A pushed block stays the player's until its sound has played: the
    // blocks whose sound ends at or before the play position are freed
    // (their count); the loop that frees them as playback goes on, until
    // every pushed block is freed or Stop (which frees the rest).
    size_t ReleasePlayedAudio();
    void ReleaseThread();
    size_t PushedSoundBlocks();
    static void FreeBlock(AudioPcmBlock* block);

    // The master item (start, end, position, output headers) and the lists.
    std::unique_ptr<PlayItem> m_master;
    std::vector<PlayItem*> m_playlist;
    std::vector<PlayItem*> m_decodeList;
    // The track kind of each entry, fixed at Prepare.
    std::vector<int8_t> m_entryKinds;
    std::unique_ptr<PlaybackWaveOutput> m_waveOutput;

private:
    struct PlaybackThread {
        std::thread thread;
        std::thread::id id;
        HANDLE done = nullptr;
    };
    void ClockThread();
    void FrameFileThread();
    void AudioFileThread();
    FrameFileTools& FileTools();
    CString PreparedFolder();
    void RenderThread();
    void FrameWorkerThread();
    void AudioThread();
    void StartThread(void (CAVPlayer::*body)());
    void JoinThreads();
    void FreeSoundBlocks();
    bool Stopping() const;
    // Waits the time or until Stop; true when stopping.
    bool SleepOrStop(int milliseconds);
    // Waits until the platform clock's time (ms) or Stop; true when stopping.
    bool WaitForClock(uint64_t dueMs);
    static constexpr int kClockPollMs = 5;
    static void PumpOneMessage();
    float FramesPerSecond() const;
    void ReleaseQuizWindow() { m_quizWindow.reset(); }
    bool WaitForFrames(PlayItem* item);
    bool AllFramesDecoded() const;
    void ShowDueQuiz(PlayItem* item, int64_t pos, const CRect& target);
    bool DecodeRecordingFrames(PlayItem* item, int out, int src);
    bool QueueSlot(PlayItem* item, int out, int src, PicturePtr frame, std::unique_ptr<QorRenderedFrame> recorded,
                   int64_t sourceTime, bool* counted);
    PlayItem* m_currentItem = nullptr;

    // The memory bitmap and canvas of the rendered frames (render or clock
    // thread only).
    struct FrameSurface {
        ~FrameSurface();
        int width = 0;
        int height = 0;
        HDC dc = nullptr;
        HBITMAP bitmap = nullptr;
        HGDIOBJ previous = nullptr;
        void* bits = nullptr;
        std::unique_ptr<Gdiplus::Bitmap> canvas;
    };
    std::unique_ptr<FrameSurface> m_frameSurface;
    // A clip the surface shows: its item, still picture and settings.
    struct ComposedClip {
        PlayItem* item = nullptr;
        const Gdiplus::Image* picture = nullptr;
        std::optional<ClipVideoSettings> settings;
        std::optional<ClipPipSettings> pip;
        std::optional<PipMaskSettings> mask;
        bool operator==(const ComposedClip&) const = default;
    };
    // The clips composed on the surface when it holds them alone (nothing
    // drawn over them) and each is composed alike at every time; else none.
    std::optional<std::vector<ComposedClip>> m_surfaceClips;
    bool m_frameRepeats = false;
    std::unique_ptr<AudioPcmBlock> m_outputBlock;
    int32_t m_frameSoundBytes = 0;
    int32_t m_soundReadPosition = 0;
    std::mutex m_soundLock;
    std::vector<AudioPcmBlock*> m_soundBlocks;
    std::vector<uint32_t> m_soundBlockSizes;
    // Push mode: the blocks handed to the output with the project time
    // their sound ends at, oldest first.
    struct PushedBlock {
        AudioPcmBlock* block;
        double end;
    };
    std::vector<PushedBlock> m_pushedBlocks;
    HANDLE m_stopEvent = nullptr;
    HANDLE m_renderEvent = nullptr;
    HANDLE m_renderStart = nullptr;
    // Auto-reset: the render wants frames / the worker queued some.
    HANDLE m_framesWanted = nullptr;
    HANDLE m_framesQueued = nullptr;
    std::atomic<int32_t> m_stop{0};
    std::atomic<int32_t> m_framesDone{0};
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    std::unique_ptr<QuizWindow> m_quizWindow;
    std::mutex m_stopLock;
    mutable std::mutex m_threadLock;
    std::vector<PlaybackThread> m_threads;
};
