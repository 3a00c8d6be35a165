// The value types, status codes and enumerations of our GDI+ layer, with the
// names and numeric values of the Windows flat API's wrapper classes.
#pragma once

#include "Platform/Kernel/WinTypes.h"

#include <algorithm>

namespace Gdiplus {

// Single precision keeps about seven decimal digits, so whole numbers above 16777216 (2 to the
// 24th) are no longer all exact. The REAL classes below, which test edges and equality without a
// tolerance, inherit that limit.
typedef float REAL;
typedef DWORD ARGB;
// An integer and not an enum, so flag bits can be joined and tested without casts. BitmapData has
// a member of the same name, which is why it writes the type with its full scope.
typedef INT PixelFormat;
typedef UINT GraphicsState;
typedef UINT GraphicsContainer;

// Ok is zero and the failures are nonzero, so a Status used directly as a condition is true on
// failure. Compare with Ok instead of treating the value as a success flag.
enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};
typedef Status GpStatus;

// ------------------------------------------------------------ pixel formats

constexpr PixelFormat PixelFormatIndexed = 0x00010000;
// The flags start at bit 16. Below them, bits 8 to 15 hold the bits per pixel and bits 0 to 7 a
// running index that tells formats of equal depth apart. A new flag must stay clear of those low
// 16 bits.
constexpr PixelFormat PixelFormatGDI = 0x00020000;
constexpr PixelFormat PixelFormatAlpha = 0x00040000;
// Marks colour values already multiplied by alpha. The formats below that carry it carry
// PixelFormatAlpha as well, so test this bit to tell premultiplied from straight alpha.
constexpr PixelFormat PixelFormatPAlpha = 0x00080000;
constexpr PixelFormat PixelFormatExtended = 0x00100000;
constexpr PixelFormat PixelFormatCanonical = 0x00200000;
constexpr PixelFormat PixelFormatUndefined = 0;
// Has the same value as PixelFormatUndefined, so the two cannot be told apart once stored, and
// both report a depth of 0 bits.
constexpr PixelFormat PixelFormatDontCare = 0;
// Works out to 0x00030101: index 1, depth 1 in the second byte, and the indexed (0x10000) and GDI
// (0x20000) flags.
constexpr PixelFormat PixelFormat1bppIndexed = 1 | (1 << 8) | PixelFormatIndexed | PixelFormatGDI;
constexpr PixelFormat PixelFormat4bppIndexed = 2 | (4 << 8) | PixelFormatIndexed | PixelFormatGDI;
constexpr PixelFormat PixelFormat8bppIndexed = 3 | (8 << 8) | PixelFormatIndexed | PixelFormatGDI;
// Carries the extended flag in place of the GDI one, as the 48 and 64 bit formats do.
constexpr PixelFormat PixelFormat16bppGrayScale = 4 | (16 << 8) | PixelFormatExtended;
constexpr PixelFormat PixelFormat16bppRGB555 = 5 | (16 << 8) | PixelFormatGDI;
constexpr PixelFormat PixelFormat16bppRGB565 = 6 | (16 << 8) | PixelFormatGDI;
constexpr PixelFormat PixelFormat16bppARGB1555 = 7 | (16 << 8) | PixelFormatAlpha | PixelFormatGDI;
constexpr PixelFormat PixelFormat24bppRGB = 8 | (24 << 8) | PixelFormatGDI;
// Takes 32 bits per pixel but has no alpha flag, so IsAlphaPixelFormat returns false for it. A
// depth of 32 alone does not show that a picture has alpha.
constexpr PixelFormat PixelFormat32bppRGB = 9 | (32 << 8) | PixelFormatGDI;
// Works out to 0x0026200A: index 10 (0x0A), depth 32 (0x20), then the alpha, GDI and canonical
// flags, which add up to 0x260000.
constexpr PixelFormat PixelFormat32bppARGB = 10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical;
constexpr PixelFormat PixelFormat32bppPARGB = 11 | (32 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatGDI;
constexpr PixelFormat PixelFormat48bppRGB = 12 | (48 << 8) | PixelFormatExtended;
constexpr PixelFormat PixelFormat64bppARGB = 13 | (64 << 8) | PixelFormatAlpha | PixelFormatCanonical | PixelFormatExtended;
constexpr PixelFormat PixelFormat64bppPARGB = 14 | (64 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatExtended;
// One above the highest index, 14. It bounds the low byte of a format, not the whole value, which
// is far larger because of the depth and flags.
constexpr PixelFormat PixelFormatMax = 15;

// The shift drops the index and the mask drops the flags: 0x0026200A becomes 0x2620, then 0x20, or
// 32. The result is in bits, so 1 and 4 bit formats give less than a byte per pixel.
inline UINT GetPixelFormatSize(PixelFormat format) { return (format >> 8) & 0xFF; }
// Comparing with zero turns the flag bit into a plain 0 or 1, so the result can be compared with
// TRUE. The three tests that follow do the same.
inline BOOL IsIndexedPixelFormat(PixelFormat format) { return (format & PixelFormatIndexed) != 0; }
// True for straight and premultiplied formats alike, and for the 1555 format with its single alpha
// bit.
inline BOOL IsAlphaPixelFormat(PixelFormat format) { return (format & PixelFormatAlpha) != 0; }
inline BOOL IsCanonicalPixelFormat(PixelFormat format) { return (format & PixelFormatCanonical) != 0; }
inline BOOL IsExtendedPixelFormat(PixelFormat format) { return (format & PixelFormatExtended) != 0; }

// Separate bits that can be joined: read and write together are 3. Joining them with | yields an
// int, which C++ does not turn back into the enum without a cast.
enum ImageLockMode {
    ImageLockModeRead = 0x0001,
    ImageLockModeWrite = 0x0002,
    ImageLockModeUserInputBuf = 0x0004,
};

enum PaletteFlags {
    PaletteFlagsHasAlpha = 0x0001,
    PaletteFlagsGrayScale = 0x0002,
    PaletteFlagsHalftone = 0x0004,
};

// A palette: flags, entry count, then the entries (the array runs past 1).
struct ColorPalette {
    UINT Flags;
    // The real length of Entries. The declared bound of 1 says nothing about it, so loops must run
    // to Count.
    UINT Count;
    // The structure already holds one entry, so a palette of n entries, n at least 1, needs
    // sizeof(ColorPalette) + (n - 1) * sizeof(ARGB) bytes. For 256 entries that is 12 + 255 * 4 =
    // 1032. Copying the structure by value copies just the first entry.
    ARGB Entries[1];
};

// --------------------------------------------------------------- enumerations

enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6,
};

enum ImageType { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };

// The smoothing, interpolation, compositing and pixel offset enumerations take their first four
// values from here, so changing a number changes it in all of them.
enum QualityMode { QualityModeInvalid = -1, QualityModeDefault = 0, QualityModeLow = 1, QualityModeHigh = 2 };

enum SmoothingMode {
    SmoothingModeInvalid = QualityModeInvalid,
    SmoothingModeDefault = QualityModeDefault,
    SmoothingModeHighSpeed = QualityModeLow,
    SmoothingModeHighQuality = QualityModeHigh,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
    // A second name for value 4. A switch with a case for both names does not compile.
    SmoothingModeAntiAlias8x4 = SmoothingModeAntiAlias,
    SmoothingModeAntiAlias8x8 = 5,
};

enum InterpolationMode {
    InterpolationModeInvalid = QualityModeInvalid,
    InterpolationModeDefault = QualityModeDefault,
    InterpolationModeLowQuality = QualityModeLow,
    InterpolationModeHighQuality = QualityModeHigh,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };

enum CompositingQuality {
    CompositingQualityInvalid = QualityModeInvalid,
    CompositingQualityDefault = QualityModeDefault,
    CompositingQualityHighSpeed = QualityModeLow,
    CompositingQualityHighQuality = QualityModeHigh,
    CompositingQualityGammaCorrected = 3,
    CompositingQualityAssumeLinear = 4,
};

enum PixelOffsetMode {
    PixelOffsetModeInvalid = QualityModeInvalid,
    PixelOffsetModeDefault = QualityModeDefault,
    PixelOffsetModeHighSpeed = QualityModeLow,
    PixelOffsetModeHighQuality = QualityModeHigh,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4,
};

enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};

