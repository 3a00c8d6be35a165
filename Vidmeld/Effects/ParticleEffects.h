// Video effects that draw their own shapes over the frame: the film
// scratches of effect 73, the bubbles of 84 and rings of 87, which reseed
// the thread's generator with the second on every call (so one second
// shows the same particles), and the three-dimensional turn of 94, the zoom
// of 99 and the border frame of 106.
//
// Render-function arguments as in VideoEffectManager.h; nothing is drawn
// without a frame, and an effect that reads a block draws nothing when the
// block is absent or shorter than its default block.
#pragma once

#include "Vidmeld/Effects/VideoEffectManager.h"

#include <vector>

// A bubble of effect 84: its colour, its box (x, y, size x size) and its
// step (dx, dy, neither 0), which drawing does not use.
struct Bubble {
    Gdiplus::ARGB colour;
    int x, y, size;
    int dx, dy;
};

// A ring of effect 87: (x, y) is the bottom-right corner of its box of a x b
// and g its grey level; u, v and f are not used in drawing.
struct RingRecord {
    int x, y, u, v, g, a, b, f;
};

// The scratches over the rectangle (clipped to the frame): SeedRandom with
// the time, n = RandomInt(0, 5), SeedRandom again; for each line x = left +
// RandomInt(0, width), y = top + RandomInt(0, height), drawn with a pen of
// ARGB(200, 220, 205, 205) and width 0.5 from (x, top) to (x, y) when
// y > top (then y grows by 30), and from (x, y) to (x, bottom).
void DrawFilmScratches(CRect* rect, Gdiplus::Bitmap** frame);

// Bubbles: up to p20 (1 to 1000) bubbles of sizes p12 to p16 (ordered,
// each limited to 0..100).
void RenderBubbles(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);        // 84
// Rings: 10 to p0 (10 to 1000) ellipse outlines of sizes 1 to p8 (1 to 100).
void RenderRings(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);          // 87
// The frame drawn onto a parallelogram over black (p0 degrees, p4 mode).
void RenderTurn3D(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);         // 94
// The frame enlarged by the float p0 about its centre, over black.
void RenderZoomCentre(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);     // 99
// A border of width p16, colour p20 and opacity p24 percent round the
// rectangle, black inside it and the rectangle's picture shrunk within.
void RenderBorderFrame(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);    // 106

// Moves every bubble by its step; a component of the step that would take
// the bubble's centre (x + size / 2, y + size / 2) out of the rectangle
// (left <= cx < right, top <= cy < bottom) reverses its sign first (nothing
// calls it in the program).
void StepBubbles(std::vector<Bubble>& bubbles, const CRect& rect);
// Moves every ring down by 4 and sideways by dx; once y passes v, a grows
// by 2 and b by 1; a ring whose a then passes f is removed (nothing calls
// it in the program).
void StepRings(std::vector<RingRecord>& rings, int dx);
