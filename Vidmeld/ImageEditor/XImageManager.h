// The image editor's command runner: holds one kit image and runs one
// image-editor command, chosen by its numeric id, on it with the values of
// the filter dialogs. The filter page's worker and the video effects use
// it; it keeps no state beyond its fields, so engines on several threads
// run at once.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/ImageKit/KitImage.h"

#include <cstdint>

// The values of the filter dialogs, carried from the image editor's panel
// to the engine (zero-filled when the panel is made; never written to a
// file).
struct FilterParams {
    int32_t kernel5x5[25];     // custom 5 x 5 kernel, row by row
    int32_t kernel3x3[9];      // the centre 3 x 3 cells of the 5 x 5 grid
    int32_t kernelSize;        // 3 selects kernel3x3, any other value kernel5x5
    int32_t kernelBias;        // added after the division
    int32_t kernelDivisor;     // 0 counts as 1
    float rotateAngle;         // degrees
    int32_t rotateMethod;      // interpolation 0..6
    int32_t rotateOverflow;    // overflow 0..6
    uint8_t rotateKeepSize;
    uint8_t resampleSizeMode;  // 1 size factor, else pixels
    float resampleFactor;
    int32_t resampleWidth;
    int32_t resampleHeight;
    uint8_t resampleKeepRatio;
    uint8_t resampleMethod;    // interpolation 0..7
    int32_t skewPivotX;
    int32_t skewPivotY;
    float skewGainX;
    float skewGainY;
    float skewX;               // the dialog's skews in pixels
    float skewY;
    uint8_t skewInterpolate;
    uint8_t ditherMethod;
    uint8_t thresholdLevel;
    uint8_t thresholdPreserveColours;
    uint8_t colorizeMode;      // 1 hue and saturation, 2 solarize, else RGB shift
    uint8_t colorizeBlend;     // percent
    uint8_t colorizeSaturation;
    uint8_t colorizeHue;
    int32_t shiftRed;          // -255..255
    int32_t shiftGreen;
    int32_t shiftBlue;
    uint8_t solarizeLevel;
    uint8_t solarizeLinked;
    float gamma;               // linked channels
    float gammaRed;
    float gammaGreen;
    float gammaBlue;
    uint8_t gammaPerChannel;
    uint8_t increaseBppTarget; // 4, 8 or 24
    uint8_t decreaseBppTarget; // 1, 4 or 8
    uint8_t decreaseBppQuantize; // 1 optimised palette, else standard
    uint8_t decreaseBppErrorDiffusion;
    uint8_t decreaseBppLimitColours; // the dialog's only
    int32_t decreaseBppColours;
    uint8_t canvasMode;        // 0 new dimension, 1 enlarge sides
    int32_t canvasWidth;
    int32_t canvasHeight;
    int32_t canvasLeft;
    int32_t canvasRight;
    int32_t canvasTop;
    int32_t canvasBottom;
    uint8_t canvasCentreH;
    uint8_t canvasCentreV;
    uint8_t canvasKeepRatio;   // the dialog's only
    uint8_t canvasUseImageBackground;
    uint32_t canvasColour;     // COLORREF
    int32_t shadowOffsetX;
    int32_t shadowOffsetY;
    uint8_t shadowRadius;
    uint32_t shadowColour;     // COLORREF
    uint32_t shadowBackground; // COLORREF
    uint8_t shadowIntensity;
    uint8_t shadowRelative;
};

class CXImageManager {
public:
    // The twirl of the filter menu: circle transform type 2, radius 0,
    // coefficient 100; reads no parameters.
    static constexpr int kTwirlCommand = 32906;

    CXImageManager() = default;
    // Releases nothing: the held image belongs to whoever takes it from
    // m_pImage (the caller frees it).
    virtual ~CXImageManager();
    CXImageManager(const CXImageManager&) = delete;
    CXImageManager& operator=(const CXImageManager&) = delete;

    // Frees the image held before and holds a new true-colour kit image made
    // from the handle (which stays the caller's; no palette, no
    // transparency); 0 when the handle is null or not a bitmap (nothing is
    // held then).
    int LoadFromHBITMAP(HBITMAP* bitmap);
    // A new bitmap handle of the held image at its depth (the caller deletes
    // it); null without an image.
    HBITMAP MakeBitmap(HDC dc = nullptr, int transparent = 0) const;
    // Runs command m_nCommand on the held image with m_pParams (commands
    // with a dialog need it); non-zero when it ran. An id that is not
    // handled (the panel's own and unknown ones), a missing record and a
    // record with values out of range leave the image untouched and answer
    // 0.
    int RunFilter(int reserved = 0);
    // Turn the m_nPointCount points at m_pPoints with the held image after
    // a quarter turn: left (x, y) -> (y, H - x - 1), right (x, y) ->
    // (W - y - 1, x), W and H the size after the turn.
    void RotatePointsLeft();
    void RotatePointsRight();
    // The shadow of the held image with m_pParams' shadow values into
    // shadowed: the picture's size at 24 bits in the background colour,
    // with the selection (the whole picture without one; with
    // shadowRelative multiplied by the picture's grey) blurred by the radius
    // and drawn through a ramp from the background to the shadow colour
    // scaled by the intensity, moved by the offsets (right and down). 0
    // without an image or a record.
    int MakeShadow(ImageKit::KitImage& shadowed) const;

    FilterParams* m_pParams = nullptr;
    ImageKit::KitImage* m_pImage = nullptr;
    int m_nCommand = 0;
    int m_nPointCount = 0;
    int* m_pPoints = nullptr;
};
