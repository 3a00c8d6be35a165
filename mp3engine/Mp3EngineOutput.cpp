// The MP3 engine's sound output modules: the wave output device (the
// default) and the writers for null, hex text, raw PCM, Sun/NeXT audio,
// WAVE, AIFF and CD audio.
#include "mp3engine/Mp3EngineInternal.h"

#include "Platform/Kernel/HostPath.h"
#include "ReUse/Audio/SampleOutput.h"

#include <strings.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace {

// Carries out the start, configure, play, stop and finish commands of an AudioControl, one
// function per kind of output. FindAudioOutput picks the function from the output path, and the
// caller then sends it the commands in that order. Configure writes back the format really used,
// so the caller has to read the record again before it plays. The file writers share the single
// record g_file, which start resets, so only one of them can be in use at a time. Failures return
// -1 and leave a text in g_error, which AudioOutputError hands out.
std::string g_error;

// Returns -1 so that a caller can record the reason and return in one expression. A later failure
// replaces the earlier text.
int Fail(const char* text)
{
    g_error = text;
    return -1;
}

// ---- The file writers' common state: one output at a time ----
struct FileOutput {
    FILE* file = nullptr;
    // Standard output is neither closed nor patched at finish, since it may be a pipe that cannot
    // seek.
    bool standardOutput = false;
    // Set once the format is fixed. In the modules with a header, later configure commands get
    // this format back instead of changing it.
    bool configured = false;
    unsigned channels = 0, speed = 0, precision = 0;
    PcmPacker packer = nullptr;
    // Sample bytes and sample frames so far, without headers or padding. The finish commands
    // compute the size fields from them.
    unsigned long dataBytes = 0, frames = 0;
    // Kept between play commands so that its memory is reused.
    std::vector<uint8_t> scratch;
};
FileOutput g_file;

// Replaces the whole record, so counts and format from an earlier output cannot leak into this
// one. It does not close an earlier file: finish must come before the next start.
int OpenOutput(const char* path, const char* mode)
{
    g_file = FileOutput();
    // A null path, an empty path and "-" all select standard output.
    if (!path || !*path || strcmp(path, "-") == 0) {
        g_file.file = stdout;
        g_file.standardOutput = true;
        return 0;
    }
    // A path that does not resolve is reported just like a failed fopen.
    const HostPath host = ResolveHostPath(path);
    g_file.file = host.valid ? fopen(host.path.c_str(), mode) : nullptr;
    if (!g_file.file)
        return Fail(":fopen");
    return 0;
}

// fclose writes out what is still buffered, so a full disk may show up only here. The handle is
// cleared either way, which makes a second call do nothing and return 0.
int CloseOutput()
{
    int result = 0;
    if (g_file.file && !g_file.standardOutput && fclose(g_file.file) == EOF)
        result = Fail(":fclose");
    g_file.file = nullptr;
    return result;
}

// A length of zero succeeds without touching the data pointer, so empty blocks are fine.
int WriteBytes(const void* data, size_t length)
{
    if (length && fwrite(data, 1, length, g_file.file) != length)
        return Fail(":fwrite");
    return 0;
}

