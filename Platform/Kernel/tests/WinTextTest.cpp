/*
 * Checks the Windows text functions against exact bytes, with CP_ACP treated as UTF-8. ToWide and
 * ToBytes first ask for the size and then convert, so each non-empty conversion through them also
 * checks that the two calls agree. Malformed input is tried both ways: replaced by default, and
 * refused with an error code when a strict flag is given. The remaining tests cover length rules,
 * stepping through text, case folding, number texts, the wsprintf limit and GB2312 codes.
 * Non-ASCII text is written as escapes, so the encoding of the source does not matter.
 */
#include "Platform/Kernel/KernelHandle.h"
#include "Platform/Kernel/WinText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The length is passed explicitly, so embedded zeros survive. A size of 0, from empty input or a
// failure, gives an empty string without a second call.
std::u16string ToWide(const std::string& bytes, DWORD flags = 0)
{
    int n = MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string wide(n, u'\0');
    if (n) {
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n), n);
    }
    return wide;
}

// Passes defaultChar and used to both calls, so the size query counts the same replacement bytes
// that the conversion then writes.
std::string ToBytes(const std::u16string& wide, LPCSTR defaultChar = nullptr, BOOL* used = nullptr)
{
    int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, defaultChar, used);
    std::string bytes(n, '\0');
    if (n) {
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n,
                                      defaultChar, used),
                  n);
    }
    return bytes;
}

} // namespace

TEST(WinTextTest, Utf8AndUtf16ConvertBothWaysIncludingSurrogatePairs)
{
    // Covers one to four UTF-8 bytes, the highest code point U+10FFFF, and an embedded zero, which
    // needs the explicit lengths.
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"A", u"A"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE6\x97\xA5", u"\u65E5"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(ToBytes(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(WinTextTest, EveryCodePointSurvivesTheRoundTrip)
{
    std::u16string all;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        // Surrogate values are not characters and have no valid UTF-8 form, so they could not
        // survive the trip.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        if (cp >= 0x10000) {
            // Splits the value above 0x10000 into two groups of ten bits. For U+1F600 the rest is
            // 0xF600: the upper bits 0x3D give D83D and the lower bits 0x200 give DE00.
            all += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            all += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            all += static_cast<char16_t>(cp);
        }
    }
    // Starts at TRUE, so the check below also fails if the conversion never writes the flag.
    BOOL used = TRUE;
    std::string bytes = ToBytes(all, nullptr, &used);
    EXPECT_FALSE(used);
    EXPECT_EQ(ToWide(bytes, MB_ERR_INVALID_CHARS), all);
}

TEST(WinTextTest, InvalidUtf8BecomesOneReplacementPerBrokenRun)
{
    const char16_t r = 0xFFFD;
    // A valid beginning that is cut short counts as one broken run, so E6 97 gives one
    // replacement. A byte that cannot continue the one before it starts a new run: after E0 the
    // byte 80 is out of range, so E0 80 80 gives three.
    struct Case {
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"\xC3", {r}},                                   // cut short at the end
        {"a\xE6\x97" "b", {u'a', r, u'b'}},              // cut short inside
        {"\xC0\xAF", {r, r}},                            // overlong form
        {"\xE0\x80\x80", {r, r, r}},                     // overlong three-byte form
        {"\xED\xA0\x80", {r, r, r}},                     // encoded surrogate
        {"\xF4\x90\x80\x80", {r, r, r, r}},              // above U+10FFFF
        {"\x80\xBF", {r, r}},                            // stray continuation bytes
        {"\xFF", {r}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(c.bytes), c.expected);
        // Clears the code left by the previous case, so each case has to set the error itself.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                      nullptr, 0),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

TEST(WinTextTest, LoneSurrogatesTakeTheDefaultCharacter)
{
    // A high half at the end, a low half at the start, and both in the wrong order, which makes
    // two errors. The split literals keep the b from being read as another hex digit.
    struct Case {
        std::u16string wide;
        std::string withDefault;
        std::string withoutDefault;
    } cases[] = {
        {u"a\xD83D", "a?", "a\xEF\xBF\xBD"},
        {u"\xDE00" "b", "?b", "\xEF\xBF\xBD" "b"},
        {u"\xDE00\xD83D", "??", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        BOOL used = FALSE;
        EXPECT_EQ(ToBytes(c.wide, "?", &used), c.withDefault);
        EXPECT_TRUE(used);
        // Without a default character the replacement is U+FFFD, written as the bytes EF BF BD.
        EXPECT_EQ(ToBytes(c.wide), c.withoutDefault);
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, c.wide.data(), static_cast<int>(c.wide.size()),
                                      nullptr, 0, nullptr, nullptr),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

TEST(WinTextTest, LengthAndBufferConventions)
{
    const char* text = "\xE6\x97\xA5" "x";   // two characters
    // -1 counts the terminator, a size query needs no buffer.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 3);
    // A null buffer asks for the size even when a non-zero capacity is given.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 10), 3);
    WCHAR wide[3];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 3), 3);
    EXPECT_EQ(std::u16string(wide), u"\u65E5x");
    // Three bytes for the first character, one for x and one for the terminator make 5, so the
    // capacity of 4 tried further down is one short.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr), 5);
    char bytes[5];
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, bytes, 5, nullptr, nullptr), 5);
    EXPECT_STREQ(bytes, text);

    // Too small a buffer, empty and invalid arguments fail with their codes.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, bytes, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Only -1 stands for zero-terminated text; a length of zero or another negative one is an
    // invalid parameter.
    for (int length : {0, -2}) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, length, wide, 3), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 3), 0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, text, -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(WinTextTest, CharNextStepsOverWholeCharacters)
{
    // The lone E6 is followed by b, which cannot continue it, so it counts as a step of its own.
    // The steps 1, 3, 4, 1 and 1 add up to 10, the offset of the terminator.
    const char* text = "a\xE6\x97\xA5\xF0\x9F\x98\x80\xE6" "b";
    std::vector<int> steps;
    for (const char* p = text; *p; p = CharNextA(p))
        steps.push_back(static_cast<int>(CharNextA(p) - p));
    EXPECT_EQ(steps, (std::vector<int>{1, 3, 4, 1, 1}));
    // At the terminator CharNextA stays where it is, so a loop has to test for the end itself.
    EXPECT_EQ(CharNextA(text + 10), text + 10);
    const char* cut = "\xE6\x97";   // a sequence cut short by the terminator
    EXPECT_EQ(CharNextA(cut), cut + 2);
}

