// Byte-exact access to a recording file through a kernel file handle, and
// the fixed header blocks that every reader and writer of the format starts
// from. Reads are exact and bounded by the file: a read that would pass the
// end fails without reading, so no length taken from a file is trusted
// before it is checked.
#pragma once

#include "ReUse/QorMan/QorRecords.h"

#include <cstdint>
#include <vector>

class QorFile {
public:
    QorFile() = default;
    ~QorFile() { Close(); }
    QorFile(const QorFile&) = delete;
    QorFile& operator=(const QorFile&) = delete;

    bool OpenRead(const char* path);
    // Opens for reading and writing; truncate replaces an existing file,
    // otherwise a missing file is created and an existing one kept.
    bool OpenWrite(const char* path, bool truncate);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    HANDLE Handle() const { return m_handle; }

    int64_t Size() const;
    // True when n bytes at pos lie inside the file.
    bool Holds(int64_t pos, int64_t n) const { return pos >= 0 && n >= 0 && pos + n <= Size(); }
    // Exactly n bytes at pos, or nothing (false) when they are not there.
    bool ReadAt(int64_t pos, void* buffer, size_t n);
    // Up to n bytes at pos; the number read.
    size_t ReadSomeAt(int64_t pos, void* buffer, size_t n);
    bool WriteAt(int64_t pos, const void* buffer, size_t n);
    bool Append(const void* buffer, size_t n);
    bool Truncate(int64_t size);

    template <class Record> bool ReadRecord(int64_t pos, Record& record)
    {
        return ReadAt(pos, record.Bytes(), Record::kSize);
    }
    template <class Record> bool WriteRecord(int64_t pos, const Record& record)
    {
        return WriteAt(pos, record.Bytes(), Record::kSize);
    }
    bool ReadI32(int64_t pos, int32_t& value);
    bool WriteI32(int64_t pos, int32_t value);

private:
    bool Seek(int64_t pos);
    HANDLE m_handle = nullptr;
};

// Little-endian int32 into a byte buffer.
void PutI32(uint8_t* target, int32_t value);
int32_t GetI32(const uint8_t* source);

// The directory and the two stream headers of the fixed header.
struct QorHeaderBlocks {
    int32_t mode = 0;
    QorFileDirectory directory;
    QorVideoHeader video;
    QorAudioHeader audio;

    // Positions derived from the headers (64-bit, so damaged fields cannot
    // wrap), all counted from the start of the recording.
    int64_t TablePosition() const { return kQorFrameDataPosition + static_cast<int64_t>(video.TableOffset()); }
    int64_t CursorTablesPosition() const { return TablePosition() + 4 * static_cast<int64_t>(video.FrameCount()); }
    int64_t AudioDataPosition() const { return kQorFrameDataPosition + static_cast<int64_t>(video.DataLength()); }
    int64_t FurtherStreamsPosition() const { return AudioDataPosition() + audio.DataLength(); }
    int64_t PlayerSettingsPosition() const
    {
        return FurtherStreamsPosition() + static_cast<int64_t>(directory.FurtherVideoBytes()) +
               directory.FurtherAudioBytes();
    }
};

// True when the frame rate and the durations of the headers lie in the
// range a recording can have (QorFrameRateIsSound, QorSecondsAreSound).
bool QorHeaderTimesAreSound(const QorVideoHeader& video);
bool QorHeaderTimesAreSound(const QorAudioHeader& audio);

// Reads the mode word at startOffset and the header behind it. A mode other
// than -1 marks an enciphered header, deciphered under the key; with an
// empty key such a header is refused. False when the header is not there
// or its times are not sound (QorHeaderTimesAreSound).
bool ReadQorHeaderBlocks(QorFile& file, int64_t startOffset, const CString& key, QorHeaderBlocks& blocks);
bool ReadQorHeaderBlocks(const char* path, int64_t startOffset, const CString& key, QorHeaderBlocks& blocks);

// True when the video header describes frames the reader can hold and the
// frame-offset table lies inside a file of fileSize bytes.
bool QorVideoHeaderIsSound(const QorHeaderBlocks& blocks, int64_t fileSize);

// Reads the frame-offset table (frame count entries) of a sound header.
bool ReadQorFrameTable(QorFile& file, int64_t startOffset, const QorHeaderBlocks& blocks,
                       std::vector<int32_t>& table);

// One frame record as stored.
struct QorFrameRecord {
    int32_t captureTime = 0;
    uint8_t changed = 0;
    int32_t reference = -1;
    std::vector<uint8_t> data;
    QorFrameCursor cursor;
    uint8_t marker = kQorNoMarker;
};

// Reads the record at its position (frame-data base + table entry), with the
// cursor record and marker byte that the header's flags announce. False when
// any part of it lies outside the file or its length is negative.
bool ReadQorFrameRecord(QorFile& file, int64_t position, const QorVideoHeader& video, QorFrameRecord& record);
// The record's bytes as written: header, data, and the trailer the flags ask for.
std::vector<uint8_t> SerializeQorFrameRecord(const QorFrameRecord& record, bool cursorData, bool markerData);
