// Filter graph records of a run. Simple graphs join one decoder to one
// encoder; complex graphs come from -filter_complex and are configured when
// the output files are opened.
#pragma once

#include "FFHeaders.h"

#include <string>
#include <vector>

class CFFMpeg;
struct InputStreamRecord;
struct OutputStreamRecord;
struct FilterGraphRecord;

struct InputFilterRecord {
    AVFilterContext* filter = nullptr;
    InputStreamRecord* inputStream = nullptr;
    FilterGraphRecord* graph = nullptr;
    std::string name;
};

struct OutputFilterRecord {
    AVFilterContext* filter = nullptr;
    OutputStreamRecord* outputStream = nullptr;
    FilterGraphRecord* graph = nullptr;
    std::string name;
    AVFilterInOut* pendingInOut = nullptr; // the unconnected output until a stream takes it
};

struct FilterGraphRecord {
    int index = 0;
    std::string description;
    AVFilterGraph* graph = nullptr;
    std::vector<InputFilterRecord*> inputs;
    std::vector<OutputFilterRecord*> outputs;
};

// Configures a filter graph (complex graphs: also creates its inputs and
// outputs). 0 or a negative error.
int ConfigureFilterGraph(CFFMpeg& engine, FilterGraphRecord& graph);
// Joins an unconnected output of a complex graph to a new output stream of
// the file being opened.
void InitOutputFilter(CFFMpeg& engine, OutputFilterRecord& output, struct FileOptions& options,
                      AVFormatContext* context);
// Configures the sink side of a graph output. 0 or a negative error.
int ConfigureOutputFilter(CFFMpeg& engine, FilterGraphRecord& graph, OutputFilterRecord& output);
