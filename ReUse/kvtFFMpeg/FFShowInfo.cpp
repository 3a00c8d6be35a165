/*
 * Prints the information listings of an FFmpeg-style command line: licence, help, formats, codecs,
 * filters, protocols, pixel and sample formats, and channel layouts. The int-returning handlers
 * share one signature, ignore their first two parameters and return 0. FFmpeg is reached through
 * the table that engine.Api() gives, and text leaves through engine.Print. Nothing is cached, so
 * each call walks the libraries' registries afresh. Option help works differently: ShowFullHelp
 * runs the engine's option tables through PrintOptionHelp several times, each time with other flag
 * masks, to sort the rows into sections.
 */
#include "FFShowInfo.h"

#include "FFMpeg.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

char MediaTypeLetter(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return 'V';
    case AVMEDIA_TYPE_AUDIO:
        return 'A';
    case AVMEDIA_TYPE_DATA:
        return 'D';
    case AVMEDIA_TYPE_SUBTITLE:
        return 'S';
    // 'A' already stands for audio, so attachments take 'T'.
    case AVMEDIA_TYPE_ATTACHMENT:
        return 'T';
    // Unknown types still yield one character, which keeps the flag columns aligned.
    default:
        return '?';
    }
}

// Codec descriptors ordered by media type, then name.
std::vector<const AVCodecDescriptor*> SortedDescriptors(const FFApi& api)
{
    std::vector<const AVCodecDescriptor*> list;
    // Passing null starts the walk, and a null result ends it. The descriptors belong to the
    // library; the list only points at them.
    for (const AVCodecDescriptor* desc = api.avcodec_descriptor_next(nullptr); desc;
         desc = api.avcodec_descriptor_next(desc))
        list.push_back(desc);
    // Types compare by enum value, so video comes before audio and audio before subtitles. The
    // name decides only within one type.
    std::sort(list.begin(), list.end(), [](const AVCodecDescriptor* a, const AVCodecDescriptor* b) {
        if (a->type != b->type)
            return a->type < b->type;
        return std::strcmp(a->name, b->name) < 0;
    });
    return list;
}

// The decoders (or encoders) of a codec id, in the libraries' order.
std::vector<const AVCodec*> CodecsForId(const FFApi& api, AVCodecID id, bool encoders)
{
    std::vector<const AVCodec*> list;
    // The iteration state lives in this pointer: it must start as null and be handed back
    // unchanged on each call. Every call of this function therefore scans all registered codecs
    // once.
    void* opaque = nullptr;
    while (const AVCodec* codec = api.av_codec_iterate(&opaque)) {
        // Several codecs can share one id, for instance a built-in decoder and a hardware one for
        // H.264, hence a list rather than a single result.
        if (codec->id == id && (encoders ? api.av_codec_is_encoder(codec) : api.av_codec_is_decoder(codec)))
            list.push_back(codec);
    }
    return list;
}

// The options of a library class (constants shown under their option).
void PrintClassOptions(CFFMpeg& engine, const AVClass* cls)
{
    // Many codecs and formats have no private class or no options; they get no heading either.
    if (!cls || !cls->option)
        return;
    const FFApi& api = engine.Api();
    engine.Print("%s AVOptions:\n", cls->class_name);
    // av_opt_next expects an object whose first member is a pointer to its AVClass. The address of
    // the local class pointer has just that layout, so the options can be listed without creating
    // a codec or format context.
    const AVClass* const* object = &cls;
    for (const AVOption* opt = api.av_opt_next(object, nullptr); opt; opt = api.av_opt_next(object, opt)) {
        // A constant is a named value for an option and cannot be given as an option itself, so it
        // is shown without the dash.
        if (opt->type == AV_OPT_TYPE_CONST)
            engine.Print("     %-15s %s\n", opt->name, opt->help ? opt->help : "");
        else
            engine.Print("  -%-17s %s\n", opt->name, opt->help ? opt->help : "");
    }
    engine.Print("\n");
}

