/*
 * Builds the option tables of the command line and holds the functions that the parser calls for
 * single options. MainRows describes the main table once for the process, and the CFFmpegOpt
 * constructor turns it into rows that carry a handler, a field accessor or a plain address.
 * Addresses inside the engine's globals stay null until BindGlobals has run, so ResetGlobals or
 * BindGlobals must come before parsing. A handler stores its value in the file group's options or
 * in the globals, or hands the text on to another option. InitFileOptions and FreeFileOptions
 * bracket one file group and carry a misplaced -t from an input to the next output.
 */
#include "FFmpeg_opt.h"

#include "EngineInternal.h"
#include "FFMpeg.h"
#include "FFShowInfo.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

using namespace OptionFlag;

// Tells which of the four pointers in a RowSpec is set, and so which member of the row's target
// the constructor fills. Handler is the zero value, so a zeroed row counts as a handler row with a
// null handler.
enum class Bind { Handler, File, Own, Global };

// One row of the main table before it belongs to a CFFmpegOpt. The builders below set exactly one
// of handler, field, own and global and leave the other three null. The table is shared by all
// instances, so own and global are functions that find an address in a given object, not addresses
// themselves.
struct RowSpec {
    const char* name;
    int flags;
    Bind bind;
    OptionHandler handler;
    FileFieldAccessor field;
    void* (*own)(CFFmpegOpt&);
    void* (*global)(EngineGlobals&);
    const char* help;
    const char* argName;
};

// For a value kept per file group: the accessor is called with the group's FileOptions when the
// option is met, because that object changes from file to file. The flags are stored as given, and
// nothing here checks them against the member's type.
RowSpec FileRow(const char* name, int flags, FileFieldAccessor field, const char* help, const char* argName = "")
{
    // The initialiser is positional, so the nulls must follow the member order of RowSpec. A new
    // member there means changing all four builders.
    return {name, flags, Bind::File, nullptr, field, nullptr, nullptr, help, argName};
}
// For a member of CFFmpegOpt itself, whose address is known as soon as the constructor runs.
RowSpec OwnRow(const char* name, int flags, void* (*own)(CFFmpegOpt&), const char* help, const char* argName = "")
{
    return {name, flags, Bind::Own, nullptr, nullptr, own, nullptr, help, argName};
}
// For a member of EngineGlobals, an object the constructor does not get. The row therefore stays
// without an address until BindGlobals resolves it.
RowSpec GlobalRow(const char* name, int flags, void* (*global)(EngineGlobals&), const char* help,
                  const char* argName = "")
{
    return {name, flags, Bind::Global, nullptr, nullptr, nullptr, global, help, argName};
}
// For options that need more than storing one value: checks, several targets, or a rewrite into
// another option.
RowSpec HandlerRow(const char* name, int flags, OptionHandler handler, const char* help, const char* argName = "")
{
    return {name, flags, Bind::Handler, handler, nullptr, nullptr, nullptr, help, argName};
}

// These three macros give lambdas without captures, which convert to the plain function pointers
// of RowSpec. The void* drops the member's type, so a row's flags have to agree with the member it
// names.
#define FIELD(member) [](FileOptions& o) -> void* { return &o.member; }
#define OWN(member) [](CFFmpegOpt& p) -> void* { return &p.member; }
#define GLOBAL(member) [](EngineGlobals& g) -> void* { return &g.member; }

// The cast is unchecked: a handler that calls this must be run with a FileOptions as its context.
// Handlers that touch just the globals or the utilities leave optctx alone.
FileOptions& Options(void* optctx)
{
    return *static_cast<FileOptions*>(optctx);
}

// Feeds a rewritten name and value back into the parser, over the main table. The name without its
// ":specifier" must therefore be a row of MainRows, and it must not lead back to the calling
// handler with the same name, or the two would recurse without end.
int Forward(void* optctx, const char* name, const char* arg, CFFMpeg* engine)
{
    return engine->CmdUtils().ParseOneOption(optctx, name, arg, engine->Options().MainTable());
}

// Routes a library option into the file group's codec and format options.
int SetDefaultOptionForFile(FileOptions& o, const char* key, const char* value, CFFMpeg* engine)
{
    const FFApi& api = engine->Api();
    CFFCmdUtils& utils = engine->CmdUtils();
    // SetDefaultOption writes into the two dictionaries of the utilities. They are set aside and
    // replaced by empty ones, so that what is found afterwards comes from this one call and not
    // from earlier options.
    AVDictionary* keptCodec = utils.m_pCodecOptions;
    AVDictionary* keptFormat = utils.m_pFormatOptions;
    utils.m_pCodecOptions = nullptr;
    utils.m_pFormatOptions = nullptr;
    int ret = utils.SetDefaultOption(key, value);
    // Flag 0 lets the new value replace one of the same key in the group. The copy runs on failure
    // too, and there is no early return, because the set-aside dictionaries must be put back on
    // every path.
    api.av_dict_copy(&o.group->codecOptions, utils.m_pCodecOptions, 0);
    api.av_dict_copy(&o.group->formatOptions, utils.m_pFormatOptions, 0);
    api.av_dict_free(&utils.m_pCodecOptions);
    api.av_dict_free(&utils.m_pFormatOptions);
    // The temporary dictionaries are freed before this point, and overwriting the pointers earlier
    // would lose them.
    utils.m_pCodecOptions = keptCodec;
    utils.m_pFormatOptions = keptFormat;
    return ret;
}

