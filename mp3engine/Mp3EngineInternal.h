// The MP3 engine's inner parts: the player record, the option parsers, the
// decoding core, tags, gain and filters, and the sound output modules.
#pragma once

#include "mp3engine/Mp3Engine.h"
#include "ReUse/Audio/PcmConversion.h"

#include <mad.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// A fatal option error: the entry catches it and returns its failure result.
struct Mp3EngineFatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum Mp3RunMode {
    MP3_MODE_PLAY = 0,
    MP3_MODE_LOCATE = 2,
    MP3_MODE_CUT = 3,
    MP3_MODE_SCAN_HEADERS = 4,
    MP3_MODE_SCAN_FRAMES = 5,
    MP3_MODE_DURATION = 6,
};

enum Mp3OptionFlags : unsigned {
    MP3_OPT_SHUFFLE = 0x0001,
    MP3_OPT_DOWNSAMPLE = 0x0002,
    MP3_OPT_IGNORECRC = 0x0004,
    MP3_OPT_IGNOREVOLADJ = 0x0008,
    MP3_OPT_SKIP = 0x0010,
    MP3_OPT_TIMED = 0x0020,
    MP3_OPT_TTYCONTROL = 0x0040,
    MP3_OPT_STREAMID3 = 0x0080,
    MP3_OPT_FADEIN = 0x0100,
    MP3_OPT_GAP = 0x0400,
    MP3_OPT_CROSSFADE = 0x0800,
    MP3_OPT_SHOWTAGSONLY = 0x4000,
};

// ---- Tags (Xing/Info/LAME in the first frame) ----
struct Mp3GainRecord {
    int name = 0;       // 0 unset, 1 radio, 2 audiophile
    int originator = 0; // 1 preset, 2 user, 3 automatic, other: other, 0 none
    int adjustment = 0; // tenths of a dB, signed
};

struct Mp3XingData {
    unsigned flags = 0; // 1 frames, 2 bytes, 4 toc, 8 scale
    unsigned long frames = 0;
    unsigned long bytes = 0;
    unsigned char toc[100] = {};
    long scale = 0;
};

struct Mp3LameData {
    unsigned revision = 0, vbrMethod = 0, lowpass = 0;
    int32_t peak = 0;
    Mp3GainRecord replayGain[2]; // radio, audiophile
    unsigned flags = 0, athType = 0, bitrate = 0, startDelay = 0, endPadding = 0, sourceRate = 0,
             stereoMode = 0, noiseShaping = 0;
    int gain = 0;
    unsigned surround = 0, preset = 0;
    unsigned long musicLength = 0;
    unsigned short musicCrc = 0;
};

enum Mp3StreamTagFlags : unsigned { MP3_TAG_XING = 0x0001, MP3_TAG_LAME = 0x0002, MP3_TAG_VBR = 0x0100 };

struct Mp3StreamTag {
    unsigned flags = 0;
    Mp3XingData xing;
    char encoder[21] = {};
    Mp3LameData lame;
};

struct Mp3PlayerState;
struct Mp3Filter {
    void* data = nullptr;
    int (*function)(void* data, Mp3PlayerState* player, mad_frame* frame) = nullptr;
    Mp3Filter* next = nullptr;
    bool allocated = false;
};

struct Mp3Resampler {
    mad_fixed_t ratio = 0;
    mad_fixed_t step = 0;
    mad_fixed_t last = 0;
};

// ---- Sound output modules ----
enum Mp3AudioCommand { MP3_AUDIO_START = 0, MP3_AUDIO_CONFIG, MP3_AUDIO_PLAY, MP3_AUDIO_STOP, MP3_AUDIO_FINISH };

struct AudioControl {
    int command = 0;
    const char* path = nullptr; // start
    unsigned channels = 0, speed = 0, precision = 0; // configure (written back)
    unsigned samples = 0; // play
    const mad_fixed_t* left = nullptr;
    const mad_fixed_t* right = nullptr;
    int mode = 1;
    AudioClipStats* stats = nullptr;
    int flush = 0; // stop
};
typedef int (*Mp3AudioOutput)(AudioControl*);

