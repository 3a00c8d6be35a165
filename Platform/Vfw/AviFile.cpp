/*
 * Reads, writes and saves AVI files behind the Video for Windows calls. Opening a file for reading
 * parses its headers and builds a table of chunk positions per stream, and later reads seek
 * straight to those positions. A file being written gets room reserved for its headers, then
 * chunks appended one after another, and the headers, index and sizes are filled in at the end.
 * Streams that compress or edit own no data and pass calls on to a target stream. File, streams
 * and frame readers are tied together by reference counts, and a stream's format must be set
 * before its first write.
 */
#include "Vfw.h"
#include "SaveOptionsDialog.h"

#include "Platform/Kernel/HostPath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

// ------------------------------------------------------------- file records

struct ChunkRef {
    // Points past the 8 byte chunk header, so the header itself sits at offset - 8.
    uint64_t offset = 0; // of the data
    uint32_t size = 0;
    uint32_t flags = 0;
};

// One type serves three kinds of stream. A stream of a file has file set and is owned by that
// file. A compressing stream has target and compressor, an editable one has target and the
// editable flag; both of these have a null file and delete themselves when their last reference
// goes.
struct AVIStreamObject {
    int refs = 0; // handed-out references (a file's streams start with none)
    AVIFileObject* file = nullptr;
    // The position in the file's streams, which is also the two-digit number in the chunk
    // identifiers.
    int index = 0;
    // The dwLength in here is not kept up to date; StreamLength works the length out from the
    // chunks.
    AVISTREAMINFOA info{};
    std::vector<uint8_t> format;
    std::vector<ChunkRef> chunks;
    // Parallel to chunks and never decreasing, which lets AVIStreamRead search it by bisection.
    // Chunks of 100 and 50 bytes give 0 and 100, with totalBytes 150.
    std::vector<uint64_t> byteStarts; // running byte count before each chunk
    uint64_t totalBytes = 0;
    // Compressing stream over target, or an editable reference to target.
    PAVISTREAM target = nullptr;
    std::unique_ptr<IVideoCompressor> compressor;
    AVICOMPRESSOPTIONS options{};
    bool editable = false;
};

// The count covers the opener's reference plus one for each reference to a stream, so the file
// outlives every stream handle given out.
struct AVIFileObject {
    int refs = 1;
    bool writing = false;
    // Set by any failed write and not cleared again; FinishFile then refuses to complete the file.
    bool failed = false;
    FILE* fp = nullptr;
    uint64_t size = 0;  // reading: the file's length; writing: the end written
    std::vector<std::unique_ptr<AVIStreamObject>> streams;
    // Streams are interleaved in the file, and the per-stream tables lose that order, so it is
    // recorded here for the index.
    std::vector<std::pair<int, ChunkRef>> order; // writing: every chunk in file order
};

// Keeps a reference to the stream it reads. The picture given to the caller lies in out, so it
// lasts until the next AVIStreamGetFrame call or the close.
struct AVIGetFrameObject {
    PAVISTREAM stream = nullptr;
    std::unique_ptr<IVideoCompressor> decoder;
    BITMAPINFOHEADER in{};
    std::vector<uint8_t> palette;
    std::vector<uint8_t> out; // header and 24-bit rows
    std::vector<uint8_t> chunk;
    // Minus one means the decoder's state can't be continued from, so decoding starts again at a
    // key frame.
    LONG decoded = -1; // the last position the decoder took
};