// Adds or disables stream maps of an output. In "0:v,1:a" the part after the comma picks the sync
// stream, here the first audio stream of input 1, and "0:v" adds one record for each video stream
// of input 0. "[name]" maps a filter output instead, and a leading '-' switches earlier maps off.
// The inputs must be open by now, since the specifiers are matched against their streams.
int OptMap(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    FileOptions& o = Options(optctx);
    EngineGlobals& g = engine->Globals();
    CFFCmdUtils& utils = engine->CmdUtils();
    // Kept for the messages, as arg moves past the minus sign and the working copy loses its sync
    // part.
    const char* original = arg;
    bool negative = false;
    if (*arg == '-') {
        negative = true;
        ++arg;
    }
    std::string map = arg;
    int syncFileIndex = -1;
    int syncStreamIndex = 0;
    size_t comma = map.find(',');
    if (comma != std::string::npos) {
        std::string sync = map.substr(comma + 1);
        map.resize(comma);
        char* spec = nullptr;
        // Base 0 also takes hexadecimal and octal, so "010" is file 8. On return spec points into
        // sync, at the first character behind the number.
        syncFileIndex = static_cast<int>(std::strtol(sync.c_str(), &spec, 0));
        if (syncFileIndex < 0 || syncFileIndex >= static_cast<int>(g.inputFiles.size()))
            engine->Fatal("Invalid sync file index: %d.\n", syncFileIndex);
        // Steps over the separator. With "1" there is none, spec stays empty, and the first stream
        // of file 1 is taken.
        if (*spec)
            ++spec;
        InputFileRecord* file = g.inputFiles[syncFileIndex];
        int i = 0;
        for (; i < file->streamCount; ++i) {
            if (utils.MatchStreamSpecifier(file->context, file->context->streams[i], spec) == 1) {
                syncStreamIndex = i;
                break;
            }
        }
        // The loop ran to its end without a break, so no stream matched and syncStreamIndex still
        // holds its initial 0, which must not pass for a result.
        if (i == file->streamCount)
            engine->Fatal("Sync stream specification in map %s does not match any streams.\n", original);
    }

    // Compared at the end to tell whether a positive map added anything.
    size_t before = o.streamMaps.size();
    if (map[0] == '[') {
        // The token is read from behind the bracket up to the closing one, so "[out]" gives "out".
        // It is allocated by the library: the record takes a copy and the original is freed here.
        const char* cursor = map.c_str() + 1;
        char* label = engine->Api().av_get_token(&cursor, "]");
        if (!label || !*label) {
            // av_free accepts null, so one call serves both a failed allocation and an empty label
            // such as "[]".
            engine->Api().av_free(label);
            engine->Log(AV_LOG_ERROR, "Invalid output link label: %s.\n", map.c_str());
            engine->FatalExit(1);
        }
        StreamMapRecord record;
        record.linkLabel = label;
        engine->Api().av_free(label);
        o.streamMaps.push_back(record);
    } else {
        char* spec = nullptr;
        int fileIndex = static_cast<int>(std::strtol(map.c_str(), &spec, 0));
        if (fileIndex < 0 || fileIndex >= static_cast<int>(g.inputFiles.size()))
            engine->Fatal("Invalid input file index: %d.\n", fileIndex);
        if (*spec == ':')
            ++spec;
        AVFormatContext* context = g.inputFiles[fileIndex]->context;
        if (negative) {
            // Disabling looks at the records present so far, so "-map -0:a" has to come after the
            // map it narrows. Records are marked and not erased.
            for (StreamMapRecord& record : o.streamMaps) {
                // The order of the tests matters: records with a link label stand for no input
                // stream, and streamIndex may be used on this context only once the file index is
                // known to agree.
                if (record.linkLabel.empty() && record.fileIndex == fileIndex &&
                    utils.MatchStreamSpecifier(context, context->streams[record.streamIndex], spec) > 0)
                    record.disabled = 1;
            }
        } else {
            // One map can add several records, in stream order. With "0" the specifier is empty
            // and each stream of input 0 gets a record.
            for (unsigned i = 0; i < context->nb_streams; ++i) {
                if (utils.MatchStreamSpecifier(context, context->streams[i], spec) <= 0)
                    continue;
                StreamMapRecord record;
                record.fileIndex = fileIndex;
                record.streamIndex = static_cast<int>(i);
                // Without a sync part a stream is its own sync reference: "0:2" gives sync file 0
                // and sync stream 2.
                record.syncFileIndex = syncFileIndex >= 0 ? syncFileIndex : fileIndex;
                record.syncStreamIndex = syncFileIndex >= 0 ? syncStreamIndex : static_cast<int>(i);
                o.streamMaps.push_back(record);
            }
        }
    }
    // A positive map must have added a record. A negative one leaves the count as it was, so there
    // the list merely has to hold something, and a negative map that disables nothing is accepted.
    if ((!negative && o.streamMaps.size() == before) || (negative && o.streamMaps.empty()))
        engine->Fatal("Stream map '%s' matches no streams.\n", original);
    return 0;
}

// Reads two forms. "-1" or "-1:0.1" names no input channel, while "0.1.2" or "0.1.2:0.3" takes
// channel 2 of stream 1 in input 0, with an optional output file and stream behind the colon. An
// output not named is stored as -1 in both fields.
int OptMapChannel(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    FileOptions& o = Options(optctx);
    EngineGlobals& g = engine->Globals();
    AudioChannelMapRecord m;
    // For "0.1.2" this stops at the first dot with n = 1 and channelIndex = 0, so the test for -1
    // fails and the second form is tried. "-1:2" gives n = 2 and is turned down by both forms.
    int n = std::sscanf(arg, "%d:%d.%d", &m.channelIndex, &m.outputFileIndex, &m.outputStreamIndex);
    if ((n == 1 || n == 3) && m.channelIndex == -1) {
        // No input is involved, so the checks against the open files further down are skipped.
        m.fileIndex = m.streamIndex = -1;
        if (n == 1)
            m.outputFileIndex = m.outputStreamIndex = -1;
        o.audioChannelMaps.push_back(m);
        return 0;
    }
    // The first attempt may have left numbers in the record, so it starts again from its defaults.
    m = AudioChannelMapRecord();
    n = std::sscanf(arg, "%d.%d.%d:%d.%d", &m.fileIndex, &m.streamIndex, &m.channelIndex, &m.outputFileIndex,
                    &m.outputStreamIndex);
    // Either the input part alone or both parts complete: four numbers mean that the output stream
    // is missing.
    if (n != 3 && n != 5)
        engine->Fatal("Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]\n");
    if (n != 5)
        m.outputFileIndex = m.outputStreamIndex = -1;
    // The checks run from file to stream to channel because each one uses the index checked before
    // it. They rely on Fatal not returning.
    if (m.fileIndex < 0 || m.fileIndex >= static_cast<int>(g.inputFiles.size()))
        engine->Fatal("mapchan: invalid input file index: %d\n", m.fileIndex);
    InputFileRecord* file = g.inputFiles[m.fileIndex];
    if (m.streamIndex < 0 || m.streamIndex >= file->streamCount)
        engine->Fatal("mapchan: invalid input file stream index #%d.%d\n", m.fileIndex, m.streamIndex);
    AVStream* st = file->context->streams[m.streamIndex];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        engine->Fatal("mapchan: stream #%d.%d is not an audio stream.\n", m.fileIndex, m.streamIndex);
    if (m.channelIndex < 0 || m.channelIndex >= st->codecpar->ch_layout.nb_channels)
        engine->Fatal("mapchan: invalid audio channel #%d.%d.%d\n", m.fileIndex, m.streamIndex, m.channelIndex);
    o.audioChannelMaps.push_back(m);
    return 0;
}

int OptAttach(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    // Just the name is recorded, in command-line order. The file is not opened here, so a missing
    // one does not show at this point.
    Options(optctx).attachments.push_back(arg);
    return 0;
}

// Turns the time into a metadata entry of the output. For 86400000000 microseconds the forwarded
// text is "creation_time=1970-01-02T00:00:00+0000".
int OptRecordingTimestamp(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    int64_t us = engine->CmdUtils().ParseTimeChecked(opt, arg, false);
    // The time comes in microseconds and the division drops the fraction: 1500000 becomes second
    // 1.
    time_t seconds = static_cast<time_t>(us / 1000000);
    struct tm utc;
    gmtime_r(&seconds, &utc);
    char buffer[128];
    std::strftime(buffer, sizeof(buffer), "creation_time=%FT%T%z", &utc);
    Forward(optctx, "metadata", buffer, engine);
    engine->Log(AV_LOG_WARNING, "%s is deprecated, set the 'creation_time' metadata tag instead.\n", opt);
    return 0;
}

