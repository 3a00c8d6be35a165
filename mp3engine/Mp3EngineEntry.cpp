// The MP3 engine's entries, option table and argument parsers.
#include "mp3engine/Mp3EngineInternal.h"

#include <getopt.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Held for the whole of a run, so runs from different threads take turns; this is what keeps the
// shared side output, the locate result and the option scanner's global state to one run at a
// time. It must be recursive because LocateRun and SideOutputRun take it and then call GuardedRun,
// which takes it again on the same thread.
std::recursive_mutex g_engineLock;
std::string g_programName = "progfile";
// The stop and pause flags are atomics outside the engine lock, because a request has to get
// through while another thread holds that lock for a run.
std::atomic<int> g_stopRequest{0};
std::atomic<int> g_pauseRequest{0};

void WriteMessage(const char* format, va_list args)
{
    fprintf(stderr, "%s: ", g_programName.c_str());
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
}

// Values start at 0x100, above the range of a character, so a long-only option can't collide with
// the short letters that share the same switch.
enum LongOnly {
    OPT_DISPLAY_TIME = 0x100,
    OPT_DOWNSAMPLE,
    OPT_FADE_IN,
    OPT_ANCILLARY,
    OPT_TTY,
    OPT_NO_TTY,
    OPT_LICENSE,
};

// Each entry gives the value that the switch in ParseEngineOptions sees, so a long name that maps
// to a letter shares that letter's case. The all-zero last entry ends the table for getopt_long
// and must stay last.
const option kLongOptions[] = {
    {"verbose", no_argument, nullptr, 'v'},
    {"quiet", no_argument, nullptr, 'q'},
    {"very-quiet", no_argument, nullptr, 'Q'},
    {"ignore-crc", no_argument, nullptr, 'i'},
    {"output", required_argument, nullptr, 'o'},
    {"bit-depth", required_argument, nullptr, 'b'},
    {"sample-rate", required_argument, nullptr, 'R'},
    {"no-dither", no_argument, nullptr, 'd'},
    {"amplify", required_argument, nullptr, 'a'},
    {"attenuate", required_argument, nullptr, 'a'},
    {"pre-amp", required_argument, nullptr, 'a'},
    {"adjust-volume", required_argument, nullptr, 'A'},
    {"replay-gain", optional_argument, nullptr, 'G'},
    {"left", no_argument, nullptr, '1'},
    {"right", no_argument, nullptr, '2'},
    {"mono", no_argument, nullptr, 'm'},
    {"stereo", no_argument, nullptr, 'S'},
    {"start", required_argument, nullptr, 's'},
    {"time", required_argument, nullptr, 't'},
    {"shuffle", no_argument, nullptr, 'z'},
    {"repeat", optional_argument, nullptr, 'r'},
    {"show-tags-only", no_argument, nullptr, 'T'},
    {"display-time", required_argument, nullptr, OPT_DISPLAY_TIME},
    {"downsample", no_argument, nullptr, OPT_DOWNSAMPLE},
    {"fade-in", optional_argument, nullptr, OPT_FADE_IN},
    {"ancillary-output", required_argument, nullptr, OPT_ANCILLARY},
    {"tty-control", no_argument, nullptr, OPT_TTY},
    {"no-tty-control", no_argument, nullptr, OPT_NO_TTY},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"license", no_argument, nullptr, OPT_LICENSE},
    {nullptr, 0, nullptr, 0},
};

// Lets option words be shortened: "rem" matches "remaining". An empty text is refused, since it
// would otherwise match every word. Where several words are tried in turn, the first match wins,
// so new words should differ early from the existing ones.
bool IsPrefixOf(const char* text, const char* word)
{
    const size_t n = strlen(text);
    return n > 0 && strncmp(text, word, n) == 0;
}

