/*
 * Converts text between UTF-8 and UTF-16, steps through, compares and formats byte strings, and
 * maps UTF-8 characters to GB2312 codes. Both conversions check their arguments first, push their
 * output through a Sink that counts and stores, and let Finish turn the sink into the return value
 * and last error. DecodeUtf8 is the one decoder behind MultiByteToWideChar, CharNextA and
 * Utf8ToGb2312Codes, so they agree on where a broken sequence ends.
 */
#include "WinText.h"

#include "KernelHandle.h"

#include <iconv.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSupportedCodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

bool InRange(unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; }

// Decodes one UTF-8 sequence of at most `available` bytes. An invalid
// sequence consumes its longest valid beginning (at least one byte) and
// yields no code point, so each broken run maps to one replacement.
struct Decoded {
    int length;
    bool valid;
    char32_t codePoint;
};

// Needs at least one available byte, since p[0] is read unchecked. The lead byte fixes how many
// bytes follow and gives the top bits; each further byte adds six. E4 BD A0 starts with 4, becomes
// 0x13D, then 0x4F60.
Decoded DecodeUtf8(const unsigned char* p, size_t available)
{
    unsigned char b0 = p[0];
    if (b0 < 0x80)
        return {1, true, b0};
    int need;
    unsigned char low = 0x80, high = 0xBF;   // allowed range of the second byte
    char32_t value;
    // C0 and C1 could only begin overlong forms, so the range starts at C2. They fall through to
    // the last branch with stray continuation bytes and F5 to FF, and are consumed one at a time.
    if (InRange(b0, 0xC2, 0xDF)) {
        need = 1;
        value = b0 & 0x1F;
    } else if (InRange(b0, 0xE0, 0xEF)) {
        need = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0)
            low = 0xA0;        // no overlong forms
        else if (b0 == 0xED)
            high = 0x9F;       // no encoded surrogates
    } else if (InRange(b0, 0xF0, 0xF4)) {
        need = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F;       // nothing above U+10FFFF
    } else {
        return {1, false, 0};
    }
    for (int i = 1; i <= need; ++i) {
        if (static_cast<size_t>(i) >= available)
            return {i, false, 0};
        unsigned char b = p[i];
        bool ok = i == 1 ? InRange(b, low, high) : InRange(b, 0x80, 0xBF);
        // The offending byte is not counted in the length, so the caller decodes it afresh: E4 41
        // yields one invalid byte and then a normal 'A'.
        if (!ok)
            return {i, false, 0};
        value = (value << 6) | (b & 0x3F);
    }
    return {need + 1, true, value};
}

