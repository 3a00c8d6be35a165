// The render functions of video effects 0 to 64 that recolour the frame
// (tints, kit filters, per-pixel effects, textures, flips), with the
// operations that other effects share. The drawn and scattered ones (tiles,
// snow, film strip, reflection, sprites, thumbnails, mirror strips) are in
// LayoutEffects.h.
//
// Every render function has the render-function arguments of
// VideoEffectManager.h: it changes the frame picture in place and draws
// nothing without one (except effect 14, which falls back to the device
// context). An effect that reads a block draws nothing when the block is
// absent or shorter than its default block. Effect rectangles are clipped
// to the frame.
#pragma once

#include "Vidmeld/Effects/VideoEffectManager.h"

#include "Platform/ImageKit/ImageKit.h"

// The frame picture a render function was given (null without one).
inline Gdiplus::Bitmap* FrameOf(Gdiplus::Bitmap** frame) { return frame ? *frame : nullptr; }
// Whether a block is there and holds at least the bytes of the id's
// default block.
inline bool BlockFits(const EffectParams* block, size_t size) { return block && block->Size() >= size; }
// A frame picture's size as signed numbers.
inline int FrameWidth(Gdiplus::Bitmap* frame) { return static_cast<int>(frame->GetWidth()); }
inline int FrameHeight(Gdiplus::Bitmap* frame) { return static_cast<int>(frame->GetHeight()); }

// ------------------------------------------------------- shared operations

// Rotate-flip types 4 (left to right), 6 (top to bottom) and 2 (both, 180
// degrees) in place on the bitmap's pixels: the results of RotateFlip.
void FlipBitmapInPlace(Gdiplus::Bitmap* bitmap, bool leftRight, bool topBottom);

// Fills the effect rectangle (clipped) with one ARGB colour, blended by its
// alpha (ImageKit::BlendPixelOver).
void FillRectColour(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, Gdiplus::ARGB colour);
// Each pixel of the rectangle becomes opaque white when R x G x B >=
// 2,097,152, otherwise opaque black.
void ThresholdRect(CRect* rect, Gdiplus::Bitmap** frame);
// The same test on the pixels of a device context.
void ThresholdRectDC(CDC* target, CRect* rect);
// The texture relief of effect 18 with a texture (null: nothing changes).
void BlendTextureImage(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, Gdiplus::Image* texture);
// The smallest 32-bit ARGB value of the pixels with left <= x < right and
// top <= y < bottom (clipped to the frame); 0xFFFFFFFF for an empty area.
Gdiplus::ARGB FindSmallestColour(int left, int top, int right, int bottom, Gdiplus::Bitmap* frame);
// Texture number n of the list of the manager that renders (null when the
// list is shorter, or without a block or a manager).
Gdiplus::Image* TextureOf(const EffectParams* block, int number);
// Takes texture n of the block's list and draws with DrawFrameOverTexture.
void DrawTextureByIndex(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block, int number);
// Clears the frame to opaque black, draws the texture (null: none)
// stretched over it, then the old frame with its alpha times 0.35: a pixel
// (c, a) over the background level d gives, with k = a x 0.35 / 255 (real),
// round(c k + d (1 - k)), and the frame ends opaque.
void DrawFrameOverTexture(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, Gdiplus::Image* texture);
// The edge filter of effect 49 on the effect rectangle (the block is not
// read).
void SketchEdges(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block);
// Adds noise to the rectangle: the generator is seeded with the time in
// seconds (SeedRandom), then for each pixel, row by row from the top and
// left to right, and for R, G and B in that order, a number r = rand()
// gives the offset truncate((r / 32767 - 0.5) x level); alpha stays.
void AddRandomNoise(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, int level);

// -------------------------------------------- operations no effect calls

