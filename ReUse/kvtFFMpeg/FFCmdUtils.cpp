/*
 * Turns an FFmpeg style command line into stored option values, and supplies the reports, presets
 * and sample buffers that go with it. SplitCommandLine sorts the arguments into groups, one per
 * file, plus a global group; ApplyOptionGroup later writes a group's entries to their targets
 * through StoreOptionValue, while ParseArgumentVector does both in one pass. Names missing from
 * the option tables go to SetDefaultOption, which collects them in pending dictionaries and a
 * scaler context held as members. CloseOptionGroup hands those pending sets to the group being
 * closed, and FreeParseContext frees the groups along with whatever is still pending.
 */
#include "FFCmdUtils.h"

#include "EngineInternal.h"
#include "FFMpeg.h"
#include "Platform/Kernel/HeldInt.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unistd.h>

// SetLogLevelOption compares against these names exactly, case included, and prints the whole list
// when an argument fits neither a name nor a number.
const LogLevelName kLogLevelNames[8] = {
    {"quiet", AV_LOG_QUIET}, {"panic", AV_LOG_PANIC},     {"fatal", AV_LOG_FATAL},
    {"error", AV_LOG_ERROR}, {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO},
    {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG},
};

namespace {

// Accepts the bytes from '+' to ':' (which include the digits, '-', '.' and '/'), '@', the ASCII
// letters and '_'. Both '=' (0x3D) and the space (0x20) fall outside, so an argument like "a=b"
// gets quoted in the report.
bool IsPlainArgumentByte(unsigned char c)
{
    return (c >= 0x2B && c <= 0x3A) || (c >= 0x40 && c <= 0x5A) || c == 0x5F || (c >= 0x61 && c <= 0x7A);
}

} // namespace

CFFCmdUtils::CFFCmdUtils(CFFMpeg& engine) : m_engine(engine) {}

CFFCmdUtils::~CFFCmdUtils() = default;

// Callers need no error path: a refused text is logged and ends in FatalExit, and only a value
// inside the inclusive range is returned. av_strtod also understands unit suffixes, so "10k"
// arrives here as 10000.
double CFFCmdUtils::ParseNumberChecked(const char* context, const char* text, int kind,
                                       double minimum, double maximum)
{
    const FFApi& api = m_engine.Api();
    char* tail = nullptr;
    double d = api.av_strtod(text, &tail);
    // Text left over after the number makes the whole argument invalid, so "12;" is not taken as
    // 12.
    if (*tail) {
        m_engine.Log(AV_LOG_FATAL, "Expected number for %s but found: %s\n", context, text);
    } else if (!(d >= minimum && d <= maximum)) { // refuses NaN as well
        m_engine.Log(AV_LOG_FATAL, "The value for %s was %s which is not within %f - %f\n", context,
                     text, minimum, maximum);
    } else if (kind == OptionFlag::Int64 && static_cast<double>(HeldInt<int64_t>(d)) != d) {
        m_engine.Log(AV_LOG_FATAL, "Expected int64 for %s but found %s\n", context, text);
    } else if (kind == OptionFlag::Int && static_cast<double>(HeldInt<int64_t>(d)) != d) {
        m_engine.Log(AV_LOG_FATAL, "Expected int for %s but found %s\n", context, text);
    } else {
        return d;
    }
    m_engine.FatalExit(1);
}

// Returns microseconds: as a duration, "1.5" gives 1500000 and "1:30" gives 90000000. A text that
// cannot be parsed ends in Fatal, so callers do not test the result.
int64_t CFFCmdUtils::ParseTimeChecked(const char* context, const char* text, bool isDuration)
{
    int64_t us = 0;
    if (m_engine.Api().av_parse_time(&us, text, isDuration ? 1 : 0) < 0) {
        m_engine.Fatal("Invalid %s specification for %s: %s\n", isDuration ? "duration" : "date",
                       context, text);
    }
    return us;
}

// Looks up the part of the name before the first colon, so "b:v" finds the row "b". The result is
// not null: when nothing matches it is the closing row, whose name is null, and callers test
// row->name. The table must therefore end with such a row.
const OptionEntry* CFFCmdUtils::FindOptionDef(const OptionEntry* table, const char* name)
{
    const char* colon = std::strchr(name, ':');
    size_t length = colon ? static_cast<size_t>(colon - name) : std::strlen(name);
    for (; table->name; ++table) {
        // Comparing the prefix alone would let "b" match a row called "bf"; the length test
        // demands the full name.
        if (std::strncmp(name, table->name, length) == 0 && std::strlen(table->name) == length)
            break;
    }
    return table;
}

// Returns the index of the option itself, not of its value, or -1. It walks the arguments as the
// parser would, so that a value which looks like an option is not mistaken for one.
int CFFCmdUtils::LocateOptionInArgs(int argc, char** argv, const OptionEntry* table, const char* name)
{
    for (int i = 0; i < argc; ++i) {
        const char* cur = argv[i];
        // The increment leaves cur just behind the dash, which is the form that FindOptionDef and
        // the comparisons below expect.
        if (!cur || *cur++ != '-')
            continue;
        const OptionEntry* row = FindOptionDef(table, cur);
        if (!row->name && cur[0] == 'n' && cur[1] == 'o')
            row = FindOptionDef(table, cur + 2);
        // A known option is compared by its row name, so a specifier after a colon makes no
        // difference; an unknown one must equal the name literally.
        if ((!row->name && std::strcmp(cur, name) == 0) || (row->name && std::strcmp(name, row->name) == 0))
            return i;
        // Steps over the option's value. If an option with an argument is followed by "-v", that
        // "-v" is its value and must not be reported as a match.
        if (row->name && (row->flags & OptionFlag::HasArg))
            ++i;
    }
    return -1;
}