// Alternate is the even-odd rule, winding the nonzero rule. They differ where figures overlap: an
// area enclosed twice in the same direction is a hole under the first and filled under the second.
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

enum CombineMode {
    CombineModeReplace = 0,
    CombineModeIntersect = 1,
    CombineModeUnion = 2,
    CombineModeXor = 3,
    CombineModeExclude = 4,
    CombineModeComplement = 5,
};

enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

// The first four values work as two bits, 1 for a flip in X and 2 for a flip in Y, and both
// together give 3. Clamp is a value of its own and not a further flip bit.
enum WrapMode { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3, WrapModeClamp = 4 };

enum LinearGradientMode {
    LinearGradientModeHorizontal = 0,
    LinearGradientModeVertical = 1,
    LinearGradientModeForwardDiagonal = 2,
    LinearGradientModeBackwardDiagonal = 3,
};

enum BrushType {
    BrushTypeSolidColor = 0,
    BrushTypeHatchFill = 1,
    BrushTypeTextureFill = 2,
    BrushTypePathGradient = 3,
    BrushTypeLinearGradient = 4,
};

// The distinct styles run from 0 to 52 without a gap, so a range check or a table indexed by style
// works. The numbers are written out, so a style added at the end also needs HatchStyleTotal
// raised by hand; HatchStyleMax then follows.
enum HatchStyle {
    HatchStyleHorizontal = 0,
    HatchStyleVertical = 1,
    HatchStyleForwardDiagonal = 2,
    HatchStyleBackwardDiagonal = 3,
    HatchStyleCross = 4,
    HatchStyleDiagonalCross = 5,
    HatchStyle05Percent = 6,
    HatchStyle10Percent = 7,
    HatchStyle20Percent = 8,
    HatchStyle25Percent = 9,
    HatchStyle30Percent = 10,
    HatchStyle40Percent = 11,
    HatchStyle50Percent = 12,
    HatchStyle60Percent = 13,
    HatchStyle70Percent = 14,
    HatchStyle75Percent = 15,
    HatchStyle80Percent = 16,
    HatchStyle90Percent = 17,
    HatchStyleLightDownwardDiagonal = 18,
    HatchStyleLightUpwardDiagonal = 19,
    HatchStyleDarkDownwardDiagonal = 20,
    HatchStyleDarkUpwardDiagonal = 21,
    HatchStyleWideDownwardDiagonal = 22,
    HatchStyleWideUpwardDiagonal = 23,
    HatchStyleLightVertical = 24,
    HatchStyleLightHorizontal = 25,
    HatchStyleNarrowVertical = 26,
    HatchStyleNarrowHorizontal = 27,
    HatchStyleDarkVertical = 28,
    HatchStyleDarkHorizontal = 29,
    HatchStyleDashedDownwardDiagonal = 30,
    HatchStyleDashedUpwardDiagonal = 31,
    HatchStyleDashedHorizontal = 32,
    HatchStyleDashedVertical = 33,
    HatchStyleSmallConfetti = 34,
    HatchStyleLargeConfetti = 35,
    HatchStyleZigZag = 36,
    HatchStyleWave = 37,
    HatchStyleDiagonalBrick = 38,
    HatchStyleHorizontalBrick = 39,
    HatchStyleWeave = 40,
    HatchStylePlaid = 41,
    HatchStyleDivot = 42,
    HatchStyleDottedGrid = 43,
    HatchStyleDottedDiamond = 44,
    HatchStyleShingle = 45,
    HatchStyleTrellis = 46,
    HatchStyleSphere = 47,
    HatchStyleSmallGrid = 48,
    HatchStyleSmallCheckerBoard = 49,
    HatchStyleLargeCheckerBoard = 50,
    HatchStyleOutlinedDiamond = 51,
    HatchStyleSolidDiamond = 52,
    HatchStyleTotal = 53,
    // Shares value 4 with HatchStyleCross, so the two names select the same hatch and cannot both
    // be cases of one switch.
    HatchStyleLargeGrid = HatchStyleCross,
    HatchStyleMin = HatchStyleHorizontal,
    HatchStyleMax = HatchStyleTotal - 1,
};

