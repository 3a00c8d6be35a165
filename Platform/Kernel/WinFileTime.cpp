// File times (100-nanosecond intervals since 1601-01-01 UTC) and the
// calendar time of the system clock.
#include "WinFilePrivate.h"

#include <ctime>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
// The same span as kSecondsFrom1601To1970: 134774 * 86400 = 11644473600. The two must stay in
// step.
constexpr int64_t kDaysFrom1601To1970 = 134774;

// The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
uint64_t Ticks(const FILETIME& time) { return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

FILETIME FromTicks(uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the very end.
    year -= month <= 2;
    // Rounds down for negative years too, which keeps yearOfEra within 0 to 399.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // Months count from March as 0, and (153 * m + 2) / 5 gives the days before month m. For
    // January m is 10, so January 1 is day 306.
    unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 era is 4 and dayOfEra 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. For dayOfEra 135080: (135080 - 92 + 3 - 0) /
    // 365 = 369, which is 1969 counted from March.
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February move back to the next calendar year: 369 + 1600 + 1 = 1970 for day 0.
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

bool IsLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, as it indexes the table.
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// The offset of local time from UTC now, in seconds.
long CurrentUtcOffset()
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // Seconds east of UTC with daylight saving included, so 3600 for one hour ahead.
    return local.tm_gmtoff;
}

FILETIME Now()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return FileTimeFromTimespec(now);
}

} // namespace

FILETIME FileTimeFromTimespec(const struct timespec& time)
{
    int64_t ticks = (static_cast<int64_t>(time.tv_sec) + kSecondsFrom1601To1970) * kTicksPerSecond + time.tv_nsec / 100;
    // FILETIME cannot express times before 1601, so they become 0. The Unix epoch gives
    // 116444736000000000 ticks.
    return FromTicks(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

struct timespec TimespecFromFileTime(const FILETIME& time)
{
    uint64_t ticks = Ticks(time);
    struct timespec result;
    // The subtraction is signed, so times before 1970 get negative seconds while tv_nsec stays
    // positive: half a second before 1970 is -1 and 500000000.
    result.tv_sec = static_cast<time_t>(static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970);
    result.tv_nsec = static_cast<long>(ticks % kTicksPerSecond) * 100;
    return result;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    // Values with the top bit set are refused, as they would be negative as a signed 64-bit count.
    if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t ticks = Ticks(*fileTime);
    int64_t days = static_cast<int64_t>(ticks / kTicksPerDay);
    uint64_t rest = ticks % kTicksPerDay;
    int64_t year;
    unsigned month, day;
    CivilFromDays(days - kDaysFrom1601To1970, year, month, day);
    systemTime->wYear = static_cast<WORD>(year);
    systemTime->wMonth = static_cast<WORD>(month);
    systemTime->wDay = static_cast<WORD>(day);
    // Day 0 gives 1, which is Monday when Sunday is 0.
    systemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);   // 1601-01-01 was a Monday
    systemTime->wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
    systemTime->wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60) % 60);
    systemTime->wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
    // 10000 ticks make a millisecond; what is left below that is dropped.
    systemTime->wMilliseconds = static_cast<WORD>(rest / 10000 % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime)
{
    // The month is checked before DaysInMonth uses it as an index, so the order of the tests
    // matters. wDayOfWeek is ignored, since the date alone decides it.
    if (!systemTime || !fileTime || systemTime->wYear < 1601 || systemTime->wYear > 30827 ||
        systemTime->wMonth < 1 || systemTime->wMonth > 12 || systemTime->wDay < 1 ||
        systemTime->wDay > DaysInMonth(systemTime->wYear, systemTime->wMonth) || systemTime->wHour > 23 ||
        systemTime->wMinute > 59 || systemTime->wSecond > 59 || systemTime->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Shifts the day count from 1970 back to 1601, so 1601-01-01 gives 0 and no accepted date is
    // negative.
    int64_t days = DaysFromCivil(systemTime->wYear, systemTime->wMonth, systemTime->wDay) + kDaysFrom1601To1970;
    int64_t seconds = systemTime->wHour * 3600 + systemTime->wMinute * 60 + systemTime->wSecond;
    *fileTime = FromTicks(static_cast<uint64_t>(days * kTicksPerDay + seconds * kTicksPerSecond +
                                                systemTime->wMilliseconds * 10000LL));
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime)
{
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // As on Windows, the offset in force now applies, whatever the date.
    *localFileTime = FromTicks(Ticks(*fileTime) + CurrentUtcOffset() * kTicksPerSecond);
    return TRUE;
}

// Reverses FileTimeToLocalFileTime as long as the UTC offset is the same at both calls.
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime)
{
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = FromTicks(Ticks(*localFileTime) - CurrentUtcOffset() * kTicksPerSecond);
    return TRUE;
}

void GetSystemTime(LPSYSTEMTIME systemTime)
{
    FILETIME now = Now();
    FileTimeToSystemTime(&now, systemTime);
}

void GetLocalTime(LPSYSTEMTIME systemTime)
{
    // The clock is read once and that value is converted, so date and time of day belong to the
    // same moment.
    FILETIME now = Now(), local;
    FileTimeToLocalFileTime(&now, &local);
    FileTimeToSystemTime(&local, systemTime);
}
