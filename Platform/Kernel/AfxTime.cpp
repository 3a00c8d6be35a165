/*
 * Converts between calendar fields, file times and the seconds since 1970 that CTime stores, and
 * turns times and spans into text. Local fields go in through mktime and come out through
 * localtime_r, so both follow the time zone of the process. Format and FormatGmt differ in how
 * they fill the tm and share FormatTm for the text.
 */
#include "AfxTime.h"

#include <string>
#include <vector>

namespace {

// 369 years with 89 leap days are 134774 days, times 86400 seconds.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

__time64_t FromLocalFields(int year, int month, int day, int hour, int minute, int second, int isDst)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = isDst < 0 ? -1 : (isDst ? 1 : 0);
    return mktime(&fields);
}

// strftime into a CString. Windows writes "%#d" where glibc writes "%-d".
CString FormatTm(LPCTSTR format, const struct tm& fields)
{
    if (!format || !*format)
        return CString();
    std::string pattern = format;
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] == '%') {
            if (pattern[i + 1] == '#')
                pattern[i + 1] = '-';
            // Steps over the code as well, so in "%%#d" the second percent sign does not start a
            // new code and the '#' stays.
            ++i;
        }
    }
    // strftime gives 0 both for a full buffer and for an empty result, so
    // grow the buffer a few times before taking an empty text.
    for (size_t size = 256; size <= 256 * 1024 && size <= pattern.size() * 256 + 256; size *= 4) {
        // The limit grows with the pattern: 10 characters allow 2816 bytes, so sizes 256 and 1024
        // are tried but 4096 is not.
        std::vector<char> buffer(size);
        size_t n = strftime(buffer.data(), buffer.size(), pattern.c_str(), &fields);
        if (n > 0)
            return CString(buffer.data(), static_cast<int>(n));
    }
    return CString();
}

} // namespace

// Each code prints the part left over from the larger unit: 93784 seconds with "%D %H:%M:%S" give
// "1 02:03:04". A null format gives an empty text.
CString CTimeSpan::Format(LPCTSTR format) const
{
    CString text;
    for (const char* p = format; p && *p; ++p) {
        // A percent sign at the very end has no code behind it and is copied as it is.
        if (*p != '%' || !p[1]) {
            text += *p;
            continue;
        }
        switch (*++p) {
        case 'D': text.AppendFormat("%lld", static_cast<long long>(GetDays())); break;
        case 'H': text.AppendFormat("%02d", static_cast<int>(GetHours())); break;
        case 'M': text.AppendFormat("%02d", static_cast<int>(GetMinutes())); break;
        case 'S': text.AppendFormat("%02d", static_cast<int>(GetSeconds())); break;
        case '%': text += '%'; break;
        // Unknown codes stay in the text together with their percent sign.
        default:
            text += '%';
            text += *p;
            break;
        }
    }
    return text;
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int isDst)
    : m_time(FromLocalFields(year, month, day, hour, minute, second, isDst))
{
}

CTime::CTime(const SYSTEMTIME& systemTime, int isDst)
    : m_time(FromLocalFields(systemTime.wYear, systemTime.wMonth, systemTime.wDay, systemTime.wHour,
                             systemTime.wMinute, systemTime.wSecond, isDst))
{
}

CTime::CTime(const FILETIME& fileTime, int /*isDst*/)
{
    // A FILETIME counts steps of 100 nanoseconds from 1601 in two 32-bit halves. Ten million make
    // a second, and the division drops the fraction: 116444736000000000 ticks give 11644473600
    // seconds, which is time 0.
    uint64_t ticks = (static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    m_time = static_cast<__time64_t>(ticks / 10000000) - kSecondsFrom1601To1970;
}

CTime CTime::GetCurrentTime() { return CTime(static_cast<__time64_t>(time(nullptr))); }

struct tm CTime::LocalTm() const
{
    struct tm fields = {};
    time_t t = static_cast<time_t>(m_time);
    localtime_r(&t, &fields);
    return fields;
}

struct tm* CTime::GetLocalTm(struct tm* result) const
{
    if (!result)
        return nullptr;
    time_t t = static_cast<time_t>(m_time);
    return localtime_r(&t, result);
}

struct tm* CTime::GetGmtTm(struct tm* result) const
{
    if (!result)
        return nullptr;
    time_t t = static_cast<time_t>(m_time);
    return gmtime_r(&t, result);
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& systemTime) const
{
    struct tm fields;
    // These are the years a SYSTEMTIME can express; outside them systemTime is left untouched.
    if (!GetLocalTm(&fields) || fields.tm_year + 1900 < 1601 || fields.tm_year + 1900 > 30827)
        return FALSE;
    systemTime.wYear = static_cast<WORD>(fields.tm_year + 1900);
    systemTime.wMonth = static_cast<WORD>(fields.tm_mon + 1);
    // Both sides count from Sunday as 0, so nothing is added here, unlike in GetDayOfWeek.
    systemTime.wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    systemTime.wDay = static_cast<WORD>(fields.tm_mday);
    systemTime.wHour = static_cast<WORD>(fields.tm_hour);
    systemTime.wMinute = static_cast<WORD>(fields.tm_min);
    systemTime.wSecond = static_cast<WORD>(fields.tm_sec);
    systemTime.wMilliseconds = 0;
    return TRUE;
}

CString CTime::Format(LPCTSTR format) const { return FormatTm(format, LocalTm()); }

CString CTime::FormatGmt(LPCTSTR format) const
{
    struct tm fields = {};
    GetGmtTm(&fields);
    return FormatTm(format, fields);
}
