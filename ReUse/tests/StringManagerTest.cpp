/*
 * Exercises text helpers for splitting, searching, parsing, conversion, hex and pinyin by feeding
 * them literal inputs and comparing the results with written-out expectations. Larger groups put
 * their cases in local tables and loop over them, printing the input when a comparison fails.
 * Collections are first flattened by the Items overloads, so one comparison covers count, order
 * and content. Chinese text is written as UTF-8 bytes through the macros, which lets a test aim at
 * a byte in the middle of a character. Buffers handed out by the helpers belong to the test, which
 * must release them with the matching delete[] or free.
 */
#include "ReUse/StringManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// UTF-8 forms of a few Chinese characters used below.
#define RI "\xE6\x97\xA5"      // day (GB2312 C8 D5)
#define BEN "\xE6\x9C\xAC"     // root
#define WEN "\xE6\x96\x87"     // script
#define ZHANG "\xE5\xBC\xA0"   // a family name, "zhang"
#define SAN "\xE4\xB8\x89"     // three, "san"
#define LI "\xE6\x9D\x8E"      // a family name, "li"
#define XIAO "\xE5\xB0\x8F"    // small, "xiao"
#define LONG_ "\xE9\xBE\x99"   // dragon, "long"

// Copies the entries into a standard vector, because the tests can then compare a whole collection
// in one EXPECT_EQ and see both sides printed on failure.
std::vector<std::string> Items(const CStringArray& array)
{
    std::vector<std::string> items;
    for (const CString& s : array)
        items.push_back(s.str());
    return items;
}

std::vector<std::string> Items(const CStringList& list)
{
    std::vector<std::string> items;
    // GetNext returns the entry at pos and moves pos on in the same call. It becomes null after
    // the last entry, and an empty list starts with null, so the body is skipped.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        items.push_back(list.GetNext(pos).str());
    return items;
}

using Parts = std::vector<std::string>;

} // namespace

TEST(StringManagerTest, SplitStringFieldsLimitsAndPlaceholders)
{
    // A positive limit keeps limit - 1 fields and drops the rest: "a,b,c" with 2 gives only "a",
    // with 3 gives "a" and "b". A limit of 1 returns the text unsplit, while 0 and -1 set no
    // limit. The placeholder stands in for empty fields, yet an empty text or an empty delimiter
    // adds nothing at all, not even a placeholder.
    struct Case {
        const char* text;
        const char* delimiter;
        int limit;
        const char* placeholder;
        Parts expected;
    } cases[] = {
        {"a,,b", ",", 0, "", {"a", "", "b"}},
        {"a,", ",", 0, "", {"a", ""}},
        {",", ",", 0, "", {"", ""}},
        {",a", ",", 0, "", {"", "a"}},
        {"abc", ",", 0, "", {"abc"}},
        {"a,,b,", ",", 0, "-", {"a", "-", "b", "-"}},
        {"a\r\nb", "\r\n", 0, "", {"a", "b"}},
        {"a\nb\r\nc\r\n", "\r\n", 0, "", {"a\nb", "c", ""}},
        {"1 x 2 x 3", " x ", 0, "", {"1", "2", "3"}},
        {"a^^^b", "^^", 0, "", {"a", "^b"}},           // occurrences never overlap
        {"a,b,c", ",", 2, "", {"a"}},
        {"a,b,c", ",", 3, "", {"a", "b"}},
        {"a,b,c", ",", 1, "", {"a,b,c"}},
        {"a,b", ",", 5, "", {"a", "b"}},
        {"a,b,c", ",", -1, "", {"a", "b", "c"}},
        {"", ",", 0, "x", {}},
        {"abc", "", 0, "x", {}},
        {RI BEN, "\x97\xA5", 0, "", {RI BEN}},         // never inside a character
        {RI "," BEN, ",", 0, "", {RI, BEN}},
        {"a" RI "b" RI, RI, 0, "", {"a", "b", ""}},
    };
    for (const Case& c : cases) {
        CStringArray target;
        // The entry put in beforehand shows that SplitString appends to the target and does not
        // clear it; it is put in front of the expected fields below.
        target.Add("kept");
        SplitString(c.text, c.delimiter, target, c.limit, c.placeholder);
        Parts expected = c.expected;
        expected.insert(expected.begin(), "kept");
        EXPECT_EQ(Items(target), expected) << c.text << " at " << c.delimiter << " limit " << c.limit;
    }
}