enum DashStyle {
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5,
};

// Value 1 is left out: the numbers agree with those of LineCap, where 1 is the square cap, which
// has no counterpart here.
enum DashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };

// The anchors lie in 0x10 to 0x14, so bit 0x10 separates them from the plain caps. LineCapCustom
// (0xff) has that bit set too and must be tested before it.
enum LineCap {
    LineCapFlat = 0,
    LineCapSquare = 1,
    LineCapRound = 2,
    LineCapTriangle = 3,
    LineCapNoAnchor = 0x10,
    LineCapSquareAnchor = 0x11,
    LineCapRoundAnchor = 0x12,
    LineCapDiamondAnchor = 0x13,
    LineCapArrowAnchor = 0x14,
    LineCapCustom = 0xff,
};

enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };

enum PenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };

// Takes its numbers from BrushType, so the type of a pen's brush converts directly. Unknown is -1
// because 0 already means a solid colour.
enum PenType {
    PenTypeSolidColor = BrushTypeSolidColor,
    PenTypeHatchFill = BrushTypeHatchFill,
    PenTypeTextureFill = BrushTypeTextureFill,
    PenTypePathGradient = BrushTypePathGradient,
    PenTypeLinearGradient = BrushTypeLinearGradient,
    PenTypeUnknown = -1,
};

