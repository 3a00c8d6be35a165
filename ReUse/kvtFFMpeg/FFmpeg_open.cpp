/*
 * Turns parsed command-line option groups into open FFmpeg inputs and outputs, recorded as raw
 * pointers in the engine's global lists. Splitting the arguments comes first, then the global
 * options, then inputs, then outputs, because outputs pick their source streams from the inputs
 * already listed. Opening an input registers its streams as discarded; creating an output stream
 * from one switches it on again. A file's index is the length of its list while its streams are
 * being built, so the file record is appended after them. The code relies on Fatal and FatalExit
 * not returning, since the lines after them use the value just tested.
 */
#include "FFmpeg_open.h"

#include "DeviceInput.h"
#include "EngineInternal.h"
#include "FFMpeg.h"
#include "FFmpeg_decode.h"
#include "Platform/Kernel/HeldInt.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// The position of each entry must agree with the enum below, because the groups found by the
// splitter are later picked by those constants. The splitter calls also pass the length as a
// literal 2, so a new kind has to be added in all of these places.
const OptionGroupKind kGroupKinds[] = {
    {"output file", nullptr},
    {"input file", "i"},
};
enum { GroupOutput = 0, GroupInput = 1 };

// OpenFilesOfGroup calls inputs and both output variants through this one signature. A negative
// result stops the run of files and is passed up as an AVERROR code.
typedef int (*FileOpener)(FileOptions& o, const char* fileName, CFFmpegOpt& opt, CFFMpeg& engine);

bool StartsWith(const char* text, const char* prefix)
{
    // Compares just as many characters as the prefix has, so an empty prefix matches any text, and
    // a text shorter than the prefix fails at its terminator.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A codec tag given as a number, or as up to four characters (little-endian).
unsigned ParseCodecTag(const std::string& text)
{
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. The whole text must be
    // consumed to count as a number, so a tag made of digits alone is read as a number and not as
    // characters.
    char* next = nullptr;
    unsigned long tag = std::strtoul(text.c_str(), &next, 0);
    if (*next) {
        // The partial number is thrown away before the characters are packed. "avc1" gives 0x61,
        // 0x76, 0x63 and 0x31 from the lowest byte up, which is 0x31637661. Characters past the
        // fourth are ignored, and the cast to unsigned char keeps bytes above 127 from spreading
        // their sign into the higher bits.
        tag = 0;
        for (size_t i = 0; i < 4 && i < text.size(); ++i)
            tag |= static_cast<unsigned long>(static_cast<unsigned char>(text[i])) << (8 * i);
    }
    return static_cast<unsigned>(tag);
}

// Returns a codec of the wanted media type or ends the run, so callers use the result without a
// null test.
const AVCodec* FindCodecOrExit(CFFMpeg& engine, const char* name, AVMediaType type, bool encoder)
{
    const FFApi& api = engine.Api();
    const char* kind = encoder ? "encoder" : "decoder";
    const AVCodec* codec = encoder ? api.avcodec_find_encoder_by_name(name) : api.avcodec_find_decoder_by_name(name);
    if (!codec) {
        // The name may be that of a coding format and not of one implementation. The descriptor
        // then gives the codec id, and whichever implementation the library returns first for that
        // id is taken.
        if (const AVCodecDescriptor* desc = api.avcodec_descriptor_get_by_name(name)) {
            codec = encoder ? api.avcodec_find_encoder(desc->id) : api.avcodec_find_decoder(desc->id);
            if (codec)
                engine.Log(AV_LOG_VERBOSE, "Matched %s '%s' for codec '%s'.\n", kind, codec->name, desc->name);
        }
    }
    if (!codec)
        engine.Fatal("Unknown %s '%s'\n", kind, name);
    // A codec found by name can still be for another medium, for example an audio codec requested
    // for a video stream.
    if (codec->type != type)
        engine.Fatal("Invalid %s type '%s'\n", kind, name);
    return codec;
}

// A decoder forced by the user also rewrites codec_id in the stream parameters, so later lookups
// by id agree with it. Without a forced name the lookup goes by the detected id and may return
// null, which callers must allow for. It runs twice per input stream: before probing and again
// when the stream is registered.
const AVCodec* ChooseDecoder(FileOptions& o, AVFormatContext* s, AVStream* st, CFFMpeg& engine)
{
    if (const SpecifiedValue* name = MatchPerStreamOption(engine, o.codecNames, s, st)) {
        const AVCodec* codec = FindCodecOrExit(engine, name->str.c_str(), st->codecpar->codec_type, false);
        st->codecpar->codec_id = codec->id;
        return codec;
    }
    return engine.Api().avcodec_find_decoder(st->codecpar->codec_id);
}

// Builds one record per stream of an opened input and appends it to the global list, in stream
// order. That order is what lets firstStreamIndex plus a stream number find the record later.
void AddInputStreams(FileOptions& o, AVFormatContext* ic, CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        AVCodecParameters* par = st->codecpar;
        auto record = std::make_unique<InputStreamRecord>();
        // The pointer is stored while the unique_ptr still owns the record, so a throwing
        // push_back frees it. After release the global list holds the one pointer to it.
        g.inputStreams.push_back(record.get());
        InputStreamRecord& ist = *record.release();
        ist.stream = st;
        // The file's own record is not in inputFiles yet, so the current size is the index it will
        // get.
        ist.fileIndex = static_cast<int>(g.inputFiles.size());
        // Streams start switched off, both in the record and in the demuxer. NewOutputStream
        // clears both marks when an output takes the stream, so unused streams cost no reading or
        // decoding.
        ist.discard = 1;
        st->discard = AVDISCARD_ALL;
        if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.tsScale, ic, st))
            ist.tsScale = v->dbl;
        // The tag is changed before the parameters are copied into the decoder context below, so
        // the context receives the new tag too.
        if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.codecTags, ic, st))
            par->codec_tag = ParseCodecTag(v->str);
        // This must come before the options are selected, because a forced decoder changes
        // par->codec_id, which the selection uses.
        ist.decoder = ChooseDecoder(o, ic, st, engine);
        ist.decoderOptions = engine.CmdUtils().SelectCodecOptions(o.group->codecOptions, par->codec_id, ic, st,
                                                                   ist.decoder);
        ist.reinitFilters = -1;
        ist.decoderContext = api.avcodec_alloc_context3(ist.decoder);
        // A failed allocation and a failed parameter copy are both reported as out of memory.
        if (!ist.decoderContext || api.avcodec_parameters_to_context(ist.decoderContext, par) < 0) {
            engine.CmdUtils().PrintErrorForFile(ic->url, AVERROR(ENOMEM));
            engine.FatalExit(1);
        }
        AVCodecContext* dec = ist.decoderContext;
        switch (par->codec_type) {
        case AVMEDIA_TYPE_VIDEO: {
            if (!ist.decoder)
                ist.decoder = api.avcodec_find_decoder(par->codec_id);
            ist.resampleWidth = dec->width;
            ist.resampleHeight = dec->height;
            ist.resamplePixFmt = dec->pix_fmt;
            const SpecifiedValue* top = MatchPerStreamOption(engine, o.topFieldFirst, ic, st);
            // -1 stands for no choice by the user, which keeps it apart from an explicit 0.
            ist.topFieldFirst = top ? top->i : -1;
            break;
        }
        case AVMEDIA_TYPE_AUDIO: {
            const SpecifiedValue* max = MatchPerStreamOption(engine, o.guessLayoutMax, ic, st);
            // Without the option there is no upper bound on the number of channels for which a
            // layout may be guessed.
            ist.guessLayoutMax = max ? max->i : INT_MAX;
            // The guess runs before the resample fields are filled, so they record the decoder
            // context as it stands afterwards.
            engine.GuessInputChannelLayout(ist);
            ist.resampleSampleFmt = dec->sample_fmt;
            ist.resampleSampleRate = dec->sample_rate;
            ist.resampleChannels = dec->ch_layout.nb_channels;
            // The mask is a member of a union that has meaning for the native channel order. For
            // other orders 0 is stored, and the channel count above is what remains.
            ist.resampleChannelLayout =
                dec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? dec->ch_layout.u.mask : 0;
            break;
        }
        case AVMEDIA_TYPE_DATA:
        case AVMEDIA_TYPE_SUBTITLE: {
            if (!ist.decoder)
                ist.decoder = api.avcodec_find_decoder(par->codec_id);
            const SpecifiedValue* fix = MatchPerStreamOption(engine, o.fixSubDuration, ic, st);
            ist.fixSubDuration = fix ? fix->i : 0;
            break;
        }
        default:
            break;
        }
    }
}

