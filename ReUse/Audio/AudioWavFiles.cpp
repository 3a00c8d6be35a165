// The WAV helpers and the PCM mixer of CAudioManager.
//
// Reading: a file must begin with "RIFF" and "WAVE", its RIFF size must fit
// the file (0xFFFFFFFF, the size of a stream still being written, reads to
// the end), and "fmt " must stand at byte 12 with channels and a whole
// byte sample width. The interleaved reader takes the data chunk that
// directly follows the format chunk (of any size); the planar reader also
// walks past other chunks (a LIST chunk). A data size beyond the file, or
// 0xFFFFFFFF, is cut to what the file holds.
//
// Writing: headers are the standard 44 bytes, with the samples right behind
// the data chunk's size. Every write is checked: a whole file replaces its
// target only once written, a block that could not be appended is taken
// back, and both report the failure.
#include "AudioManager.h"

#include "Platform/Kernel/KernelHandle.h"
#include "ReUse/FileManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Loads, writes, cuts, scales and mixes PCM sound held in memory. Reading goes from ReadWholeFile
// through ParseWav, which checks the header and locates the samples, to ReadWav, which hands its
// callers either the file buffer or a copy of the samples. CutWavFile and ScaleWavFile build a
// complete new file, while AppendWavData extends one in place and corrects its sizes afterwards.
// The loaders and the appender meet in AudioPcmBlock, whose per-channel buffers SplitChannels
// fills.
constexpr DWORD kReadPiece = 3048576;
constexpr DWORD kWritePiece = 0x4000;
constexpr DWORD kHeaderBytes = 44;

// Each byte is widened to unsigned before its shift, so a top byte of 128 or more does not run
// into the sign bit of an int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The offset counts from the start of the file. Offset and size mean something only when hasData
// is set, and the size is already cut to the bytes present.
struct WavInfo {
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
    bool hasData = false;
    size_t dataOffset = 0;
    uint32_t dataSize = 0;
};

enum class Parse { Refused, Loaded };

// A refusal can leave info partly filled, so callers use it only after Loaded. Loaded does not
// promise samples: a file without a data chunk in reach also passes, with hasData false.
Parse ParseWav(const uint8_t* p, size_t n, bool walkChunks, WavInfo& info)
{
    // The fixed fields read below end at byte 35, and the minimum of 36 also keeps n - 8 and n -
    // 20 from wrapping.
    if (n < 36 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0)
        return Parse::Refused;
    const uint32_t riffSize = U32(p + 4);
    // The RIFF size leaves out the first 8 bytes, so a 1044-byte file may state at most 1036.
    // Bytes after the stated size are tolerated.
    if (riffSize != 0xFFFFFFFFu && uint64_t(riffSize) > n - 8)
        return Parse::Refused;
    if (memcmp(p + 12, "fmt ", 4) != 0)
        return Parse::Refused;
    const uint32_t fmtSize = U32(p + 16);
    // The chunk body starts at byte 20 and its first 16 bytes hold the fields read below.
    if (fmtSize < 16 || uint64_t(fmtSize) > n - 20)
        return Parse::Refused;
    info.channels = U16(p + 22);
    info.rate = U32(p + 24);
    info.bits = U16(p + 34);
    // Channels and whole sample bytes are nonzero from here on, so the loaders can divide by the
    // frame size without a check of their own.
    if (info.channels == 0 || info.bits == 0 || info.bits % 8 != 0 || info.bits > 32)
        return Parse::Refused;
    // Chunks are padded to an even length: a format size of 16 puts the next chunk at 36, a size
    // of 17 at 38. The 64-bit position cannot wrap when a chunk states a size near 4 GB.
    uint64_t pos = 20 + uint64_t(fmtSize) + (fmtSize & 1);
    while (pos + 8 <= n) {
        const uint32_t size = U32(p + pos + 4);
        if (memcmp(p + pos, "data", 4) == 0) {
            const uint64_t available = n - (pos + 8);
            info.hasData = true;
            info.dataOffset = size_t(pos + 8);
            // A chunk that states 5000 bytes with 3000 left in the file gets 3000.
            info.dataSize = uint32_t(std::min<uint64_t>(size, available));
            break;
        }
        if (!walkChunks)
            break;
        // A 25-byte chunk advances the position by 34: 8 for its header, 25 for its body and 1 for
        // padding.
        pos += 8 + uint64_t(size) + (size & 1);
    }
    return Parse::Loaded;
}