// Ends the sentence "skip white space" at the first non-blank.
const char* SkipBlanks(const char* p)
{
    // The cast matters because isspace is undefined for negative values, which a plain char can
    // hold for bytes above 0x7F.
    while (*p && isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Accepts a plain '.' whatever the locale, and otherwise the locale's own decimal point. The
// length is handed back because that point may be longer than one byte; it is left untouched when
// the answer is false.
bool LooksLikeDecimalPoint(const char* p, size_t* length)
{
    if (*p == '.') {
        *length = 1;
        return true;
    }
    const char* point = localeconv()->decimal_point;
    const size_t n = point ? strlen(point) : 0;
    if (n > 0 && strncmp(p, point, n) == 0) {
        *length = n;
        return true;
    }
    return false;
}

// Does nothing when no side output is open and clears the pointer after closing, so it can be
// called at both ends of a run.
void CloseSideOutput()
{
    if (g_mp3SideOutput) {
        fclose(g_mp3SideOutput);
        g_mp3SideOutput = nullptr;
    }
}

// The common course of the entries (except the step).
struct RunScope {
    // Declared ahead of the other locals in the functions that use it, so it is destroyed last and
    // their clean-up still runs under the lock.
    std::lock_guard<std::recursive_mutex> lock{g_engineLock};
};

} // namespace

// Takes no lock, so it can be called while a run is in progress. The flag is stored before the
// output is aborted, so a run that the abort wakes already finds the request. The flag keeps its
// value until the next call here; a caller passes 0 to withdraw it.
void Mp3EngineRequestStop(int stop)
{
    g_stopRequest.store(stop);
    if (stop)
        Win32AudioOutputAbort();
}
int Mp3EngineStopRequested() { return g_stopRequest.load(); }
void Mp3EngineRequestPause(int pause) { g_pauseRequest.store(pause); }
int Mp3EnginePauseRequested() { return g_pauseRequest.load(); }

void Mp3EngineSetProgramName(const char* name) { g_programName = name ? name : ""; }

void Mp3EngineWarn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteMessage(format, args);
    va_end(args);
}

// Reports a fatal error and leaves by throwing Mp3EngineFatal, never by returning; the parsers
// rely on this and carry on after the call as if the value were good. GuardedRun and the set-up
// part of Mp3EngineStep turn the exception into a return code.
void Mp3EngineDie(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // The text is formatted once into a buffer so that the printed line and the exception carry
    // the same words; anything beyond 1023 characters is cut off.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "%s: %s\n", g_programName.c_str(), text);
    throw Mp3EngineFatal(text);
}

// Reads a sum of signed terms, each of the form [[h:]m:]s with an optional fraction, and writes
// the total only on success. For example "1:30-0:05" is 90 - 5 = 85 seconds. Blanks may surround
// the whole text but not split it, and an empty text fails because no term was read.
bool ParseTime(const char* text, mad_timer_t* time)
{
    mad_timer_t total = mad_timer_zero;
    const char* p = SkipBlanks(text);
    bool any = false;
    while (*p && !isspace(static_cast<unsigned char>(*p))) {
        bool negative = false;
        if (*p == '-' || *p == '+') {
            negative = *p == '-';
            ++p;
        }
        // A sign must be followed at once by a digit, so "--5" and a lone "+" are refused.
        if (!isdigit(static_cast<unsigned char>(*p)))
            return false;
        unsigned long seconds = 0;
        unsigned long value = 0;
        bool haveValue = false;
        // Gathers the colon-separated fields from left to right. The last field stays in value,
        // outside seconds, because it may turn out to be the numerator of a fraction. A colon with
        // no digit after it, as in "1:", fails at the top of the next pass.
        for (;;) {
            if (!isdigit(static_cast<unsigned char>(*p)))
                return false;
            value = 0;
            while (isdigit(static_cast<unsigned char>(*p))) {
                value = value * 10 + unsigned(*p - '0');
                if (value > 0x7FFFFFFFul)
                    return false;
                ++p;
            }
            haveValue = true;
            if (*p != ':')
                break;
            ++p;
            // Each colon moves what has been read so far up by a factor of 60. With "1:02:03",
            // seconds becomes 60, then (60 + 2) * 60 = 3720, and the final 3 is added further down
            // to give 3723.
            seconds = (seconds + value) * 60;
            if (seconds > 0x7FFFFFFFul)
                return false;
            haveValue = false;
        }
        (void)haveValue;
        mad_timer_t term = mad_timer_zero;
        size_t pointLength = 0;
        // After a slash the last field is a numerator, so only the earlier fields count as whole
        // seconds: "1:1/2" is 60 seconds plus one half. A zero denominator is refused before it
        // can reach the timer.
        if (*p == '/') {
            ++p;
            if (!isdigit(static_cast<unsigned char>(*p)))
                return false;
            unsigned long denominator = 0;
            while (isdigit(static_cast<unsigned char>(*p))) {
                denominator = denominator * 10 + unsigned(*p - '0');
                if (denominator > 0x7FFFFFFFul)
                    return false;
                ++p;
            }
            if (denominator == 0)
                return false;
            mad_timer_set(&term, seconds, value, denominator);
        } else if (LooksLikeDecimalPoint(p, &pointLength)) {
            p += pointLength;
            // The digits are kept as a fraction over a power of ten, so "2.25" becomes 2 seconds
            // and 25/100. At most nine digits are used, which keeps both numbers within 32 bits;
            // the rest are still stepped over so that parsing ends after them. A point with no
            // digits after it counts as zero.
            unsigned long fraction = 0, denominator = 1;
            while (isdigit(static_cast<unsigned char>(*p))) {
                if (denominator < 1000000000ul) { // further digits are below the timer's grain
                    fraction = fraction * 10 + unsigned(*p - '0');
                    denominator *= 10;
                }
                ++p;
            }
            mad_timer_set(&term, seconds + value, fraction, denominator);
        } else {
            mad_timer_set(&term, seconds + value, 0, 1);
        }
        if (negative)
            mad_timer_negate(&term);
        mad_timer_add(&total, term);
        any = true;
        // Only a sign can start another term. Anything else ends the sum, and the check after the
        // loop then refuses whatever is left over other than blanks, so "5x" and "5 3" both fail.
        if (*p != '-' && *p != '+')
            break;
    }
    p = SkipBlanks(p);
    if (*p || !any)
        return false;
    *time = total;
    return true;
}