// Writes the extradata of one input stream to a file. The name comes from the option value first
// and from the stream's "filename" tag second; with neither the run ends.
void DumpAttachment(AVStream* st, const std::string& target, CFFmpegOpt& opt, CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    const int fileIndex = static_cast<int>(g.inputFiles.size());
    // A stream without extradata is skipped with a warning, so the other streams matched by the
    // same option are still dumped.
    if (!st->codecpar->extradata_size) {
        engine.Log(AV_LOG_WARNING, "No extradata to dump in stream #%d:%d.\n", fileIndex, st->index);
        return;
    }
    std::string name = target;
    if (name.empty()) {
        if (const AVDictionaryEntry* tag = api.av_dict_get(st->metadata, "filename", nullptr, 0))
            name = tag->value;
    }
    if (name.empty())
        engine.Fatal("No filename specified and no 'filename' tagin stream #%d:%d.\n", fileIndex, st->index);
    // The question has to come before avio_open2, because opening a local file for writing
    // truncates it.
    ConfirmOverwrite(name.c_str(), opt, engine);
    AVIOContext* out = nullptr;
    if (api.avio_open2(&out, EngineFilePath(name.c_str()).c_str(), AVIO_FLAG_WRITE, &g.interruptCallback, nullptr) < 0)
        engine.Fatal("Could not open file %s for writing.\n", name.c_str());
    api.avio_write(out, st->codecpar->extradata, st->codecpar->extradata_size);
    api.avio_flush(out);
    api.avio_closep(&out);
}

// Opens and probes one input, seeks to its start time, then registers its streams and finally the
// file. Failures end the run through the engine, so the function itself returns nothing but 0.
int OpenInputFile(FileOptions& o, const char* fileName, CFFmpegOpt& opt, CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    CFFCmdUtils& utils = engine.CmdUtils();

    std::string name = fileName;
    const AVInputFormat* format = nullptr;
    if (o.format) {
        // Works on a copy because MapDeviceInput may rewrite both the format name and the file
        // name. The error message below still quotes the format as the user gave it.
        std::string formatName = *o.format;
        std::string error;
        if (!MapDeviceInput(api, formatName, name, error))
            engine.Fatal("%s\n", error.c_str());
        format = api.av_find_input_format(formatName.c_str());
        if (!format)
            engine.Fatal("Unknown input format: '%s'\n", o.format->c_str());
    }
    // A single dash means standard input. It is rewritten first, so the test that follows covers
    // it as well as an explicit "pipe:" name.
    if (name == "-")
        name = "pipe:";
    // Standard input now carries media data, so it can no longer carry answers from the user.
    // ConfirmOverwrite reads this flag and ends the run where it would otherwise ask.
    if (StartsWith(name.c_str(), "pipe:") || name == "/dev/stdin")
        g.stdinInteraction = 0;
    // Formats marked AVFMT_NOFILE, such as capture devices, take names that are not paths, so path
    // mapping is skipped for them.
    if (!format || !(format->flags & AVFMT_NOFILE))
        name = EngineFilePath(name.c_str());

    // The context is allocated by hand, and not by avformat_open_input, so that flags and the
    // interrupt callback are in place before the first read.
    AVFormatContext* ic = api.avformat_alloc_context();
    if (!ic) {
        utils.PrintErrorForFile(fileName, AVERROR(ENOMEM));
        engine.FatalExit(1);
    }
    // The guard holds ic by reference on purpose. avformat_open_input frees the context and sets
    // the pointer to null when it fails, and closing a null context does nothing, so there is no
    // double free.
    ScopeExit closeInput([&] { api.avformat_close_input(&ic); });

    // Demuxer options from the last value of each option.
    AVDictionary** formatOptions = &o.group->formatOptions;
    // Shared by the two numeric options below; av_dict_set copies the text, so the buffer can be
    // reused at once.
    char number[32];
    if (!o.audioSampleRates.empty()) {
        std::snprintf(number, sizeof(number), "%d", o.audioSampleRates.back().i);
        api.av_dict_set(formatOptions, "sample_rate", number, 0);
    }
    // Asks whether the chosen demuxer declares an option, using its class alone because no
    // instance exists yet; that is what the fake-object flag permits. With no explicit input
    // format the answer is false, so "channels" and "framerate" are then not passed on.
    auto demuxerHas = [&](const char* option) {
        return format && format->priv_class &&
               api.av_opt_find(const_cast<AVClass**>(&format->priv_class), option, nullptr, 0,
                               AV_OPT_SEARCH_FAKE_OBJ);
    };
    if (!o.audioChannels.empty() && demuxerHas("channels")) {
        std::snprintf(number, sizeof(number), "%d", o.audioChannels.back().i);
        api.av_dict_set(formatOptions, "channels", number, 0);
    }
    if (!o.frameRates.empty() && demuxerHas("framerate"))
        api.av_dict_set(formatOptions, "framerate", o.frameRates.back().str.c_str(), 0);
    if (!o.frameSizes.empty())
        api.av_dict_set(formatOptions, "video_size", o.frameSizes.back().str.c_str(), 0);
    if (!o.framePixFmts.empty())
        api.av_dict_set(formatOptions, "pixel_format", o.framePixFmts.back().str.c_str(), 0);

    // Lets a read return "try again" instead of waiting when a demuxer supports that, so one slow
    // input need not hold up others.
    ic->flags |= AVFMT_FLAG_NONBLOCK;
    // Its reads answer the run's Stop as well as the signals.
    ic->interrupt_callback = AVIOInterruptCB{InputInterruptCallback, &engine};
    // The call removes the options it recognised and leaves the rest in the dictionary. What
    // remains was known to neither the demuxer nor the protocol and is handed to
    // CheckNoOptionsLeft.
    int ret = api.avformat_open_input(&ic, name.c_str(), format, formatOptions);
    if (ret < 0) {
        utils.PrintErrorForFile(fileName, ret);
        engine.FatalExit(1);
    }
    engine.CheckNoOptionsLeft(*formatOptions);

    // Called for its side effect, with the result dropped: a forced decoder puts its codec_id into
    // the stream parameters before avformat_find_stream_info uses them.
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        ChooseDecoder(o, ic, ic->streams[i], engine);

    // The probe takes an array with one dictionary per stream, not a single one. The guard frees
    // each on leaving the function, including whatever entries the probe did not consume.
    std::vector<AVDictionary*> probeOptions = utils.MakeStreamInfoOptions(ic, o.group->codecOptions);
    ScopeExit freeProbeOptions([&] {
        for (AVDictionary*& options : probeOptions)
            api.av_dict_free(&options);
    });
    ret = api.avformat_find_stream_info(ic, probeOptions.empty() ? nullptr : probeOptions.data());
    if (ret < 0)
        engine.Fatal("%s: could not find codec parameters\n", fileName);

    // Start position in microseconds on the file's own clock. With a start option of 10 s and a
    // file whose clock begins at 1.4 s this is 10000000 + 1400000 = 11400000. Unless timestamps
    // are kept, the offset stored below is then -11400000 plus any user offset, so a packet
    // stamped 11.4 s lands at 0.
    int64_t timestamp = o.startTime;
    if (ic->start_time != AV_NOPTS_VALUE)
        timestamp += ic->start_time;
    if (o.startTime != 0) {
        // Stream -1 makes the units microseconds. The range runs from INT64_MIN up to the target,
        // so the seek may land earlier than asked but not later. A failed seek is a warning, and
        // reading goes on from the current position.
        ret = api.avformat_seek_file(ic, -1, INT64_MIN, timestamp, timestamp, 0);
        if (ret < 0)
            engine.Log(AV_LOG_WARNING, "%s: could not seek to position %0.3f\n", fileName,
                       static_cast<double>(timestamp) / AV_TIME_BASE);
    }

    // Taken before the streams are appended, so it is the global index of this file's stream 0.
    const int firstStream = static_cast<int>(g.inputStreams.size());
    AddInputStreams(o, ic, engine);
    api.av_dump_format(ic, static_cast<int>(g.inputFiles.size()), fileName, 0);

    auto record = std::make_unique<InputFileRecord>();
    record->context = ic;
    record->firstStreamIndex = firstStream;
    // Timestamps count from the chosen start of the file, unless -copyts
    // keeps them as they are.
    record->tsOffset = o.inputTsOffset - (g.copyTs ? 0 : timestamp);
    record->streamCount = static_cast<int>(ic->nb_streams);
    record->rateEmu = o.rateEmu;
    // Appending the file comes after AddInputStreams and the dump, which both use the old list
    // size as this file's index.
    g.inputFiles.push_back(record.get());
    record.release();
    // From here the file record owns the demuxer context. Dismissing earlier would leak it on a
    // failure, and not dismissing would close a context that is still listed.
    closeInput.Dismiss();

    for (const SpecifiedValue& dump : o.dumpAttachment) {
        for (unsigned i = 0; i < ic->nb_streams; ++i) {
            if (utils.MatchStreamSpecifier(ic, ic->streams[i], dump.specifier.c_str()) == 1)
                DumpAttachment(ic->streams[i], dump.str, opt, engine);
        }
    }
    return 0;
}

// The next line of a preset file without its leading blanks and its line
// end, or null at the end of the file.
char* ReadPresetLine(FILE* file, char* line, int size)
{
    // The returned pointer lies inside the caller's buffer, past the skipped blanks, so it is
    // valid until the next line is read into that buffer.
    if (!std::fgets(line, size, file))
        return nullptr;
    char* start = line;
    while (*start == ' ' || *start == '\t')
        ++start;
    // Cuts at the first carriage return or line feed, which handles both line-end styles. If the
    // last line has no end, strcspn stops at the terminator and nothing changes.
    start[std::strcspn(start, "\r\n")] = 0;
    return start;
}

