// The caption import readers: text, SubRip, SAMI and the caption list file.
#include "Vidmeld/Panels/CaptionReaders.h"

#include "ReUse/DateTimeManager.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/StringManager.h"
#include "ReUse/TextFiles.h"
#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "ReUse/kvtTimeline/ProjectFileIO.h"

#include <cmath>
#include <cstdlib>

namespace {

// Turns caption files of several formats into CaptionItems appended to the caller's vector.
// ReadCaptionFile picks the format from the extension, loads the file and hands its text to one
// reader, while the caption list format is decoded from raw bytes. The readers share
// MakeReadCaption and keep file order; sorting is left to the caller. Start and duration are in
// milliseconds, and a start of -1 marks a caption without a time.
constexpr int64_t kTextCaptionDuration = 4000;

void SplitLines(const CString& text, CStringArray& lines)
{
    // Splitting at "\n" alone leaves the "\r" of Windows line ends on each line; TrimmedLine takes
    // it off later.
    SplitString(text, "\n", lines);
}

CString TrimmedLine(const CStringArray& lines, int i)
{
    CString line = lines[i];
    line.Trim();
    return line;
}

// Seconds of a SubRip time ("00:00:01,500") in whole milliseconds, rounded
// so that a time written in milliseconds reads back the same.
int64_t SubRipMilliseconds(CString part)
{
    part.Trim();
    part.Replace(",", ".");
    const double ms = ParseTimeText(part) * 1000.0;
    // This test has to come before the clamp, because fmin and fmax ignore a NaN operand and would
    // turn it into a limit value.
    if (!std::isfinite(ms))
        return 0;
    // Below 2^53, so the limit is exact as a double, and the difference of two clamped times still
    // fits an int64_t.
    constexpr double kLimit = 9.0e15;
    // Rounding matters because a product such as 1000.9999999 has to give 1001, where a plain cast
    // would give 1000.
    return static_cast<int64_t>(std::llround(std::fmax(-kLimit, std::fmin(kLimit, ms))));
}

} // namespace

CaptionFileKind CaptionFileKindOf(const CString& path)
{
    CString ext = GetFileExtension(path);
    // Dropping the dot lets the comparisons below use bare extensions.
    ext.Remove('.');
    ext.MakeLower();
    if (ext == "srt")
        return CaptionFileKind::kSubRip;
    if (ext == "smi")
        return CaptionFileKind::kSami;
    if (ext == "cap")
        return CaptionFileKind::kCaptionList;
    if (ext == "txt")
        return CaptionFileKind::kText;
    return CaptionFileKind::kNone;
}

CaptionItem MakeReadCaption(int64_t start, int64_t duration, const CString& text)
{
    CaptionItem caption;
    caption.record.SetStart(start);
    caption.record.SetDuration(duration);
    caption.text = text;
    return caption;
}

void ReadTextCaptions(const CString& text, std::vector<CaptionItem>& out)
{
    CStringArray lines;
    SplitLines(text, lines);
    for (int i = 0; i < lines.GetSize(); ++i) {
        const CString line = TrimmedLine(lines, i);
        if (!line.IsEmpty())
            out.push_back(MakeReadCaption(-1, kTextCaptionDuration, line));
    }
}

void ReadSubRipCaptions(const CString& text, std::vector<CaptionItem>& out)
{
    CStringArray lines;
    SplitLines(text, lines);
    const int count = static_cast<int>(lines.GetSize());
    int i = 0;
    // At the top of each round i stands on a blank line or on the number line of a block. The
    // number itself is never parsed, so gaps and repeats in the numbering do not matter.
    while (i < count) {
        if (TrimmedLine(lines, i).IsEmpty()) {
            ++i;
            continue;
        }
        if (i + 1 >= count)
            return;
        const CString timeLine = TrimmedLine(lines, i + 1);
        // A line followed by a blank one cannot open a block. Stepping over it is also how a
        // second text line of the previous block is passed.
        if (timeLine.IsEmpty()) {
            ++i;
            continue;
        }
        // Checked before any index is used: the block needs an arrow in its time line and a text
        // line after it.
        if (timeLine.Find("-->") < 0 || i + 2 >= count)
            return;
        CStringArray parts;
        SplitString(timeLine, "-->", parts);
        const int64_t start = SubRipMilliseconds(parts[0]);
        const int64_t end = SubRipMilliseconds(parts[1]);
        // "00:00:01,000 --> 00:00:03,500" gives start 1000 and duration 2500.
        out.push_back(MakeReadCaption(start, end - start, TrimmedLine(lines, i + 2)));
        i += 3;
    }
}

void ReadSamiCaptions(const CString& text, std::vector<CaptionItem>& out)
{
    static const char kBody[] = "<BODY>";
    static const char kSync[] = "<SYNC";
    static const char kStart[] = "Start=";
    static const char kParagraph[] = "<P Class=enCC>";
    static const char kParagraphEnd[] = "</P>";
    int pos = text.Find(kBody);
    if (pos < 0)
        return;
    // sizeof counts the literal's terminator, hence the - 1 here and at the other tags.
    pos += static_cast<int>(sizeof kBody - 1);
    for (;;) {
        int at = text.Find(kSync, pos);
        if (at < 0)
            return;
        at = text.Find(kStart, at + static_cast<int>(sizeof kSync - 1));
        if (at < 0)
            return;
        at += static_cast<int>(sizeof kStart - 1);
        const int close = text.Find('>', at);
        if (close < 0)
            return;
        // atol stops at the first character that is not a digit, so "1000 End=2000" gives 1000.
        const int64_t start = std::atol(text.Mid(at, close - at));
        pos = close + 1;
        at = text.Find(kParagraph, pos);
        if (at < 0)
            return;
        at += static_cast<int>(sizeof kParagraph - 1);
        const int end = text.Find(kParagraphEnd, at);
        if (end < 0)
            return;
        out.push_back(MakeReadCaption(start, 0, text.Mid(at, end - at)));
        // The next search starts behind the closing tag, so every round moves forward and the loop
        // ends.
        pos = end + static_cast<int>(sizeof kParagraphEnd - 1);
    }
}

int ReadCaptionFile(const CString& path, std::vector<CaptionItem>& out)
{
    // Remembered because out may already hold captions; only the growth is returned.
    const size_t before = out.size();
    const CaptionFileKind kind = CaptionFileKindOf(path);
    switch (kind) {
    case CaptionFileKind::kNone:
        break;
    case CaptionFileKind::kCaptionList: {
        FileImage image;
        // Decoded into a separate vector, so a list that fails to decode adds nothing to out.
        std::vector<CaptionItem> read;
        if (ReadProjectFile(path, image) && ReadCaptionList(image.data(), image.size(), read))
            out.insert(out.end(), read.begin(), read.end());
        break;
    }
    default: {
        const CString text = ReadTextFileAuto(path, nullptr);
        if (kind == CaptionFileKind::kText)
            ReadTextCaptions(text, out);
        else if (kind == CaptionFileKind::kSubRip)
            ReadSubRipCaptions(text, out);
        else
            ReadSamiCaptions(text, out);
        break;
    }
    }
    return static_cast<int>(out.size() - before);
}