void PrintCodecDetails(CFFMpeg& engine, const AVCodec* codec)
{
    const FFApi& api = engine.Api();
    bool encoder = api.av_codec_is_encoder(codec);
    engine.Print("%s %s [%s]:\n", encoder ? "Encoder" : "Decoder", codec->name,
                 codec->long_name ? codec->long_name : "");
    if (codec->type == AVMEDIA_TYPE_VIDEO || codec->type == AVMEDIA_TYPE_AUDIO) {
        // Keeps just the two threading bits, so the comparisons below are not disturbed by other
        // capabilities: both bits give "frame and slice", neither gives "no".
        int threads = codec->capabilities & (AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS);
        const char* text = threads == (AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS) ? "frame and slice"
                           : threads == AV_CODEC_CAP_FRAME_THREADS                               ? "frame"
                           : threads == AV_CODEC_CAP_SLICE_THREADS                               ? "slice"
                                                                                                 : "no";
        engine.Print("    Threading capabilities: %s\n", text);
    }
    // Here and in the blocks below, a null list means the codec declares no restriction, not that
    // it supports nothing, so the whole line is left out. A present list ends with a marker entry,
    // here a rate with numerator 0.
    if (codec->supported_framerates) {
        engine.Print("    Supported framerates:");
        for (const AVRational* rate = codec->supported_framerates; rate->num; ++rate)
            engine.Print(" %d/%d", rate->num, rate->den);
        engine.Print("\n");
    }
    if (codec->pix_fmts) {
        engine.Print("    Supported pixel formats:");
        // The end marker is AV_PIX_FMT_NONE, which is -1. Testing for zero would stop at yuv420p,
        // whose value is 0.
        for (const AVPixelFormat* fmt = codec->pix_fmts; *fmt != AV_PIX_FMT_NONE; ++fmt)
            engine.Print(" %s", api.av_get_pix_fmt_name(*fmt));
        engine.Print("\n");
    }
    if (codec->supported_samplerates) {
        engine.Print("    Supported sample rates:");
        // Zero ends this list, as it is no possible sample rate.
        for (const int* rate = codec->supported_samplerates; *rate; ++rate)
            engine.Print(" %d", *rate);
        engine.Print("\n");
    }
    if (codec->sample_fmts) {
        engine.Print("    Supported sample formats:");
        // As with pixel formats, value 0 is a real format (u8), so the list ends at
        // AV_SAMPLE_FMT_NONE.
        for (const AVSampleFormat* fmt = codec->sample_fmts; *fmt != AV_SAMPLE_FMT_NONE; ++fmt)
            engine.Print(" %s", api.av_get_sample_fmt_name(*fmt));
        engine.Print("\n");
    }
    if (codec->ch_layouts) {
        engine.Print("    Supported channel layouts:");
        // A layout with no channels closes the array.
        for (const AVChannelLayout* layout = codec->ch_layouts; layout->nb_channels; ++layout) {
            char name[128];
            api.av_channel_layout_describe(layout, name, sizeof(name));
            engine.Print(" %s", name);
        }
        engine.Print("\n");
    }
    PrintClassOptions(engine, codec->priv_class);
}

void ShowCodecHelp(CFFMpeg& engine, const char* name, bool encoder)
{
    const FFApi& api = engine.Api();
    // Null means the topic came without '=', as in "decoder". An empty name, from "decoder=",
    // passes this test and goes to the lookups.
    if (!name) {
        engine.Print("No codec name specified.\n");
        return;
    }
    // The name is tried first as that of one implementation, then as that of a codec. "libx264"
    // names an encoder and prints that one; "h264" as an encoder normally matches only the
    // descriptor, so every encoder for that id is printed.
    const AVCodec* codec = encoder ? api.avcodec_find_encoder_by_name(name) : api.avcodec_find_decoder_by_name(name);
    if (codec) {
        PrintCodecDetails(engine, codec);
        return;
    }
    const AVCodecDescriptor* desc = api.avcodec_descriptor_get_by_name(name);
    if (!desc) {
        engine.Print("Codec '%s' is not recognized by FFmpeg.\n", name);
        return;
    }
    std::vector<const AVCodec*> codecs = CodecsForId(api, desc->id, encoder);
    // With an empty list only this message appears, because the loop after it has nothing to run
    // over.
    if (codecs.empty())
        engine.Print("Codec '%s' is known to FFmpeg, but no %s for it are available. FFmpeg might need to be "
                     "recompiled with additional external libraries.\n",
                     name, encoder ? "encoders" : "decoders");
    for (const AVCodec* found : codecs)
        PrintCodecDetails(engine, found);
}