// Reads key=value lines of an encoder preset into the options (existing keys kept).
void ReadEncoderPreset(FILE* file, AVDictionary** options, CFFMpeg& engine)
{
    // Keys already present win, so options from the command line beat the preset, and the first of
    // two equal keys in the file beats the second.
    char line[1000];
    while (char* start = ReadPresetLine(file, line, sizeof(line))) {
        // Blank lines and lines whose first visible character is # carry no option.
        if (!*start || *start == '#')
            continue;
        // The split is at the first equals sign, so "params=a=1" gives the key "params" and the
        // value "a=1". Blanks around the sign stay part of the key or the value.
        char* equals = std::strchr(start, '=');
        if (!equals)
            engine.Fatal("Invalid line found in the preset file.\n");
        *equals = 0;
        engine.Api().av_dict_set(options, start, equals + 1, AV_DICT_DONT_OVERWRITE);
    }
}

// Tries the data directory first, then the home directory, and in each the encoder's own file
// before the general one. For preset "fast" and encoder "libx264" under HOME=/home/u the tries are
// /home/u/.avconv/libx264-fast.avpreset and then /home/u/.avconv/fast.avpreset. The caller closes
// the file; null means none could be opened.
FILE* OpenStreamPresetFile(const char* preset, const char* encoderName)
{
    // Pairs an environment variable's value with the folder below it. The value is null when the
    // variable is unset, and the loop then skips that base.
    struct Base {
        const char* value;
        const char* middle;
    } bases[] = {{std::getenv("AVCONV_DATADIR"), ""}, {std::getenv("HOME"), "/.avconv"}};
    for (const Base& base : bases) {
        if (!base.value)
            continue;
        std::string prefix = std::string(base.value) + base.middle + "/";
        if (FILE* file = std::fopen((prefix + encoderName + "-" + preset + ".avpreset").c_str(), "r"))
            return file;
        if (FILE* file = std::fopen((prefix + preset + ".avpreset").c_str(), "r"))
            return file;
    }
    return nullptr;
}

// Settles between three cases: no codec option, where the output format and file name decide;
// "copy", where packets pass through unencoded; and a named encoder, which must exist and fit the
// media type. In the first case the encoder may be null, so NewOutputStream tests it before use.
void ChooseEncoder(FileOptions& o, AVFormatContext* s, OutputStreamRecord& ost, CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    const SpecifiedValue* name = MatchPerStreamOption(engine, o.codecNames, s, ost.stream);
    if (!name) {
        AVCodecID id = api.av_guess_codec(s->oformat, nullptr, s->url, nullptr, ost.mediaType);
        ost.stream->codecpar->codec_id = id;
        ost.encoder = api.avcodec_find_encoder(id);
    } else if (name->str == "copy") {
        ost.streamCopy = 1;
    } else {
        ost.encoder = FindCodecOrExit(engine, name->str.c_str(), ost.mediaType, true);
        ost.stream->codecpar->codec_id = ost.encoder->id;
    }
}

// Shared first step for every kind of output stream: adds it to the container, registers a record,
// chooses the encoder and applies options that do not depend on the media type. A source of -1, or
// one outside the input list, leaves the stream without an input to follow.
OutputStreamRecord* NewOutputStream(FileOptions& o, AVFormatContext* oc, AVMediaType type, int source,
                                    CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    CFFCmdUtils& utils = engine.CmdUtils();

    AVStream* st = api.avformat_new_stream(oc, nullptr);
    if (!st)
        engine.Fatal("Could not alloc stream.\n");
    // The stream was just appended to the container, so it is the last one. The user's list of
    // stream ids is matched by this position, and streams beyond its end keep the id they have.
    const int index = static_cast<int>(oc->nb_streams) - 1;
    if (index < static_cast<int>(o.streamIdMap.size()))
        st->id = o.streamIdMap[index];

    auto record = std::make_unique<OutputStreamRecord>();
    // As with input streams, the pointer is listed before release so that a throwing push_back
    // cannot leak the record.
    g.outputStreams.push_back(record.get());
    OutputStreamRecord& ost = *record.release();
    // The output file is appended after its streams are made, so the present size is its future
    // index.
    ost.fileIndex = static_cast<int>(g.outputFiles.size());
    ost.index = index;
    ost.stream = st;
    ost.mediaType = type;
    // Must be set before ChooseEncoder and the option lookups below, because a stream specifier
    // may select by media type.
    st->codecpar->codec_type = type;
    ChooseEncoder(o, oc, ost, engine);

    if (ost.encoder) {
        // The options are picked for the chosen encoder first and the preset is read into the same
        // dictionary afterwards. Since the preset does not overwrite, the command line has the
        // last word.
        ost.encoderOptions = utils.SelectCodecOptions(o.group->codecOptions, ost.encoder->id, oc, st, ost.encoder);
        const SpecifiedValue* preset = MatchPerStreamOption(engine, o.presets, oc, st);
        if (preset && !preset->str.empty()) {
            FILE* file = OpenStreamPresetFile(preset->str.c_str(), ost.encoder->name);
            if (!file)
                engine.Fatal("Preset %s specified for stream %d:%d, but could not be opened.\n",
                             preset->str.c_str(), ost.fileIndex, ost.index);
            ScopeExit closer([&] { std::fclose(file); });
            ReadEncoderPreset(file, &ost.encoderOptions, engine);
        }
    } else {
        // With stream copy, or when no encoder was found, there is no codec to filter by, so the
        // selection is made without one.
        ost.encoderOptions = utils.SelectCodecOptions(o.group->codecOptions, AV_CODEC_ID_NONE, oc, st, nullptr);
    }

    // Created even without an encoder: callers still set fields on it, and OpenOutput applies
    // codec flags to it for copied streams.
    ost.encoderContext = api.avcodec_alloc_context3(ost.encoder);
    if (!ost.encoderContext) {
        utils.PrintErrorForFile(oc->url, AVERROR(ENOMEM));
        engine.FatalExit(1);
    }
    AVCodecContext* enc = ost.encoderContext;
    enc->codec_type = type;

    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.maxFrames, oc, st))
        ost.maxFrames = v->i64;
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.copyPriorStart, oc, st))
        ost.copyPriorStart = v->i;
    // Splits the comma list and keeps the filters in the order given. In
    // "h264_mp4toannexb,dump_extra" the comma is at 16, so the second name starts at 17. The loop
    // condition admits a start equal to the size, so an empty list or a trailing comma yields an
    // empty name, which matches no filter and ends the run.
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.bitstreamFilters, oc, st)) {
        size_t start = 0;
        const std::string& list = v->str;
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            std::string filterName = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const AVBitStreamFilter* filter = api.av_bsf_get_by_name(filterName.c_str());
            if (!filter)
                engine.Fatal("Unknown bitstream filter %s\n", filterName.c_str());
            ost.bitstreamFilters.push_back(filter);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.codecTags, oc, st))
        enc->codec_tag = ParseCodecTag(v->str);
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.qscale, oc, st)) {
        // A negative quality leaves the encoder's rate control alone. Otherwise the value is
        // scaled to lambda units with FF_QP2LAMBDA, which is 118, so a quality of 5 becomes 590.
        if (v->dbl >= 0) {
            enc->flags |= AV_CODEC_FLAG_QSCALE;
            enc->global_quality = static_cast<int>(FF_QP2LAMBDA * v->dbl);
        }
    }
    // Some containers store the codec headers once for the whole file, and the encoder must then
    // export them instead of repeating them in the stream.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    if (o.group->swsOptions)
        api.av_opt_get_int(o.group->swsOptions, "sws_flags", 0, &ost.swsFlags);
    // The dictionaries are copied, not shared, because the group serves all streams of the file
    // while the entry added below belongs to this stream alone.
    api.av_dict_copy(&ost.swrOptions, o.group->swrOptions, 0);
    // 24-bit samples travel in a wider sample format, so the resampler has to be told how many
    // bits count.
    if (ost.encoder && api.av_get_exact_bits_per_sample(ost.encoder->id) == 24)
        api.av_dict_set(&ost.swrOptions, "output_sample_bits", "24", 0);
    api.av_dict_copy(&ost.resampleOptions, o.group->resampleOptions, 0);

    ost.sourceIndex = source;
    // Both bounds are tested because streams fed by a filter graph pass -1, and the mode without
    // inputs passes fixed numbers although the input list may be empty.
    if (source >= 0 && source < static_cast<int>(g.inputStreams.size())) {
        ost.syncInputStream = g.inputStreams[source];
        // Undoes the discard marks set by AddInputStreams; without this the demuxer would drop the
        // packets that this output needs.
        ost.syncInputStream->discard = 0;
        ost.syncInputStream->stream->discard = AVDISCARD_NONE;
    }
    return &ost;
}

// Fills 64 entries, so dest must have room for that many. atoi stops at the comma after each
// number. The check for the last entry comes before the comma search, so the 64th value needs no
// comma, and further values are ignored. With just 63 values no comma follows entry 62, and the
// run ends naming that coefficient.
void ParseMatrixCoefficients(uint16_t* dest, const std::string& text, CFFMpeg& engine)
{
    const char* p = text.c_str();
    for (int i = 0;; ++i) {
        dest[i] = static_cast<uint16_t>(std::atoi(p));
        if (i == 63)
            break;
        p = std::strchr(p, ',');
        if (!p)
            engine.Fatal("Syntax error in matrix \"%s\" at coeff %d\n", text.c_str(), i);
        ++p;
    }
}

