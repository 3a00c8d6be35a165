// The blocks of a recording file, each kept as its exact little-endian byte
// image with named fields at fixed offsets, and the recording description
// that the writer is opened with.
//
// File layout: int32 header mode (-1 = plain), the file directory, the video
// header of the main stream and the header of the first audio stream make
// the fixed 1996-byte header; the frame records follow, then the
// frame-offset table, the cursor and marker tables, the first audio stream's
// MP3 bytes, further streams, the player-window blocks and the closing
// time-caption block (or a survey list).
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxTypes.h"
#include "Platform/Kernel/WinFont.h"
#include "ReUse/kvtTimeline/ByteRecord.h"

#include <cstdint>

constexpr int32_t kQorPlainMode = -1;
constexpr int64_t kQorDirectoryPosition = 4;
constexpr int64_t kQorVideoHeaderPosition = 1828;
constexpr int64_t kQorAudioHeaderPosition = 1928;
constexpr int64_t kQorFrameDataPosition = 1996;
// The mode word is followed by this many header bytes (enciphered when the
// mode is not -1); the directory and both headers are its first 1992.
constexpr DWORD kQorHeaderBlockSize = 2048;
// Positions are signed 32-bit: no recording grows past this size.
constexpr int64_t kQorMaxFileSize = 0x7FFFFFFF;
constexpr int kQorMaxFrames = 1728000;
// Frame record header: capture time, changed flag, reference, length.
constexpr int kQorFrameRecordHeader = 13;
constexpr int kQorFrameCursorSize = 16;
constexpr int kQorTimeCaptionSize = 84;
// Embedded picture files longer than this are not read.
constexpr int32_t kQorMaxEmbeddedPicture = 52428800;
constexpr uint8_t kQorNoMarker = 255;
// Frame rates and durations that a recording may carry; a header with a
// value outside them (or not a number) is damaged and is refused when read.
constexpr float kQorMinFramesPerSecond = 0.01f;
constexpr float kQorMaxFramesPerSecond = 1000.0f;
// The longest recording: the most frames at the lowest rate.
constexpr double kQorMaxSeconds = kQorMaxFrames / double(kQorMinFramesPerSecond);

inline bool QorFrameRateIsSound(double fps)
{
    return fps >= kQorMinFramesPerSecond && fps <= kQorMaxFramesPerSecond;
}

inline bool QorSecondsAreSound(double seconds)
{
    return seconds >= 0 && seconds <= kQorMaxSeconds;
}

// A time or a count computed in floating point as a whole number: truncated
// toward zero and held to [low, high]. False for NaN (out is not changed).
inline bool QorWholeNumber(double value, int64_t low, int64_t high, int64_t& out)
{
    if (value != value)
        return false;
    if (value <= static_cast<double>(low))
        out = low;
    else if (value >= static_cast<double>(high))
        out = high;
    else
        out = static_cast<int64_t>(value);
    return true;
}

// The same with NaN as 0, for results that only inform.
inline int64_t QorWholeOrZero(double value, int64_t low, int64_t high)
{
    int64_t out = 0;
    return QorWholeNumber(value, low, high, out) ? out : 0;
}

class QorFileDirectory : public ByteRecord<1824> {
public:
    CString Title() const { return Text<33, 535>(); }
    void SetTitle(const char* v) { SetText<33, 535>(v); }
    int64_t DurationMs() const { return I64<568>(); }
    void SetDurationMs(int64_t v) { SetI64<568>(v); }
    int32_t VideoStreamCount() const { return I32<744>(); }
    void SetVideoStreamCount(int32_t v) { SetI32<744>(v); }
    int32_t FurtherVideoBytes() const { return I32<748>(); }
    void SetFurtherVideoBytes(int32_t v) { SetI32<748>(v); }
    int32_t AudioStreamCount() const { return I32<752>(); }
    void SetAudioStreamCount(int32_t v) { SetI32<752>(v); }
    int32_t FurtherAudioBytes() const { return I32<756>(); }
    void SetFurtherAudioBytes(int32_t v) { SetI32<756>(v); }
    int32_t SurveySize() const { return I32<788>(); }
    void SetSurveySize(int32_t v) { SetI32<788>(v); }
};