void BuildHeader(uint8_t* header, uint32_t channels, uint32_t rate, uint32_t bits, uint32_t dataSize)
{
    const uint32_t bps = bits / 8;
    memcpy(header, "RIFF", 4);
    // The RIFF size is the 44 header bytes less the first 8, plus the samples: 1000 data bytes
    // give 1036.
    Put32(header + 4, 36 + dataSize);
    memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, uint16_t(channels));
    Put32(header + 24, rate);
    Put32(header + 28, rate * channels * bps);
    Put16(header + 32, uint16_t(bps * channels));
    Put16(header + 34, uint16_t(bits));
    memcpy(header + 36, "data", 4);
    Put32(header + 40, dataSize);
}

// Writes count bytes at the offset; false unless all of them were written.
bool WriteAllAt(LPCSTR path, const void* bytes, LONG offset, DWORD count)
{
    DWORD written = 0;
    // An empty write succeeds without touching the file, which lets WriteWav produce a file of a
    // header alone.
    return count == 0 || (WriteFileAt(path, bytes, offset, count, &written) >= 0 && written == count);
}

// A whole WAV file; an existing one is replaced only once the new one is
// written whole.
bool WriteWav(LPCSTR path, const WavInfo& info, const uint8_t* data, uint32_t size)
{
    uint8_t header[kHeaderBytes];
    BuildHeader(header, info.channels, info.rate, info.bits, size);
    // Both writes go to the temporary path, and a failure of either makes the callback answer
    // false.
    return RewriteFileSafely(path, FALSE, [&](LPCSTR temporary) {
        return WriteAllAt(temporary, header, 0, kHeaderBytes) && WriteAllAt(temporary, data, kHeaderBytes, size);
    }) != FALSE;
}

} // namespace

void MixPcmInto(BYTE* out, DWORD outBytes, const BYTE* input, DWORD inputBytes, int bits)
{
    // Only the common length is mixed; whatever out holds beyond a shorter input stays as it was.
    const DWORD bytes = std::min(outBytes, inputBytes);
    if (bits == 16) {
        for (DWORD k = 0; k < bytes / 2; ++k) {
            // The sum is formed as int so it can exceed 16 bits before clamping: 30000 + 10000
            // gives 40000, stored as 32767.
            const int sum = int(int16_t(U16(out + 2 * k))) + int(int16_t(U16(input + 2 * k)));
            Put16(out + 2 * k, uint16_t(int16_t(std::clamp(sum, -32768, 32767))));
        }
    } else if (bits == 8) {
        // Silence is 128 at this width, so one 128 is taken off the sum: 200 and 100 give 172.
        for (DWORD k = 0; k < bytes; ++k)
            out[k] = BYTE(std::clamp(int(out[k]) + int(input[k]) - 128, 0, 255));
    }
}

// Answers the bytes read, which can be fewer than the file's size if a later read fails, so
// callers must go by that count. On 0 *buffer is not set; otherwise the caller releases it with
// free.
DWORD CAudioManager::ReadWholeFile(LPCSTR path, BYTE** buffer)
{
    DWORD size = 0;
    // With no buffer and a count of 0 this call only fetches the size.
    if (!path || !buffer || !ReadFileAt(path, nullptr, 0, 0, &size))
        return 0;
    auto* data = static_cast<BYTE*>(malloc(size_t(size) + 100));
    if (!data)
        return 0;
    memset(data + size, 0, 100);
    DWORD done = 0;
    while (done < size) {
        const DWORD piece = std::min(kReadPiece, size - done);
        DWORD got = 0;
        // A read that yields nothing ends the loop, which would otherwise never advance.
        if (!ReadFileAt(path, data + done, LONG(done), piece, &got) || got == 0)
            break;
        done += got;
    }
    if (done == 0) {
        free(data);
        return 0;
    }
    *buffer = data;
    return done;
}