// The handlers from here to OptAudioQuality are older spellings of per-stream options, with the
// stream type fixed and the value passed on unchanged. "-vcodec x" and "-codec:v x" therefore end
// in the same member of FileOptions.
int OptDataFrames(void* o, const char*, const char* arg, CFFMpeg* e) { return Forward(o, "frames:d", arg, e); }
int OptVideoFrames(void* o, const char*, const char* arg, CFFMpeg* e) { return Forward(o, "frames:v", arg, e); }
int OptAudioFrames(void* o, const char*, const char* arg, CFFMpeg* e) { return Forward(o, "frames:a", arg, e); }
int OptAudioCodec(void* o, const char*, const char* arg, CFFMpeg* e) { return Forward(o, "codec:a", arg, e); }
int OptVideoCodec(void* o, const char*, const char* arg, CFFMpeg* e) { return Forward(o, "codec:v", arg, e); }
int OptSubtitleCodec(void* o, const char*, const char* arg, CFFMpeg* e) { return Forward(o, "codec:s", arg, e); }
int OptDataCodec(void* o, const char*, const char* arg, CFFMpeg* e) { return Forward(o, "codec:d", arg, e); }
int OptVideoFilters(void* o, const char*, const char* arg, CFFMpeg* e) { return Forward(o, "filter:v", arg, e); }
int OptAudioFilters(void* o, const char*, const char* arg, CFFMpeg* e) { return Forward(o, "filter:a", arg, e); }
int OptAudioQuality(void* o, const char*, const char* arg, CFFMpeg* e) { return Forward(o, "q:a", arg, e); }

// vtag, atag, stag, vbsf, absf: the name without its first letter, a colon and that letter.
int OptTypedAlias(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    // "vbsf" becomes "bsf:v" and "stag" becomes "tag:s". The name needs at least one character,
    // which the table rows using this handler guarantee.
    std::string name = std::string(opt + 1) + ":" + opt[0];
    return Forward(optctx, name.c_str(), arg, engine);
}

// A bare -qscale is taken as the video quality, after a warning. With a specifier the name is
// shortened and the specifier kept.
int OptQscale(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    if (std::strcmp(opt, "qscale") == 0) {
        engine->Log(AV_LOG_WARNING, "Please use -q:a or -q:v, -qscale is ambiguous\n");
        return Forward(optctx, "q:v", arg, engine);
    }
    // "qscale" has six characters, so "qscale:a" leaves ":a" and the result is "q:a".
    std::string name = std::string("q") + (opt + 6);
    return Forward(optctx, name.c_str(), arg, engine);
}

// The bit rate goes straight into the group's codec options under its name with the specifier, for
// example "b:a". The value stays text, so a malformed number is not noticed here. The dictionary
// copies key and value, and a later setting of the same key replaces the earlier one.
int OptBitrate(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    FileOptions& o = Options(optctx);
    // Compares the whole name, so "b:a" or "b:v" passes without the warning.
    if (std::strcmp(opt, "b") == 0) {
        engine->Log(AV_LOG_WARNING, "Please use -b:a or -b:v, -b is ambiguous\n");
        engine->Api().av_dict_set(&o.group->codecOptions, "b:v", arg, 0);
        return 0;
    }
    engine->Api().av_dict_set(&o.group->codecOptions, opt, arg, 0);
    return 0;
}

// Works like OptBitrate: a bare -profile is stored as "profile:v", any other spelling under the
// name as typed, and the value is not checked here.
int OptProfile(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    FileOptions& o = Options(optctx);
    if (std::strcmp(opt, "profile") == 0) {
        engine->Log(AV_LOG_WARNING, "Please use -profile:a or -profile:v, -profile is ambiguous\n");
        engine->Api().av_dict_set(&o.group->codecOptions, "profile:v", arg, 0);
        return 0;
    }
    engine->Api().av_dict_set(&o.group->codecOptions, opt, arg, 0);
    return 0;
}

// One value goes to two places: the output's global metadata as "timecode=...", and the codec
// options as gop_timecode. The second is set only when the first was accepted.
int OptTimecode(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    std::string value = std::string("timecode=") + arg;
    if (Forward(optctx, "metadata:g", value.c_str(), engine) >= 0)
        engine->Api().av_dict_set(&Options(optctx).group->codecOptions, "gop_timecode", arg, 0);
    return 0;
}

// Takes a layout name and sets two options from it: the mask under the option's own name and the
// channel count through -ac. "stereo" gives mask 3, so the texts are "3" and "2".
int OptChannelLayout(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    const FFApi& api = engine->Api();
    AVChannelLayout layout{};
    uint64_t mask = 0;
    // Only native-order layouts carry their channels in the mask. Text that does not parse and
    // layouts in another order leave the mask at 0 and are rejected below.
    if (api.av_channel_layout_from_string(&layout, arg) >= 0 && layout.order == AV_CHANNEL_ORDER_NATIVE)
        mask = layout.u.mask;
    // Read before the uninit, which clears the structure. After a failed parse the zero
    // initialisation keeps both lines valid.
    int channels = layout.nb_channels;
    api.av_channel_layout_uninit(&layout);
    if (!mask) {
        engine->Log(AV_LOG_ERROR, "Unknown channel layout: %s\n", arg);
        return AVERROR(EINVAL);
    }
    // A 64-bit mask has at most 20 decimal digits, so it fits.
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRIu64, mask);
    int ret = SetDefaultOptionForFile(Options(optctx), opt, text, engine);
    if (ret < 0)
        return ret;
    // The specifier moves over to the second option: "channel_layout:a:1" sets "ac:a:1".
    std::string acName = "ac";
    if (const char* colon = std::strchr(opt, ':'))
        acName += colon;
    std::snprintf(text, sizeof(text), "%d", channels);
    return Forward(optctx, acName.c_str(), text, engine);
}

