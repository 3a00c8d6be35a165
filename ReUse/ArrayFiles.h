// Bare array files: fixed-size little-endian elements back to back, with no
// header and no count. The element count is the file size divided by the
// element size; the bytes of an incomplete last element are ignored.
#pragma once

#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/WinTypes.h"

#include <functional>

// Number arrays, appended to the caller's array (never emptied first):
// 8-bit values to a CByteArray; 16-bit values sign-extended and 32-bit values
// as they are to a CUIntArray. FALSE, with the array unchanged, for a missing
// or empty file or a failed read.
BOOL LoadByteArrayFile(CByteArray& target, LPCSTR path);
BOOL LoadInt16ArrayFile(CUIntArray& target, LPCSTR path);
BOOL LoadInt32ArrayFile(CUIntArray& target, LPCSTR path);

// Record arrays: records of recordSize bytes each, decoded and encoded by the
// caller field by field.
// Calls takeRecord with each whole record in file order; returns the number
// of records (0 for a missing or empty file).
int ReadRecordArrayFile(LPCSTR path, DWORD recordSize, const std::function<void(const BYTE* record)>& takeRecord);
// Replaces the file with count records, each filled by fillRecord into a
// zeroed record buffer. The records go to a temporary file in the same
// folder that then replaces the old file, so a failed write leaves the old
// file as it was.
BOOL WriteRecordArrayFile(LPCSTR path, DWORD recordSize, DWORD count,
                          const std::function<void(DWORD index, BYTE* record)>& fillRecord);
