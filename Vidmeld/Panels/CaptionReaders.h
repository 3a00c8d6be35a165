// The caption import readers: plain text (one caption a line), SubRip,
// SAMI and the program's own caption list file, each from its text to
// captions appended in file order; and the choice of reader by extension.
//
// A reader never reads past its text: a block cut short or a missing tag
// ends the reading with the captions read so far.
#pragma once

#include "ReUse/kvtTimeline/ProjectModel.h"

#include <vector>

enum class CaptionFileKind { kNone, kText, kSubRip, kSami, kCaptionList };

// By the extension after the last ".", in any case: "srt", "smi", "txt",
// "cap"; "sub" and every other extension read nothing.
CaptionFileKind CaptionFileKindOf(const CString& path);

// A caption of the readers: zero-filled but for start, duration and text.
CaptionItem MakeReadCaption(int64_t start, int64_t duration, const CString& text);

// Each line trimmed; every line that is not empty gives a caption without
// start time (-1), 4000 ms long.
void ReadTextCaptions(const CString& text, std::vector<CaptionItem>& out);
// Blocks of a number line, a time line "start --> end" (hours, minutes and
// seconds with "," or "." before the fraction) and one text line; a second
// text line is read as the number line of a following block.
void ReadSubRipCaptions(const CString& text, std::vector<CaptionItem>& out);
// From "<BODY>" on, each "<SYNC ... Start=ms>" followed by a paragraph
// "<P Class=enCC>text</P>" (case-sensitive; text verbatim) gives a caption
// of duration 0.
void ReadSamiCaptions(const CString& text, std::vector<CaptionItem>& out);

// Reads the file with the reader of its kind (texts marked UTF-16 are
// converted); the number of captions appended.
int ReadCaptionFile(const CString& path, std::vector<CaptionItem>& out);