void ShowDemuxerHelp(CFFMpeg& engine, const char* name)
{
    // A missing name and an unknown one take the same path; the missing one is reported as ''.
    const AVInputFormat* fmt = name ? engine.Api().av_find_input_format(name) : nullptr;
    if (!fmt) {
        engine.Print("Unknown format '%s'.\n", name ? name : "");
        return;
    }
    engine.Print("Demuxer %s [%s]:\n", fmt->name, fmt->long_name ? fmt->long_name : "");
    if (fmt->extensions)
        engine.Print("    Common extensions: %s.\n", fmt->extensions);
    PrintClassOptions(engine, fmt->priv_class);
}

void ShowMuxerHelp(CFFMpeg& engine, const char* name)
{
    const FFApi& api = engine.Api();
    // With no file name and no MIME type given, the guess rests on the short name alone.
    const AVOutputFormat* fmt = name ? api.av_guess_format(name, nullptr, nullptr) : nullptr;
    if (!fmt) {
        engine.Print("Unknown format '%s'.\n", name ? name : "");
        return;
    }
    engine.Print("Muxer %s [%s]:\n", fmt->name, fmt->long_name ? fmt->long_name : "");
    if (fmt->extensions)
        engine.Print("    Common extensions: %s.\n", fmt->extensions);
    if (fmt->mime_type)
        engine.Print("    Mime type: %s.\n", fmt->mime_type);
    // Pairs each default codec id with its label, so one loop can print all three kinds.
    struct {
        AVCodecID id;
        const char* label;
    } defaults[] = {{fmt->video_codec, "video"}, {fmt->audio_codec, "audio"}, {fmt->subtitle_codec, "subtitle"}};
    for (const auto& entry : defaults) {
        // A muxer without a default for a kind holds AV_CODEC_ID_NONE there and gets no line for
        // it.
        const AVCodecDescriptor* desc = entry.id != AV_CODEC_ID_NONE ? api.avcodec_descriptor_get(entry.id) : nullptr;
        if (desc)
            engine.Print("    Default %s codec: %s.\n", entry.label, desc->name);
    }
    PrintClassOptions(engine, fmt->priv_class);
}

} // namespace

int ShowLicense(void*, const char*, const char*, CFFMpeg* engine)
{
    const char* program = engine->Globals().programName.c_str();
    // The text has three %s places, all filled with the program name; the argument count must
    // follow any change to the text.
    engine->Print("%s is free software; you can redistribute it and/or\n"
                  "modify it under the terms of the GNU Lesser General Public\n"
                  "License as published by the Free Software Foundation; either\n"
                  "version 2.1 of the License, or (at your option) any later version.\n"
                  "\n"
                  "%s is distributed in the hope that it will be useful,\n"
                  "but WITHOUT ANY WARRANTY; without even the implied warranty of\n"
                  "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the GNU\n"
                  "Lesser General Public License for more details.\n"
                  "\n"
                  "You should have received a copy of the GNU Lesser General Public\n"
                  "License along with %s; if not, write to the Free Software\n"
                  "Foundation, Inc., 51 Franklin Street, Fifth Floor, Boston, MA 02110-1301 USA\n",
                  program, program, program);
    return 0;
}

int ShowHelp(void*, const char*, const char* arg, CFFMpeg* engine)
{
    std::string topic = arg ? arg : "";
    std::string name;
    bool hasName = false;
    // Splits at the first '=': "encoder=libx264" becomes topic "encoder" and name "libx264". The
    // name is copied out before the topic is cut, and a second '=' would stay part of the name.
    if (size_t equals = topic.find('='); equals != std::string::npos) {
        name = topic.substr(equals + 1);
        topic.resize(equals);
        hasName = true;
    }
    // Null keeps "no name given" apart from "empty name given", which the codec help reports
    // differently. The pointer refers to the local string, so it is valid only until this function
    // returns.
    const char* namePtr = hasName ? name.c_str() : nullptr;
    if (topic == "decoder" || topic == "encoder")
        ShowCodecHelp(*engine, namePtr, topic == "encoder");
    else if (topic == "demuxer")
        ShowDemuxerHelp(*engine, namePtr);
    else if (topic == "muxer")
        ShowMuxerHelp(*engine, namePtr);
    // Every other topic goes to the engine's default help, which prints nothing.
    return 0;
}

