// The producer: renders the current timeline of a project into a file. It
// plays the timeline through its own compositor with its own frame and
// sound callbacks, so that the play clock hands every composed frame and
// every block of sound to it: frames go to the recording writer for the
// program's own recordings (".trc", ".tav") and to the media encoder for
// every other output; the sound goes to an MP3 file that MuxAudio merges
// into the video afterwards (an own recording takes it in when closed).
// It also exports the sound of the audio tracks as one MP3 file and saves
// the still frame at the current time.
//
// Choices kept deliberately:
// - A production writes under a temporary name beside the output (same
//   folder and extension); only a finished production replaces the output,
//   so a cancelled or failed one leaves an existing file as it was. A
//   finished movie with sound waits under that name for MuxAudio, and only
//   the merged file replaces the output; a movie without sound replaces it
//   at the end of the run.
// - Every frame and sound write is checked: the first that fails ends the
//   run at once (the clock is stopped, the partial output and the sound
//   file are deleted). The end of every run (production, AVI output, audio
//   export) is told through LastResult and the progress sink: a failed run
//   reports kProduceFailed, then 100 like every run that has ended.
// - CancelProduce stops and joins the playback first, then closes the
//   writer or the encoder and deletes the partial file; no frame reaches
//   the output once it has begun. A run whose end is under way on the
//   clock's thread is waited for too (and its output abandoned unless it
//   already replaced the target): once CancelProduce returns, nothing of
//   the run runs on, so its owner may go.
// - MuxAudio deletes the sound file and the unmerged movie whatever its
//   end: a failed merge (a write refused, a full disk) leaves the output
//   as it was and nothing of the run beside it, as does a merge that
//   StopMerge ended (from any thread, also before the merge begins: the
//   engine stops at its next pass), which MuxAudio answers kMergeStopped.
//   CancelProduce abandons a movie that still waits for its sound (one a
//   running merge has taken is the merge's to delete). The
//   merge copies the video stream as produced: the engine's default would
//   encode it a second time, losing quality and taking as long again.
// - A frame goes to the encoder as 32-bit rows: the compositor's own rows
//   read in place (not copied), a frame of another format converted (an
//   8-bit indexed one through its palette: the encoder reads four bytes a
//   pixel).
// - The audio export leaves out clips the tool gives nothing for; with
//   nothing left, or a track or mix that could not be written, it fails and
//   the output stays as it was.
// - SaveCurrentFrame writes the still frame as a 24-bit ".bmp" file,
//   replacing an existing one only once written whole.
// - The output is encoded with the encoders the settings name, at their
//   bit rates (the template run and the encode session alike); the sound
//   merge keeps the audio encoder and rate. A container of sound alone is
//   refused at the start (LastResult -1).
// - The exported sound moves into place across file systems: copied beside
//   the target and renamed over it where a rename is refused.
// - The settings of a production are copied, not referenced.
// - The channel to an outside helper process is not offered: it would
//   trust any local process that owns its fixed names.
#pragma once

#include "ReUse/QorMan/QorEncoder.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"
#include "ReUse/kvtFFMpeg/MediaEncoder.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"

#include "Platform/Afx/AfxGdi.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Gdiplus {
class Bitmap;
}
struct AviWriter;

// The owner's frame callback: (position in ms, context, frame), and once
// (position, context, null) at the end. It only reads the frame: the
// compositor keeps its pixels for the next frame.
using ProducerFrameSink = int (*)(int64_t position, void* context, Gdiplus::Bitmap* frame);

// The encode session of the media encoder as the producer drives it (tests
// put in their own).
class ProducerEncoder {
public:
    virtual ~ProducerEncoder() = default;
    // Initialises the encoder with the template file as its input and opens
    // its session for the output; the engine's result.
    virtual int OpenSession(CMediaEncoder& encoder, const CString& programFolder, const CString& templatePath,
                            const EncoderSettings& settings, const CString& output);
    virtual int WriteFrame(CMediaEncoder& encoder, const EncoderPicture& picture);
    // 1 when the file was finished.
    virtual int FinishSession(CMediaEncoder& encoder);
};

// The outside tools of the audio export (tests put in their own). Times in
// milliseconds.
class ProducerAudioTools {
public:
    virtual ~ProducerAudioTools() = default;
    // Cuts the sound of a media file into an MP3 file.
    virtual bool Trim(const CString& toolFolder, const CString& workFolder, const CString& input, int64_t startMs,
                      int64_t lengthMs, const CString& output);
    // Mixes MP3 files into one.
    virtual bool Mix(const CString& toolFolder, const CString& workFolder, const std::vector<CString>& inputs,
                     const CString& output);
    // Appends an MP3 file at the end of another (a copy when that one is
    // missing or empty); 1 on success.
    virtual int Append(const CString& source, const CString& destination);
};

