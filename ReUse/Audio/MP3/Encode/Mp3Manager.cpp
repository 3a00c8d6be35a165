#include "ReUse/Audio/MP3/Encode/Mp3Manager.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/FileManager.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes of PCM read from a source file at a time.
constexpr DWORD kFileBlock = 3u << 20;

// Encodes the bytes through the stream: whole sample frames go to the
// encoder, the bytes of an incomplete one wait in pending. The MP3 bytes
// produced are in output; their count is returned.
DWORD EncodeBytes(CLameMp3& lame, std::vector<BYTE>& pending, const BYTE* pcm, DWORD byteCount,
                  std::vector<BYTE>& output)
{
    const size_t frameBytes = 2 * static_cast<size_t>(lame.Channels());
    pending.insert(pending.end(), pcm, pcm + byteCount);
    const size_t whole = pending.size() / frameBytes * frameBytes;
    if (whole == 0)
        return 0;
    // Samples are read as little-endian 16-bit values from aligned storage.
    std::vector<int16_t> samples(whole / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(pending[2 * i] | (pending[2 * i + 1] << 8));
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
    const DWORD count = static_cast<DWORD>(samples.size());
    output.resize(CLameMp3::OutputRoom(count));
    DWORD produced = 0;
    lame.EncodeChunk(samples.data(), count, output.data(), produced);
    return produced;
}

bool WriteAll(HANDLE file, const BYTE* bytes, DWORD count)
{
    DWORD written = 0;
    return count == 0 || (WriteFile(file, bytes, count, &written, nullptr) && written == count);
}

} // namespace

CMp3Manager::~CMp3Manager()
{
    if (m_file)
        CloseHandle(m_file);
    UnloadLameDecoder();
}

int CMp3Manager::Open(const char* fileName, int bitRate, int sampleRate, int resampleRate, int channels)
{
    m_writeFailed = false;
    if (fileName && *fileName) {
        HANDLE h = CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        m_file = h == INVALID_HANDLE_VALUE ? nullptr : h;
        // A file that cannot be made would lose every block written to it.
        m_writeFailed = m_file == nullptr;
    }
    LoadLameEncoder(m_folder);
    const bool started = m_lame.Init(static_cast<DWORD>(bitRate), static_cast<DWORD>(sampleRate),
                                     static_cast<DWORD>(resampleRate), channels);
    return started && !m_writeFailed ? 1 : 0;
}

int CMp3Manager::EncodeChunk(const BYTE* pcm, DWORD byteCount)
{
    if (!m_lame.HasStream() || m_flushed || m_writeFailed)
        return 0;
    if (byteCount == 0 || !pcm)
        return 1;
    const DWORD produced = EncodeBytes(m_lame, m_pending, pcm, byteCount, m_output);
    m_fed = true;
    return WriteOut(m_output.data(), produced) ? 1 : 0;
}

int CMp3Manager::CloseFile()
{
    // A stream that was never fed holds nothing to drain.
    if (m_lame.HasStream() && !m_flushed && m_fed && !m_writeFailed) {
        m_output.resize(CLameMp3::OutputRoom(0));
        DWORD produced = m_lame.Flush(m_output.data(), static_cast<DWORD>(m_output.size()));
        WriteOut(m_output.data(), produced);
    }
    m_flushed = true;
    if (m_file && !CloseHandle(m_file))
        m_writeFailed = true;
    m_file = nullptr;
    return m_writeFailed ? 0 : 1;
}

bool CMp3Manager::WriteOut(const BYTE* bytes, DWORD count)
{
    // Without an output file the bytes are encoded and dropped.
    if (m_file && !WriteAll(m_file, bytes, count))
        m_writeFailed = true;
    return !m_writeFailed;
}

int CMp3Manager::EncodeFile(const char* sourcePath, const char* destinationPath)
{
    if (!sourcePath || !*sourcePath || !destinationPath || !*destinationPath)
        return 0;
    // The MP3 bytes are appended to a copy of the destination, which takes
    // its place once they are all written.
    return RewriteFileSafely(destinationPath, TRUE, [&](LPCSTR copy) { return AppendEncodedFile(sourcePath, copy); })
               ? 1
               : 0;
}