OutputStreamRecord* NewSubtitleStream(FileOptions& o, AVFormatContext* oc, int source, CFFMpeg& engine)
{
    OutputStreamRecord* ost = NewOutputStream(o, oc, AVMEDIA_TYPE_SUBTITLE, source, engine);
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.copyInitialNonkeyframes, oc, ost->stream))
        ost->copyInitialNonkeyframes = v->i;
    // The frame size is an encoder setting, so it is ignored when the subtitles are copied.
    if (!ost->streamCopy) {
        if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.frameSizes, oc, ost->stream)) {
            AVCodecContext* enc = ost->encoderContext;
            if (engine.Api().av_parse_video_size(&enc->width, &enc->height, v->str.c_str()) < 0)
                engine.Fatal("Invalid frame size: %s.\n", v->str.c_str());
        }
    }
    return ost;
}

OutputStreamRecord* NewDataStream(FileOptions& o, AVFormatContext* oc, int source, CFFMpeg& engine)
{
    OutputStreamRecord* ost = NewOutputStream(o, oc, AVMEDIA_TYPE_DATA, source, engine);
    // There is no encoder path for data streams, so anything but an explicit "copy" ends the run.
    if (!ost->streamCopy)
        engine.Fatal("Data stream encoding not supported yet (only streamcopy)\n");
    return ost;
}

OutputStreamRecord* NewAttachmentStream(FileOptions& o, AVFormatContext* oc, int source, CFFMpeg& engine)
{
    OutputStreamRecord* ost = NewOutputStream(o, oc, AVMEDIA_TYPE_ATTACHMENT, source, engine);
    // Attachments are marked as copied whatever the codec option says. AddAttachments clears the
    // mark again for files it reads itself.
    ost->streamCopy = 1;
    return ost;
}

} // namespace

// Creates the output stream for one open end of a complex filter graph, links the two and connects
// the end. pendingInOut must not be null on entry. It is null afterwards, which is how
// TakeFilterOutputs and CreateMappedStreams know that the output is taken.
void InitOutputFilter(CFFMpeg& engine, OutputFilterRecord& output, FileOptions& o, AVFormatContext* oc)
{
    const FFApi& api = engine.Api();
    AVFilterInOut* pending = output.pendingInOut;
    OutputStreamRecord* ost = nullptr;
    switch (api.avfilter_pad_get_type(pending->filter_ctx->output_pads, pending->pad_idx)) {
    case AVMEDIA_TYPE_VIDEO:
        ost = NewVideoStream(o, oc, -1, engine);
        break;
    case AVMEDIA_TYPE_AUDIO:
        ost = NewAudioStream(o, oc, -1, engine);
        break;
    default:
        engine.Fatal("Only video and audio filters are supported currently.\n");
    }
    ost->sourceIndex = -1;
    // The links go both ways and must stand before ConfigureOutputFilter runs, because that call
    // receives the filter output and can reach the stream through it.
    ost->filter = &output;
    output.outputStream = ost;
    // A copied stream passes packets on undecoded, whereas a filter delivers decoded frames, so
    // the two cannot be combined.
    if (ost->streamCopy) {
        engine.Log(AV_LOG_ERROR,
                   "Streamcopy requested for output stream %d:%d, which is fed from a complex filtergraph. "
                   "Filtering and streamcopy cannot be used together.\n",
                   ost->fileIndex, ost->index);
        engine.FatalExit(1);
    }
    if (ConfigureOutputFilter(engine, *output.graph, output) < 0)
        engine.Fatal("Error configuring filter.\n");
    // Frees the entry and sets the field to null. It has to stay last, since pending still points
    // at the entry until then.
    api.avfilter_inout_free(&output.pendingInOut);
}

