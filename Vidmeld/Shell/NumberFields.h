// Numbers typed into the program's dialogs: the bound of a duration in
// seconds that the records' whole milliseconds hold, the cut of such a
// number to milliseconds, number texts checked against the range of the
// field they go to (with the dialog framework's range message), and whole
// numbers that records of 32 bits hold.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Kernel/HeldInt.h"

#include <cstdint>

// The longest duration a dialog takes, in seconds: its milliseconds, added
// to any start the records hold, stay within their 64-bit fields.
inline constexpr double kLongestDurationSeconds = 1.0e12;

// Seconds cut to whole milliseconds, from the shortest decimal that reads
// back as `seconds` (what was typed: 2.3 gives 2300, 1.0005 gives 1000).
// Seconds outside +-kLongestDurationSeconds are taken as that bound, a
// value that is no number as 0.
int64_t TruncatedMilliseconds(float seconds);
int64_t TruncatedMilliseconds(double seconds);

// The number at the front of `text` as atof reads it (0 when there is
// none). When saving, a number outside minimum..maximum, or none that is
// finite, fails the exchange with the range message and the focus on the
// last prepared control.
double CheckedNumberText(CDataExchange* dx, const CString& text, double minimum, double maximum);
// The same for a whole number as atoi reads it.
int CheckedIntegerText(CDataExchange* dx, const CString& text, int minimum, int maximum);

// A whole number typed into a `long` member whose record holds 32 bits:
// past them the exchange fails with the range message.
void DDX_TextInt32(CDataExchange* dx, int id, long& value);
