/*
 * Turns durations in seconds and calendar instants into text and back, and steps dates back over
 * weekends. Parsing is lenient: a part that is missing or holds no number becomes 0 instead of
 * raising an error. The weekend helpers share one numbering, CTime's day of week from 1 for Sunday
 * to 7 for Saturday, and rely on the CTime constructor carrying a day below 1 into the month
 * before.
 */
#include "DateTimeManager.h"

#include "StringManager.h"

#include "Platform/Kernel/HeldInt.h"

#include <cmath>
#include <cstdlib>

namespace {

double PartValue(const CStringArray& parts, int index)
{
    return index < parts.GetSize() && !parts[index].IsEmpty() ? std::atof(parts[index]) : 0.0;
}

// The date of the same time of day, days earlier, by the calendar (a
// daylight-saving change in between does not move the hour).
CTime DaysEarlier(CTime time, int days)
{
    return CTime(time.GetYear(), time.GetMonth(), time.GetDay() - days, time.GetHour(), time.GetMinute(),
                 time.GetSecond());
}

} // namespace

CString FormatSeconds(double seconds)
{
    // The remainder is taken off before dividing, so each quotient is already whole: 3725.5 gives
    // 3600 / 3600 = 1 hour, then 120 / 60 = 2 minutes out of the remaining 125.5, and 5.5 seconds.
    int hours = HeldInt32((seconds - std::fmod(seconds, 3600)) / 3600);
    double rest = seconds - hours * 3600.0;
    int minutes = HeldInt32((rest - std::fmod(rest, 60)) / 60);
    float secondsPart = static_cast<float>(rest - minutes * 60.0);
    CString text;
    text.Format("%d:%d:%.3f", hours, minutes, static_cast<double>(secondsPart));
    return text;
}

double ParseTimeText(LPCTSTR text)
{
    CStringArray parts;
    SplitString(text, ":", parts);
    // The number of parts decides what the first one means: "1:30" is 1 * 60 + 30 = 90, while
    // "1:0:30" is 3600 + 30 = 3630.
    switch (parts.GetSize()) {
    case 0:
        return 0;
    case 1:
        return std::atof(parts[0]);
    case 2:
        return PartValue(parts, 0) * 60 + PartValue(parts, 1);
    default:
        return PartValue(parts, 0) * 3600 + PartValue(parts, 1) * 60 + PartValue(parts, 2);
    }
}

void FormatFileTimeLocal(const FILETIME* fileTime, CString& result)
{
    result.Empty();
    if (!fileTime)
        return;
    CTime time(*fileTime);
    result.Format("%d-%d-%d %d:%d:%d", time.GetYear(), time.GetMonth(), time.GetDay(), time.GetHour(),
                  time.GetMinute(), time.GetSecond());
}

CTime ParseDateText(LPCTSTR text)
{
    CStringArray parts;
    SplitString(text, "-", parts);
    auto field = [&](int i) { return i < parts.GetSize() ? std::atoi(parts[i]) : 0; };
    return CTime(field(0), field(1), field(2), 0, 0, 0);
}

CString GetWeekdayName(CTime time)
{
    static const char* const kNames[] = {
        "\xE6\x97\xA5", "\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89",
        "\xE5\x9B\x9B", "\xE4\xBA\x94", "\xE5\x85\xAD",
    };
    // GetDayOfWeek counts from 1 and the array from 0.
    return CString(kNames[time.GetDayOfWeek() - 1]);
}

CTime PreviousWorkday(CTime time)
{
    switch (time.GetDayOfWeek()) {
    case 1:
        return DaysEarlier(time, 2);
    case 7:
        return DaysEarlier(time, 1);
    default:
        return time;
    }
}

int DaysPastFriday(CTime time)
{
    int dayOfWeek = time.GetDayOfWeek();
    if (dayOfWeek == 1)
        return 2;
    if (dayOfWeek == 7)
        return 1;
    return dayOfWeek - 6;
}

int DaysPastFridayInMonth(int day)
{
    CTime now = CTime::GetCurrentTime();
    return DaysPastFriday(CTime(now.GetYear(), now.GetMonth(), day, 1, 1, 1));
}

CString PreviousWorkdayCode(int* day, int* dateCode)
{
    if (!day || !dateCode)
        return CString();
    int code = *dateCode;
    // Day 0 is allowed here: 250301 becomes day 0 of March, which is 28 February 2025, a Friday,
    // so the code becomes 250228. From 250310 the step lands on Sunday the 9th, and two more days
    // give 250307.
    CTime date(2000 + code / 10000, code / 100 % 100, code % 100 - 1, 12, 0, 0);
    int past = DaysPastFriday(date);
    if (past > 0)
        date = DaysEarlier(date, past);
    *day = date.GetDay();
    *dateCode = (date.GetYear() - 2000) * 10000 + date.GetMonth() * 100 + date.GetDay();
    CString text;
    // The padding keeps the leading zero of years before 2010, which the integer code cannot hold.
    text.Format("%06d", *dateCode);
    return text;
}
