/*
 * Finds the LAME library at run time and runs MP3 encoding and decoding through function pointers
 * looked up by name. The encoder and the decoder each have a pointer table with its own lock and
 * bound flag, and a table is published only once all its names are found. An encoder stream goes
 * through Init, repeated EncodeChunk calls and a final Flush, with LAME's own state kept in
 * m_stream between them. Init expects LoadLameEncoder to have succeeded already, while
 * StartLameDecoder does its own loading.
 */
#include "ReUse/Audio/MP3/Encode/LameMp3.h"

#include "Platform/Kernel/HostPath.h"

#include <lame/lame.h>

#include <dlfcn.h>

#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>

namespace {

// The library's file: its soname, in the named folder first.
constexpr const char* kLameLibrary = "libmp3lame.so.0";

// The pointer types are taken from lame.h with decltype, which evaluates nothing, so the program
// needs no link-time reference to the library.
struct LameApi {
    decltype(&lame_init) init = nullptr;
    decltype(&lame_close) close = nullptr;
    decltype(&lame_set_num_channels) setChannels = nullptr;
    decltype(&lame_set_in_samplerate) setInRate = nullptr;
    decltype(&lame_set_out_samplerate) setOutRate = nullptr;
    decltype(&lame_set_brate) setBitRate = nullptr;
    decltype(&lame_set_mode) setMode = nullptr;
    decltype(&lame_set_VBR) setVbr = nullptr;
    decltype(&lame_set_copyright) setCopyright = nullptr;
    decltype(&lame_set_original) setOriginal = nullptr;
    decltype(&lame_set_extension) setPrivate = nullptr;
    decltype(&lame_set_error_protection) setCrc = nullptr;
    decltype(&lame_set_disable_reservoir) setNoReservoir = nullptr;
    decltype(&lame_set_bWriteVbrTag) setVbrTag = nullptr;
    decltype(&lame_set_strict_ISO) setStrictIso = nullptr;
    decltype(&lame_set_emphasis) setEmphasis = nullptr;
    decltype(&lame_init_params) initParams = nullptr;
    decltype(&lame_encode_buffer_interleaved) encodeInterleaved = nullptr;
    decltype(&lame_encode_buffer) encode = nullptr;
    decltype(&lame_encode_flush) flush = nullptr;
    decltype(&lame_get_frameNum) frameCount = nullptr;
    decltype(&lame_get_framesize) frameSize = nullptr;
    decltype(&lame_get_out_samplerate) outRate = nullptr;
};

// Guards g_bound and g_api. The table is written once, before the flag is set, so code that has
// seen the flag true through IsLameEncoderBound can read the table without the lock.
std::mutex g_bindLock;
bool g_bound = false;
LameApi g_api;

template <class F> bool Bind(void* library, const char* name, F& target)
{
    target = reinterpret_cast<F>(dlsym(library, name));
    return target != nullptr;
}

bool BindAll(void* library, LameApi& api)
{
    // The &= does not short-circuit: every name is looked up, and a single missing one makes the
    // whole library unacceptable.
    bool ok = true;
    ok &= Bind(library, "lame_init", api.init);
    ok &= Bind(library, "lame_close", api.close);
    ok &= Bind(library, "lame_set_num_channels", api.setChannels);
    ok &= Bind(library, "lame_set_in_samplerate", api.setInRate);
    ok &= Bind(library, "lame_set_out_samplerate", api.setOutRate);
    ok &= Bind(library, "lame_set_brate", api.setBitRate);
    ok &= Bind(library, "lame_set_mode", api.setMode);
    ok &= Bind(library, "lame_set_VBR", api.setVbr);
    ok &= Bind(library, "lame_set_copyright", api.setCopyright);
    ok &= Bind(library, "lame_set_original", api.setOriginal);
    ok &= Bind(library, "lame_set_extension", api.setPrivate);
    ok &= Bind(library, "lame_set_error_protection", api.setCrc);
    ok &= Bind(library, "lame_set_disable_reservoir", api.setNoReservoir);
    ok &= Bind(library, "lame_set_bWriteVbrTag", api.setVbrTag);
    ok &= Bind(library, "lame_set_strict_ISO", api.setStrictIso);
    ok &= Bind(library, "lame_set_emphasis", api.setEmphasis);
    ok &= Bind(library, "lame_init_params", api.initParams);
    ok &= Bind(library, "lame_encode_buffer_interleaved", api.encodeInterleaved);
    ok &= Bind(library, "lame_encode_buffer", api.encode);
    ok &= Bind(library, "lame_encode_flush", api.flush);
    ok &= Bind(library, "lame_get_frameNum", api.frameCount);
    ok &= Bind(library, "lame_get_framesize", api.frameSize);
    ok &= Bind(library, "lame_get_out_samplerate", api.outRate);
    return ok;
}

// The decoder entry points.
struct DecoderApi {
    decltype(&hip_decode_init) init = nullptr;
    decltype(&hip_decode_exit) exit = nullptr;
    decltype(&hip_decode1) decodeFrame = nullptr;
    decltype(&hip_set_errorf) setErrorReport = nullptr;
    decltype(&hip_set_debugf) setDebugReport = nullptr;
    decltype(&hip_set_msgf) setMessageReport = nullptr;
};

// Separate from the encoder's state, so a library without the hip entry points can still serve the
// encoder.
std::mutex g_decoderBindLock;
bool g_decoderBound = false;
DecoderApi g_decoder;

bool BindDecoder(void* library, DecoderApi& api)
{
    bool ok = true;
    ok &= Bind(library, "hip_decode_init", api.init);
    ok &= Bind(library, "hip_decode_exit", api.exit);
    ok &= Bind(library, "hip_decode1", api.decodeFrame);
    ok &= Bind(library, "hip_set_errorf", api.setErrorReport);
    ok &= Bind(library, "hip_set_debugf", api.setDebugReport);
    ok &= Bind(library, "hip_set_msgf", api.setMessageReport);
    return ok;
}

void Quiet(const char*, va_list) {}

lame_global_flags* Flags(void* stream)
{
    return static_cast<lame_global_flags*>(stream);
}

} // namespace