// Applies a preset file line by line, each line being "key=value". With -fpre the argument is
// announced to OpenPresetFile as a file name, with -apre, -vpre and -spre as a preset name. A line
// that cannot be parsed or applied ends the run, while the settings before it have already been
// made.
int OptPreset(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    FileOptions& o = Options(optctx);
    std::string fileName;
    FILE* file = engine->CmdUtils().OpenPresetFile(fileName, arg, std::strcmp(opt, "fpre") == 0, nullptr);
    if (!file) {
        if (std::strncmp(arg, "libx264-lossless", std::strlen("libx264-lossless")) == 0)
            engine->Log(AV_LOG_FATAL, "Please use -preset <speed> -qp 0\n");
        else
            engine->Log(AV_LOG_FATAL, "File for preset '%s' not found\n", arg);
        engine->FatalExit(1);
    }
    // Set up after the null check, because fclose must not get a null pointer.
    ScopeExit closer([&] { std::fclose(file); });
    // fgets takes up to 999 characters at a time. A longer line comes in pieces, and the first
    // piece has no line end, so the check below rejects it.
    char line[1000];
    while (std::fgets(line, sizeof(line), file)) {
        if (line[0] == '#' || line[0] == '\r' || line[0] == '\n' || !line[0])
            continue;
        // The cuts further down shorten the buffer in place, and the error messages need the whole
        // line.
        std::string original = line;
        char* end = std::strpbrk(line, "\r\n");
        // A line needs a line end and an equals sign before it, so a last line without a newline
        // is a syntax error as well. Spaces are not trimmed: they become part of the key or the
        // value.
        char* equals = std::strchr(line, '=');
        if (!end || !equals || equals > end)
            engine->Fatal("%s: Invalid syntax: '%s'\n", fileName.c_str(), original.c_str());
        *end = 0;
        *equals = 0;
        const char* key = line;
        const char* value = equals + 1;
        engine->Log(AV_LOG_DEBUG, "ffpreset[%s]: set '%s' = '%s'\n", fileName.c_str(), key, value);
        int ret;
        // These four names are rows of the main table and go back through the parser. Any other
        // key is treated as a library option and lands in the dictionaries of the file group.
        if (!std::strcmp(key, "acodec") || !std::strcmp(key, "vcodec") || !std::strcmp(key, "scodec") ||
            !std::strcmp(key, "dcodec"))
            ret = Forward(optctx, key, value, engine);
        else
            ret = SetDefaultOptionForFile(o, key, value, engine);
        if (ret < 0) {
            engine->Fatal("%s: Invalid option or argument: '%s', parsed as '%s' = '%s'\n", fileName.c_str(),
                          original.c_str(), key, value);
        }
    }
    return 0;
}

// The first three values index kFrameRates, so their order must match that array. NormUnknown lies
// one past its end and has to be ruled out before the array is used.
enum TargetNorm { NormPal, NormNtsc, NormFilm, NormUnknown };

