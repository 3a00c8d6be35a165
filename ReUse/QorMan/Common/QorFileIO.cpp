/*
 * Moves bytes between a recording and memory at absolute positions through one kernel handle, and
 * turns the fixed header, the frame-offset table and single frame records into structures. A
 * reader opens a QorFile, loads the header blocks, has the video header checked against the file
 * size, loads the offset table, and only then reads records at the positions its entries give.
 * Each stage leans on the checks of the one before, so the order matters. Transfers set the shared
 * file pointer before they start, so callers pass a position instead of relying on where the last
 * call stopped.
 */
#include "ReUse/QorMan/Common/QorFileIO.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/AES/AesManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool QorFile::OpenRead(const char* path)
{
    // Closing first means an object holds at most one handle, and a failed open leaves it closed
    // rather than on the earlier file.
    Close();
    // Sharing for reading and writing lets a helper that takes a path open the recording again
    // while a caller still holds it, as SaveQorFrameImage does.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, not null; stored in m_handle it would
    // make IsOpen return true.
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return false;
    m_handle = h;
    return true;
}

bool QorFile::OpenWrite(const char* path, bool truncate)
{
    Close();
    // Read access is asked for as well, because in-place edits read the bytes behind a change
    // through this same handle before moving them.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return false;
    m_handle = h;
    return true;
}

void QorFile::Close()
{
    if (m_handle)
        CloseHandle(m_handle);
    m_handle = nullptr;
}

int64_t QorFile::Size() const
{
    LARGE_INTEGER size{};
    // A closed file counts as empty, so the bounds check in ReadAt refuses any non-empty read from
    // it.
    if (!m_handle || !GetFileSizeEx(m_handle, &size))
        return 0;
    return size.QuadPart;
}

bool QorFile::Seek(int64_t pos)
{
    if (!m_handle || pos < 0)
        return false;
    LARGE_INTEGER distance{};
    distance.QuadPart = pos;
    return SetFilePointerEx(m_handle, distance, nullptr, FILE_BEGIN) != FALSE;
}

bool QorFile::ReadAt(int64_t pos, void* buffer, size_t n)
{
    // The sign is tested before the cast, which would turn a negative position into a huge one. In
    // a 100-byte file, 4 bytes at 96 pass and 5 fail; 0 bytes at 100 succeed.
    if (pos < 0 || static_cast<uint64_t>(pos) + n > static_cast<uint64_t>(Size()))
        return false;
    return ReadSomeAt(pos, buffer, n) == n;
}