int ShowVersion(void*, const char*, const char*, CFFMpeg*)
{
    return 0; // the program and library information of this engine are empty
}

int ShowFormats(void*, const char*, const char*, CFFMpeg* engine)
{
    const FFApi& api = engine->Api();
    struct Entry {
        bool demux = false;
        bool mux = false;
        std::string longName;
    };
    // Keyed by name, so a muxer and a demuxer of the same name share one row: a format found in
    // both walks shows "DE".
    std::map<std::string, Entry> formats; // ordered by byte value, like strcmp
    void* opaque = nullptr;
    while (const AVOutputFormat* fmt = api.av_muxer_iterate(&opaque)) {
        Entry& entry = formats[fmt->name];
        entry.mux = true;
        entry.longName = fmt->long_name ? fmt->long_name : "";
    }
    // The demuxer walk needs its own start; the state left by the muxer walk means nothing to it.
    opaque = nullptr;
    while (const AVInputFormat* fmt = api.av_demuxer_iterate(&opaque)) {
        Entry& entry = formats[fmt->name];
        entry.demux = true;
        // The demuxer's long name replaces the muxer's, but only if it has one, so a description
        // found earlier is not wiped out.
        if (fmt->long_name)
            entry.longName = fmt->long_name;
    }
    engine->Print("File formats:\n D. = Demuxing supported\n .E = Muxing supported\n --\n");
    for (const auto& [name, entry] : formats) {
        // Skips names that sort at or before "000" by byte value, such as an empty one. "3gp"
        // passes, since '3' is above '0'.
        if (name <= "000")
            continue;
        engine->Print(" %s%s %-15s %s\n", entry.demux ? "D" : " ", entry.mux ? "E" : " ", name.c_str(),
                      entry.longName.empty() ? " " : entry.longName.c_str());
    }
    return 0;
}

int ShowCodecs(void*, const char*, const char*, CFFMpeg* engine)
{
    const FFApi& api = engine->Api();
    engine->Print("Codecs:\n D..... = Decoding supported\n .E.... = Encoding supported\n ..V... = Video codec\n"
                  " ..A... = Audio codec\n ..S... = Subtitle codec\n ...I.. = Intra frame-only codec\n"
                  " ....L. = Lossy compression\n .....S = Lossless compression\n -------\n");
    for (const AVCodecDescriptor* desc : SortedDescriptors(api)) {
        std::vector<const AVCodec*> decoders = CodecsForId(api, desc->id, false);
        std::vector<const AVCodec*> encoders = CodecsForId(api, desc->id, true);
        // One fixed column per property, in the order of the legend above, with '.' for an absent
        // one. For h264 in a build with both a decoder and an encoder the result is " DEV.LS";
        // lossy and lossless can both be set, as a codec may offer both modes.
        std::string line = " ";
        line += decoders.empty() ? '.' : 'D';
        line += encoders.empty() ? '.' : 'E';
        line += MediaTypeLetter(desc->type);
        line += (desc->props & AV_CODEC_PROP_INTRA_ONLY) ? 'I' : '.';
        line += (desc->props & AV_CODEC_PROP_LOSSY) ? 'L' : '.';
        line += (desc->props & AV_CODEC_PROP_LOSSLESS) ? 'S' : '.';
        engine->Print("%s %-20s %s", line.c_str(), desc->name, desc->long_name ? desc->long_name : "");
        // The codec names are listed only when one differs from the descriptor's.
        for (const auto& [codecs, label] : {std::pair{&decoders, "decoders"}, std::pair{&encoders, "encoders"}}) {
            // One differing name is enough to list the whole group, including a codec named like
            // the descriptor. An empty group never differs, so it adds nothing to the row.
            bool differs = std::any_of(codecs->begin(), codecs->end(),
                                       [&](const AVCodec* c) { return std::strcmp(c->name, desc->name) != 0; });
            if (!differs)
                continue;
            engine->Print(" (%s: ", label);
            for (const AVCodec* codec : *codecs)
                engine->Print("%s ", codec->name);
            engine->Print(")");
        }
        engine->Print("\n");
    }
    return 0;
}