namespace {

// The reserved area is of fixed size because the final headers are known at the end, when the
// chunk data already follows it. The movi list therefore starts at 12 + 16384 = 16396 in every
// file written here.
constexpr uint64_t kHeaderSpace = 16384; // hdrl and JUNK, from byte 12
constexpr uint64_t kMoviList = 12 + kHeaderSpace;

uint32_t U32(const uint8_t* p)
{
    // Built from single bytes, so neither the alignment of p nor the byte order of the machine
    // matters.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void PutId(std::vector<uint8_t>& b, const char* id)
{
    b.insert(b.end(), id, id + 4);
}
void Patch32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    // Overwrites four bytes already in b; used to fill in list lengths once the contents are
    // known.
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Only paths with a backslash or a drive letter go through ResolveHostPath. A plain name such as
// clip.avi is used as it stands, and so is a path that can't be resolved.
std::string HostName(const char* path)
{
    if (!std::strchr(path, '\\') && !(path[0] && path[1] == ':'))
        return path;
    HostPath host = ResolveHostPath(path);
    return host.valid ? host.path : path;
}

bool ReadAt(FILE* fp, uint64_t at, void* buffer, size_t size)
{
    // Seeks on every call, since the streams of a file share one FILE position. A short read
    // counts as failure, so callers never see a partly filled buffer reported as good.
    return fseeko(fp, static_cast<off_t>(at), SEEK_SET) == 0 && std::fread(buffer, 1, size, fp) == size;
}

// Makes the four characters that tag a chunk, with no terminating zero. Audio stream 1 gives 01wb,
// and an uncompressed picture in stream 0 gives 00db. FinishFile calls this again for the index,
// so the answer has to stay the same after the first chunk; AVIStreamSetFormat sees to that by
// refusing a changed format.
void ChunkId(const AVIStreamObject& s, char id[4])
{
    id[0] = char('0' + s.index / 10 % 10);
    id[1] = char('0' + s.index % 10);
    if (s.info.fccType == streamtypeAUDIO) {
        id[2] = 'w', id[3] = 'b';
    } else if (s.format.size() >= 40 && U32(s.format.data() + 16) == 0) {
        id[2] = 'd', id[3] = 'b';
    } else {
        id[2] = 'd', id[3] = 'c';
    }
}

void AddChunk(AVIStreamObject& s, const ChunkRef& chunk)
{
    // Must come before totalBytes grows, because the entry is the start of this chunk and not its
    // end.
    s.byteStarts.push_back(s.totalBytes);
    s.chunks.push_back(chunk);
    s.totalBytes += chunk.size;
}

LONG StreamLength(const AVIStreamObject& s)
{
    // With a fixed sample size the length counts samples, whatever the chunking: 176400 bytes at 4
    // bytes a sample give 44100. Otherwise each chunk is one sample, as with video frames.
    if (s.info.dwSampleSize > 0)
        return static_cast<LONG>(s.totalBytes / s.info.dwSampleSize);
    return static_cast<LONG>(s.chunks.size());
}

// ------------------------------------------------------------------ reading

void ParseStreamList(AVIFileObject& file, const uint8_t* p, size_t size)
{
    // The stream is built apart from the file and added only if a usable strh was found, so a list
    // without one leaves no half-made stream behind.
    auto stream = std::make_unique<AVIStreamObject>();
    stream->file = &file;
    stream->index = static_cast<int>(file.streams.size());
    bool header = false;
    for (size_t at = 0; at + 8 <= size;) {
        const uint32_t length = U32(p + at + 4);
        // A chunk that claims more than is left ends the walk; what was parsed before it is kept.
        if (length > size - at - 8)
            break;
        const uint8_t* data = p + at + 8;
        // 48 bytes reach to the end of dwSampleSize, the last field read without a further check.
        if (!std::memcmp(p + at, "strh", 4) && length >= 48) {
            AVISTREAMINFOA& i = stream->info;
            i.fccType = U32(data);
            i.fccHandler = U32(data + 4);
            i.dwFlags = U32(data + 8);
            i.wPriority = U16(data + 12);
            i.wLanguage = U16(data + 14);
            i.dwInitialFrames = U32(data + 16);
            i.dwScale = U32(data + 20);
            i.dwRate = U32(data + 24);
            i.dwStart = U32(data + 28);
            i.dwLength = U32(data + 32);
            i.dwSuggestedBufferSize = U32(data + 36);
            i.dwQuality = U32(data + 40);
            i.dwSampleSize = U32(data + 44);
            // The frame rectangle is stored as four signed 16-bit numbers in bytes 48 to 55, and a
            // shorter header may lack it.
            if (length >= 56) {
                i.rcFrame = RECT{int16_t(U16(data + 48)), int16_t(U16(data + 50)), int16_t(U16(data + 52)),
                                 int16_t(U16(data + 54))};
            }
            header = true;
        } else if (!std::memcmp(p + at, "strf", 4)) {
            stream->format.assign(data, data + length);
        }
        // RIFF chunks are padded to an even length and the pad byte isn't counted, so a chunk of 5
        // bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    if (header)
        file.streams.push_back(std::move(stream));
}

void ParseHeaderList(AVIFileObject& file, const uint8_t* p, size_t size)
{
    for (size_t at = 0; at + 12 <= size;) {
        const uint32_t length = U32(p + at + 4);
        if (length > size - at - 8)
            break;
        // Chunk identifiers have two decimal digits for the stream, so streams past number 99
        // could not be addressed and are left out.
        if (!std::memcmp(p + at, "LIST", 4) && !std::memcmp(p + at + 8, "strl", 4) && file.streams.size() < 100)
            ParseStreamList(file, p + at + 12, length - 4);
        at += 8 + length + (length & 1);
    }
}

// Gives 12 for an identifier such as 12wb, and -1 for chunks that belong to no stream, such as
// JUNK.
int StreamOfId(const uint8_t* id)
{
    if (id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9')
        return -1;
    return (id[0] - '0') * 10 + (id[1] - '0');
}

// Chunks of the movi list [begin, end), entering "rec " lists.
void ScanMovi(AVIFileObject& file, uint64_t begin, uint64_t end, int depth)
{
    uint8_t head[12];
    for (uint64_t at = begin; at + 8 <= end && ReadAt(file.fp, at, head, 8);) {
        const uint32_t length = U32(head + 4);
        // The chunk runs past the list, as in a file that was cut off, so the scan keeps the whole
        // chunks found so far.
        if (length > end - at - 8)
            break;
        if (!std::memcmp(head, "LIST", 4)) {
            // The depth limit bounds the recursion on files with lists nested in lists. A list's
            // contents begin after its 12 byte head and end at 8 plus its length.
            if (depth < 2 && length >= 4)
                ScanMovi(file, at + 12, at + 8 + length, depth + 1);
        } else {
            const int s = StreamOfId(head);
            // Without an index nothing here tells which frames are key frames, so each chunk is
            // marked as one.
            if (s >= 0 && s < static_cast<int>(file.streams.size()))
                AddChunk(*file.streams[s], ChunkRef{at + 8, length, AVIIF_KEYFRAME});
        }
        at += 8 + length + (length & 1);
    }
}

// Fills the chunk tables from the idx1 entries of 16 bytes: identifier, flags, offset, size. It
// returns false before any chunk is added, so ParseFile can fall back to ScanMovi without getting
// chunks twice.
bool ReadIndex(AVIFileObject& file, uint64_t at, uint32_t length, uint64_t movi, uint64_t moviEnd)
{
    // Keeps the buffer below from being larger than the file could fill.
    if (length / 16 > (file.size / 16) + 1)
        return false;
    // A trailing part of an entry is dropped: 100 bytes give 6 entries, 96 bytes.
    std::vector<uint8_t> index(length - length % 16);
    if (index.empty() || !ReadAt(file.fp, at, index.data(), index.size()))
        return false;
    // Offsets count from the "movi" identifier, or (some writers) from the file start.
    const uint64_t first = U32(index.data() + 8);
    // The first entry decides for the whole index. With movi at 16404, a first offset of 4 lies
    // below it and is relative, while 16408 lies inside the list and is absolute.
    const uint64_t base = first >= movi && first < moviEnd ? 0 : movi;
    for (size_t i = 0; i + 16 <= index.size(); i += 16) {
        const uint8_t* e = index.data() + i;
        const int s = StreamOfId(e);
        // Entries point at the chunk header; the 8 skips it to reach the data.
        const uint64_t offset = base + U32(e + 8) + 8;
        const uint32_t size = U32(e + 12);
        if (s < 0 || s >= static_cast<int>(file.streams.size()) || (U32(e + 4) & AVIIF_LIST))
            continue;
        // Written as a subtraction so that the sum of offset and size needn't be formed. Entries
        // reaching past the end of the file are passed over, and the others still count.
        if (offset > file.size || size > file.size - offset)
            continue;
        AddChunk(*file.streams[s], ChunkRef{offset, size, U32(e + 4)});
    }
    return true;
}

// Notes where the parts of the file lie in a first pass and builds the chunk tables afterwards,
// since both ways of doing so need the streams from the header list.
bool ParseFile(AVIFileObject& file)
{
    uint8_t head[12];
    if (!ReadAt(file.fp, 0, head, 12) || std::memcmp(head, "RIFF", 4) || std::memcmp(head + 8, "AVI ", 4))
        return false;
    // The smaller of the real length and the length in the RIFF header, so neither a cut-off file
    // nor data after the RIFF chunk leads the walk astray.
    const uint64_t end = std::min<uint64_t>(file.size, uint64_t(U32(head + 4)) + 8);
    uint64_t movi = 0, moviEnd = 0, idx = 0;
    uint32_t idxLength = 0;
    // The last chunk may have fewer than 12 bytes in all, so no more than what is left is read.
    // The list type in bytes 8 to 11 is looked at only when whole shows that it was read.
    for (uint64_t at = 12; at + 8 <= end && ReadAt(file.fp, at, head, std::min<uint64_t>(12, end - at));) {
        const uint32_t length = U32(head + 4);
        const uint64_t room = end - at - 8;
        // The part of the chunk that is really there. A movi list in a truncated file is still
        // used up to the end, and only then does the walk stop.
        const uint32_t whole = static_cast<uint32_t>(std::min<uint64_t>(length, room));
        if (!std::memcmp(head, "LIST", 4) && whole >= 4) {
            if (!std::memcmp(head + 8, "hdrl", 4) && whole < (1u << 24)) {
                std::vector<uint8_t> list(whole - 4);
                if (ReadAt(file.fp, at + 12, list.data(), list.size()))
                    ParseHeaderList(file, list.data(), list.size());
            } else if (!std::memcmp(head + 8, "movi", 4)) {
                movi = at + 8;
                moviEnd = at + 8 + whole;
            }
        } else if (!std::memcmp(head, "idx1", 4)) {
            idx = at + 8;
            idxLength = whole;
        }
        if (length > room)
            break;
        at += 8 + length + (length & 1);
    }
    if (file.streams.empty())
        return false;
    // The index is preferred because it carries the key frame flags. The scan starts 4 bytes on,
    // after the movi identifier.
    if (!(idx && ReadIndex(file, idx, idxLength, movi, moviEnd)) && movi)
        ScanMovi(file, movi + 4, moviEnd, 0);
    return true;
}

// ------------------------------------------------------------------ writing

bool WriteAt(AVIFileObject& file, uint64_t at, const void* data, size_t size)
{
    // Every failure is remembered in the file, so a caller that ignores the result can't lead to a
    // file being finished with a gap in it.
    if (fseeko(file.fp, static_cast<off_t>(at), SEEK_SET) != 0 || std::fwrite(data, 1, size, file.fp) != size) {
        file.failed = true;
        return false;
    }
    return true;
}

// Writes header, data and pad byte at the end of the file, then enters the chunk in both the
// stream's table and the file order. Those records and file.size change only after all writes
// succeed, so the tables never name a chunk that wasn't written.
bool AppendChunk(AVIFileObject& file, AVIStreamObject& s, const void* data, uint32_t size, uint32_t flags)
{
    std::vector<uint8_t> head(8);
    ChunkId(s, reinterpret_cast<char*>(head.data()));
    Patch32(head, 4, size);
    const uint64_t at = file.size;
    static const uint8_t zero = 0;
    if (!WriteAt(file, at, head.data(), 8) || (size && !WriteAt(file, at + 8, data, size)) ||
        ((size & 1) && !WriteAt(file, at + 8 + size, &zero, 1)))
        return false;
    // The size of 5 in the header and the table leaves out the pad byte, but the end moves by 14,
    // which keeps the next chunk on an even offset.
    file.size = at + 8 + size + (size & 1);
    const ChunkRef chunk{at + 8, size, flags};
    AddChunk(s, chunk);
    file.order.emplace_back(s.index, chunk);
    return true;
}

bool StartNewFile(AVIFileObject& file)
{
    // Lays out the RIFF head, one JUNK chunk over the reserved header area, and the head of an
    // empty movi list, 16408 bytes in all. The RIFF and movi lengths stay zero until FinishFile
    // sets them.
    std::vector<uint8_t> start(kMoviList + 12, 0);
    std::memcpy(start.data(), "RIFF", 4);
    std::memcpy(start.data() + 8, "AVI ", 4);
    std::memcpy(start.data() + 12, "JUNK", 4);
    Patch32(start, 16, static_cast<uint32_t>(kHeaderSpace - 8));
    std::memcpy(start.data() + kMoviList, "LIST", 4);
    std::memcpy(start.data() + kMoviList + 8, "movi", 4);
    file.size = start.size();
    return WriteAt(file, 0, start.data(), start.size());
}

// Builds the complete hdrl list from the current state of the streams, so it has to run after the
// last chunk is appended: the frame count, stream lengths and buffer sizes all come from the chunk
// tables.
std::vector<uint8_t> HeaderList(const AVIFileObject& file)
{
    std::vector<uint8_t> b;
    PutId(b, "LIST");
    Put32(b, 0);
    PutId(b, "hdrl");
    const AVIStreamObject* video = nullptr;
    DWORD largest = 0;
    for (const auto& s : file.streams) {
        if (!video && s->info.fccType == streamtypeVIDEO)
            video = s.get();
        for (const ChunkRef& c : s->chunks)
            largest = std::max<DWORD>(largest, c.size);
    }
    PutId(b, "avih");
    Put32(b, 56);
    // Microseconds for one frame: scale 1 and rate 25 give 40000. No video stream or a zero rate
    // gives 0 and avoids the division.
    const double period = video && video->info.dwRate ? 1e6 * video->info.dwScale / video->info.dwRate : 0;
    // Converting a double that doesn't fit into uint32_t is undefined in C++, hence the test
    // before the cast.
    Put32(b, period < 4294967295.0 ? static_cast<uint32_t>(period) : 0xFFFFFFFFu); // a rate from a damaged file
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0x10); // has an index
    Put32(b, video ? static_cast<uint32_t>(video->chunks.size()) : 0);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(file.streams.size()));
    // The largest chunk including its 8 byte header.
    Put32(b, largest + 8);
    LONG width = 0, height = 0;
    if (video && video->format.size() >= 12) {
        width = static_cast<int32_t>(U32(video->format.data() + 4));
        // Bitmap heights are negative for rows stored top first, while the main header takes the
        // plain size.
        height = std::abs(static_cast<int32_t>(U32(video->format.data() + 8)));
    }
    Put32(b, static_cast<uint32_t>(width));
    Put32(b, static_cast<uint32_t>(height));
    for (int i = 0; i < 4; ++i)
        Put32(b, 0);
    for (const auto& s : file.streams) {
        const size_t list = b.size();
        PutId(b, "LIST");
        Put32(b, 0);
        PutId(b, "strl");
        PutId(b, "strh");
        // The fields up to the frame rectangle must add up to these 56 bytes: ten 32-bit values,
        // two of 16 bits before them in part, and four more of 16 bits at the end.
        Put32(b, 56);
        const AVISTREAMINFOA& i = s->info;
        Put32(b, i.fccType);
        Put32(b, i.fccHandler);
        Put32(b, i.dwFlags);
        Put16(b, i.wPriority);
        Put16(b, i.wLanguage);
        Put32(b, i.dwInitialFrames);
        Put32(b, i.dwScale);
        Put32(b, i.dwRate);
        Put32(b, i.dwStart);
        Put32(b, static_cast<uint32_t>(StreamLength(*s)));
        // Keeps a larger suggestion from the caller, but never announces less than the biggest
        // chunk, so a reader that allocates this much can hold any of them.
        DWORD buffer = i.dwSuggestedBufferSize;
        for (const ChunkRef& c : s->chunks)
            buffer = std::max<DWORD>(buffer, c.size);
        Put32(b, buffer);
        Put32(b, i.dwQuality);
        Put32(b, i.dwSampleSize);
        Put16(b, uint16_t(i.rcFrame.left));
        Put16(b, uint16_t(i.rcFrame.top));
        Put16(b, uint16_t(i.rcFrame.right));
        Put16(b, uint16_t(i.rcFrame.bottom));
        PutId(b, "strf");
        Put32(b, static_cast<uint32_t>(s->format.size()));
        b.insert(b.end(), s->format.begin(), s->format.end());
        if (s->format.size() & 1)
            b.push_back(0);
        // The length counts what follows the identifier and the length field, hence the 8. A
        // stream with a 40 byte format takes 124 bytes, and 116 is stored.
        Patch32(b, list + 4, static_cast<uint32_t>(b.size() - list - 8));
    }
    Patch32(b, 4, static_cast<uint32_t>(b.size() - 8));
    return b;
}

// Completes the file: index at the end, headers over the reserved area, then the two lengths left
// open by StartNewFile. Any earlier write failure stops it at once.
bool FinishFile(AVIFileObject& file)
{
    if (file.failed)
        return false;
    std::vector<uint8_t> header = HeaderList(file);
    // The headers must either fill the space exactly or leave at least 8 bytes for the head of a
    // JUNK chunk. A stream with a 1064 byte format takes 1148 bytes after the first 76, so 14 of
    // those fit.
    if (header.size() + 8 > kHeaderSpace && header.size() != kHeaderSpace)
        return false;
    if (header.size() < kHeaderSpace) {
        PutId(header, "JUNK");
        // The identifier is already in the vector, so subtracting 4 more for the length field
        // gives the bytes that remain.
        Put32(header, static_cast<uint32_t>(kHeaderSpace - header.size() - 4));
        header.resize(kHeaderSpace, 0);
    }
    std::vector<uint8_t> index;
    PutId(index, "idx1");
    Put32(index, static_cast<uint32_t>(file.order.size() * 16));
    const uint64_t movi = kMoviList + 8;
    for (const auto& [stream, chunk] : file.order) {
        char id[4];
        ChunkId(*file.streams[stream], id);
        index.insert(index.end(), id, id + 4);
        Put32(index, chunk.flags);
        // Offsets are written relative to the movi identifier, the first of the two forms
        // ReadIndex accepts. The first chunk has its data at 16416, so its entry is 16416 - 8 -
        // 16404 = 4.
        Put32(index, static_cast<uint32_t>(chunk.offset - 8 - movi));
        Put32(index, chunk.size);
    }
    const uint64_t moviSize = file.size - kMoviList - 8;
    const uint64_t riffSize = file.size + index.size() - 8;
    // The RIFF length is a 32-bit field. Chunk offsets and the movi length are smaller than it, so
    // this one test covers them too.
    if (riffSize > 0xFFFFFFFFull)
        return false;
    uint8_t size[4];
    auto put = [&](uint64_t at, uint64_t v) {
        for (int i = 0; i < 4; ++i)
            size[i] = uint8_t(v >> (8 * i));
        return WriteAt(file, at, size, 4);
    };
    // The index goes directly after the last chunk, outside the movi list. file.size isn't
    // advanced, and the chunk records stay valid for reading afterwards.
    return WriteAt(file, file.size, index.data(), index.size()) && WriteAt(file, 12, header.data(), header.size()) &&
           put(kMoviList + 4, moviSize) && put(4, riffSize);
}

// Reads chunk data into memory for a file reopened for writing.
bool LoadChunk(FILE* fp, const ChunkRef& chunk, std::vector<uint8_t>& data)
{
    data.resize(chunk.size);
    return chunk.size == 0 || ReadAt(fp, chunk.offset, data.data(), chunk.size);
}

} // namespace

// -------------------------------------------------------------- file calls

// Every reference to a file's stream holds one to the file.
static void AddStreamRef(AVIStreamObject* stream)
{
    // Both counts must move together, as AVIStreamRelease takes one off each. Streams without a
    // file keep just their own count.
    ++stream->refs;
    if (stream->file)
        ++stream->file->refs;
}

// There is no library-wide state to set up, and the other calls work without this pair.
void AVIFileInit() {}
void AVIFileExit() {}

// Opens for reading, creates a new file, or reopens an existing one for writing. On success the
// caller holds one reference to release with AVIFileRelease; on failure the result stays null.
HRESULT AVIFileOpenA(PAVIFILE* out, LPCSTR path, UINT mode, void*)
{
    if (!out || !path)
        return AVIERR_BADPARAM;
    *out = nullptr;
    const std::string name = HostName(path);
    auto file = std::make_unique<AVIFileObject>();
    // OF_CREATE by itself doesn't count as writing.
    const bool write = (mode & (OF_WRITE | OF_READWRITE)) != 0;
    struct stat info {};
    const bool exists = ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (!write) {
        if (!exists || !(file->fp = std::fopen(name.c_str(), "rb")))
            return AVIERR_FILEOPEN;
        file->size = static_cast<uint64_t>(info.st_size);
        if (!ParseFile(*file))
            return AVIERR_BADFORMAT;
        *out = file.release();
        return AVIERR_OK;
    }
    file->writing = true;
    if (exists && !(mode & OF_CREATE)) {
        // Keep the streams and frames of the file, then write it anew.
        AVIFileObject old;
        if (!(old.fp = std::fopen(name.c_str(), "rb")))
            return AVIERR_FILEOPEN;
        old.size = static_cast<uint64_t>(info.st_size);
        const bool parsed = ParseFile(old);
        // Indexed by stream, then chunk. All chunk data is held in memory, because opening with
        // wb+ below empties the very file it comes from.
        std::vector<std::vector<std::vector<uint8_t>>> data(old.streams.size());
        for (size_t s = 0; parsed && s < old.streams.size(); ++s)
            for (const ChunkRef& chunk : old.streams[s]->chunks) {
                data[s].emplace_back();
                if (!LoadChunk(old.fp, chunk, data[s].back()))
                    data[s].pop_back();
            }
        std::fclose(old.fp);
        old.fp = nullptr;
        if (!parsed)
            return AVIERR_BADFORMAT;
        if (!(file->fp = std::fopen(name.c_str(), "wb+")))
            return AVIERR_FILEOPEN;
        if (!StartNewFile(*file))
            return AVIERR_FILEWRITE;
        for (size_t s = 0; s < old.streams.size(); ++s) {
            // The streams start with no references; the caller obtains them through
            // AVIFileGetStream. Info and format are in place before the first AppendChunk, which
            // needs them to choose the identifier.
            auto stream = std::make_unique<AVIStreamObject>();
            stream->file = file.get();
            stream->index = static_cast<int>(s);
            stream->info = old.streams[s]->info;
            stream->format = old.streams[s]->format;
            file->streams.push_back(std::move(stream));
            // The copies are laid out stream by stream, so the interleaving of the old file isn't
            // kept.
            for (size_t c = 0; c < data[s].size(); ++c)
                AppendChunk(*file, *file->streams[s], data[s][c].data(), static_cast<uint32_t>(data[s][c].size()),
                            old.streams[s]->chunks[c].flags);
        }
        *out = file.release();
        return AVIERR_OK;
    }
    if (!(mode & OF_CREATE) && !exists)
        return AVIERR_FILEOPEN;
    if (!(file->fp = std::fopen(name.c_str(), "wb+")))
        return AVIERR_FILEOPEN;
    if (!StartNewFile(*file))
        return AVIERR_FILEWRITE;
    *out = file.release();
    return AVIERR_OK;
}

ULONG AVIFileRelease(PAVIFILE file)
{
    if (!file)
        return 0;
    if (--file->refs > 0)
        return static_cast<ULONG>(file->refs);
    // The last release completes the file, unless AVIFileFinishWriting has done so and cleared
    // writing. The outcome isn't reported here, so a caller who needs it calls
    // AVIFileFinishWriting first.
    if (file->writing && file->fp)
        FinishFile(*file);
    if (file->fp)
        std::fclose(file->fp);
    // Deletes the streams along with the file. No reference to them is left, since each would have
    // held the file too.
    delete file;
    return 0;
}

// Completes the file while it stays open, and reports whether all writes succeeded.
HRESULT AVIFileFinishWriting(PAVIFILE file)
{
    if (!file)
        return AVIERR_BADPARAM;
    if (file->writing && file->fp) {
        // Cleared first, so the file is finished once, further writes are refused, and
        // AVIStreamRead begins to accept the streams.
        file->writing = false;
        if (!FinishFile(*file) || std::fflush(file->fp) != 0)
            file->failed = true;
    }
    return file->failed ? AVIERR_FILEWRITE : AVIERR_OK;
}

HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, LONG size)
{
    if (!file || !info || size < static_cast<LONG>(sizeof(AVIFILEINFOA)))
        return AVIERR_BADPARAM;
    std::memset(info, 0, sizeof(*info));
    info->dwStreams = static_cast<DWORD>(file->streams.size());
    // The first video stream supplies rate, length and size; without one they stay zero.
    for (const auto& s : file->streams)
        if (s->info.fccType == streamtypeVIDEO) {
            info->dwScale = s->info.dwScale;
            info->dwRate = s->info.dwRate;
            info->dwLength = static_cast<DWORD>(StreamLength(*s));
            if (s->format.size() >= 12) {
                info->dwWidth = U32(s->format.data() + 4);
                info->dwHeight = static_cast<DWORD>(std::abs(static_cast<int32_t>(U32(s->format.data() + 8))));
            }
            break;
        }
    std::snprintf(info->szFileType, sizeof(info->szFileType), "AVI");
    return AVIERR_OK;
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* out, DWORD type, LONG index)
{
    if (!file || !out)
        return AVIERR_BADPARAM;
    *out = nullptr;
    LONG seen = 0;
    for (const auto& s : file->streams)
        if (type == 0 || s->info.fccType == type) {
            // The index counts among streams of the wanted type. With video, audio, audio, asking
            // for audio number 1 gives the third stream; type 0 counts them all.
            if (seen++ == index) {
                AddStreamRef(s.get());
                *out = s.get();
                return AVIERR_OK;
            }
        }
    return AVIERR_NODATA;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* out, AVISTREAMINFOA* info)
{
    if (!file || !out || !info)
        return AVIERR_BADPARAM;
    *out = nullptr;
    if (!file->writing)
        return AVIERR_READONLY;
    if (file->streams.size() >= 99)
        return AVIERR_UNSUPPORTED;
    auto stream = std::make_unique<AVIStreamObject>();
    stream->file = file;
    stream->index = static_cast<int>(file->streams.size());
    stream->info = *info;
    // Lengths come from the chunks written, so the caller's figure is dropped.
    stream->info.dwLength = 0;
    AddStreamRef(stream.get());
    *out = stream.get();
    file->streams.push_back(std::move(stream));
    return AVIERR_OK;
}

