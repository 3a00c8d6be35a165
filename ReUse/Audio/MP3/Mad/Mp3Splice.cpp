#include "ReUse/Audio/MP3/Mad/Mp3Splice.h"

#include "Platform/Kernel/HostPath.h"
#include "ReUse/DateTimeManager.h"
#include "mp3engine/Mp3Engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string HostOf(const CString& path)
{
    const HostPath host = ResolveHostPath(path.GetString());
    return host.valid ? host.path : std::string();
}

bool ReadWhole(const std::string& path, std::vector<unsigned char>* bytes)
{
    FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes->clear();
    unsigned char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    const bool ok = !ferror(file);
    fclose(file);
    return ok && bytes->size() < 0x7FFFFFFF;
}

// Writes the chunks into a new file beside the target and renames it over
// the target: the target is replaced whole or not at all.
bool ReplaceFile(const std::string& target, const std::vector<std::pair<const unsigned char*, size_t>>& chunks)
{
    if (target.empty())
        return false;
    std::string temp = target + ".splice-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    const int fd = mkstemp(name.data());
    if (fd == -1)
        return false;
    bool ok = true;
    for (const auto& chunk : chunks) {
        size_t done = 0;
        while (ok && done < chunk.second) {
            const ssize_t n = write(fd, chunk.first + done, chunk.second - done);
            if (n <= 0)
                ok = false;
            else
                done += size_t(n);
        }
    }
    struct stat st;
    if (ok)
        fchmod(fd, stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    if (fsync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(name.data(), target.c_str()) != 0)
        ok = false;
    if (!ok)
        unlink(name.data());
    return ok;
}

// The end of the sound: before a trailing ID3 version 1 block.
long SoundEnd(const std::vector<unsigned char>& bytes)
{
    const long size = long(bytes.size());
    if (size >= 128 && memcmp(bytes.data() + size - 128, "TAG", 3) == 0)
        return size - 128;
    return size;
}

int LocateWith(const CString& file, double seconds, int descriptor)
{
    std::string name = file.GetString();
    std::string time = FormatSeconds(seconds).GetString();
    char a0[] = "progfile", a1[] = "-s", a3[] = "-t", a4[] = "00:00:01";
    char* argv[] = {a0, a1, time.data(), a3, a4, name.data(), nullptr};
    return descriptor > 0 ? Mp3EngineLocateDescriptor(descriptor, 6, argv) : Mp3EngineLocate(6, argv);
}

int ReadSegmentWith(int descriptor, const CString& file, double start, double end, unsigned char** buffer)
{
    if (!buffer)
        return -1;
    std::vector<unsigned char> bytes;
    const int startOffset = LocateWith(file, start, descriptor);
    if (startOffset < 0)
        return -1;
    if (!ReadWhole(HostOf(file), &bytes))
        return -1;
    long endOffset = -1;
    if (end > 0)
        endOffset = LocateWith(file, end, 0);
    if (endOffset <= 0)
        endOffset = SoundEnd(bytes);
    if (endOffset > long(bytes.size()) || endOffset < startOffset)
        return -1;
    const int length = int(endOffset - startOffset);
    if (!*buffer)
        *buffer = new unsigned char[length > 0 ? length : 1];
    memcpy(*buffer, bytes.data() + startOffset, size_t(length));
    return length;
}

} // namespace

long Id3v2TagSize(const unsigned char* bytes, long length)
{
    if (length < 10 || memcmp(bytes, "ID3", 3) != 0 || bytes[3] == 0xFF || bytes[4] == 0xFF)
        return 0;
    if ((bytes[6] | bytes[7] | bytes[8] | bytes[9]) & 0x80)
        return 0;
    const long body = (long(bytes[6]) << 21) | (long(bytes[7]) << 14) | (long(bytes[8]) << 7) | long(bytes[9]);
    const long footer = (bytes[5] & 0x10) ? 10 : 0;
    return 10 + body + footer;
}

int LocateMp3Frame(CString file, double seconds)
{
    if (seconds >= 0)
        return LocateWith(file, seconds, 0);
    std::vector<unsigned char> bytes;
    if (!ReadWhole(HostOf(file), &bytes))
        return -1;
    return int(SoundEnd(bytes));
}

int MeasureMp3Second(CString file)
{
    const int first = LocateMp3Frame(file, 0.0);
    const int second = LocateMp3Frame(file, 1.0);
    if (first < 0 || second < 0)
        return -1;
    return second - first;
}

int GetMp3Duration(CString file)
{
    std::string name = file.GetString();
    char a0[] = "progfile";
    char* argv[] = {a0, name.data(), nullptr};
    return Mp3EngineDuration(2, argv);
}

int ReadMp3Segment(CString file, double start, double end, unsigned char** buffer)
{
    return ReadSegmentWith(0, file, start, end, buffer);
}

int ReadMp3SegmentFromDescriptor(int descriptor, CString file, double start, double end, unsigned char** buffer)
{
    if (descriptor <= 0)
        return -1;
    return ReadSegmentWith(descriptor, file, start, end, buffer);
}

