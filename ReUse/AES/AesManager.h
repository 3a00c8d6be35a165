// Files and buffers through the data cipher (see DataCipher.h): the
// whole-file form of the program data files and the range form that
// transforms a stretch of a file in place.
//
// Whole-file form: the n plain bytes completed with zero bytes to whole
// 16-byte blocks and transformed, then n as a signed 32-bit little-endian
// integer and four zero bytes (16 * ceil(n / 16) + 8 bytes in all).
// Range form: the bytes from..to of a file transformed as blocks counted from
// `from`, without a trailer.
//
// In the three file functions to > 0 selects the range form and to <= 0 the
// whole-file form; `from` is where the source is read (0 for whole files).
// Key texts are completed with zero bytes or cut to 32 bytes; only the first
// 16 shape the transform. Buffers handed back are new BYTE arrays owned by
// the caller, released with delete[].
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinTypes.h"

// The key text of the program data files. It is a setting of the build
// (VIDMELD_DATA_KEY), shipped with the program, and no secret.
CString GetDataFileKey();

// Transforms a file (or the stretch from..to of it) and writes the result to
// the destination at writeOffset (-1 appends) without truncating it. The
// destination is rewritten through a temporary file, so a failed write
// leaves it as it was. FALSE when the source cannot be read, the range does
// not lie inside the source or the write fails.
BOOL EncryptFileData(const CString& source, const CString& destination, const CString& key, int from,
                     int to, int writeOffset);

// Deciphers a whole-file form (or the stretch from..to) into a new buffer of at
// least 16 * ceil(c / 16) + 1 bytes, c being the transformed bytes read, so the
// plain bytes are always followed by a zero byte. *length receives the plain
// length (the trailer's value, or c in the range form). FALSE, with nothing
// handed back, for a missing or unreadable source, a range outside the
// source, or a whole-file form whose size or trailer does not fit together.
BOOL DecryptFileData(const CString& source, const CString& key, int from, int to, void** buffer,
                     int* length);

// DecryptFileData, then the plain bytes written to the destination at
// writeOffset (through a temporary file; the destination may be the source
// itself). FALSE when nothing was deciphered or the write failed.
BOOL DecryptFileToFile(const CString& source, const CString& destination, const CString& key, int from,
                       int to, int writeOffset);

// Transforms n bytes into a new buffer of 16 * ceil(n / 16) bytes; only the
// n input bytes are read, the rest of the last block counts as zeros. FALSE
// for a null input or a negative length.
BOOL DecryptBuffer(const CString& key, const void* input, int n, void** output);
// As DecryptBuffer, with 32 raw key bytes used as they are.
BOOL EncryptBuffer(const BYTE* key, const void* input, int n, void** output);