// Bits to be joined, with bold italic being 1 | 2 = 3. Combinations such as bold underlined (5)
// have no name, which is why Font takes its style as an INT. Test single bits, since a bold font
// need not equal FontStyleBold.
enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

// Single bits with gaps between them; StringFormat keeps the joined set as an INT.
enum StringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x00000001,
    StringFormatFlagsDirectionVertical = 0x00000002,
    StringFormatFlagsNoFitBlackBox = 0x00000004,
    StringFormatFlagsDisplayFormatControl = 0x00000020,
    StringFormatFlagsNoFontFallback = 0x00000400,
    StringFormatFlagsMeasureTrailingSpaces = 0x00000800,
    StringFormatFlagsNoWrap = 0x00001000,
    StringFormatFlagsLineLimit = 0x00002000,
    StringFormatFlagsNoClip = 0x00004000,
};

enum StringTrimming {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};

enum HotkeyPrefix { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };

// Count is the number of real categories, 0 to 4, and can size a table with one slot for each. Any
// lies beyond it, so it must be handled before a value is used as an index into such a table.
enum ColorAdjustType {
    ColorAdjustTypeDefault = 0,
    ColorAdjustTypeBitmap = 1,
    ColorAdjustTypeBrush = 2,
    ColorAdjustTypePen = 3,
    ColorAdjustTypeText = 4,
    ColorAdjustTypeCount = 5,
    ColorAdjustTypeAny = 6,
};

enum ColorMatrixFlags {
    ColorMatrixFlagsDefault = 0,
    ColorMatrixFlagsSkipGrays = 1,
    ColorMatrixFlagsAltGray = 2,
};

// Sixteen names for eight results. The low two bits count clockwise quarter turns and bit 4 adds a
// horizontal flip after the turn. A vertical flip equals a horizontal one plus a half turn, so
// Rotate90FlipY is 270 degrees with FlipX, 7. Flipping both ways is just a half turn, so
// Rotate270FlipXY comes to 450 degrees, or 90, which is 1. A switch needs just the values 0 to 7.
enum RotateFlipType {
    RotateNoneFlipNone = 0,
    Rotate90FlipNone = 1,
    Rotate180FlipNone = 2,
    Rotate270FlipNone = 3,
    RotateNoneFlipX = 4,
    Rotate90FlipX = 5,
    Rotate180FlipX = 6,
    Rotate270FlipX = 7,
    RotateNoneFlipY = Rotate180FlipX,
    Rotate90FlipY = Rotate270FlipX,
    Rotate180FlipY = RotateNoneFlipX,
    Rotate270FlipY = Rotate90FlipX,
    RotateNoneFlipXY = Rotate180FlipNone,
    Rotate90FlipXY = Rotate270FlipNone,
    Rotate180FlipXY = RotateNoneFlipNone,
    Rotate270FlipXY = Rotate90FlipNone,
};

// The low three bits hold the kind of point and the higher bits are flags. A point of 0x81 is the
// end of a line that also closes its figure: masking with 0x07 gives 1, the line type. Compare the
// masked value, because Start is 0 and has no bit to test, and Bezier (3) contains the line bit.
enum PathPointType {
    PathPointTypeStart = 0,
    PathPointTypeLine = 1,
    PathPointTypeBezier = 3,
    PathPointTypePathTypeMask = 0x07,
    PathPointTypeDashMode = 0x10,
    PathPointTypePathMarker = 0x20,
    PathPointTypeCloseSubpath = 0x80,
    PathPointTypeBezier3 = 3,
};

// Goes into EncoderParameter::Type and tells what Value points to, so it must match the real
// element type of that memory.
enum EncoderParameterValueType {
    EncoderParameterValueTypeByte = 1,
    EncoderParameterValueTypeASCII = 2,
    EncoderParameterValueTypeShort = 3,
    EncoderParameterValueTypeLong = 4,
    EncoderParameterValueTypeRational = 5,
    EncoderParameterValueTypeLongRange = 6,
    EncoderParameterValueTypeUndefined = 7,
    EncoderParameterValueTypeRationalRange = 8,
};

// Bits for ImageCodecInfo::Flags. One entry can be encoder and decoder at once, so test the bit
// and do not compare the whole value.
enum ImageCodecFlags {
    ImageCodecFlagsEncoder = 0x00000001,
    ImageCodecFlagsDecoder = 0x00000002,
    ImageCodecFlagsSupportBitmap = 0x00000004,
    ImageCodecFlagsSupportVector = 0x00000008,
    ImageCodecFlagsSeekableEncode = 0x00000010,
    ImageCodecFlagsBlockingDecode = 0x00000020,
    ImageCodecFlagsBuiltin = 0x00010000,
    ImageCodecFlagsSystem = 0x00020000,
    ImageCodecFlagsUser = 0x00040000,
};

