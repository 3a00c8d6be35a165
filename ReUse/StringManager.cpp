/*
 * Splits, searches, filters and converts byte strings, reads fonts, rectangles and points out of
 * delimited text, and looks up pinyin readings for Chinese characters. SplitString and
 * SplitStringToList share SplitWalk, which finds delimiters through FindWhole so that a match does
 * not begin inside a multi-byte character; the font, rectangle, point and initials functions build
 * on those two splitters. Encoding conversions pass through wide characters, size their output
 * before filling it, and hand the caller a buffer to release. The pinyin functions work on GB2312
 * codes and search one constant table sorted by code. No mutable state is kept between calls, but
 * the locale conversions depend on the C locale in force.
 */
#include "StringManager.h"

#include "Platform/Kernel/HeldInt.h"
#include "Platform/Kernel/WinText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsContinuationByte(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// Whether pos starts a character of the UTF-8 text (the end counts too).
// Stray bytes of broken sequences count as characters of their own.
bool IsCharBoundary(const char* text, size_t pos)
{
    // The terminator is not a continuation byte, so pos equal to the length passes here; text has
    // to be terminated for that read.
    if (pos == 0 || !IsContinuationByte(static_cast<unsigned char>(text[pos])))
        return true;
    // A UTF-8 character has at most four bytes, so its first byte is at most three back. For the
    // bytes C3 A9 and pos 1, the byte at 0 starts a character and CharNextA moves from it to 2,
    // which is past pos, so pos lies inside that character.
    for (size_t back = 1; back <= 3 && back <= pos; ++back) {
        size_t start = pos - back;
        if (!IsContinuationByte(static_cast<unsigned char>(text[start])))
            return static_cast<size_t>(CharNextA(text + start) - text) <= pos;
    }
    // Only continuation bytes were found before pos, so no character can reach over it and the
    // byte stands alone.
    return true;
}

// The first occurrence of needle at or after from that starts on a
// character boundary, or npos.
size_t FindWhole(const std::string& text, const std::string& needle, size_t from)
{
    // After a hit inside a character the search resumes one byte further, not one needle further,
    // so a whole match overlapping the rejected one is still found. An empty needle is found at
    // from itself, if from is a boundary.
    for (size_t pos = text.find(needle, from); pos != std::string::npos; pos = text.find(needle, pos + 1)) {
        if (IsCharBoundary(text.c_str(), pos))
            return pos;
    }
    return std::string::npos;
}

// The shared splitting walk; emit receives each part in order.
template <class Emit>
void SplitWalk(const CString& text, const CString& delimiter, int limit, const CString& placeholder,
               bool trailingPlaceholder, Emit emit)
{
    // An empty delimiter would be found at pos again and again without moving it, so the loop
    // below would not end. Empty text gives no parts at all, not even a placeholder.
    if (text.IsEmpty() || delimiter.IsEmpty())
        return;
    // A limit of 1 passes the text through uncut, delimiters included.
    if (limit == 1) {
        emit(text);
        return;
    }
    const std::string& s = text.str();
    const std::string& d = delimiter.str();
    size_t pos = 0;
    int handled = 0;
    for (;;) {
        // A limit above 1 ends the walk after limit - 1 delimiters, and what follows them is not
        // emitted: "a,b,c,d" with limit 3 gives "a" and "b". Zero or a negative limit means no
        // limit.
        if (limit > 1 && handled == limit - 1)
            return;
        size_t found = FindWhole(s, d, pos);
        if (found == std::string::npos)
            break;
        // Two delimiters in a row, or one at the very start, leave an empty field. The placeholder
        // stands in for it, so later fields keep their positions.
        emit(found == pos ? placeholder : CString(s.substr(pos, found - pos)));
        ++handled;
        pos = found + d.size();
    }
    // The text after the last delimiter has no delimiter to close it and is emitted here. If the
    // text ends in a delimiter, trailingPlaceholder decides: "a,b," gives three parts with it and
    // two without.
    if (pos < s.size())
        emit(CString(s.substr(pos)));
    else if (trailingPlaceholder)
        emit(placeholder);
}

