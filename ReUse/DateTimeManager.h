// Durations and instants as texts and back, and a few calendar helpers.
// Durations are seconds as double; the duration text is hours and minutes
// without leading zeros and seconds with three decimals ("1:2:5.500").
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxTime.h"
#include "Platform/Kernel/WinTypes.h"

// "%d:%d:" of the whole hours and minutes, then "%.3f" of the seconds (held
// as float). Hours are not wrapped into days; negative durations give
// negative fields, and the rounding can show "60.000" seconds.
CString FormatSeconds(double seconds);
// Reads "h:m:s" (every part may carry decimals, an empty part counts as 0,
// parts after the third are ignored), "m:s", or plain seconds. A text
// without numbers gives 0.
double ParseTimeText(LPCTSTR text);
// "%d-%d-%d %d:%d:%d" of a file time (UTC) in local time, as the time-zone
// rules give it for that instant; empty for a null file time.
void FormatFileTimeLocal(const FILETIME* fileTime, CString& result);

// The local instant at 00:00:00 of a "year-month-day" text.
CTime ParseDateText(LPCTSTR text);
// The weekday as one Chinese character.
CString GetWeekdayName(CTime time);
// The Friday before for a Saturday or Sunday (same time of day), else time.
CTime PreviousWorkday(CTime time);
// 2 for Sunday, 1 for Saturday, the weekday number minus 6 otherwise
// (Monday -4 ... Friday 0).
int DaysPastFriday(CTime time);
// DaysPastFriday of the given day of the current month, at 01:01:01.
int DaysPastFridayInMonth(int day);
// Steps a date code ((year - 2000) * 10000 + month * 100 + day) back to the
// previous working day, across month and year ends; *day follows the code.
// Returns the new code as six digits ("050320").
CString PreviousWorkdayCode(int* day, int* dateCode);
