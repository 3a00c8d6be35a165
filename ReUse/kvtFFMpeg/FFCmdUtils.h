// The option engine of the transcoding engine: typed option values with
// range checks, the splitting of an argument vector into a global group and
// per-file groups, the routing of unknown options to the libraries' own
// option sets (codec, format, scaler), the early log-level and report
// handling, stream specifiers and per-stream codec options, preset files.
//
// Every fatal case logs its message and unwinds to the engine's entry point
// (CFFMpeg::FatalExit); nothing here ends the process.
#pragma once

#include "FFApi.h"
#include "FFHeaders.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class CFFMpeg;
struct FileOptions;

namespace OptionFlag {
constexpr int HasArg = 0x1;
constexpr int Bool = 0x2;
constexpr int Expert = 0x4;
constexpr int String = 0x8;
constexpr int Video = 0x10;
constexpr int Audio = 0x20;
constexpr int Int = 0x80;
constexpr int Float = 0x100;
constexpr int Subtitle = 0x200;
constexpr int Int64 = 0x400;
constexpr int Exit = 0x800;
constexpr int Data = 0x1000;
constexpr int PerFile = 0x2000;
constexpr int Offset = 0x4000;    // target is a field of the per-file options
constexpr int PerStream = 0x8000; // target is a SpecifiedValueList of the per-file options
constexpr int Time = 0x10000;
constexpr int Double = 0x20000;
} // namespace OptionFlag

