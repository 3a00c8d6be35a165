// The program's own MP3 engine: an MPEG audio player in library form.
//
// Every entry takes a command-line-shaped argument vector whose element 0
// is the program-name word ("progfile"); the option scanner reorders the
// vector (non-options behind the options), so it must be writable. Entries
// are serialised by one process-wide lock (the engine keeps process-wide
// state) and never end the process: a fatal option error returns the
// entry's failure result.
#pragma once

#include <cstdint>

struct Mp3PlayerState;

// Flow codes answered by every callback of the decoding loop.
enum Mp3Flow {
    MP3_FLOW_CONTINUE = 0x0000,
    MP3_FLOW_STOP = 0x0010,
    MP3_FLOW_BREAK = 0x0011,
    MP3_FLOW_IGNORE = 0x0020,
};

// Byte offset of the audio frame that plays at the "-s" time; -1 when
// nothing was located (unreadable input, or a time past the last frame).
int Mp3EngineLocate(int argc, char** argv);
// As Mp3EngineLocate on an open descriptor; the run closes it.
int Mp3EngineLocateDescriptor(int descriptor, int argc, char** argv);
// Cut run: copies a leading ID3 tag of the input (element 7 after option
// parsing) to the "-o" file. 0, or 4 when the run failed.
int Mp3EngineCut(int argc, char** argv);
int Mp3EngineScanHeaders(int argc, char** argv);
int Mp3EngineScanFrames(int argc, char** argv);
// Whole seconds of sound of the file named by element 1; 0 when unreadable.
int Mp3EngineDuration(int argc, char** argv);
// Plays the last vector element through the default sound output (or the
// "-o" module); 0, or 4 when the run failed.
int Mp3EnginePlay(int argc, char** argv);
int Mp3EnginePlayLast(int argc, char** argv);
// Persistent decoding of caller's data blocks through the wave output.
int Mp3EngineStep(int argc, char** argv, Mp3PlayerState** record, unsigned char* data, int length);
void Mp3EngineRelease(Mp3PlayerState** record);

// A stop request checked between frames by every run (set by the threaded
// player's Stop); a run that sees it ends as if its input had ended.
void Mp3EngineRequestStop(int stop);
int Mp3EngineStopRequested();
// A pause request: a run waits between frames while it is set (a stop
// request ends the wait).
void Mp3EngineRequestPause(int pause);
int Mp3EnginePauseRequested();