// Expands one target name into a set of codec, format, size and rate options for the output. The
// norm comes from a prefix such as "pal-", or from the frame rate of an input opened earlier, and
// it decides size, rate and GOP length. The norm is settled before the target name is checked, so
// a name without a prefix and without a usable input ends the run.
int OptTarget(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    FileOptions& o = Options(optctx);
    const FFApi& api = engine->Api();
    EngineGlobals& g = engine->Globals();
    static const char* const kFrameRates[] = {"25", "30000/1001", "24000/1001"};
    TargetNorm norm = NormUnknown;
    if (std::strncmp(arg, "pal-", 4) == 0) {
        norm = NormPal;
        // Skips the prefix, so "pal-dvd" is compared as "dvd" from here on.
        arg += 4;
    } else if (std::strncmp(arg, "ntsc-", 5) == 0) {
        norm = NormNtsc;
        arg += 5;
    } else if (std::strncmp(arg, "film-", 5) == 0) {
        norm = NormFilm;
        arg += 5;
    } else {
        // The norm of the first video input whose frame rate tells it.
        for (InputFileRecord* file : g.inputFiles) {
            for (int i = 0; i < file->streamCount && norm == NormUnknown; ++i) {
                AVStream* st = file->context->streams[i];
                if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                    continue;
                // The average rate steps in only when the first rate has a zero numerator.
                AVRational rate = st->r_frame_rate.num ? st->r_frame_rate : st->avg_frame_rate;
                // Guards the division below and passes over streams whose rate is not known.
                if (!rate.num || !rate.den)
                    continue;
                // Thousandths of a frame per second, rounded down: 30000/1001 gives 29970,
                // 24000/1001 gives 23976 and 25/1 gives 25000. Exactly 30 or 24 frames give 30000
                // or 24000 and tell no norm. The 64-bit product keeps a large numerator from
                // overflowing.
                int64_t milli = static_cast<int64_t>(rate.num) * 1000 / rate.den;
                if (milli == 25000)
                    norm = NormPal;
                else if (milli == 29970 || milli == 23976)
                    norm = NormNtsc;
            }
            if (norm != NormUnknown)
                break;
        }
        // Film is not guessed: an input at 23976 counts as NTSC and gets 30000/1001 as its output
        // rate. The film rate needs the prefix.
        if (norm != NormUnknown)
            engine->Log(AV_LOG_INFO, "Assuming %s for target.\n", norm == NormPal ? "PAL" : "NTSC");
    }
    if (norm == NormUnknown) {
        engine->Log(AV_LOG_FATAL, "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n");
        engine->Log(AV_LOG_FATAL, "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n");
        engine->Log(AV_LOG_FATAL, "or set a framerate with \"-r xxx\".\n");
        engine->FatalExit(1);
    }
    const bool pal = norm == NormPal;
    // Film shares the NTSC values here and in the frame sizes below. It differs in the frame rate
    // alone.
    const char* gop = pal ? "15" : "18";
    // Three routes for a setting: option passes through the main table as if typed, and its result
    // is dropped. codec and format write the group's dictionaries directly, replacing an earlier
    // value of the same key.
    auto option = [&](const char* name, const char* value) { Forward(optctx, name, value, engine); };
    auto codec = [&](const char* name, const char* value) { api.av_dict_set(&o.group->codecOptions, name, value, 0); };
    auto format = [&](const char* name, const char* value) { api.av_dict_set(&o.group->formatOptions, name, value, 0); };

    if (std::strcmp(arg, "vcd") == 0) {
        option("vcodec", "mpeg1video");
        option("acodec", "mp2");
        option("f", "vcd");
        option("s", pal ? "352x288" : "352x240");
        option("r", kFrameRates[norm]);
        codec("g", gop);
        // Passes through OptBitrate into the codec options as "b:v". With maxrate and minrate at
        // the same 1150000, the stream is asked to keep a constant rate.
        option("b:v", "1150000");
        codec("maxrate", "1150000");
        codec("minrate", "1150000");
        codec("bufsize", "327680");
        option("b:a", "224000");
        option("ar", "44100");
        option("ac", "2");
        format("packetsize", "2324");
        format("muxrate", "1411200");
        // Written straight into the field that -muxpreload sets. The other targets leave it as it
        // is.
        o.muxPreload = 0.44f;
    } else if (std::strcmp(arg, "svcd") == 0) {
        option("vcodec", "mpeg2video");
        option("acodec", "mp2");
        option("f", "svcd");
        option("s", pal ? "480x576" : "480x480");
        option("r", kFrameRates[norm]);
        option("pix_fmt", "yuv420p");
        codec("g", gop);
        option("b:v", "2040000");
        codec("maxrate", "2516000");
        codec("minrate", "0");
        codec("bufsize", "1835008");
        codec("scan_offset", "1");
        option("b:a", "224000");
        option("ar", "44100");
        // No channel count is set for this target, unlike vcd and dv.
        format("packetsize", "2324");
    } else if (std::strcmp(arg, "dvd") == 0) {
        // This test has to stand before the one for "dv", which compares two characters and would
        // take "dvd" too.
        option("vcodec", "mpeg2video");
        option("acodec", "ac3");
        option("f", "dvd");
        option("s", pal ? "720x576" : "720x480");
        option("r", kFrameRates[norm]);
        option("pix_fmt", "yuv420p");
        codec("g", gop);
        option("b:v", "6000000");
        codec("maxrate", "9000000");
        codec("minrate", "0");
        codec("bufsize", "1835008");
        format("packetsize", "2048");
        format("muxrate", "10080000");
        option("b:a", "448000");
        option("ar", "48000");
    } else if (std::strncmp(arg, "dv", 2) == 0) {
        option("f", "dv");
        option("s", pal ? "720x576" : "720x480");
        // Only the exact name "dv50" gets 4:2:2. Any other name starting with "dv" is handled as
        // plain DV, with 4:2:0 for PAL and 4:1:1 otherwise.
        option("pix_fmt", std::strcmp(arg, "dv50") == 0 ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
        option("r", kFrameRates[norm]);
        option("ar", "48000");
        option("ac", "2");
    } else {
        // The message shows the name without its norm prefix, since arg has moved on.
        engine->Log(AV_LOG_ERROR, "Unknown target: %s\n", arg);
        return AVERROR(EINVAL);
    }
    return 0;
}

// Stores the id for one output stream: "2:101" grows the list to three entries and sets the last
// to 101. Streams skipped on the way hold 0, so the list cannot tell an explicit 0 from an id not
// given. A repeated index keeps the later value.
int OptStreamId(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    FileOptions& o = Options(optctx);
    // Fifteen characters and the terminator: just enough for the largest pair allowed below,
    // "1023:2147483647". Longer text is cut without a message.
    char indexText[16];
    std::snprintf(indexText, sizeof(indexText), "%s", arg);
    char* colon = std::strchr(indexText, ':');
    if (!colon)
        engine->Fatal("Invalid value '%s' for option '%s', required syntax is 'index:value'\n", arg, opt);
    *colon++ = 0;
    CFFCmdUtils& utils = engine->CmdUtils();
    // The upper limit also bounds the list to 1024 entries.
    int index = static_cast<int>(utils.ParseNumberChecked(opt, indexText, Int, 0, 1023));
    int value = static_cast<int>(utils.ParseNumberChecked(opt, colon, Int, 0, INT_MAX));
    if (static_cast<int>(o.streamIdMap.size()) < index + 1)
        o.streamIdMap.resize(index + 1, 0);
    o.streamIdMap[index] = value;
    return 0;
}

// Belongs to the whole run and not to one file, so the graph goes into the globals. The
// description is stored as it is, without being parsed here.
int OptFilterComplex(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    std::vector<FilterGraphRecord*>& graphs = engine->Globals().filterGraphs;
    auto* graph = new FilterGraphRecord;
    // Taken before the push, so the index equals the graph's position in the list.
    graph->index = static_cast<int>(graphs.size());
    graph->description = arg;
    graphs.push_back(graph);
    return 0;
}

// Accepts a name in upper or lower case, or a number. "drop" is stored as 255, which lies outside
// the numeric range, so it can be chosen by name alone.
int OptVsync(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    EngineGlobals& g = engine->Globals();
    if (!strcasecmp(arg, "cfr"))
        g.videoSyncMethod = 1;
    else if (!strcasecmp(arg, "vfr"))
        g.videoSyncMethod = 2;
    else if (!strcasecmp(arg, "passthrough"))
        g.videoSyncMethod = 0;
    else if (!strcasecmp(arg, "drop"))
        g.videoSyncMethod = 255;
    // ResetGlobals leaves -1, so a method still at -1 means that no name matched, and the text is
    // then read as a number from -1 to 2.
    if (g.videoSyncMethod == -1)
        g.videoSyncMethod = static_cast<int>(engine->CmdUtils().ParseNumberChecked("vsync", arg, Int, -1, 2));
    return 0;
}

int OptDeinterlace(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    engine->Log(AV_LOG_WARNING, "-%s is deprecated, use -filter:v yadif instead\n", opt);
    // A flag of the whole run: it is not tied to the file group in which the option stands.
    engine->Globals().doDeinterlace = 1;
    return 0;
}

// Names the statistics file after the local time, so 14:05:09 gives "vstats_140509.log". There is
// no date in it, so a run at the same second of another day gets the same name.
int OptVstats(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char name[40];
    std::snprintf(name, sizeof(name), "vstats_%02d%02d%02d.log", local.tm_hour, local.tm_min, local.tm_sec);
    engine->Globals().vstatsFileName = name;
    return 0;
}

int OptVstatsFile(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    engine->Globals().vstatsFileName = arg;
    return 0;
}

// Calls SetDefaultOption directly, so the value lands in the dictionaries of the utilities.
// SetDefaultOptionForFile would put it into the file group instead. OptVideoStandard works the
// same way.
int OptVideoChannel(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    engine->Log(AV_LOG_WARNING, "This option is deprecated, use -channel.\n");
    return engine->CmdUtils().SetDefaultOption("channel", arg);
}

int OptVideoStandard(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    engine->Log(AV_LOG_WARNING, "This option is deprecated, use -standard.\n");
    return engine->CmdUtils().SetDefaultOption("standard", arg);
}

// The rows for both names exist so that the user gets this explanation, and the error return then
// reports the option as failed.
int OptSameq(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    engine->Log(AV_LOG_ERROR,
                "Option '%s' was removed. If you are looking for an option to preserve the quality (which is not "
                "what -%s was for), use -qscale 0 or an equivalent quality factor option.\n",
                opt, opt);
    return AVERROR(EINVAL);
}

int OptTimelimit(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    engine->Log(AV_LOG_WARNING, "-%s not implemented on this OS\n", opt);
    // Returning 0 lets a command line with this option go on after the warning.
    return 0;
}

// Serves both the small log table and the common table. It does not touch optctx, so it can run
// without a file group, as can ReportOptionHandler.
int OptLogLevel(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    return engine->CmdUtils().SetLogLevelOption(arg);
}

int ReportOptionHandler(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    return engine->CmdUtils().OpenReportFile(nullptr);
}

// The whole text must be a decimal number that is not negative: "64M" and "0x10" stop at a letter
// and end the run. The limit then applies to the library's allocator for the process.
int MaxAllocOptionHandler(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    char* tail = nullptr;
    long long max = std::strtoll(arg, &tail, 10);
    if (*tail || max < 0)
        engine->Fatal("Invalid max_alloc \"%s\".\n", arg);
    engine->Api().av_max_alloc(static_cast<size_t>(max));
    return 0;
}

int CpuFlagsOptionHandler(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    unsigned flags = 0;
    int ret = engine->Api().av_parse_cpu_caps(&flags, arg);
    // On text that does not parse, the flags in force stay as they are.
    if (ret < 0)
        return ret;
    engine->Api().av_force_cpu_flags(static_cast<int>(flags));
    return 0;
}

// The main table in its order. Help texts are our own wording.
const RowSpec* MainRows()
{
    // Built on the first call and kept for the life of the process, so the tables can hold plain
    // pointers to its strings. A row too many does not compile, but a row too few leaves a zeroed
    // one at the end, so kMainOptionCount has to change together with the list.
    static const RowSpec rows[kMainOptionCount] = {
        FileRow("f", 0x4009, FIELD(format), "force format", "fmt"),
        OwnRow("y", 0x2, OWN(m_bOverwrite), "overwrite output files"),
        OwnRow("n", 0x2, OWN(m_bNoOverwrite), "never overwrite output files"),
        FileRow("c", 0x8009, FIELD(codecNames), "codec name", "codec"),
        FileRow("codec", 0x8009, FIELD(codecNames), "codec name", "codec"),
        FileRow("pre", 0x8009, FIELD(presets), "preset name", "preset"),
        HandlerRow("map", 0x2005, OptMap, "set input stream mapping",
                   "[-]input_file_id[:stream_specifier][,sync_file_id[:stream_specifier]]"),
        HandlerRow("map_channel", 0x2005, OptMapChannel, "map an audio channel from one stream to another",
                   "file.stream.channel[:syncfile.syncstream]"),
        FileRow("map_metadata", 0x8009, FIELD(metadataMap), "set metadata information of outfile from infile",
                "outfile[,metadata]:infile[,metadata]"),
        FileRow("map_chapters", 0x4085, FIELD(chaptersInputFile), "set chapters mapping", "input_file_index"),
        FileRow("t", 0x14001, FIELD(recordingTime), "record or transcode this long", "duration"),
        FileRow("to", 0x14001, FIELD(stopTime), "record or transcode until this position", "time_stop"),
        FileRow("fs", 0x4401, FIELD(limitFilesize), "set the file size limit", "limit_size"),
        FileRow("ss", 0x14001, FIELD(startTime), "set the start time offset", "time_off"),
        FileRow("itsoffset", 0x14005, FIELD(inputTsOffset), "set the input timestamp offset", "time_off"),
        FileRow("itsscale", 0x28005, FIELD(tsScale), "set the input timestamp scale", "scale"),
        HandlerRow("timestamp", 0x2001, OptRecordingTimestamp, "set the recording timestamp", "time"),
        FileRow("metadata", 0x8009, FIELD(metadata), "add metadata", "string=string"),
        HandlerRow("dframes", 0x2005, OptDataFrames, "set the number of data frames to record", "number"),
        GlobalRow("benchmark", 0x6, GLOBAL(doBenchmark), "add timings for benchmarking"),
        GlobalRow("benchmark_all", 0x6, GLOBAL(doBenchmarkAll), "add timings for each step"),
        HandlerRow("progress", 0x5, ProgressOptionHandler, "write progress information", "url"),
        GlobalRow("stdin", 0x6, GLOBAL(stdinInteraction), "allow interaction on standard input"),
        HandlerRow("timelimit", 0x5, OptTimelimit, "set the CPU time limit", "limit"),
        GlobalRow("dump", 0x6, GLOBAL(doPktDump), "dump each input packet"),
        GlobalRow("hex", 0x6, GLOBAL(doHexDump), "dump packet payloads in hexadecimal too"),
        FileRow("re", 0x4006, FIELD(rateEmu), "read input at its native frame rate"),
        HandlerRow("target", 0x2001, OptTarget, "set the target file type",
                   "type (\"vcd\", \"svcd\", \"dvd\", \"dv\", \"dv50\", with an optional \"pal-\", \"ntsc-\" or "
                   "\"film-\" prefix)"),
        HandlerRow("vsync", 0x5, OptVsync, "video sync method", ""),
        GlobalRow("async", 0x85, GLOBAL(audioSyncMethod), "audio sync method", ""),
        GlobalRow("adrift_threshold", 0x105, GLOBAL(audioDriftThreshold), "audio drift threshold", "threshold"),
        GlobalRow("copyts", 0x6, GLOBAL(copyTs), "copy timestamps"),
        GlobalRow("copytb", 0x85, GLOBAL(copyTb), "copy the input time base when copying streams", "mode"),
        FileRow("shortest", 0x4006, FIELD(shortest), "end when the shortest input ends"),
        GlobalRow("dts_delta_threshold", 0x105, GLOBAL(dtsDeltaThreshold), "timestamp discontinuity threshold",
                  "threshold"),
        GlobalRow("dts_error_threshold", 0x105, GLOBAL(dtsErrorThreshold), "timestamp error threshold",
                  "threshold"),
        GlobalRow("xerror", 0x6, GLOBAL(exitOnError), "stop on the first error"),
        FileRow("copyinkf", 0x8006, FIELD(copyInitialNonkeyframes), "copy initial non-key frames"),
        FileRow("copypriorss", 0x8085, FIELD(copyPriorStart), "copy frames before the start time"),
        FileRow("frames", 0x8401, FIELD(maxFrames), "set the number of frames to record", "number"),
        FileRow("tag", 0x800d, FIELD(codecTags), "force the codec tag", "fourcc/tag"),
        FileRow("q", 0x28005, FIELD(qscale), "use a fixed quality scale", "q"),
        HandlerRow("qscale", 0x2005, OptQscale, "use a fixed quality scale", "q"),
        HandlerRow("profile", 0x2005, OptProfile, "set the profile", "profile"),
        FileRow("filter", 0x8009, FIELD(filters), "set the stream's filter graph", "filter_graph"),
        FileRow("reinit_filter", 0x8081, FIELD(reinitFilters), "reinitialise the filter graph on input changes"),
        HandlerRow("filter_complex", 0x5, OptFilterComplex, "create a complex filter graph", "graph_description"),
        GlobalRow("stats", 0x2, GLOBAL(printStats), "print the progress report while encoding"),
        HandlerRow("attach", 0x2005, OptAttach, "add an attachment to the output file", "filename"),
        FileRow("dump_attachment", 0x800d, FIELD(dumpAttachment), "extract an attachment into a file", "filename"),
        GlobalRow("debug_ts", 0x6, GLOBAL(debugTs), "print timestamp debugging information"),
        HandlerRow("vframes", 0x2011, OptVideoFrames, "set the number of video frames to record", "number"),
        FileRow("r", 0x8019, FIELD(frameRates), "set the frame rate", "rate"),
        FileRow("s", 0x8219, FIELD(frameSizes), "set the frame size", "size"),
        FileRow("aspect", 0x8019, FIELD(frameAspectRatios), "set the aspect ratio", "aspect"),
        FileRow("pix_fmt", 0x801d, FIELD(framePixFmts), "set the pixel format", "format"),
        GlobalRow("bits_per_raw_sample", 0x91, GLOBAL(frameBitsPerRawSample), "set the bits per raw sample",
                  "number"),
        OwnRow("intra", 0x16, OWN(m_bIntraOnly), "use only intra frames"),
        FileRow("vn", 0x4012, FIELD(videoDisable), "disable video"),
        OwnRow("vdt", 0x95, OWN(m_nVideoDiscard), "discard threshold", "n"),
        FileRow("rc_override", 0x801d, FIELD(rcOverrides), "rate control override for parts of the stream",
                "override"),
        HandlerRow("vcodec", 0x2011, OptVideoCodec, "force the video codec ('copy' copies the stream)", "codec"),
        HandlerRow("sameq", 0x14, OptSameq, "removed option"),
        HandlerRow("same_quant", 0x14, OptSameq, "removed option"),
        HandlerRow("timecode", 0x2011, OptTimecode, "set the initial timecode", "hh:mm:ss[:;.]ff"),
        FileRow("pass", 0x8091, FIELD(passes), "select the pass number (1 to 3)", "n"),
        FileRow("passlogfile", 0x801d, FIELD(passLogFiles), "file name prefix of the two-pass log", "prefix"),
        HandlerRow("deinterlace", 0x14, OptDeinterlace, "deinterlace pictures"),
        OwnRow("psnr", 0x16, OWN(m_bDoPsnr), "compute the PSNR of the coded frames"),
        HandlerRow("vstats", 0x14, OptVstats, "dump video coding statistics to a file"),
        HandlerRow("vstats_file", 0x15, OptVstatsFile, "dump video coding statistics to this file", "file"),
        HandlerRow("vf", 0x2011, OptVideoFilters, "set the video filters", "filter_graph"),
        FileRow("intra_matrix", 0x801d, FIELD(intraMatrices), "set the intra matrix coefficients", "matrix"),
        FileRow("inter_matrix", 0x801d, FIELD(interMatrices), "set the inter matrix coefficients", "matrix"),
        FileRow("top", 0x8095, FIELD(topFieldFirst), "top field first (1) or bottom field first (0)", ""),
        OwnRow("dc", 0x95, OWN(m_nIntraDcPrecision), "intra DC precision", "precision"),
        HandlerRow("vtag", 0x2015, OptTypedAlias, "force the video tag", "fourcc/tag"),
        GlobalRow("qphist", 0x16, GLOBAL(qpHist), "show the QP histogram"),
        FileRow("force_fps", 0x8016, FIELD(forceFps), "keep the frame rate that was set"),
        HandlerRow("streamid", 0x2015, OptStreamId, "set the stream id of an output stream", "streamIndex:value"),
        FileRow("force_key_frames", 0x801d, FIELD(forcedKeyFrames), "force key frames at these times",
                "timestamps"),
        HandlerRow("b", 0x2011, OptBitrate, "video bit rate (use -b:v)", "bitrate"),
        HandlerRow("aframes", 0x2021, OptAudioFrames, "set the number of audio frames to record", "number"),
        HandlerRow("aq", 0x2021, OptAudioQuality, "set the audio quality", "quality"),
        FileRow("ar", 0x80a1, FIELD(audioSampleRates), "set the audio sample rate (in Hz)", "rate"),
        FileRow("ac", 0x80a1, FIELD(audioChannels), "set the number of audio channels", "channels"),
        FileRow("an", 0x4022, FIELD(audioDisable), "disable audio"),
        HandlerRow("acodec", 0x2021, OptAudioCodec, "force the audio codec ('copy' copies the stream)", "codec"),
        HandlerRow("atag", 0x2025, OptTypedAlias, "force the audio tag", "fourcc/tag"),
        GlobalRow("vol", 0xa1, GLOBAL(audioVolume), "change the audio volume (256 = normal)", "volume"),
        FileRow("sample_fmt", 0x802d, FIELD(sampleFmts), "set the sample format", "format"),
        HandlerRow("channel_layout", 0x2025, OptChannelLayout, "set the channel layout", "layout"),
        HandlerRow("af", 0x2021, OptAudioFilters, "set the audio filters", "filter_graph"),
        FileRow("guess_layout_max", 0x80a5, FIELD(guessLayoutMax),
                "guess the channel layout only up to this many channels", ""),
        FileRow("sn", 0x4202, FIELD(subtitleDisable), "disable subtitles"),
        HandlerRow("scodec", 0x2201, OptSubtitleCodec, "force the subtitle codec ('copy' copies the stream)",
                   "codec"),
        HandlerRow("stag", 0x2205, OptTypedAlias, "force the subtitle tag", "fourcc/tag"),
        FileRow("fix_sub_duration", 0x8206, FIELD(fixSubDuration), "fix the durations of subtitles"),
        HandlerRow("vc", 0x15, OptVideoChannel, "set the video grab channel (deprecated)", "channel"),
        HandlerRow("tvstd", 0x15, OptVideoStandard, "set the television standard (deprecated)", "standard"),
        OwnRow("isync", 0x6, OWN(m_nInputSync), "this option is ignored"),
        FileRow("muxdelay", 0x4105, FIELD(muxMaxDelay), "set the maximum demux-decode delay", "seconds"),
        FileRow("muxpreload", 0x4105, FIELD(muxPreload), "set the initial demux-decode delay", "seconds"),
        FileRow("bsf", 0x800d, FIELD(bitstreamFilters), "set bitstream filters", "bitstream_filters"),
        HandlerRow("absf", 0x2025, OptTypedAlias, "set audio bitstream filters (deprecated)", "bitstream_filters"),
        HandlerRow("vbsf", 0x2015, OptTypedAlias, "set video bitstream filters (deprecated)", "bitstream_filters"),
        HandlerRow("apre", 0x2025, OptPreset, "set the audio options to this preset", "preset"),
        HandlerRow("vpre", 0x2015, OptPreset, "set the video options to this preset", "preset"),
        HandlerRow("spre", 0x2205, OptPreset, "set the subtitle options to this preset", "preset"),
        HandlerRow("fpre", 0x2005, OptPreset, "set the options from this preset file", "filename"),
        HandlerRow("dcodec", 0x3005, OptDataCodec, "force the data codec ('copy' copies the stream)", "codec"),
        FileRow("dn", 0x4012, FIELD(dataDisable), "disable data"),
    };
    return rows;
}

// A zeroed row has two uses: it closes each table, and it clears a row before its fields are set,
// so that fields not mentioned are null or 0.
OptionEntry EndRow()
{
    OptionEntry row{};
    return row;
}

} // namespace

