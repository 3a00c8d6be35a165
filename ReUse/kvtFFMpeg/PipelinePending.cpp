// The transcoding pipeline (filter graphs, decoding, encoding and the
// transcode loop) is not in this build yet: these entry points report that
// and fail, so a run stops cleanly after its files are opened.
#include "FFMpeg.h"

int CFFMpeg::Transcode()
{
    Log(AV_LOG_FATAL, "Transcoding is not available in this build yet.\n");
    return AVERROR(ENOSYS);
}

int ConfigureFilterGraph(CFFMpeg& engine, FilterGraphRecord&)
{
    engine.Log(AV_LOG_FATAL, "Filter graphs are not available in this build yet.\n");
    return AVERROR(ENOSYS);
}

int ConfigureOutputFilter(CFFMpeg& engine, FilterGraphRecord&, OutputFilterRecord&)
{
    engine.Log(AV_LOG_FATAL, "Filter graphs are not available in this build yet.\n");
    return AVERROR(ENOSYS);
}
