// The timeline file (".vdproj") as a byte image: the 8-byte set header, then
// per timeline its record, per track its record followed by its clips, each
// clip followed by its attached blocks (transition, picture-in-picture,
// video settings, audio settings, media info) when present.
#pragma once

#include "ProjectModel.h"

std::vector<uint8_t> WriteTimelineImage(const TimelineSet& set);

// Rebuilds the records and attached blocks of an image. Counts are bounded
// by what remains: a timeline, track or clip of which no byte remains is not
// created, a record cut by the end is zero-filled beyond it, and a media
// info block is never longer than the bytes left. Run-time objects are not
// made here. Clip times outside 0 .. kMaxProjectTime and negative timeline
// lengths are held to their range. False (set untouched) when the image has
// no complete header.
bool ReadTimelineImage(const uint8_t* data, size_t size, TimelineSet& set);