BOOL CMp3Manager::AppendEncodedFile(const char* sourcePath, const char* destinationPath)
{
    LoadLameEncoder(m_folder);
    const LameConfig& settings = m_lame.m_config;
    CLameMp3 lame;
    if (!lame.Init(settings.U32(LameConfig::kBitRate), settings.U32(LameConfig::kSampleRate),
                   settings.U32(LameConfig::kResampleRate), m_lame.Channels()))
        return FALSE;
    HANDLE source = CreateFileA(sourcePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    HANDLE target = CreateFileA(destinationPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        CloseHandle(source);
        return FALSE;
    }
    BOOL result = SetFilePointer(target, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER ? TRUE : FALSE;
    std::vector<BYTE> block(kFileBlock);
    std::vector<BYTE> pending;
    std::vector<BYTE> output;
    while (result) {
        DWORD got = 0;
        if (!ReadFile(source, block.data(), kFileBlock, &got, nullptr)) {
            result = FALSE;
            break;
        }
        const DWORD produced = EncodeBytes(lame, pending, block.data(), got, output);
        if (!WriteAll(target, output.data(), produced))
            result = FALSE;
        if (got < kFileBlock)
            break;
    }
    if (result) {
        output.resize(CLameMp3::OutputRoom(0));
        const DWORD produced = lame.Flush(output.data(), static_cast<DWORD>(output.size()));
        if (!WriteAll(target, output.data(), produced))
            result = FALSE;
    }
    CloseHandle(source);
    if (!CloseHandle(target))
        result = FALSE;
    return result;
}

int CMp3Manager::LoadLameDecoder(const char* folder)
{
    if (!LoadLameDecoderLibrary(folder))
        return 0;
    UnloadLameDecoder();
    m_decoder = StartLameDecoder();
    m_decoderInit = m_decoder ? 1 : 0;
    return m_decoderInit;
}

int CMp3Manager::DecodeMp3(const BYTE* mp3, int length, short** left, short** right, int* samples)
{
    if (left)
        *left = nullptr;
    if (right)
        *right = nullptr;
    if (samples)
        *samples = 0;
    if (!m_decoder || !mp3 || length < 0 || !left || !right || !samples)
        return 0;
    // One frame at a time: a frame holds at most 1152 samples per channel.
    constexpr int kFrameSamples = 1152;
    std::vector<short> allLeft;
    std::vector<short> allRight;
    short frameLeft[kFrameSamples];
    short frameRight[kFrameSamples];
    unsigned char none = 0;
    unsigned char* input = const_cast<unsigned char*>(mp3);
    size_t inputLength = static_cast<size_t>(length);
    // The call that hands over the bytes may give no frame yet; the calls
    // without new bytes then give one frame each until none is left. A
    // damaged frame ends the decoding.
    for (bool first = true;; first = false) {
        std::fill(frameLeft, frameLeft + kFrameSamples, 0);
        std::fill(frameRight, frameRight + kFrameSamples, 0);
        const int got = DecodeLameFrame(m_decoder, inputLength ? input : &none, inputLength, frameLeft, frameRight);
        input = &none;
        inputLength = 0;
        if (got < 0 || (got == 0 && !first))
            break;
        if (got == 0)
            continue;
        const int count = std::min(got, kFrameSamples);
        allLeft.insert(allLeft.end(), frameLeft, frameLeft + count);
        allRight.insert(allRight.end(), frameRight, frameRight + count);
    }
    const size_t count = allLeft.size();
    *left = new short[std::max<size_t>(count, 1)]();
    *right = new short[std::max<size_t>(count, 1)]();
    std::copy(allLeft.begin(), allLeft.end(), *left);
    std::copy(allRight.begin(), allRight.end(), *right);
    *samples = static_cast<int>(count);
    return 1;
}

int CMp3Manager::UnloadLameDecoder()
{
    EndLameDecoder(m_decoder);
    m_decoder = nullptr;
    m_decoderInit = 0;
    return 1;
}