namespace {

// The unlabelled, unconnected outputs of the complex filter graphs.
void TakeFilterOutputs(FileOptions& o, AVFormatContext* oc, CFFMpeg& engine)
{
    // Each medium delivered by a graph is then disabled in the options, so that default selection
    // does not add a second stream of that kind from the inputs. The same flags make
    // CreateMappedStreams skip mapped input streams of that medium.
    const FFApi& api = engine.Api();
    for (FilterGraphRecord* graph : engine.Globals().filterGraphs) {
        for (OutputFilterRecord* output : graph->outputs) {
            AVFilterInOut* pending = output->pendingInOut;
            // An output with a label waits for a map option that names it; a null entry has
            // already been taken.
            if (!pending || pending->name)
                continue;
            switch (api.avfilter_pad_get_type(pending->filter_ctx->output_pads, pending->pad_idx)) {
            case AVMEDIA_TYPE_VIDEO:
                o.videoDisable = 1;
                break;
            case AVMEDIA_TYPE_AUDIO:
                o.audioDisable = 1;
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                o.subtitleDisable = 1;
                break;
            default:
                break;
            }
            InitOutputFilter(engine, *output, o, oc);
        }
    }
}

// Streams of an output without -map: the largest video, the audio with the
// most channels and the first subtitle of all inputs.
void SelectDefaultStreams(FileOptions& o, AVFormatContext* oc, CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    const AVOutputFormat* format = oc->oformat;
    // Works on the global list, so streams of all inputs compete, in the order in which the files
    // were opened.
    const int inputs = static_cast<int>(g.inputStreams.size());

    if (!o.videoDisable && format->video_codec != AV_CODEC_ID_NONE) {
        // Formats such as mp3 answer the query with this tag to say that their video streams can
        // be nothing but attached pictures. Ordinary video is then passed over.
        const bool picturesOnly = api.avformat_query_codec(format, format->video_codec, 0) == MKTAG('A', 'P', 'I', 'C');
        // Starting at 0 with a strict comparison means that a stream with unknown size is not
        // chosen and that the earlier of two equal ones wins.
        int64_t bestArea = 0;
        int best = -1;
        for (int i = 0; i < inputs; ++i) {
            AVStream* st = g.inputStreams[i]->stream;
            if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            const bool picture = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
            if (picturesOnly && !picture)
                continue;
            // A cover picture counts as area 1, so a 1920x1080 video with 2073600 wins over it
            // however large the picture is. The picture is still picked when there is nothing
            // else. The cast makes the product 64 bits wide.
            int64_t area = picture ? 1 : static_cast<int64_t>(st->codecpar->width) * st->codecpar->height;
            if (area > bestArea) {
                bestArea = area;
                best = i;
            }
        }
        if (best >= 0)
            NewVideoStream(o, oc, best, engine);
    }
    if (!o.audioDisable && format->audio_codec != AV_CODEC_ID_NONE) {
        // The same rule as for video: a stream with 0 known channels is not chosen, and of two
        // stereo streams the first is taken.
        int bestChannels = 0;
        int best = -1;
        for (int i = 0; i < inputs; ++i) {
            AVStream* st = g.inputStreams[i]->stream;
            if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
                continue;
            if (st->codecpar->ch_layout.nb_channels > bestChannels) {
                bestChannels = st->codecpar->ch_layout.nb_channels;
                best = i;
            }
        }
        if (best >= 0)
            NewAudioStream(o, oc, best, engine);
    }
    if (!o.subtitleDisable && format->subtitle_codec != AV_CODEC_ID_NONE) {
        for (int i = 0; i < inputs; ++i) {
            if (g.inputStreams[i]->stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
                NewSubtitleStream(o, oc, i, engine);
                break;
            }
        }
    }
}

// Output streams are created in the order of the map options, which therefore fixes their
// numbering in the file.
void CreateMappedStreams(FileOptions& o, AVFormatContext* oc, CFFMpeg& engine)
{
    EngineGlobals& g = engine.Globals();
    for (const StreamMapRecord& map : o.streamMaps) {
        if (map.disabled)
            continue;
        if (!map.linkLabel.empty()) {
            // The first output with the label is kept. Outputs already connected have a null
            // pendingInOut and no longer match, so one label can feed one output stream.
            OutputFilterRecord* found = nullptr;
            for (FilterGraphRecord* graph : g.filterGraphs) {
                for (OutputFilterRecord* output : graph->outputs) {
                    if (!found && output->pendingInOut && output->pendingInOut->name &&
                        map.linkLabel == output->pendingInOut->name)
                        found = output;
                }
            }
            if (!found)
                engine.Fatal("Output with label '%s' does not exist in any defined filter graph, or was already "
                             "used elsewhere.\n",
                             map.linkLabel.c_str());
            InitOutputFilter(engine, *found, o, oc);
            continue;
        }
        // Converts a file and stream number to a place in the global list: if file 1 starts at 3,
        // its stream 2 is entry 5. Both numbers must name an input stream that is already open.
        const int source = g.inputFiles[map.fileIndex]->firstStreamIndex + map.streamIndex;
        AVMediaType type = g.inputStreams[source]->stream->codecpar->codec_type;
        // A mapped stream of a disabled medium is dropped silently. Filter labels were handled
        // above and are not subject to this test.
        if ((o.videoDisable && type == AVMEDIA_TYPE_VIDEO) || (o.audioDisable && type == AVMEDIA_TYPE_AUDIO) ||
            (o.subtitleDisable && type == AVMEDIA_TYPE_SUBTITLE) || (o.dataDisable && type == AVMEDIA_TYPE_DATA))
            continue;
        switch (type) {
        case AVMEDIA_TYPE_VIDEO:
            NewVideoStream(o, oc, source, engine);
            break;
        case AVMEDIA_TYPE_AUDIO:
            NewAudioStream(o, oc, source, engine);
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            NewSubtitleStream(o, oc, source, engine);
            break;
        case AVMEDIA_TYPE_DATA:
            NewDataStream(o, oc, source, engine);
            break;
        case AVMEDIA_TYPE_ATTACHMENT:
            NewAttachmentStream(o, oc, source, engine);
            break;
        default:
            engine.Fatal("Cannot map stream #%d:%d - unsupported type.\n", map.fileIndex, map.streamIndex);
        }
    }
}

// Stores each attached file whole as the extradata of its own stream. It runs after the media
// streams are made, so attachments take the last indexes.
void AddAttachments(FileOptions& o, AVFormatContext* oc, CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    for (const std::string& name : o.attachments) {
        AVIOContext* pb = nullptr;
        if (api.avio_open2(&pb, EngineFilePath(name.c_str()).c_str(), AVIO_FLAG_READ, &g.interruptCallback, nullptr) < 0)
            engine.Fatal("Could not open attachment file %s.\n", name.c_str());
        ScopeExit closer([&] { api.avio_closep(&pb); });
        int64_t length = api.avio_size(pb);
        // The buffer is sized before reading, so a source that cannot state its length, or is
        // empty, is refused.
        if (length <= 0)
            engine.Fatal("Could not get size of the attachment %s.\n", name.c_str());
        // Keeps length plus padding within an int, which the read call and extradata_size below
        // depend on.
        if (length > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
            engine.Fatal("Attachment %s too large to fit into memory.\n", name.c_str());
        OutputStreamRecord* ost = NewAttachmentStream(o, oc, -1, engine);
        // Clears the copy mark set by NewAttachmentStream. From here a non-empty
        // attachmentFilename is what identifies the stream, and OpenOutput tests it when it hands
        // out codec flags.
        ost->streamCopy = 0;
        ost->attachmentFilename = name;
        AVCodecParameters* par = ost->stream->codecpar;
        // FFmpeg parsers may read past the end of extradata, so zeroed padding follows the
        // contents. The padding is not counted in extradata_size.
        par->extradata = static_cast<uint8_t*>(api.av_mallocz(length + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata)
            engine.Fatal("Attachment %s too large to fit into memory.\n", name.c_str());
        int read = api.avio_read(pb, par->extradata, static_cast<int>(length));
        // Records the bytes that really arrived; an error code from the read becomes size 0.
        par->extradata_size = read > 0 ? read : 0;
        // Keeps the part after the last slash: "art/cover.jpg" has its slash at 3 and gives
        // "cover.jpg". A name that ends in a slash would leave nothing, so it is used whole.
        size_t slash = name.rfind('/');
        const char* base = slash != std::string::npos && slash + 1 < name.size() ? name.c_str() + slash + 1
                                                                                    : name.c_str();
        // ApplyMetadata runs later and does overwrite, so a "filename" given by the user replaces
        // this one.
        api.av_dict_set(&ost->stream->metadata, "filename", base, AV_DICT_DONT_OVERWRITE);
    }
}

// Sets metadata given as key=value on the file, the matching streams or a
// chapter; an empty value removes the key. Programs are not named here.
void ApplyMetadata(FileOptions& o, AVFormatContext* oc, CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    for (const SpecifiedValue& entry : o.metadata) {
        // The first equals sign splits the entry, so "title=a=b" sets "title" to "a=b".
        size_t equals = entry.str.find('=');
        if (equals == std::string::npos)
            engine.Fatal("No '=' character in metadata string %s.\n", entry.str.c_str());
        std::string key = entry.str.substr(0, equals);
        std::string value = entry.str.substr(equals + 1);
        // av_dict_set deletes the key when the value is null, whereas an empty string would be
        // stored as a value.
        const char* valueOrRemove = value.empty() ? nullptr : value.c_str();
        const MetadataSpecifier target = ParseMetadataSpecifier(entry.specifier.c_str(), engine);
        if (target.type == 'g') {
            api.av_dict_set(&oc->metadata, key.c_str(), valueOrRemove, 0);
        } else if (target.type == 's') {
            for (unsigned i = 0; i < oc->nb_streams; ++i) {
                // Positive means a match, zero none, and a negative result is an error in the
                // specifier, which ends the run. A specifier that matches no stream passes without
                // a message.
                int match = engine.CmdUtils().MatchStreamSpecifier(oc, oc->streams[i], target.streamSpec.c_str());
                if (match > 0)
                    api.av_dict_set(&oc->streams[i]->metadata, key.c_str(), valueOrRemove, 0);
                else if (match < 0)
                    engine.FatalExit(1);
            }
        } else if (target.type == 'c') {
            if (target.index < 0 || target.index >= static_cast<int>(oc->nb_chapters))
                engine.Fatal("Invalid chapter index %d in metadata specifier.\n", target.index);
            api.av_dict_set(&oc->chapters[target.index]->metadata, key.c_str(), valueOrRemove, 0);
        } else {
            engine.Fatal("Invalid metadata specifier %s.\n", entry.specifier.c_str());
        }
    }
}

// Configures every filter graph that is not configured yet (the complex
// graphs of -filter_complex) before an output takes streams from them.
void ConfigureComplexFilters(CFFMpeg& engine)
{
    // A non-null graph pointer marks a configured graph. The function runs again for each output
    // file, and this test keeps later outputs from configuring the same graph twice.
    for (FilterGraphRecord* graph : engine.Globals().filterGraphs) {
        if (!graph->graph && ConfigureFilterGraph(engine, *graph) < 0)
            engine.Fatal("Error configuring filters.\n");
    }
}

// Opens one output. With inputs, streams come from filter graphs, maps or default selection;
// without them, video and audio are built from the engine's encoder settings. Attachments, time
// limits, the file record, the actual file and the metadata follow in that order, because metadata
// specifiers need the finished list of streams.
int OpenOutput(FileOptions& o, const char* fileName, CFFmpegOpt& opt, CFFMpeg& engine, bool withInputs)
{
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    CFFCmdUtils& utils = engine.CmdUtils();

    // Needed before TakeFilterOutputs and the label search, which read the pending outputs of
    // configured graphs.
    ConfigureComplexFilters(engine);

    std::string name = std::strcmp(fileName, "-") == 0 ? std::string("pipe:") : EngineFilePath(fileName);
    AVFormatContext* oc = nullptr;
    int ret = api.avformat_alloc_output_context2(&oc, nullptr, o.format ? o.format->c_str() : nullptr, name.c_str());
    if (!oc) {
        utils.PrintErrorForFile(fileName, ret);
        engine.FatalExit(1);
    }
    // Owns the context until the file record is listed; each exit by exception before that frees
    // it.
    ScopeExit freeOutput([&] { api.avformat_free_context(oc); });
    oc->interrupt_callback = g.interruptCallback;
    // Taken before any stream is created, so it marks where this file's streams begin in the
    // global list.
    const int firstStream = static_cast<int>(g.outputStreams.size());

    if (withInputs) {
        // Comes before the other two ways of finding streams because it sets the disable flags
        // that both of them read.
        TakeFilterOutputs(o, oc, engine);
        if (o.streamMaps.empty())
            SelectDefaultStreams(o, oc, engine);
        else
            CreateMappedStreams(o, oc, engine);
    } else {
        // The frames come from the caller and not from files. By convention source 0 is video and
        // source 1 is audio.
        const EncoderSettings& settings = engine.m_encoderSettings;
        if (!o.videoDisable && oc->oformat->video_codec != AV_CODEC_ID_NONE) {
            AVCodecContext* enc = NewVideoStream(o, oc, 0, engine)->encoderContext;
            const int rate = HeldInt32(settings.frameRate); // a profile may give any float
            // The time base is one frame: a rate of 25 gives 1/25. Zero or a negative rate leaves
            // the encoder context's value, which avoids a zero denominator.
            if (rate > 0)
                enc->time_base = AVRational{1, rate};
            enc->width = settings.width;
            enc->height = settings.height;
            enc->bit_rate = settings.videoBitRate;
        }
        if (!o.audioDisable && oc->oformat->audio_codec != AV_CODEC_ID_NONE) {
            AVCodecContext* enc = NewAudioStream(o, oc, 1, engine)->encoderContext;
            enc->sample_rate = settings.sampleRate;
            // Any storage held by the old layout is released before its fields are overwritten.
            // Afterwards just the number of channels is known, not their positions.
            api.av_channel_layout_uninit(&enc->ch_layout);
            enc->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
            enc->ch_layout.nb_channels = settings.channels;
            enc->sample_fmt = AV_SAMPLE_FMT_S16;
            enc->bit_rate = settings.audioBitRate;
        }
    }

    AddAttachments(o, oc, engine);

    // Stream copies and attachments take the codec flags of the group.
    for (size_t i = firstStream; i < g.outputStreams.size(); ++i) {
        OutputStreamRecord* ost = g.outputStreams[i];
        if (!ost->streamCopy && ost->attachmentFilename.empty())
            continue;
        // The suffix flag matches any key that begins with "flags", so the character after those
        // five letters decides below.
        const AVDictionaryEntry* flags = api.av_dict_get(o.group->codecOptions, "flags", nullptr, AV_DICT_IGNORE_SUFFIX);
        // Accepts "flags" itself and "flags:" with a stream specifier, and rejects longer names
        // such as "flags2". For "flags:a" the specifier begins at offset 6 and is "a"; the next
        // test applies it to this stream.
        if (!flags || (flags->key[5] && flags->key[5] != ':'))
            continue;
        if (flags->key[5] == ':' && utils.MatchStreamSpecifier(oc, ost->stream, flags->key + 6) <= 0)
            continue;
        if (api.av_opt_set(ost->encoderContext, "flags", flags->value, 0) < 0)
            engine.FatalExit(1);
    }

    // INT64_MAX means not set. When both limits are given the duration wins, and clearing the stop
    // time keeps the next block from running.
    if (o.stopTime != INT64_MAX && o.recordingTime != INT64_MAX) {
        o.stopTime = INT64_MAX;
        engine.Log(AV_LOG_WARNING, "-t and -to cannot be used together; using -t.\n");
    }
    // Turns an end position into a duration: a start of 5 s and a stop of 20 s give 15000000
    // microseconds. A stop at or before the start is ignored with a warning.
    if (o.stopTime != INT64_MAX && o.recordingTime == INT64_MAX) {
        if (o.stopTime <= o.startTime)
            engine.Log(AV_LOG_WARNING, "-to value smaller than -ss; ignoring -to.\n");
        else
            o.recordingTime = o.stopTime - o.startTime;
    }

    auto record = std::make_unique<OutputFileRecord>();
    record->context = oc;
    record->firstStreamIndex = firstStream;
    record->recordingTime = o.recordingTime;
    if (o.recordingTime != INT64_MAX)
        oc->duration = o.recordingTime;
    record->startTime = o.startTime;
    record->limitFilesize = o.limitFilesize;
    record->shortest = o.shortest;
    // The record gets a dictionary of its own, which is changed below without touching the
    // group's.
    api.av_dict_copy(&record->options, o.group->formatOptions, 0);
    // The reference stays valid after release because the object itself does not move; only its
    // ownership passes to the list.
    OutputFileRecord& of = *record;
    g.outputFiles.push_back(record.release());
    // The file record now refers to the context, so the guard must no longer free it.
    freeOutput.Dismiss();

    // Formats that write numbered files need a pattern such as %03d in the name; without one each
    // picture would have the same name.
    if ((oc->oformat->flags & AVFMT_NEEDNUMBER) && !api.av_filename_number_test(oc->url)) {
        utils.PrintErrorForFile(oc->url, AVERROR(EINVAL));
        engine.FatalExit(1);
    }
    // Formats marked AVFMT_NOFILE open their own outputs, so no I/O context is made for them here.
    if (!(oc->oformat->flags & AVFMT_NOFILE)) {
        // Asked before opening, which would truncate the file. It gets the name as typed because
        // ConfirmOverwrite does the path mapping itself. The options used by the protocol are then
        // removed from of.options by avio_open2, and the others stay there for later.
        ConfirmOverwrite(fileName, opt, engine);
        ret = api.avio_open2(&oc->pb, name.c_str(), AVIO_FLAG_WRITE, &oc->interrupt_callback, &of.options);
        if (ret < 0) {
            utils.PrintErrorForFile(fileName, ret);
            engine.FatalExit(1);
        }
    } else if (std::strcmp(oc->oformat->name, "image2") == 0 && !api.av_filename_number_test(fileName)) {
        // A picture sequence name without a number pattern refers to one ordinary file, so
        // overwriting is confirmed here although the format opens the file itself.
        ConfirmOverwrite(fileName, opt, engine);
    }

    // Seconds become whole microseconds: 0.5 gives "500000". Dictionary values are text, hence the
    // formatting.
    if (o.muxPreload != 0) {
        char preload[32];
        std::snprintf(preload, sizeof(preload), "%d", static_cast<int>(o.muxPreload * AV_TIME_BASE));
        api.av_dict_set(&of.options, "preload", preload, 0);
    }
    oc->max_delay = static_cast<int>(o.muxMaxDelay * AV_TIME_BASE);

    ApplyMetadata(o, oc, engine);
    return 0;
}

// Selects the variant of OpenOutput that takes its streams from inputs and filter graphs, in the
// form OpenFilesOfGroup can call.
int OpenOutputFile(FileOptions& o, const char* fileName, CFFmpegOpt& opt, CFFMpeg& engine)
{
    return OpenOutput(o, fileName, opt, engine, true);
}

// The same signature for the mode in which no input files are opened.
int OpenOutputFileNoInputs(FileOptions& o, const char* fileName, CFFmpegOpt& opt, CFFMpeg& engine)
{
    return OpenOutput(o, fileName, opt, engine, false);
}

// Handles each file of one kind with fresh options, so settings do not carry over from one file to
// the next. The first negative result stops the loop, and files opened before it stay in the
// global lists.
int OpenFilesOfGroup(OptionGroupList& list, const char* kind, FileOpener opener, CFFmpegOpt& opt, CFFMpeg& engine)
{
    // kind serves both the messages and this comparison, so it has to be exactly "input" for input
    // files.
    const bool isInput = std::strcmp(kind, "input") == 0;
    for (OptionGroupRecord& group : list.groups) {
        FileOptions options;
        InitFileOptions(options, isInput, opt);
        // A pointer, not a copy: the openers read the group's dictionaries through it, and opening
        // an input also changes its format options. The group has to outlive the call.
        options.group = &group;
        int ret = engine.CmdUtils().ApplyOptionGroup(&options, group);
        if (ret < 0) {
            engine.Log(AV_LOG_ERROR, "Error parsing options for %s file %s.\n", kind, group.arg.c_str());
            return ret;
        }
        engine.Log(AV_LOG_DEBUG, "Opening an %s file: %s.\n", kind, group.arg.c_str());
        ret = opener(options, group.arg.c_str(), opt, engine);
        FreeFileOptions(options, isInput, opt);
        if (ret < 0) {
            engine.Log(AV_LOG_ERROR, "Error opening %s file %s.\n", kind, group.arg.c_str());
            return ret;
        }
        engine.Log(AV_LOG_DEBUG, "Successfully opened the file.\n");
    }
    return 0;
}

} // namespace

// Adds the video settings to a stream from NewOutputStream. Options that were not given leave the
// context's defaults, and malformed values end the run.
OutputStreamRecord* NewVideoStream(FileOptions& o, AVFormatContext* oc, int source, CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    OutputStreamRecord* ost = NewOutputStream(o, oc, AVMEDIA_TYPE_VIDEO, source, engine);
    AVStream* st = ost->stream;
    AVCodecContext* enc = ost->encoderContext;
    CFFmpegOpt& opt = engine.Options();

    // Read before the copy test because a frame rate may be given for copied streams too.
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.frameRates, oc, st)) {
        if (api.av_parse_video_rate(&ost->frameRate, v->str.c_str()) < 0)
            engine.Fatal("Invalid framerate value: %s\n", v->str.c_str());
    }
    // Everything after this configures an encoder, which a copied stream does not have.
    if (ost->streamCopy) {
        if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.copyInitialNonkeyframes, oc, st))
            ost->copyInitialNonkeyframes = v->i;
        return ost;
    }

    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.frameSizes, oc, st)) {
        if (api.av_parse_video_size(&enc->width, &enc->height, v->str.c_str()) < 0)
            engine.Fatal("Invalid frame size: %s.\n", v->str.c_str());
    }
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.frameAspectRatios, oc, st)) {
        AVRational ratio{0, 0};
        // The ratio must be positive on both sides, which also rules out a division by zero below.
        // "16:9" is stored as about 1.778.
        if (api.av_parse_ratio(&ratio, v->str.c_str(), 255, 0, nullptr) < 0 || ratio.num <= 0 || ratio.den <= 0)
            engine.Fatal("Invalid aspect ratio: %s\n", v->str.c_str());
        ost->frameAspectRatio = static_cast<double>(ratio.num) / ratio.den;
    }
    enc->bits_per_raw_sample = engine.Globals().frameBitsPerRawSample;
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.framePixFmts, oc, st)) {
        const char* format = v->str.c_str();
        // A leading plus sign asks for exactly this pixel format: "+yuv420p" sets keepPixFmt and
        // then looks up "yuv420p". A plus alone sets the mark and leaves pix_fmt as it was, since
        // the rest is empty.
        if (*format == '+') {
            ost->keepPixFmt = 1;
            ++format;
        }
        if (*format && (enc->pix_fmt = api.av_get_pix_fmt(format)) == AV_PIX_FMT_NONE)
            engine.Fatal("Unknown pixel format requested: %s.\n", format);
    }
    st->sample_aspect_ratio = enc->sample_aspect_ratio;
    // A group size of 0 makes each frame a key frame.
    if (opt.m_bIntraOnly)
        enc->gop_size = 0;

    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.intraMatrices, oc, st)) {
        // Allocated with FFmpeg's own allocator because avcodec_free_context releases this matrix,
        // the inter matrix and the override table.
        enc->intra_matrix = static_cast<uint16_t*>(api.av_mallocz(sizeof(uint16_t) * 64));
        if (!enc->intra_matrix)
            engine.Fatal("Could not allocate memory for intra matrix.\n");
        ParseMatrixCoefficients(enc->intra_matrix, v->str, engine);
    }
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.interMatrices, oc, st)) {
        enc->inter_matrix = static_cast<uint16_t*>(api.av_mallocz(sizeof(uint16_t) * 64));
        if (!enc->inter_matrix)
            engine.Fatal("Could not allocate memory for inter matrix.\n");
        ParseMatrixCoefficients(enc->inter_matrix, v->str, engine);
    }
    // Items of the form start,end,q are separated by slashes. A positive q is a fixed quantiser;
    // otherwise its negative is a percentage of quality. "0,100,5/101,200,-50" gives frames 0 to
    // 100 a qscale of 5 and frames 101 to 200 a factor of 0.5.
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.rcOverrides, oc, st)) {
        std::vector<RcOverride> overrides;
        const char* p = v->str.c_str();
        // The body runs at least once, so the table is not empty when it is copied. A trailing
        // slash leaves an empty item, which fails the parse and ends the run.
        while (p) {
            int start, end, q;
            if (std::sscanf(p, "%d,%d,%d", &start, &end, &q) != 3)
                engine.Fatal("error parsing rc_override\n");
            RcOverride item{};
            item.start_frame = start;
            item.end_frame = end;
            if (q > 0) {
                item.qscale = q;
                item.quality_factor = 1.0f;
            } else {
                item.qscale = 0;
                item.quality_factor = -q / 100.0f;
            }
            overrides.push_back(item);
            p = std::strchr(p, '/');
            if (p)
                ++p;
        }
        enc->rc_override = static_cast<RcOverride*>(api.av_mallocz(sizeof(RcOverride) * overrides.size()));
        if (!enc->rc_override)
            engine.Fatal("error parsing rc_override\n");
        // The vector is local, so its contents are copied into the block that the encoder context
        // keeps.
        std::memcpy(enc->rc_override, overrides.data(), sizeof(RcOverride) * overrides.size());
        enc->rc_override_count = static_cast<int>(overrides.size());
    }
    // The option counts bits from 8 upward while the encoder field counts from 0, so 8 becomes 0
    // and 10 becomes 2.
    enc->intra_dc_precision = opt.m_nIntraDcPrecision - 8;
    if (opt.m_bDoPsnr)
        enc->flags |= AV_CODEC_FLAG_PSNR;

    // The pass number is a set of bits: 1 is the first pass, 2 the second, and 3 does both. Each
    // flag is also appended to the options as text, so flags the user gave are kept; from an empty
    // entry, 3 builds "+pass1+pass2".
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.passes, oc, st)) {
        if (v->i & 1) {
            enc->flags |= AV_CODEC_FLAG_PASS1;
            api.av_dict_set(&ost->encoderOptions, "flags", "+pass1", AV_DICT_APPEND);
        }
        if (v->i & 2) {
            enc->flags |= AV_CODEC_FLAG_PASS2;
            api.av_dict_set(&ost->encoderOptions, "flags", "+pass2", AV_DICT_APPEND);
        }
    }
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.passLogFiles, oc, st))
        ost->passLogFilePrefix = v->str;
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.forcedKeyFrames, oc, st))
        ost->forcedKeyFrames = v->str;
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.forceFps, oc, st))
        ost->forceFps = v->i;
    const SpecifiedValue* top = MatchPerStreamOption(engine, o.topFieldFirst, oc, st);
    ost->topFieldFirst = top ? top->i : -1;
    const SpecifiedValue* filter = MatchPerStreamOption(engine, o.filters, oc, st);
    // Without a filter option the "null" video filter passes frames through unchanged, so later
    // code has a description in either case.
    ost->filterDescription = filter ? filter->str : "null";
    return ost;
}