TEST(StringManagerTest, SplitVariants)
{
    CStringList list;
    list.AddTail("kept");
    // SplitString would make four fields of these two texts, "a" and "" and then "" and "b". The
    // list form adds only three, so one of the two empty edge fields is left out. The combined
    // result does not show which call drops it.
    SplitStringToList("a,", ",", list);
    SplitStringToList(",b", ",", list);
    EXPECT_EQ(Items(list), (Parts{"kept", "a", "", "b"}));

    // The set is a group of single separators, unlike the delimiter of SplitString, which must
    // match as a whole. With skipEmpty FALSE the gap between the two semicolons becomes "-"; with
    // TRUE it vanishes. The set is also read by character: the three-byte ideographic comma
    // separates as one unit, and the lone byte 9C, which is the middle of BEN, matches nothing.
    struct AnyOfCase {
        const char* text;
        const char* set;
        BOOL skipEmpty;
        Parts expected;
    } anyOf[] = {
        {"a,b;;c", ",;", FALSE, {"a", "b", "-", "c"}},
        {"a,b;;c", ",;", TRUE, {"a", "b", "c"}},
        {",a;", ",;", FALSE, {"-", "a", "-"}},
        {RI "\xE3\x80\x81" BEN, "\xE3\x80\x81,", TRUE, {RI, BEN}},
        {RI BEN, "\x9C", TRUE, {RI BEN}},
    };
    for (const AnyOfCase& c : anyOf) {
        CStringList target;
        SplitStringAnyOf(c.text, c.set, target, c.skipEmpty, "-");
        EXPECT_EQ(Items(target), c.expected) << c.text;
    }

    CStringArray digits, letters;
    // Each field is reduced to the wanted kind of character, and fields with nothing left are not
    // added. For digits, " 12a" gives "12" and " b3 " gives "3", while the empty field and "x "
    // disappear. For letters, the Chinese character after x is dropped.
    SplitStringFiltered(" 12a, b3 ,,x ", ",", FILTER_DIGITS, digits);
    SplitStringFiltered(" 12a, b3 ,,x" RI, ",", FILTER_LETTERS, letters);
    EXPECT_EQ(Items(digits), (Parts{"12", "3"}));
    EXPECT_EQ(Items(letters), (Parts{"a", "b", "x"}));
    CString text = " a1 b2 ";
    // With 7 as the filter argument nothing survives: letters, digits and blanks all go.
    FilterChars(text, 7);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(StringManagerTest, Searching)
{
    CStringArray names;
    for (const char* name : {"Blur Effect", "16", "Sharpen", "blur"})
        names.Add(name);
    // FALSE accepts a match inside an entry, TRUE demands the whole entry, and both ignore case.
    // So "BLUR" is found in "Blur Effect" at 0 with FALSE, but only at 3 with TRUE. IndexOfString
    // also needs the whole entry and respects case as well.
    EXPECT_EQ(FindStringInArray(names, "BLUR", FALSE), 0);
    EXPECT_EQ(FindStringInArray(names, "BLUR", TRUE), 3);
    EXPECT_EQ(FindStringInArray(names, "blur effect", TRUE), 0);
    EXPECT_EQ(FindStringInArray(names, "16", TRUE), 1);
    EXPECT_EQ(FindStringInArray(names, "zoom", FALSE), -1);
    EXPECT_EQ(IndexOfString(names, "blur"), 3);
    EXPECT_EQ(IndexOfString(names, "BLUR"), -1);

    CStringArray wide;
    wide.Add(RI BEN);
    // The bytes 97 A5 do occur in the entry, as the tail of its first character, but a hit must
    // begin where a character begins.
    EXPECT_EQ(FindStringInArray(wide, "\x97\xA5", FALSE), -1);
    EXPECT_EQ(FindStringInArray(wide, BEN, FALSE), 0);

    CUIntArray values;
    for (UINT v : {5u, 7u, 7u})
        values.Add(v);
    // With duplicates the first position wins: 7 is stored at 1 and 2.
    EXPECT_EQ(IndexOfValue(values, 7), 1);
    EXPECT_EQ(IndexOfValue(values, 8), -1);
    const int ints[] = {3, -1, 4};
    EXPECT_EQ(IndexOfInt(ints, 3, -1), 1);
    // The second argument is the number of elements to look at. With 1 only the leading 3 is
    // examined, so the 4 further on is not found.
    EXPECT_EQ(IndexOfInt(ints, 1, 4), -1);

    // The result counts from the start of the text, not from the search position: looking from 2
    // skips the "bc" at 1 and reports the one at 4. A start at the end of the text or below zero
    // gives -1.
    EXPECT_EQ(FindFrom("abcabc", "bc", 2), 4);
    EXPECT_EQ(FindFrom("abcabc", "bc", 6), -1);
    EXPECT_EQ(FindFrom("abcabc", "bc", -1), -1);
    EXPECT_EQ(FindFrom("abcabc", "x", 0), -1);
}

TEST(StringManagerTest, MatchAtReportsTheFirstDifferingCharacter)
{
    const char* text = "hello world";
    // The position goes in as the place to compare and comes out as the place of the difference,
    // or -1 on a full match, so it has to be set again before the next call. Comparing "wox" from
    // 6 agrees on two characters and stops at index 8, where "r" meets "x".
    int pos = 6;
    EXPECT_EQ(MatchAt(text, "world", &pos), nullptr);
    EXPECT_EQ(pos, -1);
    pos = 6;
    EXPECT_EQ(MatchAt(text, "wox", &pos), text + 8);
    EXPECT_EQ(pos, 8);
    pos = 9;
    EXPECT_EQ(MatchAt(text, "ldx", &pos), text + 11);   // the text ends first
    EXPECT_EQ(pos, 11);

    // The second characters share their first byte: the index is the
    // character's start, not the byte that differs.
    const char* mixed = "a" RI WEN;
    pos = 1;
    EXPECT_NE(MatchAt(mixed, RI BEN, &pos), nullptr);
    // RI takes bytes 1 to 3 and WEN starts at 4. WEN and BEN share E6 and differ first at byte 5,
    // but the reported index goes back to 4.
    EXPECT_EQ(pos, 4);
    // A start beyond the text is no match: the result is the text's beginning, and the position
    // keeps its value.
    pos = 40;
    EXPECT_EQ(MatchAt(mixed, "a", &pos), mixed);
    EXPECT_EQ(pos, 40);
}

TEST(StringManagerTest, FontTexts)
{
    LOGFONT font{};
    font.lfHeight = -16;
    font.lfWeight = 700;
    std::strcpy(font.lfFaceName, "Arial");
    const char* arial = "-16,0,0,0,700,0,0,0,0,0,0,0,0,Arial";
    EXPECT_EQ(FormatLogFont(&font), arial);
    // A face name of blanks alone counts as no font, so the whole text comes out empty and not
    // just its last field.
    std::strcpy(font.lfFaceName, "   ");
    EXPECT_EQ(FormatLogFont(&font), "");

    // Reading a text back gives the same text; a shorter face name than the
    // one held before is still terminated.
    LOGFONT parsed{};
    std::strcpy(parsed.lfFaceName, "A Much Longer Face Name");
    ParseLogFont(arial, &parsed);
    EXPECT_EQ(FormatLogFont(&parsed), arial);
    EXPECT_STREQ(parsed.lfFaceName, "Arial");

    // Fourteen fields are used, thirteen numbers and the face name, so "Bold" as a fifteenth is
    // ignored and the blanks around the name are trimmed. The sixth number goes into a one-byte
    // member, which keeps only the low byte: 300 becomes 44.
    ParseLogFont(" 1,2,3,4,5,300,1,1,134,3,2,1,49, Times New Roman,Bold ", &parsed);
    EXPECT_EQ(parsed.lfItalic, 300 & 0xFF);
    EXPECT_EQ(parsed.lfCharSet, 134);
    EXPECT_STREQ(parsed.lfFaceName, "Times New Roman");

    // Long face names are cut to 31 bytes on a character boundary.
    ParseLogFont(("0,0,0,0,0,0,0,0,0,0,0,0,0," + std::string(40, 'F')).c_str(), &parsed);
    EXPECT_EQ(std::string(parsed.lfFaceName), std::string(31, 'F'));
    // Eleven three-byte characters make 33 bytes. A plain cut at 31 would leave one byte of the
    // eleventh, so the name ends after ten characters, at 30.
    std::string wideName;
    for (int i = 0; i < 11; ++i)
        wideName += RI;
    ParseLogFont(("0,0,0,0,0,0,0,0,0,0,0,0,0," + wideName).c_str(), &parsed);
    EXPECT_EQ(std::string(parsed.lfFaceName), wideName.substr(0, 30));

    // Blank texts and texts of fewer than fourteen fields change nothing.
    LOGFONT before = parsed;
    ParseLogFont("  ", &parsed);
    ParseLogFont("1,2,3", &parsed);
    EXPECT_EQ(std::memcmp(&before, &parsed, sizeof parsed), 0);
}

TEST(StringManagerTest, RectangleAndPointTexts)
{
    // The page is half the 768 by 576 reference and starts at 100,50. The fields are left, top,
    // width and height: 10 becomes 100 + 5 and 20 becomes 50 + 10, while 30.9 is cut to 30 and
    // adds 15 to the left edge, and 40 adds 20 to the top.
    CRect page(100, 50, 100 + 384, 50 + 288);
    CRect result(1, 2, 3, 4);
    ScaleRectFromText("10, 20, 30.9 ,40", ",", 768, 576, page, &result);
    EXPECT_EQ(result, CRect(105, 60, 120, 80));
    CRect unchanged = result;
    // Three fields instead of four, or a reference width of zero, which could not be divided by,
    // leave the rectangle as it was.
    ScaleRectFromText("10,20,30", ",", 768, 576, page, &result);
    ScaleRectFromText("10,20,30,40", ",", 0, 576, page, &result);
    EXPECT_EQ(result, unchanged);
    // Numbers beyond any page are held, never overflowing (the sanitizer
    // build checks every step); the fields are decimal, read as far as
    // their digits go.
    const struct {
        const char* text;
        CRect expected;
    } huge[] = {
        {"0,0,1000000000000000000000000000000,10", CRect(100, 50, 100 + 524288, 55)},
        {"0,0,9000000000000000000,10", CRect(100, 50, 100 + 524288, 55)},
        {"2000000000,0,2000000000,10", CRect(100 + 524288, 50, 100 + 2 * 524288, 55)},
        {"-99999999999999999999,nan,-inf,10", CRect(100 - 524288, 50, 100 - 2 * 524288, 55)},
        {"0x1A,1e3,+8,-8", CRect(100, 50, 104, 46)},
        {"1e300,0,9e18,10", CRect(100, 50, 100 + 524288, 55)},
    };
    for (const auto& c : huge) {
        ScaleRectFromText(c.text, ",", 768, 576, page, &result);
        EXPECT_EQ(result, c.expected) << c.text;
    }
    // A 1 by 1 reference multiplies by 100000000 and the page itself starts at 2000000000, so the
    // sums would leave the int range. All four edges end at the second limit, 2^29.
    ScaleRectFromText("2000000000,2000000000,2000000000,2000000000", ",", 1, 1,
                      CRect(2000000000, 2000000000, 2100000000, 2100000000), &result);
    EXPECT_EQ(result, CRect(1 << 29, 1 << 29, 1 << 29, 1 << 29));

    // Empty fields are skipped before pairing, so "1,,2" makes the pair 1 and 2, and a last number
    // without a partner is dropped. The offsets 10 and 20 are added afterwards and the sum is held
    // again: 2147483647 + 10 stays at INT32_MAX, while -1e30 is first held to INT32_MIN and then
    // becomes INT32_MIN + 20.
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {"1,2,3,4", {{11, 22}, {13, 24}}},
        {"1,,2", {{11, 22}}},
        {" 1.7 , 2 ,3", {{11, 22}}},
        {"1,2,", {{11, 22}}},
        {"", {}},
        {"5", {}},
        // Numbers past LONG's range or no number at all are held, not wrapped.
        {"1e30,-1e30", {{INT32_MAX, INT32_MIN + 20}}},
        {"2147483647,nan", {{INT32_MAX, 20}}},
        {"-0.5,inf", {{10, INT32_MAX}}},
    };
    for (const Case& c : cases) {
        // The bogus pointer and the count of -1 show that both outputs are written even when there
        // are no pairs; the pointer must then be null.
        POINT* points = reinterpret_cast<POINT*>(1);
        int count = -1;
        ParseNumberPairs(c.text, ",", 10, 20, &points, &count);
        // This has to stop the test on a mismatch, since the loop below indexes both sequences by
        // count.
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.text;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(points[i].x, c.expected[i].first);
            EXPECT_EQ(points[i].y, c.expected[i].second);
        }
        if (count == 0) {
            EXPECT_EQ(points, nullptr);
        }
        delete[] points;
    }
}