// Fills three tables: the main one from MainRows, a short one with the logging options, and the
// common one with information and process-wide options. The engine is kept as a reference and must
// outlive this object.
CFFmpegOpt::CFFmpegOpt(CFFMpeg& engine) : m_engine(engine)
{
    const RowSpec* rows = MainRows();
    for (int i = 0; i < kMainOptionCount; ++i) {
        OptionEntry& row = m_mainTable[i];
        row = EndRow();
        row.name = rows[i].name;
        row.flags = rows[i].flags;
        row.help = rows[i].help;
        row.argName = rows[i].argName;
        switch (rows[i].bind) {
        case Bind::Handler:
            row.target.handler = rows[i].handler;
            break;
        case Bind::File:
            row.target.field = rows[i].field;
            break;
        case Bind::Own:
            // The address lies inside this very object. A copied CFFmpegOpt would have rows that
            // still write into the one it was copied from.
            row.target.address = rows[i].own(*this);
            break;
        case Bind::Global:
            row.target.address = nullptr; // bound by BindGlobals
            break;
        }
    }
    // The table needs one element more than kMainOptionCount for this closing row. The common
    // table is built the same way.
    m_mainTable[kMainOptionCount] = EndRow();

    m_logTable[0] = EndRow();
    m_logTable[0].name = "loglevel";
    m_logTable[0].flags = HasArg;
    m_logTable[0].target.handler = OptLogLevel;
    m_logTable[0].help = "set the logging level";
    m_logTable[0].argName = "loglevel";
    // Copied after the first row is complete, so "v" shares its handler, flags and help text.
    m_logTable[1] = m_logTable[0];
    m_logTable[1].name = "v";
    // The flags stay 0 here, so "report" takes no argument, unlike the two rows before it.
    m_logTable[2] = EndRow();
    m_logTable[2].name = "report";
    m_logTable[2].target.handler = ReportOptionHandler;
    m_logTable[2].help = "write a report file";
    m_logTable[3] = EndRow();

    // Smaller than RowSpec because each common option is a handler and needs no binding.
    struct CommonRow {
        const char* name;
        int flags;
        OptionHandler handler;
        const char* help;
        const char* argName;
    };
    // The "-help" row has a dash in its name, which is what remains of "--help" once one dash is
    // taken off. Handlers marked Exit print information instead of changing a setting.
    static const CommonRow common[kCommonOptionCount] = {
        {"L", Exit, ShowLicense, "show license", nullptr},
        {"h", Exit, ShowHelp, "show help", "topic"},
        {"?", Exit, ShowHelp, "show help", "topic"},
        {"help", Exit, ShowHelp, "show help", "topic"},
        {"-help", Exit, ShowHelp, "show help", "topic"},
        {"version", Exit, ShowVersion, "show version", nullptr},
        {"formats", Exit, ShowFormats, "show available formats", nullptr},
        {"codecs", Exit, ShowCodecs, "show available codecs", nullptr},
        {"decoders", Exit, ShowDecoders, "show available decoders", nullptr},
        {"encoders", Exit, ShowEncoders, "show available encoders", nullptr},
        {"bsfs", Exit, ShowBitstreamFilters, "show available bit stream filters", nullptr},
        {"protocols", Exit, ShowProtocols, "show available protocols", nullptr},
        {"filters", Exit, ShowFilters, "show available filters", nullptr},
        {"pix_fmts", Exit, ShowPixelFormats, "show available pixel formats", nullptr},
        {"layouts", Exit, ShowChannelLayouts, "show standard channel layouts", nullptr},
        {"sample_fmts", Exit, ShowSampleFormats, "show available audio sample formats", nullptr},
        {"loglevel", HasArg, OptLogLevel, "set the logging level", "loglevel"},
        {"v", HasArg, OptLogLevel, "set the logging level", "loglevel"},
        {"max_alloc", HasArg, MaxAllocOptionHandler, "set maximum size of a single allocated block", "bytes"},
        {"report", 0, ReportOptionHandler, "generate a report", nullptr},
        {"cpuflags", HasArg | Expert, CpuFlagsOptionHandler, "force specific cpu flags", "flags"},
    };
    for (int i = 0; i < kCommonOptionCount; ++i) {
        OptionEntry& row = m_commonTable[i];
        row = EndRow();
        row.name = common[i].name;
        row.flags = common[i].flags;
        row.target.handler = common[i].handler;
        row.help = common[i].help;
        row.argName = common[i].argName;
    }
    m_commonTable[kCommonOptionCount] = EndRow();
}

