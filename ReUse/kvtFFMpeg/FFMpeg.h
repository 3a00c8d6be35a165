// The transcoding engine: runs one command line of the published FFmpeg 1.2
// command-line tool inside the process, on the caller's thread, over the
// FFmpeg libraries loaded at run time (DLLManager.h, FFApi.h).
//
// Differences from the tool, kept deliberately:
// - The engine never ends the process. Where the tool exits (parse errors,
//   no output file, "Not overwriting - exiting", fatal stream errors) the run
//   unwinds to the entry point, frees what it opened and returns a negative
//   code: -(the tool's exit status), so -1 for the usual failures.
// - It never reads standard input: an existing output without "-y" is
//   answered "no", as the tool does without a terminal.
// - All state is per engine object (option table, option sets, report file,
//   log level), so several engines run on several threads at once. Library
//   log lines reach the engine running on the thread that logs them.
// - Log lines are dropped unless a report file is open, or the caller has
//   installed a line sink (SetLogSink), which receives every line the
//   engine's log level lets through.
#pragma once

#include "EncoderSettings.h"
#include "EngineRecords.h"
#include "FFApi.h"
#include "FFCmdUtils.h"
#include "FFmpeg_filter.h"
#include "FFmpeg_opt.h"
#include "FrameConverter.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Progress: user context, output file index, frame count, frames per second,
// quality, bit rate in kbit/s, bytes, position (us), total (us), owner.
typedef void (*EngineProgressCallback)(int userContext, int fileIndex, int frameCount, int fps,
                                       float quality, float kbitrate, int64_t bytes,
                                       int64_t positionUs, int64_t totalUs, void* owner);
// Finish: user context, end-of-file flag, error flag, error text (1024 bytes), owner.
typedef void (*EngineFinishCallback)(int userContext, int endOfFile, int error,
                                     const char* errorText, void* owner);

// Which files a parse opens.
enum ParseMode {
    ParseInputsOnly = 0,
    ParseOutputsOnly = 1,
    ParseInputsAndOutputs = 2,
};

// The settings and tables of one run.
struct EngineGlobals {
    std::string programName; // empty: the usage lines show an empty name
    std::vector<InputStreamRecord*> inputStreams;
    std::vector<InputFileRecord*> inputFiles;
    std::vector<OutputStreamRecord*> outputStreams;
    std::vector<OutputFileRecord*> outputFiles;
    std::vector<FilterGraphRecord*> filterGraphs;
    std::optional<std::string> vstatsFileName;
    FILE* vstatsFile = nullptr;
    float audioDriftThreshold = 0;
    float dtsDeltaThreshold = 0;
    float dtsErrorThreshold = 0;
    int callerWord = 0;      // kept for the reader and the encoder; the engine does not read it
    int audioVolume = 100;
    int audioSyncMethod = 0;
    int videoSyncMethod = 0;
    int doBenchmark = 0;
    int doBenchmarkAll = 0;
    int doDeinterlace = 0;
    int doHexDump = 0;
    int doPktDump = 0;
    int copyTs = 0;
    int copyTb = 0;
    int debugTs = 0;
    int exitOnError = 0;
    int printStats = 0;
    int qpHist = 0;
    int stdinInteraction = 0;
    int frameBitsPerRawSample = 0;
    AVIOInterruptCB interruptCallback{};
    const OptionEntry* optionTable = nullptr;
};

class CFFMpeg {
public:
    CFFMpeg();
    virtual ~CFFMpeg();
    CFFMpeg(const CFFMpeg&) = delete;
    CFFMpeg& operator=(const CFFMpeg&) = delete;

    // Runs a command line (argv[0] is the first option). 0 after a complete
    // run; a negative code when the run ended where the tool would have
    // exited (-status, see ExitStatus), 1 when an option ended it with status 0.
    int Main(int argc, char** argv);

    // Runs one row of the common-option table (a listing, the help, the log
    // level...) by its name without the dash, with its argument (may be
    // null). Its output reaches the sink. 0, or a negative code (-22 for a
    // name the table lacks, the handler's error, -1 after a fatal message).
    int RunCommonOption(const char* name, const char* arg);
    // Parses a command line and opens its files in the given mode, leaving
    // them open in the tables for the stepwise runs (and for inspection).
    // 0, or the same codes as Main. The tables stay until CleanupRun.
    int ParseAndOpenFiles(int argc, char** argv, ParseMode mode);

    // Frees everything a run created; the tables are empty afterwards.
    // (With -benchmark it first prints the peak memory, as the tool does.)
    void CleanupRun();
    // Second clean-up step of the stepwise audio extraction.
    void ShutdownRun();