// Turns a failed parse into a fatal option error that names the option. Zero and negative times
// pass unless mustBePositive is set, as a start time may be either while a playing time may not.
mad_timer_t ParseTimeOption(const char* text, bool mustBePositive, const char* name)
{
    mad_timer_t time;
    if (!ParseTime(text, &time))
        Mp3EngineDie("invalid %s specification \"%s\"", name, text);
    if (mustBePositive && mad_timer_sign(time) <= 0)
        Mp3EngineDie("%s must be positive", name);
    return time;
}

// Accepts a number with an optional "dB" in either case, so "-6", "-6dB" and "-6 DB" all give -6.
// Unreadable or out-of-range text is fatal, so a returned value lies between -175 and 18.
double ParseDecibel(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const double value = strtod(text, &end);
    // Comparing end with text catches input without any number, errno catches overflow, and the
    // finite test is needed because strtod also accepts words such as "inf" and "nan".
    bool valid = end != text && errno == 0 && std::isfinite(value);
    if (valid) {
        const char* p = SkipBlanks(end);
        // The second character is looked at only once the first has matched, so the test can't
        // read past the end of the string.
        if ((p[0] == 'd' || p[0] == 'D') && (p[1] == 'b' || p[1] == 'B'))
            p += 2;
        p = SkipBlanks(p);
        valid = *p == 0;
    }
    if (!valid)
        Mp3EngineDie("invalid decibel specification \"%s\"", text);
    if (value < -175 || value > 18)
        Mp3EngineDie("decibel value must be in the range %+d to %+d dB", -175, 18);
    return value;
}

// Accepts a plain rate or one with "k", "Hz" or "kHz" after it, in either case and with blanks
// between number and unit. "44.1 kHz" is read as 44.1, multiplied by 1000 and returned as 44100.
// Text after the unit is fatal.
unsigned ParseHertz(const char* text)
{
    char* end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    bool valid = end != text && errno == 0 && std::isfinite(value);
    if (valid) {
        const char* p = SkipBlanks(end);
        if (*p == 'k' || *p == 'K') {
            value *= 1000;
            p = SkipBlanks(p + 1);
        }
        if ((p[0] == 'h' || p[0] == 'H') && (p[1] == 'z' || p[1] == 'Z'))
            p += 2;
        p = SkipBlanks(p);
        valid = *p == 0;
    }
    if (!valid)
        Mp3EngineDie("invalid hertz specification \"%s\"", text);
    if (value < 1000 || value > 65535)
        Mp3EngineDie("hertz value must be in the range %u to %u Hz", 1000u, 65535u);
    // Rounds to the nearest whole rate, since a product such as 44.1 * 1000 may not be exact in
    // floating point and plain truncation could lose one hertz. The range check above has already
    // capped the value, so the rounding can't go beyond 65535.
    return unsigned(value + 0.5);
}