CFFmpegOpt::~CFFmpegOpt() = default;

// Points the global rows at the given object. It must run again when another EngineGlobals takes
// over, as the old addresses would still be written to.
void CFFmpegOpt::BindGlobals(EngineGlobals* globals)
{
    const RowSpec* rows = MainRows();
    for (int i = 0; i < kMainOptionCount; ++i) {
        // The same index is used on both sides, so the main table has to keep the order of
        // MainRows.
        if (rows[i].bind == Bind::Global)
            m_mainTable[i].target.address = rows[i].global(*globals);
    }
}

// Puts the option values back to their defaults and binds the table to this object. The lists of
// input files and filter graphs are not touched, so clearing those is up to the caller.
void CFFmpegOpt::ResetGlobals(EngineGlobals* globals)
{
    EngineGlobals& g = *globals;
    BindGlobals(globals);
    g.optionTable = MainTable();
    g.vstatsFileName.reset();
    g.audioDriftThreshold = 0.1f;
    g.dtsDeltaThreshold = 10;
    // 108000, far above the delta threshold of 10.
    g.dtsErrorThreshold = 3600 * 30;
    // 256 stands for unchanged volume, as the help text of -vol says.
    g.audioVolume = 256;
    g.audioSyncMethod = 0;
    // OptVsync tests for this -1, so another default would keep it from reading a number.
    g.videoSyncMethod = -1;
    g.doBenchmark = 0;
    g.doBenchmarkAll = 0;
    g.doDeinterlace = 0;
    g.doHexDump = 0;
    g.doPktDump = 0;
    g.copyTs = 0;
    g.copyTb = -1;
    g.debugTs = 0;
    g.exitOnError = 0;
    // Neither 0 nor 1, so it can be told apart from an explicit choice.
    g.printStats = -1;
    g.qpHist = 0;
    g.stdinInteraction = 1;
    g.frameBitsPerRawSample = 0;
}

