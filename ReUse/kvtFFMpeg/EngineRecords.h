// The tables of one transcoding run: input files and their streams, output
// files and their streams. The opener (FFmpeg_open.cpp) creates them, the
// pipeline reads them, CFFMpeg::CleanupRun frees them.
//
// On FFmpeg 5.1 a stream no longer carries its codec context: an input
// stream owns its decoder context and an output stream its encoder context,
// and the stream's codec parameters are filled from them when the run is set up.
#pragma once

#include "FFApi.h"
#include "FFHeaders.h"
#include "FFmpeg_bufpool.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FilterGraphRecord;
struct InputFilterRecord;
struct OutputFilterRecord;

// The canvas of a subtitle stream drawn into video for a filter graph.
struct Sub2VideoState {
    AVFrame* frame = nullptr;        // BGRA picture; null when the stream feeds no graph
    const FFApi* api = nullptr;      // frees the picture
    int width = 0;
    int height = 0;
    int64_t lastPts = 0;             // stream time base
    int64_t endPts = 0;
    Sub2VideoState() = default;
    Sub2VideoState(const Sub2VideoState&) = delete;
    Sub2VideoState& operator=(const Sub2VideoState&) = delete;
    ~Sub2VideoState()
    {
        if (frame)
            api->av_frame_free(&frame);
    }
};

struct InputStreamRecord {
    int fileIndex = 0;
    AVStream* stream = nullptr;
    int discard = 1;                 // 1 = not used by any output yet
    int decodingNeeded = 0;          // set when an output takes the stream
    const AVCodec* decoder = nullptr;
    AVCodecContext* decoderContext = nullptr;
    AVDictionary* decoderOptions = nullptr;
    double tsScale = 1.0;
    int reinitFilters = -1;          // -1 = automatic
    int64_t filterInRescaleDeltaLast = AV_NOPTS_VALUE;
    // video
    int resampleWidth = 0;
    int resampleHeight = 0;
    int resamplePixFmt = -1;
    int topFieldFirst = -1;
    // audio
    int guessLayoutMax = 2147483647;
    int resampleSampleFmt = -1;
    int resampleSampleRate = 0;
    int resampleChannels = 0;
    uint64_t resampleChannelLayout = 0;
    // subtitle and data
    int fixSubDuration = 0;
    // decoding state (the pipeline fills these)
    AVFrame* decodedFrame = nullptr;
    AVSubtitle prevSub{};
    int hasPrevSub = 0;
    std::vector<InputFilterRecord*> filters;
    // timestamps of the packet reader (microseconds; the loop and the decoders keep them)
    int64_t startWallTime = 0;       // wall clock at the start, for -re
    int64_t dts = 0;
    int64_t nextDts = AV_NOPTS_VALUE;
    int64_t pts = 0;
    int64_t nextPts = AV_NOPTS_VALUE;
    int sawFirstTs = 0;
    int wrapCorrectionDone = 0;
    // decoders (FFmpeg_decode.cpp)
    int showedMultiFramesWarning = 0;
    int directRendering = 0;         // video pictures come from bufferPool
    BufferPoolHandle bufferPool;
    int prevSubResult = 0;           // decode result of the held subtitle (-fix_sub_duration)
    Sub2VideoState sub2video;
};

struct InputFileRecord {
    AVFormatContext* context = nullptr;
    int firstStreamIndex = 0;        // index of its first stream in the input stream table
    int64_t tsOffset = 0;            // microseconds
    int streamCount = 0;
    int rateEmu = 0;
    int eofReached = 0;
    int tryAgain = 0;                // the last read asked to try again
    int streamsWarned = 0;           // new streams up to this index were reported
};

struct OutputFileRecord {
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr; // copy of the group's format options
    int firstStreamIndex = 0;        // index of its first stream in the output stream table
    int64_t recordingTime = INT64_MAX; // microseconds
    int64_t startTime = 0;           // microseconds
    uint64_t limitFilesize = UINT64_MAX;
    int shortest = 0;
    int headerWritten = 0;           // set once the header is out; the trailer is then due
    int64_t progressPosition = 0;    // last position given to the progress callback (microseconds)
};

struct OutputStreamRecord {
    int fileIndex = 0;
    int index = 0;                   // stream index in its file
    int sourceIndex = -1;            // input stream feeding it, -1 for none
    InputStreamRecord* syncInputStream = nullptr;
    AVStream* stream = nullptr;
    AVMediaType mediaType = AVMEDIA_TYPE_UNKNOWN;
    const AVCodec* encoder = nullptr;
    AVCodecContext* encoderContext = nullptr;
    AVDictionary* encoderOptions = nullptr;
    int streamCopy = 0;
    int encodingNeeded = 0;
    std::string attachmentFilename;
    int64_t maxFrames = INT64_MAX;
    int copyPriorStart = -1;
    std::vector<const AVBitStreamFilter*> bitstreamFilters;
    int64_t swsFlags = 0;
    AVDictionary* swrOptions = nullptr;
    AVDictionary* resampleOptions = nullptr;
    // video
    AVRational frameRate{0, 0};
    double frameAspectRatio = 0;
    int keepPixFmt = 0;
    std::string passLogFilePrefix;
    std::string forcedKeyFrames;
    AVExpr* forcedKeyFramesExpr = nullptr;
    int forceFps = 0;
    int topFieldFirst = -1;
    std::string filterDescription;
    // audio
    int audioChannelsMap[32] = {};
    int audioChannelsMapped = 0;
    // subtitle and stream copy
    int copyInitialNonkeyframes = 0;
    // filtering (the pipeline fills these)
    OutputFilterRecord* filter = nullptr;
    AVFrame* filteredFrame = nullptr;
    // encoding and writing state (the transcode loop and the encoders keep it)
    int64_t syncOpts = 0;            // next frame's timestamp, encoder time base
    int64_t firstPts = 0;
    int64_t frameNumber = 0;         // frames (packets) counted against maxFrames
    int finished = 0;
    int unavailable = 0;
    int64_t lastMuxDts = AV_NOPTS_VALUE; // stream time base
    int64_t endPts = AV_NOPTS_VALUE;     // last written pts + duration, stream time base
    int quality = -1;                // quality of the last encoded picture (lambda), -1 none
    int pictureType = 0;             // picture type of the last encoded picture (AVPictureType)
    int64_t packetCount = 0;         // packets written
    std::vector<int64_t> forcedKeyFramePts; // encoder time base, sorted
    size_t forcedKeyFrameIndex = 0;
    double forcedKeyFrameValues[5] = {}; // n, n_forced, prev_forced_n, prev_forced_t, t
    FILE* passLogFile = nullptr;
    std::vector<AVBSFContext*> bitstreamFilterContexts;
};
