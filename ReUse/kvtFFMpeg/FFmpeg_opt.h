// The option vocabulary of the transcoding engine: the option table with
// the names, flags and handlers of the published command-line tool's
// options, the per-file option context that the per-file options fill while
// one file is opened, and the defaults of a run's settings.
//
// Each CFFmpegOpt owns its own table bound to its own values and its
// engine's settings, so engines on several threads never share one.
#pragma once

#include "FFCmdUtils.h"

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CFFMpeg;
struct EngineGlobals;

struct StreamMapRecord {
    int disabled = 0;
    int fileIndex = 0;
    int streamIndex = 0;
    int syncFileIndex = 0;
    int syncStreamIndex = 0;
    std::string linkLabel; // for a map of a filter graph output
};

struct AudioChannelMapRecord {
    int fileIndex = -1;
    int streamIndex = -1;
    int channelIndex = -1;
    int outputFileIndex = -1;
    int outputStreamIndex = -1;
};

// The options of the file being opened.
struct FileOptions {
    OptionGroupRecord* group = nullptr;

    int64_t startTime = 0;                      // ss
    std::optional<std::string> format;          // f
    SpecifiedValueList codecNames;              // c, codec
    SpecifiedValueList audioChannels;           // ac
    SpecifiedValueList audioSampleRates;        // ar
    SpecifiedValueList frameRates;              // r
    SpecifiedValueList frameSizes;              // s
    SpecifiedValueList framePixFmts;            // pix_fmt
    int64_t inputTsOffset = 0;                  // itsoffset
    int rateEmu = 0;                            // re
    SpecifiedValueList tsScale;                 // itsscale
    SpecifiedValueList dumpAttachment;          // dump_attachment
    std::vector<StreamMapRecord> streamMaps;    // map
    std::vector<AudioChannelMapRecord> audioChannelMaps; // map_channel
    int metadataGlobalManual = 0;
    int metadataStreamsManual = 0;
    int metadataChaptersManual = 0;
    std::vector<std::string> attachments;       // attach
    int chaptersInputFile = INT_MAX;            // map_chapters
    int64_t recordingTime = INT64_MAX;          // t
    int64_t stopTime = INT64_MAX;               // to
    uint64_t limitFilesize = UINT64_MAX;        // fs
    float muxPreload = 0;                       // muxpreload, seconds
    float muxMaxDelay = 0.7f;                   // muxdelay, seconds
    int shortest = 0;
    int videoDisable = 0;                       // vn
    int audioDisable = 0;                       // an
    int subtitleDisable = 0;                    // sn
    int dataDisable = 0;                        // dn
    std::vector<int> streamIdMap;               // streamid
    SpecifiedValueList metadata;
    SpecifiedValueList maxFrames;               // frames
    SpecifiedValueList bitstreamFilters;        // bsf
    SpecifiedValueList codecTags;               // tag
    SpecifiedValueList sampleFmts;              // sample_fmt
    SpecifiedValueList qscale;                  // q
    SpecifiedValueList forcedKeyFrames;         // force_key_frames
    SpecifiedValueList forceFps;                // force_fps
    SpecifiedValueList frameAspectRatios;       // aspect
    SpecifiedValueList rcOverrides;             // rc_override
    SpecifiedValueList intraMatrices;           // intra_matrix
    SpecifiedValueList interMatrices;           // inter_matrix
    SpecifiedValueList topFieldFirst;           // top
    SpecifiedValueList metadataMap;             // map_metadata
    SpecifiedValueList presets;                 // pre
    SpecifiedValueList copyInitialNonkeyframes; // copyinkf
    SpecifiedValueList copyPriorStart;          // copypriorss
    SpecifiedValueList filters;                 // filter
    SpecifiedValueList reinitFilters;           // reinit_filter
    SpecifiedValueList fixSubDuration;          // fix_sub_duration
    SpecifiedValueList passes;                  // pass
    SpecifiedValueList passLogFiles;            // passlogfile
    SpecifiedValueList guessLayoutMax;          // guess_layout_max
};

// Number of rows of the main option table (without its terminating row).
constexpr int kMainOptionCount = 112;
// Number of rows of the common-option table (without its terminating row).
constexpr int kCommonOptionCount = 21;

class CFFmpegOpt {
public:
    explicit CFFmpegOpt(CFFMpeg& engine);
    virtual ~CFFmpegOpt();
    CFFmpegOpt(const CFFmpegOpt&) = delete;
    CFFmpegOpt& operator=(const CFFmpegOpt&) = delete;

    // Gives a run's settings their defaults and points the table at them.
    void ResetGlobals(EngineGlobals* globals);
    // Binds the rows that store run settings to this settings block.
    void BindGlobals(EngineGlobals* globals);

    const OptionEntry* MainTable() const { return m_mainTable.data(); }
    // Rows the splitter also accepts although the main table lacks them: the
    // log options that the early scan applies ("loglevel", "v", "report").
    const OptionEntry* LogOptionTable() const { return m_logTable.data(); }
    // The common options of the published tool (listings, help, log level,
    // report, allocation limit, CPU flags). No parser consults this table;
    // the help printer and callers that offer these commands use it.
    const OptionEntry* CommonTable() const { return m_commonTable.data(); }
    CFFMpeg& Engine() const { return m_engine; }

    // Values of this options object that persist from run to run.
    int m_bIntraOnly = 0;        // intra
    int m_bOverwrite = 0;        // y
    int m_bNoOverwrite = 0;      // n
    int m_nVideoDiscard = 0;     // vdt
    int m_nIntraDcPrecision = 8; // dc
    int m_bDoPsnr = 0;           // psnr
    int m_nInputSync = 0;        // isync
    // The value of -t given among an input file's options, handed to the next output file.
    int64_t m_nCarriedRecordingTime = INT64_MAX;

private:
    CFFMpeg& m_engine;
    std::array<OptionEntry, kMainOptionCount + 1> m_mainTable;
    std::array<OptionEntry, 4> m_logTable;
    std::array<OptionEntry, kCommonOptionCount + 1> m_commonTable;
};

void InitFileOptions(FileOptions& options, bool isInput, CFFmpegOpt& opt);
void FreeFileOptions(FileOptions& options, bool isInput, CFFmpegOpt& opt);

// The last value of a per-stream option whose specifier matches the stream,
// or null; a bad specifier is fatal.
const SpecifiedValue* MatchPerStreamOption(CFFMpeg& engine, const SpecifiedValueList& values,
                                           AVFormatContext* s, AVStream* st);

// The short usage lines, shown when a command line names no file at all.
void ShowUsage(CFFMpeg& engine);

// Handler of "progress" (opens the progress URL as the engine's progress output).
int ProgressOptionHandler(void* optctx, const char* opt, const char* arg, CFFMpeg* engine);