// ------------------------------------------------------------ stream calls

ULONG AVIStreamRelease(PAVISTREAM stream)
{
    if (!stream || stream->refs <= 0)
        return 0;
    // Taken before the file is released, which may delete this stream along with it.
    const int left = --stream->refs;
    if (stream->file) {
        AVIFileRelease(stream->file); // the file owns its streams
        return static_cast<ULONG>(left);
    }
    if (left > 0)
        return static_cast<ULONG>(left);
    // A wrapping stream gives back the reference it took on its target when it was made.
    if (stream->target)
        AVIStreamRelease(stream->target);
    delete stream;
    return 0;
}

namespace {

// Steps through editable streams to the one that holds the data. It stops at a compressing stream,
// which has a format of its own. Null gives null.
AVIStreamObject* Underlying(PAVISTREAM stream)
{
    while (stream && stream->target && stream->editable)
        stream = stream->target;
    return stream;
}

} // namespace

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size)
{
    if (!stream || !info || size < static_cast<LONG>(sizeof(AVISTREAMINFOA)))
        return AVIERR_BADPARAM;
    AVIStreamObject* s = stream->target ? stream->target : stream;
    *info = s->info;
    info->dwLength = static_cast<DWORD>(StreamLength(*s));
    return AVIERR_OK;
}

