#include "ReUse/Audio/MP3/Encode/Mp3Manager.h"

#include "Platform/WinFile.h"

#include <cstring>

CMp3Manager::~CMp3Manager()
{
    if (m_file)
        CloseHandle(m_file);
}

int CMp3Manager::Open(const char* fileName, int bitRate, int sampleRate, int resampleRate, int channels)
{
    if (fileName && *fileName) {
        HANDLE h = CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        m_file = h == INVALID_HANDLE_VALUE ? nullptr : h;
    }
    LoadLameEncoder(m_folder);
    return m_lame.Init(static_cast<DWORD>(bitRate), static_cast<DWORD>(sampleRate), static_cast<DWORD>(resampleRate),
                       channels)
               ? 1
               : 0;
}

int CMp3Manager::EncodeChunk(const BYTE* pcm, DWORD byteCount)
{
    if (!m_lame.HasStream() || m_flushed)
        return 0;
    if (byteCount == 0 || !pcm)
        return 1;
    const size_t frameBytes = 2 * static_cast<size_t>(m_lame.Channels());
    m_pending.insert(m_pending.end(), pcm, pcm + byteCount);
    const size_t whole = m_pending.size() / frameBytes * frameBytes;
    if (whole == 0)
        return 1;
    // Samples are read as little-endian 16-bit values from aligned storage.
    std::vector<int16_t> samples(whole / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(m_pending[2 * i] | (m_pending[2 * i + 1] << 8));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(whole));
    const DWORD count = static_cast<DWORD>(samples.size());
    m_output.resize(CLameMp3::OutputRoom(count));
    DWORD produced = 0;
    m_lame.EncodeChunk(samples.data(), count, m_output.data(), produced);
    m_fed = true;
    return WriteOut(m_output.data(), produced) ? 1 : 0;
}

int CMp3Manager::CloseFile()
{
    // A stream that was never fed holds nothing to drain.
    if (m_lame.HasStream() && !m_flushed && m_fed) {
        m_output.resize(CLameMp3::OutputRoom(0));
        DWORD produced = m_lame.Flush(m_output.data(), static_cast<DWORD>(m_output.size()));
        WriteOut(m_output.data(), produced);
    }
    m_flushed = true;
    if (m_file)
        CloseHandle(m_file);
    m_file = nullptr;
    return 1;
}

bool CMp3Manager::WriteOut(const BYTE* bytes, DWORD count)
{
    if (count == 0)
        return true;
    // Without an output file the bytes are encoded and dropped.
    if (!m_file)
        return true;
    DWORD written = 0;
    return WriteFile(m_file, bytes, count, &written, nullptr) && written == count;
}