// Adds the audio settings to a stream from NewOutputStream. For a copied stream none of them
// apply, and it is returned at once, before the channel maps are read.
OutputStreamRecord* NewAudioStream(FileOptions& o, AVFormatContext* oc, int source, CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    EngineGlobals& g = engine.Globals();
    OutputStreamRecord* ost = NewOutputStream(o, oc, AVMEDIA_TYPE_AUDIO, source, engine);
    AVStream* st = ost->stream;
    AVCodecContext* enc = ost->encoderContext;
    if (ost->streamCopy)
        return ost;

    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.audioChannels, oc, st)) {
        // Just a channel count is given, so the old layout is released and replaced by one without
        // channel positions.
        api.av_channel_layout_uninit(&enc->ch_layout);
        enc->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
        enc->ch_layout.nb_channels = v->i;
    }
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.sampleFmts, oc, st)) {
        if ((enc->sample_fmt = api.av_get_sample_fmt(v->str.c_str())) == AV_SAMPLE_FMT_NONE)
            engine.Fatal("Invalid sample format '%s'\n", v->str.c_str());
    }
    if (const SpecifiedValue* v = MatchPerStreamOption(engine, o.audioSampleRates, oc, st))
        enc->sample_rate = v->i;
    const SpecifiedValue* filter = MatchPerStreamOption(engine, o.filters, oc, st);
    // "anull" is the audio counterpart of the pass-through filter used for video.
    ost->filterDescription = filter ? filter->str : "anull";

    // Null for a stream fed by a filter graph; map entries that name a source channel then cannot
    // match.
    const InputStreamRecord* ist = source >= 0 && source < static_cast<int>(g.inputStreams.size())
                                       ? g.inputStreams[source]
                                       : nullptr;
    for (const AudioChannelMapRecord& map : o.audioChannelMaps) {
        // A channel index of -1 names no source channel, so it applies whatever the source is. For
        // the output file and stream numbers, -1 means any.
        const bool fromSource = map.channelIndex == -1 ||
                                (ist && map.fileIndex == ist->fileIndex && map.streamIndex == ist->stream->index);
        if (fromSource && (map.outputFileIndex == -1 || map.outputFileIndex == ost->fileIndex) &&
            (map.outputStreamIndex == -1 || map.outputStreamIndex == ost->index)) {
            // Entries are stored in the order of the options, and the place is the output channel:
            // mapping channel 1 and then channel 0 swaps a stereo pair. After 32 entries the rest
            // are reported and dropped.
            if (ost->audioChannelsMapped < 32)
                ost->audioChannelsMap[ost->audioChannelsMapped++] = map.channelIndex;
            else
                engine.Log(AV_LOG_FATAL, "Max channel mapping for output %d.%d reached\n", ost->fileIndex,
                           ost->index);
        }
    }
    return ost;
}

