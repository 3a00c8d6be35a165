// Motion presets: keyframes (scale, rotation, opacity over an item's
// progress) and path segments (the item's centre moving through points
// given as fractions of the frame), read from a tab-separated preset file
// with preview pictures, and the evaluators that the caption drawing and
// the compositor call for every frame of an animated item.
#pragma once

#include "Vidmeld/Effects/VideoEffectManager.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinTypes.h"

#include <deque>

class CDC;
class CRect;

// Numbers of the preset and style lists as the run-time library's
// conversions read them (leading blanks and sign, up to the first character
// that does not fit), held to the range of the result: an int32, the low 32
// bits of an integer written signed or unsigned, a float.
int32_t ReadListInt(const CString& text);
uint32_t ReadListBits(const CString& text);
float ReadListFloat(const CString& text);

class CMotionManager {
public:
    CMotionManager();
    virtual ~CMotionManager();
    CMotionManager(const CMotionManager&) = delete;
    CMotionManager& operator=(const CMotionManager&) = delete;

    // The key at progress t, interpolated between the two keys around it
    // from *cursor on (scale linearly, angle and opacity truncated toward
    // zero, opacity clamped to 0..255). Outside the keys, with no keys or a
    // cursor at or past the end: the neutral key (time t, scales 0, angle 0,
    // opacity -1). *cursor is left at the index where the search stopped.
    static MotionKey InterpolateKeyframe(float t, int32_t* cursor, int count, const MotionKey* keys);
    // The item's centre in pixels of rect at progress t: the segment whose
    // span holds t (searched from *cursor on) moves it through its points in
    // equal parts of the span; a coordinate of -1 keeps the default point's;
    // a segment of another type than 1, or no segment, gives (-10000,
    // -10000). *cursor is left at the segment taken (count: none).
    static POINT GetMotionPosition(float t, int32_t* cursor, int count, const MotionPathSegment* segments,
                                   const RECT& rect, POINT defaultPoint);

    // Reads the preset file's lines (UTF-16 files with a byte-order mark
    // converted) and appends its presets; the preview pictures lie in the
    // "Motion" folder beside the file.
    void LoadPresetFile(const CString& path);
    // Appends the presets of the lines: the first kept line is the entry for
    // no motion; lines with too few columns or numbers are skipped.
    void LoadPresets(const CStringArray& lines, const CString& folder);

    int GetPresetCount() const { return static_cast<int>(m_presets.size()); }
    // Stable for the life of the manager; null outside the list.
    const MotionPreset* GetPreset(int index) const;
    const CStringArray& DisplayNames() const { return m_displayNames; }
    const CStringArray& PictureNames() const { return m_pictureNames; }
    const EffectPictureList& Previews() const { return m_previews; }
    // The display-name and picture-name lists, in that order.
    const CPtrArray& Columns() const { return m_columns; }

private:
    std::deque<MotionPreset> m_presets;
    CPtrArray m_columns;
    EffectPictureList m_previews;
    CStringArray m_displayNames;
    CStringArray m_pictureNames;
};

// One frame of a whole picture moving along the state's preset: the part
// rect of the picture that target points to is drawn on black at the
// current path point, turned and scaled by the current key. Nothing happens
// without a picture, a preset or a current segment and point.
void DrawMotionFrame(CDC* dc, const CRect& rect, Gdiplus::Image** target, MotionState* state);
// DrawMotionFrame, then the state advances one path point (and one key
// while the progress has passed the current key's time).
void StepMotionFrame(CDC* dc, const CRect& rect, Gdiplus::Image** target, MotionState* state);