class QorVideoHeader : public ByteRecord<100> {
public:
    int32_t FormatWord1() const { return I32<0>(); }
    void SetFormatWord1(int32_t v) { SetI32<0>(v); }
    int32_t Width() const { return I32<4>(); }
    void SetWidth(int32_t v) { SetI32<4>(v); }
    int32_t Height() const { return I32<8>(); }
    void SetHeight(int32_t v) { SetI32<8>(v); }
    // Bytes of one uncompressed frame: row stride x height.
    int32_t FrameSize() const { return I32<12>(); }
    void SetFrameSize(int32_t v) { SetI32<12>(v); }
    int32_t FormatWord2() const { return I32<16>(); }
    void SetFormatWord2(int32_t v) { SetI32<16>(v); }
    float FramesPerSecond() const { return F32<20>(); }
    void SetFramesPerSecond(float v) { SetF32<20>(v); }
    // Bytes from 1996 to the end of the cursor tables.
    int32_t DataLength() const { return I32<40>(); }
    void SetDataLength(int32_t v) { SetI32<40>(v); }
    // Position of the frame-offset table counted from 1996.
    int32_t TableOffset() const { return I32<44>(); }
    void SetTableOffset(int32_t v) { SetI32<44>(v); }
    int32_t StartMs() const { return I32<48>(); }
    void SetStartMs(int32_t v) { SetI32<48>(v); }
    int32_t DurationMs() const { return I32<52>(); }
    void SetDurationMs(int32_t v) { SetI32<52>(v); }
    int32_t FrameCount() const { return I32<56>(); }
    void SetFrameCount(int32_t v) { SetI32<56>(v); }
    int32_t CursorDataFlag() const { return I32<60>(); }
    void SetCursorDataFlag(int32_t v) { SetI32<60>(v); }
    int32_t CursorSwitch() const { return I32<64>(); }
    void SetCursorSwitch(int32_t v) { SetI32<64>(v); }
    int32_t MarkerFlag() const { return I32<68>(); }
    void SetMarkerFlag(int32_t v) { SetI32<68>(v); }
    int32_t StreamNumber() const { return I32<76>(); }
    void SetStreamNumber(int32_t v) { SetI32<76>(v); }

    // Bytes that follow each frame's compressed data.
    int FrameTrailerSize() const { return (CursorDataFlag() ? kQorFrameCursorSize : 0) + (MarkerFlag() ? 1 : 0); }
};

class QorAudioHeader : public ByteRecord<68> {
public:
    int32_t SampleRate() const { return I32<0>(); }
    void SetSampleRate(int32_t v) { SetI32<0>(v); }
    int32_t BitsPerSample() const { return I32<4>(); }
    void SetBitsPerSample(int32_t v) { SetI32<4>(v); }
    int32_t Channels() const { return I32<8>(); }
    void SetChannels(int32_t v) { SetI32<8>(v); }
    int32_t FormatWord4() const { return I32<12>(); }
    void SetFormatWord4(int32_t v) { SetI32<12>(v); }
    int32_t CodecKind() const { return I32<16>(); }
    void SetCodecKind(int32_t v) { SetI32<16>(v); }
    int32_t StreamIndex() const { return I32<20>(); }
    void SetStreamIndex(int32_t v) { SetI32<20>(v); }
    float DurationSeconds() const { return F32<24>(); }
    void SetDurationSeconds(float v) { SetF32<24>(v); }
    int32_t DataLength() const { return I32<28>(); }
    void SetDataLength(int32_t v) { SetI32<28>(v); }
    int32_t StartMs() const { return I32<40>(); }
    void SetStartMs(int32_t v) { SetI32<40>(v); }
    int32_t StreamNumber() const { return I32<44>(); }
    void SetStreamNumber(int32_t v) { SetI32<44>(v); }
};

// Per-frame cursor: picture index, position in thousandths, click state.
class QorFrameCursor : public ByteRecord<16> {
public:
    int8_t PictureIndex() const { return I8<0>(); }
    void SetPictureIndex(int8_t v) { SetI8<0>(v); }
    int32_t X() const { return I32<4>(); }
    void SetX(int32_t v) { SetI32<4>(v); }
    int32_t Y() const { return I32<8>(); }
    void SetY(int32_t v) { SetI32<8>(v); }
    int32_t ClickState() const { return I32<12>(); }
    void SetClickState(int32_t v) { SetI32<12>(v); }
};