TEST(WinTextTest, ByteStringHelpers)
{
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(IsDBCSLeadByte(static_cast<BYTE>(b)), b >= 0x81 && b <= 0xFE) << b;

    char buffer[16];
    EXPECT_EQ(lstrlenA(nullptr), 0);
    // The count includes the terminator, so 4 leaves room for three characters.
    EXPECT_STREQ(lstrcpynA(buffer, "abcdef", 4), "abc");
    EXPECT_STREQ(lstrcpynA(buffer, "ab", 4), "ab");
    EXPECT_STREQ(lstrcatA(lstrcpyA(buffer, "ab"), "cd"), "abcd");
    EXPECT_EQ(lstrcmpA("a", "b"), -1);
    EXPECT_EQ(lstrcmpA("b", "a"), 1);
    EXPECT_EQ(lstrcmpiA("ABC", "abc"), 0);
    EXPECT_LT(_stricmp("abc", "ABD"), 0);
    EXPECT_EQ(_strnicmp("abcX", "ABCy", 3), 0);
    EXPECT_NE(_stricmp("\xC3\xA9", "\xC3\x89"), 0);   // only ASCII letters fold

    // Case folding leaves the bytes of multi-byte characters alone.
    char mixed[] = "stra\xC3\x9F" "e \xC3\xA9";
    EXPECT_STREQ(_strupr(mixed), "STRA\xC3\x9F" "E \xC3\xA9");
    EXPECT_STREQ(_strlwr(mixed), "stra\xC3\x9F" "e \xC3\xA9");
}

TEST(WinTextTest, NumberTexts)
{
    // Only radix 10 shows a sign; in radix 16, -1 appears as its 32-bit pattern. INT_MIN has no
    // positive counterpart, so simple negation would not do for it.
    struct Case {
        int value;
        int radix;
        const char* text;
    } cases[] = {
        {-255, 10, "-255"}, {255, 16, "ff"}, {-1, 16, "ffffffff"}, {5, 2, "101"},
        {INT_MIN, 10, "-2147483648"}, {0, 10, "0"}, {35, 36, "z"},
    };
    char buffer[40];
    for (const Case& c : cases)
        EXPECT_STREQ(_itoa(c.value, buffer, c.radix), c.text);

    // Leading space is skipped, and the lowest 64-bit value must parse although its magnitude does
    // not fit a positive one. The next value needs more than 32 bits and ends at the x.
    EXPECT_EQ(_atoi64(" -9223372036854775808"), INT64_MIN);
    EXPECT_EQ(_atoi64("4294967296x"), 4294967296LL);
    EXPECT_EQ(_atoi64(""), 0);
    EXPECT_EQ(_atoi64(nullptr), 0);
}

TEST(WinTextTest, WsprintfStopsAtItsLimit)
{
    // Filled with x so that the terminator has to come from the call, and larger than the limit so
    // that the cut is not due to the buffer.
    std::string out(2048, 'x');
    EXPECT_EQ(wsprintfA(out.data(), "%d-%s", 7, "ab"), 4);
    EXPECT_STREQ(out.c_str(), "7-ab");
    std::string longText(1500, 'a');
    // The limit is 1024 characters with the terminator, so 1500 are cut to 1023.
    EXPECT_EQ(wsprintfA(out.data(), "%s", longText.c_str()), 1023);
    EXPECT_EQ(std::string(out.c_str()).size(), 1023u);
}

TEST(WinTextTest, Gb2312CodesOfUtf8Text)
{
    // a, the character for "day" (C8 D5), a character GB2312 lacks, a broken byte.
    std::vector<UINT> codes = Utf8ToGb2312Codes("a\xE6\x97\xA5\xF0\x9F\x98\x80\xFF");
    EXPECT_EQ(codes, (std::vector<UINT>{0x61, 0xC8D5, GB2312_NO_CODE, GB2312_NO_CODE}));
    // The length of 3 covers just the first character, so the b after it must not appear. Two-byte
    // codes carry their first byte in the high half.
    EXPECT_EQ(Utf8ToGb2312Codes("\xE5\x95\x8A" "b", 3), (std::vector<UINT>{0xB0A1}));
    EXPECT_TRUE(Utf8ToGb2312Codes(nullptr).empty());
}