// The Put helpers store byte by byte, so the file layout does not depend on the host's byte order:
// 0x1234 becomes 34 12 here and 12 34 in Put16Be.
void Put16Le(uint8_t* p, unsigned v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32Le(uint8_t* p, unsigned long v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
void Put16Be(uint8_t* p, unsigned v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }
void Put32Be(uint8_t* p, unsigned long v)
{
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// Zero means no precision was asked for and gives 16; anything above 32 is capped. Depths between
// pass unchanged, so 20 stays 20 and takes three bytes per sample.
unsigned FileDepth(unsigned precision)
{
    if (precision == 0)
        return 16;
    return precision > 32 ? 32 : precision;
}

// Packs and writes a play command through the selected packer.
int WritePacked(AudioControl* control)
{
    // A null right channel is what marks mono throughout these modules.
    const unsigned channels = control->right ? 2 : 1;
    const unsigned bytes = (FileDepth(g_file.precision) + 7) / 8;
    // The depth is capped at 32 bits, so this reserves four bytes per sample whatever the packing.
    // 1152 stereo samples reserve 9216 bytes, of which 16-bit packing uses 4608; only the count
    // the packer returns is written.
    g_file.scratch.resize(size_t(control->samples) * channels * (bytes < 4 ? 4 : bytes));
    const unsigned n = g_file.packer(g_file.scratch.data(), control->samples, control->left, control->right,
                                     control->mode, control->stats);
    g_file.dataBytes += n;
    g_file.frames += control->samples;
    return WriteBytes(g_file.scratch.data(), n);
}

// Rounds the depth up to whole bytes, so 20 bits uses a 24-bit packer. The sign choice matters
// only up to 8 bits, where WAVE stores unsigned samples and AIFF signed ones.
PcmPacker PackerFor(unsigned depth, bool bigEndian, bool signed8)
{
    if (depth <= 8)
        return signed8 ? PackS8 : PackU8;
    if (depth <= 16)
        return bigEndian ? PackS16BE : PackS16LE;
    if (depth <= 24)
        return bigEndian ? PackS24BE : PackS24LE;
    return bigEndian ? PackS32BE : PackS32LE;
}

// Runs each sample through ClipFixedSample only for its effect on the statistics; the clipped
// values are local copies and are dropped.
void UpdatePeaks(AudioControl* control)
{
    AudioClipStats* stats = control->stats;
    if (!stats)
        return;
    // Put back after the loop, so this measuring pass leaves the count of clipped samples as it
    // was.
    const int clipped = stats->clippedSamples;
    for (unsigned i = 0; i < control->samples; ++i) {
        int32_t l = control->left[i];
        ClipFixedSample(l, stats);
        if (control->right) {
            int32_t r = control->right[i];
            ClipFixedSample(r, stats);
        }
    }
    stats->clippedSamples = clipped;
}

// ---- The wave output device over the sample output module ----
std::unique_ptr<CAudioPlayerWin32> g_device;
// A second pointer to the device that another thread can read while the owner is in use. Finish
// keeps the device object, and start creates one only when there is none, so the pointer stays
// valid once set.
std::atomic<CAudioPlayerWin32*> g_deviceForAbort{nullptr};

} // namespace

// Does nothing until the first start has created the device.
void Win32AudioOutputAbort()
{
    if (CAudioPlayerWin32* device = g_deviceForAbort.load())
        device->Abort();
}

void InitAudioControl(AudioControl* control, int command)
{
    *control = AudioControl();
    control->command = command;
    // Mode 0 rounds samples and mode 1 dithers them.
    control->mode = 1;
}

const char* AudioOutputError() { return g_error.c_str(); }

// Tries a "name:" prefix first, then device paths, then the extension, so "wav:out.raw" writes
// WAVE data to out.raw. Returns null when nothing matches; the path changes only when a prefix is
// recognised.
Mp3AudioOutput FindAudioOutput(std::string* path)
{
    if (!path)
        return Win32AudioOutput;
    static const struct {
        const char* name;
        Mp3AudioOutput module;
    } kNames[] = {{"cdda", CddaAudioOutput}, {"aiff", AiffAudioOutput}, {"wave", WaveAudioOutput},
                  {"wav", WaveAudioOutput},  {"snd", SndAudioOutput},   {"au", SndAudioOutput},
                  {"raw", RawAudioOutput},   {"pcm", RawAudioOutput},   {"hex", HexAudioOutput},
                  {"null", NullAudioOutput}, {"nul", NullAudioOutput}};
    const size_t colon = path->find(':');
    // The first colon ends the prefix, so "raw:a:b" leaves "a:b". An unknown name returns null at
    // once and never falls back to the extension, so a path with a colon of its own needs a
    // prefix.
    if (colon != std::string::npos) {
        const std::string name = path->substr(0, colon);
        for (const auto& entry : kNames)
            if (strcasecmp(name.c_str(), entry.name) == 0) {
                *path = path->substr(colon + 1);
                return entry.module;
            }
        return nullptr;
    }
    // Must come before the general "/dev/" test, which would send this path to the wave output.
    if (*path == "/dev/null")
        return NullAudioOutput;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (path->rfind("/dev/", 0) == 0)
        return Win32AudioOutput;
    const size_t dot = path->rfind('.');
    if (dot == std::string::npos)
        return nullptr;
    const std::string ext = path->substr(dot + 1);
    static const struct {
        const char* ext;
        Mp3AudioOutput module;
    } kExtensions[] = {{"cdr", CddaAudioOutput}, {"cda", CddaAudioOutput}, {"cdda", CddaAudioOutput},
                       {"aif", AiffAudioOutput}, {"aiff", AiffAudioOutput}, {"wav", WaveAudioOutput},
                       {"snd", SndAudioOutput},  {"au", SndAudioOutput},    {"raw", RawAudioOutput},
                       {"pcm", RawAudioOutput},  {"out", RawAudioOutput},   {"bin", RawAudioOutput},
                       {"hex", HexAudioOutput},  {"txt", HexAudioOutput}};
    for (const auto& entry : kExtensions)
        if (strcasecmp(ext.c_str(), entry.ext) == 0)
            return entry.module;
    return nullptr;
}

// The device object outlives finish and is used again by the next start. Without a device,
// configure and play fail, while stop and finish succeed because there is nothing to end.
int Win32AudioOutput(AudioControl* control)
{
    switch (control->command) {
    case MP3_AUDIO_START: {
        if (!g_device) {
            g_device.reset(new CAudioPlayerWin32);
            // Published only after the object is fully constructed, so an abort never sees a
            // half-built device.
            g_deviceForAbort = g_device.get();
        }
        if (g_device->Init() != 0)
            return Fail("failed to create synchronization object");
        return 0;
    }
    case MP3_AUDIO_CONFIG: {
        if (!g_device)
            return Fail("not started");
        unsigned bits = control->precision;
        // Below 8 bits, including the unset 0, gives 16. Other depths round down to whole bytes,
        // so 20 becomes 16 and 24 stays, with 32 as the limit.
        bits = bits <= 7 ? 16 : (bits / 8) * 8;
        if (bits > 32)
            bits = 32;
        if (g_device->Config(int(control->channels), int(control->speed), int(bits)) != 0)
            return Fail("wave output open failed");
        // Written back only after the device accepted the format.
        control->precision = bits;
        return 0;
    }
    case MP3_AUDIO_PLAY: {
        if (!g_device)
            return Fail("not started");
        AudioCommand command;
        InitAudioCommand(&command, AUDIO_COMMAND_PLAY);
        command.play.frames = int(control->samples);
        command.play.left = control->left;
        command.play.right = control->right;
        command.play.mode = control->mode;
        command.play.stats = control->stats;
        return g_device->Play(&command) == 0 ? 0 : Fail("wait failed");
    }
    case MP3_AUDIO_STOP: {
        if (!g_device)
            return 0;
        AudioCommand command;
        InitAudioCommand(&command, AUDIO_COMMAND_STOP);
        command.stop.flush = control->flush;
        return g_device->Stop(&command) == 0 ? 0 : Fail("wave output stop failed");
    }
    case MP3_AUDIO_FINISH: {
        if (!g_device)
            return 0;
        const int result = g_device->Finish();
        return result == 0 ? 0 : Fail("failed to close synchronization object");
    }
    }
    return 0;
}

// Play still updates the peak statistics, so a run without sound can report levels. The other
// commands succeed without doing anything.
int NullAudioOutput(AudioControl* control)
{
    if (control->command == MP3_AUDIO_PLAY)
        UpdatePeaks(control);
    return 0;
}

int HexAudioOutput(AudioControl* control)
{
    switch (control->command) {
    case MP3_AUDIO_START:
        return OpenOutput(control->path, "w");
    case MP3_AUDIO_CONFIG: {
        // One hex digit holds four bits, so the depth rounds down to a multiple of four: 18
        // becomes 16. Depths under 4 or over 24 become 24.
        unsigned depth = control->precision / 4 * 4;
        if (depth == 0 || depth > 24)
            depth = 24;
        control->precision = depth;
        g_file.precision = depth;
        g_file.channels = control->channels;
        g_file.speed = control->speed;
        if (fprintf(g_file.file, "# %u channel%s, %u Hz, %u-bit samples\n", control->channels,
                    control->channels == 1 ? "" : "s", control->speed, depth) < 0)
            return Fail(":fwrite");
        return 0;
    }
    case MP3_AUDIO_PLAY: {
        // Covers a play command that comes before any configure.
        const unsigned depth = g_file.precision ? g_file.precision : 24;
        char format[16];
        // Builds the format for one sample per line; a depth of 16 gives "%04lX" and a newline.
        snprintf(format, sizeof format, "%%0%ulX\n", depth / 4);
        // Keeps only the low bits, so a negative sample prints as two's complement of the right
        // width: -1 at 16 bits prints FFFF, not FFFFFFFF.
        const unsigned long mask = (1ul << depth) - 1;
        for (unsigned i = 0; i < control->samples; ++i) {
            // Stereo writes the left line and then the right line for each sample.
            for (int c = 0; c < (control->right ? 2 : 1); ++c) {
                const mad_fixed_t s = c ? control->right[i] : control->left[i];
                // Each channel has its own dither state, so the error carried from one sample to
                // the next stays within its channel.
                const int v = control->mode == 0 ? RoundSample(depth, s, control->stats)
                                                 : DitherSample(depth, s, c ? &RightDitherState() : &LeftDitherState(),
                                                                control->stats);
                if (fprintf(g_file.file, format, (unsigned long)(unsigned(v)) & mask) < 0)
                    return Fail(":fwrite");
            }
        }
        return 0;
    }
    case MP3_AUDIO_FINISH:
        return CloseOutput();
    }
    return 0;
}

// Writes samples with no header, so nothing needs patching at finish and a later configure may
// change the format.
int RawAudioOutput(AudioControl* control)
{
    switch (control->command) {
    case MP3_AUDIO_START:
        return OpenOutput(control->path, "wb");
    case MP3_AUDIO_CONFIG: {
        unsigned bits = control->precision;
        // Same rounding as the wave output: under 8 gives 16, otherwise down to whole bytes and at
        // most 32.
        bits = bits <= 7 ? 16 : (bits / 8) * 8;
        if (bits > 32)
            bits = 32;
        control->precision = bits;
        g_file.precision = bits;
        g_file.packer = PackerFor(bits, false, false);
        return 0;
    }
    case MP3_AUDIO_PLAY:
        // Without a configure command, samples go out as 16-bit little-endian.
        if (!g_file.packer) {
            g_file.precision = 16;
            g_file.packer = PackS16LE;
        }
        return WritePacked(control);
    case MP3_AUDIO_FINISH:
        return CloseOutput();
    }
    return 0;
}

namespace {
// All fields are big-endian. The 24 is both the header's length and the offset where the samples
// start, and encoding 1 is 8-bit mu-law, which matches the packer used by play.
int WriteSndHeader(unsigned long dataSize)
{
    uint8_t header[24];
    memcpy(header, ".snd", 4);
    Put32Be(header + 4, 24);
    Put32Be(header + 8, dataSize);
    Put32Be(header + 12, 1);
    Put32Be(header + 16, g_file.speed);
    Put32Be(header + 20, g_file.channels);
    return WriteBytes(header, sizeof header);
}
} // namespace

int SndAudioOutput(AudioControl* control)
{
    switch (control->command) {
    case MP3_AUDIO_START:
        return OpenOutput(control->path, "wb");
    case MP3_AUDIO_CONFIG:
        // The header is already written, so the first format is handed back and the caller has to
        // deliver samples in it.
        if (g_file.configured) {
            control->channels = g_file.channels;
            control->speed = g_file.speed;
            control->precision = 8;
            return 0;
        }
        g_file.channels = control->channels;
        g_file.speed = control->speed;
        g_file.precision = control->precision = 8;
        g_file.configured = true;
        // All ones means the size is unknown. It stays that way on standard output; for a file,
        // finish replaces it.
        return WriteSndHeader(0xFFFFFFFFul);
    case MP3_AUDIO_PLAY: {
        const unsigned channels = control->right ? 2 : 1;
        g_file.scratch.resize(size_t(control->samples) * channels);
        const unsigned n = PackMuLaw(g_file.scratch.data(), control->samples, control->left, control->right,
                                     control->mode, control->stats);
        g_file.dataBytes += n;
        return WriteBytes(g_file.scratch.data(), n);
    }
    case MP3_AUDIO_FINISH: {
        int result = 0;
        // With no configure, the file still gets a header, for 44100 Hz stereo, before the size is
        // patched.
        if (!g_file.configured) {
            g_file.channels = 2;
            g_file.speed = 44100;
            g_file.configured = true;
            result = WriteSndHeader(0xFFFFFFFFul);
        }
        if (result == 0 && !g_file.standardOutput) {
            uint8_t size[4];
            Put32Be(size, g_file.dataBytes);
            // Offset 8 is the data size field of WriteSndHeader.
            if (fseek(g_file.file, 8, SEEK_SET) != 0)
                result = Fail(":fseek");
            else
                result = WriteBytes(size, 4);
        }
        // The file is closed even after an earlier error, and that error still decides the result.
        if (CloseOutput() != 0)
            result = -1;
        return result;
    }
    }
    return 0;
}

namespace {
// Writes the format chunk and the header of the data chunk together, so samples must follow
// directly.
int WriteWaveFormat()
{
    uint8_t chunk[8 + 16 + 8];
    const unsigned bits = FileDepth(g_file.precision);
    // Bytes per sample frame: 24-bit stereo gives 3 * 2 = 6. Times the speed it gives the byte
    // rate, 176400 for 16-bit stereo at 44100 Hz.
    const unsigned align = ((bits + 7) / 8) * g_file.channels;
    memcpy(chunk, "fmt ", 4);
    Put32Le(chunk + 4, 16);
    Put16Le(chunk + 8, 1);
    Put16Le(chunk + 10, g_file.channels);
    Put32Le(chunk + 12, g_file.speed);
    Put32Le(chunk + 16, (unsigned long)g_file.speed * align);
    Put16Le(chunk + 20, align);
    Put16Le(chunk + 22, bits);
    memcpy(chunk + 24, "data", 4);
    Put32Le(chunk + 28, 0xFFFFFFFFul);
    return WriteBytes(chunk, sizeof chunk);
}

// The first call fixes the format and picks the packer; later calls only report it back. Callers
// check the configured flag beforehand, because they write the header chunks on the first call
// only.
void ConfigureFile(AudioControl* control, bool bigEndian, bool signed8)
{
    if (g_file.configured) {
        control->channels = g_file.channels;
        control->speed = g_file.speed;
        control->precision = FileDepth(g_file.precision);
        return;
    }
    g_file.channels = control->channels;
    g_file.speed = control->speed;
    g_file.precision = FileDepth(control->precision);
    control->precision = g_file.precision;
    g_file.packer = PackerFor(g_file.precision, bigEndian, signed8);
    g_file.configured = true;
}

// Stands in when play or finish arrives without a configure: 16-bit stereo at 44100 Hz.
void DefaultFormat(bool bigEndian, bool signed8)
{
    g_file.channels = 2;
    g_file.speed = 44100;
    g_file.precision = 16;
    g_file.packer = PackerFor(16, bigEndian, signed8);
    g_file.configured = true;
}
} // namespace

int WaveAudioOutput(AudioControl* control)
{
    switch (control->command) {
    case MP3_AUDIO_START: {
        if (OpenOutput(control->path, "wb") != 0)
            return -1;
        uint8_t header[12];
        memcpy(header, "RIFF", 4);
        // The size is not known yet; finish fills it in when the output is a file.
        Put32Le(header + 4, 0xFFFFFFFFul);
        memcpy(header + 8, "WAVE", 4);
        return WriteBytes(header, sizeof header);
    }
    case MP3_AUDIO_CONFIG:
        if (g_file.configured) {
            ConfigureFile(control, false, false);
            return 0;
        }
        ConfigureFile(control, false, false);
        return WriteWaveFormat();
    case MP3_AUDIO_PLAY:
        if (!g_file.configured) {
            DefaultFormat(false, false);
            if (WriteWaveFormat() != 0)
                return -1;
        }
        return WritePacked(control);
    case MP3_AUDIO_FINISH: {
        int result = 0;
        if (!g_file.configured) {
            DefaultFormat(false, false);
            result = WriteWaveFormat();
        }
        // RIFF chunks start on even offsets, so an odd data length, such as 1001 mono 8-bit
        // samples, gets a zero byte. The data chunk's own size leaves it out, but the outer size
        // includes it.
        if (result == 0 && (g_file.dataBytes & 1)) {
            const uint8_t pad = 0;
            result = WriteBytes(&pad, 1);
        }
        if (result == 0 && !g_file.standardOutput) {
            uint8_t value[4];
            // Counts everything after the first 8 bytes: "WAVE" 4, the format chunk 24, the data
            // chunk header 8, then samples and padding. 1000 data bytes give 1036.
            Put32Le(value, 4 + 24 + 8 + g_file.dataBytes + (g_file.dataBytes & 1));
            if (fseek(g_file.file, 4, SEEK_SET) != 0 || WriteBytes(value, 4) != 0)
                result = Fail(":fseek");
            Put32Le(value, g_file.dataBytes);
            // The data size sits at 40: 12 bytes of file header plus 28 within the block of
            // WriteWaveFormat.
            if (result == 0 && (fseek(g_file.file, 40, SEEK_SET) != 0 || WriteBytes(value, 4) != 0))
                result = Fail(":fseek");
        }
        if (CloseOutput() != 0)
            result = -1;
        return result;
    }
    }
    return 0;
}

namespace {
// Stores an integer as the big-endian 80-bit float that AIFF uses for the sample rate. For 44100
// the top set bit is 15, so the exponent is 16398 and the bytes are 40 0E AC 44 followed by zeros.
void PutExtended(uint8_t* p, unsigned long value)
{
    memset(p, 0, 10);
    if (value == 0)
        return;
    int top = 31;
    // Ends because zero has already returned; the value must fit in 32 bits.
    while (!(value & (1ul << top)))
        --top;
    Put16Be(p, unsigned(16383 + top));
    // Moves the top set bit to bit 63, since this format stores the leading one explicitly.
    const uint64_t mantissa = uint64_t(value) << (63 - top);
    for (int i = 0; i < 8; ++i)
        p[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

// The frame count and the sound chunk's size are placeholders until finish. The sound chunk opens
// with two zero fields, offset and block size, ahead of the samples.
int WriteAiffChunks()
{
    uint8_t chunk[8 + 18 + 16];
    memcpy(chunk, "COMM", 4);
    Put32Be(chunk + 4, 18);
    Put16Be(chunk + 8, g_file.channels);
    Put32Be(chunk + 10, 0xFFFFFFFFul);
    Put16Be(chunk + 14, FileDepth(g_file.precision));
    PutExtended(chunk + 16, g_file.speed);
    memcpy(chunk + 26, "SSND", 4);
    Put32Be(chunk + 30, 0xFFFFFFFFul);
    Put32Be(chunk + 34, 0);
    Put32Be(chunk + 38, 0);
    return WriteBytes(chunk, sizeof chunk);
}
} // namespace

// Follows the same steps as the WAVE writer, but with big-endian samples, signed at 8 bits, and
// three fields to patch instead of two.
int AiffAudioOutput(AudioControl* control)
{
    switch (control->command) {
    case MP3_AUDIO_START: {
        if (OpenOutput(control->path, "wb") != 0)
            return -1;
        uint8_t header[12];
        memcpy(header, "FORM", 4);
        Put32Be(header + 4, 0xFFFFFFFFul);
        memcpy(header + 8, "AIFF", 4);
        return WriteBytes(header, sizeof header);
    }
    case MP3_AUDIO_CONFIG:
        if (g_file.configured) {
            ConfigureFile(control, true, true);
            return 0;
        }
        ConfigureFile(control, true, true);
        return WriteAiffChunks();
    case MP3_AUDIO_PLAY:
        if (!g_file.configured) {
            DefaultFormat(true, true);
            if (WriteAiffChunks() != 0)
                return -1;
        }
        return WritePacked(control);
    case MP3_AUDIO_FINISH: {
        int result = 0;
        if (!g_file.configured) {
            DefaultFormat(true, true);
            result = WriteAiffChunks();
        }
        if (result == 0 && (g_file.dataBytes & 1)) {
            const uint8_t pad = 0;
            result = WriteBytes(&pad, 1);
        }
        if (result == 0 && !g_file.standardOutput) {
            uint8_t value[4];
            // Counts "AIFF" 4, the COMM chunk 26, the sound chunk's header and its two fields 16,
            // then samples and padding: 1000 data bytes give 1046.
            Put32Be(value, 4 + 26 + 16 + g_file.dataBytes + (g_file.dataBytes & 1));
            if (fseek(g_file.file, 4, SEEK_SET) != 0 || WriteBytes(value, 4) != 0)
                result = Fail(":fseek");
            Put32Be(value, g_file.frames);
            // 22 is 12 bytes of file header plus 10 within the chunk block: the number of sample
            // frames, where a stereo pair counts once.
            if (result == 0 && (fseek(g_file.file, 22, SEEK_SET) != 0 || WriteBytes(value, 4) != 0))
                result = Fail(":fseek");
            // The 8 covers the offset and block size fields, which belong to the sound chunk; the
            // pad byte is left out.
            Put32Be(value, 8 + g_file.dataBytes);
            if (result == 0 && (fseek(g_file.file, 42, SEEK_SET) != 0 || WriteBytes(value, 4) != 0))
                result = Fail(":fseek");
        }
        if (CloseOutput() != 0)
            result = -1;
        return result;
    }
    }
    return 0;
}

int CddaAudioOutput(AudioControl* control)
{
    switch (control->command) {
    case MP3_AUDIO_START:
        return OpenOutput(control->path, "wb");
    case MP3_AUDIO_CONFIG:
        // The format is fixed whatever was asked for, and the caller learns it from the values
        // written back.
        control->channels = 2;
        control->speed = 44100;
        control->precision = 16;
        g_file.precision = 16;
        g_file.packer = PackS16BE;
        g_file.configured = true;
        return 0;
    case MP3_AUDIO_PLAY:
        // Mono is refused because the format, and the padding at finish, take four bytes per
        // frame.
        if (!control->right)
            return Fail("cdda output requires two channels");
        // Set again here so that play works even without a configure command.
        g_file.packer = PackS16BE;
        g_file.precision = 16;
        return WritePacked(control);
    case MP3_AUDIO_FINISH: {
        int result = 0;
        // A CD audio sector holds 588 stereo frames, and the last one is filled with silence.
        // After 1152 frames, 564 are in the second sector, so 24 frames or 96 zero bytes are
        // added.
        const unsigned long pending = g_file.frames % 588;
        if (pending) {
            std::vector<uint8_t> zeros((588 - pending) * 4, 0);
            result = WriteBytes(zeros.data(), zeros.size());
        }
        if (CloseOutput() != 0)
            result = -1;
        return result;
    }
    }
    return 0;
}