class CAVProducer {
public:
    // The value the progress sink gets when a run failed (before 100).
    static constexpr int kProduceFailed = -1;
    // What MuxAudio answers for a merge that StopMerge ended.
    static constexpr int kMergeStopped = 1;

    CAVProducer();
    virtual ~CAVProducer();
    CAVProducer(const CAVProducer&) = delete;
    CAVProducer& operator=(const CAVProducer&) = delete;

    // Neighbours (null puts the default back); they must outlive the producer.
    void SetEncoder(ProducerEncoder* encoder);
    void SetAudioTools(ProducerAudioTools* tools);

    // Production. 1 when started, 0 when the project has no current timeline.
    int StartProduce(const PlaySettingsOverride* settings);
    // StartProduce without the playback: the outputs are open and the
    // callbacks take frames and sound (what the playback then calls).
    int PrepareProduce(const PlaySettingsOverride* settings);
    // Completes the output (the frame callback calls it at the end).
    void FinishProduce();
    void ReleaseTarget();
    // Abandons the output; 1.
    int CancelProduce();
    void PauseProduce();
    void ResumeProduce();
    // Merges the produced sound into the movie, which then replaces the
    // output: 0 when merged or when no movie waits (a run without sound
    // replaced the output at its end), kMergeStopped when stopped (also
    // when asked with nothing waiting after an abandoned run), else
    // negative. Whatever the end, the movie and the sound are deleted.
    int MuxAudio();
    // Asks the merge to stop; it holds until the merge has answered it or
    // the next production starts.
    void StopMerge();

    // Audio export on a thread of its own; 1.
    int StartAudioExport(int keep, const CString& outputPath, const CString& text2);
    // Waits for the audio export's thread.
    void EndAudioExport();
    // The still frame at the current time as a ".bmp" file; TRUE when written.
    BOOL SaveCurrentFrame(const CString& path);

    // The compositor's callbacks.
    static void ProduceFrameCallback(int64_t position, CProjPlayer* compositor, void* producer,
                                     Gdiplus::Bitmap* frame);
    static void ProduceSoundCallback(int64_t position, CProjPlayer* compositor, void* producer, int32_t bytes,
                                     const uint8_t* pcm, int32_t last, int32_t unused);

    // Offered operations.
    // Plays the timeline into an AVI file in the temporary folder (the AVI
    // path; nothing is written for an own-recording output); 1 when
    // started, 0 without a timeline or when the file cannot be opened.
    int ProduceToAvi(const PlaySettingsOverride* settings, const CString& text2);
    // Its frame callback: every frame appended (the compressor chosen at
    // the first); the file is closed at the end or beyond 100 MiB.
    static void AviFrameCallback(int64_t position, CProjPlayer* compositor, void* producer, Gdiplus::Bitmap* frame);
    // Copies the used part of every clip of the first track (all own
    // recordings) onto the output recording; 1, or 0 when the first track
    // is not such a track or a copy failed.
    int JoinRecordingClips(const CString& output);
    // Hands the queued frames to the encoder until the queue is empty and
    // the playback stopped, then finishes the output.
    static UINT EncodeQueueThread(LPVOID producer);
    // Queues a frame for EncodeQueueThread (the queue owns it).
    void QueueFrame(Gdiplus::Bitmap* frame);
    // A new bitmap holding the rectangle of the DC; null for an empty one.
    static HBITMAP CaptureDCRect(HDC dc, const CRect& rect);
    // Writes the bitmap as a ".bmp" file at the display's depth; 1, or 0
    // when it cannot be written.
    static int SaveBitmapAsBmp(HBITMAP bitmap, const CString& path);

    // Helpers of the operations above, public for their callers and tests.
    // ".trc" or ".tav" as the last four characters, in any case.
    static bool IsRecordingOutput(const CString& path);
    // The template run's argument vector (without a program name).
    static std::vector<std::string> TemplateArguments(const CString& programFolder, const PlaySettingsOverride& s,
                                                      const CString& templateOutput);
    static EncoderSettings MakeEncoderSettings(const PlaySettingsOverride& s);
    // Whether the container the path's extension names holds pictures (a
    // sound-only one, ".mp3", ".wav", is refused by StartProduce).
    bool HoldsVideo(const CString& path) const;
    // The sound merge's argument vector: the movie's video copied, the
    // sound encoded with the settings' audio encoder and rate.
    static std::vector<std::string> MergeArguments(const CString& sound, const CString& movie,
                                                   const PlaySettingsOverride& s, const CString& merged);
    // The engine's encoder for an encoder text of the profiles ("H.264":
    // "libx264"); empty for a text it does not know (the container's
    // default is taken).
    static std::string EncoderName(const char* text);
    // The partial file being written ("" when none).
    CString PartialPath() const;
    // The sound file a merge takes ("" when none is waiting).
    CString SoundPath() const { return m_strSoundPath; }
    // The finished movie waiting under its partial name for the merge of
    // its sound ("" when none).
    CString MoviePath() const;
    bool IsProducing() const { return m_producing.load(); }
    // The end of the last run: 1 finished, -1 failed or cancelled (also
    // when its merge failed or was stopped, or its waiting movie was
    // abandoned), 0 while running (or before the first).
    int LastResult() const { return m_result.load(); }