// ------------------------------------------------------------- geometry types

class SizeF;
class PointF;

class Size {
public:
    Size() : Width(0), Height(0) {}
    Size(INT width, INT height) : Width(width), Height(height) {}
    Size operator+(const Size& other) const { return Size(Width + other.Width, Height + other.Height); }
    // Nothing is clamped: subtracting a larger size gives negative measures.
    Size operator-(const Size& other) const { return Size(Width - other.Width, Height - other.Height); }
    BOOL Equals(const Size& other) const { return Width == other.Width && Height == other.Height; }
    // True just when both measures are zero. Size(0, 5) is not empty here, although a Rect of that
    // size has an empty area.
    BOOL Empty() const { return Width == 0 && Height == 0; }
    INT Width;
    INT Height;
};

class SizeF {
public:
    SizeF() : Width(0), Height(0) {}
    SizeF(REAL width, REAL height) : Width(width), Height(height) {}
    SizeF operator+(const SizeF& other) const { return SizeF(Width + other.Width, Height + other.Height); }
    SizeF operator-(const SizeF& other) const { return SizeF(Width - other.Width, Height - other.Height); }
    // An exact comparison. Sizes reached by different calculations can differ in their last bit
    // and then count as unequal.
    BOOL Equals(const SizeF& other) const { return Width == other.Width && Height == other.Height; }
    BOOL Empty() const { return Width == 0 && Height == 0; }
    REAL Width;
    REAL Height;
};

class Point {
public:
    Point() : X(0), Y(0) {}
    Point(INT x, INT y) : X(x), Y(y) {}
    // Explicit, so a Size is not silently taken where a Point is expected.
    explicit Point(const Size& size) : X(size.Width), Y(size.Height) {}
    Point operator+(const Point& other) const { return Point(X + other.X, Y + other.Y); }
    Point operator-(const Point& other) const { return Point(X - other.X, Y - other.Y); }
    BOOL Equals(const Point& other) const { return X == other.X && Y == other.Y; }
    INT X;
    INT Y;
};

class PointF {
public:
    PointF() : X(0), Y(0) {}
    PointF(REAL x, REAL y) : X(x), Y(y) {}
    explicit PointF(const SizeF& size) : X(size.Width), Y(size.Height) {}
    PointF operator+(const PointF& other) const { return PointF(X + other.X, Y + other.Y); }
    PointF operator-(const PointF& other) const { return PointF(X - other.X, Y - other.Y); }
    BOOL Equals(const PointF& other) const { return X == other.X && Y == other.Y; }
    REAL X;
    REAL Y;
};

