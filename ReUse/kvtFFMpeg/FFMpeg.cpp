/*
 * Carries a run from entry to cleanup. RunEntry makes the engine current on its thread, binds the
 * libraries and runs a body; a fatal exit thrown below it comes back as a return code once the
 * run's tables are freed. Main's body parses the options, opens the files, transcodes, cleans up
 * and only then judges the output. The engine's own log lines and those of the libraries pass the
 * engine's level test and meet in EmitText, which feeds the report and the sink.
 */
#include "FFMpeg.h"

#include "EngineInternal.h"
#include "EngineSignals.h"
#include "FFShowInfo.h"
#include "FFmpeg_encode.h"
#include "FFmpeg_open.h"

#include <cstring>
#include <new>
#include <sys/resource.h>

namespace {

// One slot per thread: the library callback carries no engine pointer, so this is how
// EngineLogCallback finds the engine a line belongs to.
thread_local CFFMpeg* t_currentEngine = nullptr;

int64_t GetPeakMemoryBytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes; CleanupRun divides by 1024 again to print kB.
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

} // namespace

// Makes an engine the current one of this thread for the length of an entry point.
class CurrentEngineScope {
public:
    // Keeps the engine that was current before, so an entry point called inside another one hands
    // the thread back correctly.
    explicit CurrentEngineScope(CFFMpeg* engine) : m_previous(t_currentEngine) { t_currentEngine = engine; }
    ~CurrentEngineScope() { t_currentEngine = m_previous; }
    CurrentEngineScope(const CurrentEngineScope&) = delete;
    CurrentEngineScope& operator=(const CurrentEngineScope&) = delete;

private:
    CFFMpeg* m_previous;
};

CFFMpeg* CurrentEngine()
{
    return t_currentEngine;
}

void EngineLogCallback(void* context, int level, const char* format, va_list args)
{
    if (CFFMpeg* engine = CurrentEngine())
        engine->LogLibraryLine(context, level, format, args);
}

CFFMpeg::CFFMpeg()
    : m_cmdUtils(*this), m_options(*this), m_pGlobals(std::make_unique<EngineGlobals>())
{
    // Members are built in declaration order, so m_options exists before m_pGlobals and receives
    // the globals only here in the body.
    m_pGlobals->interruptCallback.callback = DecodeInterruptCallback;
    m_pGlobals->interruptCallback.opaque = nullptr;
    m_options.BindGlobals(m_pGlobals.get());
    InitCounters();
}

CFFMpeg::~CFFMpeg()
{
    // Lets library lines logged while freeing still reach this engine. The report is closed after
    // the tables are freed for the same reason.
    CurrentEngineScope scope(this);
    FreeRunTables();
    m_cmdUtils.FreeDefaultOptionSets();
    m_cmdUtils.CloseReportFile();
    if (m_pAudioDump)
        std::fclose(m_pAudioDump);
    if (m_pApi) {
        // av_frame_free accepts a null frame, so unused slots need no test.
        for (AVFrame*& frame : m_sessionFrames)
            m_pApi->av_frame_free(&frame);
        m_pApi->av_frame_free(&m_grabFrame);
        m_pApi->av_frame_free(&m_pSeekFrame);
    }
}

// Sets the pointers to null without freeing them, so it must not run while a progress output or
// subtitle buffer is held.
void CFFMpeg::InitCounters()
{
    m_bDaemon = 0;
    m_nVideoBytes = m_nAudioBytes = m_nSubtitleBytes = m_nExtraBytes = 0;
    m_nFramesDup = m_nFramesDrop = 0;
    m_nBenchTime = 0;
    m_pProgressOutput = nullptr;
    m_pSubtitleBuffer = nullptr;
    m_nParseMode = ParseInputsAndOutputs;
}

bool CFFMpeg::LoadApi()
{
    if (m_pApi)
        return true;
    std::string whyNot;
    m_pApi = GetFFApi(&whyNot);
    // After a failure m_pApi stays null, so the next entry point tries to load again.
    if (!m_pApi) {
        Log(AV_LOG_FATAL, "The transcoding engine cannot start: %s.\n", whyNot.c_str());
        return false;
    }
    m_pApi->av_log_set_callback(EngineLogCallback);
    // Passes on a level that was set while there was no library to receive it.
    SetLogLevel(m_nLogLevel);
    return true;
}

// A body that returns normally keeps its tables, which ParseAndOpenFiles relies on; only an early
// end frees them here. FatalExit(1) comes back as -1, while FatalExit(0) comes back as 1, so it
// differs from the 0 of a complete run.
template <class Body>
int CFFMpeg::RunEntry(Body&& body)
{
    CurrentEngineScope scope(this);
    m_nExitStatus = 0;
    if (!LoadApi()) {
        m_nExitStatus = 1;
        return -1;
    }
    try {
        return body();
    } catch (const EngineExit& exit) {
        m_nExitStatus = exit.status;
    } catch (const std::bad_alloc&) {
        Log(AV_LOG_FATAL, "Out of memory.\n");
        m_nExitStatus = 1;
    }
    FreeRunTables();
    return m_nExitStatus == 0 ? 1 : -m_nExitStatus;
}

