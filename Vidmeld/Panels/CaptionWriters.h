// The caption export texts: one caption text a line, and SubRip blocks.
// The program's own caption list file is written by WriteCaptionList.
#pragma once

#include "ReUse/kvtTimeline/ProjectModel.h"

#include <vector>

// Each caption's text on a line of its own ("\r\n" after each).
CString WriteTextCaptions(const std::vector<CaptionItem>& list);
// Numbered blocks "n", "hh:mm:ss,mmm --> hh:mm:ss,mmm", the text's first
// line and an empty line. A caption without start time follows the end of
// the one before it (the first one starts at 0).
CString WriteSubRipCaptions(const std::vector<CaptionItem>& list);
// "hh:mm:ss,mmm" of a time in milliseconds (0 for a negative time).
CString FormatSubRipTime(int64_t ms);