TEST(StringManagerTest, RectangleWidthIsReadAsDecimalNumber)
{
    // On a page the size of the reference the width is the field itself:
    // read as atof reads it, cut toward zero and held to 2^20.
    const CRect page(0, 0, 768, 576);
    const struct {
        const char* width;
        int expected;
    } cases[] = {
        {"1e3", 1000},       {"12.9", 12},        {"-3.7", -3},        {"0.999", 0},
        {"-0.5", 0},         {" 2.5e2 ", 250},    {"1e-3", 0},         {"7abc", 7},
        {"abc", 0},          {"", 0},             {"1e300", 1 << 20},  {"-1e300", -(1 << 20)},
        {"inf", 1 << 20},    {"-inf", -(1 << 20)}, {"nan", 0},         {"1048575.9", 1048575},
    };
    for (const auto& c : cases) {
        CRect result;
        // The empty width makes "10,20,,40", which still counts as four fields and is read as
        // zero. ParseNumberPairs, in contrast, skips empty fields.
        ScaleRectFromText(CString("10,20,") + c.width + ",40", ",", 768, 576, page, &result);
        EXPECT_EQ(result, CRect(10, 20, 10 + c.expected, 60)) << c.width;
    }
    // The scaling after the reading truncates toward zero as well.
    CRect result;
    // The width -3.7 is cut to -3, and half of that, -1.5, is cut to -1. Rounding down would give
    // -2.
    ScaleRectFromText("0,0,-3.7,0", ",", 768, 576, CRect(0, 0, 384, 288), &result);
    EXPECT_EQ(result, CRect(0, 0, -1, 0));
}

