// Filter graphs of a run. Every decoded frame reaches its encoder through a
// libavfilter graph: a simple graph per encoded audio or video output stream
// that has a source input stream (one buffer source, one buffer sink, the
// stream's -vf/-af description or a pass-through), and the complex graphs of
// -filter_complex (labelled inputs and outputs). The decoders push frames
// into the buffer sources (FFmpeg_decode.h), the encoders take them from the
// buffer sinks. Conversion filters that make the output fit the encoder
// (scale, format, aformat, pan, aresample for -async, volume for -vol) are
// inserted here.
//
// On FFmpeg 5.1 the list filters take "|" between their entries, the buffer
// source has no scaler parameter (the graph's scaler options carry it), and
// the sinks are "buffersink" and "abuffersink".
#pragma once

#include "FFHeaders.h"

#include <string>
#include <vector>

class CFFMpeg;
struct FileOptions;
struct InputStreamRecord;
struct OutputStreamRecord;
struct FilterGraphRecord;

struct InputFilterRecord {
    AVFilterContext* filter = nullptr;     // the buffer source
    InputStreamRecord* inputStream = nullptr;
    FilterGraphRecord* graph = nullptr;
    std::string name;
};

struct OutputFilterRecord {
    AVFilterContext* filter = nullptr;     // the buffer sink
    OutputStreamRecord* outputStream = nullptr;
    FilterGraphRecord* graph = nullptr;
    std::string name;
    AVFilterInOut* pendingInOut = nullptr; // the unconnected output until a stream takes it
};

struct FilterGraphRecord {
    int index = 0;
    std::string description;               // -filter_complex text; empty for a simple graph
    AVFilterGraph* graph = nullptr;
    int reconfiguration = 0;               // 1 once the graph has been configured
    std::string resampleOptions;           // "key=value:..." of the output stream (simple graphs)
    std::vector<InputFilterRecord*> inputs;
    std::vector<OutputFilterRecord*> outputs;
};

// A simple graph from an input stream to an output stream: creates the
// graph, its input (added to the stream's filter list) and its output (the
// output stream's filter), and appends it to the run's graph table.
FilterGraphRecord* NewSimpleFilterGraph(CFFMpeg& engine, InputStreamRecord& ist, OutputStreamRecord& ost);

// (Re)builds the library graph of a record from its description. Simple
// graphs and complex graphs configured before get their outputs configured
// and the graph finished; a complex graph configured for the first time
// binds its inputs to input streams and leaves its outputs open for the
// output files (OutputFilterRecord::pendingInOut). The -async, -adrift_threshold
// and -vol settings are the engine's. 0 or a negative library error.
int ConfigureFilterGraph(CFFMpeg& engine, FilterGraphRecord& graph);

// Binds an open input of a complex graph to an input stream (by its label
// "file[:specifier]", or the first unused stream of the pad's type) and adds
// the graph input record. A bad label ends the run.
void BindComplexInput(CFFMpeg& engine, FilterGraphRecord& graph, AVFilterInOut* in);

// Creates the buffer source of a graph input and links it (through the
// filters that -async, -vol or a forced input rate add) to the open input.
// 0 or a negative error.
int ConfigureInputFilter(CFFMpeg& engine, FilterGraphRecord& graph, InputFilterRecord& input, AVFilterInOut* in);
int ConfigureInputVideoFilter(CFFMpeg& engine, FilterGraphRecord& graph, InputFilterRecord& input, AVFilterInOut* in);
int ConfigureInputAudioFilter(CFFMpeg& engine, FilterGraphRecord& graph, InputFilterRecord& input, AVFilterInOut* in);

// Joins an open output of a graph to the output's buffer sink through the
// filters that fit the encoder. The link is out, or the output's pending
// one when out is null. 0 or a negative error.
int ConfigureOutputFilter(CFFMpeg& engine, FilterGraphRecord& graph, OutputFilterRecord& output,
                          AVFilterInOut* out = nullptr);
int ConfigureOutputVideoFilter(CFFMpeg& engine, FilterGraphRecord& graph, OutputFilterRecord& output, AVFilterInOut* out);
int ConfigureOutputAudioFilter(CFFMpeg& engine, FilterGraphRecord& graph, OutputFilterRecord& output, AVFilterInOut* out);

// Joins an unconnected output of a complex graph to a new output stream of
// the file being opened (FFmpeg_open.cpp).
void InitOutputFilter(CFFMpeg& engine, OutputFilterRecord& output, FileOptions& options, AVFormatContext* context);

// Gives a subtitle stream that feeds a graph its canvas: the decoder's size,
// else the largest video size of its file, else at least 720x576, as a
// cleared BGRA picture kept on the stream. 0 or a negative error.
int PrepareSub2Video(CFFMpeg& engine, InputStreamRecord& ist);

// The pixel format an encoder will take for the wanted one (the wanted one
// when the encoder lists none or lists it); warns when it has to change.
AVPixelFormat ChoosePixelFormat(CFFMpeg& engine, const AVCodec* encoder, const AVCodecContext* context,
                                AVPixelFormat wanted);
// Makes the encoder context's sample format one the encoder lists.
void ChooseSampleFormat(CFFMpeg& engine, const AVCodec* encoder, AVCodecContext* context);

// The format lists that the output's conversion filters ask for, as
// "|"-separated texts; empty when anything goes.
std::string PixelFormatsForOutput(CFFMpeg& engine, OutputStreamRecord& ost);
std::string SampleFormatsForOutput(CFFMpeg& engine, OutputStreamRecord& ost);
std::string SampleRatesForOutput(CFFMpeg& engine, OutputStreamRecord& ost);
std::string ChannelLayoutsForOutput(CFFMpeg& engine, OutputStreamRecord& ost);

// 1 when the stream feeds one of the graph's inputs.
int IsFilterGraphInput(const FilterGraphRecord& graph, const InputStreamRecord& ist);