int InputInterruptCallback(void* opaque)
{
    const auto* engine = static_cast<const CFFMpeg*>(opaque);
    if (DecodeInterruptCallback(nullptr))
        return 1;
    // With a null opaque only the signal test above counts.
    return engine && engine->StopAsked() && !engine->m_bInteractive ? 1 : 0;
}

int CFFMpeg::Main(int argc, char** argv)
{
    m_bStop = 0;
    m_nOutputError = 0;
    return RunEntry([&]() -> int {
        const FFApi& api = *m_pApi;
        EngineGlobals& g = *m_pGlobals;
        m_options.ResetGlobals(&g);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        api.av_log_set_flags(AV_LOG_SKIP_REPEATED);
        SetLogLevel(AV_LOG_DEBUG);
        // Cleared before the early options are read, so a level asked for in a previous run does
        // not count for this one.
        m_nRequestedLogLevel = -1;
        m_cmdUtils.ApplyEarlyLogOptions(argc, argv, m_options.MainTable());
        g.debugTs = 1;
        api.av_log_set_callback(EngineLogCallback);
        // Recognised only as the very first argument. The lambda captures argc and argv by
        // reference, so the banner and the parser see the shortened vector.
        if (argc > 0 && std::strcmp(argv[0], "-d") == 0) {
            m_bDaemon = 1;
            --argc;
            ++argv;
        }
        api.avdevice_register_all();
        api.avformat_network_init();
        ShowBanner(argc, argv, *this);
        api.avformat_network_deinit();
        // Lives until the body returns or throws; on a fatal exit it is gone before RunEntry frees
        // the tables.
        CSignalScope signals;

        if (ParseOptionsAndOpenFiles(argc, argv, ParseInputsAndOutputs, m_options, *this) < 0)
            FatalExit(1);
        if (g.outputFiles.empty() && g.inputFiles.empty()) {
            ShowUsage(*this);
            Log(AV_LOG_WARNING, "Use -h to get full help or, even better, run 'man %s'\n", g.programName.c_str());
            FatalExit(1);
        }
        if (g.outputFiles.empty())
            Fatal("At least one output file must be specified\n");

        int64_t start = GetUserTimeMicros();
        m_nBenchTime = static_cast<int>(start);
        if (Transcode() < 0)
            FatalExit(1);
        if (g.doBenchmark)
            std::printf("bench: utime=%0.3fs\n", static_cast<double>(GetUserTimeMicros() - start) / 1000000.0);
        // Must come before the m_nOutputError test, because closing the files can itself record a
        // write error. The FatalExit after it frees the tables a second time, which finds them
        // empty.
        CleanupRun();
        if (m_pAudioDump) {
            std::fclose(m_pAudioDump);
            m_pAudioDump = nullptr;
        }
        // A trailer or a closing flush that failed leaves no usable output.
        if (m_nOutputError < 0)
            FatalExit(1);
        return 0;
    });
}

int CFFMpeg::RunStepwise(const std::function<int()>& body)
{
    return RunEntry(body);
}

int CFFMpeg::RunCommonOption(const char* name, const char* arg)
{
    return RunEntry([&]() -> int {
        const OptionEntry* row = CFFCmdUtils::FindOptionDef(m_options.CommonTable(), name);
        // An unknown name is told by a row whose name is null, not by a null row.
        if (!row->name) {
            Log(AV_LOG_ERROR, "Unrecognized option '%s'\n", name);
            return AVERROR(EINVAL);
        }
        // Reads the handler member of the union without looking at the flags, so a row reached
        // here must hold a handler.
        return row->target.handler(nullptr, name, arg, this);
    });
}

int CFFMpeg::ParseAndOpenFiles(int argc, char** argv, ParseMode mode)
{
    return RunEntry([&]() -> int {
        if (ParseOptionsAndOpenFiles(argc, argv, mode, m_options, *this) < 0)
            FatalExit(1);
        return 0;
    });
}

void CFFMpeg::CleanupRun()
{
    if (m_pGlobals->doBenchmark)
        std::printf("bench: maxrss=%ikB\n", static_cast<int>(GetPeakMemoryBytes() / 1024));
    FreeRunTables();
}