// Scans argv into the player's fields and returns the index of the first argument that is not an
// option. GNU getopt moves such arguments to the end of argv as it scans, so the array may come
// back in a different order. Bad values leave through Mp3EngineDie.
int ParseEngineOptions(Mp3PlayerState* player, int argc, char** argv)
{
    optind = 0; // a fresh scan for every run
    opterr = 1;
    bool haveOutput = false;
    int opt;
    // A double colon marks an optional value, which a short option takes only when attached: "-r3"
    // repeats three times, while "-r 3" repeats without a count and leaves "3" as an input.
    while ((opt = getopt_long(argc, argv, "vqQio:b:R:da:A:G::12mSs:t:zr::TVh", kLongOptions, nullptr)) != -1) {
        switch (opt) {
        case 'v': player->verbosity = 1; break;
        case 'q':
            player->verbosity = -1;
            // Quiet modes and a sound output path switch terminal control off only while the user
            // has not chosen it by name. That makes the order irrelevant: "--tty-control -q" and
            // "-q --tty-control" both keep it on.
            if (!player->ttySetExplicitly)
                player->options &= ~MP3_OPT_TTYCONTROL;
            break;
        case 'Q':
            player->verbosity = -2;
            if (!player->ttySetExplicitly)
                player->options &= ~MP3_OPT_TTYCONTROL;
            break;
        case 'i': player->options |= MP3_OPT_IGNORECRC; break;
        case 'o': {
            if (haveOutput || player->output.hasPath)
                Mp3EngineDie("multiple output destinations not supported");
            haveOutput = true;
            std::string path = optarg;
            // "wave:", "aiff:", "raw:" and the other module names choose a
            // file module; any other prefix keeps the default behaviour.
            if (!player->output.command && path.find(':') != std::string::npos) {
                std::string named = path;
                // A module is taken only if the lookup also changed the string, which then serves
                // as the path. A match that leaves the text as it was does not count here.
                if (Mp3AudioOutput module = FindAudioOutput(&named); module && named != path) {
                    player->output.command = module;
                    path = named;
                }
            }
            if (!player->output.command) {
                player->output.command = Win32AudioOutput;
                const size_t colon = path.find(':');
                if (colon != std::string::npos)
                    path = path.substr(colon + 1);
            }
            player->output.path = path;
            player->output.hasPath = true;
            if (!player->ttySetExplicitly)
                player->options &= ~MP3_OPT_TTYCONTROL;
            break;
        }
        case 'b': {
            char* end = nullptr;
            const long depth = strtol(optarg, &end, 0);
            if (depth <= 0 || depth > 64)
                Mp3EngineDie("invalid bit depth \"%s\"", optarg);
            player->output.precisionIn = unsigned(depth);
            break;
        }
        case 'R': player->output.speedRequest = ParseHertz(optarg); break;
        case 'd': player->output.mode = 0; break;
        case 'a':
            player->output.amplify = ParseDecibel(optarg);
            player->amplifySet = true;
            break;
        case 'A':
            player->output.volumeAdjust = ParseDecibel(optarg);
            player->options |= MP3_OPT_IGNOREVOLADJ;
            break;
        case 'G':
            // Bit 0 switches Replay Gain on and bit 0x10 picks "audiophile" over "radio". Without
            // a word the 0x10 bit keeps its earlier state.
            player->output.replayGain |= 1;
            if (optarg) {
                if (IsPrefixOf(optarg, "audiophile"))
                    player->output.replayGain |= 0x10;
                else if (IsPrefixOf(optarg, "radio"))
                    player->output.replayGain &= ~0x10;
                else
                    Mp3EngineDie("invalid Replay Gain argument \"%s\"", optarg);
            }
            // The 6 dB default yields to an explicit amplification in either order: "-a 3 -G"
            // skips this line, and "-G -a 3" overwrites it, so both end with 3.
            if (!player->amplifySet)
                player->output.amplify = 6.0;
            break;
        case '1': player->output.select = 1; break;
        case '2': player->output.select = 2; break;
        case 'm': player->output.select = 3; break;
        case 'S': player->output.select = 4; break;
        case 's':
            player->start = ParseTimeOption(optarg, false, "start time");
            player->options |= MP3_OPT_SKIP;
            break;
        case 't':
            player->playTime = ParseTimeOption(optarg, true, "playing time");
            player->options |= MP3_OPT_TIMED;
            break;
        case 'z': player->options |= MP3_OPT_SHUFFLE; break;
        case 'r':
            if (optarg) {
                char* end = nullptr;
                const long count = strtol(optarg, &end, 0);
                // The test on *end refuses trailing text such as "3x", and zero or negative counts
                // are refused because -1 is kept for an option given without a count.
                if (count <= 0 || *end || count > 0x7FFFFFFF)
                    Mp3EngineDie("invalid repeat count \"%s\"", optarg);
                player->repeat = int(count);
            } else {
                player->repeat = -1;
            }
            break;
        case 'T': player->options |= MP3_OPT_SHOWTAGSONLY; break;
        case OPT_DISPLAY_TIME:
            if (IsPrefixOf(optarg, "remaining"))
                player->stats.showTime = 2;
            else if (IsPrefixOf(optarg, "current"))
                player->stats.showTime = 1;
            else if (IsPrefixOf(optarg, "overall"))
                player->stats.showTime = 0;
            else
                Mp3EngineDie("invalid display time argument \"%s\"", optarg);
            break;
        case OPT_DOWNSAMPLE: player->options |= MP3_OPT_DOWNSAMPLE; break;
        case OPT_FADE_IN:
            // Without a value the fade lasts five seconds, passed as text so that the default goes
            // through the same parser as a user's value.
            player->fadeIn = ParseTimeOption(optarg ? optarg : "0:05", true, "fade-in time");
            player->options |= MP3_OPT_FADEIN;
            break;
        case OPT_ANCILLARY:
            if (player->ancillary.hasPath)
                Mp3EngineDie("multiple output destinations not supported");
            player->ancillary.path = optarg;
            player->ancillary.hasPath = true;
            break;
        case OPT_TTY:
            player->options |= MP3_OPT_TTYCONTROL;
            player->ttySetExplicitly = true;
            break;
        case OPT_NO_TTY:
            player->options &= ~MP3_OPT_TTYCONTROL;
            player->ttySetExplicitly = true;
            break;
        case 'h':
        case 'V':
        case OPT_LICENSE:
            break; // no action
        // getopt_long gives '?' for an unknown option or a missing value, and that lands here.
        default:
            // Reported by the scanner; an option outside the table is a
            // fatal option error.
            Mp3EngineDie("invalid option");
        }
    }
    // Callers must keep this value, as the runs reset optind to 0 before they start the playlist.
    return optind;
}