TEST(StringManagerTest, LeadingIntegerReadsAsAtoiWithoutOverflow)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"", 0},
        {"42", 42},
        {" \t\n\v\f\r-17 apples", -17},
        {"+8", 8},
        {"007", 7},
        {"12.9", 12},
        {"1e3", 1},
        {"0x1A", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"--5", 0},
        {"abc 5", 0},
        {"\xC2\xA0" "5", 0}, // a no-break space is no blank
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingInteger(c.text), c.expected) << c.text;
        // The C library's reading, held to the int range, agrees.
        const long number = std::strtol(c.text, nullptr, 10);
        EXPECT_EQ(LeadingInteger(c.text), number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : int(number))
            << c.text;
    }
    EXPECT_EQ(LeadingInteger(nullptr), 0);
}

TEST(StringManagerTest, Conversions)
{
    const char* text = RI "x\xF0\x9F\x98\x80";
    const std::u16string wide = u"\u65E5x\xD83D\xDE00";

    // The plain AnsiToWide result is released with delete[], while the Alloc variants and the
    // UTF-8 pair below return memory for free; the two must not be mixed.
    WCHAR* exact = AnsiToWide(text);
    EXPECT_EQ(std::u16string(exact), wide);
    delete[] exact;

    WCHAR* w = AnsiToWideAlloc(text);
    EXPECT_EQ(std::u16string(w), wide);
    // The text has four units, its terminator sits at index 4, and index 5 is zero as well.
    EXPECT_EQ(w[wide.size() + 1], 0);   // the spare character
    char* back = WideToAnsiAlloc(w);
    EXPECT_STREQ(back, text);
    EXPECT_EQ(back[std::strlen(text) + 1], 0);
    std::free(back);
    back = WideToAnsiAlloc(w, 1);   // a given length needs no terminator
    EXPECT_STREQ(back, RI);
    std::free(back);
    std::free(w);

    w = Utf8ToWideAlloc(text);
    char* utf8 = WideToUtf8Alloc(w);
    EXPECT_STREQ(utf8, text);
    std::free(utf8);
    std::free(w);

    char* same = AnsiToUtf8(text);
    EXPECT_STREQ(same, text);
    std::free(same);
    // FF cannot occur in UTF-8 and comes back as U+FFFD, the bytes EF BF BD. The literal is split
    // because "b" would otherwise be read as part of the hex escape.
    char* repaired = Utf8ToAnsi("a\xFF" "b");
    EXPECT_STREQ(repaired, "a\xEF\xBF\xBD" "b");
    std::free(repaired);

    char* empty = WideToAnsiAlloc(u"");
    EXPECT_STREQ(empty, "");
    std::free(empty);
    EXPECT_EQ(AnsiToWide(nullptr), nullptr);
    EXPECT_EQ(WideToAnsiAlloc(nullptr), nullptr);
}