    CQorProjManager* m_project = nullptr;
    CString m_strText1;
    CString m_strText2; // the compositor's scratch text
    CString m_strText3;
    CString m_strProgramFolder; // holds "sample.mp4" and the outside transcoder
    CString m_strTempFolder;
    CString m_strOutputPath;
    int m_bRecordingOutput = 0;
    int m_bKeepExportedSound = 0;
    PlaySettingsOverride m_settings;
    HDC m_hDisplayDC = nullptr;
    HDC m_hSpareDC = nullptr;
    CRect m_rcFrame;
    CBitmap m_targetBitmap;
    CDC m_targetDC;
    CString m_strAviPath;
    AviWriter* m_pAviWriter = nullptr;
    int m_bAviStreamReady = 0;
    ProducerFrameSink m_pfnFrameCallback = nullptr;
    void* m_pCallbackContext = nullptr;
    // Sees every progress value the producer writes (besides
    // PlaybackProgress); the main window feeds its progress popup with it.
    std::function<void(int value)> m_progressSink;
    CProjPlayer m_player;
    CFFMpeg m_engine;
    // The media encoder of the running (or last) production, a new one for
    // each production.
    std::unique_ptr<CMediaEncoder> m_encoder;
    CQorEncoder m_writer;

private:
    struct ExportClip {
        CString path;
        int64_t inPoint;
        int64_t length;
    };
    void RunAudioExport();
    void ReportProgress(int value);
    // At the end of the frames: waits for the rest of the clock's sound.
    void WaitForSound();
    // Installs the callbacks on the compositor and plays into the target;
    // 1 when the playback started.
    int StartPlayback();
    // Plays the timeline from its start into the target; true when started.
    bool PlayWholeTimeline();
    // Stops the compositor's playback and waits for its threads.
    void StopPlayback();
    // Sets up the compositor for a production; false without a timeline.
    bool PrepareCompositor(const PlaySettingsOverride& settings);
    // A white memory DC of the frame size for the compositor.
    void CreateTarget(int width, int height);
    // Closes the AVI writer (true when none was open or its file was
    // completed); the Locked one with the output lock held.
    bool CloseAvi();
    bool CloseAviLocked();
    // Ends the writer or the encoder session under the output lock. When
    // finished and everything was written (true), a movie with sound waits
    // for the merge and any other output replaces the target; else it is
    // deleted with the sound file.
    bool CloseOutputs(bool finished);
    // The sound file holds sound to merge.
    bool HasSoundToMerge() const;
    // A write failed on a clock thread: ends the run and its outputs.
    void FailProduce();
    // Tells the end of a run: the result, kProduceFailed, then 100.
    void EndRun(bool finished);
    // Takes the movie waiting for its sound, and the sound, over (under the
    // outputs' lock): nothing waits afterwards; false when none waited.
    bool TakeWaitingMovie(CString& movie, CString& sound);
    // Deletes the movie waiting for its sound, and the sound; false when
    // none waited.
    bool AbandonMovie();
    // Merges the sound into the movie and replaces the output with the
    // result: MuxAudio's answer. The sound is renamed for the engine
    // (its new name is left in `sound`); the movie stays.
    int MergeMovie(const CString& movie, CString& sound);
    ProducerEncoder& Encoder() { return m_pEncoder ? *m_pEncoder : m_defaultEncoder; }
    ProducerAudioTools& AudioTools() { return m_pAudioTools ? *m_pAudioTools : m_defaultAudioTools; }

    ProducerEncoder m_defaultEncoder;
    ProducerEncoder* m_pEncoder = nullptr;
    ProducerAudioTools m_defaultAudioTools;
    ProducerAudioTools* m_pAudioTools = nullptr;
    // Guards the writer, the encoder and the partial path between the clock's
    // threads and the thread of the user interface.
    mutable std::mutex m_outputLock;
    std::atomic<bool> m_producing{false};
    std::atomic<int> m_result{0};
    std::atomic<bool> m_cancelling{false};
    std::atomic<bool> m_mergeStop{false};
    // The sound callback had its last round.
    std::atomic<bool> m_soundEnded{false};
    bool m_encoderOpen = false;
    bool m_soundOpen = false;
    CString m_strPartialPath;
    // The finished movie waiting for its sound (under the partial name).
    CString m_strMoviePath;
    CString m_strSoundPath; // the sound file of the last production
    std::mutex m_queueLock;
    std::vector<Gdiplus::Bitmap*> m_encodeQueue;
    // The clips of the audio tracks, read when the export starts.
    std::vector<std::vector<ExportClip>> m_exportTracks;
    // Last: joined before the other members go.
    std::thread m_exportThread;
};
