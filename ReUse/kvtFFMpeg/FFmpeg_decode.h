// The input half of a run: keeps each input stream's timestamps, decodes
// audio, video and subtitles, pushes decoded frames into the stream's filter
// inputs (FFmpeg_filter.h), draws bitmap subtitles into a picture for graphs
// that overlay them, hands stream-copied packets to the writer, and drains
// the decoders at the end of the input. Also the decoder opening of the
// set-up, the forced key-frame times, the SDP printout and the new-stream
// warning.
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

// Processes one packet of an input stream, or the end of the input (pkt
// null: the decoder is drained and the stream's filter inputs get their end
// marker). 0, -1 for a stream of another media type, or a negative decoding
// error. The packet is not changed.
int ProcessInputPacket(CFFMpeg& engine, InputStreamRecord& ist, const AVPacket* pkt);

// One decoding step of an audio or video stream: sends pkt when it is not
// null (an empty packet starts the draining) and takes one frame, which goes
// to the stream's filter inputs. gotFrame is 1 when a frame came out. 0, the
// end-of-file code once a drained decoder has no frame left, or a negative error.
int DecodeAudio(CFFMpeg& engine, InputStreamRecord& ist, AVPacket* pkt, int* gotFrame);
int DecodeVideo(CFFMpeg& engine, InputStreamRecord& ist, AVPacket* pkt, int* gotFrame);
// A decoded picture takes the stream's field order override and its best
// effort timestamp, which becomes the stream's pts (debug_ts: logged).
void TakeDecodedPicture(CFFMpeg& engine, InputStreamRecord& ist, AVFrame* frame);
// Decodes a subtitle packet (an empty packet at the end of the input) and
// hands the subtitle to the encoding outputs and to the sub2video canvas.
// The decoder's result, or the held one with -fix_sub_duration.
int DecodeSubtitle(CFFMpeg& engine, InputStreamRecord& ist, AVPacket* pkt, int* gotSubtitle);

// Re-sends the sub2video canvases of the other streams of ist's file while
// their graphs wait for them (pts in ist's stream time base).
void Sub2VideoHeartbeat(CFFMpeg& engine, InputStreamRecord& ist, int64_t pts);
// Redraws a stream's canvas with a subtitle (null: clears it at the held end)
// and sends it.
void Sub2VideoUpdate(CFFMpeg& engine, InputStreamRecord& ist, const AVSubtitle* sub);

// Opens the decoder of a stream that decodes; every stream's timestamps
// start absent. 0, or -22 / the opening error with its text in error
// (at most errorSize bytes).
int InitInputStream(CFFMpeg& engine, int streamIndex, char* error, size_t errorSize);
// Ends the run when a codec option dictionary still holds an unused option.
void CheckNoOptionsLeft(CFFMpeg& engine, AVDictionary* options);
// Gives a decoder without a channel layout the default layout of its
// channel count. 1 when it has a layout afterwards.
int GuessInputChannelLayout(CFFMpeg& engine, InputStreamRecord& ist);

// Parses a -force_key_frames list (times, "chapters[+-offset]") into the
// output stream's sorted forced key-frame times in the encoder time base.
void ParseForcedKeyFrames(CFFMpeg& engine, const char* text, OutputStreamRecord& ost, AVCodecContext* encoder);

// Warns once per stream about a packet of a stream the file did not have at opening.
void ReportNewStream(CFFMpeg& engine, int fileIndex, const AVPacket* pkt);

// Prints the SDP of the output files to standard output.
void PrintSdp(CFFMpeg& engine);

// The input stream an output stream takes its packets or frames from, or null.
InputStreamRecord* GetSourceInputStream(CFFMpeg& engine, const OutputStreamRecord& ost);

// With -re: sleeps until the wall clock catches up with the stream's dts.
void RateEmulationSleep(CFFMpeg& engine, InputStreamRecord& ist);