    // Log sink: receives each text the engine logs or receives from the
    // libraries on its thread, with its level, once the engine's level lets
    // it through. Texts may be parts of a line.
    typedef std::function<void(int level, const char* text)> LogSink;
    void SetLogSink(LogSink sink) { m_logSink = std::move(sink); }
    void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogV(int level, const char* format, va_list args);
    // Entry of library log lines (from the process-wide library callback).
    void LogLibraryLine(void* context, int level, const char* format, va_list args);
    int LogLevel() const { return m_nLogLevel; }
    void SetLogLevel(int level);
    // The level asked for on the command line ("-loglevel", "-v"), -1 when none.
    int RequestedLogLevel() const { return m_nRequestedLogLevel; }
    void SetRequestedLogLevel(int level) { m_nRequestedLogLevel = level; }
    // A question the tool would ask on its console (shown through the sink
    // whatever the log level; the engine never reads an answer).
    void Prompt(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Output of the listing and help commands (the tool's standard output):
    // reaches the sink and the report whatever the log level.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Unwinds the run to its entry point with the tool's exit status.
    [[noreturn]] void FatalExit(int status);
    // Logs at fatal level, then FatalExit(1).
    [[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A hook that does nothing (called before option parsing and at the start of each stepwise run).
    void EngineNoOp() {}
    // The tool's exit status of the last run that ended early (0 after a complete run).
    int ExitStatus() const { return m_nExitStatus; }

    // Binds the engine to the loaded FFmpeg libraries (every entry point does
    // this first). False, after a fatal log line, when they are not usable.
    bool LoadApi();
    const FFApi& Api() const { return *m_pApi; }
    bool HasApi() const { return m_pApi != nullptr; }
    EngineGlobals& Globals() { return *m_pGlobals; }
    CFFCmdUtils& CmdUtils() { return m_cmdUtils; }
    CFFmpegOpt& Options() { return m_options; }

    // Sets up and runs the transcode of the opened files (the pipeline).
    int Transcode();

    // Transcode set-up and loop (FFmpeg_transcode.cpp).
    int InitTranscode();
    int TranscodeStepReported();
    int NeedOutput();
    OutputStreamRecord* ChooseOutput();
    int AnyOutputUnavailable();
    void ResetUnavailable();
    int PullFromGraph(FilterGraphRecord& graph, InputStreamRecord** ist);
    int GetInputPacket(InputFileRecord& file, AVPacket* pkt);
    int ProcessInput(int fileIndex);
    // Decoding of input streams (FFmpeg_decode.cpp).
    // Processes one packet of an input stream, or the end of the input (pkt
    // null: the decoder is drained and the stream's filter inputs get their end
    // marker). 0, -1 for a stream of another media type, or a negative decoding
    // error. The packet is not changed.
    int ProcessInputPacket(InputStreamRecord& ist, const AVPacket* pkt);
    // One decoding step of an audio or video stream: sends pkt when it is not
    // null (an empty packet starts the draining) and takes one frame, which goes
    // to the stream's filter inputs. gotFrame is 1 when a frame came out. 0, the
    // end-of-file code once a drained decoder has no frame left, or a negative error.
    int DecodeAudio(InputStreamRecord& ist, AVPacket* pkt, int* gotFrame);
    int DecodeVideo(InputStreamRecord& ist, AVPacket* pkt, int* gotFrame);
    // Decodes a subtitle packet (an empty packet at the end of the input) and
    // hands the subtitle to the encoding outputs and to the sub2video canvas.
    // The decoder's result, or the held one with -fix_sub_duration.
    int DecodeSubtitle(InputStreamRecord& ist, AVPacket* pkt, int* gotSubtitle);
    // Re-sends the sub2video canvases of the other streams of ist's file while
    // their graphs wait for them (pts in ist's stream time base).
    void Sub2VideoHeartbeat(InputStreamRecord& ist, int64_t pts);
    // Opens the decoder of a stream that decodes; every stream's timestamps
    // start absent. 0, or -22 / the opening error with its text in error
    // (at most errorSize bytes).
    int InitInputStream(int streamIndex, char* error, size_t errorSize);
    // Ends the run when a codec option dictionary still holds an unused option.
    void CheckNoOptionsLeft(AVDictionary* options);
    // Gives a decoder without a channel layout the default layout of its
    // channel count. 1 when it has a layout afterwards.
    int GuessInputChannelLayout(InputStreamRecord& ist);
    // Warns once per stream about a packet of a stream the file did not have at opening.
    void ReportNewStream(int fileIndex, const AVPacket* pkt);
    // Encoding and writing output (FFmpeg_encode.cpp).
    void WritePacket(AVFormatContext* s, AVPacket* pkt, OutputStreamRecord& ost);
    void EncodeAudioFrame(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame);
    void EncodeVideoFrame(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame);
    void EncodeSubtitle(AVFormatContext* s, OutputStreamRecord& ost, InputStreamRecord& ist, AVSubtitle* sub);
    int ReapFilteredFrames();
    void CopyPacket(InputStreamRecord& ist, OutputStreamRecord& ost, const AVPacket* pkt);
    void FlushEncoders();
    void UpdateBenchmark(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Progress report (FFmpeg_progress.cpp): the status line, the -progress
    // block and the summary; startTime and currentTime in microseconds.
    void PrintReport(int isLastReport, int64_t startTime, int64_t currentTime);

    // Stepwise entry points of the media reader and the media encoder
    // (FFmpeg_session.cpp, FFmpeg_grab.cpp). Each runs as an entry point:
    // a run that ends early gives the engine's negative code, never ends the
    // process. The openers: 0 or a negative code.
    int OpenInputSession(const char* fileName);
    int OpenAudioExtraction(const char* inputName, const char* wavName, int sampleRate, int channels);
    int OpenDebugConversion(const char* inputName, const char* outputName);
    int OpenEncodeSession(const char* outputName, const EncoderSettings& settings);
    // The argument vector of OpenEncodeSession: the template as input, the
    // output's encoders named when given (empty: the container's), its bit
    // rates where the settings give them, else the encoder's best quality.
    static std::vector<std::string> EncodeSessionArguments(const char* templateName, const char* outputName,
                                                           const EncoderSettings& settings,
                                                           const std::string& videoEncoder,
                                                           const std::string& audioEncoder);
    // The argument vector of OpenAudioExtraction (rate and count 0 or less: not given).
    static std::vector<std::string> AudioExtractionArguments(const char* inputName, const char* wavName,
                                                             int sampleRate, int channels);
    // Reads the next audio segment of an extraction (limit in microseconds):
    // the samples written, in a new buffer the caller frees with delete[],
    // their byte count and their milliseconds; no buffer when nothing was
    // written. The last step result.
    int ReadAudioSegment(int streamIndex, int64_t limitUs, uint8_t** buffer, int* bytes, int64_t* durationMs);
    // Decodes the next picture of the stream into m_grabFrame and turns it
    // into a bitmap through the installed converter (null at the end of the
    // stream). skipBlack non-null: all-black pictures are skipped.
    int GrabNextPicture(Gdiplus::Bitmap** bitmap, int streamIndex, const void* skipBlack);
    int GrabNextFrame(HBITMAP* bitmap, int streamIndex);
    int ExtractAudioDuration(int64_t durationMs, char outputName[260], int* bytes, int64_t* durationOut);
    int DecodeAudioToMemory(int streamIndex, int64_t limitUs, uint8_t** buffer, int* bytes, int64_t* durationMs);
    // Media type of stream n of the first input file, -1 when there is none.
    int GetStreamType(int streamIndex);
    int IsVideoStream(int streamIndex) { return GetStreamType(streamIndex) == AVMEDIA_TYPE_VIDEO; }
    int IsAudioStream(int streamIndex) { return GetStreamType(streamIndex) == AVMEDIA_TYPE_AUDIO; }
    int IsSubtitleStream(int streamIndex) { return GetStreamType(streamIndex) == AVMEDIA_TYPE_SUBTITLE; }
    int HasVideoOutput();
    // Converter the grab entry points turn pictures into bitmaps with (not owned).
    void SetFrameConverter(IFrameConverter* converter) { m_pFrameConverter = converter; }

    // Encoder session (FFmpeg_session.cpp): one frame per output stream with
    // the formats of the filter graphs, then caller pictures (kind 0: YUV
    // planes) and audio (kind 1: planes[0] bytes, lineSizes[0] their count).
    int PrepareSessionFrames();
    int WriteSessionFrame(uint8_t* planes[8], int lineSizes[8], int streamIndex, int kind);
    // A picture of the video stream's format and size (else EINVAL); with
    // counted buffers the encoder shares them instead of copying.
    int WriteSessionPicture(const AVFrame* picture, int streamIndex);
    int FinishEncodeSession();
    // The finish's hook for the audio dump: it has nothing to write out and returns at once.
    void FlushAudioDump();
    // Fills a frame's properties from an input decoder: kind 0 the picture
    // of input stream 0, kind 1 the sound of input stream 1 (0 when it is the
    // only one). 0, -1 without frame, -22 for another kind or no decoder,
    // -12 without memory.
    int SetSessionFrameProperties(int kind, AVFrame* frame);
    // Offered variants nothing calls (FFmpeg_variants.cpp): audio through the
    // placeholder encoder, which gives no packet (with and without the
    // recording-time check), and each picture through a fresh MPEG-1 encoder.
    void EncodeAudioFrameStubbed(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame);
    void EncodeAudioFrameStubbedNoLimit(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame);
    void EncodeVideoFrameTest(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame);

    // Reader decoding paths (FFmpeg_grab.cpp).
    // How a reader decoding call treats the decoder: send a packet, send the
    // end of the input, or only take a frame it already holds.
    enum class Feed { Packet, Flush, Nothing };
    // Decode video into the caller's frame: the seek path keeps only the
    // stream's timestamps; the grab path also does the picture's rate
    // emulation, aspect ratio and graph reconfiguration on a change.
    int DecodeVideoForSeek(InputStreamRecord& ist, const AVPacket* pkt, Feed feed, AVFrame* frame, int* gotFrame);
    int DecodeVideoForGrab(InputStreamRecord& ist, const AVPacket* pkt, Feed feed, AVFrame* frame, int* gotFrame);
    // Decodes audio into the caller's frame; only the stream's times advance.
    int DecodeAudioIntoFrame(InputStreamRecord& ist, const AVPacket* pkt, Feed feed, AVFrame* frame, int* gotFrame);
    int ReadUntilFrame(AVFrame* frame, int streamIndex);
    int ProcessInputForGrab(int fileIndex, int streamIndex, AVFrame* frame);
    int ProcessInputPacketForGrab(InputStreamRecord& ist, AVPacket* pkt, AVFrame* frame);
    // After the caller's library seek: decodes on to the target (microseconds).
    int ReadInputForSeek(int64_t target);
    int ProcessInputPacketForSeek(InputStreamRecord& ist, AVPacket* pkt);
    int CloseInputDecoders();
    int ReadAudioSamples(int streamIndex, uint8_t** block, int* size);

    // Step variants of the stepwise runs and the interactive loop (FFmpeg_step.cpp).
    int TranscodeStepForStream(int outputIndex);
    int TranscodeStepForGrab(AVFrame* frame);
    int TranscodeStepCounted();
    int TranscodeInteractive();
    int CheckKeyboard(int64_t currentTime);
    void WritePacketCounted(AVFormatContext* s, AVPacket* pkt, OutputStreamRecord& ost);
    void EncodeAudioFrameCounted(AVFormatContext* s, OutputStreamRecord& ost, AVFrame* frame);
    int ReapFilteredFramesCounted();
    int ReapOneFilteredFrame(AVFrame* frame);
    // The packet checks and timestamp corrections of ProcessInput (steps
    // before decoding), shared by the grab and seek paths. False when the
    // packet is to be dropped (a new or discarded stream).
    bool PrepareInputPacket(int fileIndex, AVPacket* pkt);

    void* m_pOwner = nullptr;
    EngineProgressCallback m_pfnProgress = nullptr;
    EngineFinishCallback m_pfnFinish = nullptr;
    int m_bDaemon = 0;
    int64_t m_nVideoBytes = 0;
    int64_t m_nAudioBytes = 0;
    int64_t m_nSubtitleBytes = 0;
    int64_t m_nExtraBytes = 0;
    int m_nFramesDup = 0;
    int m_nFramesDrop = 0;
    int m_nBenchTime = 0;
    AVIOContext* m_pProgressOutput = nullptr;
    // The report's throttle and quantiser histogram: kept over the runs of
    // this engine (the published tool keeps them for its process; here every
    // engine, on its own thread, has its own).
    int64_t m_nLastReportTime = -1;
    int m_qpHistogram[52] = {};
    uint8_t* m_pSubtitleBuffer = nullptr;

private:
    CFFCmdUtils m_cmdUtils;
    CFFmpegOpt m_options;
    std::unique_ptr<EngineGlobals> m_pGlobals;

public:
    std::atomic<int> m_bPause{0};
    std::atomic<int> m_bStop{0};
    // A stop its owner raises and keeps raised (Main does not clear it, so a
    // stop asked before the run begins holds too): acts as m_bStop.
    const std::atomic<bool>* m_pStopSignal = nullptr;
    bool StopAsked() const { return m_bStop || (m_pStopSignal && m_pStopSignal->load()); }
    int m_nUserContext = -1;
    char m_szInputName[260] = {};
    int m_nParseMode = ParseInputsAndOutputs;
    EncoderSettings m_encoderSettings{};
    FILE* m_pAudioDump = nullptr;

    // State of the stepwise runs, used by the reader's and the encoder's
    // sessions; frames set here are freed with the engine.
    AVFrame* m_sessionFrames[16] = {};          // one per output stream index (encoder session)
    int m_nPendingAudioBytes = 0;               // audio kept between calls of the encoder session
    std::unique_ptr<uint8_t[]> m_pPendingAudio;
    int m_nLastAudioStream = 0;                 // last audio stream the encoder session wrote
    int64_t m_nExtractedMs = 0;                 // milliseconds delivered by successive audio reads
    int64_t m_nDurationLimit = 0;               // microseconds, limit of the current audio read
    int64_t m_nWrittenDuration = 0;             // packets written, output stream time base
    int m_bLimitReached = 0;                    // finished flag of the stepwise loops
    AVFrame* m_grabFrame = nullptr;             // the picture the grab entry points decode into
    int64_t m_nSegmentOffset = 0;               // where the next audio segment starts in the output file
    int m_bCountedAudio = 0;                    // audio packets go through WritePacketCounted
    int m_bInteractive = 0;                     // Transcode runs as TranscodeInteractive
    int m_bReapedAudio = 0;                     // ReapOneFilteredFrame delivered an audio frame
    IFrameConverter* m_pFrameConverter = nullptr;
    AVFrame* m_pSeekFrame = nullptr;            // the picture a seek reached, handed to the next grab
    int m_nSeekFrameStream = -1;                // its input stream
    int64_t m_nSeekReached = INT64_MAX;         // stream time the running seek waits for (microseconds)
    // The first failure to write an output file (a packet, a trailer or the
    // closing flush; a negative library code) since the run or session was
    // opened, 0 when none. Kept until the run's end answers with it.
    int m_nOutputError = 0;
    int m_bSessionOpen = 0;                     // an encoder session runs (from its opening to its finish)
    void NoteOutputError(int code)
    {
        if (code < 0 && m_nOutputError == 0)
            m_nOutputError = code;
    }

private:
    void InitCounters();
    // The freeing part of CleanupRun, also used after a run ended early and
    // by the destructor.
    void FreeRunTables();
    // Runs a body as an entry point: makes the engine current on this thread
    // and turns a fatal exit into a returned code (after freeing the run).
    template <class Body> int RunEntry(Body&& body);
    // RunEntry for the entry points defined outside FFMpeg.cpp.
    int RunStepwise(const std::function<int()>& body);
    // The body of the session's writes: planes (or a counted picture) for
    // the video stream, sound bytes for an audio stream.
    int EncodeCallerFrame(uint8_t* planes[8], int lineSizes[8], const AVFrame* picture, int streamIndex, int kind);
    void EmitText(int level, const char* text);

    const FFApi* m_pApi = nullptr;
    LogSink m_logSink;
    int m_nLogLevel = AV_LOG_INFO;
    int m_nRequestedLogLevel = -1;
    int m_nLibraryPrefixState = 1;
    int m_nExitStatus = 0;
};

// End of a run's output (FFmpeg_transcode.cpp): writes the trailer of every
// output file whose header is out (a failure is printed and noted as the
// engine's output error); frees what the encoders hold beside their
// contexts (pass logs, bitstream filters, statistics input).
void WriteTrailers(CFFMpeg& engine);
void ReleaseOutputStreamState(CFFMpeg& engine);

// The engine running on the calling thread, or null.
CFFMpeg* CurrentEngine();

// Library log callback of every engine: routes a line to the engine running
// on the calling thread (lines of other threads are dropped).
void EngineLogCallback(void* context, int level, const char* format, va_list args);

// Process-wide termination signal state, shared by every engine (signals are
// process-wide): the last signal received and how many arrived.
int ReceivedSignal();
int ReceivedSignalCount();
// I/O interrupt callback: asks the libraries to interrupt blocking I/O once
// more than one termination signal has arrived.
int DecodeInterruptCallback(void* opaque);
// Interrupt callback of an engine's inputs (opaque: the CFFMpeg): the
// signals' interruption, or a stop asked of a run that is not interactive,
// so that a read still waiting for its input answers Stop.
int InputInterruptCallback(void* opaque);