// Call it before the options of a group are parsed, because it drops whatever the object held.
// That includes the group pointer, which must be set again before a handler writes codec or format
// options through it.
void InitFileOptions(FileOptions& options, bool isInput, CFFmpegOpt& opt)
{
    options = FileOptions();
    // INT64_MAX means that nothing is carried. Otherwise the output starts with the time left by
    // the input freed last, and a -t of its own, parsed afterwards, replaces it.
    if (!isInput && opt.m_nCarriedRecordingTime != INT64_MAX) {
        opt.Engine().Log(AV_LOG_WARNING, "-t is not an input option, keeping it for the next output; consider "
                                         "fixing your command line.\n");
        options.recordingTime = opt.m_nCarriedRecordingTime;
    }
}

void FreeFileOptions(FileOptions& options, bool isInput, CFFmpegOpt& opt)
{
    // Has to be read before the reset below. An input leaves its recording time for the next
    // output, overwriting what an earlier input left. Freeing an output clears it, so a second
    // output does not inherit it.
    opt.m_nCarriedRecordingTime = isInput ? options.recordingTime : INT64_MAX;
    options = FileOptions();
}

// Finds the value that applies to one stream; the last match wins. For "-c copy -c:v x" a video
// stream matches both and gets x, while an audio stream gets copy. Null means that no value
// applies. The result points into the list, so it is good only while the list stays unchanged.
const SpecifiedValue* MatchPerStreamOption(CFFMpeg& engine, const SpecifiedValueList& values, AVFormatContext* s,
                                           AVStream* st)
{
    const SpecifiedValue* result = nullptr;
    for (const SpecifiedValue& value : values) {
        int ret = engine.CmdUtils().MatchStreamSpecifier(s, st, value.specifier.c_str());
        if (ret > 0)
            result = &value;
        else if (ret < 0)
            engine.FatalExit(1);
    }
    return result;
}

void ShowUsage(CFFMpeg& engine)
{
    // The program name in the next line comes from the globals, so it must be stored there before
    // this is called.
    engine.Log(AV_LOG_INFO, "Hyper fast Audio and Video encoder\n");
    engine.Log(AV_LOG_INFO, "usage: %s [options] [[infile options] -i infile]... {[outfile options] outfile}...\n",
               engine.Globals().programName.c_str());
    engine.Log(AV_LOG_INFO, "\n");
}
