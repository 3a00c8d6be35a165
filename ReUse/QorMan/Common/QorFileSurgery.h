// Recording file surgery: copying a time range of one recording onto
// another, joining recordings, removing an audio stream, replacing the
// player-window blocks, reading single frame records and saving one frame
// as a picture file.
//
// The range copy keeps frames exact: records are copied byte for byte where
// their key frame comes along; a frame whose key frame lies before the range
// is decoded and encoded again against a key frame inside the copy. The
// first audio stream's bytes of the range are cut at MP3 frame boundaries.
// A target is rebuilt in a file beside it and replaces it only when whole.
#pragma once

#include "ReUse/QorMan/Common/QorFileDataManager.h"

// Appends the frames from startMs to endMs (a negative start stands for 0,
// a negative end for the end of the last frame) of the source to the target,
// creating it with the source's blocks when it does not exist. 1, or 0 when
// a file cannot be read, the frame sizes differ or the result would pass
// the size limit. The target keeps its first audio stream with the range's
// sound appended; further streams are not carried.
int CopyQorTimeRange(const char* targetPath, const char* sourcePath, int64_t startMs, int64_t endMs);
// The target becomes the first source followed by the second; 1 or 0.
int JoinQorRecordings(const char* targetPath, const char* firstPath, const char* secondPath);

// Writes the MP3 bytes of a time range of an audio stream to a file; 1 or 0.
int ExtractQorAudioRangeToFile(const char* recordingPath, int index, int64_t startMs, int64_t lengthMs,
                               const char* outputPath, QorAudioHeader* header);
// Removes an audio stream's header and data (stream 0: its data, the first
// header's length becoming 0) and moves the rest of the file up; 0, or -1
// when there is no such stream.
int RemoveQorAudioStream(const char* recordingPath, int index);

// Replace the player-settings or user-info block and its picture, keeping
// everything after them; 1, or 0 when the block cannot be located.
int ReplaceQorPlayerSettings(const char* recordingPath, const CString& key, const QorPlayerSettings& settings,
                             const QorPictureBytes& picture);
int ReplaceQorUserInfo(const char* recordingPath, const CString& key, const QorUserInfo& info,
                       const QorPictureBytes& picture);

// The text at directory offset 1 of an enciphered recording; empty for a
// plain one.
CString ReadQorDirectoryText(const CString& key, const char* recordingPath);

// The compressed data, cursor record and marker byte of frame index; 1 or 0.
int ReadQorFrameData(const char* recordingPath, int index, QorPictureBytes& data, QorFrameCursor* cursor,
                     uint8_t* marker);

// The same data written to a side file, replacing it; 1, or 0 when the
// frame cannot be read or the side file cannot be written.
int CopyQorFrameDataToFile(const char* recordingPath, int index, const char* sideFile, QorFrameCursor* cursor,
                           uint8_t* marker);
// The compressed data at the position of a frame's length field written to
// a side file, replacing it; 1 or 0.
int CopyQorCompressedFrameToFile(const char* recordingPath, int64_t lengthPosition, BOOL cursorData,
                                 BOOL markerData, const char* sideFile, QorFrameCursor* cursor, uint8_t* marker);

// Decodes frame index as a run of one frame (with its capture time, without
// the overlay text, picture, cursor or marker a player draws) and writes it
// as a 24-bit ".bmp" file, replacing an existing one; 1, or 0 when the frame
// cannot be decoded or written.
int SaveQorFrameImage(const char* recordingPath, int index, const char* outputPath);

// MP3 frames of a byte range: the stretch from the first frame whose
// successor (or the end) follows it to the end of the last whole frame,
// and the seconds of sound they hold.
struct Mp3FrameSpan {
    size_t begin = 0;
    size_t end = 0;
    double seconds = 0;
};
Mp3FrameSpan FindMp3Frames(const uint8_t* data, size_t size);