// Prepares the player in a fixed order: defaults, then options, then the checks that need several
// options at once. Returns the index of the first input. It can throw Mp3EngineFatal, and the
// caller then still has to finish the player.
int Mp3EngineSetup(Mp3PlayerState* player, int argc, char** argv)
{
    InitPlayerState(player);
    // Set before the options are parsed, so that they can still clear this default.
    if (isatty(STDIN_FILENO))
        player->options |= MP3_OPT_TTYCONTROL;
    const int first = ParseEngineOptions(player, argc, argv);
    if (player->verbosity >= 0)
        fprintf(stderr, "MPEG audio engine (libmad %s)\n", MAD_VERSION);
    if (player->options & MP3_OPT_CROSSFADE) {
        if (!(player->options & MP3_OPT_GAP))
            Mp3EngineWarn("cross-fade ignored without gap");
        else if (mad_timer_sign(player->gap) >= 0)
            Mp3EngineWarn("cross-fade ignored without negative gap");
    }
    // Replay Gain and the separate volume adjustment exclude each other. If "-A" has already set
    // the flag, the user is warned; otherwise the flag is set here.
    if (player->output.replayGain & 1) {
        if (player->options & MP3_OPT_IGNOREVOLADJ)
            Mp3EngineWarn("volume adjustment ignored with Replay Gain enabled");
        else
            player->options |= MP3_OPT_IGNOREVOLADJ;
    }
    if ((player->options & MP3_OPT_SHOWTAGSONLY) && player->repeat != 1) {
        Mp3EngineWarn("ignoring repeat");
        player->repeat = 1;
    }
    // Worked out only after all options are read, so "-s" and "-t" may come in any order: "-t 30
    // -s 1:00" gives a stop time of 90 seconds.
    if (player->options & MP3_OPT_TIMED) {
        player->stop = player->start;
        mad_timer_add(&player->stop, player->playTime);
    }
    return first;
}