// Writes one option to its target, choosing the conversion from the row's type flag; the handler
// runs only when no type flag is set. Returns 0, or the handler's negative code. Numbers and times
// that do not parse end the run inside the checked parsers.
int CFFCmdUtils::StoreOptionValue(void* optctx, const OptionEntry* row, const char* key, const char* arg)
{
    using namespace OptionFlag;
    const int flags = row->flags;
    // Per-file and per-stream rows name a field inside the FileOptions passed as optctx, so optctx
    // must really point to one for them. Other rows carry a fixed address and do not use optctx
    // here.
    void* target = (flags & (Offset | PerStream)) ? row->target.field(*static_cast<FileOptions*>(optctx))
                                                  : row->target.address;
    SpecifiedValue* specified = nullptr;
    if (flags & PerStream) {
        auto* list = static_cast<SpecifiedValueList*>(target);
        const char* colon = std::strchr(key, ':');
        // Each use of a per-stream option adds an element instead of replacing the last, so "c:v"
        // and "c:a" can stand side by side in command line order.
        list->emplace_back();
        specified = &list->back();
        // Everything behind the first colon is kept, so "c:v:0" stores "v:0"; without a colon the
        // specifier is empty.
        specified->specifier = colon ? colon + 1 : "";
    }

    if (flags & String) {
        if (specified)
            specified->str = arg;
        else
            *static_cast<std::optional<std::string>*>(target) = std::string(arg);
    } else if (flags & (Bool | Int)) {
        // The Int64 kind selects the whole-number test, while the INT_MIN and INT_MAX bounds make
        // the narrowing cast exact: 3000000000 is refused by the range check before it could be
        // cut to 32 bits.
        int value = static_cast<int>(ParseNumberChecked(key, arg, Int64, INT_MIN, INT_MAX));
        if (specified)
            specified->i = value;
        else
            *static_cast<int*>(target) = value;
    } else if (flags & Int64) {
        // As a double, INT64_MAX rounds up to 2^63, so that value passes the range test although
        // it is one more than int64_t can hold. A plain cast would be undefined for it, which is
        // why the conversion goes through HeldInt.
        int64_t value = HeldInt<int64_t>(ParseNumberChecked(key, arg, Int64, static_cast<double>(INT64_MIN),
                                                   static_cast<double>(INT64_MAX)));
        if (specified)
            specified->i64 = value;
        else
            *static_cast<int64_t*>(target) = value;
    } else if (flags & Time) {
        int64_t value = ParseTimeChecked(key, arg, true);
        if (specified)
            specified->i64 = value;
        else
            *static_cast<int64_t*>(target) = value;
    } else if (flags & Float) {
        // The finite bounds also refuse infinity, as they do for doubles below.
        float value = static_cast<float>(ParseNumberChecked(key, arg, Float, -FLT_MAX, FLT_MAX));
        if (specified)
            specified->f = value;
        else
            *static_cast<float*>(target) = value;
    } else if (flags & Double) {
        double value = ParseNumberChecked(key, arg, Double, -DBL_MAX, DBL_MAX);
        if (specified)
            specified->dbl = value;
        else
            *static_cast<double*>(target) = value;
    } else if (row->target.handler) {
        int ret = row->target.handler(optctx, key, arg, &m_engine);
        if (ret < 0) {
            m_engine.Log(AV_LOG_ERROR, "Failed to set value '%s' for option '%s'\n", arg ? arg : "(null)", key);
            return ret;
        }
    }
    // Tested after the value is stored or the handler has run, so an option that prints something
    // and quits does its work first. It ends with status 0, meaning success.
    if (flags & Exit)
        m_engine.FatalExit(0);
    return 0;
}

// Applies one option at once and returns how many following arguments it used, 0 or 1, or a
// negative error. ParseArgumentVector adds that result to its index.
int CFFCmdUtils::ParseOneOption(void* optctx, const char* key, const char* arg, const OptionEntry* table)
{
    const OptionEntry* row = FindOptionDef(table, key);
    // "noX" is tried only when no row has the full name, so an option whose own name starts with
    // "no" keeps its meaning. For a Bool row X the value becomes "0".
    if (!row->name && key[0] == 'n' && key[1] == 'o') {
        row = FindOptionDef(table, key + 2);
        if (row->name && (row->flags & OptionFlag::Bool))
            arg = "0";
    } else if (row->flags & OptionFlag::Bool) {
        // A Bool option ignores the argument that follows it; that argument stays in line as the
        // next element.
        arg = "1";
    }
    // A row called "default" catches names the table does not know. The original key is still
    // passed on, so its handler can see which option was given.
    if (!row->name)
        row = FindOptionDef(table, "default");
    if (!row->name) {
        m_engine.Log(AV_LOG_ERROR, "Unrecognized option '%s'\n", key);
        return AVERROR(EINVAL);
    }
    if ((row->flags & OptionFlag::HasArg) && !arg) {
        m_engine.Log(AV_LOG_ERROR, "Missing argument for option '%s'\n", key);
        return AVERROR(EINVAL);
    }
    int ret = StoreOptionValue(optctx, row, key, arg);
    if (ret < 0)
        return ret;
    return (row->flags & OptionFlag::HasArg) ? 1 : 0;
}

