// The picture-in-picture overlay: the picture of a track above the first,
// drawn into its placement on the composite with the mirror flips, the
// quarter turn, the mask cut-out and the colour key of its clip's block.
#pragma once

#include "ReUse/kvtTimeline/ProjectModel.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxTypes.h"

#include <memory>
#include <vector>

// Draws the picture (flipped in place first, so callers pass a copy of
// their own) into the placement on the target. A rotation code of 1, 2 or
// 3 turns it 90, 180 or 270 degrees clockwise about the placement's centre
// and leaves the target's transform reset to identity; otherwise the
// target's transform applies as it is. With a mask (number 1 or more, and
// a picture list that holds that number) the dark parts of the mask show
// the background, the composite so far; without a background the mask is
// left out. A key level of 1 or more makes the pixels near the key colour
// transparent. A null picture or record draws nothing.
void DrawPipOverlay(Gdiplus::Graphics* target, const CRect* placement, Gdiplus::Bitmap* picture,
                    const ClipPipSettings* record, const PipMaskSettings* mask, const MaskPictureList* maskPictures,
                    Gdiplus::Bitmap* background);

// Whether DrawPipOverlay draws the picture only scaled into the placement
// for this block and mask: no flip, turn, colour key or mask.
bool PipDrawsOnlyScaled(const ClipPipSettings* record, const PipMaskSettings* mask);

// A new 32-bit RGB picture of the smaller width and height of picture and
// mask: the background pixel where the mask pixel's blue, green and red are
// below the key's first, second and third byte (0x00C8C8C8: all three below
// 200), else the picture pixel. Where the background has no pixel there,
// black. Null when a picture is missing or empty.
std::unique_ptr<Gdiplus::Bitmap> CombineThroughMask(Gdiplus::Bitmap* picture, Gdiplus::Bitmap* mask,
                                                    Gdiplus::Bitmap* background, COLORREF key);

// The two-picture form: the picture pixel where the mask pixel is not
// below the key in all three channels; otherwise transparent black when
// the key is not 0, else the mask pixel. A 32-bit ARGB picture.
std::unique_ptr<Gdiplus::Bitmap> CombineWithMaskKey(Gdiplus::Bitmap* picture, Gdiplus::Bitmap* mask, COLORREF key);

// Strokes an outline (closed) in the style: kind 0 a border with a
// gradient from the colour at the outline to the second colour, kind 1 a
// shadow in the colour moved from the destination's centre by the distance
// in one of nine directions (0 up-left, 1 up, 2 up-right, 3 left, 4 none,
// 5 right, 6 down-left, 7 down, 8 down-right) taken from the style's first
// byte. Pen width: the style's distance; nothing when that is 0 or less or
// the outline is empty. The target's transform is left as it was.
void DrawPipEdgePass(Gdiplus::Graphics* target, const Gdiplus::Rect& destination, int kind, int distance,
                     const std::vector<Gdiplus::Point>& outline, const PipEdgeStyle& style);

// The overlay without mask and key: the picture drawn tinted towards the
// key colour by the key level (f = level / 100: each key channel c becomes
// c + (255 - c) f, and the picture is drawn through the diagonal colour
// matrix (R / 255, G / 255, B / 255, 1 - f, 1); a level below 1 draws it
// plainly), with the flips and the rotation of DrawPipOverlay.
void DrawPipOverlayTinted(Gdiplus::Graphics* target, const CRect* placement, Gdiplus::Bitmap* picture,
                          const ClipPipSettings* record);
// The picture itself styled: redrawn through the tint over transparent
// white, then turned by the rotation code and flipped.
void StylePictureInPlace(Gdiplus::Bitmap* picture, const ClipPipSettings* record);
