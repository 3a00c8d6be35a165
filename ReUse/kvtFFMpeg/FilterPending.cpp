// Filter graphs are not in this build yet: configuring one reports that
// and fails, so a run stops cleanly.
#include "FFMpeg.h"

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
