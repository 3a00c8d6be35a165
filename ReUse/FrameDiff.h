// The frame-difference encoder of the recordings: how a frame differs from a
// reference frame of the same size, as a list of patches, and the reader's
// half that lays such a list over the reference frame again.
//
// The frame is cut into `strips` strips of n / strips bytes (the last strip
// also takes the remainder). With `subBlocks` of 2 or more a changed strip is
// examined in that many sub-blocks of L / subBlocks bytes, the last of which
// runs to the strip's end, so every byte of the frame lies in some block.
//
// Patch list entries, little-endian, in increasing offset order:
//   whole strips (subBlocks 0 or 1): int32 offset, then the strip's bytes;
//   sub-blocks (subBlocks >= 2):     int32 offset, int32 size, then the bytes.
// The list has no count and no header.
#pragma once

#include "Platform/Kernel/WinTypes.h"

// Encodes the difference of `current` against `reference` (both `length`
// bytes) into `output`. Returns 1 with *reportedLength = bytes written + 1
// (0 when nothing changed), or 0 when the list reaches 3/10 of the frame
// (sub-block form, tested after every sub-block) or 3/4 of it (tested after
// every changed strip); then *reportedLength is untouched and the output must
// not be used. Also 0 for a negative length, no strip or a missing buffer.
// `output` needs room for DiffFrameOutputCapacity(length, strips, subBlocks).
int DiffFrameBuffers(int length, const BYTE* reference, const BYTE* current, int strips,
                     int subBlocks, BYTE* output, int* reportedLength);

// Bytes the output of DiffFrameBuffers may need before it gives up.
size_t DiffFrameOutputCapacity(int length, int strips, int subBlocks);

// Lays a sub-block patch list of `patchLength` bytes (the reported length)
// over `frame` of `frameLength` bytes. Walks entries while their header fits
// in the list; an entry that reaches outside the frame or past the list ends
// the walk. Returns the number of entries applied, or -1 when the walk ended
// on a damaged entry.
int ApplyFramePatches(BYTE* frame, int frameLength, const BYTE* patches, int patchLength);