namespace {

// Reads and parses a file; 0 refused or unreadable, 1 loaded. With a
// buffer the caller takes the whole file (free) and copies the data from
// it; otherwise the data is copied into `data`.
int ReadWav(CAudioManager& manager, LPCSTR path, bool walk, WavInfo& info, std::vector<uint8_t>* data,
            BYTE** file = nullptr)
{
    BYTE* buffer = nullptr;
    const DWORD size = manager.ReadWholeFile(path, &buffer);
    // No buffer was handed over in this case, so there is nothing to free.
    if (size == 0)
        return 0;
    const Parse parse = ParseWav(buffer, size, walk, info);
    if (parse == Parse::Loaded && info.hasData && data)
        data->assign(buffer + info.dataOffset, buffer + info.dataOffset + info.dataSize);
    // A refused file is freed here even when the caller asked for the buffer; ownership passes
    // only together with the answer 1.
    if (file && parse == Parse::Loaded)
        *file = buffer;
    else
        free(buffer);
    return parse == Parse::Loaded ? 1 : 0;
}

// The block must not own buffers yet, since the pointer is replaced without freeing the old one.
// Frames and bytes are left for the caller to set.
void FillFormat(AudioPcmBlock* block, const WavInfo& info)
{
    block->channels = info.channels;
    block->bits = info.bits;
    block->rate = info.rate;
    block->buffers = static_cast<uint8_t**>(calloc(info.channels, sizeof(uint8_t*)));
}

} // namespace

// Keeps the samples interleaved in entry 0; the other channel entries stay null. Without a data
// chunk the answer is still 1, and frames and bytes keep the values the block came with.
int CAudioManager::LoadWavFile(LPCSTR path, AudioPcmBlock* block)
{
    WavInfo info;
    BYTE* file = nullptr;
    if (!block || !ReadWav(*this, path, false, info, nullptr, &file))
        return 0;
    FillFormat(block, info);
    if (info.hasData) {
        // A partial last frame is not counted but stays in bytes: 1003 bytes of 16-bit stereo are
        // 250 frames with bytes at 1003.
        block->frames = info.dataSize / (info.bits / 8 * info.channels);
        block->bytes = info.dataSize;
        block->buffers[0] = static_cast<uint8_t*>(malloc(std::max<size_t>(1, info.dataSize)));
        memcpy(block->buffers[0], file + info.dataOffset, info.dataSize);
    }
    free(file);
    return 1;
}

int CAudioManager::LoadWavFilePlanar(LPCSTR path, AudioPcmBlock* block)
{
    WavInfo info;
    BYTE* file = nullptr;
    if (!block || !ReadWav(*this, path, true, info, nullptr, &file))
        return 0;
    FillFormat(block, info);
    if (info.hasData) {
        block->frames = info.dataSize / (info.bits / 8 * info.channels);
        block->bytes = info.dataSize;
        // SplitChannels takes its dimensions from the block, so the format and frames are set
        // first. It copies the samples, so the file buffer can be freed afterwards.
        SplitChannels(block, file + info.dataOffset);
    }
    free(file);
    return 1;
}

// Needs frames * channels * sample bytes of input. Existing channel entries are freed and
// replaced, so each must be null or come from the C allocator.
void CAudioManager::SplitChannels(AudioPcmBlock* block, const BYTE* interleaved)
{
    if (!block || block->channels == 0)
        return;
    const uint32_t bps = block->bits / 8;
    if (!block->buffers)
        block->buffers = static_cast<uint8_t**>(calloc(block->channels, sizeof(uint8_t*)));
    for (uint32_t c = 0; c < block->channels; ++c) {
        free(block->buffers[c]);
        // The buffer has twice the room the samples need, and the second half stays zero.
        block->buffers[c] = static_cast<uint8_t*>(calloc(1, std::max<size_t>(1, size_t(2) * bps * block->frames)));
        // In 16-bit stereo, frame 3 of channel 1 is read from byte 3 * 4 + 2 = 14 and stored at
        // byte 6.
        for (uint32_t j = 0; j < block->frames; ++j)
            memcpy(block->buffers[c] + size_t(j) * bps, interleaved + size_t(j) * bps * block->channels + c * bps, bps);
    }
}

int CAudioManager::WriteWavHeader(LPCSTR path, AudioPcmBlock* block)
{
    if (!block)
        return 0;
    uint8_t header[kHeaderBytes];
    // The data size comes from frames and not from the block's bytes field: 1000 frames of 16-bit
    // stereo give 4000.
    BuildHeader(header, block->channels, block->rate, block->bits, block->bits / 8 * block->channels * block->frames);
    return WriteAllAt(path, header, 0, kHeaderBytes) ? 4 : 0;
}