namespace {

// One locating or decoding run over a list of inputs; fatal option errors
// give the failure value.
template <typename Body>
int GuardedRun(int argc, char** argv, int failure, Body body)
{
    RunScope scope;
    Mp3PlayerState player;
    if (argc < 1 || !argv)
        return failure;
    Mp3EngineSetProgramName(argv[0]);
    try {
        const int first = Mp3EngineSetup(&player, argc, argv);
        const int result = body(player, first);
        // Comes after body has returned its result, since a body such as the one in
        // Mp3EngineDuration reads its answer from the player.
        FinishPlayerState(&player);
        return result;
    } catch (const Mp3EngineFatal&) {
        FinishPlayerState(&player);
        return failure;
    }
}

// The answer travels through g_mp3LocateResult and not through GuardedRun's return value, which is
// ignored. It is preset to -1, so a run that fails early or has no input reports -1. A descriptor
// of 0 means that none was given.
int LocateRun(int descriptor, int argc, char** argv)
{
    // Taken here as well as in GuardedRun, so that no other run can change g_mp3LocateResult
    // between the end of this one and the return.
    RunScope scope;
    g_mp3LocateResult = -1;
    bool ran = false;
    GuardedRun(argc, argv, -1, [&](Mp3PlayerState& player, int first) {
        player.input.descriptor = descriptor;
        player.mode = MP3_MODE_LOCATE;
        optind = 0;
        if (first < argc) {
            // Set before the playlist starts, so a fatal error inside the run doesn't lead to a
            // second close below.
            ran = true;
            RunPlaylist(&player, 1, argv + first);
        }
        return 0;
    });
    // The run closes a caller's descriptor; without a run it is closed here.
    if (descriptor > 0 && !ran)
        close(descriptor);
    return g_mp3LocateResult;
}

// Runs the engine with the "-o" path opened as a side file. Without "-o" it returns 0 and does no
// work; a playlist that reports failure, or a fatal error, gives 4.
int SideOutputRun(int argc, char** argv, int mode, const char* openMode)
{
    RunScope scope;
    // Closes a file that an earlier run may have left open, since a fatal error thrown from the
    // playlist skips the close at the end of body.
    CloseSideOutput();
    return GuardedRun(argc, argv, 4, [&](Mp3PlayerState& player, int first) -> int {
        if (!player.output.hasPath)
            return 0;
        FILE* file = fopen(player.output.path.c_str(), openMode);
        if (!file)
            return 0;
        g_mp3SideOutput = file;
        // The "-o" path names the side output of these runs, not a sound output.
        player.output.command = nullptr;
        player.input.descriptor = 0;
        player.mode = mode;
        optind = 0;
        int result = 0;
        // Cutting takes its single input from argv[7], whatever the scanner found, so the caller
        // must keep to that layout; with fewer arguments the run gives 4. The other modes work
        // through every argument from first onwards.
        if (mode == MP3_MODE_CUT) {
            if (argc > 7)
                result = RunPlaylist(&player, 1, argv + 7);
            else
                result = -1;
        } else if (first < argc) {
            result = RunPlaylist(&player, argc - first, argv + first);
        }
        CloseSideOutput();
        return result == 0 ? 0 : 4;
    });
}

} // namespace

int Mp3EngineLocate(int argc, char** argv) { return LocateRun(0, argc, argv); }

// Ownership of a positive descriptor passes to this call, which sees to its closing even if the
// options are bad. Zero and negative values are refused with -1.
int Mp3EngineLocateDescriptor(int descriptor, int argc, char** argv)
{
    if (descriptor <= 0)
        return -1;
    return LocateRun(descriptor, argc, argv);
}