// Returns when writing may go ahead and ends the run otherwise. The overwrite option alone skips
// the check, the no-overwrite option alone refuses an existing file, and with both or neither the
// user is asked.
void ConfirmOverwrite(const char* fileName, CFFmpegOpt& opt, CFFMpeg& engine)
{
    if (opt.m_bOverwrite && !opt.m_bNoOverwrite)
        return;
    // A colon at position 1 is taken for a drive letter, as in "C:/a.mp4", and "file:" is local
    // too. Any other colon marks a protocol such as "pipe:", for which no check is made.
    const char* colon = std::strchr(fileName, ':');
    if (colon && colon != fileName + 1 && !StartsWith(fileName, "file:"))
        return; // another protocol
    // With no access flags this tests for existence; a negative result means there is nothing to
    // overwrite.
    if (engine.Api().avio_check(EngineFilePath(fileName).c_str(), 0) < 0)
        return;
    // When standard input is in use for data, nobody can answer, so an existing file ends the run
    // without a question.
    if (!engine.Globals().stdinInteraction || (opt.m_bNoOverwrite && !opt.m_bOverwrite))
        engine.Fatal("File '%s' already exists. Exiting.\n", fileName);
    engine.Prompt("File '%s' already exists. Overwrite ? [y/N] ", fileName);
    if (!engine.CmdUtils().ReadYesNo())
        engine.Fatal("Not overwriting - exiting\n");
}

int ProgressOptionHandler(void* optctx, const char* opt, const char* arg, CFFMpeg* engine)
{
    const FFApi& api = engine->Api();
    // A single dash sends the progress report to standard output through the pipe protocol.
    const char* url = std::strcmp(arg, "-") == 0 ? "pipe:" : arg;
    AVIOContext* avio = nullptr;
    int ret = api.avio_open2(&avio, EngineFilePath(url).c_str(), AVIO_FLAG_WRITE,
                             &engine->Globals().interruptCallback, nullptr);
    if (ret < 0) {
        engine->Log(AV_LOG_ERROR, "Failed to open progress URL \"%s\": %s\n", url, ErrorText(api, ret).c_str());
        return ret;
    }
    // The previous output is closed after the new one has opened, so a failed open leaves the old
    // one in use.
    if (engine->m_pProgressOutput)
        api.avio_closep(&engine->m_pProgressOutput);
    engine->m_pProgressOutput = avio;
    return 0;
}

