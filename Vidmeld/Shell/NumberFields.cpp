// Numbers typed into the program's dialogs: range checks, the cut to
// milliseconds and whole numbers held to 32 bits.
#include "Vidmeld/Shell/NumberFields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

template <class Real> int64_t CutToMilliseconds(Real seconds)
{
    if (std::isnan(seconds))
        return 0;
    const auto longest = static_cast<Real>(kLongestDurationSeconds);
    seconds = std::clamp(seconds, -longest, longest);
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
    std::string_view number(text, static_cast<size_t>(written.ptr - text));
    const bool negative = number.front() == '-';
    if (negative)
        number.remove_prefix(1);
    const size_t point = std::min(number.find('.'), number.size());
    int64_t ms = 0;
    for (char digit : number.substr(0, point))
        ms = ms * 10 + (digit - '0');
    // Three decimals, padded with zeros; the rest is cut.
    const std::string_view fraction = number.substr(std::min(point + 1, number.size()));
    for (size_t i = 0; i < 3; ++i)
        ms = ms * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    return negative ? -ms : ms;
}

} // namespace

int64_t TruncatedMilliseconds(float seconds) { return CutToMilliseconds(seconds); }

int64_t TruncatedMilliseconds(double seconds) { return CutToMilliseconds(seconds); }

double CheckedNumberText(CDataExchange* dx, const CString& text, double minimum, double maximum)
{
    const double value = std::atof(text);
    DDV_MinMaxDouble(dx, value, minimum, maximum);
    return value;
}

int CheckedIntegerText(CDataExchange* dx, const CString& text, int minimum, int maximum)
{
    // strtoll keeps a number past its range at its end, which no int range holds.
    const long long value = std::strtoll(text, nullptr, 10);
    DDV_MinMaxLongLong(dx, value, minimum, maximum);
    return static_cast<int>(std::clamp<long long>(value, minimum, maximum));
}

void DDX_TextInt32(CDataExchange* dx, int id, long& value)
{
    DDX_Text(dx, id, value);
    DDV_MinMaxLongLong(dx, value, INT32_MIN, INT32_MAX);
}