// Handler of an option: (option context, option name as written, argument, engine).
typedef int (*OptionHandler)(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
// Address of a field of the per-file options.
typedef void* (*FileFieldAccessor)(FileOptions& options);

struct OptionEntry {
    const char* name;
    int flags;
    union {
        void* address;           // a run setting (typed by the flags)
        OptionHandler handler;   // when no type flag is set
        FileFieldAccessor field; // with Offset or PerStream
    } target;
    const char* help;
    const char* argName;
};

// One value of a per-stream option: the stream specifier written after the
// first ':' of the option name ("" for none) and the value of the row's type.
struct SpecifiedValue {
    std::string specifier;
    int i = 0;
    int64_t i64 = 0;
    float f = 0;
    double dbl = 0;
    std::string str;
};
typedef std::vector<SpecifiedValue> SpecifiedValueList;

struct OptionGroupKind {
    const char* name;
    const char* separator; // null: the group is closed by a plain argument
};

struct ParsedOption {
    const OptionEntry* row;
    std::string key;   // as written, without the dash
    std::string value;
};

struct OptionGroupRecord {
    const OptionGroupKind* kind = nullptr;
    std::string arg;   // the file name; "" for the global group
    std::vector<ParsedOption> options;
    AVDictionary* codecOptions = nullptr;
    AVDictionary* formatOptions = nullptr;
    AVDictionary* resampleOptions = nullptr;
    SwsContext* swsOptions = nullptr;
    AVDictionary* swrOptions = nullptr;
};

struct OptionGroupList {
    const OptionGroupKind* kind = nullptr;
    std::vector<OptionGroupRecord> groups;
};

struct OptionParseState {
    OptionGroupRecord globalGroup;
    std::vector<OptionGroupList> groups; // one list per group kind
    OptionGroupRecord current;           // the group under construction
};

// The names of the log levels accepted by -loglevel, with their values.
struct LogLevelName {
    const char* name;
    int level;
};
extern const LogLevelName kLogLevelNames[8];

class CFFCmdUtils {
public:
    explicit CFFCmdUtils(CFFMpeg& engine);
    virtual ~CFFCmdUtils();
    CFFCmdUtils(const CFFCmdUtils&) = delete;
    CFFCmdUtils& operator=(const CFFCmdUtils&) = delete;

    // Typed values (fatal on a bad text).
    double ParseNumberChecked(const char* context, const char* text, int kind, double minimum,
                              double maximum);
    int64_t ParseTimeChecked(const char* context, const char* text, bool isDuration);

    static const OptionEntry* FindOptionDef(const OptionEntry* table, const char* name);
    // Position of the option in the vector, -1 when absent.
    static int LocateOptionInArgs(int argc, char** argv, const OptionEntry* table, const char* name);
    int StoreOptionValue(void* optctx, const OptionEntry* row, const char* key, const char* arg);
    int ParseOneOption(void* optctx, const char* key, const char* arg, const OptionEntry* table);
    int SetDefaultOption(const char* key, const char* value);
    // The whole-vector parser: argv[0] is the program name; options go through
    // ParseOneOption (an error ends the run with status 1), plain arguments
    // (also "-" and everything after "--") to the handler, which may be null.
    typedef void (*PlainArgumentHandler)(void* optctx, const char* arg);
    void ParseArgumentVector(void* optctx, int argc, char** argv, const OptionEntry* table,
                             PlainArgumentHandler handler);

    // Splits the vector (no program name) into groups. Rows the main table
    // lacks are looked up in extraTable (may be null) before the library sets.
    int SplitCommandLine(OptionParseState& state, int argc, char** argv, const OptionEntry* table,
                         const OptionEntry* extraTable, const OptionGroupKind* kinds, int kindCount);
    // SplitCommandLine over arguments written in place.
    int SplitCommandLineVariadic(OptionParseState& state, const OptionEntry* table, const OptionEntry* extraTable,
                                 const OptionGroupKind* kinds, int kindCount, std::initializer_list<const char*> args);
    void FreeParseContext(OptionParseState& state);
    int ApplyOptionGroup(void* optctx, OptionGroupRecord& group);

    // Log level and report file.
    void ApplyEarlyLogOptions(int argc, char** argv, const OptionEntry* table);
    int SetLogLevelOption(const char* arg);
    int OpenReportFile(const char* env);
    bool ReportOpen() const { return m_pReportFile != nullptr; }
    void WriteReport(const char* text);
    void CloseReportFile();
    const std::string& ReportPath() const { return m_reportPath; }

    // Streams and codec options.
    int MatchStreamSpecifier(AVFormatContext* s, AVStream* st, const char* spec);
    AVDictionary* SelectCodecOptions(AVDictionary* options, AVCodecID codecId, AVFormatContext* s,
                                     AVStream* st, const AVCodec* codec);
    std::vector<AVDictionary*> MakeStreamInfoOptions(AVFormatContext* s, AVDictionary* codecOptions);
    void PrintErrorForFile(const char* fileName, int error);
    int ReadWholeFileToBuffer(const char* fileName, std::vector<uint8_t>& buffer);
    FILE* OpenPresetFile(std::string& path, const char* presetName, bool isPath, const char* codecName);
    // The engine has no console: the answer is always no, and standard input
    // is never read.
    int ReadYesNo() { return 0; }

    // Frees the option sets being collected (codec, format, resample,
    // resampler dictionaries and the scaler option context).
    void FreeDefaultOptionSets();
    SwsContext* ScalerOptions();

    // The option sets collected for the group being split.
    SwsContext* m_pSwsOptions = nullptr;
    AVDictionary* m_pSwrOptions = nullptr;
    AVDictionary* m_pFormatOptions = nullptr;
    AVDictionary* m_pCodecOptions = nullptr;
    AVDictionary* m_pResampleOptions = nullptr;

private:
    void ResetParseContext(OptionParseState& state, const OptionGroupKind* kinds, int kindCount);
    static int FindGroupSeparator(const OptionGroupKind* kinds, int kindCount, const char* name);
    // Adds an option to the group it belongs to: the group of the file being
    // read for per-file, offset and per-stream options, else the global group.
    void AppendOption(OptionParseState& state, const OptionEntry* row, const char* key, const char* value);
    void CloseOptionGroup(OptionParseState& state, int kindIndex, const char* arg);
    void FreeGroup(OptionGroupRecord& group);

    CFFMpeg& m_engine;
    FILE* m_pReportFile = nullptr;
    std::string m_reportPath;
};

// Writes an argument for the report's command line, quoted when it holds
// anything but plain path and option characters.
void WriteQuotedArgument(FILE* file, const char* arg);

// Numeric helpers of the pipeline; the roundings are held to the int64 range
// (NaN gives 0).
int64_t RoundFloatToInt(float x);   // ties away from zero, but -0.4 below zero
int64_t RoundDoubleToInt(double x); // truncate(x + 0.5)
double Log2(double x);
AVRational TimeBaseMicros();
// The byte position of an I/O context (a seek by 0 from the current position).
int64_t TellPosition(const FFApi& api, AVIOContext* io);
// Points the plane pointers of a sample block at buffer (one plane per
// channel for planar formats, else one) and returns the line size, or a
// negative error. The block has the size av_samples_get_buffer_size gives.
int FillSampleArrays(const FFApi& api, uint8_t** planes, int* lineSize, const uint8_t* buffer, int channels,
                     int samples, AVSampleFormat format, int align);
// Allocates such a block (av_malloc), fills the plane pointers and sets it to
// silence; planes[0] owns the block (free it with av_free). 0 or a negative error.
int AllocSampleBuffer(const FFApi& api, uint8_t** planes, int* lineSize, int channels, int samples,
                      AVSampleFormat format, int align);
// The text, or the fallback when it is null.
inline const char* TextOrDefault(const char* text, const char* fallback) { return text ? text : fallback; }