namespace {

void ShowCodecList(CFFMpeg& engine, bool encoders)
{
    const FFApi& api = engine.Api();
    engine.Print("%s:\n V..... = Video\n A..... = Audio\n S..... = Subtitle\n .F.... = Frame-level multithreading\n"
                 " ..S... = Slice-level multithreading\n ...X.. = Codec is experimental\n"
                 " ....B. = Supports draw_horiz_band\n .....D = Supports direct rendering method 1\n ------\n",
                 encoders ? "Encoders" : "Decoders");
    // Going through the sorted descriptors groups the implementations by media type and codec name
    // instead of registration order. A codec whose id has no descriptor does not appear.
    for (const AVCodecDescriptor* desc : SortedDescriptors(api)) {
        for (const AVCodec* codec : CodecsForId(api, desc->id, encoders)) {
            std::string flags = " ";
            // The column order has to match the legend printed above; '.' marks a missing
            // capability.
            flags += MediaTypeLetter(codec->type);
            flags += (codec->capabilities & AV_CODEC_CAP_FRAME_THREADS) ? 'F' : '.';
            flags += (codec->capabilities & AV_CODEC_CAP_SLICE_THREADS) ? 'S' : '.';
            flags += (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) ? 'X' : '.';
            flags += (codec->capabilities & AV_CODEC_CAP_DRAW_HORIZ_BAND) ? 'B' : '.';
            flags += (codec->capabilities & AV_CODEC_CAP_DR1) ? 'D' : '.';
            engine.Print("%s %-20s %s", flags.c_str(), codec->name, codec->long_name ? codec->long_name : "");
            // Names the codec behind an implementation called something else: libx264 is followed
            // by "(codec h264)".
            if (std::strcmp(codec->name, desc->name) != 0)
                engine.Print(" (codec %s)", desc->name);
            engine.Print("\n");
        }
    }
}

} // namespace

int ShowDecoders(void*, const char*, const char*, CFFMpeg* engine)
{
    ShowCodecList(*engine, false);
    return 0;
}

int ShowEncoders(void*, const char*, const char*, CFFMpeg* engine)
{
    ShowCodecList(*engine, true);
    return 0;
}

int ShowBitstreamFilters(void*, const char*, const char*, CFFMpeg* engine)
{
    engine->Print("Bitstream filters:\n");
    // Filters come out in the library's own order, as nothing is sorted here.
    void* opaque = nullptr;
    while (const AVBitStreamFilter* filter = engine->Api().av_bsf_iterate(&opaque))
        engine->Print("%s\n", filter->name);
    return 0;
}

int ShowProtocols(void*, const char*, const char*, CFFMpeg* engine)
{
    const FFApi& api = engine->Api();
    engine->Print("Supported file protocols:\nInput:\n");
    void* opaque = nullptr;
    // The second argument picks the direction: 0 lists protocols that can be read, 1 those that
    // can be written. A protocol that does both appears under each heading.
    while (const char* name = api.avio_enum_protocols(&opaque, 0))
        engine->Print("%s\n", name);
    engine->Print("Output:\n");
    // A null state starts the second walk at the first protocol again.
    opaque = nullptr;
    while (const char* name = api.avio_enum_protocols(&opaque, 1))
        engine->Print("%s\n", name);
    return 0;
}

int ShowFilters(void*, const char*, const char*, CFFMpeg* engine)
{
    const FFApi& api = engine->Api();
    engine->Print("Filters:\n");
    void* opaque = nullptr;
    while (const AVFilter* filter = api.av_filter_iterate(&opaque)) {
        std::string pads;
        // The loop variable doubles as the library's is-output argument: pass 0 describes the
        // inputs, pass 1 the outputs. A filter with two video inputs and one video output gives
        // "VV->V", and a source without inputs gives "|->V".
        for (int output = 0; output <= 1; ++output) {
            const AVFilterPad* list = output ? filter->outputs : filter->inputs;
            unsigned count = api.avfilter_filter_pad_count(filter, output);
            // The arrow is added at the start of the output pass, so it is there even when a
            // filter has no outputs, as in "A->|".
            if (output)
                pads += "->";
            if (count == 0)
                pads += '|';
            for (unsigned i = 0; i < count; ++i)
                pads += MediaTypeLetter(api.avfilter_pad_get_type(list, static_cast<int>(i)));
        }
        engine->Print("%-16s %-10s %s\n", filter->name, pads.c_str(), filter->description ? filter->description : "");
    }
    return 0;
}