// Creates the scaler context on first use. It belongs to this object until CloseOptionGroup moves
// it into a group, so callers must not free it.
SwsContext* CFFCmdUtils::ScalerOptions()
{
    if (!m_pSwsOptions)
        m_pSwsOptions = m_engine.Api().sws_alloc_context();
    return m_pSwsOptions;
}

// Tries a name as a libav option: codec and format classes first, the scaler when neither knows
// it. Returns 0 when some class took it, AVERROR_OPTION_NOT_FOUND when none did, and another
// negative code when the scaler refused the value. Codec and format values are stored unchecked.
int CFFCmdUtils::SetDefaultOption(const char* key, const char* value)
{
    const FFApi& api = m_engine.Api();
    // Raising the log level is a side effect only; the key still goes through the lookups below.
    if (std::strcmp(key, "debug") == 0 || std::strcmp(key, "fdebug") == 0)
        m_engine.SetLogLevel(AV_LOG_DEBUG);

    char name[128];
    const char* colon = std::strchr(key, ':');
    size_t length = colon ? static_cast<size_t>(colon - key) : std::strlen(key);
    // Keeps one byte free for the terminator, so a name longer than 127 bytes is cut for the codec
    // lookup.
    length = std::min(length, sizeof(name) - 1);
    std::memcpy(name, key, length);
    name[length] = 0;

    const AVClass* codecClass = api.avcodec_get_class();
    const AVClass* formatClass = api.avformat_get_class();
    const AVClass* scalerClass = api.sws_get_class();
    const int searchAll = AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ;
    bool consumed = false;
    // With AV_OPT_SEARCH_FAKE_OBJ the address of a class pointer can stand in for an object, so
    // options are found without creating a codec context.
    const AVOption* found = api.av_opt_find(&codecClass, name, nullptr, 0, searchAll);
    // A leading v, a or s may mark the media type: "ab" is not found as such, so "b" is tried. The
    // dictionary still gets the full key, and SelectCodecOptions removes the letter once the
    // stream type is known.
    if (!found && (key[0] == 'v' || key[0] == 'a' || key[0] == 's'))
        found = api.av_opt_find(&codecClass, name + 1, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    if (found) {
        // Flag options are appended, so "+x" followed by "+y" is kept as "+x+y"; for other types
        // the later value replaces the earlier one.
        api.av_dict_set(&m_pCodecOptions, key, value, found->type == AV_OPT_TYPE_FLAGS ? AV_DICT_APPEND : 0);
        consumed = true;
    }
    // Deliberately not an else branch: a name known to both codec and format classes goes into
    // both dictionaries.
    if ((found = api.av_opt_find(&formatClass, key, nullptr, 0, searchAll))) {
        api.av_dict_set(&m_pFormatOptions, key, value, found->type == AV_OPT_TYPE_FLAGS ? AV_DICT_APPEND : 0);
        if (consumed)
            m_engine.Log(AV_LOG_VERBOSE, "Routing %s to codec and muxer layer\n", key);
        consumed = true;
    }
    if (!consumed && api.av_opt_find(&scalerClass, key, nullptr, 0, searchAll)) {
        // Unlike the dictionaries, the scaler context takes the value at once, so a bad value
        // shows up here.
        int ret = api.av_opt_set(ScalerOptions(), key, value, 0);
        if (ret < 0) {
            m_engine.Log(AV_LOG_ERROR, "Error setting option %s.\n", key);
            return ret;
        }
        consumed = true;
    }
    return consumed ? 0 : AVERROR_OPTION_NOT_FOUND;
}

// Prepares an empty state with one group list per kind, in the order of kinds. The lists keep
// pointers into that array, so it must outlive the state.
void CFFCmdUtils::ResetParseContext(OptionParseState& state, const OptionGroupKind* kinds, int kindCount)
{
    state = OptionParseState();
    state.groups.resize(kindCount);
    for (int i = 0; i < kindCount; ++i)
        state.groups[i].kind = &kinds[i];
    // Static because the state keeps a pointer to it after this method returns.
    static const OptionGroupKind kGlobal = {"global", nullptr};
    state.globalGroup.kind = &kGlobal;
    ScalerOptions();
    m_engine.Log(AV_LOG_DEBUG, "Splitting the commandline.\n");
}

// The returned index serves both kinds and state.groups. Kinds without a separator are skipped;
// they can be reached only through plain arguments.
int CFFCmdUtils::FindGroupSeparator(const OptionGroupKind* kinds, int kindCount, const char* name)
{
    for (int i = 0; i < kindCount; ++i) {
        if (kinds[i].separator && std::strcmp(kinds[i].separator, name) == 0)
            return i;
    }
    return -1;
}

// Options tied to a file wait in state.current for the file name that follows them. The others go
// to the global group, wherever they stand on the line.
void CFFCmdUtils::AppendOption(OptionParseState& state, const OptionEntry* row, const char* key, const char* value)
{
    using namespace OptionFlag;
    OptionGroupRecord& target = (row->flags & (PerFile | Offset | PerStream)) ? state.current : state.globalGroup;
    target.options.push_back({row, key, value});
}

// Ends the group collected so far and gives it the file name in arg. Options come before the file
// they apply to, so everything pending at this moment belongs to that file.
void CFFCmdUtils::CloseOptionGroup(OptionParseState& state, int kindIndex, const char* arg)
{
    OptionGroupList& list = state.groups[kindIndex];
    list.groups.push_back(std::move(state.current));
    OptionGroupRecord& group = list.groups.back();
    group.kind = list.kind;
    group.arg = arg;
    // These are pointer copies that transfer ownership. The members must be cleared afterwards, or
    // the same dictionary would be freed once by FreeGroup and again by FreeDefaultOptionSets.
    group.codecOptions = m_pCodecOptions;
    group.formatOptions = m_pFormatOptions;
    group.resampleOptions = m_pResampleOptions;
    group.swsOptions = m_pSwsOptions;
    group.swrOptions = m_pSwrOptions;
    m_pCodecOptions = m_pFormatOptions = m_pResampleOptions = m_pSwrOptions = nullptr;
    m_pSwsOptions = nullptr;
    // The old scaler context now belongs to the group, so the next group starts with a fresh one.
    ScalerOptions();
    // The old record was moved from; assigning a new one gives it a defined empty state.
    state.current = OptionGroupRecord();
}

// Sorts arguments without applying the table options; ApplyOptionGroup does that later. An
// argument is tried as a plain name, a group separator, a table option, a libav option and finally
// a "no" form, and the first match wins. Reading starts at index 0, so argv must not begin with
// the program name.
int CFFCmdUtils::SplitCommandLine(OptionParseState& state, int argc, char** argv, const OptionEntry* table,
                                  const OptionEntry* extraTable, const OptionGroupKind* kinds, int kindCount)
{
    using namespace OptionFlag;
    ResetParseContext(state, kinds, kindCount);
    // With -2, dashdash + 1 is -1 and equals no index. Starting at -1 would give 0 and turn the
    // first argument into a plain name.
    int dashdash = -2;
    int index = 0;
    while (index < argc) {
        const char* element = argv[index];
        m_engine.Log(AV_LOG_DEBUG, "Reading option '%s' ...", element);
        if (element[0] == '-' && element[1] == '-' && !element[2]) {
            dashdash = index++;
            continue;
        }
        // A lone "-" counts as a plain name, as does the one element right after "--", even if it
        // starts with a dash. Plain names close a group of kind 0, so kinds[0] must be the kind
        // meant for them.
        if (element[0] != '-' || !element[1] || dashdash + 1 == index) {
            CloseOptionGroup(state, 0, element);
            m_engine.Log(AV_LOG_DEBUG, " matched as %s.\n", kinds[0].name);
            ++index;
            continue;
        }
        const char* name = element + 1;
        ++index;

        int kind = FindGroupSeparator(kinds, kindCount, name);
        if (kind >= 0) {
            if (index >= argc) {
                m_engine.Log(AV_LOG_ERROR, "Missing argument for option '%s'.\n", name);
                return AVERROR(EINVAL);
            }
            const char* arg = argv[index++];
            CloseOptionGroup(state, kind, arg);
            m_engine.Log(AV_LOG_DEBUG, " matched as %s with argument '%s'.\n", kinds[kind].name, arg);
            continue;
        }

        const OptionEntry* row = FindOptionDef(table, name);
        // The extra table is consulted only when the main one has no row, so the main table wins
        // for names in both.
        if (!row->name && extraTable) {
            const OptionEntry* extra = FindOptionDef(extraTable, name);
            if (extra->name)
                row = extra;
        }
        if (row->name) {
            const char* arg;
            if (row->flags & Exit) {
                // For options that end the run the argument is optional; at the end of the line a
                // missing one is recorded as an empty string.
                arg = index < argc ? argv[index++] : nullptr;
            } else if (row->flags & HasArg) {
                if (index >= argc) {
                    m_engine.Log(AV_LOG_ERROR, "Missing argument for option '%s'.\n", name);
                    return AVERROR(EINVAL);
                }
                arg = argv[index++];
            } else {
                arg = "1";
            }
            AppendOption(state, row, name, arg ? arg : "");
            m_engine.Log(AV_LOG_DEBUG, " matched as option '%s' (%s) with argument '%s'.\n", row->name,
                         row->help, arg ? arg : "(null)");
            continue;
        }

        if (index < argc) {
            // The next argument is only offered as a value here. The index moves on after success,
            // so a failed lookup leaves it to be read as an element of its own.
            int ret = SetDefaultOption(name, argv[index]);
            if (ret >= 0) {
                m_engine.Log(AV_LOG_DEBUG, " matched as AVOption '%s' with argument '%s'.\n", name, argv[index]);
                ++index;
                continue;
            }
            // Any other error means the option was recognised but its value refused, so trying the
            // "no" form would hide the real cause.
            if (ret != AVERROR_OPTION_NOT_FOUND) {
                m_engine.Log(AV_LOG_ERROR, "Error parsing option '%s' with argument '%s'.\n", name, argv[index]);
                return ret;
            }
        }

        // Checked last so that real options beginning with "no" are found first. The key is stored
        // without the prefix, and the value "0" switches the Bool off.
        if (name[0] == 'n' && name[1] == 'o') {
            row = FindOptionDef(table, name + 2);
            if (row->name && (row->flags & Bool)) {
                AppendOption(state, row, name + 2, "0");
                m_engine.Log(AV_LOG_DEBUG, " matched as option '%s' (%s) with argument 0.\n", row->name,
                             row->help);
                continue;
            }
        }

        m_engine.Log(AV_LOG_ERROR, "Unrecognized option '%s'.\n", name);
        return AVERROR_OPTION_NOT_FOUND;
    }

    // Options after the last file name belong to no group. They only cause a warning and stay
    // pending until FreeParseContext. The scaler context is not tested, because one is created in
    // advance even when no scaler option was given.
    if (!state.current.options.empty() || m_pCodecOptions || m_pFormatOptions || m_pResampleOptions)
        m_engine.Log(AV_LOG_WARNING, "Trailing options were found on the commandline.\n");
    m_engine.Log(AV_LOG_DEBUG, "Finished splitting the commandline.\n");
    return 0;
}

// av_dict_free resets the pointer it is given and the scaler pointer is cleared by hand, so a
// second call on the same group does nothing.
void CFFCmdUtils::FreeGroup(OptionGroupRecord& group)
{
    const FFApi& api = m_engine.Api();
    api.av_dict_free(&group.codecOptions);
    api.av_dict_free(&group.formatOptions);
    api.av_dict_free(&group.resampleOptions);
    api.av_dict_free(&group.swrOptions);
    if (group.swsOptions) {
        api.sws_freeContext(group.swsOptions);
        group.swsOptions = nullptr;
    }
    group.options.clear();
}

int CFFCmdUtils::SplitCommandLineVariadic(OptionParseState& state, const OptionEntry* table,
                                          const OptionEntry* extraTable, const OptionGroupKind* kinds, int kindCount,
                                          std::initializer_list<const char*> args)
{
    // SplitCommandLine wants writable char pointers, so the texts are copied; none of the
    // arguments may be null. The copies can go away on return because the state keeps its own
    // strings.
    std::vector<std::string> texts(args.begin(), args.end());
    std::vector<char*> vector;
    for (std::string& text : texts)
        vector.push_back(text.data());
    // Closes the array with null as argv does; the count passed below leaves it out.
    vector.push_back(nullptr);
    return SplitCommandLine(state, static_cast<int>(texts.size()), vector.data(), table, extraTable, kinds,
                            kindCount);
}

// Applies options as they are met instead of grouping them. Starts at 1 to skip the program name,
// and after "--" all remaining arguments are plain, whereas SplitCommandLine lets it cover just
// the next one.
void CFFCmdUtils::ParseArgumentVector(void* optctx, int argc, char** argv, const OptionEntry* table,
                                      PlainArgumentHandler handler)
{
    bool optionsEnded = false;
    int index = 1;
    while (index < argc) {
        const char* element = argv[index++];
        if (!optionsEnded && element[0] == '-' && element[1]) {
            if (std::strcmp(element, "--") == 0) {
                optionsEnded = true;
                continue;
            }
            // The next argument is offered as a possible value, or null at the end of the line;
            // the result says whether it was used.
            int ret = ParseOneOption(optctx, element + 1, index < argc ? argv[index] : nullptr, table);
            if (ret < 0)
                m_engine.FatalExit(1);
            index += ret;
        } else if (handler) {
            handler(optctx, element);
        }
    }
}

void CFFCmdUtils::FreeParseContext(OptionParseState& state)
{
    for (OptionGroupList& list : state.groups) {
        for (OptionGroupRecord& group : list.groups)
            FreeGroup(group);
    }
    // Emptying the lists keeps a second call from visiting freed groups.
    state.groups.clear();
    FreeGroup(state.current);
    FreeGroup(state.globalGroup);
    // Sets gathered after the last closed group still belong to the members, not to a group.
    FreeDefaultOptionSets();
}

void CFFCmdUtils::FreeDefaultOptionSets()
{
    // The freeing functions come from the loaded API, so without it there is nothing to call.
    if (!m_engine.HasApi())
        return;
    const FFApi& api = m_engine.Api();
    if (m_pSwsOptions) {
        api.sws_freeContext(m_pSwsOptions);
        m_pSwsOptions = nullptr;
    }
    api.av_dict_free(&m_pSwrOptions);
    api.av_dict_free(&m_pFormatOptions);
    api.av_dict_free(&m_pCodecOptions);
    api.av_dict_free(&m_pResampleOptions);
}

// Writes a split group to its targets in command line order and stops at the first failure;
// options before it stay applied. group.kind must be set, as ResetParseContext does for the global
// group and CloseOptionGroup for the others.
int CFFCmdUtils::ApplyOptionGroup(void* optctx, OptionGroupRecord& group)
{
    m_engine.Log(AV_LOG_DEBUG, "Parsing a group of options: %s %s.\n", group.kind->name, group.arg.c_str());
    for (const ParsedOption& option : group.options) {
        m_engine.Log(AV_LOG_DEBUG, "Applying option %s (%s) with argument %s.\n", option.key.c_str(),
                     option.row->help, option.value.c_str());
        int ret = StoreOptionValue(optctx, option.row, option.key.c_str(), option.value.c_str());
        if (ret < 0)
            return ret;
    }
    m_engine.Log(AV_LOG_DEBUG, "Successfully parsed a group of options.\n");
    return 0;
}

// Handles the log level and report options ahead of the regular parse, so that messages from that
// parse already follow them.
void CFFCmdUtils::ApplyEarlyLogOptions(int argc, char** argv, const OptionEntry* table)
{
    int index = LocateOptionInArgs(argc, argv, table, "loglevel");
    if (index < 0)
        index = LocateOptionInArgs(argc, argv, table, "v");
    if (index >= 0 && index + 1 < argc && argv[index + 1])
        SetLogLevelOption(argv[index + 1]);

    const char* env = std::getenv("FFREPORT");
    // An FFREPORT variable that is set but empty is enough to open a report, then with the default
    // name.
    if (env || LocateOptionInArgs(argc, argv, table, "report") >= 0) {
        OpenReportFile(env);
        if (m_pReportFile) {
            std::fputs("Command line:\n", m_pReportFile);
            for (int i = 0; i < argc; ++i) {
                WriteQuotedArgument(m_pReportFile, argv[i]);
                std::fputc(i < argc - 1 ? ' ' : '\n', m_pReportFile);
            }
            std::fflush(m_pReportFile);
        }
    }
}

int CFFCmdUtils::SetLogLevelOption(const char* arg)
{
    for (const LogLevelName& entry : kLogLevelNames) {
        if (std::strcmp(entry.name, arg) == 0) {
            m_engine.SetLogLevel(entry.level);
            m_engine.SetRequestedLogLevel(entry.level);
            return 0;
        }
    }
    char* tail = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a valid number.
    errno = 0;
    long level = std::strtol(arg, &tail, 10);
    // Refuses an empty text, trailing characters and numbers beyond int, since long can be wider.
    // "32" passes and has the same effect as "info".
    if (*arg && !*tail && errno == 0 && level >= INT_MIN && level <= INT_MAX) {
        m_engine.SetLogLevel(static_cast<int>(level));
        m_engine.SetRequestedLogLevel(static_cast<int>(level));
        return 0;
    }
    m_engine.Log(AV_LOG_FATAL, "Invalid loglevel \"%s\". Possible levels are numbers or:\n", arg);
    for (const LogLevelName& entry : kLogLevelNames)
        m_engine.Log(AV_LOG_FATAL, "\"%s\"\n", entry.name);
    m_engine.FatalExit(1);
}

// Opens the report under a name built from a template, where %p is the program name and %t the
// local start time. A null env keeps the default template, and a report that is already open is
// left as it is.
int CFFCmdUtils::OpenReportFile(const char* env)
{
    if (m_pReportFile)
        return 0;
    const FFApi& api = m_engine.Api();
    std::string nameTemplate = "%p-%t.log";
    int pairs = 0;
    while (env && *env) {
        char* key = nullptr;
        char* value = nullptr;
        int ret = api.av_opt_get_key_value(&env, "=", ":", 0, &key, &value);
        if (ret < 0) {
            // A value without any key, such as "1", fails on the first pair. That is accepted
            // silently and the default name is used; an error after a good pair is logged.
            if (pairs)
                m_engine.Log(AV_LOG_ERROR, "Failed to parse FFREPORT environment variable: %s\n",
                             ErrorText(api, ret).c_str());
            break;
        }
        // The parser stops at the ':' between pairs, which has to be skipped before the next key.
        if (*env)
            ++env;
        ++pairs;
        if (std::strcmp(key, "file") == 0)
            nameTemplate = value;
        else
            m_engine.Log(AV_LOG_ERROR, "Unknown key '%s' in FFREPORT\n", key);
        // The library allocated both strings, so its own av_free must release them.
        api.av_free(key);
        api.av_free(value);
    }

    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    const std::string& programName = m_engine.Globals().programName;
    std::string fileName;
    // Builds the name one character at a time: "%%" yields a single "%", so "a%%b" becomes "a%b".
    for (size_t i = 0; i < nameTemplate.size(); ++i) {
        char c = nameTemplate[i];
        if (c != '%') {
            fileName += c;
            continue;
        }
        if (++i >= nameTemplate.size())
            break; // a final lone "%" ends the name
        switch (nameTemplate[i]) {
        case 'p':
            fileName += programName;
            break;
        case 't': {
            char stamp[32];
            // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
            std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
            fileName += stamp;
            break;
        }
        case '%':
            fileName += '%';
            break;
        default:
            break; // any other "%" pair is dropped
        }
    }

    std::string hostName = EngineFilePath(fileName.c_str());
    m_pReportFile = std::fopen(hostName.c_str(), "w");
    if (!m_pReportFile) {
        // Saved first because logging may itself change errno.
        int error = errno;
        m_engine.Log(AV_LOG_ERROR, "Failed to open report \"%s\": %s\n", fileName.c_str(), std::strerror(error));
        return AVERROR(error);
    }
    m_reportPath = hostName;
    m_engine.Log(AV_LOG_INFO,
                 "%s started on %04d-%02d-%02d at %02d:%02d:%02d\nReport written to \"%s\"\n",
                 programName.c_str(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                 local.tm_min, local.tm_sec, fileName.c_str());
    // Raises the level to at least verbose and keeps a higher one. The requested level is not
    // touched, so the two can differ from here on.
    m_engine.SetLogLevel(std::max(m_engine.LogLevel(), AV_LOG_VERBOSE));
    return 0;
}

// Does nothing without an open report, so callers need not check. Flushing after every text keeps
// the file complete if the process ends abruptly.
void CFFCmdUtils::WriteReport(const char* text)
{
    if (!m_pReportFile)
        return;
    std::fputs(text, m_pReportFile);
    std::fflush(m_pReportFile);
}

void CFFCmdUtils::CloseReportFile()
{
    if (m_pReportFile) {
        std::fclose(m_pReportFile);
        m_pReportFile = nullptr;
    }
}

// Passes on the library's answer: positive for a match, 0 for none, negative for an invalid
// specifier.
int CFFCmdUtils::MatchStreamSpecifier(AVFormatContext* s, AVStream* st, const char* spec)
{
    int ret = m_engine.Api().avformat_match_stream_specifier(s, st, spec);
    if (ret < 0)
        m_engine.Log(AV_LOG_ERROR, "Invalid stream specifier: %s.\n", spec);
    return ret;
}

// Builds a new dictionary holding the options that suit one stream, with specifiers and media
// letters removed. The source stays unchanged and the caller frees the result. Null can mean that
// nothing applied or that a specifier was invalid.
AVDictionary* CFFCmdUtils::SelectCodecOptions(AVDictionary* options, AVCodecID codecId, AVFormatContext* s,
                                              AVStream* st, const AVCodec* codec)
{
    const FFApi& api = m_engine.Api();
    AVDictionary* result = nullptr;
    // A context with an output format is being written, so encoder options are wanted; otherwise
    // decoder options are.
    const bool output = s->oformat != nullptr;
    int flags = output ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
    char prefix = 0;
    const AVClass* codecClass = api.avcodec_get_class();
    if (!codec)
        codec = output ? api.avcodec_find_encoder(codecId) : api.avcodec_find_decoder(codecId);
    switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        prefix = 'v';
        flags |= AV_OPT_FLAG_VIDEO_PARAM;
        break;
    case AVMEDIA_TYPE_AUDIO:
        prefix = 'a';
        flags |= AV_OPT_FLAG_AUDIO_PARAM;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        prefix = 's';
        flags |= AV_OPT_FLAG_SUBTITLE_PARAM;
        break;
    default:
        break;
    }
    const AVDictionaryEntry* entry = nullptr;
    // The empty key with AV_DICT_IGNORE_SUFFIX matches every entry, which makes this a walk
    // through the whole dictionary.
    while ((entry = api.av_dict_get(options, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        std::string key = entry->key;
        size_t colon = key.find(':');
        if (colon != std::string::npos) {
            int match = MatchStreamSpecifier(s, st, key.c_str() + colon + 1);
            if (match < 0) {
                api.av_dict_free(&result);
                return nullptr;
            }
            // For a video stream "b:a" is skipped here, while "b:v" matches and goes on as "b".
            if (match == 0)
                continue;
            key.resize(colon);
        }
        // Checks the options shared by all codecs, then the private ones of this codec if it was
        // found and has any.
        if (api.av_opt_find(&codecClass, key.c_str(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ) ||
            (codec && codec->priv_class &&
             api.av_opt_find(const_cast<AVClass**>(&codec->priv_class), key.c_str(), nullptr, flags,
                             AV_OPT_SEARCH_FAKE_OBJ))) {
            api.av_dict_set(&result, key.c_str(), entry->value, 0);
        } else if (prefix && key[0] == prefix &&
                   api.av_opt_find(&codecClass, key.c_str() + 1, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ)) {
            // "ab" on an audio stream ends up as "b"; on a video stream the letter does not match
            // and the entry is left out.
            api.av_dict_set(&result, key.c_str() + 1, entry->value, 0);
        }
    }
    return result;
}

// Entry i belongs to stream i and may be null. The caller owns the dictionaries and must free each
// one.
std::vector<AVDictionary*> CFFCmdUtils::MakeStreamInfoOptions(AVFormatContext* s, AVDictionary* codecOptions)
{
    std::vector<AVDictionary*> result;
    for (unsigned i = 0; i < s->nb_streams; ++i)
        result.push_back(SelectCodecOptions(codecOptions, s->streams[i]->codecpar->codec_id, s, s->streams[i],
                                            nullptr));
    return result;
}

void CFFCmdUtils::PrintErrorForFile(const char* fileName, int error)
{
    m_engine.Log(AV_LOG_ERROR, "%s: %s\n", fileName, ErrorText(m_engine.Api(), error).c_str());
}

int CFFCmdUtils::ReadWholeFileToBuffer(const char* fileName, std::vector<uint8_t>& buffer)
{
    std::string host = EngineFilePath(fileName);
    FILE* file = std::fopen(host.c_str(), "rb");
    if (!file) {
        int error = errno;
        m_engine.Log(AV_LOG_ERROR, "Cannot read file '%s': %s\n", fileName, std::strerror(error));
        return AVERROR(error);
    }
    ScopeExit closer([&] { std::fclose(file); });
    std::fseek(file, 0, SEEK_END);
    // The position after seeking to the end is the file size. Input without a position, such as a
    // pipe, gives a negative result.
    long size = std::ftell(file);
    if (size < 0) {
        int error = errno;
        m_engine.Log(AV_LOG_ERROR, "IO error: %s\n", std::strerror(error));
        return AVERROR(error);
    }
    std::fseek(file, 0, SEEK_SET);
    // One zero byte follows the content, so text can be read as a C string; the file length is
    // buffer.size() - 1.
    buffer.assign(static_cast<size_t>(size) + 1, 0);
    size_t read = std::fread(buffer.data(), 1, static_cast<size_t>(size), file);
    if (read < static_cast<size_t>(size)) {
        if (std::ferror(file)) {
            int error = errno;
            m_engine.Log(AV_LOG_ERROR, "Error while reading file '%s': %s\n", fileName, std::strerror(error));
            return AVERROR(error);
        }
        // Fewer bytes than measured without a read error means the file ended early, for example
        // because it shrank meanwhile.
        return AVERROR_EOF;
    }
    return 0;
}

// Returns an open file that the caller must close, and puts the name that was tried into path. A
// search that finds nothing returns null and clears path.
FILE* CFFCmdUtils::OpenPresetFile(std::string& path, const char* presetName, bool isPath, const char* codecName)
{
    if (isPath) {
        path = presetName;
        return std::fopen(EngineFilePath(presetName).c_str(), "r");
    }
    std::string programFolder;
    std::error_code error;
    // The overload with an error code does not throw; on failure programFolder stays empty and its
    // base is skipped below.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        programFolder = exe.parent_path().string() + "/ffpresets";
    // The bases are tried in this order and the first file that opens wins. They point into the
    // text of programFolder, so it must not change after this.
    struct Base {
        const char* value;
        const char* middle;
    } bases[] = {
        {std::getenv("FFMPEG_DATADIR"), ""},
        {std::getenv("HOME"), "/.ffmpeg"},
        {programFolder.empty() ? nullptr : programFolder.c_str(), ""},
    };
    for (const Base& base : bases) {
        if (!base.value)
            continue;
        // With the HOME base, preset "fast" and codec "libx264", this tries
        // ".ffmpeg/fast.ffpreset" under the home folder, then ".ffmpeg/libx264-fast.ffpreset",
        // before moving to the next base.
        path = std::string(base.value) + base.middle + "/" + presetName + ".ffpreset";
        if (FILE* file = std::fopen(path.c_str(), "r"))
            return file;
        if (codecName) {
            path = std::string(base.value) + base.middle + "/" + codecName + "-" + presetName + ".ffpreset";
            if (FILE* file = std::fopen(path.c_str(), "r"))
                return file;
        }
    }
    path.clear();
    return nullptr;
}

void WriteQuotedArgument(FILE* file, const char* arg)
{
    // An empty argument is not plain, so it is written as a visible pair of quotes instead of
    // vanishing.
    bool plain = *arg != 0;
    for (const char* p = arg; *p; ++p)
        plain = plain && IsPlainArgumentByte(static_cast<unsigned char>(*p));
    if (plain) {
        std::fputs(arg, file);
        return;
    }
    std::fputc('"', file);
    // Reading bytes as unsigned keeps 0xC3 positive, so it prints as \xc3. As a negative char it
    // would be widened to ffffffc3.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(arg); *p; ++p) {
        if (*p == '\\' || *p == '"' || *p == '$' || *p == '`')
            std::fprintf(file, "\\%c", *p);
        else if (*p < 0x20 || *p > 0x7E)
            std::fprintf(file, "\\x%02x", *p);
        else
            std::fputc(*p, file);
    }
    std::fputc('"', file);
}

// Shifts by a different amount on each side of zero: 2.5 becomes 3.0 and -2.5 becomes -2.9 before
// the conversion.
int64_t RoundFloatToInt(float x)
{
    return HeldInt<int64_t>(x >= 0 ? x + 0.5f : x - 0.4f);
}

// Adds 0.5 whatever the sign, so -2.6 becomes -2.1 here but about -3.0 in RoundFloatToInt; the two
// are not interchangeable for negative input.
int64_t RoundDoubleToInt(double x)
{
    return HeldInt<int64_t>(x + 0.5);
}

// The factor is 1 / ln 2: for 8, ln gives about 2.0794 and the product is 3, up to rounding.
double Log2(double x)
{
    return std::log(x) * 1.4426950408889634;
}

// One unit is a microsecond, the same unit that ParseTimeChecked returns.
AVRational TimeBaseMicros()
{
    return AVRational{1, 1000000};
}

// Seeking by 0 from the current position moves nothing and returns that position.
int64_t TellPosition(const FFApi& api, AVIOContext* io)
{
    return api.avio_seek(io, 0, SEEK_CUR);
}

// Points planes into buffer without copying, so the buffer must outlive them. Success returns the
// line size, not the total: 1024 stereo float samples with align 1 give 4096 when planar and 8192
// when interleaved. lineSize must not be null.
int FillSampleArrays(const FFApi& api, uint8_t** planes, int* lineSize, const uint8_t* buffer, int channels,
                     int samples, AVSampleFormat format, int align)
{
    int size = api.av_samples_get_buffer_size(nullptr, channels, samples, format, align);
    if (size < 0)
        return size;
    int ret = api.av_samples_fill_arrays(planes, lineSize, buffer, channels, samples, format, align);
    return ret < 0 ? ret : *lineSize;
}

// Allocates a single block for all channels. planes[0] is its start, so the caller releases
// everything by passing that pointer to av_free.
int AllocSampleBuffer(const FFApi& api, uint8_t** planes, int* lineSize, int channels, int samples,
                      AVSampleFormat format, int align)
{
    int size = api.av_samples_get_buffer_size(nullptr, channels, samples, format, align);
    if (size < 0)
        return size;
    auto* block = static_cast<uint8_t*>(api.av_malloc(static_cast<size_t>(size)));
    if (!block)
        return AVERROR(ENOMEM);
    int ret = FillSampleArrays(api, planes, lineSize, block, channels, samples, format, align);
    if (ret < 0) {
        // On failure the caller gets no usable pointer, so the block has to be freed here.
        api.av_free(block);
        return ret;
    }
    // av_malloc leaves the memory unset. Zeroing it would not suit every format, since silence in
    // unsigned 8-bit samples is 0x80.
    api.av_samples_set_silence(planes, 0, samples, channels, format);
    return 0;
}