void InitAudioControl(AudioControl* control, int command);
// The module named by the path's "name:" prefix or extension; the prefix is
// removed from the path. No path: the default module (the wave output).
Mp3AudioOutput FindAudioOutput(std::string* path);
const char* AudioOutputError();
int Win32AudioOutput(AudioControl*);
// Ends the wave output's waits at once (from any thread).
void Win32AudioOutputAbort();
int NullAudioOutput(AudioControl*);
int HexAudioOutput(AudioControl*);
int RawAudioOutput(AudioControl*);
int SndAudioOutput(AudioControl*);
int WaveAudioOutput(AudioControl*);
int AiffAudioOutput(AudioControl*);
int CddaAudioOutput(AudioControl*);
// The quantisers and packers of the output modules (one copy, shared with
// the sample output module).
inline int RoundSample(unsigned bits, mad_fixed_t s, AudioClipStats* st) { return PcmRoundSample(bits, s, st); }
inline int DitherSample(unsigned bits, mad_fixed_t s, DitherState* d, AudioClipStats* st)
{
    return PcmDitherSample(bits, s, d, st);
}
inline uint8_t LinearToMuLaw(mad_fixed_t s) { return FixedToMuLaw(s); }
inline mad_fixed_t MuLawToLinear(uint8_t c) { return MuLawToFixed(c); }
constexpr PcmPacker PackU8 = PackPcmU8, PackS8 = PackPcmS8, PackS16LE = PackPcmS16Le, PackS16BE = PackPcmS16Be,
                    PackS24LE = PackPcmS24Le, PackS24BE = PackPcmS24Be, PackS32LE = PackPcmS32Le,
                    PackS32BE = PackPcmS32Be, PackMuLaw = PackPcmMuLaw;

// ---- The player record ----
struct Mp3PlayerState {
    int verbosity = 0;
    unsigned options = 0;
    int repeat = 1;
    int control = 0;
    bool ttySetExplicitly = false;
    bool amplifySet = false;

    std::vector<std::string> playlist;
    std::vector<bool> emptied;
    size_t current = 0;

    mad_timer_t start = mad_timer_zero, stop = mad_timer_zero, playTime = mad_timer_zero, fadeIn = mad_timer_zero,
                fadeOut = mad_timer_zero, gap = mad_timer_zero;

    struct Input {
        std::string path;
        int descriptor = 0; // 0: not open
        unsigned char* data = nullptr;
        unsigned length = 0;
        bool eof = false;
        Mp3StreamTag tag;
        bool callerBlock = false; // persistent step: the caller's data block
        int callerLength = 0;
        std::vector<unsigned char> carry; // persistent step: unused bytes and the new block
    } input;

    struct Output {
        int mode = 1; // 0 round, 1 dither
        double volumeAdjust = 0.0, amplify = 0.0;
        mad_fixed_t gain = MAD_F_ONE;
        int replayGain = 0; // 1 enabled, 2 applied, 0x10 prefer audiophile
        Mp3Filter* filters = nullptr;
        unsigned channelsIn = 0, channelsOut = 0;
        int select = 0; // 0 default, 1 left, 2 right, 3 mono, 4 stereo, -1 dual first
        unsigned speedIn = 0, speedOut = 0, speedRequest = 0;
        unsigned precisionIn = 0, precisionOut = 0;
        std::string path;
        bool hasPath = false;
        Mp3AudioOutput command = nullptr;
        Mp3Resampler resample[2];
        mad_fixed_t* resampled = nullptr; // two channels of 6912 samples
    } output;

    struct Ancillary {
        std::string path;
        bool hasPath = false;
        FILE* file = nullptr;
        unsigned short buffer = 0, length = 0;
    } ancillary;

    struct Stats {
        int showTime = 0;
        std::string label;
        unsigned long totalBytes = 0;
        mad_timer_t totalTime = mad_timer_zero;
        mad_timer_t globalTimer = mad_timer_zero, absoluteTimer = mad_timer_zero, playTimer = mad_timer_zero;
        unsigned long globalFrames = 0, absoluteFrames = 0, playFrames = 0;
        long errorFrame = -1, muteFrame = 0;
        int vbr = 0;
        unsigned bitrate = 0;
        unsigned long vbrFrames = 0, vbrRate = 0;
        long lastSecond = 0;
        AudioClipStats audio;
        bool dualNoticeShown = false;
    } stats;