// Sets the format of a file's stream, or starts the compressor. For a compressing stream the
// format given is that of the uncompressed frames, and the format the compressor returns is passed
// to the target.
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG, LPVOID format, LONG size)
{
    if (!stream || !format || size <= 0)
        return AVIERR_BADPARAM;
    const auto* bytes = static_cast<const uint8_t*>(format);
    if (stream->compressor) {
        std::vector<uint8_t> stored;
        const int quality = static_cast<int>(stream->options.dwQuality);
        if (!stream->compressor->BeginCompress(std::vector<uint8_t>(bytes, bytes + size), stored, quality,
                                               static_cast<int>(stream->options.dwKeyFrameEvery)))
            return AVIERR_BADFORMAT;
        stream->format = stored;
        // The file's stream has to name the compressor that made its frames, since its info was
        // taken from the caller before compression was set up.
        stream->target->info.fccHandler = stream->options.fccHandler;
        return AVIStreamSetFormat(stream->target, 0, stored.data(), static_cast<LONG>(stored.size()));
    }
    if (!stream->file || !stream->file->writing)
        return AVIERR_READONLY;
    // Setting the same format again is accepted even after chunks were written.
    if (!stream->chunks.empty() && stream->format != std::vector<uint8_t>(bytes, bytes + size))
        return AVIERR_UNSUPPORTED; // no format changes within a stream
    stream->format.assign(bytes, bytes + size);
    return AVIERR_OK;
}