class QorCursorStyle : public ByteRecord<96> {
public:
    int64_t Key() const { return I64<0>(); }
    void SetKey(int64_t v) { SetI64<0>(v); }
    int32_t PictureFlag() const { return I32<12>(); }
    void SetPictureFlag(int32_t v) { SetI32<12>(v); }
    int32_t Width() const { return I32<16>(); }
    void SetWidth(int32_t v) { SetI32<16>(v); }
    int32_t Height() const { return I32<20>(); }
    void SetHeight(int32_t v) { SetI32<20>(v); }
    int32_t HighlightShape() const { return I32<32>(); }
    void SetHighlightShape(int32_t v) { SetI32<32>(v); }
    COLORREF HighlightColor() const { return U32<36>(); }
    void SetHighlightColor(COLORREF v) { SetU32<36>(v); }
    int32_t LeftClickShape() const { return I32<52>(); }
    void SetLeftClickShape(int32_t v) { SetI32<52>(v); }
    COLORREF LeftClickColor() const { return U32<56>(); }
    void SetLeftClickColor(COLORREF v) { SetU32<56>(v); }
    int32_t RightClickShape() const { return I32<72>(); }
    void SetRightClickShape(int32_t v) { SetI32<72>(v); }
    COLORREF RightClickColor() const { return U32<76>(); }
    void SetRightClickColor(COLORREF v) { SetU32<76>(v); }
};

class QorPlayerSettings : public ByteRecord<136> {
public:
    static constexpr int kControlCount = 9;

    CString Title() const { return Text<0, 101>(); }
    void SetTitle(const char* v) { SetText<0, 101>(v); }
    // 0 maximised, 1 normal, 2 full screen.
    uint8_t WindowMode() const { return U8<101>(); }
    void SetWindowMode(uint8_t v) { SetU8<101>(v); }
    uint8_t NoBorder() const { return U8<102>(); }
    void SetNoBorder(uint8_t v) { SetU8<102>(v); }
    COLORREF BackColor() const { return U32<104>(); }
    void SetBackColor(COLORREF v) { SetU32<104>(v); }
    int32_t ControlCount() const { return I32<108>(); }
    void SetControlCount(int32_t v) { SetI32<108>(v); }
    // Playback-control values 1 to 9 as bytes 112 to 120.
    uint8_t Control(int i) const { return Bytes()[112 + i - 1]; }
    void SetControl(int i, uint8_t v) { Bytes()[112 + i - 1] = v; }
    int32_t PictureLength() const { return I32<132>(); }
    void SetPictureLength(int32_t v) { SetI32<132>(v); }
};

// Overlay text and picture of a self-playing recording; positions in
// thousandths of the target rectangle.
class QorUserInfo : public ByteRecord<1144> {
public:
    int32_t ShowText() const { return I32<0>(); }
    void SetShowText(int32_t v) { SetI32<0>(v); }
    int32_t TextLeft() const { return I32<4>(); }
    void SetTextLeft(int32_t v) { SetI32<4>(v); }
    int32_t TextTop() const { return I32<8>(); }
    void SetTextTop(int32_t v) { SetI32<8>(v); }
    int32_t TextWidth() const { return I32<12>(); }
    void SetTextWidth(int32_t v) { SetI32<12>(v); }
    int32_t TextHeight() const { return I32<16>(); }
    void SetTextHeight(int32_t v) { SetI32<16>(v); }
    LOGFONT Font() const;
    void SetFont(const LOGFONT& font);
    COLORREF TextColor() const { return U32<80>(); }
    void SetTextColor(COLORREF v) { SetU32<80>(v); }
    COLORREF TextBackColor() const { return U32<84>(); }
    void SetTextBackColor(COLORREF v) { SetU32<84>(v); }
    CString Text() const { return ByteRecord::Text<88, 1028>(); }
    void SetText(const char* v) { ByteRecord::SetText<88, 1028>(v); }
    int32_t ShowPicture() const { return I32<1116>(); }
    void SetShowPicture(int32_t v) { SetI32<1116>(v); }
    int32_t PictureLeft() const { return I32<1120>(); }
    void SetPictureLeft(int32_t v) { SetI32<1120>(v); }
    int32_t PictureTop() const { return I32<1124>(); }
    void SetPictureTop(int32_t v) { SetI32<1124>(v); }
    int32_t ChangeInterval() const { return I32<1128>(); }
    void SetChangeInterval(int32_t v) { SetI32<1128>(v); }
    int32_t Transparency() const { return I32<1132>(); }
    void SetTransparency(int32_t v) { SetI32<1132>(v); }
    COLORREF TransparentColor() const { return U32<1136>(); }
    void SetTransparentColor(COLORREF v) { SetU32<1136>(v); }
    int32_t PictureLength() const { return I32<1140>(); }
    void SetPictureLength(int32_t v) { SetI32<1140>(v); }
};