// Cutting opens its file in binary mode so that Windows doesn't translate newline bytes, while the
// two scans write in text mode.
int Mp3EngineCut(int argc, char** argv) { return SideOutputRun(argc, argv, MP3_MODE_CUT, "wb"); }
int Mp3EngineScanHeaders(int argc, char** argv) { return SideOutputRun(argc, argv, MP3_MODE_SCAN_HEADERS, "w"); }
int Mp3EngineScanFrames(int argc, char** argv) { return SideOutputRun(argc, argv, MP3_MODE_SCAN_FRAMES, "w"); }

// Takes the input from argv[1], not from the first non-option argument. The result is in whole
// seconds with the fraction dropped, so 59.9 gives 59. Zero also stands for failure, so it can't
// be told apart from a very short input.
int Mp3EngineDuration(int argc, char** argv)
{
    return GuardedRun(argc, argv, 0, [&](Mp3PlayerState& player, int first) -> int {
        player.input.descriptor = 0;
        player.mode = MP3_MODE_DURATION;
        optind = 0;
        if (argc < 2)
            return 0;
        if (RunPlaylist(&player, 1, argv + 1) != 0)
            return 0;
        return int(mad_timer_count(player.stats.globalTimer, MAD_UNITS_SECONDS));
    });
}

namespace {
// Plays only the last argument, however many inputs are given. Returns 0 on success and 4 on a bad
// option, a missing input or a failed run.
int PlayRun(int argc, char** argv, bool readTagsFirst)
{
    return GuardedRun(argc, argv, 4, [&](Mp3PlayerState& player, int first) -> int {
        player.input.descriptor = 0;
        player.mode = MP3_MODE_PLAY;
        // Keeps a module chosen with "-o" and falls back to the sound device only when the options
        // named none.
        if (!player.output.command)
            player.output.command = Win32AudioOutput;
        optind = 0;
        if (argc < 2)
            return 4;
        char** last = argv + argc - 1;
        const int result = readTagsFirst ? RunPlaylist(&player, 1, last) : RunPlaylistNoTags(&player, 1, last);
        return result == 0 ? 0 : 4;
    });
}
} // namespace

int Mp3EnginePlay(int argc, char** argv) { return PlayRun(argc, argv, false); }
int Mp3EnginePlayLast(int argc, char** argv) { return PlayRun(argc, argv, true); }

// Decodes one block supplied by the caller and keeps the player alive between calls in *record.
// The first call, with *record null, creates and starts it; later calls don't read the options
// again. Returns 255 for unusable arguments or lack of memory, 4 for a fatal option error, and
// otherwise the step's result.
int Mp3EngineStep(int argc, char** argv, Mp3PlayerState** record, unsigned char* data, int length)
{
    RunScope scope;
    if (!record || argc < 1 || !argv)
        return 255;
    Mp3EngineSetProgramName(argv[0]);
    int status = 0;
    if (!*record) {
        Mp3PlayerState* player = new (std::nothrow) Mp3PlayerState;
        if (!player)
            return 255;
        try {
            Mp3EngineSetup(player, argc, argv);
        } catch (const Mp3EngineFatal&) {
            // *record is still null at this point, so the caller has nothing to release and the
            // next call starts afresh.
            FinishPlayerState(player);
            delete player;
            return 4;
        }
        *record = player;
        player->mode = MP3_MODE_PLAY;
        // Set after the options are read, so these runs go to the sound device even if "-o" chose
        // another module.
        player->output.command = Win32AudioOutput;
        optind = 0;
        if (StartPersistentRun(player, 0, nullptr) != 0)
            status = 4;
    }
    Mp3PlayerState* player = *record;
    // Set again on every call, as each brings its own block. Only the pointer is stored here, so
    // the data must stay valid for the whole step.
    player->input.data = data;
    player->input.callerBlock = true;
    player->input.callerLength = length;
    const int result = StepPersistentDecoder(player);
    // On the first call a failed start is merged into the step's result: a step result of 0 then
    // becomes 0 | 4 = 4.
    return result | status;
}

// Ends what Mp3EngineStep began, and must be called once the caller has no more blocks. Clearing
// *record makes a second call harmless and lets a later step start a new player.
void Mp3EngineRelease(Mp3PlayerState** record)
{
    RunScope scope;
    if (!record || !*record)
        return;
    FreePlayerState(*record);
    delete *record;
    *record = nullptr;
}