// With no buffer it reports the size needed. Otherwise it copies as much as fits and sets size to
// the bytes copied, so a return of AVIERR_BUFFERTOOSMALL still leaves the beginning of the format
// in the buffer.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG, LPVOID format, LONG* size)
{
    if (!stream || !size)
        return AVIERR_BADPARAM;
    AVIStreamObject* s = Underlying(stream);
    if (!format) {
        *size = static_cast<LONG>(s->format.size());
        return AVIERR_OK;
    }
    const size_t n = std::min<size_t>(s->format.size(), static_cast<size_t>(std::max<LONG>(*size, 0)));
    std::memcpy(format, s->format.data(), n);
    *size = static_cast<LONG>(n);
    return n < s->format.size() ? AVIERR_BUFFERTOOSMALL : AVIERR_OK;
}

// Appends one chunk; the position argument is ignored, so data must arrive in playing order. A
// compressing stream turns each call into one compressed frame for its target, and bytesWritten is
// then the compressed size.
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG, LONG samples, LPVOID buffer, LONG bytes, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten)
{
    if (samplesWritten)
        *samplesWritten = 0;
    if (bytesWritten)
        *bytesWritten = 0;
    if (!stream || bytes < 0 || (!buffer && bytes > 0))
        return AVIERR_BADPARAM;
    if (stream->compressor) {
        std::vector<uint8_t> frame;
        bool key = false;
        if (!stream->compressor->Compress(static_cast<const uint8_t*>(buffer), static_cast<size_t>(bytes), frame, key))
            return AVIERR_CANTCOMPRESS;
        return AVIStreamWrite(stream->target, 0, 1, frame.data(), static_cast<LONG>(frame.size()),
                              key ? AVIIF_KEYFRAME : 0, samplesWritten, bytesWritten);
    }
    if (!stream->file || !stream->file->writing)
        return AVIERR_READONLY;
    // The chunk identifier depends on the format, so it must be set first.
    if (stream->format.empty())
        return AVIERR_BADFORMAT;
    if (!AppendChunk(*stream->file, *stream, buffer, static_cast<uint32_t>(bytes), flags))
        return AVIERR_FILEWRITE;
    if (samplesWritten)
        *samplesWritten = samples;
    if (bytesWritten)
        *bytesWritten = bytes;
    return AVIERR_OK;
}