// The closing block: the capture-time caption rectangle in percent of the
// frame, and its colour.
class QorTimeCaption : public ByteRecord<84> {
public:
    int32_t Left() const { return I32<0>(); }
    int32_t Top() const { return I32<4>(); }
    int32_t Width() const { return I32<8>(); }
    int32_t Height() const { return I32<12>(); }
    void SetRect(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        SetI32<0>(left);
        SetI32<4>(top);
        SetI32<8>(width);
        SetI32<12>(height);
    }
    COLORREF Color() const { return U32<76>(); }
    void SetColor(COLORREF v) { SetU32<76>(v); }
};

static_assert(sizeof(QorFileDirectory) == 1824);
static_assert(sizeof(QorVideoHeader) == 100);
static_assert(sizeof(QorAudioHeader) == 68);
static_assert(sizeof(QorFrameCursor) == 16);
static_assert(sizeof(QorCursorStyle) == 96);
static_assert(sizeof(QorPlayerSettings) == 136);
static_assert(sizeof(QorUserInfo) == 1144);
static_assert(sizeof(QorTimeCaption) == 84);

// The description of one recording to be written: filled by the producer
// and the camera recording dialog, copied by the writer when it opens.
// Every number starts at zero and every text empty; the writer reads only
// the fields its comments name, the rest travel with the record.
struct QorRecordInfo {
    CString outputPath;
    // Copied into the directory's title of a new file when not empty.
    CString title;
    // Non-zero: the writer re-opens the file and appends to it.
    int32_t appendFlag = 0;
    // Frames are converted and encoded for 0 or 1.
    int32_t recordKind = 0;
    float framesPerSecond = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Video header words: [0] the header word (word 0, zeroed by the
    // writer as frames are added), [1] the picture format (word 16; 0 PNG,
    // 1 JPEG, 2 GIF).
    int32_t videoFormat[2] = {0, 0};
    int32_t spare1[4] = {};
    // 1 when sound is to be recorded.
    int32_t recordSound = 0;
    // Audio header words: sample rate, bits per sample, channel count,
    // fourth word.
    int32_t audioFormat[4] = {0, 0, 0, 0};
    CString spareText;
    // Name of the sound capture device.
    CString soundDevice;
    int32_t spare2[2] = {};
    // 3: the frame step does not convert the picture it is given.
    int32_t pictureKind = 0;
    // The recording rectangle; scales the positions of the user-info block.
    CRect outputRect;
    int32_t spare3[2] = {};
    // The camera settings of the camera recording dialog: device index,
    // capture size and quality (0 High, 1 Normal, 2 Low).
    int32_t camera = 0;
    int32_t cameraWidth = 0;
    int32_t cameraHeight = 0;
    int32_t cameraQuality = 0;
    int32_t spare4[7] = {};
    uint8_t spareBlocks[7][16] = {};
    int32_t spare5[2] = {};
    int32_t cursorSwitch = 0;
    int32_t spare6[2] = {};
    int64_t spareWide = 0;
    int32_t markerSwitch = 0;
    uint8_t spareTail[3][20] = {};

    bool operator==(const QorRecordInfo&) const = default;
};

// Row stride of a 24-bit frame: rows padded to four bytes.
inline int32_t QorRowStride(int32_t width)
{
    return static_cast<int32_t>(((24 * static_cast<int64_t>(width) + 31) / 32) * 4);
}