TEST(StringManagerTest, LocaleConversions)
{
    // A later setlocale call may overwrite the string it returned, so the name is copied before
    // the switch. The locale is process-wide and is restored at the end for the tests that follow.
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    char* bytes = WideToLocaleAlloc(u"\u65E5\xD83D\xDE00");
    EXPECT_STREQ(bytes, RI "\xF0\x9F\x98\x80");
    WCHAR* wide = LocaleToWideAlloc(bytes);
    EXPECT_EQ(std::u16string(wide), u"\u65E5\xD83D\xDE00");
    std::free(bytes);
    std::free(wide);
    // An empty text gives null here, whereas WideToAnsiAlloc returns an allocated empty string.
    EXPECT_EQ(WideToLocaleAlloc(u""), nullptr);
    EXPECT_EQ(LocaleToWideAlloc(""), nullptr);
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(StringManagerTest, HexTexts)
{
    const BYTE bytes[] = {0x00, 0xAB, 0x9F};
    char hex[16];
    BinToHex(bytes, hex, 3);
    EXPECT_STREQ(hex, "00AB9F");

    BYTE out[8];
    std::memset(out, 0x55, sizeof out);
    // The count is in hex digits, while BinToHex above takes bytes. HexToBin also writes a zero
    // behind the data and so needs room for one byte more; HexToBytes leaves that byte at 55.
    ASSERT_EQ(HexToBin("00ab9f", out, 6), 0);
    EXPECT_EQ(std::memcmp(out, bytes, 3), 0);
    EXPECT_EQ(out[3], 0);
    std::memset(out, 0x55, sizeof out);
    ASSERT_EQ(HexToBytes("00AB9F", out, 6), 0);
    EXPECT_EQ(out[3], 0x55);

    for (const char* bad : {"G0ab9f", "00aG9f", "00ab9G"})
        EXPECT_EQ(HexToBin(bad, out, 6), -1) << bad;
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(HexToBytes("12G4", out, 4), -1);
    EXPECT_EQ(out[0], 0x12);   // the bytes before the bad digit are written

    std::vector<BYTE> many(300, 0xC4);
    // Two digits for each of the 300 bytes, plus the terminator.
    std::vector<char> text(601);
    BytesToHex(many.data(), text.data(), 300);
    EXPECT_EQ(std::string(text.data()), [] {
        std::string s;
        for (int i = 0; i < 300; ++i)
            s += "C4";
        return s;
    }());
}

TEST(StringManagerTest, MixedWidthHelpers)
{
    // An empty text contains no non-digit and therefore passes; callers that need a number must
    // test for emptiness themselves.
    EXPECT_TRUE(IsDigitsOnly(""));
    EXPECT_TRUE(IsDigitsOnly("0123"));
    EXPECT_FALSE(IsDigitsOnly("12a"));

    EXPECT_EQ(ClassifyLeadByte("a"), 0);
    EXPECT_EQ(ClassifyLeadByte(""), 0);
    EXPECT_EQ(ClassifyLeadByte("\xA3\xAC"), 1);
    EXPECT_EQ(ClassifyLeadByte(RI), 2);
    EXPECT_EQ(FirstNonAsciiIndex("ab" RI), 2);
    EXPECT_EQ(FirstNonAsciiIndex("abc"), -1);

    // The count is in characters: 3 takes seven bytes here, two Chinese characters and "a".
    EXPECT_EQ(LeftChars(RI BEN "ab", 3), RI BEN "a");
    EXPECT_EQ(LeftChars(RI BEN "ab", 0), "");
    EXPECT_EQ(LeftChars(RI BEN "ab", 10), RI BEN "ab");
    EXPECT_EQ(LeftChars("", 2), "");

    // The edit happens in place, and a longer replacement pushes the tail back: "abcdef" grows to
    // nine characters plus terminator, which the 16 bytes can hold. A count past the end replaces
    // the whole text.
    char buffer[16] = "abcdef";
    EXPECT_STREQ(ReplaceLeading(buffer, "XY", 4), "XYef");
    std::strcpy(buffer, "abcdef");
    EXPECT_STREQ(ReplaceLeading(buffer, "WXYZ", 1), "WXYZbcdef");
    std::strcpy(buffer, "ab");
    EXPECT_STREQ(ReplaceLeading(buffer, "Q", 9), "Q");
}

TEST(StringManagerTest, PinyinOfGb2312Characters)
{
    // The level-one characters of GB2312 run from B0A1 to D7F9 in pinyin order, so neighbours
    // often share a syllable. D8A1, the first of level two, gives an empty text, as do the symbol
    // area and FFFF. The sound ü is written v in "nv" and "lv" but u in "lue".
    struct Case {
        BYTE lead, trail;
        const char* syllable;
    } cases[] = {
        {0xB0, 0xA1, "a"},   {0xB0, 0xA2, "a"},     {0xB0, 0xA3, "ai"},  {0xB0, 0xC5, "ba"},
        {0xD6, 0xD0, "zhong"}, {0xB9, 0xFA, "guo"}, {0xC5, 0xAE, "nv"},  {0xC2, 0xD4, "lue"},
        {0xC2, 0xCC, "lv"},  {0xD7, 0xF9, "zuo"},   {0xD8, 0xA1, ""},    {0xA1, 0xA1, ""},
        {0xFF, 0xFF, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPinyin(c.lead, c.trail, FALSE), c.syllable) << std::hex << c.lead * 256 + c.trail;
    EXPECT_EQ(GetPinyin(0xD7, 0xF9, TRUE), "Zuo");

    // The separator follows every character, the last one included. A character without a syllable
    // adds nothing but its separator.
    EXPECT_EQ(ToPinyin(ZHANG SAN "a", "-"), "Zhang-San-a-");
    EXPECT_EQ(ToPinyin("\xF0\x9F\x98\x80", "-"), "-");

    // A double blank makes no empty word, and a text of one word is returned whole instead of
    // being cut to its initial.
    EXPECT_EQ(GetWordInitials("Hello big  world"), "Hbw");
    EXPECT_EQ(GetWordInitials("J. R. Smith"), "JRS");
    EXPECT_EQ(GetWordInitials("one"), "one");
    EXPECT_EQ(GetWordInitials(""), "");

    // Chinese characters give the first letter of their syllable and Latin words their initial
    // with its case kept. Five Chinese characters alone yield four letters, yet the mixed name
    // yields five, two of them from "Mr." and "Li". A lone character without a syllable comes back
    // unchanged.
    EXPECT_EQ(GetPinyinAbbreviation(ZHANG SAN), "zs");
    EXPECT_EQ(GetPinyinAbbreviation("Mr. Li " LI XIAO LONG_), "MLlxl");
    EXPECT_EQ(GetPinyinAbbreviation(ZHANG SAN LI XIAO LONG_), "zslx");
    EXPECT_EQ(GetPinyinAbbreviation("abc def"), "ad");
    EXPECT_EQ(GetPinyinAbbreviation("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

#undef RI
#undef BEN
#undef WEN
#undef ZHANG
#undef SAN
#undef LI
#undef XIAO
#undef LONG_