int CAudioManager::AppendWavData(HANDLE& file, LPCSTR path, AudioPcmBlock* block)
{
    if (!block || !path)
        return 0;
    const uint32_t bps = block->bits / 8;
    const uint32_t dataSize = bps * block->channels * block->frames;
    LONG offset = -1;
    // This length decides whether a header is needed and is also the point the file is cut back to
    // on failure.
    const DWORD before = GetFileLength(path);
    bool whole = true;
    if (before == 0) {
        m_headerBytes = 0;
        uint8_t header[kHeaderBytes];
        BuildHeader(header, block->channels, block->rate, block->bits, dataSize);
        DWORD written = 0;
        file = WriteToOpenFile(file, path, header, offset, kHeaderBytes, &written);
        m_headerBytes += written;
        whole = file && written == kHeaderBytes;
    }
    // The buffer starts as zeros, so a channel without a buffer is written as zero samples instead
    // of shifting the others.
    std::vector<uint8_t> data(size_t(dataSize) + 100, 0);
    if (block->buffers)
        for (uint32_t c = 0; c < block->channels; ++c)
            if (block->buffers[c])
                for (uint32_t j = 0; j < block->frames; ++j)
                    memcpy(&data[size_t(j) * bps * block->channels + c * bps], block->buffers[c] + size_t(j) * bps, bps);
    // Stops at the first short write. 40000 bytes go out as 16384, 16384 and 7232.
    for (DWORD done = 0; whole && done < dataSize;) {
        const DWORD piece = std::min(kWritePiece, dataSize - done);
        DWORD written = 0;
        file = WriteToOpenFile(file, path, data.data() + done, offset, piece, &written);
        whole = file && written == piece;
        done += written;
    }
    // The handle is closed before the file is cut or its header rewritten through the path, and
    // the caller gets it back as null.
    if (file)
        CloseHandle(file);
    file = nullptr;
    if (!whole) {
        // The file goes back to what it held before this block.
        if (HANDLE cut = OpenFileForWrite(path, static_cast<LONG>(before))) {
            // When the file was empty before, this removes a partial header too, so the next
            // append starts with a fresh one.
            SetEndOfFile(cut);
            CloseHandle(cut);
        }
        return 0;
    }
    // Keeps the sizes of a standard header in step with what the file holds.
    uint8_t header[kHeaderBytes];
    DWORD got = 0;
    const DWORD length = GetFileLength(path);
    // Only a header with its data chunk at byte 36 is updated; with another layout these offsets
    // would hit other fields.
    if (length >= kHeaderBytes && ReadFileAt(path, header, 0, kHeaderBytes, &got) && got == kHeaderBytes &&
        memcmp(header, "RIFF", 4) == 0 && memcmp(header + 36, "data", 4) == 0) {
        // A file of 1044 bytes gets a RIFF size of 1036 and a data size of 1000.
        Put32(header + 4, length - 8);
        Put32(header + 40, length - kHeaderBytes);
        if (!WriteAllAt(path, header, 0, kHeaderBytes))
            return 0;
    }
    return 1;
}

int CAudioManager::PlayWavFile(LPCSTR path)
{
    AudioPcmBlock block{};
    // The device is opened only for a file that loaded and has frames; a failure at any step leads
    // to the branch that frees the buffers.
    if (LoadWavFilePlanar(path, &block) && block.frames > 0 && Open(&block))
        QueueBlock(&block); // the queue owns the buffers from here on
    else if (block.buffers) {
        FreePcmBlock(&block, 0);
        free(block.buffers);
    }
    return 1;
}

int CAudioManager::MixPcmBuffers(int count, BYTE** inputs, DWORD* sizes, int*, int bits, DWORD* outSize, BYTE** out)
{
    DWORD largest = 0;
    for (int i = 0; i < count; ++i)
        if (inputs && inputs[i] && sizes)
            largest = std::max(largest, sizes[i]);
    auto* mixed = static_cast<BYTE*>(calloc(1, std::max<DWORD>(largest, 1)));
    if (bits == 16 || bits == 8) {
        const DWORD bps = DWORD(bits / 8);
        // All inputs are summed in 32 bits and clamped once at the end, so their order does not
        // matter: 30000, 10000 and -10000 give 30000. Shorter inputs add nothing past their end.
        std::vector<int32_t> sum(largest / bps, 0);
        for (int i = 0; i < count; ++i) {
            if (!inputs || !inputs[i])
                continue;
            // 8-bit samples are summed as distances from 128: 200 and 100 add up to 72 - 28 = 44,
            // stored as 172.
            for (DWORD k = 0; k < sizes[i] / bps; ++k)
                sum[k] += bits == 16 ? int(int16_t(U16(inputs[i] + 2 * k))) : int(inputs[i][k]) - 128;
        }
        for (DWORD k = 0; k < sum.size(); ++k) {
            if (bits == 16)
                Put16(mixed + 2 * k, uint16_t(int16_t(std::clamp(sum[k], -32768, 32767))));
            else
                mixed[k] = BYTE(std::clamp(128 + sum[k], 0, 255));
        }
    }
    if (outSize)
        *outSize = largest;
    if (out)
        *out = mixed;
    else
        free(mixed);
    return 1;
}

