// The render functions of the drawn, scattered and rearranged effects of
// ids 0 to 64: tiles (4), snow (7), film strip (15), reflection (16),
// sprites (17), thumbnail wall (52), thumbnail grid (53) and the mirror
// strips (63, 64). DrawThumbnailGrid and the mirror strips serve later
// effects too.
//
// Parameters outside the ranges for which an effect is defined draw
// nothing: tiles need columns and rows >= 1 and tiles of at least one
// pixel, the wall n >= 3, the grid n >= 1 (cells of at least one pixel),
// sprites a maximum size >= 2, the mirror strips 1 <= p <= 50. Snow and
// sprites draw at most kMaxParticles particles.
#pragma once

#include "Vidmeld/Effects/VideoEffectManager.h"

constexpr int kMaxParticles = 10000;

// The tile painter of effect 4: columns x rows chamfered tiles from the
// frame's top-left corner, cells of rect width / columns by rect height /
// rows, each filled with ARGB(200, 109 k / N + 61, 106 k / N + 109,
// 149 k / N + 50) (k = rows x column + row, N = columns x rows) and
// outlined in white.
void DrawTileGrid(Gdiplus::Graphics* graphics, const CRect* rect, int chamfer, int columns, int rows);
// Snow on a device context with one-pixel flakes (no effect calls it).
void DrawSnowDC(CDC* target, const CRect* rect, int count);
// Effect 53 (and later effects): n x n thumbnails of the frame.
void DrawThumbnailGrid(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block);
// Effects 63 and 64: the side flag is the int8 at byte 0, the percentage
// the int32 at byte 4.
void MirrorStripHorizontal(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block);
void MirrorStripVertical(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block);

void RenderTiles(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);          // 4
void RenderSnow(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);           // 7
void RenderFilmStrip(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);      // 15
void RenderReflection(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);     // 16
void RenderSprites(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);        // 17
void RenderThumbnailWall(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);  // 52