// Changes ASCII letters only and leaves bytes of multi-byte characters alone, so length and byte
// offsets stay the same as in the input.
std::string LowerAscii(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The UTF-8 character at the start of text, as its bytes.
std::string FirstChar(const char* text) { return std::string(text, CharNextA(text) - text); }

// The UTF-16 length of a terminated text, or the given one.
size_t WideLength(LPCWSTR text, int length)
{
    // A given length is taken as it is, so the text then needs no terminator; a negative one asks
    // for a scan up to the terminator.
    if (length >= 0)
        return static_cast<size_t>(length);
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Zero-filled buffer of units + 2 elements (terminator and one spare).
template <class Unit>
Unit* ZeroAlloc(size_t units)
{
    // The memory comes from calloc, so it must be released with free and not with delete[].
    // Callers fill at most the first units elements and rely on the zero fill for termination.
    return static_cast<Unit*>(std::calloc(units + 2, sizeof(Unit)));
}

// Converts in two calls, the first with no output to learn the size and the second to fill the
// buffer. Null text or a failed conversion returns null, while empty text returns an allocated
// empty string; the caller frees the result.
WCHAR* MultiByteToWideAlloc(UINT codePage, LPCSTR text, int length)
{
    if (!text)
        return nullptr;
    size_t bytes = length >= 0 ? static_cast<size_t>(length) : std::strlen(text);
    // The API takes its length as an int, so anything larger must be refused before the cast.
    if (bytes > 0x7FFFFFFF)
        return nullptr;
    // MultiByteToWideChar reports failure for a length of 0, so empty text skips the call and
    // counts as 0 units. With an explicit length the API adds no terminator; the zeroed buffer
    // supplies it.
    int units = bytes ? MultiByteToWideChar(codePage, 0, text, static_cast<int>(bytes), nullptr, 0) : 0;
    if (bytes && units <= 0)
        return nullptr;
    WCHAR* result = ZeroAlloc<WCHAR>(units);
    if (result && units)
        MultiByteToWideChar(codePage, 0, text, static_cast<int>(bytes), result, units);
    return result;
}

// Mirror of MultiByteToWideAlloc with the same results for null, empty and failing input. The size
// asked for first is in bytes, since one UTF-16 unit may need several.
char* WideToMultiByteAlloc(UINT codePage, LPCWSTR text, int length)
{
    if (!text)
        return nullptr;
    size_t units = WideLength(text, length);
    if (units > 0x7FFFFFFF)
        return nullptr;
    int bytes = units ? WideCharToMultiByte(codePage, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr)
                      : 0;
    if (units && bytes <= 0)
        return nullptr;
    char* result = ZeroAlloc<char>(bytes);
    if (result && bytes)
        WideCharToMultiByte(codePage, 0, text, static_cast<int>(units), result, bytes, nullptr, nullptr);
    return result;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes digit pairs, high digit first, into digitCount / 2 bytes, and returns 0 or -1. Bytes
// decoded before a bad digit stay in out, so after a -1 its contents are partly overwritten.
int ReadHex(const char* hex, BYTE* out, int digitCount)
{
    if (!hex || !out)
        return -1;
    // An unpaired last digit is ignored: a digitCount of 5 reads two pairs. A terminator inside
    // the range is not a hex digit and ends the loop with -1 before anything beyond it is read.
    for (int i = 0; i + 1 < digitCount; i += 2) {
        int high = HexDigitValue(hex[i]);
        if (high < 0)
            return -1;
        int low = HexDigitValue(hex[i + 1]);
        if (low < 0)
            return -1;
        // "1F" gives 1 * 16 + 15 = 31.
        out[i / 2] = static_cast<BYTE>(high * 16 + low);
    }
    return 0;
}

// The pinyin table: the first GB2312 code (minus 65536) of every syllable,
// in the pinyin order of the GB2312 level-1 characters.
struct PinyinEntry {
    int32_t firstCode;
    // Room for the longest syllables, such as "zhuang", which have six letters, plus the
    // terminator.
    char syllable[7];
};

// Must stay in ascending order of firstCode, because GetPinyin takes each syllable's range to end
// where the next entry begins. The first entry is 0xB0A1: 45217 - 65536 = -20319.
constexpr PinyinEntry kPinyinTable[] = {
    {-20319, "a"}, {-20317, "ai"}, {-20304, "an"}, {-20295, "ang"}, {-20292, "ao"}, {-20283, "ba"},
    {-20265, "bai"}, {-20257, "ban"}, {-20242, "bang"}, {-20230, "bao"}, {-20051, "bei"}, {-20036, "ben"},
    {-20032, "beng"}, {-20026, "bi"}, {-20002, "bian"}, {-19990, "biao"}, {-19986, "bie"}, {-19982, "bin"},
    {-19976, "bing"}, {-19805, "bo"}, {-19786, "bu"}, {-19775, "ca"}, {-19774, "cai"}, {-19763, "can"},
    {-19756, "cang"}, {-19751, "cao"}, {-19746, "ce"}, {-19741, "ceng"}, {-19739, "cha"}, {-19728, "chai"},
    {-19725, "chan"}, {-19715, "chang"}, {-19540, "chao"}, {-19531, "che"}, {-19525, "chen"},
    {-19515, "cheng"}, {-19500, "chi"}, {-19484, "chong"}, {-19479, "chou"}, {-19467, "chu"},
    {-19289, "chuai"}, {-19288, "chuan"}, {-19281, "chuang"}, {-19275, "chui"}, {-19270, "chun"},
    {-19263, "chuo"}, {-19261, "ci"}, {-19249, "cong"}, {-19243, "cou"}, {-19242, "cu"}, {-19238, "cuan"},
    {-19235, "cui"}, {-19227, "cun"}, {-19224, "cuo"}, {-19218, "da"}, {-19212, "dai"}, {-19038, "dan"},
    {-19023, "dang"}, {-19018, "dao"}, {-19006, "de"}, {-19003, "deng"}, {-18996, "di"}, {-18977, "dian"},
    {-18961, "diao"}, {-18952, "die"}, {-18783, "ding"}, {-18774, "diu"}, {-18773, "dong"}, {-18763, "dou"},
    {-18755, "du"}, {-18741, "duan"}, {-18735, "dui"}, {-18731, "dun"}, {-18722, "duo"}, {-18710, "e"},
    {-18697, "en"}, {-18696, "er"}, {-18526, "fa"}, {-18518, "fan"}, {-18501, "fang"}, {-18490, "fei"},
    {-18478, "fen"}, {-18463, "feng"}, {-18448, "fo"}, {-18447, "fou"}, {-18446, "fu"}, {-18239, "ga"},
    {-18237, "gai"}, {-18231, "gan"}, {-18220, "gang"}, {-18211, "gao"}, {-18201, "ge"}, {-18184, "gei"},
    {-18183, "gen"}, {-18181, "geng"}, {-18012, "gong"}, {-17997, "gou"}, {-17988, "gu"}, {-17970, "gua"},
    {-17964, "guai"}, {-17961, "guan"}, {-17950, "guang"}, {-17947, "gui"}, {-17931, "gun"}, {-17928, "guo"},
    {-17922, "ha"}, {-17759, "hai"}, {-17752, "han"}, {-17733, "hang"}, {-17730, "hao"}, {-17721, "he"},
    {-17703, "hei"}, {-17701, "hen"}, {-17697, "heng"}, {-17692, "hong"}, {-17683, "hou"}, {-17676, "hu"},
    {-17496, "hua"}, {-17487, "huai"}, {-17482, "huan"}, {-17468, "huang"}, {-17454, "hui"}, {-17433, "hun"},
    {-17427, "huo"}, {-17417, "ji"}, {-17202, "jia"}, {-17185, "jian"}, {-16983, "jiang"}, {-16970, "jiao"},
    {-16942, "jie"}, {-16915, "jin"}, {-16733, "jing"}, {-16708, "jiong"}, {-16706, "jiu"}, {-16689, "ju"},
    {-16664, "juan"}, {-16657, "jue"}, {-16647, "jun"}, {-16474, "ka"}, {-16470, "kai"}, {-16465, "kan"},
    {-16459, "kang"}, {-16452, "kao"}, {-16448, "ke"}, {-16433, "ken"}, {-16429, "keng"}, {-16427, "kong"},
    {-16423, "kou"}, {-16419, "ku"}, {-16412, "kua"}, {-16407, "kuai"}, {-16403, "kuan"}, {-16401, "kuang"},
    {-16393, "kui"}, {-16220, "kun"}, {-16216, "kuo"}, {-16212, "la"}, {-16205, "lai"}, {-16202, "lan"},
    {-16187, "lang"}, {-16180, "lao"}, {-16171, "le"}, {-16169, "lei"}, {-16158, "leng"}, {-16155, "li"},
    {-15959, "lia"}, {-15958, "lian"}, {-15944, "liang"}, {-15933, "liao"}, {-15920, "lie"}, {-15915, "lin"},
    {-15903, "ling"}, {-15889, "liu"}, {-15878, "long"}, {-15707, "lou"}, {-15701, "lu"}, {-15681, "lv"},
    {-15667, "luan"}, {-15661, "lue"}, {-15659, "lun"}, {-15652, "luo"}, {-15640, "ma"}, {-15631, "mai"},
    {-15625, "man"}, {-15454, "mang"}, {-15448, "mao"}, {-15436, "me"}, {-15435, "mei"}, {-15419, "men"},
    {-15416, "meng"}, {-15408, "mi"}, {-15394, "mian"}, {-15385, "miao"}, {-15377, "mie"}, {-15375, "min"},
    {-15369, "ming"}, {-15363, "miu"}, {-15362, "mo"}, {-15183, "mou"}, {-15180, "mu"}, {-15165, "na"},
    {-15158, "nai"}, {-15153, "nan"}, {-15150, "nang"}, {-15149, "nao"}, {-15144, "ne"}, {-15143, "nei"},
    {-15141, "nen"}, {-15140, "neng"}, {-15139, "ni"}, {-15128, "nian"}, {-15121, "niang"}, {-15119, "niao"},
    {-15117, "nie"}, {-15110, "nin"}, {-15109, "ning"}, {-14941, "niu"}, {-14937, "nong"}, {-14933, "nu"},
    {-14930, "nv"}, {-14929, "nuan"}, {-14928, "nue"}, {-14926, "nuo"}, {-14922, "o"}, {-14921, "ou"},
    {-14914, "pa"}, {-14908, "pai"}, {-14902, "pan"}, {-14894, "pang"}, {-14889, "pao"}, {-14882, "pei"},
    {-14873, "pen"}, {-14871, "peng"}, {-14857, "pi"}, {-14678, "pian"}, {-14674, "piao"}, {-14670, "pie"},
    {-14668, "pin"}, {-14663, "ping"}, {-14654, "po"}, {-14645, "pu"}, {-14630, "qi"}, {-14594, "qia"},
    {-14429, "qian"}, {-14407, "qiang"}, {-14399, "qiao"}, {-14384, "qie"}, {-14379, "qin"}, {-14368, "qing"},
    {-14355, "qiong"}, {-14353, "qiu"}, {-14345, "qu"}, {-14170, "quan"}, {-14159, "que"}, {-14151, "qun"},
    {-14149, "ran"}, {-14145, "rang"}, {-14140, "rao"}, {-14137, "re"}, {-14135, "ren"}, {-14125, "reng"},
    {-14123, "ri"}, {-14122, "rong"}, {-14112, "rou"}, {-14109, "ru"}, {-14099, "ruan"}, {-14097, "rui"},
    {-14094, "run"}, {-14092, "ruo"}, {-14090, "sa"}, {-14087, "sai"}, {-14083, "san"}, {-13917, "sang"},
    {-13914, "sao"}, {-13910, "se"}, {-13907, "sen"}, {-13906, "seng"}, {-13905, "sha"}, {-13896, "shai"},
    {-13894, "shan"}, {-13878, "shang"}, {-13870, "shao"}, {-13859, "she"}, {-13847, "shen"},
    {-13831, "sheng"}, {-13658, "shi"}, {-13611, "shou"}, {-13601, "shu"}, {-13406, "shua"},
    {-13404, "shuai"}, {-13400, "shuan"}, {-13398, "shuang"}, {-13395, "shui"}, {-13391, "shun"},
    {-13387, "shuo"}, {-13383, "si"}, {-13367, "song"}, {-13359, "sou"}, {-13355, "su"}, {-13343, "suan"},
    {-13340, "sui"}, {-13329, "sun"}, {-13326, "suo"}, {-13318, "ta"}, {-13147, "tai"}, {-13138, "tan"},
    {-13120, "tang"}, {-13107, "tao"}, {-13096, "te"}, {-13095, "teng"}, {-13091, "ti"}, {-13076, "tian"},
    {-13068, "tiao"}, {-13063, "tie"}, {-13060, "ting"}, {-12888, "tong"}, {-12875, "tou"}, {-12871, "tu"},
    {-12860, "tuan"}, {-12858, "tui"}, {-12852, "tun"}, {-12849, "tuo"}, {-12838, "wa"}, {-12831, "wai"},
    {-12829, "wan"}, {-12812, "wang"}, {-12802, "wei"}, {-12607, "wen"}, {-12597, "weng"}, {-12594, "wo"},
    {-12585, "wu"}, {-12556, "xi"}, {-12359, "xia"}, {-12346, "xian"}, {-12320, "xiang"}, {-12300, "xiao"},
    {-12120, "xie"}, {-12099, "xin"}, {-12089, "xing"}, {-12074, "xiong"}, {-12067, "xiu"}, {-12058, "xu"},
    {-12039, "xuan"}, {-11867, "xue"}, {-11861, "xun"}, {-11847, "ya"}, {-11831, "yan"}, {-11798, "yang"},
    {-11781, "yao"}, {-11604, "ye"}, {-11589, "yi"}, {-11536, "yin"}, {-11358, "ying"}, {-11340, "yo"},
    {-11339, "yong"}, {-11324, "you"}, {-11304, "yu"}, {-11097, "yuan"}, {-11077, "yue"}, {-11067, "yun"},
    {-11055, "za"}, {-11052, "zai"}, {-11045, "zan"}, {-11041, "zang"}, {-11038, "zao"}, {-11024, "ze"},
    {-11020, "zei"}, {-11019, "zen"}, {-11018, "zeng"}, {-11014, "zha"}, {-10838, "zhai"}, {-10832, "zhan"},
    {-10815, "zhang"}, {-10800, "zhao"}, {-10790, "zhe"}, {-10780, "zhen"}, {-10764, "zheng"},
    {-10587, "zhi"}, {-10544, "zhong"}, {-10533, "zhou"}, {-10519, "zhu"}, {-10331, "zhua"},
    {-10329, "zhuai"}, {-10328, "zhuan"}, {-10322, "zhuang"}, {-10315, "zhui"}, {-10309, "zhun"},
    {-10307, "zhuo"}, {-10296, "zi"}, {-10281, "zong"}, {-10274, "zou"}, {-10270, "zu"}, {-10262, "zuan"},
    {-10260, "zui"}, {-10256, "zun"}, {-10254, "zuo"},
};
static_assert(sizeof kPinyinTable / sizeof kPinyinTable[0] == 396, "one entry per syllable");

constexpr int kPinyinCount = sizeof kPinyinTable / sizeof kPinyinTable[0];
// The last level-1 character; the level-2 characters after it are ordered
// by radical, not by reading, so the table says nothing about them.
constexpr int kLastLevel1Code = 0xD7F9 - 65536;

} // namespace

// Appends to target without clearing it. A delimiter at the end of the text adds a final
// placeholder, so ParseLogFont and others that address fields by index see a trailing empty field
// as well.
void SplitString(const CString& text, const CString& delimiter, CStringArray& target, int limit,
                 const CString& placeholder)
{
    SplitWalk(text, delimiter, limit, placeholder, true, [&](const CString& part) { target.Add(part); });
}

// Differs from SplitString in the trailing case: a delimiter at the end adds nothing, while empty
// fields elsewhere still give the placeholder.
void SplitStringToList(const CString& text, const CString& delimiter, CStringList& target, int limit,
                       const CString& placeholder)
{
    SplitWalk(text, delimiter, limit, placeholder, false, [&](const CString& part) { target.AddTail(part); });
}

// Treats each character of delimiters as a delimiter of its own, where SplitString matches the
// whole string. Both strings are walked a character at a time, so multi-byte delimiters work too.
void SplitStringAnyOf(const CString& text, const CString& delimiters, CStringList& target, BOOL skipEmpty,
                      const CString& placeholder)
{
    if (text.IsEmpty() || delimiters.IsEmpty())
        return;
    std::vector<std::string> set;
    for (const char* p = delimiters; *p; p = CharNextA(p))
        set.push_back(FirstChar(p));
    // The first delimiter closes the last field too.
    std::string copy = text.str() + set.front();
    size_t fieldStart = 0;
    for (const char* p = copy.c_str(); *p; p = CharNextA(p)) {
        if (std::find(set.begin(), set.end(), FirstChar(p)) == set.end())
            continue;
        size_t at = p - copy.c_str();
        // An empty field is dropped if skipEmpty is set and otherwise becomes the placeholder.
        if (at > fieldStart)
            target.AddTail(CString(copy.substr(fieldStart, at - fieldStart)));
        else if (!skipEmpty)
            target.AddTail(placeholder);
        // The delimiter may be several bytes long, so the next field starts after the whole
        // character.
        fieldStart = CharNextA(p) - copy.c_str();
    }
}

// Keeps only ASCII letters or only ASCII digits and changes text in place. Bytes of multi-byte
// characters fit neither range and are dropped, and any other filterKind leaves the text empty.
void FilterChars(CString& text, int filterKind)
{
    std::string kept;
    for (char c : text.str()) {
        char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if ((filterKind == FILTER_LETTERS && upper >= 'A' && upper <= 'Z') ||
            (filterKind == FILTER_DIGITS && c >= '0' && c <= '9'))
            kept += c;
    }
    text = CString(kept);
    text.Trim();
}

// Splits first and filters each field afterwards, so the delimiter may be a character the filter
// would remove. Fields left empty are not added, and positions in target therefore need not match
// field positions in text.
void SplitStringFiltered(LPCTSTR text, const CString& delimiter, int filterKind, CStringArray& target)
{
    CString copy(text);
    copy.Trim();
    CStringArray parts;
    SplitString(copy, delimiter, parts);
    for (CString& part : parts) {
        part.Trim();
        FilterChars(part, filterKind);
        if (!part.IsEmpty())
            target.Add(part);
    }
}

// Returns the index of the first matching element, or -1. The exact mode compares whole elements
// without regard to case; the other looks for text inside an element, folding ASCII letters only.
// An empty text in that second mode matches the first element.
int FindStringInArray(const CStringArray& array, const CString& text, BOOL exact)
{
    std::string lowerText = LowerAscii(text.str());
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        const CString& element = array[i];
        if (exact ? element.CompareNoCase(text) == 0
                  : FindWhole(LowerAscii(element.str()), lowerText, 0) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

int IndexOfString(const CStringArray& array, const CString& text)
{
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        if (array[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

int IndexOfValue(const CUIntArray& array, UINT value)
{
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        if (array[i] == value)
            return static_cast<int>(i);
    }
    return -1;
}

int IndexOfInt(const int* values, int count, int key)
{
    // A null array counts as empty, because values is tested before any element is read.
    for (int i = 0; values && i < count; ++i) {
        if (values[i] == key)
            return i;
    }
    return -1;
}

// Returns a byte index counted from the beginning of text, not from start. A start at or past the
// end gives -1, so an empty text gives -1 even for an empty sub.
int FindFrom(const char* text, const char* sub, int start)
{
    if (!text || !sub || start < 0 || static_cast<size_t>(start) >= std::strlen(text))
        return -1;
    size_t found = FindWhole(text, sub, start);
    return found == std::string::npos ? -1 : static_cast<int>(found);
}

// Compares pattern with text from *position on. A full match returns null and sets *position to
// -1. A mismatch returns the place where it occurred and stores its offset: "abcd" with "bx" from
// 1 gives 2. Arguments that fail the first check return text and leave *position as it was.
const char* MatchAt(const char* text, const char* pattern, int* position)
{
    if (!text || !pattern || !position || *position < 0 || static_cast<size_t>(*position) > std::strlen(text))
        return text;
    const char* t = text + *position;
    const char* p = pattern;
    while (*p) {
        const char* nextT = CharNextA(t);
        const char* nextP = CharNextA(p);
        // Whole characters are compared, so a mismatch is reported at the start of a character. At
        // the end of the text CharNextA does not advance, the lengths differ, and the loop stops
        // before reading past the terminator.
        if (nextT - t != nextP - p || std::memcmp(t, p, nextP - p) != 0) {
            *position = static_cast<int>(t - text);
            return t;
        }
        t = nextT;
        p = nextP;
    }
    *position = -1;
    return nullptr;
}

// Writes thirteen numbers and then the face name, in the order ParseLogFont reads them back; the
// two must change together. A null font or a blank face name gives an empty string.
CString FormatLogFont(const LOGFONT* font)
{
    if (!font)
        return CString();
    // A face name may fill the whole array without a terminator, so the read is bounded by
    // LF_FACESIZE.
    CString face(std::string(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE)));
    face.Trim();
    if (face.IsEmpty())
        return CString();
    CString text;
    text.Format("%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%s", font->lfHeight, font->lfWidth, font->lfEscapement,
                font->lfOrientation, font->lfWeight, font->lfItalic, font->lfUnderline, font->lfStrikeOut,
                font->lfCharSet, font->lfOutPrecision, font->lfClipPrecision, font->lfQuality,
                font->lfPitchAndFamily, face.GetString());
    return text;
}

void ParseLogFont(const CString& text, LOGFONT* font)
{
    CString trimmed = text;
    trimmed.Trim();
    if (!font || trimmed.IsEmpty())
        return;
    CStringArray parts;
    SplitString(trimmed, ",", parts);
    // Checked before the first assignment, so a text with too few fields leaves the font
    // untouched.
    if (parts.GetSize() < 14)
        return;
    auto field = [&](int i) { return std::atoi(parts[i]); };
    font->lfHeight = field(0);
    font->lfWidth = field(1);
    font->lfEscapement = field(2);
    font->lfOrientation = field(3);
    font->lfWeight = field(4);
    font->lfItalic = static_cast<BYTE>(field(5));
    font->lfUnderline = static_cast<BYTE>(field(6));
    font->lfStrikeOut = static_cast<BYTE>(field(7));
    font->lfCharSet = static_cast<BYTE>(field(8));
    font->lfOutPrecision = static_cast<BYTE>(field(9));
    font->lfClipPrecision = static_cast<BYTE>(field(10));
    font->lfQuality = static_cast<BYTE>(field(11));
    font->lfPitchAndFamily = static_cast<BYTE>(field(12));
    // The copy below adds no terminator; this clearing provides it and removes the rest of any
    // longer previous name.
    std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
    CString face = parts[13];
    face.Trim();
    // Whole characters only, leaving room for the terminator.
    const char* start = face;
    const char* end = start;
    // Advances only while the next whole character ends below LF_FACESIZE. With 32 bytes, eleven
    // three-byte characters are cut to ten, or 30 bytes, since the eleventh would end at 33.
    for (const char* next = CharNextA(end); *end && next - start < LF_FACESIZE; next = CharNextA(end))
        end = next;
    std::memcpy(font->lfFaceName, start, end - start);
}

// Reads optional white space, a sign and digits, and stops at the first other character, so "12.7"
// gives 12. Null text or no digits gives 0, and values beyond the range of int are held at its
// ends.
int LeadingInteger(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Held one past INT_MAX, so that INT_MIN itself reads whole.
    int64_t value = 0;
    // Holding the value at every step keeps the multiplication inside 64 bits however many digits
    // follow.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(INT_MAX) + 1);
    return static_cast<int>(std::clamp<int64_t>(negative ? -value : value, INT_MIN, INT_MAX));
}

// Reads x, y, width and height given against a refWidth by refHeight area and scales them into
// target. With "10,20,30,40", a reference of 100 by 100 and a target of (0, 0, 200, 100), the
// result is (20, 20, 80, 60).
void ScaleRectFromText(const CString& text, const CString& delimiter, int refWidth, int refHeight, CRect target,
                       CRect* result)
{
    CStringArray parts;
    SplitString(text, delimiter, parts);
    // A zero reference would be divided by below. On any of these conditions the result keeps its
    // former value.
    if (!result || parts.GetSize() < 4 || refWidth == 0 || refHeight == 0)
        return;
    // x, y and height are whole numbers read as atoi reads them (a fraction,
    // an exponent or an "x" ends them); the width is read as atof reads it
    // and cut toward zero. Every field is held to what a page can use (a
    // NaN width counts as 0), and each edge likewise: no step overflows.
    static constexpr int64_t kFieldLimit = 1 << 20;
    static constexpr int64_t kEdgeLimit = int64_t(1) << 29;
    auto field = [&parts](int i) {
        return std::clamp<int64_t>(LeadingInteger(parts[i].GetString()), -kFieldLimit, kFieldLimit);
    };
    auto decimalField = [&parts](int i) {
        const double value = std::atof(parts[i].GetString());
        // A NaN passes through clamp unchanged, and converting it to an integer is undefined, so
        // it is caught first.
        if (std::isnan(value))
            return int64_t(0);
        return static_cast<int64_t>(std::clamp(std::trunc(value), double(-kFieldLimit), double(kFieldLimit)));
    };
    auto scale = [](int64_t value, int64_t size, int64_t reference) {
        // Multiplying before dividing keeps the fraction: 10 * 200 / 100 is 20. A field of at most
        // 2^20 times a side below 2^32 stays under 2^52, well inside 64 bits.
        return std::clamp(value * size / reference, -kEdgeLimit, kEdgeLimit);
    };
    auto edge = [](int64_t value) { return static_cast<LONG>(std::clamp(value, -kEdgeLimit, kEdgeLimit)); };
    // Widened before subtracting, because the difference of two extreme LONG values does not fit
    // in a LONG.
    const int64_t width = int64_t(target.right) - target.left, height = int64_t(target.bottom) - target.top;
    const int64_t x = scale(field(0), width, refWidth) + target.left;
    const int64_t y = scale(field(1), height, refHeight) + target.top;
    const int64_t w = scale(decimalField(2), width, refWidth);
    const int64_t h = scale(field(3), height, refHeight);
    result->SetRect(edge(x), edge(y), edge(x + w), edge(y + h));
}

// Reads alternating x and y values into a new array and adds the offsets. The caller owns the
// array and releases it with delete[]. Unless an output pointer is null, both outputs are reset
// first, so a text without a pair leaves null and 0.
void ParseNumberPairs(const CString& text, const CString& separator, int xOffset, int yOffset, POINT** points,
                      int* count)
{
    if (!points || !count)
        return;
    *points = nullptr;
    *count = 0;
    CStringArray fields;
    SplitString(text, separator, fields);
    std::vector<CString> values;
    // Fields that trim to nothing are removed before pairing, so a gap shifts the values after it
    // into earlier pairs.
    for (CString& field : fields) {
        field.Trim();
        if (!field.IsEmpty())
            values.push_back(field);
    }
    // Room for length/3 points: every pair takes at least three characters.
    size_t capacity = std::min<size_t>(text.GetLength() / 3, values.size() / 2);
    if (capacity == 0)
        return;
    // Each number cut toward zero, then moved; both held to LONG's range.
    const auto coordinate = [](const CString& value, int offset) {
        // The offset is added in double, where the sum cannot overflow, and only then held to the
        // range again.
        return HeldInt<LONG>(static_cast<double>(HeldInt<LONG>(std::atof(value))) + offset);
    };
    POINT* result = new POINT[capacity];
    for (size_t i = 0; i < capacity; ++i) {
        result[i].x = coordinate(values[2 * i], xOffset);
        result[i].y = coordinate(values[2 * i + 1], yOffset);
    }
    *points = result;
    *count = static_cast<int>(capacity);
}

// Allocates with new[], so the result must be released with delete[], unlike that of
// AnsiToWideAlloc, which needs free.
WCHAR* AnsiToWide(LPCSTR text)
{
    if (!text)
        return nullptr;
    // The length of -1 makes the API count and convert the terminator as well, so units already
    // has room for it and empty text gives 1.
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 0)
        return nullptr;
    WCHAR* result = new WCHAR[units];
    MultiByteToWideChar(CP_ACP, 0, text, -1, result, units);
    return result;
}

WCHAR* AnsiToWideAlloc(LPCSTR text, int length) { return MultiByteToWideAlloc(CP_ACP, text, length); }
char* WideToAnsiAlloc(LPCWSTR text, int length) { return WideToMultiByteAlloc(CP_ACP, text, length); }
WCHAR* Utf8ToWideAlloc(LPCSTR text, int length) { return MultiByteToWideAlloc(CP_UTF8, text, length); }
char* WideToUtf8Alloc(LPCWSTR text, int length) { return WideToMultiByteAlloc(CP_UTF8, text, length); }

// Converts to the multi-byte encoding of the current C locale. Unlike the code page functions it
// returns null for empty text as well as for text the locale cannot represent. The caller frees
// the result.
char* WideToLocaleAlloc(LPCWSTR text)
{
    if (!text)
        return nullptr;
    // UTF-16 to the run time's wide characters (UTF-32 here), then wcstombs.
    std::wstring wide;
    size_t n = WideLength(text, -1);
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        // Joins a surrogate pair and steps over its second half. D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600. A surrogate without its partner becomes U+FFFD below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        wide += static_cast<wchar_t>(cp);
    }
    size_t bytes = std::wcstombs(nullptr, wide.c_str(), 0);
    if (bytes == 0 || bytes == static_cast<size_t>(-1))
        return nullptr;
    char* result = ZeroAlloc<char>(bytes);
    // The extra byte lets wcstombs write its terminator, which fits because ZeroAlloc reserves two
    // elements beyond bytes.
    if (result)
        std::wcstombs(result, wide.c_str(), bytes + 1);
    return result;
}

// The way back from WideToLocaleAlloc, with the same null result for empty text or bytes that are
// invalid in the current locale. The caller frees the result.
WCHAR* LocaleToWideAlloc(LPCSTR text)
{
    if (!text)
        return nullptr;
    size_t count = std::mbstowcs(nullptr, text, 0);
    if (count == 0 || count == static_cast<size_t>(-1))
        return nullptr;
    std::wstring wide(count, L'\0');
    std::mbstowcs(wide.data(), text, count + 1);
    std::u16string units;
    for (wchar_t c : wide) {
        char32_t cp = static_cast<char32_t>(c);
        if (cp >= 0x10000) {
            // Code points above 0xFFFF need two UTF-16 units: 0x1F600 less 0x10000 is 0xF600,
            // whose upper bits give D83D and whose lower ten bits give DE00.
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    WCHAR* result = ZeroAlloc<WCHAR>(units.size());
    if (result)
        std::memcpy(result, units.data(), units.size() * sizeof(WCHAR));
    return result;
}

// Goes through UTF-16. If the first step returns null, the second returns null for it and free
// accepts it, so no separate check is needed. The caller frees the result.
char* AnsiToUtf8(LPCSTR text)
{
    WCHAR* wide = AnsiToWideAlloc(text);
    char* result = WideToUtf8Alloc(wide);
    std::free(wide);
    return result;
}

char* Utf8ToAnsi(LPCSTR text)
{
    WCHAR* wide = Utf8ToWideAlloc(text);
    char* result = WideToAnsiAlloc(wide);
    std::free(wide);
    return result;
}

void BinToHex(const BYTE* bytes, char* out, BYTE count) { BytesToHex(bytes, out, count); }

// Writes two upper-case digits per byte and a terminator, so out needs 2 * count + 1 characters.
// Null bytes or a count of 0 or less leaves an empty string.
void BytesToHex(const BYTE* bytes, char* out, int count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    if (!out)
        return;
    int i = 0;
    for (; bytes && i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    out[2 * i] = '\0';
}

// Adds a zero byte after the decoded data, so out needs digitCount / 2 + 1 bytes. HexToBytes
// writes no such byte and takes an int count, where this one stops at 255 digits.
int HexToBin(const char* hex, BYTE* out, BYTE digitCount)
{
    if (ReadHex(hex, out, digitCount) != 0)
        return -1;
    out[digitCount / 2] = 0;
    return 0;
}

int HexToBytes(const char* hex, BYTE* out, int digitCount) { return ReadHex(hex, out, digitCount); }

// Empty text has no character that fails the test and gives TRUE; a sign or a space gives FALSE.
BOOL IsDigitsOnly(const CString& text)
{
    for (char c : text.str()) {
        if (c < '0' || c > '9')
            return FALSE;
    }
    return TRUE;
}

// Looks at the first byte only. Null, empty and ASCII text give 0, a first byte of 0xA3 gives 1,
// and every other byte from 0x80 up gives 2.
int ClassifyLeadByte(const char* text)
{
    unsigned char b = text ? static_cast<unsigned char>(text[0]) : 0;
    if (b < 0x80)
        return 0;
    return b == 0xA3 ? 1 : 2;
}

// Returns a byte index. In well-formed UTF-8 the first byte above 0x7F starts a character, so
// GetPinyinAbbreviation can cut the text there.
int FirstNonAsciiIndex(const char* text)
{
    for (int i = 0; text && text[i]; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return i;
    }
    return -1;
}

// Counts characters, not bytes, and takes the whole text if it has fewer. A count of 0 or less
// gives an empty string.
CString LeftChars(const CString& text, int count)
{
    const char* start = text;
    const char* end = start;
    for (int i = 0; i < count && *end; ++i)
        end = CharNextA(end);
    return CString(start, static_cast<int>(end - start));
}

// Replaces the first count bytes in place: "abcdef" with "XY" and 3 becomes "XYdef". The buffer
// must have room for the result and its terminator, and replacement must not lie within buffer,
// whose contents move before it is copied.
char* ReplaceLeading(char* buffer, const char* replacement, int count)
{
    if (!buffer || !replacement)
        return buffer;
    size_t length = std::strlen(buffer);
    // A negative count inserts without removing, and one beyond the length removes everything.
    size_t replaced = std::min<size_t>(count > 0 ? count : 0, length);
    size_t inserted = std::strlen(replacement);
    // The tail moves before the replacement is written, which would otherwise overwrite it.
    // memmove is needed because old and new places may overlap, and the extra byte carries the
    // terminator along.
    std::memmove(buffer + inserted, buffer + replaced, length - replaced + 1);
    std::memcpy(buffer, replacement, inserted);
    return buffer;
}

// Returns the syllable whose code range holds the two-byte GB2312 code, or an empty string for
// codes outside the level-1 characters, such as symbols. Capitalising relies on the table's
// syllables being lower-case ASCII.
CString GetPinyin(BYTE lead, BYTE trail, BOOL capitalise)
{
    // One above the table's codes, so that a syllable's range runs from its
    // first code up to the next syllable's first code, exclusive.
    int code = lead * 256 + trail - 65535;
    if (code - 1 > kLastLevel1Code)
        return CString();
    for (int i = 0; i < kPinyinCount; ++i) {
        if (kPinyinTable[i].firstCode > code)
            break;
        // The last entry has no successor, and the test on i comes first to keep i + 1 inside the
        // table. For B0 A2 code is -20317, which entry "a" accepts because "ai" starts at -20317;
        // for B0 A3 it is -20316, so the scan moves on to "ai".
        if (i + 1 == kPinyinCount || kPinyinTable[i + 1].firstCode >= code) {
            CString syllable(kPinyinTable[i].syllable);
            if (capitalise)
                syllable.SetAt(0, static_cast<char>(syllable[0] - 'a' + 'A'));
            return syllable;
        }
    }
    return CString();
}

// Copies ASCII characters and writes every other character as a capitalised syllable. The
// separator follows each code, including the last and those for which GetPinyin finds no reading.
CString ToPinyin(const CString& text, const CString& separator)
{
    CString result;
    for (UINT code : Utf8ToGb2312Codes(text)) {
        if (code < 0x80)
            result += static_cast<char>(code);
        else
            result += GetPinyin(static_cast<BYTE>(code >> 8), static_cast<BYTE>(code & 0xFF), TRUE);
        result += separator;
    }
    return result;
}

// Takes the first character of each word without changing its case, so "New York City" gives
// "NYC". Text with no more than one word comes back whole, and a trailing space does not count as
// a second word.
CString GetWordInitials(const CString& text)
{
    CStringList words;
    SplitStringToList(text, " ", words);
    if (words.GetCount() <= 1)
        return text;
    CString initials;
    for (POSITION pos = words.GetHeadPosition(); pos;) {
        CString word = words.GetNext(pos);
        word.Trim();
        // FirstChar takes all bytes of a leading multi-byte character, so an initial is not cut in
        // half.
        if (!word.IsEmpty())
            initials += CString(FirstChar(word).c_str());
    }
    initials.Remove('.');
    return initials;
}

// Joins the word initials of the ASCII part at the front with the first pinyin letters of what
// follows. "abc " followed by the codes D6D0 and B9FA gives "abczg", since a single word is kept
// whole.
CString GetPinyinAbbreviation(const CString& text)
{
    int n = FirstNonAsciiIndex(text);
    if (n < 0)
        return GetWordInitials(text);
    CString result = GetWordInitials(text.Left(n));
    result.Trim();
    std::vector<UINT> codes = Utf8ToGb2312Codes(text.GetString() + n);
    // Only the first four codes after the ASCII part are looked at. ASCII codes among them add
    // nothing but still use up a place.
    for (size_t i = 0; i < codes.size() && i < 4; ++i) {
        if (codes[i] < 0x80)
            continue;
        CString syllable = GetPinyin(static_cast<BYTE>(codes[i] >> 8), static_cast<BYTE>(codes[i] & 0xFF), FALSE);
        if (!syllable.IsEmpty())
            result += syllable[0];
    }
    // If no letter was gained from either part, the text is treated as plain words instead.
    return result.IsEmpty() ? GetWordInitials(text) : result;
}