int ShowPixelFormats(void*, const char*, const char*, CFFMpeg* engine)
{
    const FFApi& api = engine->Api();
    engine->Print("Pixel formats:\nI.... = Supported Input  format for conversion\n"
                  ".O... = Supported Output format for conversion\n..H.. = Hardware accelerated format\n"
                  "...P. = Paletted format\n....B = Bitstream format\n"
                  "FLAGS NAME            NB_COMPONENTS BITS_PER_PIXEL\n-----\n");
    for (const AVPixFmtDescriptor* desc = api.av_pix_fmt_desc_next(nullptr); desc;
         desc = api.av_pix_fmt_desc_next(desc)) {
        // The swscale queries below take the format id, not the descriptor.
        AVPixelFormat id = api.av_pix_fmt_desc_get_id(desc);
        // The first five characters follow the legend, one letter or '.' each. Bits per pixel is
        // an average over the picture: yuv420p has 3 components and 12 bits, 8 for luma and 2 for
        // each of the two subsampled chroma planes.
        engine->Print("%c%c%c%c%c %-16s       %d            %2d\n", api.sws_isSupportedInput(id) ? 'I' : '.',
                      api.sws_isSupportedOutput(id) ? 'O' : '.', (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) ? 'H' : '.',
                      (desc->flags & AV_PIX_FMT_FLAG_PAL) ? 'P' : '.',
                      (desc->flags & AV_PIX_FMT_FLAG_BITSTREAM) ? 'B' : '.', desc->name, desc->nb_components,
                      api.av_get_bits_per_pixel(desc));
    }
    return 0;
}

int ShowChannelLayouts(void*, const char*, const char*, CFFMpeg* engine)
{
    const FFApi& api = engine->Api();
    engine->Print("Individual channels:\nNAME        DESCRIPTION\n");
    // Covers the channel ids 0 to 62, many of which have no assigned speaker position.
    for (int channel = 0; channel < 63; ++channel) {
        char name[64];
        char description[128];
        // The return value is tested first, so the name buffer is not read after a failed call.
        // The library gives ids it has no name for a generated one starting with "USR".
        if (api.av_channel_name(name, sizeof(name), static_cast<AVChannel>(channel)) < 0 ||
            std::strncmp(name, "USR", 3) == 0)
            continue; // positions without a name of their own
        api.av_channel_description(description, sizeof(description), static_cast<AVChannel>(channel));
        engine->Print("%-12s%s\n", name, description);
    }
    engine->Print("\nStandard channel layouts:\nNAME        DECOMPOSITION\n");
    void* opaque = nullptr;
    while (const AVChannelLayout* layout = api.av_channel_layout_standard(&opaque)) {
        char name[128];
        api.av_channel_layout_describe(layout, name, sizeof(name));
        std::string decomposition;
        for (int i = 0; i < layout->nb_channels; ++i) {
            char channel[64];
            // Goes from the position in the layout to the channel id and then to its short name;
            // joined with '+', stereo becomes "FL+FR".
            api.av_channel_name(channel, sizeof(channel), api.av_channel_layout_channel_from_index(layout, i));
            if (i)
                decomposition += '+';
            decomposition += channel;
        }
        engine->Print("%-12s%s\n", name, decomposition.c_str());
    }
    return 0;
}

int ShowSampleFormats(void*, const char*, const char*, CFFMpeg* engine)
{
    // A negative format makes the library write the column heading, so the loop starts at -1 to
    // get the title line before the rows for formats 0 to 9.
    for (int fmt = -1; fmt <= 9; ++fmt) {
        char line[128];
        engine->Print("%s\n", engine->Api().av_get_sample_fmt_string(line, sizeof(line), static_cast<AVSampleFormat>(fmt)));
    }
    return 0;
}

void ShowBanner(int, char**, CFFMpeg&)
{
}