namespace {

// Splits with the given splitter, applies the global options and opens the
// files of the parse mode.
template <class Splitter>
int SplitAndOpenFiles(Splitter&& split, int mode, CFFmpegOpt& opt, CFFMpeg& engine)
{
    // Each step runs only if the one before it succeeded, and the failing step picks the message.
    // Input files precede output files because outputs choose among the registered input streams.
    // With a mode that names neither, just the global options are applied.
    CFFCmdUtils& utils = engine.CmdUtils();
    OptionParseState state;
    // The option groups live in the state and the openers keep pointers into it, so it is freed
    // after the last file is done.
    ScopeExit freeState([&] { utils.FreeParseContext(state); });
    const char* message = nullptr;
    int ret = split(state);
    if (ret < 0) {
        message = "Error splitting the argument list: ";
    } else if ((ret = utils.ApplyOptionGroup(nullptr, state.globalGroup)) < 0) {
        message = "Error parsing global options: ";
    } else if ((mode == ParseInputsOnly || mode == ParseInputsAndOutputs) &&
               (ret = OpenFilesOfGroup(state.groups[GroupInput], "input", OpenInputFile, opt, engine)) < 0) {
        message = "Error opening input files: ";
    } else if (mode == ParseInputsAndOutputs &&
               (ret = OpenFilesOfGroup(state.groups[GroupOutput], "output", OpenOutputFile, opt, engine)) < 0) {
        message = "Error opening output files: ";
    } else if (mode == ParseOutputsOnly &&
               (ret = OpenFilesOfGroup(state.groups[GroupOutput], "output", OpenOutputFileNoInputs, opt, engine)) < 0) {
        message = "Error opening output files: ";
    }
    // message is set in each failing branch, so it is not null here.
    if (ret < 0) {
        engine.Log(AV_LOG_FATAL, "%s", message);
        engine.Log(AV_LOG_FATAL, "%s\n", ErrorText(engine.Api(), ret).c_str());
    }
    return ret;
}

// The metadata dictionaries a specifier names in a format context.
std::vector<AVDictionary**> MetadataDictionaries(const char* spec, AVFormatContext* ctx, CFFMpeg& engine)
{
    // The result holds addresses of the dictionary fields, not the dictionaries, so a caller can
    // fill one that is still empty. They stay valid while the context keeps its streams, chapters
    // and programs. A stream specifier may give several entries or none.
    std::vector<AVDictionary**> found;
    const MetadataSpecifier target = ParseMetadataSpecifier(spec, engine);
    if (target.type == 'g') {
        found.push_back(&ctx->metadata);
    } else if (target.type == 's') {
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            int match = engine.CmdUtils().MatchStreamSpecifier(ctx, ctx->streams[i], target.streamSpec.c_str());
            if (match > 0)
                found.push_back(&ctx->streams[i]->metadata);
            else if (match < 0)
                engine.FatalExit(1);
        }
    } else {
        const bool chapter = target.type == 'c';
        unsigned count = chapter ? ctx->nb_chapters : ctx->nb_programs;
        // Checked here because the parser accepts any whole number and cannot know how many
        // chapters or programs the context has.
        if (target.index < 0 || target.index >= static_cast<int>(count))
            engine.Fatal("Invalid %s index %d in metadata specifier.\n", chapter ? "chapter" : "program", target.index);
        found.push_back(chapter ? &ctx->chapters[target.index]->metadata : &ctx->programs[target.index]->metadata);
    }
    return found;
}

// Microseconds in the units of a time base, rounded to the nearest.
int64_t MicrosToTimeBase(int64_t micros, AVRational base)
{
    // The product can exceed 64 bits for large times, hence the 128-bit type. For 16667
    // microseconds and a base of 1/90 it is 1500030; adding half of 1000000 and dividing gives 2.
    // Division truncates toward zero, so a negative value has the half subtracted, and -16667
    // gives -2.
    __int128 numerator = static_cast<__int128>(micros) * base.den;
    __int128 denominator = static_cast<__int128>(AV_TIME_BASE) * base.num;
    __int128 half = denominator / 2;
    return static_cast<int64_t>(numerator >= 0 ? (numerator + half) / denominator : (numerator - half) / denominator);
}

} // namespace

// The split is passed as a function so that it runs inside SplitAndOpenFiles, after the guard that
// frees the parse state is in place.
int ParseOptionsAndOpenFiles(int argc, char** argv, int mode, CFFmpegOpt& opt, CFFMpeg& engine)
{
    return SplitAndOpenFiles(
        [&](OptionParseState& state) {
            return engine.CmdUtils().SplitCommandLine(state, argc, argv, opt.MainTable(), opt.LogOptionTable(),
                                                      kGroupKinds, 2);
        },
        mode, opt, engine);
}

int ParseOptionsAndOpenFilesVariadic(int mode, CFFmpegOpt& opt, CFFMpeg& engine, std::initializer_list<const char*> args)
{
    // Takes the arguments as a list in the call instead of argc and argv; everything after the
    // split is shared with the function above.
    return SplitAndOpenFiles(
        [&](OptionParseState& state) {
            return engine.CmdUtils().SplitCommandLineVariadic(state, opt.MainTable(), opt.LogOptionTable(),
                                                              kGroupKinds, 2, args);
        },
        mode, opt, engine);
}

// Accepts "g", "s" with an optional stream specifier, and "c" or "p" with a number. "s:a:0" gives
// the type s and the specifier "a:0"; "c:2" gives index 2; "gx", "c" and "c:2x" end the run. An
// empty text returns the default values of MetadataSpecifier.
MetadataSpecifier ParseMetadataSpecifier(const char* spec, CFFMpeg& engine)
{
    MetadataSpecifier parsed;
    if (!spec[0])
        return parsed;
    parsed.type = spec[0];
    const bool hasRest = spec[1] == ':';
    const char* rest = hasRest ? spec + 2 : spec + 1;
    // The general rule is that the letter stands alone or is followed by a colon. The branches
    // below tighten it for g, c and p, while s uses it unchanged.
    bool valid = spec[1] == '\0' || hasRest;
    if (parsed.type == 'g') {
        valid = spec[1] == '\0';
    } else if (parsed.type == 's') {
        parsed.streamSpec = rest;
    } else if (parsed.type == 'c' || parsed.type == 'p') {
        // A whole number after the colon, nothing else.
        char* end = nullptr;
        // strtol reports overflow through errno and does not clear it on success, so an old value
        // would look like a failure.
        errno = 0;
        const long index = std::strtol(rest, &end, 0);
        // Requires a colon, at least one character, no leftover text and a value that fits an int.
        // The cast below also runs for a bad value, but the record is then not returned.
        valid = hasRest && *rest && !*end && errno == 0 && index >= INT_MIN && index <= INT_MAX;
        parsed.index = static_cast<int>(index);
    } else {
        valid = false;
    }
    if (!valid)
        engine.Fatal("Invalid metadata specifier %s.\n", spec);
    return parsed;
}

// Copies from the first dictionary the input specifier names into each one the output specifier
// names. Keys already set on the output are kept. A source specifier that matches no stream is not
// an error.
int CopyMetadataByMap(const char* outSpec, const char* inSpec, AVFormatContext* oc, AVFormatContext* ic,
                      CFFMpeg& engine)
{
    std::vector<AVDictionary**> from = MetadataDictionaries(inSpec, ic, engine);
    if (from.empty())
        return 0;
    for (AVDictionary** to : MetadataDictionaries(outSpec, oc, engine))
        engine.Api().av_dict_copy(to, *from.front(), AV_DICT_DONT_OVERWRITE);
    return 0;
}

// Appends the input's chapters to the output, moved to the output's clock and cut to its recorded
// span. Returns 0 or an out-of-memory code; after a failure the chapters added so far remain in
// the output.
int CopyChapters(const InputFileRecord& input, const OutputFileRecord& output, bool copyMetadata, CFFMpeg& engine)
{
    const FFApi& api = engine.Api();
    AVFormatContext* is = input.context;
    AVFormatContext* os = output.context;
    // Room for all old and new chapters is made once, so the loop can append without growing the
    // array. Entries that are skipped leave unused places at the end.
    size_t room = static_cast<size_t>(os->nb_chapters) + is->nb_chapters;
    auto** chapters = static_cast<AVChapter**>(api.av_mallocz(room * sizeof(AVChapter*)));
    if (!chapters)
        return AVERROR(ENOMEM);
    if (os->nb_chapters)
        std::memcpy(chapters, os->chapters, os->nb_chapters * sizeof(AVChapter*));
    // Frees just the old array of pointers; the chapters themselves now hang on the new one.
    api.av_free(os->chapters);
    os->chapters = chapters;

    for (unsigned i = 0; i < is->nb_chapters; ++i) {
        const AVChapter* from = is->chapters[i];
        // The input time that becomes 0 in the output, in this chapter's units. With a start time
        // of 10 s, no input offset and a base of 1/1000 it is 10000, so a chapter from 8000 to
        // 15000 becomes 0 to 5000; a recording time of 3 s gives a limit of 3000 and cuts the end
        // to that.
        int64_t shift = MicrosToTimeBase(output.startTime - input.tsOffset, from->time_base);
        // INT64_MAX means no limit and is passed through unconverted, since scaling it would turn
        // it into an ordinary number.
        int64_t limit = output.recordingTime == INT64_MAX ? INT64_MAX
                                                           : MicrosToTimeBase(output.recordingTime, from->time_base);
        if (from->end < shift)
            continue;
        // Stopping here, instead of skipping, relies on the input's chapters being sorted by start
        // time.
        if (limit != INT64_MAX && from->start > limit + shift)
            break;
        auto* to = static_cast<AVChapter*>(api.av_mallocz(sizeof(AVChapter)));
        if (!to)
            return AVERROR(ENOMEM);
        to->id = from->id;
        to->time_base = from->time_base;
        to->start = std::max<int64_t>(0, from->start - shift);
        to->end = std::min(limit, from->end - shift);
        // The count grows with each stored chapter, so the array and its count agree at every
        // return.
        os->chapters[os->nb_chapters++] = to;
        if (copyMetadata)
            api.av_dict_copy(&to->metadata, from->metadata, 0);
    }
    return 0;
}