    int mode = MP3_MODE_PLAY;
    // The "x" key ends the run at the next frame.
    bool stopRun = false;
    // Persistent step.
    void* persistentDriver = nullptr;
    bool persistentStarted = false;
};

// ---- Options (entry) ----
void InitPlayerState(Mp3PlayerState* player);
void FinishPlayerState(Mp3PlayerState* player);
void FreePlayerState(Mp3PlayerState* player);
// Parses the options into the record; throws Mp3EngineFatal. Returns the
// index of the first non-option argument.
int ParseEngineOptions(Mp3PlayerState* player, int argc, char** argv);
int Mp3EngineSetup(Mp3PlayerState* player, int argc, char** argv);
// Time: true and the exact time when the text is valid.
bool ParseTime(const char* text, mad_timer_t* time);
mad_timer_t ParseTimeOption(const char* text, bool mustBePositive, const char* name);
double ParseDecibel(const char* text);
unsigned ParseHertz(const char* text);
void Mp3EngineWarn(const char* format, ...);
[[noreturn]] void Mp3EngineDie(const char* format, ...);
// The message prefix (vector element 0 of the current run).
void Mp3EngineSetProgramName(const char* name);

// ---- Decoding core ----
int RunPlaylist(Mp3PlayerState* player, int count, char** entries);
int RunPlaylistNoTags(Mp3PlayerState* player, int count, char** entries);
int StartPersistentRun(Mp3PlayerState* player, int count, char** entries);
int StepPersistentDecoder(Mp3PlayerState* player);
extern int g_mp3LocateResult;
extern FILE* g_mp3SideOutput;

// ---- Tags, gain and filters ----
void ResetStreamTag(Mp3StreamTag* tag);
int ParseStreamTag(Mp3StreamTag* tag, const mad_stream* stream, const mad_frame* frame);
unsigned short Crc16Update(const unsigned char* data, unsigned length, unsigned short init);
const char* ReplayGainOriginatorName(const Mp3GainRecord* record);
struct id3_tag;
void ProcessId3Tag(const id3_tag* tag, Mp3PlayerState* player);
void ShowId3Tag(const id3_tag* tag);
// Whether every ID3v2 tag the file reader of libid3tag would read from the
// file declares a size that fits in the file: that reader asks for the
// declared size (up to 256 MB) before it reads. `tagsExamined` counts the
// tags looked at, which never exceed one per ten bytes of the file.
bool Id3FileTagsFit(int descriptor, unsigned* tagsExamined = nullptr);
void ShowLameTag(const Mp3StreamTag* tag);
double SetGain(Mp3PlayerState* player, int which, double db);
void ApplyReplayGain(Mp3PlayerState* player, const Mp3GainRecord records[2]);
int BuildFilterChain(Mp3PlayerState* player);
int RunFilterChain(Mp3PlayerState* player, mad_frame* frame);
void FreeFilterChain(Mp3PlayerState* player);
int GainFilter(void* data, Mp3PlayerState* player, mad_frame* frame);
int MonoFilter(void* data, Mp3PlayerState* player, mad_frame* frame);
int FadeInFilter(void* data, Mp3PlayerState* player, mad_frame* frame);
mad_fixed_t MulFixed(mad_fixed_t a, mad_fixed_t b);
int InitResampler(Mp3Resampler* state, unsigned inputRate, unsigned outputRate);
unsigned ResampleBlock(Mp3Resampler* state, unsigned count, const mad_fixed_t* input, mad_fixed_t* output);
void PrintTagLine(const char* label, const char* format, ...);
// Key-at-a-time terminal input for runs with key control, and back.
void EnterKeyMode();
void LeaveKeyMode();
// One key of the terminal key control; waitKey reads the key that answers
// "s" and "p" (-1 when none comes).
void HandleEngineKey(Mp3PlayerState* player, int key, int (*waitKey)());
void PrintStatus(const char* format, ...);
