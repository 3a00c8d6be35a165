// The transcoding pipeline (decoding, encoding and the transcode loop) is
// not in this build yet: the entry point reports that and fails, so a run
// stops cleanly after its files are opened.
#include "FFMpeg.h"

int CFFMpeg::Transcode()
{
    Log(AV_LOG_FATAL, "Transcoding is not available in this build yet.\n");
    return AVERROR(ENOSYS);
}
