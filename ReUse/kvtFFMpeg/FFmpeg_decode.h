// The input half of a run: keeps each input stream's timestamps, decodes
// audio, video and subtitles, pushes decoded frames into the stream's filter
// inputs (FFmpeg_filter.h), draws bitmap subtitles into a picture for graphs
// that overlay them, hands stream-copied packets to the writer, and drains
// the decoders at the end of the input. Also the decoder opening of the
// set-up, the forced key-frame times, the SDP printout and the new-stream
// warning. The decoding steps themselves are members of CFFMpeg (FFMpeg.h).
//
// Decoding uses the send/receive calls of FFmpeg 5.1: a packet is sent once
// and every frame it gives is taken at once; at the end of the input the
// decoder is drained until it reports its end.
#pragma once

#include "FFHeaders.h"

#include <cstddef>
#include <string>

class CFFMpeg;
struct InputStreamRecord;
struct OutputStreamRecord;

// A decoded picture takes the stream's field order override and its best
// effort timestamp, which becomes the stream's pts (debug_ts: logged).
void TakeDecodedPicture(CFFMpeg& engine, InputStreamRecord& ist, AVFrame* frame);
// Redraws a stream's canvas with a subtitle (null: clears it at the held end)
// and sends it.
void Sub2VideoUpdate(CFFMpeg& engine, InputStreamRecord& ist, const AVSubtitle* sub);

// Parses a -force_key_frames list (times, "chapters[+-offset]") into the
// output stream's sorted forced key-frame times in the encoder time base.
void ParseForcedKeyFrames(CFFMpeg& engine, const char* text, OutputStreamRecord& ost, AVCodecContext* encoder);

// Prints the SDP of the output files to standard output.
void PrintSdp(CFFMpeg& engine);

// The input stream an output stream takes its packets or frames from, or null.
InputStreamRecord* GetSourceInputStream(CFFMpeg& engine, const OutputStreamRecord& ost);

// With -re: sleeps until the wall clock catches up with the stream's dts.
void RateEmulationSleep(CFFMpeg& engine, InputStreamRecord& ist);
