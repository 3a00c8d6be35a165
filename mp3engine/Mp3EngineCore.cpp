// The MP3 engine's player core: the run over the input list, the input
// reading and the decoder driver over libmad, with its callbacks.
#include "mp3engine/Mp3EngineInternal.h"

#include "Platform/Kernel/HostPath.h"

#include <id3tag.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

// Runs a list of MPEG audio inputs through libmad. A run opens the filter chain and the sound
// output, takes the list entry by entry, reads the tags, and hands blocks of input to a decode
// loop, whose callbacks answer with flow codes that decide whether a frame is played, skipped or
// ends the run. The player's mode picks extra callbacks that turn the same loop into a search, a
// cut or a scan. A persistent run instead keeps the decoder between calls: start it, step it once
// per data block, then free the player state. The locate result and the side output are
// process-wide, so two runs must not overlap.
int g_mp3LocateResult = -1;
// Takes the ID3 tag bytes of a cut run and the text lines of the scan modes. While it is null
// those writes are skipped and the run goes on.
FILE* g_mp3SideOutput = nullptr;

namespace {

// The last kGuard bytes of the buffer are kept back from file reads, so that the zero padding at
// the end of the input has room.
constexpr unsigned kInputBufferSize = 40000;
constexpr unsigned kGuard = MAD_BUFFER_GUARD;

struct Mp3DecoderDriver;
typedef int (*InputFn)(void*, mad_stream*);
typedef int (*HeaderFn)(void*, const mad_header*);
typedef int (*FilterFn)(void*, const mad_stream*, mad_frame*);
typedef int (*OutputFn)(void*, const mad_header*, mad_pcm*);
typedef int (*ErrorFn)(void*, mad_stream*, mad_frame*);
typedef void (*LocateFn)(void*, long position);
typedef int (*ExtraFn)(void*, const mad_stream*, const mad_frame*);

struct SyncState {
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
};

// Set up by InitDecoderDriver.
struct Mp3DecoderDriver {
    int mode;
    int options; // 1 ignore CRC, 2 half sample rate
    SyncState* sync;
    Mp3PlayerState* player;
    InputFn input;
    HeaderFn header;
    FilterFn filter;
    OutputFn output;
    // Tested for null in the decode loop: when set, the run ends at the first frame that passes
    // the filter.
    ExtraFn copyBytes;
    // Called with a frame's offset in the block when the frame is found, and with the number of
    // bytes used up when a block ends without one. The receiver has to add these up.
    LocateFn located;
    // When set, frame bodies are not decoded: after each accepted header the loop calls this and
    // goes on to the next header. The answer is not looked at.
    ExtraFn headerOnly;
    ExtraFn frameOnly;
    ErrorFn error;
    // Tells a real hit from a sum of used-up bytes, which by itself looks like a valid offset.
    bool locatedFrame;
    // Set once the libmad structures are initialised. FreePlayerState may run their finish calls
    // only then.
    bool persistentInit;
};

// A synchronous driver for the player with the given callbacks (any may be
// null), no decoder options, no state block and no extra callbacks.
void InitDecoderDriver(Mp3DecoderDriver* driver, Mp3PlayerState* player, InputFn input, HeaderFn header,
                       FilterFn filter, OutputFn output, ErrorFn error)
{
    driver->mode = 0;
    driver->options = 0;
    driver->sync = nullptr;
    driver->player = player;
    driver->input = input;
    driver->header = header;
    driver->filter = filter;
    driver->output = output;
    driver->copyBytes = nullptr;
    driver->located = nullptr;
    driver->headerOnly = nullptr;
    driver->frameOnly = nullptr;
    driver->error = error;
    driver->locatedFrame = false;
    driver->persistentInit = false;
}

void ReportPlayerError(const char*, const char*) {}

// Without an output command the answer is 0, so callers treat a missing output as one that
// accepted the request.
int SendAudio(Mp3PlayerState* player, AudioControl* control)
{
    if (!player->output.command)
        return 0;
    return player->output.command(control);
}

// ---- Callbacks ----

int ReadInputBlock(void* data, mad_stream* stream)
{
    // Refills the buffer: the bytes libmad has not used move to the front and file data is read in
    // behind them. With 39992 bytes in the buffer and the next frame at 39500, 492 bytes are kept
    // and up to 39500 new ones are read.
    auto* player = static_cast<Mp3PlayerState*>(data);
    auto& input = player->input;
    // The end of the file was seen on the previous call, which still handed out the last bytes
    // with their padding. This call ends the run.
    if (input.eof || Mp3EngineStopRequested())
        return MP3_FLOW_STOP;
    if (stream->next_frame) {
        const unsigned keep = unsigned(input.data + input.length - stream->next_frame);
        // Source and target can overlap when much of the block is unused, hence memmove.
        memmove(input.data, stream->next_frame, keep);
        input.length = keep;
    }
    ssize_t got;
    do {
        got = read(input.descriptor, input.data + input.length, kInputBufferSize - kGuard - input.length);
    } while (got == -1 && errno == EINTR);
    if (got == -1) {
        ReportPlayerError(input.path.c_str(), "read");
        return MP3_FLOW_BREAK;
    }
    if (got == 0) {
        // libmad needs guard bytes behind the last frame to decode it, so zeros are added once
        // before the input ends. Without them the final frame would be lost.
        input.eof = true;
        memset(input.data + input.length, 0, kGuard);
        input.length += kGuard;
    } else {
        input.length += unsigned(got);
    }
    mad_stream_buffer(stream, input.data, input.length);
    return MP3_FLOW_CONTINUE;
}

int ReadInputBlockPersistent(void* data, mad_stream* stream)
{
    // Here input.data is the caller's block of callerLength bytes. It is copied into carry, which
    // the player owns, so the stream does not point into the caller's memory after the step.
    auto* player = static_cast<Mp3PlayerState*>(data);
    auto& input = player->input;
    // A negative length breaks the run; a length of zero offers just the bytes left from the step
    // before.
    if (input.callerLength < 0)
        return MP3_FLOW_BREAK;
    // The bytes the stream has not used yet (a frame split between two
    // blocks) go in front of the caller's new block.
    std::vector<unsigned char> next;
    // next_frame points into the present carry buffer, so the new block is put together in a
    // separate vector and swapped in afterwards. Building it in place would overwrite the bytes
    // being copied.
    if (stream->buffer && stream->next_frame)
        next.assign(stream->next_frame, stream->bufend);
    next.insert(next.end(), input.data, input.data + input.callerLength);
    input.carry.swap(next);
    input.length = unsigned(input.carry.size());
    mad_stream_buffer(stream, input.carry.data(), input.length);
    return MP3_FLOW_CONTINUE;
}

int OnFrameHeader(void* data, const mad_header* header)
{
    // Called before the frame body is decoded, so a frame can be counted and skipped cheaply. The
    // first frame is not counted here, because it may be an information frame without sound;
    // OnFrameDecoded decides that and counts it.
    auto* player = static_cast<Mp3PlayerState*>(data);
    auto& stats = player->stats;
    if (Mp3EngineStopRequested() || player->stopRun)
        return MP3_FLOW_STOP;
    // The time is compared before this frame is added, so a frame that starts exactly at the stop
    // time still plays.
    if ((player->options & MP3_OPT_TIMED) && mad_timer_compare(stats.globalTimer, player->stop) > 0)
        return MP3_FLOW_STOP;
    if (stats.absoluteFrames > 0) {
        ++stats.absoluteFrames;
        mad_timer_add(&stats.absoluteTimer, header->duration);
        ++stats.globalFrames;
        mad_timer_add(&stats.globalTimer, header->duration);
        // Summing durations needs headers alone, so bodies are passed over once the first sound
        // frame has been counted.
        if (player->mode == MP3_MODE_DURATION)
            return MP3_FLOW_IGNORE;
        // The frame is already in the timer, so it is skipped when it ends before the start time.
        // With a start of 1 s and frames of 1152 samples at 44100 Hz, frame 38 ends at 0.993 s and
        // is skipped; frame 39 ends at 1.019 s and is the first one decoded for playing.
        if ((player->options & MP3_OPT_SKIP) && mad_timer_compare(stats.globalTimer, player->start) < 0)
            return MP3_FLOW_IGNORE;
    }
    return MP3_FLOW_CONTINUE;
}

// Counts the first sound frame. Raising absoluteFrames from 0 hands the counting of later frames
// to OnFrameHeader, so no frame is counted twice.
void CountFrame(Mp3PlayerState* player, const mad_header& header)
{
    auto& stats = player->stats;
    ++stats.absoluteFrames;
    mad_timer_add(&stats.absoluteTimer, header.duration);
    ++stats.globalFrames;
    mad_timer_add(&stats.globalTimer, header.duration);
}

// Repacks the ancillary bits into bytes, highest bit first, without aligning at frame borders. A
// part of a byte stays in the player until the next frame: 101 left over and 00001 new give 0xA1.
// The bit pointer is a copy, so the stream's own position does not move.
int WriteAncillary(Mp3PlayerState* player, mad_bitptr ptr, unsigned bits)
{
    auto& anc = player->ancillary;
    while (bits > 0) {
        const unsigned take = bits < 8 ? bits : 8;
        const unsigned value = mad_bit_read(&ptr, take);
        bits -= take;
        for (int i = int(take) - 1; i >= 0; --i) {
            anc.buffer = (unsigned short)((anc.buffer << 1) | ((value >> i) & 1));
            if (++anc.length == 8) {
                if (fputc(anc.buffer & 0xFF, anc.file) == EOF)
                    return -1;
                anc.buffer = 0;
                anc.length = 0;
            }
        }
    }
    return 0;
}

int OnFrameDecoded(void* data, const mad_stream* stream, mad_frame* frame)
{
    auto* player = static_cast<Mp3PlayerState*>(data);
    auto& stats = player->stats;
    if (player->ancillary.file && stream->anc_bitlen) {
        if (WriteAncillary(player, stream->anc_ptr, stream->anc_bitlen) == -1)
            return MP3_FLOW_BREAK;
    }
    // No sound frame has been counted yet, so this one may be a tag frame. After a tag frame the
    // count is still 0 and the next frame comes here too; the test of tag.flags keeps a tag
    // already read from being parsed over.
    if (stats.absoluteFrames == 0) {
        Mp3StreamTag& tag = player->input.tag;
        if (tag.flags == 0 && ParseStreamTag(&tag, stream, frame) == 0) {
            if (player->options & MP3_OPT_SHOWTAGSONLY) {
                if (player->verbosity > 0)
                    ShowLameTag(&tag);
            } else if ((tag.flags & MP3_TAG_LAME) && (player->output.replayGain & 1) &&
                       !(player->output.replayGain & 2)) {
                // Done when bit 1 of replayGain is set and bit 2 is clear. PlayInputFile clears
                // bit 2 for every input before its tags are read.
                ApplyReplayGain(player, tag.lame.replayGain);
            }
            // The tag gives the number of frames, and the total is that number times this frame's
            // duration: 1000 frames of 1152 samples at 44100 Hz make about 26.1 s.
            if ((tag.flags & MP3_TAG_XING) && (tag.xing.flags & 0x1)) {
                mad_timer_t total = frame->header.duration;
                mad_timer_multiply(&total, long(tag.xing.frames));
                stats.totalTime = total;
            }
            // The byte total serves to estimate the remaining time, so the tag frame is taken out
            // of it. The tag's own byte count is used when the total is still 0, as for a pipe.
            // The comparisons keep the unsigned subtraction from wrapping.
            const unsigned long frameSize = (unsigned long)(stream->next_frame - stream->this_frame);
            if ((tag.flags & MP3_TAG_XING) && (tag.xing.flags & 0x2) && tag.xing.bytes > frameSize &&
                stats.totalBytes == 0)
                stats.totalBytes = tag.xing.bytes - frameSize;
            else if (stats.totalBytes >= frameSize)
                stats.totalBytes -= frameSize;
            // The tag frame holds no sound: ignoring it keeps it out of the count, the filters and
            // the output.
            return (player->options & MP3_OPT_SHOWTAGSONLY) ? MP3_FLOW_STOP : MP3_FLOW_IGNORE;
        }
        if (player->options & MP3_OPT_SHOWTAGSONLY)
            return MP3_FLOW_STOP;
        CountFrame(player, frame->header);
        // OnFrameHeader let this frame through uncounted, so the start time has to be checked here
        // for it.
        if ((player->options & MP3_OPT_SKIP) && mad_timer_compare(stats.globalTimer, player->start) < 0)
            return MP3_FLOW_IGNORE;
    }
    return RunFilterChain(player, frame);
}

// The status line, at most once per second of global time.
void ShowStatusLine(Mp3PlayerState* player, const mad_header* header)
{
    auto& stats = player->stats;
    // A bitrate change raises the variable-bitrate score by 128, a frame
    // without one lowers it by 1 (kept within 0 to 512).
    if (stats.bitrate && header->bitrate != stats.bitrate)
        stats.vbr = stats.vbr + 128 > 512 ? 512 : stats.vbr + 128;
    else if (stats.vbr > 0)
        --stats.vbr;
    stats.bitrate = unsigned(header->bitrate);
    ++stats.vbrFrames;
    stats.vbrRate += header->bitrate / 1000;
    const long second = mad_timer_count(stats.globalTimer, MAD_UNITS_SECONDS);
    // The bitrate figures above are updated for every frame, before this return, so the average
    // covers frames that print nothing. playFrames has already been raised for the current frame,
    // so the first one played prints whatever the second.
    if (second == stats.lastSecond && stats.playFrames > 1)
        return;
    stats.lastSecond = second;
    mad_timer_t shown = stats.globalTimer;
    if (stats.showTime == 1) {
        shown = stats.absoluteTimer;
    } else if (stats.showTime == 2) {
        // Remaining: from the total time, else estimated from the bytes.
        mad_timer_t total = stats.totalTime;
        // Bytes times 8 divided by kilobits per second gives milliseconds: 4000000 bytes at 128
        // kbps are 250000 ms, or 4 min 10 s. A variable bitrate uses the average so far.
        if (mad_timer_sign(total) == 0 && stats.totalBytes) {
            const unsigned long rate = stats.vbr && stats.vbrFrames ? stats.vbrRate / stats.vbrFrames
                                                                    : header->bitrate / 1000;
            if (rate)
                mad_timer_set(&total, 0, stats.totalBytes * 8 / rate, 1000);
        }
        shown = total;
        mad_timer_t played = stats.absoluteTimer;
        mad_timer_negate(&played);
        mad_timer_add(&shown, played);
    }
    // The sign is printed apart, because the hours, minutes and seconds are computed unsigned.
    // Minus 75 s shows as -00:01:15.
    const bool negative = mad_timer_sign(shown) < 0;
    if (negative)
        mad_timer_negate(&shown);
    const unsigned long total = (unsigned long)mad_timer_count(shown, MAD_UNITS_SECONDS);
    static const char* const kLayers[] = {"?", "I", "II", "III"};
    // The order follows libmad's mode values 0 to 3, which index the table directly.
    static const char* const kModes[] = {"single channel", "dual channel", "joint stereo", "stereo"};
    static const char* const kJoint[] = {"", " (LR)", " (MS)", " (I)", " (MS+I)"};
    int joint = 0;
    if (header->mode == MAD_MODE_JOINT_STEREO) {
        const bool ms = header->flags & MAD_FLAG_MS_STEREO, is = header->flags & MAD_FLAG_I_STEREO;
        joint = ms && is ? 4 : ms ? 2 : is ? 3 : 1;
    }
    // The variable form opens a bracket that the status line closes under the same vbr test. Half
    // the frame count is added to round the average: a sum of 500 over 3 frames gives 167.
    char rate[32];
    if (stats.vbr && stats.vbrFrames)
        snprintf(rate, sizeof rate, "VBR (avg %lu", (stats.vbrRate + stats.vbrFrames / 2) / stats.vbrFrames);
    else
        snprintf(rate, sizeof rate, "%lu", header->bitrate / 1000);
    PrintStatus("%s%02lu:%02u:%02u Layer %s, %s kbps%s, %u Hz, %s%s, %s", negative ? "-" : " ", total / 3600,
                unsigned(total / 60 % 60), unsigned(total % 60), kLayers[header->layer & 3], rate,
                stats.vbr ? ")" : "", header->samplerate, kModes[header->mode & 3], kJoint[joint],
                (header->flags & MAD_FLAG_PROTECTION) ? "CRC" : "no CRC");
}

int OnPcmReady(void* data, const mad_header* header, mad_pcm* pcm)
{
    auto* player = static_cast<Mp3PlayerState*>(data);
    auto& out = player->output;
    // The output is told to stop, then the request is looked at every 10 ms. A stop request also
    // ends the wait, so a paused run can be ended, and it is tested again right after.
    if (Mp3EnginePauseRequested()) {
        AudioControl pause;
        InitAudioControl(&pause, MP3_AUDIO_STOP);
        pause.flush = 0;
        SendAudio(player, &pause);
        while (Mp3EnginePauseRequested() && !Mp3EngineStopRequested())
            usleep(10000);
    }
    if (Mp3EngineStopRequested() || player->stopRun)
        return MP3_FLOW_STOP;
    // Settles which channels go out. Select 1 takes the first and 2 the second of two channels,
    // while 4 keeps both and doubles a mono input. Dual channel material without a choice plays
    // its first channel. A null ch2 means mono from here on.
    unsigned channels = pcm->channels;
    const mad_fixed_t* ch1 = pcm->samples[0];
    const mad_fixed_t* ch2 = pcm->samples[1];
    unsigned nsamples = pcm->length;
    if (channels == 1) {
        if (out.select == 4) {
            ch2 = ch1;
            channels = 2;
        } else {
            ch2 = nullptr;
        }
    } else {
        if (out.select == 1) {
            ch2 = nullptr;
            channels = 1;
        } else if (out.select == 2) {
            ch1 = ch2;
            ch2 = nullptr;
            channels = 1;
        } else if (header->mode == MAD_MODE_DUAL_CHANNEL && out.select != 4) {
            if (out.select == 0) {
                // The value -1 still leads to the first channel for dual channel input, but keeps
                // this branch from being taken again.
                ReportPlayerError("dual channel", "using first channel");
                out.select = -1;
            }
            ch2 = nullptr;
            channels = 1;
        }
    }
    // The output is configured for the first frame and again when the channel count or the sample
    // rate changes in mid-stream.
    if (channels != out.channelsIn || pcm->samplerate != out.speedIn) {
        AudioControl control;
        InitAudioControl(&control, MP3_AUDIO_CONFIG);
        control.channels = channels;
        control.speed = out.speedRequest ? out.speedRequest : pcm->samplerate;
        control.precision = out.precisionIn;
        if (SendAudio(player, &control) == -1)
            return MP3_FLOW_BREAK;
        // The input values are stored after the output has accepted the request. The output values
        // are read back from the control block, since the device may settle on others than those
        // asked for.
        out.channelsIn = channels;
        out.speedIn = pcm->samplerate;
        out.channelsOut = control.channels;
        out.speedOut = control.speed;
        out.precisionOut = control.precision;
        const long difference = long(out.speedOut) - long(out.speedIn);
        // Resampling starts at a difference of 2 percent. From 44100 to 48000, 3900 * 50 = 195000
        // is above 44100, so it is used; to 44000, 100 * 50 = 5000 is below, and the small speed
        // error is accepted.
        if (labs(difference) * 50 >= long(out.speedIn)) {
            if (InitResampler(&out.resample[0], out.speedIn, out.speedOut) == -1 ||
                InitResampler(&out.resample[1], out.speedIn, out.speedOut) == -1)
                return MP3_FLOW_BREAK;
            if (!out.resampled) {
                // Room for two channels of 6912 samples of 4 bytes. The buffer is kept over later
                // configurations and freed by FinishPlayerState.
                out.resampled = static_cast<mad_fixed_t*>(malloc(55296));
                if (!out.resampled)
                    return MP3_FLOW_BREAK;
            }
        } else if (out.resampled) {
            // The null pointer is also the mark that no resampling is needed, which the step below
            // tests.
            free(out.resampled);
            out.resampled = nullptr;
        }
    }
    // The device's channel count wins: a mono stream on a two-channel device is sent twice, and a
    // two-channel stream on a mono device sends its first channel.
    if (out.channelsOut != channels) {
        if (out.channelsOut == 2)
            ch2 = ch1;
        else
            ch2 = nullptr;
    }
    if (out.resampled) {
        // 6912 samples per channel fit; a ratio up to 6 on 1152 input samples.
        mad_fixed_t* left = out.resampled;
        mad_fixed_t* right = out.resampled + 6912;
        // Each channel has its own resampler state. When both channels are the same samples, one
        // pass serves both and the second state is not used.
        unsigned n = ResampleBlock(&out.resample[0], nsamples, ch1, left);
        if (ch2 == ch1)
            right = left;
        else if (ch2)
            ResampleBlock(&out.resample[1], nsamples, ch2, right);
        ch1 = left;
        ch2 = ch2 ? right : nullptr;
        nsamples = n;
    }
    AudioControl control;
    InitAudioControl(&control, MP3_AUDIO_PLAY);
    control.samples = nsamples;
    // These point into the synthesis block, the resample buffer or both, which the next frame
    // overwrites, so the samples are good for this call alone.
    control.left = ch1;
    control.right = ch2;
    control.mode = out.mode;
    control.stats = &player->stats.audio;
    if (SendAudio(player, &control) == -1)
        return MP3_FLOW_BREAK;
    // Counts what was really sent, unlike the absolute counters, which include skipped frames. The
    // time is the frame's own duration, whatever the output rate.
    ++player->stats.playFrames;
    mad_timer_add(&player->stats.playTimer, header->duration);
    if (player->verbosity > 0)
        ShowStatusLine(player, header);
    return MP3_FLOW_CONTINUE;
}

int OnDecodeError(void* data, mad_stream* stream, mad_frame* frame)
{
    // For an error in a frame body, the ignore code means that the frame is used in spite of the
    // error, and the continue code that it is dropped. For an error in a header both go on to the
    // next header.
    auto* player = static_cast<Mp3PlayerState*>(data);
    auto& stats = player->stats;
    switch (stream->error) {
    case MAD_ERROR_BADDATAPTR:
        // In locate mode the frame is where it is even when its main data
        // reaches back into frames that were skipped: it still counts.
        return player->mode == MP3_MODE_LOCATE ? MP3_FLOW_IGNORE : MP3_FLOW_CONTINUE;
    // An ID3 tag between frames is no frame sync, so it shows up as lost sync. If a tag starts
    // here it is stepped over as a whole instead of being searched for frames byte by byte.
    case MAD_ERROR_LOSTSYNC: {
        const long available = long(stream->bufend - stream->this_frame);
        const signed long tagsize = id3_tag_query(stream->this_frame, available);
        if (tagsize > 0) {
            if (player->mode == MP3_MODE_CUT && g_mp3SideOutput) {
                // A tag can be longer than the block. With 100000 bytes of tag and 39992 in the
                // block, 39992 are written from the block and the other 60008 are read straight
                // from the descriptor, past the stream. A caller's block has no file behind it to
                // read on from.
                const long inBlock = tagsize < available ? tagsize : available;
                fwrite(stream->this_frame, 1, size_t(inBlock), g_mp3SideOutput);
                long rest = tagsize - inBlock;
                unsigned char chunk[4096];
                while (rest > 0 && !player->input.callerBlock) {
                    const ssize_t got = read(player->input.descriptor, chunk,
                                             size_t(rest < long(sizeof chunk) ? rest : long(sizeof chunk)));
                    if (got <= 0)
                        break;
                    fwrite(chunk, 1, size_t(got), g_mp3SideOutput);
                    rest -= got;
                }
                // The bytes read past the block are gone from the stream:
                // skip only what the block holds.
                mad_stream_skip(stream, (unsigned long)(inBlock));
            } else {
                // Parsed when PlayInputFile could not read the tags from the file, and when the
                // block holds the whole tag.
                if ((player->options & MP3_OPT_STREAMID3) && tagsize <= available) {
                    id3_tag* tag = id3_tag_parse(stream->this_frame, id3_length_t(tagsize));
                    if (tag) {
                        ProcessId3Tag(tag, player);
                        id3_tag_delete(tag);
                    }
                }
                // The length may run past the block; libmad remembers the rest and skips it in the
                // blocks that follow.
                mad_stream_skip(stream, (unsigned long)(tagsize));
            }
            // Tag bytes are no sound and would lengthen the estimated remaining time. The test
            // guards against wrapping below zero.
            if (stats.totalBytes >= (unsigned long)(tagsize))
                stats.totalBytes -= (unsigned long)(tagsize);
            return MP3_FLOW_CONTINUE;
        }
        break;
    }
    // One bad checksum is played as it is, but a second in a row is muted. With errorFrame 10 from
    // the last bad frame, a bad frame at count 11 is silenced.
    case MAD_ERROR_BADCRC:
        if (stats.errorFrame >= 0 && (unsigned long)(stats.errorFrame) + 1 == stats.absoluteFrames)
            mad_frame_mute(frame);
        stats.errorFrame = long(stats.absoluteFrames);
        return MP3_FLOW_IGNORE;
    default:
        break;
    }
    return MP3_FLOW_CONTINUE;
}

int DefaultErrorHandler(void* data, mad_stream* stream, mad_frame* frame)
{
    // The data is the loop's badLast flag, not the player. The loop clears it after a good frame,
    // so the first bad checksum passes and those directly following are muted.
    auto* badLast = static_cast<int*>(data);
    if (stream->error == MAD_ERROR_BADCRC) {
        if (*badLast)
            mad_frame_mute(frame);
        else
            *badLast = 1;
        return MP3_FLOW_IGNORE;
    }
    return MP3_FLOW_CONTINUE;
}

void OnLocateFrame(void*, long position)
{
    // The result starts at 0 and grows by the bytes used of each searched block, then by the
    // frame's offset in the last one. The sum is the offset from where reading began.
    g_mp3LocateResult += int(position);
}

int OnCopyBytes(void*, const mad_stream*, const mad_frame*) { return MP3_FLOW_STOP; }

int OnHeaderOnly(void* data, const mad_stream* stream, const mad_frame* frame)
{
    if (g_mp3SideOutput)
        fprintf(g_mp3SideOutput, "%lu %u %lu\n", static_cast<Mp3PlayerState*>(data)->stats.absoluteFrames,
                frame->header.samplerate, frame->header.bitrate);
    return MP3_FLOW_CONTINUE;
}

int OnFrameOnly(void* data, const mad_stream* stream, const mad_frame* frame)
{
    // libmad sets both pointers when it reads the header, so their distance is the frame length
    // without decoding the body.
    if (g_mp3SideOutput)
        fprintf(g_mp3SideOutput, "%ld\n", long(stream->next_frame - stream->this_frame));
    return MP3_FLOW_CONTINUE;
}

// ---- The driver ----

// True when a callback's answer ends the run: stop ends it well, break as
// a failure.
bool EndsRun(int flow, bool* done, int* result)
{
    if (flow == MP3_FLOW_STOP) {
        *done = true;
        return true;
    }
    if (flow == MP3_FLOW_BREAK) {
        *result = -1;
        *done = true;
        return true;
    }
    return false;
}

// The outer loop fetches a block and the inner loop takes frames from it until libmad runs out of
// bytes. That error is not recoverable within the block, so it leaves the inner loop, and the
// outer condition then asks for more input. Other unrecoverable errors end the run as a failure.
int DecodeLoop(Mp3DecoderDriver* driver)
{
    if (!driver->input)
        return 0;
    int badLast = 0;
    ErrorFn errorFn = driver->error ? driver->error : DefaultErrorHandler;
    // The two kinds of handler expect different data: the player for a given handler, the flag for
    // the default one. Mixing them up would make a wrong cast.
    void* errorData = driver->error ? static_cast<void*>(driver->player) : &badLast;
    mad_stream* stream = &driver->sync->stream;
    mad_frame* frame = &driver->sync->frame;
    mad_synth* synth = &driver->sync->synth;
    void* user = driver->player;
    mad_stream_init(stream);
    mad_frame_init(frame);
    mad_synth_init(synth);
    mad_stream_options(stream, driver->options);
    int result = 0;
    bool done = false;
    do {
        switch (driver->input(user, stream)) {
        case MP3_FLOW_STOP:
            done = true;
            break;
        case MP3_FLOW_BREAK:
            result = -1;
            done = true;
            break;
        case MP3_FLOW_IGNORE:
            continue;
        default:
            break;
        }
        if (done)
            break;
        // Kept because the frame pointers move on while offsets are measured from the start of the
        // block.
        const unsigned char* blockStart = stream->buffer;
        const long blockLength = long(stream->bufend - stream->buffer);
        for (;;) {
            if (driver->header) {
                // Reading the header apart from the body lets the callback pass over a frame
                // undecoded. mad_frame_decode below carries on from the header read here.
                if (mad_header_decode(&frame->header, stream) == -1) {
                    if (!MAD_RECOVERABLE(stream->error))
                        break;
                    const int flow = errorFn(errorData, stream, frame);
                    if (EndsRun(flow, &done, &result))
                        break;
                    continue;
                }
                const int flow = driver->header(user, &frame->header);
                if (EndsRun(flow, &done, &result))
                    break;
                if (flow == MP3_FLOW_IGNORE)
                    continue;
            }
            if (driver->headerOnly) {
                driver->headerOnly(user, stream, frame);
                continue;
            }
            if (driver->frameOnly) {
                driver->frameOnly(user, stream, frame);
                continue;
            }
            if (mad_frame_decode(frame, stream) == -1) {
                if (!MAD_RECOVERABLE(stream->error))
                    break;
                const int flow = errorFn(errorData, stream, frame);
                if (EndsRun(flow, &done, &result))
                    break;
                // An ignored error falls through to the filter and the synthesis, as if the frame
                // had decoded well; other answers drop the frame.
                if (flow != MP3_FLOW_IGNORE)
                    continue;
            } else {
                badLast = 0;
            }
            if (driver->filter) {
                const int flow = driver->filter(user, stream, frame);
                if (EndsRun(flow, &done, &result))
                    break;
                if (flow == MP3_FLOW_IGNORE)
                    continue;
            }
            // Frames before the start time were ignored above, so the first frame to arrive here
            // is the one looked for.
            if (driver->located) {
                driver->located(user, long(stream->this_frame - blockStart));
                driver->locatedFrame = true;
                done = true;
                break;
            }
            // A cut run is over at the first sound frame, as a leading tag has been copied by the
            // error callback by then.
            if (driver->copyBytes) {
                done = true;
                break;
            }
            mad_synth_frame(synth, frame);
            if (driver->output) {
                const int flow = driver->output(user, &frame->header, &synth->pcm);
                if (EndsRun(flow, &done, &result))
                    break;
            }
        }
        if (done)
            break;
        if (driver->located) {
            // The unused tail moves to the front of the next block and is counted there, so it is
            // left out here. A block of 39992 with 300 kept adds 39692; a frame at 500 in the next
            // block then gives 40192.
            const long kept = stream->next_frame ? long(stream->bufend - stream->next_frame) : 0;
            driver->located(user, blockLength - kept);
        }
    } while (stream->error == MAD_ERROR_BUFLEN);
    // Neither a callback nor a lack of bytes ended the loop, so it was an error libmad cannot
    // recover from.
    if (!done && stream->error != MAD_ERROR_BUFLEN)
        result = -1;
    mad_frame_finish(frame);
    mad_stream_finish(stream);
    return result;
}

// Mode 0, the run in the caller's thread, is the one accepted. The libmad state lives for this
// call, and the pointer in the driver is cleared so that it does not outlast it.
int RunDecoderDriver(Mp3DecoderDriver* driver, int mode)
{
    if (mode != 0)
        return -1;
    driver->mode = mode;
    std::unique_ptr<SyncState> sync(new (std::nothrow) SyncState);
    if (!sync)
        return -1;
    driver->sync = sync.get();
    const int result = DecodeLoop(driver);
    driver->sync = nullptr;
    return result;
}

// ---- Inputs ----

int DecodeInputFile(Mp3PlayerState* player, bool withTags)
{
    auto& input = player->input;
    auto& stats = player->stats;
    if (withTags) {
        struct stat st;
        if (fstat(input.descriptor, &st) == -1)
            return -1;
        // The size is known for regular files alone. For pipes the total stays 0, and a stream tag
        // may supply it later.
        if (S_ISREG(st.st_mode))
            stats.totalBytes = (unsigned long)(st.st_size);
        ResetStreamTag(&input.tag);
    }
    std::unique_ptr<unsigned char[]> buffer;
    // The buffer belongs to this call. A caller's block is not reused, as reads of up to
    // kInputBufferSize bytes would be made into it.
    if (!input.data || input.callerBlock) {
        buffer.reset(new (std::nothrow) unsigned char[kInputBufferSize]);
        if (!buffer)
            return -1;
        input.data = buffer.get();
        input.callerBlock = false;
    }
    input.length = 0;
    input.eof = false;
    // These figures start again for each input. The global timer and frame count are left alone,
    // so start and stop times run over the whole list.
    stats.absoluteTimer = mad_timer_zero;
    stats.playTimer = mad_timer_zero;
    stats.absoluteFrames = 0;
    stats.playFrames = 0;
    stats.errorFrame = -1;
    stats.vbr = 0;
    stats.vbrFrames = 0;
    stats.vbrRate = 0;
    stats.bitrate = 0;
    stats.audio = AudioClipStats();

    Mp3DecoderDriver driver;
    InitDecoderDriver(&driver, player, ReadInputBlock, OnFrameHeader, OnFrameDecoded,
                      player->output.command ? OnPcmReady : nullptr, OnDecodeError);
    // The mode has one value, so at most one of these four is set.
    driver.copyBytes = player->mode == MP3_MODE_CUT ? OnCopyBytes : nullptr;
    driver.located = player->mode == MP3_MODE_LOCATE ? OnLocateFrame : nullptr;
    driver.headerOnly = player->mode == MP3_MODE_SCAN_HEADERS ? OnHeaderOnly : nullptr;
    driver.frameOnly = player->mode == MP3_MODE_SCAN_FRAMES ? OnFrameOnly : nullptr;
    // OnLocateFrame adds to the result, so it must leave its "not found" value of -1 before the
    // search.
    if (withTags && player->mode == MP3_MODE_LOCATE)
        g_mp3LocateResult = 0;
    driver.options = ((player->options & MP3_OPT_IGNORECRC) ? MAD_OPTION_IGNORECRC : 0) |
                     ((player->options & MP3_OPT_DOWNSAMPLE) ? MAD_OPTION_HALFSAMPLERATE : 0);
    const int result = RunDecoderDriver(&driver, 0);
    // A time past the last frame locates nothing: the bytes consumed are no
    // frame offset.
    if (player->mode == MP3_MODE_LOCATE && !driver.locatedFrame)
        g_mp3LocateResult = -1;
    // The local buffer is freed on return. A pointer left here would make the next input skip the
    // allocation and read into freed memory.
    input.data = nullptr;
    return result;
}

int PlayInputFile(Mp3PlayerState* player, const std::string& entry, bool withTags)
{
    auto& input = player->input;
    if (entry == "-") {
        // Refuses to read audio from a terminal; standard input has to be a file or a pipe.
        if (isatty(STDIN_FILENO))
            return -1;
        input.path = "stdin";
        input.descriptor = STDIN_FILENO;
    } else {
        input.path = entry;
        // Descriptor 0 stands for "not open yet". A descriptor set beforehand is used as it is,
        // and the path then serves as a name.
        if (input.descriptor == 0) {
            const HostPath host = ResolveHostPath(entry.c_str());
            const int fd = host.valid ? open(host.path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
            if (fd == -1) {
                input.descriptor = 0;
                return -1;
            }
            input.descriptor = fd;
        }
    }
    if (player->verbosity >= 0 && player->playlist.size() > 1)
        fprintf(stderr, ">> %s\n", input.path.c_str());
    player->stats.totalBytes = 0;
    player->stats.totalTime = mad_timer_zero;
    // Takes back the volume change of the previous input, so that it does not act on this one.
    if (!(player->options & MP3_OPT_IGNOREVOLADJ))
        SetGain(player, 1, 0.0);
    player->output.replayGain &= ~2;
    int result = 0;
    if (withTags) {
        player->options &= ~MP3_OPT_STREAMID3;
        // A duplicated descriptor shares its file position with the original, so reading the tags
        // moves both. The position is noted here and restored below, or decoding would start at
        // the wrong place. On a pipe it is -1 and no seek is tried.
        const off_t position = lseek(input.descriptor, 0, SEEK_CUR);
        // A tag that declares more than the file holds is left to the
        // stream, which reads only tags it holds whole.
        const int copy = Id3FileTagsFit(input.descriptor) ? dup(input.descriptor) : -1;
        id3_file* file = copy != -1 ? id3_file_fdopen(copy, ID3_FILE_MODE_READONLY) : nullptr;
        if (!file) {
            if (copy != -1)
                close(copy);
            // The tags could not be read from the file, so OnDecodeError is asked to parse those
            // it meets in the stream.
            player->options |= MP3_OPT_STREAMID3;
        } else {
            // The tag belongs to the file object and has to be used before the close, which also
            // closes the duplicate. The original stays open for decoding.
            if (id3_tag* tag = id3_file_tag(file))
                ProcessId3Tag(tag, player);
            id3_file_close(file);
        }
        if (position != -1)
            lseek(input.descriptor, position, SEEK_SET);
    }
    if (DecodeInputFile(player, withTags) == -1)
        result = -1;
    if (result == 0 && player->verbosity >= 0 && !(player->options & MP3_OPT_SHOWTAGSONLY)) {
        const auto& stats = player->stats;
        // With clipping, the peak is full scale plus the largest overshoot: an overshoot of 0.25
        // gives 1.25, shown as +1.9 dB, and an unclipped peak of 0.5 shows as -6.0 dB. Silence has
        // no logarithm and prints -inf.
        const double peak = stats.audio.clippedSamples ? 1.0 + double(stats.audio.peakClipping) / MAD_F_ONE
                                                      : double(stats.audio.peakSample) / MAD_F_ONE;
        char db[32];
        if (peak > 0)
            snprintf(db, sizeof db, "%+.1f", 20 * log10(peak));
        else
            snprintf(db, sizeof db, "-inf");
        char time[32];
        mad_timer_string(stats.playTimer, time, "%lu:%02u:%02u.%1u", MAD_UNITS_HOURS, MAD_UNITS_DECISECONDS, 0);
        fprintf(stderr, "%lu %s (%s), %s dB %s, %lu %s\n", stats.playFrames,
                stats.playFrames == 1 ? "frame decoded" : "frames decoded", time, db, "peak amplitude",
                (unsigned long)stats.audio.clippedSamples,
                stats.audio.clippedSamples == 1 ? "clipped sample" : "clipped samples");
    }
    if (input.descriptor != 0 && input.descriptor != STDIN_FILENO) {
        if (close(input.descriptor) == -1)
            result = -1;
    }
    // Back to "not open yet", so that the next entry opens its own file.
    input.descriptor = 0;
    return result;
}

int PlayPlaylist(Mp3PlayerState* player, bool withTags)
{
    const size_t count = player->playlist.size();
    if (count == 0)
        return 0;
    // An entry that fails is marked and passed over from then on. Without the marks, an endless
    // repeat over unreadable files would not end.
    player->emptied.assign(count, false);
    if (player->options & MP3_OPT_SHUFFLE) {
        srand(unsigned(time(nullptr)));
        for (size_t i = 0; i < count; ++i)
            std::swap(player->playlist[i], player->playlist[size_t(rand()) % count]);
    }
    int result = 0;
    bool end = false;
    auto anyLeft = [&] {
        for (bool e : player->emptied)
            if (!e)
                return true;
        return false;
    };
    while (!end && anyLeft()) {
        // The repeat count is the number of passes, and -1 repeats without limit. It is lowered
        // before the pass, so it reads 0 during the last one.
        if (player->repeat != -1) {
            if (player->repeat == 0)
                break;
            --player->repeat;
        }
        size_t i = player->current;
        while (i < count && !end) {
            if (player->emptied[i]) {
                ++i;
                continue;
            }
            player->current = i;
            // Cleared before the entry plays, so that a command left from an earlier entry does
            // not act on this one.
            player->control = 0;
            if (PlayInputFile(player, player->playlist[i], withTags) == -1) {
                player->emptied[i] = true;
                result = -1;
            }
            // The callbacks end just the current input on these conditions; they are tested again
            // here to end the list as well.
            if (Mp3EngineStopRequested() || player->stopRun ||
                ((player->options & MP3_OPT_TIMED) &&
                 mad_timer_compare(player->stats.globalTimer, player->stop) > 0)) {
                end = true;
                break;
            }
            switch (player->control) {
            case 2: {
                // Goes back to the nearest earlier entry that has not failed. If there is none,
                // this pass ends and the repeat count decides about another.
                size_t j = i;
                bool found = false;
                while (j > 0) {
                    --j;
                    if (!player->emptied[j]) {
                        found = true;
                        break;
                    }
                }
                if (!found)
                    i = count;
                else
                    i = j;
                break;
            }
            // The index stays, so the same entry plays again; if it failed, its mark moves the
            // loop on.
            case 3:
                break;
            case 4:
                end = true;
                break;
            default:
                if (player->control == 0 && (player->options & MP3_OPT_SHUFFLE) && player->repeat != 0 &&
                    i + 1 < count) {
                    // Takes the following entry from the nearer half of those left. With 10
                    // entries and i = 3, six remain and span is 3, so entry 4 changes places with
                    // one of 4 to 6. The last pass is not mixed again.
                    const size_t span = (count - i - 1 + 1) / 2;
                    if (span > 0)
                        std::swap(player->playlist[i + 1], player->playlist[i + 1 + size_t(rand()) % span]);
                }
                ++i;
                break;
            }
        }
        player->current = 0;
    }
    return result;
}

// Sets up the ancillary file, the filters and the output in that order, plays the list, and takes
// the output and the file down again. A persistent run returns after the set-up with both left
// open; FreePlayerState closes them later.
int RunPlaylistCommon(Mp3PlayerState* player, int count, char** entries, bool withTags, bool persistent)
{
    player->playlist.clear();
    for (int i = 0; i < count; ++i)
        player->playlist.emplace_back(entries[i]);
    player->current = 0;
    int result = 0;
    auto& anc = player->ancillary;
    if (anc.hasPath) {
        // Two writers on one path would destroy each other's data. The refusal comes before the
        // output is started, so there is nothing to undo.
        if (player->output.hasPath && anc.path == player->output.path) {
            ReportPlayerError(anc.path.c_str(), "ancillary and audio output have same path");
            return -1;
        }
        if (anc.path == "-") {
            anc.file = stdout;
        } else {
            const HostPath host = ResolveHostPath(anc.path.c_str());
            anc.file = host.valid ? fopen(host.path.c_str(), "wb") : nullptr;
            if (!anc.file)
                return -1;
        }
    }
    // The finish request at the end goes just to an output whose start succeeded.
    bool started = false;
    if (BuildFilterChain(player) == -1)
        result = -1;
    SetGain(player, 0, 0);
    if (result == 0 && player->output.command) {
        AudioControl control;
        InitAudioControl(&control, MP3_AUDIO_START);
        control.path = player->output.path.c_str();
        if (player->output.command(&control) == -1)
            result = -1;
        else
            started = true;
        // Lead-in silence for a negative start time.
        if (result == 0 && (player->options & MP3_OPT_SKIP) && mad_timer_sign(player->start) < 0) {
            // The clock starts below zero and silence is played until it reaches zero. For a start
            // of -1 s at 44100 Hz that is six blocks of 6912 samples and one of 2628.
            player->stats.globalTimer = player->start;
            AudioControl config;
            InitAudioControl(&config, MP3_AUDIO_CONFIG);
            config.channels = 2;
            config.speed = 44100;
            config.precision = player->output.precisionIn;
            if (player->output.command(&config) == -1) {
                result = -1;
            } else {
                player->output.channelsIn = 0; // reconfigure for the real stream
                std::vector<mad_fixed_t> zero(6912, 0);
                const unsigned speed = config.speed ? config.speed : 44100;
                while (mad_timer_sign(player->stats.globalTimer) < 0 && !Mp3EngineStopRequested()) {
                    mad_timer_t left = player->stats.globalTimer;
                    mad_timer_negate(&left);
                    unsigned long n = (unsigned long)mad_timer_count(left, mad_units(speed));
                    // A rest shorter than one sample counts as 0 samples, which would not advance
                    // the clock and would keep the loop running; one sample is played instead.
                    if (n == 0)
                        n = 1;
                    if (n > 6912)
                        n = 6912;
                    AudioControl play;
                    InitAudioControl(&play, MP3_AUDIO_PLAY);
                    play.samples = unsigned(n);
                    play.left = zero.data();
                    play.right = config.channels == 2 ? zero.data() : nullptr;
                    play.mode = player->output.mode;
                    play.stats = &player->stats.audio;
                    if (player->output.command(&play) == -1) {
                        result = -1;
                        break;
                    }
                    mad_timer_t step;
                    mad_timer_set(&step, 0, n, speed);
                    mad_timer_add(&player->stats.globalTimer, step);
                }
            }
        }
    }
    if (persistent)
        return result;
    const bool keys = (player->options & MP3_OPT_TTYCONTROL) != 0;
    if (keys)
        EnterKeyMode();
    if (result == 0)
        result = PlayPlaylist(player, withTags);
    if (keys)
        LeaveKeyMode();
    if (started) {
        AudioControl control;
        InitAudioControl(&control, MP3_AUDIO_FINISH);
        if (player->output.command(&control) == -1)
            result = -1;
    }
    if (anc.file) {
        // Writes out the bits that did not fill a byte, with zeros below them: a leftover 101
        // becomes 0xA0.
        if (anc.length) {
            fputc((anc.buffer << (8 - anc.length)) & 0xFF, anc.file);
            anc.buffer = anc.length = 0;
        }
        if (anc.file != stdout)
            fclose(anc.file);
        anc.file = nullptr;
    }
    return result;
}

} // namespace

// Overwrites the state without releasing the buffers and files its raw pointers hold. A state that
// has been used must go through FinishPlayerState or FreePlayerState first.
void InitPlayerState(Mp3PlayerState* player) { *player = Mp3PlayerState(); }

// The pointers are cleared after release, so a later call does not free them twice. The ancillary
// file is still open here after a persistent run, since an ordinary run closes it itself.
void FinishPlayerState(Mp3PlayerState* player)
{
    FreeFilterChain(player);
    free(player->output.resampled);
    player->output.resampled = nullptr;
    if (player->ancillary.file && player->ancillary.file != stdout)
        fclose(player->ancillary.file);
    player->ancillary.file = nullptr;
}

// Releases a persistent run in order: the libmad structures while their memory still exists, then
// the driver, then the output, and last the filters and buffers. It also works when no step was
// ever made.
void FreePlayerState(Mp3PlayerState* player)
{
    auto* driver = static_cast<Mp3DecoderDriver*>(player->persistentDriver);
    if (driver) {
        if (driver->persistentInit) {
            mad_synth_finish(&driver->sync->synth);
            mad_frame_finish(&driver->sync->frame);
            mad_stream_finish(&driver->sync->stream);
        }
        delete driver->sync;
        delete driver;
        player->persistentDriver = nullptr;
    }
    if (player->persistentStarted && player->output.command) {
        AudioControl control;
        InitAudioControl(&control, MP3_AUDIO_FINISH);
        player->output.command(&control);
        player->persistentStarted = false;
    }
    FinishPlayerState(player);
}

int RunPlaylist(Mp3PlayerState* player, int count, char** entries)
{
    return RunPlaylistCommon(player, count, entries, true, false);
}

// Leaves out the ID3 tags, the file size and the reset of the stream tag.
int RunPlaylistNoTags(Mp3PlayerState* player, int count, char** entries)
{
    return RunPlaylistCommon(player, count, entries, false, false);
}

// Opens the output without decoding the entries; the sound comes later through
// StepPersistentDecoder. The flag records that FreePlayerState owes the output a finish request.
int StartPersistentRun(Mp3PlayerState* player, int count, char** entries)
{
    player->output.command = Win32AudioOutput;
    const int result = RunPlaylistCommon(player, count, entries, false, true);
    player->persistentStarted = result == 0;
    return result;
}

namespace {

// One step of the persistent decoder: sets the stream, frame and synthesis
// state up on the first step only, takes the input callback's block, then
// decodes, synthesises and outputs frames until the stream needs more input
// or a callback stops (0) or breaks (-1).
int DecodeStepPersistent(Mp3DecoderDriver& driver)
{
    mad_stream* stream = &driver.sync->stream;
    mad_frame* frame = &driver.sync->frame;
    mad_synth* synth = &driver.sync->synth;
    if (!driver.persistentInit) {
        mad_stream_init(stream);
        mad_frame_init(frame);
        mad_synth_init(synth);
        mad_stream_options(stream, driver.options);
        driver.persistentInit = true;
    }
    if (driver.input(driver.player, stream) == MP3_FLOW_BREAK)
        return -1;
    for (;;) {
        if (Mp3EngineStopRequested())
            return 0;
        // Running out of bytes is the normal end of a step. The unused part of the block stays in
        // the stream, and the next step puts it in front of the new data.
        if (mad_frame_decode(frame, stream) == -1) {
            if (!MAD_RECOVERABLE(stream->error))
                return 0; // more input needed
            const int flow = driver.error(driver.player, stream, frame);
            if (flow == MP3_FLOW_STOP)
                return 0;
            if (flow == MP3_FLOW_BREAK)
                return -1;
            if (flow != MP3_FLOW_IGNORE)
                continue;
        }
        mad_synth_frame(synth, frame);
        const int flow = driver.output(driver.player, &frame->header, &synth->pcm);
        if (flow == MP3_FLOW_STOP)
            return 0;
        if (flow == MP3_FLOW_BREAK)
            return -1;
    }
}

// A step of the persistent driver. Its state block is allocated on the first
// step and kept, so that each step resumes where the previous one stopped.
int RunDecoderPersistent(Mp3DecoderDriver* driver)
{
    if (!driver->sync) {
        driver->sync = new (std::nothrow) SyncState;
        if (!driver->sync)
            return -1;
    }
    return DecodeStepPersistent(*driver);
}

} // namespace

int StepPersistentDecoder(Mp3PlayerState* player)
{
    // The driver is built on the first step and belongs to the player until FreePlayerState.
    // StartPersistentRun must come first, as it sets the output, and the caller sets input.data
    // and callerLength before each step.
    auto* driver = static_cast<Mp3DecoderDriver*>(player->persistentDriver);
    if (!driver) {
        driver = new (std::nothrow) Mp3DecoderDriver;
        if (!driver)
            return -1;
        // The header and filter callbacks are null because the persistent step calls neither.
        // Start and stop times and the filter chain therefore have no effect on this path.
        InitDecoderDriver(driver, player, ReadInputBlockPersistent, nullptr, nullptr, OnPcmReady, OnDecodeError);
        player->persistentDriver = driver;
    }
    if (!player->input.data)
        return -1;
    return RunDecoderPersistent(driver);
}