// Stores a corner and a size; the right and bottom edges are computed on each call. Moving X or Y
// therefore moves the whole rectangle, and changing just the left edge means adjusting Width too.
// The size may be zero or negative, and no constructor corrects it.
class Rect {
public:
    Rect() : X(0), Y(0), Width(0), Height(0) {}
    Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
    Rect(const Point& location, const Size& size) : X(location.X), Y(location.Y), Width(size.Width), Height(size.Height) {}
    // Allocated with new, so the caller owns the copy and must delete it.
    Rect* Clone() const { return new Rect(X, Y, Width, Height); }
    // The target is written without a null check, here and in GetSize and GetBounds.
    void GetLocation(Point* point) const { point->X = X, point->Y = Y; }
    void GetSize(Size* size) const { size->Width = Width, size->Height = Height; }
    void GetBounds(Rect* rect) const { *rect = *this; }
    INT GetLeft() const { return X; }
    INT GetTop() const { return Y; }
    // The first column past the rectangle, not its last one: X = 10 and Width = 5 cover columns 10
    // to 14 and give 15.
    INT GetRight() const { return X + Width; }
    INT GetBottom() const { return Y + Height; }
    BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
    BOOL Equals(const Rect& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // on the border between two neighbours belongs to one of them. Rect(0, 0, 10, 10) contains (9,
    // 9) but not (10, 10), and an empty rectangle contains no point.
    BOOL Contains(INT x, INT y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
    BOOL Contains(const Point& p) const { return Contains(p.X, p.Y); }
    BOOL Contains(const Rect& r) const
    {
        // Edges may coincide here, so a rectangle contains itself.
        return X <= r.X && r.GetRight() <= GetRight() && Y <= r.Y && r.GetBottom() <= GetBottom();
    }
    // Moves each edge outwards, so the size grows by twice the amount: (10, 10, 20, 20) inflated
    // by 5 becomes (5, 5, 30, 30). Negative amounts shrink it, and the size can fall below zero,
    // which IsEmptyArea reports as empty.
    void Inflate(INT dx, INT dy) { X -= dx, Y -= dy, Width += 2 * dx, Height += 2 * dy; }
    void Inflate(const Point& p) { Inflate(p.X, p.Y); }
    // Replaces this rectangle by the overlap even when there is none; keep a copy if the old value
    // is still needed.
    BOOL Intersect(const Rect& r) { return Intersect(*this, *this, r); }
    static BOOL Intersect(Rect& c, const Rect& a, const Rect& b)
    {
        // The four edges are worked out before c is written, so c may be the same object as a or
        // b, as the one-argument form needs.
        INT right = std::min(a.GetRight(), b.GetRight()), bottom = std::min(a.GetBottom(), b.GetBottom());
        INT left = std::max(a.X, b.X), top = std::max(a.Y, b.Y);
        // For (0, 0, 10, 10) and (5, 5, 10, 10) this gives (5, 5, 5, 5). For rectangles that are
        // apart the size turns negative: with b at (20, 0, 5, 5), the right edge is 10 and the
        // left 20, so Width is -10. Check the return value before using c.
        c = Rect(left, top, right - left, bottom - top);
        return !c.IsEmptyArea();
    }
    BOOL IntersectsWith(const Rect& r) const
    {
        // Strict comparisons, so rectangles that merely share an edge do not intersect. An empty
        // rectangle strictly inside another one does pass, while Intersect returns false for the
        // same pair.
        return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft() && GetBottom() > r.GetTop();
    }
    static BOOL Union(Rect& c, const Rect& a, const Rect& b)
    {
        // Empty inputs are not skipped: their position still stretches the result. Uniting (0, 0,
        // 10, 10) with (100, 100, 0, 0) gives (0, 0, 100, 100), so a running union should start
        // from the first real rectangle and not from a default one.
        INT right = std::max(a.GetRight(), b.GetRight()), bottom = std::max(a.GetBottom(), b.GetBottom());
        INT left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
        c = Rect(left, top, right - left, bottom - top);
        return !c.IsEmptyArea();
    }
    void Offset(INT dx, INT dy) { X += dx, Y += dy; }
    void Offset(const Point& p) { Offset(p.X, p.Y); }
    INT X;
    INT Y;
    INT Width;
    INT Height;
};

// Follows the same rules as Rect, with half-open point tests and edges computed from corner and
// size, but in single precision, so computed edges are rounded.
class RectF {
public:
    RectF() : X(0), Y(0), Width(0), Height(0) {}
    RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
    RectF(const PointF& location, const SizeF& size)
        : X(location.X), Y(location.Y), Width(size.Width), Height(size.Height) {}
    RectF* Clone() const { return new RectF(X, Y, Width, Height); }
    void GetLocation(PointF* point) const { point->X = X, point->Y = Y; }
    void GetSize(SizeF* size) const { size->Width = Width, size->Height = Height; }
    void GetBounds(RectF* rect) const { *rect = *this; }
    REAL GetLeft() const { return X; }
    REAL GetTop() const { return Y; }
    // A small width can vanish beside a large X: 16777216 + 1 rounds back to 16777216, and the
    // right edge then equals the left.
    REAL GetRight() const { return X + Width; }
    REAL GetBottom() const { return Y + Height; }
    BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
    BOOL Equals(const RectF& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
    BOOL Contains(REAL x, REAL y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
    BOOL Contains(const PointF& p) const { return Contains(p.X, p.Y); }
    BOOL Contains(const RectF& r) const
    {
        return X <= r.X && r.GetRight() <= GetRight() && Y <= r.Y && r.GetBottom() <= GetBottom();
    }
    void Inflate(REAL dx, REAL dy) { X -= dx, Y -= dy, Width += 2 * dx, Height += 2 * dy; }
    void Inflate(const PointF& p) { Inflate(p.X, p.Y); }
    BOOL Intersect(const RectF& r) { return Intersect(*this, *this, r); }
    static BOOL Intersect(RectF& c, const RectF& a, const RectF& b)
    {
        // As in Rect, the edges are taken before c is written, so c may be one of the inputs.
        REAL right = std::min(a.GetRight(), b.GetRight()), bottom = std::min(a.GetBottom(), b.GetBottom());
        REAL left = std::max(a.X, b.X), top = std::max(a.Y, b.Y);
        // The size is recomputed from rounded edges, so intersecting a rectangle with a larger one
        // can change its Width or Height in the last bits. Equals may then report a difference.
        c = RectF(left, top, right - left, bottom - top);
        return !c.IsEmptyArea();
    }
    BOOL IntersectsWith(const RectF& r) const
    {
        return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft() && GetBottom() > r.GetTop();
    }
    static BOOL Union(RectF& c, const RectF& a, const RectF& b)
    {
        REAL right = std::max(a.GetRight(), b.GetRight()), bottom = std::max(a.GetBottom(), b.GetBottom());
        REAL left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
        c = RectF(left, top, right - left, bottom - top);
        return !c.IsEmptyArea();
    }
    void Offset(REAL dx, REAL dy) { X += dx, Y += dy; }
    void Offset(const PointF& p) { Offset(p.X, p.Y); }
    REAL X;
    REAL Y;
    REAL Width;
    REAL Height;
};

// ------------------------------------------------------------------- colours

class Color {
public:
    // Opaque black and not transparent; a colour meant to draw nothing has to be given an alpha of
    // 0.
    Color() : Argb(0xFF000000u) {}
    Color(BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(255, r, g, b)) {}
    // Alpha comes first. Passing it last still compiles, because the four arguments share one
    // type, but shifts each channel by one place.
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(a, r, g, b)) {}
    // Not explicit, so an ARGB value or one of the named constants can be passed where a Color is
    // expected. The top byte is the alpha: Color(0xFF0000) is a fully transparent red, and opaque
    // red needs 0xFFFF0000.
    Color(ARGB argb) : Argb(argb) {}

    // The cast keeps the low byte and so removes the channels above the wanted one. For green
    // 0xFF008000 shifted by 8 gives 0x00FF0080, and the cast leaves 0x80, or 128.
    BYTE GetAlpha() const { return static_cast<BYTE>(Argb >> AlphaShift); }
    BYTE GetA() const { return GetAlpha(); }
    BYTE GetRed() const { return static_cast<BYTE>(Argb >> RedShift); }
    BYTE GetR() const { return GetRed(); }
    BYTE GetGreen() const { return static_cast<BYTE>(Argb >> GreenShift); }
    BYTE GetG() const { return GetGreen(); }
    BYTE GetBlue() const { return static_cast<BYTE>(Argb >> BlueShift); }
    BYTE GetB() const { return GetBlue(); }
    ARGB GetValue() const { return Argb; }
    void SetValue(ARGB argb) { Argb = argb; }
    // A COLORREF keeps red in its low byte while ARGB keeps blue there, so the channels are taken
    // apart and rebuilt, not copied. Red, 0x000000FF, becomes 0xFFFF0000, with alpha set to 255
    // because a COLORREF has none.
    void SetFromCOLORREF(COLORREF rgb) { Argb = MakeARGB(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }
    // Alpha is dropped, so a translucent colour comes back opaque after a round trip through
    // SetFromCOLORREF.
    COLORREF ToCOLORREF() const { return RGB(GetRed(), GetGreen(), GetBlue()); }

    static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b)
    {
        // Each byte is widened to ARGB before the shift; a BYTE would otherwise become a signed
        // int, which 255 << 24 does not fit. MakeARGB(255, 1, 2, 3) gives 0xFF010203.
        return (ARGB(b) << BlueShift) | (ARGB(g) << GreenShift) | (ARGB(r) << RedShift) | (ARGB(a) << AlphaShift);
    }

    // The unsigned base type holds values with the top bit set, as opaque colours have. Green is
    // the half-bright 0x008000 and Lime the full one. Transparent is white with zero alpha and not
    // 0, so test the alpha to find invisible colours.
    enum : ARGB {
        AliceBlue = 0xFFF0F8FF, Black = 0xFF000000, Blue = 0xFF0000FF, Cyan = 0xFF00FFFF,
        DarkBlue = 0xFF00008B, DarkGray = 0xFFA9A9A9, DarkGreen = 0xFF006400, DarkRed = 0xFF8B0000,
        Gray = 0xFF808080, Green = 0xFF008000, LightGray = 0xFFD3D3D3, Lime = 0xFF00FF00,
        Magenta = 0xFFFF00FF, Navy = 0xFF000080, Orange = 0xFFFFA500, Purple = 0xFF800080,
        Red = 0xFFFF0000, Silver = 0xFFC0C0C0, Transparent = 0x00FFFFFF, White = 0xFFFFFFFF,
        Yellow = 0xFFFFFF00,
    };
    // Can stand below the methods that use it, since member function bodies are compiled once the
    // whole class is known.
    enum { AlphaShift = 24, RedShift = 16, GreenShift = 8, BlueShift = 0 };
    enum : ARGB { AlphaMask = 0xFF000000, RedMask = 0x00FF0000, GreenMask = 0x0000FF00, BlueMask = 0x000000FF };

protected:
    ARGB Argb;
};

// A 5 x 5 matrix applied to (red, green, blue, alpha, 1) rows of values in 0..1.
struct ColorMatrix {
    // The first index is the input channel and the second the output channel. Row 4 belongs to the
    // constant 1 and so adds an offset: m[4][0] = 0.1 raises red by 0.1, about 25 steps of 255.
    // Leaving colours unchanged takes ones on the diagonal, not an all-zero matrix.
    REAL m[5][5];
};

struct ColorMap {
    // Both members start as opaque black, so an entry left unfilled maps black to itself.
    Color oldColor;
    Color newColor;
};

// ------------------------------------------------------------ codecs, bits

struct BitmapData {
    UINT Width;
    UINT Height;
    // Bytes from the start of one row to the next, which can exceed the bytes the pixels take:
    // three 24 bit pixels need 9 bytes but fill 12 when rows are aligned to 4. It is signed
    // because rows may be stored bottom up, so keep it signed in address arithmetic.
    INT Stride;
    ::Gdiplus::PixelFormat PixelFormat;
    // Start of row 0; row y begins y * Stride bytes further on. Cast to a byte pointer before
    // adding, as a VOID pointer has no element size.
    VOID* Scan0;
    UINT_PTR Reserved;
};

struct EncoderParameter {
    // Names the setting, to be compared with the encoder parameter categories declared below, such
    // as EncoderQuality.
    GUID Guid;
    // Counts values of the kind given by Type, not bytes.
    ULONG NumberOfValues;
    ULONG Type;
    // A plain pointer that the structure does not free. The caller keeps the memory alive while
    // the parameters are in use.
    VOID* Value;
};

struct EncoderParameters {
    // Length of the array below, which runs past its declared bound as a palette's entries do. One
    // parameter fits in the structure itself; each further one needs another
    // sizeof(EncoderParameter) bytes.
    UINT Count;
    EncoderParameter Parameter[1];
};

struct ImageCodecInfo {
    // Identifies the codec, and is the kind of id that EncodeWith takes. FormatID names the file
    // format instead, so the two must not be exchanged even though both are GUIDs.
    CLSID Clsid;
    GUID FormatID;
    // The strings and the signature tables are held by pointer, so a copy of the structure shares
    // them and must not outlive them.
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    // Number of signatures, each SigSize bytes long and stored one after another, so SigPattern
    // and SigMask each cover SigCount * SigSize bytes.
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};

// Image file formats (Image::GetRawFormat).
extern const GUID ImageFormatUndefined;
// Without extern, a const at namespace scope would be private to each source file; with it, the
// program shares one definition of each id.
extern const GUID ImageFormatMemoryBMP;
extern const GUID ImageFormatBMP;
extern const GUID ImageFormatJPEG;
extern const GUID ImageFormatPNG;
extern const GUID ImageFormatGIF;
extern const GUID ImageFormatTIFF;
extern const GUID ImageFormatIcon;
// Encoder parameter categories.
extern const GUID EncoderQuality;
extern const GUID EncoderCompression;
extern const GUID EncoderColorDepth;

// A plain function pointer, so a lambda with captures does not convert to it; state for the
// callback has to travel through the VOID pointer.
typedef BOOL (*ImageAbort)(VOID*);
typedef ImageAbort GetThumbnailImageAbort;

} // namespace Gdiplus

// GDI+ names its pixel formats with macros, usable without the namespace.
using Gdiplus::PixelFormat16bppARGB1555;
using Gdiplus::PixelFormat16bppGrayScale;
using Gdiplus::PixelFormat16bppRGB555;
using Gdiplus::PixelFormat16bppRGB565;
using Gdiplus::PixelFormat1bppIndexed;
using Gdiplus::PixelFormat24bppRGB;
using Gdiplus::PixelFormat32bppARGB;
using Gdiplus::PixelFormat32bppPARGB;
using Gdiplus::PixelFormat32bppRGB;
using Gdiplus::PixelFormat48bppRGB;
using Gdiplus::PixelFormat4bppIndexed;
using Gdiplus::PixelFormat64bppARGB;
using Gdiplus::PixelFormat64bppPARGB;
using Gdiplus::PixelFormat8bppIndexed;
using Gdiplus::PixelFormatAlpha;
using Gdiplus::PixelFormatCanonical;
using Gdiplus::PixelFormatDontCare;
using Gdiplus::PixelFormatExtended;
using Gdiplus::PixelFormatGDI;
using Gdiplus::PixelFormatIndexed;
using Gdiplus::PixelFormatMax;
using Gdiplus::PixelFormatPAlpha;
using Gdiplus::PixelFormatUndefined;