void* OpenLameLibrary(const char* folder, const std::function<bool(void*)>& bind)
{
    std::string candidates[2];
    if (folder && *folder) {
        // The name and separator take 16 characters, so a folder of up to 243 characters passes
        // the check below (243 + 16 = 259). A longer one leaves the first candidate empty and it
        // is skipped.
        std::string windowsPath = std::string(folder) + "\\" + kLameLibrary;
        // The folder and the file name must fit a 260-character path.
        if (windowsPath.size() < MAX_PATH) {
            HostPath host = ResolveHostPath(windowsPath.c_str());
            if (host.valid)
                candidates[0] = host.path;
        }
    }
    // A name without a slash makes dlopen search the system's library path.
    candidates[1] = kLameLibrary;
    for (const std::string& candidate : candidates) {
        if (candidate.empty())
            continue;
        // RTLD_NOW makes a library with unresolved symbols fail here rather than at a later call;
        // RTLD_LOCAL keeps its symbols from satisfying those of other libraries.
        void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            continue;
        if (bind(library))
            return library;
        // Pointers that bind has already stored are dangling after this, so a bind callback should
        // fill a table that is discarded on failure.
        dlclose(library);
    }
    return nullptr;
}

void LoadLameEncoder(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_bindLock);
    if (g_bound)
        return;
    // Filled locally so that g_api never holds pointers from a refused library. If a second
    // candidate is tried, BindAll overwrites every entry.
    LameApi api;
    if (OpenLameLibrary(folder, [&](void* library) { return BindAll(library, api); })) {
        g_api = api;
        g_bound = true;
    }
}