// May run repeatedly: lists are cleared and single pointers reset, so a second call finds nothing
// to free. Without the libraries it returns at once.
void CFFMpeg::FreeRunTables()
{
    if (!m_pApi)
        return;
    const FFApi& api = *m_pApi;
    EngineGlobals& g = *m_pGlobals;
    m_bSessionOpen = 0;

    for (FilterGraphRecord* graph : g.filterGraphs) {
        api.avfilter_graph_free(&graph->graph);
        for (InputFilterRecord* input : graph->inputs)
            delete input;
        for (OutputFilterRecord* output : graph->outputs) {
            api.avfilter_inout_free(&output->pendingInOut);
            delete output;
        }
        delete graph;
    }
    g.filterGraphs.clear();
    api.av_freep(&m_pSubtitleBuffer);

    for (OutputFileRecord* file : g.outputFiles) {
        // pb is reachable only through the context and is not closed by avformat_free_context, so
        // it is closed first. Formats flagged AVFMT_NOFILE do their own I/O and are left out.
        if (file->context) {
            // The closing flush is the last write of the file.
            if (!(file->context->oformat->flags & AVFMT_NOFILE) && file->context->pb)
                NoteOutputError(api.avio_closep(&file->context->pb));
            api.avformat_free_context(file->context);
        }
        api.av_dict_free(&file->options);
        delete file;
    }
    g.outputFiles.clear();

    for (OutputStreamRecord* ost : g.outputStreams) {
        ost->bitstreamFilters.clear();
        api.av_frame_free(&ost->filteredFrame);
        api.av_expr_free(ost->forcedKeyFramesExpr);
        api.avcodec_free_context(&ost->encoderContext);
        api.av_dict_free(&ost->encoderOptions);
        api.av_dict_free(&ost->swrOptions);
        api.av_dict_free(&ost->resampleOptions);
        delete ost;
    }
    g.outputStreams.clear();

    for (InputFileRecord* file : g.inputFiles) {
        api.avformat_close_input(&file->context);
        delete file;
    }
    g.inputFiles.clear();

    for (InputStreamRecord* ist : g.inputStreams) {
        api.av_frame_free(&ist->decodedFrame);
        api.av_dict_free(&ist->decoderOptions);
        // prevSub is held by value, so the flag, not a null pointer, tells whether it has contents
        // to free.
        if (ist->hasPrevSub)
            api.avsubtitle_free(&ist->prevSub);
        api.avcodec_free_context(&ist->decoderContext);
        delete ist;
    }
    g.inputStreams.clear();

    if (g.vstatsFile) {
        std::fclose(g.vstatsFile);
        g.vstatsFile = nullptr;
    }
    g.vstatsFileName.reset();
    if (m_pProgressOutput)
        api.avio_closep(&m_pProgressOutput);
}

void CFFMpeg::ShutdownRun()
{
    // This call does not pass through RunEntry, so it makes the engine current itself.
    CurrentEngineScope scope(this);
    m_cmdUtils.FreeDefaultOptionSets();
    if (!m_pApi)
        return;
    m_pApi->avformat_network_deinit();
    if (int signal = ReceivedSignal())
        Log(AV_LOG_INFO, "Received signal %d: terminating.\n", signal);
}

void CFFMpeg::SetLogLevel(int level)
{
    m_nLogLevel = level;
    // The library's level is shared by the whole process and is only ever raised here. With the
    // library at AV_LOG_DEBUG (48) and this engine at AV_LOG_INFO (32), it stays at 48 and
    // LogLibraryLine drops what lies above 32.
    if (m_pApi && m_pApi->av_log_get_level() < level)
        m_pApi->av_log_set_level(level);
}

void CFFMpeg::Log(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(level, format, args);
    va_end(args);
}

void CFFMpeg::LogV(int level, const char* format, va_list args)
{
    if (level > m_nLogLevel || (!m_logSink && !m_cmdUtils.ReportOpen()))
        return;
    char text[1024];
    va_list copy;
    // Formatting uses up an argument list; the copy serves the first pass and leaves args for the
    // second.
    va_copy(copy, args);
    int length = std::vsnprintf(text, sizeof(text), format, copy);
    va_end(copy);
    if (length < 0)
        return;
    // The length excludes the terminator: 1023 characters fit the buffer, 1024 take the second
    // pass with a string of 1025.
    if (static_cast<size_t>(length) < sizeof(text)) {
        EmitText(level, text);
        return;
    }
    std::string longer(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(longer.data(), longer.size(), format, args);
    EmitText(level, longer.c_str());
}

void CFFMpeg::LogLibraryLine(void* context, int level, const char* format, va_list args)
{
    if (!m_pApi || level > m_nLogLevel || (!m_logSink && !m_cmdUtils.ReportOpen()))
        return;
    char line[1024];
    // Cuts a line to 1023 characters. The prefix state persists between calls, so a text
    // continuing an unfinished line gets no new prefix.
    m_pApi->av_log_format_line2(context, level, format, args, line, sizeof(line), &m_nLibraryPrefixState);
    EmitText(level, line);
}

void CFFMpeg::Prompt(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    EmitText(AV_LOG_INFO, text);
}

void CFFMpeg::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // Measures only; the text is then formatted at full length from the second list, so long
    // listings are not cut as in Prompt.
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    EmitText(AV_LOG_INFO, text.c_str());
}

// Makes no level test: LogV and LogLibraryLine filter beforehand, Prompt and Print deliberately do
// not. The sink runs on the calling thread before this returns.
void CFFMpeg::EmitText(int level, const char* text)
{
    m_cmdUtils.WriteReport(text);
    if (m_logSink)
        m_logSink(level, text);
}

void CFFMpeg::FatalExit(int status)
{
    // Caught only in RunEntry, so it may be called only from code running beneath an entry point.
    throw EngineExit{status};
}

void CFFMpeg::Fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(AV_LOG_FATAL, format, args);
    // Ends the list before FatalExit, which never returns.
    va_end(args);
    FatalExit(1);
}