// Reads one whole chunk from streams without a fixed sample size, or a run of samples across
// chunks from the others. Without a buffer it reports what a read would give, which
// AVIStreamGetFrame uses to size its memory.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samplesRead)
{
    if (bytes)
        *bytes = 0;
    if (samplesRead)
        *samplesRead = 0;
    AVIStreamObject* s = Underlying(stream);
    if (!s || !s->file || start < 0 || samples < 0)
        return AVIERR_BADPARAM;
    if (s->file->writing)
        return AVIERR_UNSUPPORTED;
    FILE* fp = s->file->fp;
    if (s->info.dwSampleSize == 0) {
        if (static_cast<size_t>(start) >= s->chunks.size())
            return AVIERR_NODATA;
        const ChunkRef& chunk = s->chunks[static_cast<size_t>(start)];
        // The size is set before the buffer is checked, so a caller told that the buffer is too
        // small knows how much is needed.
        if (bytes)
            *bytes = static_cast<LONG>(chunk.size);
        if (samplesRead)
            *samplesRead = 1;
        if (!buffer)
            return AVIERR_OK;
        if (bufferSize < static_cast<LONG>(chunk.size))
            return AVIERR_BUFFERTOOSMALL;
        return chunk.size == 0 || ReadAt(fp, chunk.offset, buffer, chunk.size) ? AVIERR_OK : AVIERR_FILEREAD;
    }
    const uint64_t unit = s->info.dwSampleSize;
    // Widened to 64 bits before multiplying, as start times unit can exceed 32 bits.
    const uint64_t from = uint64_t(start) * unit;
    if (from >= s->totalBytes)
        return AVIERR_NODATA;
    uint64_t want = std::min<uint64_t>(uint64_t(samples) * unit, s->totalBytes - from);
    if (buffer)
        want = std::min<uint64_t>(want, uint64_t(std::max<LONG>(bufferSize, 0)) / unit * unit);
    if (!buffer) {
        if (bytes)
            *bytes = static_cast<LONG>(want);
        if (samplesRead)
            *samplesRead = static_cast<LONG>(want / unit);
        return AVIERR_OK;
    }
    // Finds the last chunk starting at or before from. With starts 0, 1000, 2000 and from 1500,
    // the search returns 2 and the chunk is 1. Of several equal starts, made by empty chunks, it
    // takes the last, the one that has data. The first start is 0, so the result can't be
    // negative.
    size_t c = static_cast<size_t>(std::upper_bound(s->byteStarts.begin(), s->byteStarts.end(), from) -
                                   s->byteStarts.begin()) - 1;
    uint64_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < want && c < s->chunks.size()) {
        const ChunkRef& chunk = s->chunks[c];
        // Nonzero only for the first chunk; from the next one on reading begins at the chunk's
        // start.
        const uint64_t inside = from + done - s->byteStarts[c];
        const uint64_t n = std::min<uint64_t>(chunk.size - inside, want - done);
        if (n && !ReadAt(fp, chunk.offset + inside, out + done, static_cast<size_t>(n)))
            return AVIERR_FILEREAD;
        done += n;
        ++c;
    }
    if (bytes)
        *bytes = static_cast<LONG>(done);
    if (samplesRead)
        *samplesRead = static_cast<LONG>(done / unit);
    return AVIERR_OK;
}

LONG AVIStreamLength(PAVISTREAM stream)
{
    AVIStreamObject* s = stream && stream->target ? stream->target : stream;
    return s ? StreamLength(*s) : -1;
}

LONG AVIStreamStart(PAVISTREAM stream)
{
    AVIStreamObject* s = stream && stream->target ? stream->target : stream;
    return s ? static_cast<LONG>(s->info.dwStart) : -1;
}

LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample)
{
    AVIStreamObject* s = stream && stream->target ? stream->target : stream;
    if (!s || s->info.dwRate == 0)
        return -1;
    // Milliseconds, rounded toward zero: sample 75 at scale 1 and rate 25 gives 3000. The 64-bit
    // product keeps long streams from overflowing, and dwStart isn't added.
    return static_cast<LONG>(int64_t(sample) * 1000 * s->info.dwScale / s->info.dwRate);
}

// Wraps a video stream so that frames written to the result reach source compressed. The
// compressor isn't started here but in AVIStreamSetFormat, which has to be called before the first
// write.
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options, void*)
{
    if (!compressed || !source)
        return AVIERR_BADPARAM;
    *compressed = nullptr;
    if (source->info.fccType != streamtypeVIDEO)
        return AVIERR_UNSUPPORTED;
    AVICOMPRESSOPTIONS chosen{};
    if (options)
        chosen = *options;
    // No choice of compressor means uncompressed frames.
    if (chosen.fccHandler == 0)
        chosen.fccHandler = comptypeDIB;
    std::unique_ptr<IVideoCompressor> compressor = ICMakeCompressor(chosen.fccHandler);
    if (!compressor)
        return AVIERR_NOCOMPRESSOR;
    auto* stream = new AVIStreamObject;
    stream->refs = 1;
    stream->info = source->info;
    stream->info.fccHandler = chosen.fccHandler;
    stream->options = chosen;
    stream->compressor = std::move(compressor);
    stream->target = source;
    // Keeps source alive, so the caller may release its own reference right away.
    AddStreamRef(source);
    *compressed = stream;
    return AVIERR_OK;
}

