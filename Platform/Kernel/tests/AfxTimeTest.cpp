#include "Platform/Kernel/AfxTime.h"

#include "tests/support/FixedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class AfxTimeTest : public FixedTimeZoneTest {};

namespace {

constexpr __time64_t kInstant = 1426813507;   // 2015-03-20 01:05:07 UTC, a Friday

FILETIME FileTimeOf(__time64_t seconds)
{
    uint64_t ticks = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

} // namespace

TEST_F(AfxTimeTest, FieldsAndInstantsAgree)
{
    CTime t(2015, 3, 20, 1, 5, 7);
    EXPECT_EQ(t.GetTime(), kInstant);
    EXPECT_EQ(t.GetYear(), 2015);
    EXPECT_EQ(t.GetMonth(), 3);
    EXPECT_EQ(t.GetDay(), 20);
    EXPECT_EQ(t.GetHour(), 1);
    EXPECT_EQ(t.GetMinute(), 5);
    EXPECT_EQ(t.GetSecond(), 7);
    EXPECT_EQ(t.GetDayOfWeek(), 6);
    EXPECT_EQ(CTime(2015, 3, 22, 0, 0, 0).GetDayOfWeek(), 1);
    EXPECT_EQ(CTime(2015, 3, 21, 0, 0, 0).GetDayOfWeek(), 7);

    EXPECT_EQ(CTime(FileTimeOf(kInstant)), t);
    SYSTEMTIME st{2015, 3, 0, 20, 1, 5, 7, 0};
    EXPECT_EQ(CTime(st), t);
    SYSTEMTIME back{};
    ASSERT_TRUE(t.GetAsSystemTime(back));
    EXPECT_EQ(back.wYear, 2015);
    EXPECT_EQ(back.wMonth, 3);
    EXPECT_EQ(back.wDay, 20);
    EXPECT_EQ(back.wDayOfWeek, 5);
    EXPECT_EQ(back.wHour, 1);
    EXPECT_EQ(back.wSecond, 7);

    // Fields out of range carry over.
    EXPECT_EQ(CTime(2015, 13, 1, 0, 0, 0), CTime(2016, 1, 1, 0, 0, 0));
    EXPECT_EQ(CTime(2016, 3, 0, 0, 0, 0), CTime(2016, 2, 29, 0, 0, 0));

    __time64_t now = time(nullptr);
    EXPECT_LE(std::llabs(CTime::GetCurrentTime().GetTime() - now), 2);
}

TEST_F(AfxTimeTest, LocalTimeFollowsTheZone)
{
    UseZone("CST-8");   // eight hours east of UTC
    CTime t(kInstant);
    EXPECT_EQ(t.GetHour(), 9);
    EXPECT_EQ(CTime(2015, 3, 20, 9, 5, 7).GetTime(), kInstant);
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "2015-03-20 09:05:07");
    EXPECT_EQ(t.FormatGmt("%H:%M"), "01:05");

    // Daylight saving is decided by the zone's rules for the date.
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct tm winter, summer;
    CTime(2015, 1, 15, 12, 0, 0).GetGmtTm(&winter);
    CTime(2015, 7, 15, 12, 0, 0).GetGmtTm(&summer);
    EXPECT_EQ(winter.tm_hour, 11);
    EXPECT_EQ(summer.tm_hour, 10);
}

TEST_F(AfxTimeTest, FormatCodes)
{
    CTime t(2015, 3, 5, 9, 4, 7);
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"%Y-%m-%d_%H%M%S", "2015-03-05_090407"},
        {"%#m/%#d/%Y", "3/5/2015"},
        {"%A %B", "Thursday March"},
        {"100%%", "100%"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.Format(c.format), c.text) << c.format;
    EXPECT_EQ(t.Format(nullptr), "");
}

TEST_F(AfxTimeTest, SpansAndArithmetic)
{
    CTime start(2015, 3, 20, 1, 5, 7);
    CTimeSpan span(1, 2, 3, 4);
    CTime end = start + span;
    EXPECT_EQ(end, CTime(2015, 3, 21, 3, 8, 11));
    EXPECT_EQ(end - start, span);
    EXPECT_EQ(end - span, start);
    EXPECT_LT(start, end);
    EXPECT_GE(end, start);
    EXPECT_NE(start, end);

    CTime moving = start;
    moving += CTimeSpan(60);
    moving -= CTimeSpan(0, 0, 0, 30);
    EXPECT_EQ(moving.GetTime() - start.GetTime(), 30);

    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_EQ(span.GetTotalHours(), 26);
    EXPECT_EQ(span.GetTotalMinutes(), 26 * 60 + 3);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_EQ(span.Format("%D days %H:%M:%S %%"), "1 days 02:03:04 %");
    EXPECT_EQ((span - CTimeSpan(2, 0, 0, 0)).GetTotalSeconds(), 93784 - 172800);
    EXPECT_EQ((-span).GetTotalSeconds(), -93784);
}