// Writes one to four bytes without a terminator, so out needs room for four. Surrogate values are
// not rejected here; WideCharToMultiByte has to sort them out before calling.
int EncodeUtf8(char32_t cp, char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Collects output units: counts them all and stores those that fit.
template <class Unit>
struct Sink {
    Unit* buffer;
    size_t capacity;   // 0: count only
    size_t count = 0;
    bool overflow = false;

    // A group of units is stored whole or not at all, so a surrogate pair or a UTF-8 sequence is
    // never cut at the end of the buffer. The count grows in either case, which also keeps a
    // later, shorter group from slipping in after an overflow.
    void Put(const Unit* units, size_t n)
    {
        if (capacity) {
            if (count + n > capacity)
                overflow = true;
            else
                std::memcpy(buffer + count, units, n * sizeof(Unit));
        }
        count += n;
    }
};

template <class Unit>
size_t TerminatedLength(const Unit* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// The checks and the length convention shared by both conversions.
template <class Src, class Dst>
bool CheckArguments(UINT codePage, const Src* src, int srcLength, Dst* dst, int dstLength, size_t& length)
{
    if (!IsSupportedCodePage(codePage) || !src || srcLength == 0 || srcLength < -1 || dstLength < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // With -1 the terminator is converted like any other unit, so "ab" counts as 3 and the output
    // ends up terminated. With an explicit length no terminator is added.
    length = srcLength == -1 ? TerminatedLength(src) + 1 : static_cast<size_t>(srcLength);
    return true;
}

// Zero can only mean failure: CheckArguments refuses an empty source, so a successful conversion
// has counted at least one unit.
template <class Unit>
int Finish(const Sink<Unit>& sink)
{
    if (sink.overflow) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (sink.count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<int>(sink.count);
}

char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst, int dstLength)
{
    size_t length;
    if (!CheckArguments(codePage, src, srcLength, dst, dstLength, length))
        return 0;
    // A null dst forces capacity 0 whatever dstLength says, which makes the loop count without
    // storing.
    Sink<WCHAR> sink{dst, dst ? static_cast<size_t>(dstLength) : 0};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
    for (size_t i = 0; i < length && !sink.overflow;) {
        Decoded d = DecodeUtf8(p + i, length - i);
        i += d.length;
        char32_t cp = d.codePoint;
        if (!d.valid) {
            // Units converted before the bad sequence are already in dst when the call fails here.
            if (flags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            cp = kReplacement;
        }
        WCHAR units[2];
        // Above U+FFFF the value less 0x10000 is split into two ten-bit halves: U+1F600 leaves
        // 0xF600, whose halves 0x3D and 0x200 give D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units[0] = static_cast<WCHAR>(0xD800 + (cp >> 10));
            units[1] = static_cast<WCHAR>(0xDC00 + (cp & 0x3FF));
            sink.Put(units, 2);
        } else {
            units[0] = static_cast<WCHAR>(cp);
            sink.Put(units, 1);
        }
    }
    return Finish(sink);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst, int dstLength,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    size_t length;
    if (!CheckArguments(codePage, src, srcLength, dst, dstLength, length))
        return 0;
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    char fallback[4];
    int fallbackLength = EncodeUtf8(kReplacement, fallback);
    // CharNextA moves at most four bytes, so the copy fits in fallback. A null or empty
    // defaultChar leaves the encoded U+FFFD, which takes three bytes.
    if (defaultChar && *defaultChar) {
        fallbackLength = static_cast<int>(CharNextA(defaultChar) - defaultChar);
        std::memcpy(fallback, defaultChar, fallbackLength);
    }

    Sink<char> sink{dst, dst ? static_cast<size_t>(dstLength) : 0};
    for (size_t i = 0; i < length && !sink.overflow;) {
        char32_t cp = src[i++];
        bool lone = false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // The length test comes first so that a high surrogate at the very end does not read
            // beyond the source. A matching low half is consumed with it: D83D DE00 becomes
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (i < length && src[i] >= 0xDC00 && src[i] <= 0xDFFF)
                cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i++] - 0xDC00);
            else
                lone = true;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            lone = true;
        }
        if (lone) {
            if (flags & WC_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            if (usedDefaultChar)
                *usedDefaultChar = TRUE;
            sink.Put(fallback, fallbackLength);
            continue;
        }
        char bytes[4];
        sink.Put(bytes, EncodeUtf8(cp, bytes));
    }
    return Finish(sink);
}

LPSTR CharNextA(LPCSTR text)
{
    if (!text || !*text)
        return const_cast<LPSTR>(text);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    // Counts the readable bytes up to the terminator, at most four, so a sequence cut short by the
    // end of the text is never decoded past it.
    size_t available = 1;
    while (available < 4 && p[available])
        ++available;
    return const_cast<LPSTR>(text + DecodeUtf8(p, available).length);
}

BOOL IsDBCSLeadByte(BYTE testChar) { return testChar >= 0x81 && testChar <= 0xFE; }

int lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// The caller must provide room for the whole of src and its terminator; a null src is copied as an
// empty text.
LPSTR lstrcpyA(LPSTR dst, LPCSTR src)
{
    if (!dst)
        return nullptr;
    std::strcpy(dst, src ? src : "");
    return dst;
}

LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int maxLength)
{
    if (!dst)
        return nullptr;
    if (maxLength <= 0)
        return dst;
    // With maxLength 1 or a null src the loop does not run and only the terminator is stored.
    int i = 0;
    for (; src && i < maxLength - 1 && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

LPSTR lstrcatA(LPSTR dst, LPCSTR src)
{
    if (!dst)
        return nullptr;
    std::strcat(dst, src ? src : "");
    return dst;
}

int lstrcmpA(LPCSTR a, LPCSTR b)
{
    // A null text compares as an empty one, and the result is reduced to -1, 0 or 1 because strcmp
    // promises only a sign.
    int r = std::strcmp(a ? a : "", b ? b : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int lstrcmpiA(LPCSTR a, LPCSTR b)
{
    int r = _stricmp(a ? a : "", b ? b : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    constexpr int kLimit = 1024;
    if (!buffer || !format)
        return 0;
    va_list args;
    va_start(args, format);
    // Unless the result is known to be shorter, buffer must hold kLimit bytes, as that is the only
    // bound applied. vsnprintf returns the length the full text would have had, so a 1500-byte
    // result is reported as the 1023 bytes really stored.
    int n = std::vsnprintf(buffer, kLimit, format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return n < kLimit ? n : kLimit - 1;
}

// The largest possible count leaves the terminator or the first difference to end the comparison.
int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, static_cast<size_t>(-1)); }

int _strnicmp(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Unsigned values make bytes of multi-byte characters sort after ASCII. When x equals y
        // and both are the terminator, the subtraction below returns 0.
        unsigned char x = FoldLower(a[i]), y = FoldLower(b[i]);
        if (x != y || !x)
            return x - y;
    }
    return 0;
}

char* _strupr(char* text)
{
    for (char* p = text; p && *p; ++p)
        *p = FoldUpper(*p);
    return text;
}

char* _strlwr(char* text)
{
    for (char* p = text; p && *p; ++p)
        *p = FoldLower(*p);
    return text;
}

char* _itoa(int value, char* buffer, int radix)
{
    if (!buffer)
        return nullptr;
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    char digits[40];
    int n = 0;
    bool negative = radix == 10 && value < 0;
    // Negating in unsigned arithmetic also covers the smallest int, whose magnitude 2147483648
    // does not fit in an int. In other radices the bits are taken as they are, so -1 in radix 16
    // gives ffffffff.
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Digits come out lowest first and are reversed below; the loop runs at least once so that 0
    // yields "0". Radix 2 needs up to 32 digits, so the caller's buffer must then hold 33 bytes.
    do {
        uint32_t d = magnitude % radix;
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= radix;
    } while (magnitude);
    char* out = buffer;
    if (negative)
        *out++ = '-';
    while (n)
        *out++ = digits[--n];
    *out = '\0';
    return buffer;
}

__int64 _atoi64(const char* text)
{
    // Parsing stops at the first character that is no digit, and strtoll clamps values out of
    // range to the 64-bit limits.
    return text ? std::strtoll(text, nullptr, 10) : 0;
}

std::vector<UINT> Utf8ToGb2312Codes(LPCSTR text, int length)
{
    std::vector<UINT> codes;
    if (!text)
        return codes;
    size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    // When the converter cannot be opened, ASCII still maps to itself and every other character
    // becomes GB2312_NO_CODE.
    iconv_t converter = iconv_open("GB2312", "UTF-8");
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < size;) {
        Decoded d = DecodeUtf8(p + i, size - i);
        if (d.valid && d.codePoint < 0x80) {
            codes.push_back(d.codePoint);
        } else if (!d.valid || converter == reinterpret_cast<iconv_t>(-1)) {
            codes.push_back(GB2312_NO_CODE);
        } else {
            char* in = const_cast<char*>(text + i);
            size_t inLeft = d.length;
            unsigned char out[4];
            char* outPtr = reinterpret_cast<char*>(out);
            size_t outLeft = sizeof out;
            size_t r = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
            size_t written = sizeof out - outLeft;
            // Only a complete conversion to exactly two bytes counts: U+4F60 becomes C4 E3 and is
            // stored as 0xC4E3.
            codes.push_back(r != static_cast<size_t>(-1) && inLeft == 0 && written == 2 ? out[0] * 256u + out[1]
                                                                                           : GB2312_NO_CODE);
            // Returns the converter to its initial state, so a failed character cannot affect the
            // next one.
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
        i += d.length;
    }
    if (converter != reinterpret_cast<iconv_t>(-1))
        iconv_close(converter);
    return codes;
}
