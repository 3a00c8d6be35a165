// MP3 bytes of a recording's sound stream turned into PCM through the media
// reader: the bytes go to a temporary file, the reader converts that file
// to a temporary WAV file of the wanted rate and channel count and hands
// back its samples.
//
// - The temporary names are unique per call (tick count, process and a
//   counter), so calls on several threads with one folder keep apart; both
//   temporary files are gone when the call returns.
// - The amount is in milliseconds, as the recording reader and the play
//   clock pass it; 0 or less gives all the sound. A longer piece that the
//   conversion delivers is cut to the amount.
// - -1 when the bytes cannot be converted (nothing decodable, an empty
//   buffer, no temporary folder); the outs are then left alone.
#pragma once

#include "ReUse/QorMan/Common/QorFileDataManager.h"

#include <cstdint>

// 0, or -1. *pcm is a new buffer (free with delete[]) or null when no sound
// came; *pcmBytes its length; *durationMs its milliseconds. Sample rate and
// channel count 0 or less keep the file's own. unused and unused2 take the
// callers' values and are not read.
int DecodeMp3BufferToPcm(const uint8_t* mp3, int length, const char* tempFolder, int sampleRate, int channels,
                         int unused, int amountMs, int unused2, uint8_t** pcm, int* pcmBytes, int64_t* durationMs);

// The outside-decoder route: it ran a program made from shipped data through
// a batch file and has no caller; here it runs nothing, leaves the outs
// empty and answers 0.
int DecodeMp3ByOutsideTool(const uint8_t* mp3, int length, const char* programFolder, const char* tempFolder,
                           int unused1, int unused2, int unused3, uint8_t** pcm, int* pcmBytes);

// The decoder the recording format's readers (CQorFileData, CQorDecoder)
// take: all the sound of the bytes at the requested rate and channels.
QorMp3Decoder MakeQorMp3Decoder();
