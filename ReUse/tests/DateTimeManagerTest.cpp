/*
 * Checks the conversions between seconds, clock text, file times and calendar dates, mostly
 * through tables of inputs and expected results. FormatSeconds and ParseTimeText are tested
 * separately and then as a round trip. Results in local time depend on the process time zone, so
 * the tests build on a fixture that fixes it and call UseZone where a particular offset or
 * daylight saving change matters.
 */
#include "ReUse/DateTimeManager.h"

#include "tests/support/FixedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

class DateTimeManagerTest : public FixedTimeZoneTest {};

TEST_F(DateTimeManagerTest, FormatSecondsWritesHoursMinutesAndThreeDecimals)
{
    // Fields are not padded: 3725.5 is 1 * 3600 + 2 * 60 + 5.5. The split comes before the
    // rounding, so 59.9999 shows as 60.000 without carrying into the minutes, and a negative
    // duration puts the sign on each nonzero field.
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:0:0.000"},         {3725.5, "1:2:5.500"},       {86400, "24:0:0.000"},
        {59.9999, "0:0:60.000"},  {-5, "0:0:-5.000"},          {-3725, "-1:-2:-5.000"},
        {205.04, "0:3:25.040"},   {3599.5, "0:59:59.500"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSeconds(c.seconds), c.text) << c.seconds;
    // Durations beyond the range of the fields stay defined.
    EXPECT_EQ(FormatSeconds(1e300).Left(11), "2147483647:");
}

TEST_F(DateTimeManagerTest, ParseTimeTextReadsTheSameNotationBack)
{
    // Fields count from the right when there are fewer than three, so 1:30 is 90 seconds. Empty
    // fields are zero, a fourth field is ignored, and a comma ends the number, which drops the
    // fraction in 1:2:5,500.
    struct Case {
        const char* text;
        double seconds;
    } cases[] = {
        {"90", 90},          {"12.5", 12.5},         {"1:30:00", 5400},    {"0::5", 5},
        {"0:1:5.500:9", 65.5}, {"00:03:25.04", 205.04}, {"1:2:5,500", 3725}, {"1:30", 90},
        {"", 0},             {"abc", 0},             {"1:2:", 3720},       {"-1:-2:-5.000", -3725},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParseTimeText(c.text), c.seconds) << c.text;

    // The text has three decimals, so rounding may move a value by up to half a thousandth.
    for (double seconds : {0.0, 0.001, 59.5, 3725.5, 86399.999, 123456.789, -42.25})
        EXPECT_NEAR(ParseTimeText(FormatSeconds(seconds)), seconds, 0.0005) << seconds;
}

TEST_F(DateTimeManagerTest, FileTimesShowInLocalTime)
{
    UseZone("CST-8");   // eight hours east of UTC, no daylight saving
    // 2015-03-20 01:05:07 UTC in 100 ns steps since 1601.
    uint64_t ticks = 130712871070000000ULL;
    // FILETIME holds the 64-bit count as two halves, low part first.
    FILETIME fileTime{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    CString text = "old";
    FormatFileTimeLocal(&fileTime, text);
    EXPECT_EQ(text, "2015-3-20 9:5:7");
    FormatFileTimeLocal(nullptr, text);
    EXPECT_EQ(text, "");
}

TEST_F(DateTimeManagerTest, CalendarHelpers)
{
    EXPECT_EQ(ParseDateText("2015-3-20"), CTime(2015, 3, 20, 0, 0, 0));
    EXPECT_EQ(ParseDateText("2015-03-20"), CTime(2015, 3, 20, 0, 0, 0));

    // 2015-03-22 is a Sunday.
    const char* names[] = {"\xE6\x97\xA5", "\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89",
                           "\xE5\x9B\x9B", "\xE4\xBA\x94", "\xE5\x85\xAD"};
    // Index 0 is Sunday. The count runs within a week from Monday to Sunday: Monday is -4, Friday
    // 0 and Sunday 2.
    const int pastFriday[] = {2, -4, -3, -2, -1, 0, 1};
    for (int i = 0; i < 7; ++i) {
        CTime day(2015, 3, 22 + i, 10, 30, 0);
        EXPECT_EQ(GetWeekdayName(day), names[i]) << i;
        EXPECT_EQ(DaysPastFriday(day), pastFriday[i]) << i;
    }

    CTime friday(2015, 3, 20, 10, 30, 0);
    EXPECT_EQ(PreviousWorkday(CTime(2015, 3, 22, 10, 30, 0)), friday);
    EXPECT_EQ(PreviousWorkday(CTime(2015, 3, 21, 10, 30, 0)), friday);
    EXPECT_EQ(PreviousWorkday(CTime(2015, 3, 18, 10, 30, 0)), CTime(2015, 3, 18, 10, 30, 0));
    // Daylight saving began in the night to Sunday 2015-03-29: the hour stays.
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Going back a plain 48 hours would give 9:00, because the 27th still has winter time.
    EXPECT_EQ(PreviousWorkday(CTime(2015, 3, 29, 10, 0, 0)), CTime(2015, 3, 27, 10, 0, 0));

    // The first seven days of any month hold every weekday once.
    std::set<int> seen;
    for (int day = 1; day <= 7; ++day)
        seen.insert(DaysPastFridayInMonth(day));
    // The call takes a day number without a month, so no single result is fixed here; seven
    // different values are.
    EXPECT_EQ(seen, (std::set<int>{-4, -3, -2, -1, 0, 1, 2}));
}

TEST_F(DateTimeManagerTest, PreviousWorkdayCodeStepsOverWeekendsMonthsAndYears)
{
    // A code is year, month and day in two digits each. As a number it loses leading zeros, so 1
    // January 2005 is 50101, while the returned text keeps six digits. Both arguments are updated
    // in place.
    struct Case {
        int code;
        int newCode;
        const char* text;
    } cases[] = {
        {150320, 150319, "150319"},   // Friday to Thursday
        {150323, 150320, "150320"},   // Monday to Friday
        {150302, 150227, "150227"},   // Monday 2 March to Friday 27 February
        {150301, 150227, "150227"},   // Sunday 1 March
        {50101, 41231, "041231"},     // Saturday 1 January 2005 to Friday 31 December 2004
        {160301, 160229, "160229"},   // a leap day
    };
    for (const Case& c : cases) {
        int day = c.code % 100;
        int code = c.code;
        EXPECT_EQ(PreviousWorkdayCode(&day, &code), c.text) << c.code;
        EXPECT_EQ(code, c.newCode);
        EXPECT_EQ(day, c.newCode % 100);
    }
}