// Gives a second handle to the same data. Nothing is copied, and reads go through Underlying to
// the source.
HRESULT CreateEditableStream(PAVISTREAM* editable, PAVISTREAM source)
{
    if (!editable || !source)
        return AVIERR_BADPARAM;
    auto* stream = new AVIStreamObject;
    stream->refs = 1;
    stream->info = Underlying(source)->info;
    stream->editable = true;
    stream->target = source;
    AddStreamRef(source);
    *editable = stream;
    return AVIERR_OK;
}

// ------------------------------------------------------------- frame reads

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER)
{
    AVIStreamObject* s = Underlying(stream);
    if (!s || s->info.fccType != streamtypeVIDEO || s->format.size() < 40)
        return nullptr;
    auto frame = std::make_unique<AVIGetFrameObject>();
    std::memcpy(&frame->in, s->format.data(), 40);
    const BITMAPINFOHEADER& in = frame->in;
    // Frames of at most 8192 x 8192 pixels (the output buffer is made from the header).
    if (in.biWidth <= 0 || in.biWidth > 8192 || in.biHeight == 0 || in.biHeight < -8192 || in.biHeight > 8192)
        return nullptr;
    if (in.biCompression == 0) {
        if (in.biBitCount != 32 && in.biBitCount != 24 && in.biBitCount != 8)
            return nullptr;
        // The colour table follows the header, whose length is biSize. The limit keeps the start
        // inside the format when biSize is larger than it.
        if (in.biBitCount == 8)
            frame->palette.assign(s->format.begin() + std::min<size_t>(s->format.size(), in.biSize), s->format.end());
    } else {
        frame->decoder = ICMakeCompressor(in.biCompression);
        if (!frame->decoder || !frame->decoder->BeginDecompress(s->format))
            return nullptr;
    }
    // The underlying stream is stored and referenced, so the caller may release the handle passed
    // in.
    frame->stream = s;
    AddStreamRef(s);
    return frame.release();
}

LPVOID AVIStreamGetFrame(PGETFRAME frame, LONG position)
{
    if (!frame || !frame->stream)
        return nullptr;
    const BITMAPINFOHEADER& in = frame->in;
    const int width = in.biWidth, height = std::abs(in.biHeight);
    // Rows are padded to 4 bytes: 5 pixels take 15 bytes and become 16.
    const size_t outStride = (size_t(width) * 3 + 3) & ~size_t(3);
    LONG size = 0;
    if (AVIStreamRead(frame->stream, position, 1, nullptr, 0, &size, nullptr) != AVIERR_OK)
        return nullptr;
    frame->chunk.resize(static_cast<size_t>(size));
    if (size > 0 && AVIStreamRead(frame->stream, position, 1, frame->chunk.data(), size, nullptr, nullptr) != AVIERR_OK)
        return nullptr;
    // The same padding worked out in bits: 5 pixels of 8 bits are 40 bits, or two 32-bit units, 8
    // bytes.
    const size_t inStride = ((size_t(width) * in.biBitCount + 31) / 32) * 4;
    // Plain rows are copied straight from the chunk below, so it must hold all of them. Compressed
    // chunks may have any length.
    if (!frame->decoder && frame->chunk.size() < inStride * height)
        return nullptr;
    // Cleared on each call, so pixels without a palette entry come out black.
    frame->out.assign(40 + outStride * height, 0);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = static_cast<DWORD>(outStride * height);
    std::memcpy(frame->out.data(), &header, 40);
    uint8_t* rows = frame->out.data() + 40;
    if (frame->decoder) {
        // Frames after a key frame build on the ones before: decode from the
        // key frame at or before the position unless the last one came just before.
        AVIStreamObject* s = Underlying(frame->stream);
        LONG from = position;
        // With key frames 0 and 8 and the last decode at 3, position 10 starts from 8 and passes
        // through 9. After a decode of 9 the loop is skipped and 10 is decoded directly. Asking
        // for the same frame twice also goes back to the key frame. If no key frame is found, it
        // starts at 0.
        if (frame->decoded != position - 1 || position == 0)
            while (from > 0 && static_cast<size_t>(from) < s->chunks.size() && !(s->chunks[from].flags & AVIIF_KEYFRAME))
                --from;
        else
            from = position;
        std::vector<uint8_t> earlier;
        for (LONG p = from; p < position; ++p) {
            LONG n = 0;
            if (AVIStreamRead(frame->stream, p, 1, nullptr, 0, &n, nullptr) != AVIERR_OK)
                return nullptr;
            earlier.resize(static_cast<size_t>(n));
            if ((n > 0 && AVIStreamRead(frame->stream, p, 1, earlier.data(), n, nullptr, nullptr) != AVIERR_OK) ||
                !frame->decoder->Decompress(earlier.data(), earlier.size(), rows))
                return nullptr;
        }
        // If this decode fails, the next call goes back to a key frame instead of building on a
        // broken picture.
        frame->decoded = -1;
        if (!frame->decoder->Decompress(frame->chunk.data(), frame->chunk.size(), rows))
            return nullptr;
        frame->decoded = position;
        return frame->out.data();
    }
    for (int y = 0; y < height; ++y) {
        // The output has its bottom row first. A negative height means the source has its top row
        // first, so its rows are taken in reverse.
        const uint8_t* src = frame->chunk.data() + inStride * (in.biHeight < 0 ? height - 1 - y : y);
        uint8_t* dst = rows + outStride * y;
        for (int x = 0; x < width; ++x) {
            if (in.biBitCount == 8) {
                // Palette entries have 4 bytes, of which the first three are the colour in the
                // order the output uses.
                const size_t e = size_t(src[x]) * 4;
                if (e + 3 <= frame->palette.size())
                    std::memcpy(dst + 3 * x, frame->palette.data() + e, 3);
            } else {
                // For 32-bit pixels this drops the fourth byte.
                std::memcpy(dst + 3 * x, src + x * (in.biBitCount / 8), 3);
            }
        }
    }
    return frame->out.data();
}

HRESULT AVIStreamGetFrameClose(PGETFRAME frame)
{
    if (!frame)
        return AVIERR_BADHANDLE;
    // May delete the stream and its file if this was the last reference, so the frame mustn't be
    // used to read after this point.
    AVIStreamRelease(frame->stream);
    delete frame;
    return AVIERR_OK;
}