size_t QorFile::ReadSomeAt(int64_t pos, void* buffer, size_t n)
{
    if (n == 0)
        return 0;
    if (!Seek(pos))
        return 0;
    size_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < n) {
        // ReadFile takes a 32-bit count, so a long read goes in pieces of at most 1 GiB; 3 GiB
        // takes three full rounds, each continuing where the file pointer stopped.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(n - total, 1u << 30));
        DWORD got = 0;
        // A successful read of 0 bytes means the end of the file; without this test the loop would
        // never finish.
        if (!ReadFile(m_handle, out + total, chunk, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    return total;
}

bool QorFile::WriteAt(int64_t pos, const void* buffer, size_t n)
{
    // No upper bound is checked here: writing past the end makes the file grow, so size limits are
    // the caller's task. After a failure, pieces already written stay in the file.
    if (!Seek(pos))
        return false;
    size_t total = 0;
    auto* in = static_cast<const uint8_t*>(buffer);
    while (total < n) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(n - total, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(m_handle, in + total, chunk, &put, nullptr) || put == 0)
            return false;
        total += put;
    }
    return true;
}

bool QorFile::Append(const void* buffer, size_t n)
{
    return WriteAt(Size(), buffer, n);
}

bool QorFile::Truncate(int64_t size)
{
    // SetEndOfFile cuts or extends at the current file pointer, so it may run only after the seek
    // has succeeded.
    return Seek(size) && SetEndOfFile(m_handle);
}

bool QorFile::ReadI32(int64_t pos, int32_t& value)
{
    uint8_t bytes[4];
    if (!ReadAt(pos, bytes, 4))
        return false;
    value = GetI32(bytes);
    return true;
}

bool QorFile::WriteI32(int64_t pos, int32_t value)
{
    uint8_t bytes[4];
    PutI32(bytes, value);
    return WriteAt(pos, bytes, 4);
}

void PutI32(uint8_t* target, int32_t value)
{
    auto v = static_cast<uint32_t>(value);
    target[0] = static_cast<uint8_t>(v);
    target[1] = static_cast<uint8_t>(v >> 8);
    target[2] = static_cast<uint8_t>(v >> 16);
    target[3] = static_cast<uint8_t>(v >> 24);
}

int32_t GetI32(const uint8_t* source)
{
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
    // shift into the sign of an int; four 0xFF bytes give -1.
    return static_cast<int32_t>(static_cast<uint32_t>(source[0]) | (static_cast<uint32_t>(source[1]) << 8) |
                                (static_cast<uint32_t>(source[2]) << 16) | (static_cast<uint32_t>(source[3]) << 24));
}

bool QorHeaderTimesAreSound(const QorVideoHeader& video)
{
    return QorFrameRateIsSound(video.FramesPerSecond()) && video.DurationMs() >= 0 &&
           video.DurationMs() / 1000.0 <= kQorMaxSeconds;
}

bool QorHeaderTimesAreSound(const QorAudioHeader& audio)
{
    return QorSecondsAreSound(audio.DurationSeconds());
}

bool ReadQorHeaderBlocks(QorFile& file, int64_t startOffset, const CString& key, QorHeaderBlocks& blocks)
{
    blocks = QorHeaderBlocks();
    uint8_t header[4 + kQorHeaderBlockSize] = {};
    // The 2048 bytes after the mode word may run past a short recording; the
    // 1992 bytes of the blocks must be there.
    size_t got = file.ReadSomeAt(startOffset, header, sizeof(header));
    const size_t needed = 4 + QorFileDirectory::kSize + QorVideoHeader::kSize + QorAudioHeader::kSize;
    if (got < needed)
        return false;
    blocks.mode = GetI32(header);
    const uint8_t* body = header + 4;
    void* deciphered = nullptr;
    if (blocks.mode != kQorPlainMode) {
        if (key.IsEmpty() || !DecryptBuffer(key, body, kQorHeaderBlockSize, &deciphered))
            return false;
        // The loads below read through body, so the deciphered buffer, which this function must
        // free, is deleted only after the third one.
        body = static_cast<const uint8_t*>(deciphered);
    }
    blocks.directory.LoadFrom(body);
    blocks.video.LoadFrom(body + QorFileDirectory::kSize);
    blocks.audio.LoadFrom(body + QorFileDirectory::kSize + QorVideoHeader::kSize);
    delete[] static_cast<BYTE*>(deciphered);
    const int64_t durationMs = blocks.directory.DurationMs();
    // The blocks are already filled when the times are refused, so callers must go by the result
    // and not by the contents.
    return QorHeaderTimesAreSound(blocks.video) && QorHeaderTimesAreSound(blocks.audio) && durationMs >= 0 &&
           durationMs <= static_cast<int64_t>(kQorMaxSeconds * 1000);
}

bool ReadQorHeaderBlocks(const char* path, int64_t startOffset, const CString& key, QorHeaderBlocks& blocks)
{
    QorFile file;
    return file.OpenRead(path) && ReadQorHeaderBlocks(file, startOffset, key, blocks);
}

bool QorVideoHeaderIsSound(const QorHeaderBlocks& blocks, int64_t fileSize)
{
    const QorVideoHeader& v = blocks.video;
    const int32_t count = v.FrameCount();
    if (count < 0 || count > kQorMaxFrames || v.TableOffset() < 0)
        return false;
    // The cursor tables start where the offset table ends, so this one comparison proves that the
    // whole table fits.
    if (blocks.CursorTablesPosition() > fileSize)
        return false;
    if (count == 0)
        return true;
    if (v.Width() <= 0 || v.Height() <= 0 || v.Width() > 32768 || v.Height() > 32768)
        return false;
    // Computed in 64 bits: at three bytes a pixel, 32768 x 32768 would not fit an int32.
    const int64_t frameSize = static_cast<int64_t>(QorRowStride(v.Width())) * v.Height();
    // zlib shrinks by at most about 1032:1, so a file holding key frames of
    // this size cannot be much smaller.
    if (v.FrameSize() != frameSize || frameSize > kQorMaxFileSize / 6 || frameSize / 1100 > fileSize)
        return false;
    const float fps = v.FramesPerSecond();
    return std::isfinite(fps) && fps > 0;
}

bool ReadQorFrameTable(QorFile& file, int64_t startOffset, const QorHeaderBlocks& blocks,
                       std::vector<int32_t>& table)
{
    table.clear();
    const int32_t count = blocks.video.FrameCount();
    if (count < 0 || count > kQorMaxFrames)
        return false;
    // Never more than the file holds.
    if (!file.Holds(startOffset + blocks.TablePosition(), 4 * static_cast<int64_t>(count)))
        return false;
    std::vector<uint8_t> bytes(4 * static_cast<size_t>(count));
    if (!file.ReadAt(startOffset + blocks.TablePosition(), bytes.data(), bytes.size()))
        return false;
    table.resize(count);
    for (int32_t i = 0; i < count; ++i)
        table[i] = GetI32(bytes.data() + 4 * i);
    return true;
}

bool ReadQorFrameRecord(QorFile& file, int64_t position, const QorVideoHeader& video, QorFrameRecord& record)
{
    uint8_t header[kQorFrameRecordHeader];
    if (position < 0 || !file.ReadAt(position, header, sizeof(header)))
        return false;
    record.captureTime = GetI32(header);
    record.changed = header[4];
    record.reference = GetI32(header + 5);
    const int32_t length = GetI32(header + 9);
    const int64_t size = file.Size();
    const int64_t dataPos = position + kQorFrameRecordHeader;
    // The trailer is counted too, and the length is checked before the resize, so a damaged length
    // cannot cause a huge allocation.
    if (length < 0 || dataPos + length + video.FrameTrailerSize() > size)
        return false;
    record.data.resize(length);
    if (!file.ReadAt(dataPos, record.data.data(), length))
        return false;
    int64_t pos = dataPos + length;
    // Reset because callers reuse one record for many frames; without it a frame lacking a trailer
    // would keep the cursor and marker of the previous one.
    record.cursor.Clear();
    record.marker = kQorNoMarker;
    if (video.CursorDataFlag()) {
        if (!file.ReadRecord(pos, record.cursor))
            return false;
        pos += kQorFrameCursorSize;
    }
    if (video.MarkerFlag() && !file.ReadAt(pos, &record.marker, 1))
        return false;
    return true;
}

std::vector<uint8_t> SerializeQorFrameRecord(const QorFrameRecord& record, bool cursorData, bool markerData)
{
    // Sized exactly in advance; the field offsets below must match those in ReadQorFrameRecord,
    // with the cursor before the marker.
    std::vector<uint8_t> bytes(kQorFrameRecordHeader + record.data.size() + (cursorData ? kQorFrameCursorSize : 0) +
                               (markerData ? 1 : 0));
    PutI32(bytes.data(), record.captureTime);
    bytes[4] = record.changed;
    PutI32(bytes.data() + 5, record.reference);
    PutI32(bytes.data() + 9, static_cast<int32_t>(record.data.size()));
    size_t pos = kQorFrameRecordHeader;
    // An empty vector may return a null pointer, which memcpy must not be given even for 0 bytes.
    if (!record.data.empty())
        std::memcpy(bytes.data() + pos, record.data.data(), record.data.size());
    pos += record.data.size();
    if (cursorData) {
        record.cursor.StoreTo(bytes.data() + pos);
        pos += kQorFrameCursorSize;
    }
    if (markerData)
        bytes[pos] = record.marker;
    return bytes;
}
