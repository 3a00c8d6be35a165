// The LOGFONT of a caption's text record (at byte 12, in the 32-bit
// layout: five int32 fields, eight bytes, the 32-byte face), field by
// field in and out.
#pragma once

#include "ReUse/kvtTimeline/ProjectRecords.h"

#include "Platform/Kernel/WinFont.h"

void StoreLogFont(TextEffectRecord& text, const LOGFONTA& font);
LOGFONTA ReadLogFont(const TextEffectRecord& text);