bool LoadLameDecoderLibrary(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_decoderBindLock);
    if (!g_decoderBound) {
        DecoderApi api;
        if (OpenLameLibrary(folder, [&](void* library) { return BindDecoder(library, api); })) {
            g_decoder = api;
            g_decoderBound = true;
        }
    }
    return g_decoderBound;
}

void* StartLameDecoder()
{
    // With no folder only the system path is searched, unless an earlier call with a folder has
    // already bound the decoder.
    if (!LoadLameDecoderLibrary(nullptr))
        return nullptr;
    hip_t decoder = g_decoder.init();
    if (decoder) {
        // The library would report damaged frames on the standard streams.
        g_decoder.setErrorReport(decoder, Quiet);
        g_decoder.setDebugReport(decoder, Quiet);
        g_decoder.setMessageReport(decoder, Quiet);
    }
    return decoder;
}

void EndLameDecoder(void* decoder)
{
    if (decoder)
        g_decoder.exit(static_cast<hip_t>(decoder));
}

int DecodeLameFrame(void* decoder, unsigned char* mp3, size_t length, short* left, short* right)
{
    if (!decoder)
        return -1;
    return g_decoder.decodeFrame(static_cast<hip_t>(decoder), mp3, length, left, right);
}

bool IsLameEncoderBound()
{
    std::lock_guard<std::mutex> lock(g_bindLock);
    return g_bound;
}

