// The caption export texts: plain lines and SubRip blocks.
#include "Vidmeld/Panels/CaptionWriters.h"

#include <algorithm>
#include <cstdint>

namespace {

// The text up to its first line break, so that a caption stays one line.
CString FirstLine(const CString& text)
{
    CString line = text;
    const int end = line.FindOneOf("\r\n");
    if (end >= 0)
        line = line.Left(end);
    return line;
}

} // namespace

CString WriteTextCaptions(const std::vector<CaptionItem>& list)
{
    CString text;
    for (const CaptionItem& caption : list)
        text += FirstLine(caption.text) + "\r\n";
    return text;
}

CString FormatSubRipTime(int64_t ms)
{
    if (ms < 0)
        ms = 0;
    CString text;
    text.Format("%02lld:%02lld:%02lld,%03lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
    return text;
}

CString WriteSubRipCaptions(const std::vector<CaptionItem>& list)
{
    CString text;
    int64_t previousEnd = 0;
    int number = 0;
    for (const CaptionItem& caption : list) {
        const int64_t start = caption.record.Start() < 0 ? previousEnd : caption.record.Start();
        // Times that would run past the largest one stop there.
        int64_t end = 0;
        if (__builtin_add_overflow(start, std::max<int64_t>(0, caption.record.Duration()), &end))
            end = INT64_MAX;
        CString block;
        block.Format("%d\r\n%s --> %s\r\n%s\r\n\r\n", ++number, FormatSubRipTime(start).GetString(),
                     FormatSubRipTime(end).GetString(), FirstLine(caption.text).GetString());
        text += block;
        previousEnd = end;
    }
    return text;
}