// Prints the rows of one table that pass three flag tests: every bit of required is set, no bit of
// rejected is set, and, if alternative is not 0, at least one of its bits is set. A mask of 0
// switches its test off. The table ends at the row with a null name.
void PrintOptionHelp(CFFMpeg& engine, const OptionEntry* table, const char* heading, int required, int rejected,
                     int alternative)
{
    bool first = true;
    for (const OptionEntry* row = table; row->name; ++row) {
        if ((row->flags & required) != required || (alternative && !(row->flags & alternative)) ||
            (row->flags & rejected))
            continue;
        // The heading waits for the first matching row, so a section without matches prints
        // nothing at all.
        if (first) {
            engine.Print("%s\n", heading);
            first = false;
        }
        char text[64];
        // Joins the option and its argument name first, so both are padded as one column: "t" with
        // "duration" gives "-t duration". Text beyond 63 characters is cut off.
        std::snprintf(text, sizeof(text), "%s%s%s", row->name, row->argName ? " " : "",
                      row->argName ? row->argName : "");
        engine.Print("-%-17s  %s\n", text, row->help ? row->help : "");
    }
    if (!first)
        engine.Print("\n");
}

void ShowFullHelp(const char* topic, CFFMpeg& engine)
{
    using namespace OptionFlag;
    std::string wanted = topic ? topic : "";
    bool advanced = wanted == "long" || wanted == "full";
    // An unknown topic is only logged; the basic help still follows, as if no topic had been
    // given.
    if (!wanted.empty() && !advanced)
        engine.Log(AV_LOG_ERROR, "Unknown help option '%s'.\n", wanted.c_str());
    ShowUsage(engine);
    engine.Print("Getting help:\n"
                 "    -h      -- print basic options\n"
                 "    -h long -- print more options\n"
                 "    -h full -- print all options (including all format and codec specific options, very long)\n"
                 "    See man %s for detailed description of the options.\n\n",
                 engine.Globals().programName.c_str());
    const OptionEntry* table = engine.Options().MainTable();
    // Serves in two ways below: as rejected it keeps out options with any of these flags, as
    // alternative it asks for at least one of them. Global and per-file sections are separated by
    // this.
    const int perFile = PerStream | Offset | PerFile;
    // The only section taken from the common table; it keeps the rows carrying the Exit flag.
    PrintOptionHelp(engine, engine.Options().CommonTable(), "Print help / information / capabilities:", Exit, 0, 0);
    PrintOptionHelp(engine, table, "Global options (affect whole program instead of just one file:", 0,
                    perFile | Exit | Expert, 0);
    // Expert moves from rejected to required, so the basic and the advanced section never show the
    // same row. The pairs below work alike.
    if (advanced)
        PrintOptionHelp(engine, table, "Advanced global options:", Expert, perFile | Exit, 0);
    // No flag is required by itself here; any one of the three per-file bits is enough. Options
    // tied to a media type are left to their own sections.
    PrintOptionHelp(engine, table, "Per-file main options:", 0, Expert | Audio | Video | Subtitle | Exit, perFile);
    if (advanced)
        PrintOptionHelp(engine, table, "Advanced per-file options:", Expert, Audio | Video | Subtitle, perFile);
    // Rejecting Audio here and Video in the audio sections means an option flagged for both
    // appears in neither.
    PrintOptionHelp(engine, table, "Video options:", Video, Expert | Audio, 0);
    if (advanced)
        PrintOptionHelp(engine, table, "Advanced Video options:", Expert | Video, Audio, 0);
    PrintOptionHelp(engine, table, "Audio options:", Audio, Expert | Video, 0);
    if (advanced)
        PrintOptionHelp(engine, table, "Advanced Audio options:", Expert | Audio, Video, 0);
    // Nothing is rejected, so expert subtitle options show up at every help level and need no
    // advanced section.
    PrintOptionHelp(engine, table, "Subtitle options:", Subtitle, 0, 0);
    // The one difference between "long" and "full": the options of the library classes are added,
    // and a class without options is passed over by PrintClassOptions.
    if (wanted == "full") {
        const FFApi& api = engine.Api();
        for (const AVClass* cls : {api.avcodec_get_class(), api.avformat_get_class(), api.sws_get_class(),
                                   api.swr_get_class(), api.avfilter_get_class()})
            PrintClassOptions(engine, cls);
    }
}