uint32_t LameConfig::U32(size_t offset) const
{
    // Assembled low byte first, whatever the host's byte order or the offset's alignment. The
    // casts come before the shifts so that a high byte of 128 or more does not land in an int's
    // sign bit.
    return static_cast<uint32_t>(m_bytes[offset]) | (static_cast<uint32_t>(m_bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(m_bytes[offset + 2]) << 16) | (static_cast<uint32_t>(m_bytes[offset + 3]) << 24);
}

// Stores the low byte first: 44100 (0xAC44) becomes 44 AC 00 00. The offset must leave room for
// four bytes, so it is at most 327.
void LameConfig::SetU32(size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

CLameMp3::CLameMp3()
{
    m_config.SetU32(LameConfig::kKind, 256);
    m_config.SetU32(LameConfig::kVersion, 1);
    m_config.SetU32(LameConfig::kSize_, LameConfig::kSize);
    m_config.SetU32(LameConfig::kSampleRate, 44100);
    m_config.SetU32(LameConfig::kMode, 1);
    m_config.SetU32(LameConfig::kBitRate, 128);
    m_config.SetU32(LameConfig::kPreset, 12);
    m_config.SetU32(LameConfig::kPrivate, 1);
    m_config.SetU32(LameConfig::kCopyright, 1);
    m_config.SetU32(LameConfig::kOriginal, 1);
    m_config.SetU32(LameConfig::kNoReservoir, 1);
}

CLameMp3::~CLameMp3()
{
    // Closing does not drain the stream; sound still held by the encoder is lost unless Flush ran
    // before.
    if (m_stream && g_api.close)
        g_api.close(Flags(m_stream));
}

bool CLameMp3::Init(DWORD bitRate, DWORD sampleRate, DWORD resampleRate, int channels)
{
    // The settings are recorded before any check, so they remain when no stream starts.
    // CMp3Manager::AppendEncodedFile reads them back to set up a stream of its own.
    m_config.SetU32(LameConfig::kBitRate, bitRate);
    m_config.SetU32(LameConfig::kMpegVersion, bitRate > 32 ? 1 : 0);
    m_config.SetU32(LameConfig::kSampleRate, sampleRate);
    m_config.SetU32(LameConfig::kResampleRate, resampleRate);
    m_channels = channels == 1 ? 1 : 2;
    if (channels == 1)
        m_config.SetU32(LameConfig::kMode, 3);
    if (!IsLameEncoderBound() || m_stream || sampleRate == 0)
        return false;
    lame_global_flags* flags = g_api.init();
    if (!flags)
        return false;
    const LameConfig& c = m_config;
    g_api.setChannels(flags, m_channels);
    g_api.setInRate(flags, static_cast<int>(c.U32(LameConfig::kSampleRate)));
    // No resampling unless a rate is asked for.
    DWORD outRate = c.U32(LameConfig::kResampleRate);
    // Set explicitly because LAME, left with 0, chooses an output rate itself.
    g_api.setOutRate(flags, static_cast<int>(outRate ? outRate : sampleRate));
    g_api.setMode(flags, m_channels == 1 ? MONO : JOINT_STEREO);
    g_api.setVbr(flags, vbr_off);
    g_api.setBitRate(flags, static_cast<int>(c.U32(LameConfig::kBitRate)));
    g_api.setPrivate(flags, static_cast<int>(c.U32(LameConfig::kPrivate)));
    g_api.setCopyright(flags, static_cast<int>(c.U32(LameConfig::kCopyright)));
    g_api.setOriginal(flags, static_cast<int>(c.U32(LameConfig::kOriginal)));
    g_api.setCrc(flags, static_cast<int>(c.U32(LameConfig::kCrc)));
    g_api.setNoReservoir(flags, static_cast<int>(c.U32(LameConfig::kNoReservoir)));
    g_api.setVbrTag(flags, static_cast<int>(c.U32(LameConfig::kWriteVbrHeader)));
    g_api.setStrictIso(flags, static_cast<int>(c.U32(LameConfig::kStrictIso)));
    g_api.setEmphasis(flags, static_cast<int>(c.U32(LameConfig::kEmphasis)));
    // Must follow all the setters: it checks them together and derives values such as the frame
    // size read below. On failure the flags are closed and m_stream stays null.
    if (g_api.initParams(flags) < 0) {
        g_api.close(flags);
        return false;
    }
    m_stream = flags;
    // At 44100 Hz stereo a frame is 1152 samples per channel, so the chunk is 2304 values and its
    // room 2304 + 576 + 7200 = 10080 bytes.
    m_chunkSamples = static_cast<DWORD>(g_api.frameSize(flags)) * m_channels;
    m_bufferSize = OutputRoom(m_chunkSamples);
    return true;
}

void CLameMp3::EncodeChunk(const int16_t* samples, DWORD count, BYTE* output, DWORD& outputBytes)
{
    outputBytes = 0;
    if (!m_stream || count == 0)
        return;
    // LAME counts samples per channel: 2304 stereo values are 1152.
    const int perChannel = static_cast<int>(count / m_channels);
    const int room = static_cast<int>(OutputRoom(count));
    int produced;
    // The interleaved call reads two values per sample frame, which would run past a mono buffer,
    // so mono passes the same samples as left and right.
    if (m_channels == 1)
        produced = g_api.encode(Flags(m_stream), samples, samples, perChannel, output, room);
    else
        produced = g_api.encodeInterleaved(Flags(m_stream), const_cast<short*>(samples), perChannel, output, room);
    // LAME reports errors as negative numbers, which would become huge as a DWORD. Zero is also
    // normal, while the encoder is still gathering a frame.
    outputBytes = produced > 0 ? static_cast<DWORD>(produced) : 0;
}

DWORD CLameMp3::Flush(BYTE* output, DWORD capacity)
{
    if (!m_stream)
        return 0;
    // Completes the last partial frame with padding, so it belongs after the final EncodeChunk.
    // CMp3Manager passes OutputRoom(0), 7200 bytes.
    int produced = g_api.flush(Flags(m_stream), output, static_cast<int>(capacity));
    return produced > 0 ? static_cast<DWORD>(produced) : 0;
}

double CLameMp3::EncodedSeconds() const
{
    if (!m_stream)
        return 0;
    lame_global_flags* flags = Flags(m_stream);
    const int rate = g_api.outRate(flags);
    if (rate <= 0)
        return 0;
    // Frames are counted after resampling, hence the output rate: 100 frames of 1152 at 44100 Hz
    // give about 2.61 seconds.
    return static_cast<double>(g_api.frameCount(flags)) * g_api.frameSize(flags) / rate;
}