// --------------------------------------------------------------- saving

namespace {

std::mutex g_chooserLock;
AviSaveOptionsChooser g_chooser;

} // namespace

void SetAviSaveOptionsChooser(AviSaveOptionsChooser chooser)
{
    // Guards against AVISaveOptions copying the chooser at the same moment on another thread.
    std::lock_guard<std::mutex> lock(g_chooserLock);
    g_chooser = std::move(chooser);
}

// Lets the installed chooser, or else the built-in dialog, fill in the options. FALSE means
// cancelled, and with the dialogs, options accepted for earlier streams stay changed.
BOOL AVISaveOptions(HWND parent, UINT, int streams, PAVISTREAM* list, AVICOMPRESSOPTIONS** options)
{
    if (streams <= 0 || !list || !options)
        return FALSE;
    AviSaveOptionsChooser chooser;
    {
        std::lock_guard<std::mutex> lock(g_chooserLock);
        // Copied so that the chooser runs without the lock held; it can then install another
        // chooser without deadlocking.
        chooser = g_chooser;
    }
    if (chooser)
        return chooser(parent, streams, list, options) ? TRUE : FALSE;
    // The dialog for each video stream.
    for (int i = 0; i < streams; ++i)
        if (list[i] && options[i] && list[i]->info.fccType == streamtypeVIDEO &&
            !RunAviSaveOptionsDialog(parent, options[i]))
            return FALSE;
    return TRUE;
}

// Frees the blocks inside each options record but not the records, which stay the caller's. The
// blocks must come from malloc. Pointers are cleared, so a second call does nothing more.
LONG AVISaveOptionsFree(int streams, AVICOMPRESSOPTIONS** options)
{
    for (int i = 0; options && i < streams; ++i)
        if (options[i]) {
            std::free(options[i]->lpFormat);
            std::free(options[i]->lpParms);
            options[i]->lpFormat = nullptr;
            options[i]->lpParms = nullptr;
            options[i]->cbFormat = 0;
            options[i]->cbParms = 0;
        }
    return 0;
}

// Writes the given streams to a new file, copying their chunks as stored, without compressing
// again. From the options it uses just the interleave settings.
HRESULT AVISaveVA(LPCSTR path, void*, void*, int streams, PAVISTREAM* list, AVICOMPRESSOPTIONS** options)
{
    if (!path || streams <= 0 || !list)
        return AVIERR_BADPARAM;
    PAVIFILE file = nullptr;
    HRESULT hr = AVIFileOpenA(&file, path, OF_CREATE | OF_WRITE, nullptr);
    if (hr != AVIERR_OK)
        return hr;
    std::vector<PAVISTREAM> sources(static_cast<size_t>(streams)), targets(static_cast<size_t>(streams), nullptr);
    for (int i = 0; i < streams && hr == AVIERR_OK; ++i) {
        // The sources must be streams of a file; a compressing stream has none and is refused.
        sources[i] = Underlying(list[i]);
        if (!sources[i] || !sources[i]->file) {
            hr = AVIERR_BADPARAM;
            break;
        }
        AVISTREAMINFOA info = sources[i]->info;
        // Each target stays null until its stream is created, and AVIStreamRelease accepts null,
        // so the cleanup at the end also fits a loop that stopped early.
        if ((hr = AVIFileCreateStreamA(file, &targets[i], &info)) == AVIERR_OK)
            hr = AVIStreamSetFormat(targets[i], 0, sources[i]->format.data(), static_cast<LONG>(sources[i]->format.size()));
    }
    // Interleaving: every "interleave" video frames, the sound up to their time.
    DWORD every = 0;
    for (int i = 0; options && i < streams; ++i)
        if (options[i] && (options[i]->dwFlags & AVICOMPRESSF_INTERLEAVE) && options[i]->dwInterleaveEvery)
            every = options[i]->dwInterleaveEvery;
    // The first video stream sets the pace. Further video streams are copied by time in the same
    // way as sound.
    int video = -1;
    for (int i = 0; i < streams; ++i)
        if (sources[i] && sources[i]->info.fccType == streamtypeVIDEO && video < 0)
            video = i;
    std::vector<uint64_t> next(static_cast<size_t>(streams), 0);
    // Copies one chunk with its flags, so key frames remain marked. Chunks of each stream must be
    // passed in order, as the target just appends.
    auto copyChunk = [&](int i, size_t c) {
        const ChunkRef& chunk = sources[i]->chunks[c];
        std::vector<uint8_t> data;
        if (!LoadChunk(sources[i]->file->fp, chunk, data))
            return AVIERR_FILEREAD;
        return AVIStreamWrite(targets[i], 0, 1, data.data(), static_cast<LONG>(data.size()), chunk.flags, nullptr,
                              nullptr);
    };
    const size_t frames = video >= 0 ? sources[video]->chunks.size() : 0;
    // Without interleaving one round takes all the frames, so the other streams follow after the
    // whole video.
    const size_t step = every ? every : (frames ? frames : 1);
    // The test for f == 0 gives one round even without video frames, so a file of sound alone is
    // still copied.
    for (size_t f = 0; hr == AVIERR_OK && (f < frames || f == 0); f += step) {
        const size_t until = std::min(frames, f + step);
        for (size_t c = f; c < until && hr == AVIERR_OK; ++c)
            hr = copyChunk(video, c);
        // The other streams' chunks that start before the time reached.
        for (int i = 0; i < streams && hr == AVIERR_OK; ++i) {
            if (i == video)
                continue;
            AVIStreamObject& s = *sources[i];
            // The last round takes everything that is left, including sound that runs longer than
            // the video.
            const bool last = until >= frames;
            const double seconds = video >= 0 && sources[video]->info.dwRate
                                       ? double(until) * sources[video]->info.dwScale / sources[video]->info.dwRate
                                       : 0;
            while (hr == AVIERR_OK && next[i] < s.chunks.size()) {
                const double unit = s.info.dwSampleSize ? double(s.info.dwSampleSize) : 1.0;
                // The start time of the next chunk in seconds. At 25 frames a second and an
                // interval of 25, the first round reaches 1 second; sound chunks of 88200 bytes at
                // 4 bytes a sample and 44100 a second start at 0, 0.5 and 1, so the first two are
                // copied.
                const double at = s.info.dwRate ? double(s.byteStarts[next[i]]) / unit * s.info.dwScale / s.info.dwRate : 0;
                if (!last && at >= seconds)
                    break;
                hr = copyChunk(i, static_cast<size_t>(next[i]++));
            }
        }
        if (frames == 0)
            break;
    }
    // Runs on failure too. The targets' references go first, and the release of the file below is
    // then the last one, which completes and closes it.
    for (PAVISTREAM target : targets)
        AVIStreamRelease(target);
    AVIFileRelease(file);
    return hr;
}