// Copies the rectangle and draws the copy stretched over the whole frame.
void ZoomRectToFrame(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block);
// Fills the whole frame with ARGB(165, 255, 235, 209).
void FillWarmTint(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block);
// Histogram equalisation of the luminance over locked bitmap data.
void EqualizeBitmap(Gdiplus::Bitmap* frame);
// Lookup tables over 256 levels: equalisation of a histogram (level v to
// round(255 (c(v) - c0) / (N - c0)), c the running sum, c0 its first
// non-zero value, N the total; the identity when N = c0), and matching of
// one histogram to another (level v to the smallest level u whose running
// share of the target reaches that of v in the source).
void BuildEqualizeTable(const unsigned histogram[256], BYTE table[256]);
void BuildMatchTable(const unsigned source[256], const unsigned target[256], BYTE table[256]);
// Black column lines and white outlines of rounded cells over a rectangle.
void DrawRoundedGrid(Gdiplus::Graphics* graphics, const CRect* rect, int radius, int columns, int rows);
// Texture 17 through DrawTextureByIndex.
void RenderTexture17(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block);
// Runs SketchEdges on a copy of the rectangle and discards the copy.
void SketchEdgesOnCopy(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block);
// Two functions that draw nothing, besides effect 2's.
void RenderNothingElse(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);
void RenderNothingMore(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);
// The platform clock's time (CurrentClock().WallSeconds(), local time) as
// "%H:%M:%S" in black, centred across the band (left + 30, bottom - 40,
// width of the rectangle, 30). The block is read as a text record (the
// block of id 601): the face is its LOGFONT's face name and the size in
// points its LOGFONT height without the sign. Nothing is drawn without a
// block holding that font or with a face the fonts lack.
void DrawClockText(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block);
// The frame shrunk into the rectangle, seen through an octagon whose
// corners are cut at a third of the rectangle's width and height, on an
// opaque black frame; nothing for an empty rectangle. The block is not read.
void DrawOctagonCut(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block);
// Draws picture *index of the list stretched into the rectangle of the
// frame (a null entry draws nothing) and moves *index to the next picture,
// back to 0 after the last; an index outside the list starts at 0. An empty
// list draws nothing and leaves the index.
void DrawNextSlide(Gdiplus::Bitmap** frame, const CRect* rect, const EffectPictureList& pictures, int* index);

// ---------------------------------------------------- render functions

void RenderWarmLight(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);      // 0
void RenderGrainyGrey(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);     // 1
void RenderNothing(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);        // 2
void RenderChecker(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);        // 3
void RenderZoom(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);           // 5
void RenderHaze(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);           // 6
void RenderPencilSketch(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);   // 8
void RenderSoftGlow(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);       // 9, 10
void RenderRowJitter(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);      // 11
void RenderGrey(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);           // 12
void RenderThreshold(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);      // 14
void RenderTextureRelief(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);  // 18
void RenderColourReplace(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);  // 19
void RenderGreyTexture(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);    // 27
void RenderInvert(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);         // 44
void RenderEqualise(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);       // 45
void RenderColorize(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);       // 46
void RenderShade(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);          // 47
void RenderDarkestChannel(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*); // 48
void RenderGaussianBlur(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);   // 51
void RenderEmboss(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);         // 54
void RenderBalanceLessRed(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*); // 55
void RenderBalanceMoreRed(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*); // 56
void RenderBalanceRed(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);     // 57
void RenderBalanceMidTones(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);// 58
void RenderBalanceMagenta(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*); // 59
void RenderFlipX(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);          // 60
void RenderFlipY(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);          // 61
void RenderTurn180(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);        // 62

// The texture effects: the texture number of each id of 0 to 64 that
// draws a texture through DrawFrameOverTexture (-1 for other ids).
int TextureNumberOfEffect(int id);
// The render function of a texture effect (ids 13, 20 to 26, 28 to 43, 50).
void RenderTexture(int id, CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);

// Enters the render functions of ids 0 to 64 in the table.
void EnterVideoEffects0To64(RenderTable& table);

// ------------------------------------------ render functions 65 to 106
// (VideoEffects65.cpp; the drawn ones are in ParticleEffects.h)

void RenderCylinder(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);       // 65
void RenderPunch(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);          // 66, 67
void RenderTwirlCommand(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);   // 68
void RenderZoomBlur(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);       // 69
void RenderCosineBend(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);     // 70
void RenderLightRect(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);      // 71
void RenderRoseVeil(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);       // 72
void RenderOldFilm(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);        // 73
void RenderGreenTint(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);      // 74
void RenderStrongTint(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);     // 75
void RenderLightFrame(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);     // 81
void RenderFrameNoise(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);     // 82
void RenderSplash(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);         // 83
void RenderRipple(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);         // 88, 102
void RenderCentreWave(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);     // 89
void RenderSketchEdges(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);    // 91
void RenderFlipFrame(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);      // 92
void RenderRotateFlip(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);     // 93
void RenderSkew(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);           // 95
void RenderShrink(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);         // 96
void RenderRotate(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);         // 97
void RenderMirrorStrip(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);    // 100
void RenderTwirl(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);          // 101
void RenderPhaseWave(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*);      // 103
void RenderCylinderRadius(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*); // 104
void RenderTileReflection(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*); // 105

// Enters the render functions of ids 65 to 106 in the table; 76 to 80, 85
// and 86 draw textures 1 to 4, 33, 31 and 5 (DrawTextureByIndex).
void EnterVideoEffects65To106(RenderTable& table);
