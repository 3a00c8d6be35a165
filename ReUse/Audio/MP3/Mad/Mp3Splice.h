// Joining MP3 files at frame boundaries without decoding: the frame that
// plays at a time is found with the MP3 engine's locating run, and bytes
// between two frame boundaries are copied into another file at a boundary.
//
// The last 128 bytes of a file are its ID3 version 1 tag block only when
// they begin with "TAG"; a segment that runs to the end stops before such a
// block, and bytes appended to a file go in front of its block. A file is
// never changed in place: the new contents are written beside it and
// renamed over it, so a failure leaves it as it was.
#pragma once

#include "Platform/Kernel/AfxString.h"

// Appends the source's frames to the destination (a missing or empty
// destination becomes a copy of the source). The destination's leading
// Xing/Info frame, which describes its first clip only, is dropped on the
// first append. 1 on success, 0 when nothing was changed.
int InsertMp3Segment(CString source, CString destination);
// The source's sound appended to the destination; 1 or 0 as above.
int SpliceMp3File(CString source, CString destination, double position);
// The bytes from the frame playing at start to the frame playing at end (a
// negative or zero end: to the end of the sound). The buffer is allocated
// with new[] when *buffer is null. The length, or -1 when the file or a
// frame cannot be found.
int ReadMp3Segment(CString file, double start, double end, unsigned char** buffer);
int ReadMp3SegmentFromDescriptor(int descriptor, CString file, double start, double end, unsigned char** buffer);
// Inserts the bytes at the frame playing at the position (0 or less: at the
// end, before a trailing tag block). 1, or 0 when the destination was left
// as it was.
int WriteMp3Segment(const unsigned char* bytes, int length, CString destination, double position, int unused);
int InsertMp3Bytes(const unsigned char* bytes, int length, CString destination);
// Byte offset of the frame playing at the time (negative time: the end of
// the sound); -1 when there is none.
int LocateMp3Frame(CString file, double seconds);
int MeasureMp3Second(CString file);
int GetMp3Duration(CString file);
// Writes the source's leading ID3 tag, the frames from start to end and the
// source's trailing tag block into the destination; the segment length or -1.
int CutMp3Segment(CString source, double start, double end, CString destination);

// The size of a leading ID3 version 2 tag (header, body and footer) of the
// bytes, 0 when they do not begin with one.
long Id3v2TagSize(const unsigned char* bytes, long length);