// Answers 0 on success and -1 on failure, unlike the loaders. The block's buffers are not touched,
// and frames changes only when there is a data chunk.
int CAudioManager::ReadWavInfo(LPCSTR path, AudioPcmBlock* block)
{
    WavInfo info;
    std::vector<uint8_t> data;
    if (!block || !ReadWav(*this, path, false, info, &data))
        return -1;
    block->channels = info.channels;
    block->bits = info.bits;
    block->rate = info.rate;
    if (info.hasData)
        block->frames = info.dataSize / (info.bits / 8 * info.channels);
    return 0;
}

int CAudioManager::ExtractWavData(LPCSTR path, LPCSTR rawPath, AudioPcmBlock* block)
{
    if (ReadWavInfo(path, block) != 0)
        return 0;
    WavInfo info;
    std::vector<uint8_t> data;
    ReadWav(*this, path, false, info, &data);
    // A file without samples counts as success, and no output is written.
    if (data.empty())
        return 1;
    return RewriteFileSafely(rawPath, FALSE, [&](LPCSTR temporary) {
        return WriteAllAt(temporary, data.data(), 0, DWORD(data.size()));
    }) ? 1 : 0;
}

int CAudioManager::CutWavFile(LPCSTR path, LPCSTR outputPath, float startSeconds, float endSeconds)
{
    WavInfo info;
    std::vector<uint8_t> data;
    if (!ReadWav(*this, path, false, info, &data) || info.rate == 0)
        return 0;
    const uint64_t align = uint64_t(info.bits / 8) * info.channels;
    const uint64_t frames = data.size() / align;
    // Length in whole milliseconds: 66150 frames at 44100 Hz give 1500.
    const uint64_t duration = frames * 1000 / info.rate;
    const double startMs = std::max(0.0, double(startSeconds) * 1000);
    // A start at or past the end is refused, which also covers an empty file. The clamp below
    // relies on it, since its lower bound must not exceed the upper.
    if (!(startMs < double(duration)))
        return 0;
    // An end before the start becomes the start, which yields a file with a header and no samples.
    const uint64_t endMs = uint64_t(std::clamp(double(endSeconds) * 1000, startMs, double(duration)));
    // The division to whole frames comes before the multiplication by the frame size, so a cut
    // never splits a frame: 1.25 s at 44100 Hz is frame 55125, byte 220500 in 16-bit stereo.
    const uint64_t from = uint64_t(startMs) * info.rate / 1000 * align;
    const uint64_t to = std::min<uint64_t>(endMs * info.rate / 1000 * align, data.size());
    return WriteWav(outputPath, info, data.data() + from, uint32_t(to - from)) ? 1 : 0;
}

int CAudioManager::ScaleWavFile(LPCSTR path, LPCSTR outputPath, float gain)
{
    WavInfo info;
    std::vector<uint8_t> data;
    if (!ReadWav(*this, path, false, info, &data))
        return 0;
    if (info.bits == 16) {
        for (size_t k = 0; k + 1 < data.size(); k += 2) {
            // Fractions are dropped toward zero and the result saturates: 30000 at gain 1.5 would
            // be 45000 and becomes 32767.
            const double v = std::trunc(double(int16_t(U16(&data[k]))) * gain);
            Put16(&data[k], uint16_t(int16_t(std::clamp(v, -32768.0, 32767.0))));
        }
    } else if (info.bits == 8) {
        for (uint8_t& b : data)
            b = uint8_t(std::clamp(128.0 + std::trunc((int(b) - 128) * double(gain)), 0.0, 255.0));
    }
    return WriteWav(outputPath, info, data.data(), uint32_t(data.size())) ? 1 : 0;
}