namespace {

// Appends in place in front of the trailing tag block: the block is kept
// in memory, the new bytes and the block are written from its offset, and a
// failure cuts the file back to its length and puts the block back, so the
// destination stays as it was. False when the file cannot be opened.
bool AppendInPlace(const std::string& target, const unsigned char* bytes, int length)
{
    const int fd = open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd == -1)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < 0x7FFFFFFF - length;
    const off_t size = ok ? st.st_size : 0;
    unsigned char tail[128];
    off_t insertAt = size;
    if (ok && size >= 128 && pread(fd, tail, 128, size - 128) == 128 && memcmp(tail, "TAG", 3) == 0)
        insertAt = size - 128;
    const size_t tailLength = size_t(size - insertAt);
    auto writeAll = [fd](const unsigned char* data, size_t n, off_t at) {
        while (n > 0) {
            const ssize_t done = pwrite(fd, data, n, at);
            if (done <= 0)
                return false;
            data += done, n -= size_t(done), at += done;
        }
        return true;
    };
    if (ok) {
        ok = writeAll(bytes, size_t(length), insertAt) && writeAll(tail, tailLength, insertAt + length);
        if (!ok) {
            // Back to the former length and block: no new space is needed.
            if (ftruncate(fd, size) == 0)
                writeAll(tail, tailLength, insertAt);
        }
    }
    if (close(fd) != 0)
        ok = false;
    return ok;
}

// The span of a leading Xing/Info frame of the file (after its ID3 tag),
// found as the bytes the locating run skips before the first audio frame.
bool LeadingTagFrame(const CString& file, const unsigned char* head, long headLength, long* from, long* to)
{
    const long tagEnd = Id3v2TagSize(head, headLength);
    const int firstAudio = LocateWith(file, 0.0, 0);
    if (firstAudio > tagEnd) {
        *from = tagEnd;
        *to = firstAudio;
        return true;
    }
    return false;
}

} // namespace

int WriteMp3Segment(const unsigned char* bytes, int length, CString destination, double position, int)
{
    if (length < 0 || (length > 0 && !bytes))
        return 0;
    const std::string target = HostOf(destination);
    if (position <= 0 && !target.empty()) {
        // Appending: in place, unless the destination still starts with the
        // Xing/Info frame of its first clip, which is dropped (that moves
        // every byte, so the file is rebuilt beside it).
        unsigned char head[10] = {};
        FILE* file = fopen(target.c_str(), "rb");
        if (!file)
            return 0;
        const long got = long(fread(head, 1, sizeof head, file));
        fclose(file);
        long from = 0, to = 0;
        if (!LeadingTagFrame(destination, head, got, &from, &to))
            return AppendInPlace(target, bytes, length) ? 1 : 0;
    }
    std::vector<unsigned char> old;
    if (!ReadWhole(target, &old))
        return 0;
    const long size = long(old.size());
    long insertAt;
    long dropFrom = 0, dropTo = 0;
    if (position <= 0) {
        insertAt = SoundEnd(old);
        // The first append drops the destination's leading Xing/Info frame:
        // it describes the first clip only. The engine skips that frame when
        // locating time 0, so whatever lies between the ID3 tag and the
        // first audio frame is that frame.
        long from = 0, to = 0;
        if (LeadingTagFrame(destination, old.data(), size, &from, &to) && to <= insertAt) {
            dropFrom = from;
            dropTo = to;
        }
    } else {
        insertAt = LocateWith(destination, position, 0);
    }
    if (insertAt < 0 || insertAt > size)
        return 0;
    std::vector<std::pair<const unsigned char*, size_t>> chunks;
    if (dropTo > dropFrom) {
        chunks.push_back({old.data(), size_t(dropFrom)});
        chunks.push_back({old.data() + dropTo, size_t(insertAt - dropTo)});
    } else {
        chunks.push_back({old.data(), size_t(insertAt)});
    }
    chunks.push_back({bytes, size_t(length)});
    chunks.push_back({old.data() + insertAt, size_t(size - insertAt)});
    return ReplaceFile(target, chunks) ? 1 : 0;
}

int InsertMp3Bytes(const unsigned char* bytes, int length, CString destination)
{
    return WriteMp3Segment(bytes, length, destination, -1.0, 1);
}

int SpliceMp3File(CString source, CString destination, double position)
{
    unsigned char* buffer = nullptr;
    const int length = ReadMp3Segment(source, 0.0, -1.0, &buffer);
    int result = 0;
    if (length > 0)
        result = WriteMp3Segment(buffer, length, destination, position, 1);
    delete[] buffer;
    return result;
}

int InsertMp3Segment(CString source, CString destination)
{
    const std::string target = HostOf(destination);
    struct stat st;
    const bool empty = target.empty() || stat(target.c_str(), &st) != 0 || st.st_size == 0;
    if (empty) {
        std::vector<unsigned char> bytes;
        if (target.empty() || !ReadWhole(HostOf(source), &bytes))
            return 0;
        return ReplaceFile(target, {{bytes.data(), bytes.size()}}) ? 1 : 0;
    }
    return SpliceMp3File(source, destination, -1.0);
}

int CutMp3Segment(CString source, double start, double end, CString destination)
{
    const std::string sourcePath = HostOf(source);
    std::vector<unsigned char> bytes;
    if (!ReadWhole(sourcePath, &bytes))
        return -1;
    unsigned char* buffer = nullptr;
    const int length = ReadMp3Segment(source, start, end, &buffer);
    if (length < 0)
        return -1;
    const long tag = Id3v2TagSize(bytes.data(), long(bytes.size()));
    const long lead = tag <= long(bytes.size()) ? tag : 0;
    const long soundEnd = SoundEnd(bytes);
    const std::vector<std::pair<const unsigned char*, size_t>> chunks = {
        {bytes.data(), size_t(lead)},
        {buffer, size_t(length)},
        {bytes.data() + soundEnd, bytes.size() - size_t(soundEnd)},
    };
    const bool ok = ReplaceFile(HostOf(destination), chunks);
    delete[] buffer;
    return ok ? length : -1;
}
