// The fixed-size records of a video project: timelines, tracks, clips and
// the blocks attached to clips, and the records of the decoration lists.
// Each is the exact byte image of its 32-bit on-disk form; fields are named
// accessors at fixed offsets. Four-byte pointer slots are kept as tokens:
// the value read from a file stays in the record, and the project model sets
// a slot to 1 when it attaches an object to an empty slot and to 0 when it
// removes the object, so a load followed by a save gives the same bytes.
#pragma once

#include "ByteRecord.h"

// Track kinds.
enum TrackKind : int8_t {
    // Values are stored in one byte of a track record, so renumbering them would change the
    // meaning of saved projects. The number 6 has no name here, and TrackRecord::Kind() returns
    // whatever byte was loaded without checking it.
    kTrackVideo = 2,
    kTrackAudio = 3,
    kTrackMarker = 4,
    kTrackCaption = 5,
    kTrackCallout = 7,
    kTrackCursorEffect = 8,
    kTrackQuiz = 9,
};

// Clip media kinds.
enum MediaKind : int8_t {
    // A zero byte reads as video. Inside ClipRecord the accessor of the same name hides this enum,
    // so code there must write "enum MediaKind" to name the type.
    kMediaVideo = 0,
    kMediaAudio = 1,
    kMediaImage = 2,
};

// A rectangle of four floats (x, y, width, height), in percent of the frame.
struct PercentRect {
    float x = 0, y = 0, width = 0, height = 0;
    // Compares the floats exactly, with no tolerance: 10.0 and 10.00001 differ, and a rectangle
    // holding a NaN is not even equal to itself.
    friend bool operator==(const PercentRect&, const PercentRect&) = default;
};

// Makes a getter and a setter for four consecutive floats. With offset 28 they lie at 28, 32, 36
// and 40, so the field ends before 44. The getter's order must match the member order of
// PercentRect because it fills the struct by position.
#define VIDMELD_PERCENT_RECT(Name, Off)                                                        \
    PercentRect Name() const { return {F32<Off>(), F32<Off + 4>(), F32<Off + 8>(), F32<Off + 12>()}; } \
    void Set##Name(const PercentRect& r)                                                       \
    {                                                                                          \
        SetF32<Off>(r.x);                                                                      \
        SetF32<Off + 4>(r.y);                                                                  \
        SetF32<Off + 8>(r.width);                                                              \
        SetF32<Off + 12>(r.height);                                                            \
    }

// The header of the timeline set and of the timeline file.
class TimelineSetHeader : public ByteRecord<8> {
public:
    // Signed, so a stored byte of 0x80 or more reads as a negative count; check it before using it
    // as a size.
    int8_t Count() const { return I8<0>(); }
    void SetCount(int8_t v) { SetI8<0>(v); }
    uint32_t ArrayToken() const { return U32<4>(); }
    void SetArrayToken(uint32_t v) { SetU32<4>(v); }
};

// Three parts lie one after the other: two cached lengths, a video header in bytes 16 to 115, and
// the audio header from 116. An accessor's offset less 16 is its place in the video header: the
// frame rate at 36 is header byte 20, the same place ClipMediaInfo::FramesPerSecond reads.
class TimelineRecord : public ByteRecord<192> {
public:
    // SetVideoHeader repeats these two numbers as literals, so a change here must be made there as
    // well.
    static constexpr size_t kVideoHeaderOffset = 16;
    static constexpr size_t kVideoHeaderSize = 100;

    int64_t LoadedLength() const { return I64<0>(); }
    void SetLoadedLength(int64_t v) { SetI64<0>(v); }
    int64_t CachedLength() const { return I64<8>(); }
    void SetCachedLength(int64_t v) { SetI64<8>(v); }
    // The video header (recording video-header layout) from byte 16.
    int32_t Width() const { return I32<20>(); }
    void SetWidth(int32_t v) { SetI32<20>(v); }
    int32_t Height() const { return I32<24>(); }
    void SetHeight(int32_t v) { SetI32<24>(v); }
    float FramesPerSecond() const { return F32<36>(); }
    void SetFramesPerSecond(float v) { SetF32<36>(v); }
    // The play range lies inside the video header's bytes, so SetVideoHeader replaces it; set the
    // range after copying a header.
    int32_t PlayStart() const { return I32<64>(); }
    void SetPlayStart(int32_t v) { SetI32<64>(v); }
    int32_t PlayEnd() const { return I32<68>(); }
    void SetPlayEnd(int32_t v) { SetI32<68>(v); }
    // Reads exactly 100 bytes from the pointer, so the source must hold at least that many. Width,
    // height, frame rate and play range all change with it, while the audio fields from 116 on are
    // left alone.
    void SetVideoHeader(const uint8_t* header100) { CopyIn<16, 100>(header100); }
    // The audio header (recording audio-header layout) from byte 116.
    int32_t SampleRate() const { return I32<116>(); }
    void SetSampleRate(int32_t v) { SetI32<116>(v); }
    int32_t BitsPerSample() const { return I32<120>(); }
    void SetBitsPerSample(int32_t v) { SetI32<120>(v); }
    int32_t Channels() const { return I32<124>(); }
    void SetChannels(int32_t v) { SetI32<124>(v); }
    // TimelineItem::RecordForFile sets this from the track list, so during editing the stored
    // value can lag behind the list. Take the number of tracks from the list.
    int8_t TrackCount() const { return I8<185>(); }
    void SetTrackCount(int8_t v) { SetI8<185>(v); }
    uint32_t TrackArrayToken() const { return U32<188>(); }
    void SetTrackArrayToken(uint32_t v) { SetU32<188>(v); }
};

class TrackRecord : public ByteRecord<188> {
public:
    // 32 characters of a GUID without dashes, no terminator in the field.
    CString Identifier() const { return Text<0, 32>(); }
    // The 32 characters fill the field completely. A terminator would land on byte 32, which holds
    // the track kind.
    void SetIdentifier(const char* v) { SetText<0, 32>(v, false); }
    int8_t Kind() const { return I8<32>(); }
    void SetKind(int8_t v) { SetI8<32>(v); }
    uint8_t InsertedMark() const { return U8<33>(); }
    void SetInsertedMark(uint8_t v) { SetU8<33>(v); }
    CString Name() const { return Text<34, 102>(); }
    // Room for 101 characters and the terminator: 34 + 102 = 136, where the clip count starts.
    void SetName(const char* v) { SetText<34, 102>(v); }
    int32_t ClipCount() const { return I32<136>(); }
    // TrackItem::RecordForFile brings this in line with the clips held; adding a clip to the list
    // does not change it by itself.
    void SetClipCount(int32_t v) { SetI32<136>(v); }
    uint32_t ClipArrayToken() const { return U32<140>(); }
    void SetClipArrayToken(uint32_t v) { SetU32<140>(v); }
    // The GUID text (with dashes) shared with the track's zoom-and-pan entry.
    CString ZoomPanLink() const { return Text<144, 40>(); }
    // Must stay equal to the Link of the matching ZoomPanEntry, which has the same width of 40
    // bytes. If only one side is changed, the two no longer match.
    void SetZoomPanLink(const char* v) { SetText<144, 40>(v); }
    int32_t ZoomPanIndex() const { return I32<184>(); }
    void SetZoomPanIndex(int32_t v) { SetI32<184>(v); }
};

// Holds the clip's own values and two sorts of pointer slots, which ClipItem::RecordForFile treats
// differently. Bytes without an accessor still belong to the image and are copied with the record,
// so build a changed clip from an existing record if they have to survive.
class ClipRecord : public ByteRecord<648> {
public:
    int64_t Start() const { return I64<0>(); }
    void SetStart(int64_t v) { SetI64<0>(v); }
    int8_t MediaKind() const { return I8<12>(); }
    void SetMediaKind(int8_t v) { SetI8<12>(v); }
    uint8_t AudioAdderMark() const { return U8<13>(); }
    void SetAudioAdderMark(uint8_t v) { SetU8<13>(v); }
    int32_t OwnRecording() const { return I32<16>(); }
    void SetOwnRecording(int32_t v) { SetI32<16>(v); }
    CString MediaPath() const { return Text<301, 260>(); }
    // At most 259 characters and the terminator fit. The field starts at the odd offset 301 and
    // ends at 560, short of the in point at 568.
    void SetMediaPath(const char* v) { SetText<301, 260>(v); }
    int64_t InPoint() const { return I64<568>(); }
    void SetInPoint(int64_t v) { SetI64<568>(v); }
    int64_t SourceLength() const { return I64<576>(); }
    void SetSourceLength(int64_t v) { SetI64<576>(v); }
    int64_t Duration() const { return I64<592>(); }
    void SetDuration(int64_t v) { SetI64<592>(v); }
    // Run-time slots (thumbnail, picture, tail picture, last frame, reader).
    uint32_t ThumbnailToken() const { return U32<600>(); }
    // The run-time slots have no named setters: ClipItem::RecordForFile writes 600, 604, 608, 612
    // and 632 by number. An offset changed here must be changed there too.
    uint32_t PictureToken() const { return U32<604>(); }
    uint32_t TailPictureToken() const { return U32<608>(); }
    uint32_t LastFrameToken() const { return U32<612>(); }
    // Stands among the block slots but is a run-time slot: a non-zero value here does not announce
    // a block after the clip.
    uint32_t ReaderToken() const { return U32<632>(); }
    // Slots whose value decides whether an attached block follows the clip.
    uint32_t TransitionToken() const { return U32<616>(); }
    // Write a non-zero value only if the block is held. A reader that finds one takes the bytes
    // after the clip as that block, and everything behind it would be read from the wrong place.
    void SetTransitionToken(uint32_t v) { SetU32<616>(v); }
    uint32_t PipToken() const { return U32<620>(); }
    void SetPipToken(uint32_t v) { SetU32<620>(v); }
    uint32_t VideoSettingsToken() const { return U32<624>(); }
    void SetVideoSettingsToken(uint32_t v) { SetU32<624>(v); }
    uint32_t AudioSettingsToken() const { return U32<628>(); }
    void SetAudioSettingsToken(uint32_t v) { SetU32<628>(v); }
    int32_t MediaInfoSize() const { return I32<636>(); }
    // Size and token describe the same block and have to change together; ClipItem::RecordForFile
    // sets both from the media-info bytes.
    void SetMediaInfoSize(int32_t v) { SetI32<636>(v); }
    uint32_t MediaInfoToken() const { return U32<640>(); }
    void SetMediaInfoToken(uint32_t v) { SetU32<640>(v); }
};

// The name takes bytes 8 to 44, which leaves three bytes before the duration at 48. They have no
// accessor and keep their loaded values.
class TransitionRecord : public ByteRecord<88> {
public:
    int64_t Start() const { return I64<0>(); }
    void SetStart(int64_t v) { SetI64<0>(v); }
    CString Name() const { return Text<8, 37>(); }
    void SetName(const char* v) { SetText<8, 37>(v); }
    int64_t Duration() const { return I64<48>(); }
    void SetDuration(int64_t v) { SetI64<48>(v); }
    int32_t EffectIndex() const { return I32<72>(); }
    void SetEffectIndex(int32_t v) { SetI32<72>(v); }
    // Neither picture slot has a setter here; ClipItem::TransitionForFile writes 76 and 80 by
    // number and fills a slot only if it was empty.
    uint32_t OutgoingPictureToken() const { return U32<76>(); }
    uint32_t IncomingPictureToken() const { return U32<80>(); }
};

// The shadow or the border of a picture-in-picture block (16 bytes).
struct PipEdgeStyle {
    // The members follow the stored order, but the structure is never copied as raw bytes:
    // EdgeStyle and SetEdgeStyle move it field by field. The three small values are signed, so a
    // stored 200 reads as -56.
    int8_t distance = 0;
    int8_t blur = 0;
    int8_t transparency = 0;
    COLORREF colour = 0;
    COLORREF secondColour = 0; // the border's gradient-to colour
    int32_t direction = 0;
    // Compares the named members only. Two stored styles that differ just in the byte after the
    // transparency count as equal.
    friend bool operator==(const PipEdgeStyle&, const PipEdgeStyle&) = default;
};

// Several accessors are views of the same bytes, so setting one can change what another returns.
// The shadow takes bytes 96 to 111 and the border 112 to 127, directly followed by the turn and
// flip values.
class ClipPipSettings : public ByteRecord<140> {
public:
    CString MotionName() const { return Text<0, 40>(); }
    void SetMotionName(const char* v) { SetText<0, 40>(v); }
    // No setter: ClipItem::PipForFile writes this slot at 40 and the mask slot at 84 by number.
    uint32_t MotionStateToken() const { return U32<40>(); }
    CString MaskName() const { return Text<44, 40>(); }
    void SetMaskName(const char* v) { SetText<44, 40>(v); }
    uint32_t MaskSettingsToken() const { return U32<84>(); }
    // Shares its four bytes with KeyColour, so a call to either setter changes both values.
    COLORREF Colour() const { return U32<88>(); }
    void SetColour(COLORREF v) { SetU32<88>(v); }
    // The same byte as Shadow().distance, read unsigned here: a stored 200 is 200 through this
    // accessor and -56 through the other. SecondBorderWidth relates to Border().distance in the
    // same way.
    uint8_t FirstBorderWidth() const { return U8<96>(); }
    uint8_t SecondBorderWidth() const { return U8<112>(); }
    // The colour key: pixels near the key colour become transparent; a
    // level (tolerance) below 1 means no key.
    COLORREF KeyColour() const { return U32<88>(); }
    void SetKeyColour(COLORREF v) { SetU32<88>(v); }
    // Signed, so the highest level is 127; a stored byte of 200 reads as -56 and therefore means
    // no key.
    int8_t KeyLevel() const { return I8<92>(); }
    void SetKeyLevel(int8_t v) { SetI8<92>(v); }
    PipEdgeStyle Shadow() const { return EdgeStyle<96>(); }
    void SetShadow(const PipEdgeStyle& v) { SetEdgeStyle<96>(v); }
    PipEdgeStyle Border() const { return EdgeStyle<112>(); }
    void SetBorder(const PipEdgeStyle& v) { SetEdgeStyle<112>(v); }
    int32_t QuarterTurns() const { return I32<128>(); }
    // The value is stored as given, without reducing it to the range 0 to 3.
    void SetQuarterTurns(int32_t v) { SetI32<128>(v); }
    int32_t FlipHorizontal() const { return I32<132>(); }
    void SetFlipHorizontal(int32_t v) { SetI32<132>(v); }
    int32_t FlipVertical() const { return I32<136>(); }
    void SetFlipVertical(int32_t v) { SetI32<136>(v); }

private:
    // One reader serves both edges, with the offset fixed at compile time. For the shadow at 96 it
    // takes single bytes at 96, 97 and 98, colours at 100 and 104, and the direction at 108.
    template <size_t Off> PipEdgeStyle EdgeStyle() const
    {
        // Fills PipEdgeStyle by position, so reordering that structure's members would silently
        // mix up the values.
        return {I8<Off>(), I8<Off + 1>(), I8<Off + 2>(), U32<Off + 4>(), U32<Off + 8>(), I32<Off + 12>()};
    }
    template <size_t Off> void SetEdgeStyle(const PipEdgeStyle& v)
    {
        // The byte at Off + 3 is left out on purpose of the layout: it is not part of PipEdgeStyle
        // and keeps its loaded value, so setting back an unchanged style alters nothing.
        SetI8<Off>(v.distance);
        SetI8<Off + 1>(v.blur);
        SetI8<Off + 2>(v.transparency);
        SetU32<Off + 4>(v.colour);
        SetU32<Off + 8>(v.secondColour);
        SetI32<Off + 12>(v.direction);
    }
};

// Six int32 settings fill bytes 0 to 23 and the two rectangles bytes 28 to 59. The int32-sized
// places at 24 and 60 have no accessor and simply travel with the record.
class ClipVideoSettings : public ByteRecord<64> {
public:
    int32_t Rotation() const { return I32<0>(); }
    void SetRotation(int32_t v) { SetI32<0>(v); }
    int32_t Flip() const { return I32<4>(); }
    void SetFlip(int32_t v) { SetI32<4>(v); }
    int32_t Contrast() const { return I32<8>(); }
    void SetContrast(int32_t v) { SetI32<8>(v); }
    int32_t Saturation() const { return I32<12>(); }
    void SetSaturation(int32_t v) { SetI32<12>(v); }
    int32_t Brightness() const { return I32<16>(); }
    void SetBrightness(int32_t v) { SetI32<16>(v); }
    int32_t Hue() const { return I32<20>(); }
    void SetHue(int32_t v) { SetI32<20>(v); }
    VIDMELD_PERCENT_RECT(CropRect, 28)
    VIDMELD_PERCENT_RECT(DestinationRect, 44)
};

// Four int32 values fill all 16 bytes, so there is no room for another setting without changing
// the file format. The setters store any number and leave range checks to the caller.
class ClipAudioSettings : public ByteRecord<16> {
public:
    int32_t Volume() const { return I32<0>(); }
    void SetVolume(int32_t v) { SetI32<0>(v); }
    int32_t Speed() const { return I32<4>(); }
    void SetSpeed(int32_t v) { SetI32<4>(v); }
    int32_t FadeIn() const { return I32<8>(); }
    void SetFadeIn(int32_t v) { SetI32<8>(v); }
    int32_t FadeOut() const { return I32<12>(); }
    void SetFadeOut(int32_t v) { SetI32<12>(v); }
};

// The text, path and name slots should be changed through CalloutItem, whose setters keep strings,
// lengths and tokens in step. Calling the setters here directly changes only the record and leaves
// the strings as they were.
class CalloutRecord : public ByteRecord<568> {
public:
    int64_t Start() const { return I64<0>(); }
    void SetStart(int64_t v) { SetI64<0>(v); }
    int32_t Identifier() const { return I32<8>(); }
    void SetIdentifier(int32_t v) { SetI32<8>(v); }
    int64_t Duration() const { return I64<16>(); }
    void SetDuration(int64_t v) { SetI64<16>(v); }
    uint32_t NameToken() const { return U32<24>(); }
    // No length goes with this slot in CalloutItem::SetName, unlike the text and the path data,
    // which have one each.
    void SetNameToken(uint32_t v) { SetU32<24>(v); }
    // 36 characters, no terminator in the field.
    CString KindIdentifier() const { return Text<28, 36>(); }
    // The field ends at byte 63, directly before the text length. A terminator would overwrite the
    // lowest byte of that length.
    void SetKindIdentifier(const char* v) { SetText<28, 36>(v, false); }
    int32_t TextLength() const { return I32<64>(); }
    void SetTextLength(int32_t v) { SetI32<64>(v); }
    uint32_t TextToken() const { return U32<68>(); }
    void SetTextToken(uint32_t v) { SetU32<68>(v); }
    // This field can only be read through this class; there is no setter for it.
    CString FontFace() const { return Text<100, 32>(); }
    COLORREF TextColour() const { return U32<136>(); }
    void SetTextColour(COLORREF v) { SetU32<136>(v); }
    uint8_t StyleByte152() const { return U8<152>(); }
    void SetStyleByte152(uint8_t v) { SetU8<152>(v); }
    int32_t Rotation() const { return I32<172>(); }
    void SetRotation(int32_t v) { SetI32<172>(v); }
    uint32_t PicturePathToken() const { return U32<188>(); }
    void SetPicturePathToken(uint32_t v) { SetU32<188>(v); }
    int32_t SvgLength() const { return I32<216>(); }
    void SetSvgLength(int32_t v) { SetI32<216>(v); }
    uint32_t SvgToken() const { return U32<220>(); }
    void SetSvgToken(uint32_t v) { SetU32<220>(v); }
    // Whole numbers, unlike the percent rectangle that follows at 240. The two differ in type and
    // unit, so values cannot be copied from one to the other without conversion.
    RECT DrawnRect() const { return {I32<224>(), I32<228>(), I32<232>(), I32<236>()}; }
    void SetDrawnRect(const RECT& r)
    {
        SetI32<224>(r.left);
        SetI32<228>(r.top);
        SetI32<232>(r.right);
        SetI32<236>(r.bottom);
    }
    VIDMELD_PERCENT_RECT(Rect, 240)
    float ShowSeconds() const { return F32<256>(); }
    // A float in seconds, while the start and the duration of the callout are 64-bit integers;
    // convert before combining them.
    void SetShowSeconds(float v) { SetF32<256>(v); }
    float FadeOutSeconds() const { return F32<260>(); }
    void SetFadeOutSeconds(float v) { SetF32<260>(v); }
    uint8_t HotSpotFlag() const { return U8<268>(); }
    void SetHotSpotFlag(uint8_t v) { SetU8<268>(v); }
    CString HotSpotLink() const { return Text<276, 260>(); }
    // At most 259 characters and the terminator fit; the field ends at 535, before the second
    // rectangle at 540.
    void SetHotSpotLink(const char* v) { SetText<276, 260>(v); }
    VIDMELD_PERCENT_RECT(SecondRect, 540)
};

// The text that the caption drawing draws: embedded in a caption at byte 24
// and held by a text layer of the image document.
class TextEffectRecord : public ByteRecord<428> {
public:
    // Byte 0 here is byte 24 of a caption record. Any field of this class that is moved also moves
    // inside captions, because CaptionRecord embeds the whole image.
    uint32_t TextToken() const { return U32<0>(); }
    void SetTextToken(uint32_t v) { SetU32<0>(v); }
    uint32_t TextureToken() const { return U32<8>(); }
    int32_t FontHeight() const { return I32<12>(); }
    // Signed: in a LOGFONT a negative height asks for a character height and a positive one for a
    // cell height, so the sign must not be dropped.
    void SetFontHeight(int32_t v) { SetI32<12>(v); }
    CString FontFace() const { return Text<40, 32>(); }
    // Ends the LOGFONT: 40 + 32 = 72, where the rectangle starts. The name can have 31 characters
    // and the terminator.
    void SetFontFace(const char* v) { SetText<40, 32>(v); }
    // The rest of the LOGFONT at 12 (height at 12, face at 40).
    int32_t FontWeight() const { return I32<28>(); }
    // The offsets are those of a LOGFONT added to 12: weight 12 + 16 = 28, italic 12 + 20 = 32,
    // underline 33 and strike-out 34.
    void SetFontWeight(int32_t v) { SetI32<28>(v); }
    uint8_t FontItalic() const { return U8<32>(); }
    void SetFontItalic(uint8_t v) { SetU8<32>(v); }
    uint8_t FontUnderline() const { return U8<33>(); }
    void SetFontUnderline(uint8_t v) { SetU8<33>(v); }
    uint8_t FontStrikeOut() const { return U8<34>(); }
    void SetFontStrikeOut(uint8_t v) { SetU8<34>(v); }
    VIDMELD_PERCENT_RECT(Rect, 72)
    // The outline width in whole pixels (int32, as the caption drawing reads it).
    int32_t OutlineWidth() const { return I32<88>(); }
    void SetOutlineWidth(int32_t v) { SetI32<88>(v); }
    COLORREF OutlineColour() const { return U32<92>(); }
    void SetOutlineColour(COLORREF v) { SetU32<92>(v); }
    COLORREF FillColour() const { return U32<152>(); }
    void SetFillColour(COLORREF v) { SetU32<152>(v); }
    int32_t BackgroundTransparency() const { return I32<160>(); }
    void SetBackgroundTransparency(int32_t v) { SetI32<160>(v); }
    VIDMELD_PERCENT_RECT(SecondRect, 172)
    int32_t BackgroundColour() const { return I32<252>(); }
    // Held as a signed int32, unlike the outline and fill colours, so a value with the top bit set
    // reads as negative.
    void SetBackgroundColour(int32_t v) { SetI32<252>(v); }
    uint32_t BackgroundPictureToken() const { return U32<272>(); }
    // The rectangle of the background picture: left, top, right, bottom in
    // percent of the target.
    RECT PictureRect() const { return {I32<300>(), I32<304>(), I32<308>(), I32<312>()}; }
    // Stores edges, not a width and height, as whole percents: a picture from 25 to 75 across has
    // left 25 and right 75.
    void SetPictureRect(const RECT& r)
    {
        SetI32<300>(r.left);
        SetI32<304>(r.top);
        SetI32<308>(r.right);
        SetI32<312>(r.bottom);
    }
    int32_t Alignment() const { return I32<320>(); }
    void SetAlignment(int32_t v) { SetI32<320>(v); }
    int32_t MotionIndex() const { return I32<328>(); }
    // 0 is an index like any other, so it cannot stand for "no motion"; MotionState uses -1 as its
    // starting value.
    void SetMotionIndex(int32_t v) { SetI32<328>(v); }
    CString MotionName() const { return Text<332, 40>(); }
    void SetMotionName(const char* v) { SetText<332, 40>(v); }
    int32_t StyleIndex() const { return I32<372>(); }
    void SetStyleIndex(int32_t v) { SetI32<372>(v); }
    CString StyleName() const { return Text<376, 40>(); }
    void SetStyleName(const char* v) { SetText<376, 40>(v); }
    // This slot and the letter settings slot can only be read here. They are values from the file
    // and must not be followed as pointers.
    uint32_t MotionStateToken() const { return U32<416>(); }
    uint32_t LetterSettingsToken() const { return U32<420>(); }
};

// Bytes 24 to 451 are a complete TextEffectRecord, so a text field's place in the caption is its
// own offset plus 24. The accessors below that point into this range are views of the same bytes.
class CaptionRecord : public ByteRecord<456> {
public:
    static constexpr size_t kTextEffectOffset = 24;

    int64_t Start() const { return I64<0>(); }
    void SetStart(int64_t v) { SetI64<0>(v); }
    int64_t Duration() const { return I64<16>(); }
    void SetDuration(int64_t v) { SetI64<16>(v); }
    // Returns a copy. Changes made to it reach the caption only through SetTextEffect.
    TextEffectRecord TextEffect() const
    {
        TextEffectRecord text;
        CopyOut<24, 428>(text.Bytes());
        return text;
    }
    // Replaces all 428 bytes, including the text slot at 24 and the rotation at 340. Putting back
    // a copy taken earlier therefore undoes what was set there in the meantime.
    void SetTextEffect(const TextEffectRecord& text) { CopyIn<24, 428>(text.Bytes()); }
    uint32_t TextToken() const { return U32<24>(); }
    void SetTextToken(uint32_t v) { SetU32<24>(v); }
    // The rotation value that the item-position canvas edits.
    int32_t Rotation() const { return I32<340>(); }
    // Lies inside the embedded text, at its byte 316 (340 - 24), for which TextEffectRecord has no
    // accessor.
    void SetRotation(int32_t v) { SetI32<340>(v); }
};

// The lengths and tokens need no care while a marker is edited: MarkerItem::RecordForFile derives
// them from the name and memo when the record is written.
class MarkerRecord : public ByteRecord<32> {
public:
    int64_t Time() const { return I64<0>(); }
    void SetTime(int64_t v) { SetI64<0>(v); }
    int32_t NameLength() const { return I32<12>(); }
    void SetNameLength(int32_t v) { SetI32<12>(v); }
    uint32_t NameToken() const { return U32<16>(); }
    void SetNameToken(uint32_t v) { SetU32<16>(v); }
    int32_t MemoLength() const { return I32<20>(); }
    void SetMemoLength(int32_t v) { SetI32<20>(v); }
    uint32_t MemoToken() const { return U32<24>(); }
    void SetMemoToken(uint32_t v) { SetU32<24>(v); }
};

class CursorEffectRecord : public ByteRecord<96> {
public:
    int64_t Start() const { return I64<0>(); }
    void SetStart(int64_t v) { SetI64<0>(v); }
    // Non-zero when a cursor picture belongs to the record.
    uint32_t CursorPictureToken() const { return U32<12>(); }
    // Changes the record only; the picture itself is held in CursorEffectItem and has to be set or
    // removed along with this value.
    void SetCursorPictureToken(uint32_t v) { SetU32<12>(v); }
    int32_t CursorWidth() const { return I32<16>(); }
    void SetCursorWidth(int32_t v) { SetI32<16>(v); }
    int32_t CursorHeight() const { return I32<20>(); }
    void SetCursorHeight(int32_t v) { SetI32<20>(v); }
    // A point in time, not a length as in callouts and captions. With start 1000 and end 5000 the
    // effect is active at 1000 and 4999 but not at 5000; with end 0 it stays active from 1000 on.
    int64_t End() const { return I64<24>(); }
    void SetEnd(int64_t v) { SetI64<24>(v); }
    // Shape, colour, width and height come three times in this order: for the decoration from 32,
    // the left click from 52 and the right click from 72, so equal fields are 20 bytes apart.
    int32_t DecorationShape() const { return I32<32>(); }
    void SetDecorationShape(int32_t v) { SetI32<32>(v); }
    COLORREF DecorationColour() const { return U32<36>(); }
    void SetDecorationColour(COLORREF v) { SetU32<36>(v); }
    int32_t DecorationWidth() const { return I32<40>(); }
    void SetDecorationWidth(int32_t v) { SetI32<40>(v); }
    int32_t DecorationHeight() const { return I32<44>(); }
    void SetDecorationHeight(int32_t v) { SetI32<44>(v); }
    int32_t Transparency() const { return I32<48>(); }
    void SetTransparency(int32_t v) { SetI32<48>(v); }
    int32_t LeftClickShape() const { return I32<52>(); }
    void SetLeftClickShape(int32_t v) { SetI32<52>(v); }
    COLORREF LeftClickColour() const { return U32<56>(); }
    void SetLeftClickColour(COLORREF v) { SetU32<56>(v); }
    int32_t LeftClickWidth() const { return I32<60>(); }
    void SetLeftClickWidth(int32_t v) { SetI32<60>(v); }
    int32_t LeftClickHeight() const { return I32<64>(); }
    void SetLeftClickHeight(int32_t v) { SetI32<64>(v); }
    int32_t RightClickShape() const { return I32<72>(); }
    void SetRightClickShape(int32_t v) { SetI32<72>(v); }
    COLORREF RightClickColour() const { return U32<76>(); }
    void SetRightClickColour(COLORREF v) { SetU32<76>(v); }
    int32_t RightClickWidth() const { return I32<80>(); }
    void SetRightClickWidth(int32_t v) { SetI32<80>(v); }
    int32_t RightClickHeight() const { return I32<84>(); }
    void SetRightClickHeight(int32_t v) { SetI32<84>(v); }
    // Active from its start until before its end; an end of 0 or less is open.
    bool IsActiveAt(int64_t t) const { return Start() <= t && (t < End() || End() <= 0); }
};

// The three fields fill the 48 bytes exactly. ZoomPanItem::RecordForFile sets the count and the
// array slot from the keys held, while the link is written as it stands.
class ZoomPanEntry : public ByteRecord<48> {
public:
    CString Link() const { return Text<0, 40>(); }
    // Give it the same text as the track's ZoomPanLink; both fields keep at most 39 characters, so
    // neither side is cut shorter than the other.
    void SetLink(const char* v) { SetText<0, 40>(v); }
    int32_t KeyCount() const { return I32<40>(); }
    void SetKeyCount(int32_t v) { SetI32<40>(v); }
    uint32_t KeyArrayToken() const { return U32<44>(); }
    void SetKeyArrayToken(uint32_t v) { SetU32<44>(v); }
};

class ZoomPanKey : public ByteRecord<128> {
public:
    int64_t Start() const { return I64<0>(); }
    void SetStart(int64_t v) { SetI64<0>(v); }
    int64_t Duration() const { return I64<16>(); }
    void SetDuration(int64_t v) { SetI64<16>(v); }
    // Has no setter, and ZoomPanKeyItem::RecordForFile leaves it alone, so the value loaded is the
    // value written.
    uint32_t NameToken() const { return U32<24>(); }
    int64_t LeadIn() const { return I64<32>(); }
    void SetLeadIn(int64_t v) { SetI64<32>(v); }
    int64_t LeadOut() const { return I64<40>(); }
    void SetLeadOut(int64_t v) { SetI64<40>(v); }
    // Holds edges, so the width is right less left: 100 and 740 give 640.
    RECT FrameRect() const { return {I32<56>(), I32<60>(), I32<64>(), I32<68>()}; }
    void SetFrameRect(const RECT& r)
    {
        SetI32<56>(r.left);
        SetI32<60>(r.top);
        SetI32<64>(r.right);
        SetI32<68>(r.bottom);
    }
    int32_t EffectId() const { return I32<72>(); }
    void SetEffectId(int32_t v) { SetI32<72>(v); }
    CString EffectName() const { return Text<76, 40>(); }
    // At most 36 characters are kept.
    void SetEffectName(const char* v) { SetText<76, 37>(v); }
    // The block's size in bytes, not a count of parameters. FreeKeyData sets it to 0 but leaves
    // the token, so a non-zero token alone does not prove that a block is held.
    int32_t ParamSize() const { return I32<116>(); }
    void SetParamSize(int32_t v) { SetI32<116>(v); }
    uint32_t ParamToken() const { return U32<120>(); }
    void SetParamToken(uint32_t v) { SetU32<120>(v); }
};

// QuizItem has no RecordForFile, unlike markers or tracks. Code that changes the name, the
// feedback or the questions has to see that the matching lengths, count and tokens here are set
// before the record is written.
class QuizRecord : public ByteRecord<168> {
public:
    int64_t Time() const { return I64<0>(); }
    void SetTime(int64_t v) { SetI64<0>(v); }
    int32_t Kind() const { return I32<12>(); }
    void SetKind(int32_t v) { SetI32<12>(v); }
    uint8_t QuestionType() const { return U8<16>(); }
    void SetQuestionType(uint8_t v) { SetU8<16>(v); }
    int32_t NameLength() const { return I32<20>(); }
    // Belongs with the name token at 24; set both when the name changes, so that length and slot
    // describe the same text.
    void SetNameLength(int32_t v) { SetI32<20>(v); }
    uint32_t NameToken() const { return U32<24>(); }
    void SetNameToken(uint32_t v) { SetU32<24>(v); }
    uint8_t Numbering() const { return U8<37>(); }
    void SetNumbering(uint8_t v) { SetU8<37>(v); }
    int32_t FeedbackLength() const { return I32<40>(); }
    void SetFeedbackLength(int32_t v) { SetI32<40>(v); }
    uint32_t FeedbackToken() const { return U32<44>(); }
    void SetFeedbackToken(uint32_t v) { SetU32<44>(v); }
    int32_t ShowFeedback() const { return I32<52>(); }
    void SetShowFeedback(int32_t v) { SetI32<52>(v); }
    int32_t QuestionCount() const { return I32<156>(); }
    // A full int32, whereas the answers of a question are counted in a single byte.
    void SetQuestionCount(int32_t v) { SetI32<156>(v); }
    uint32_t QuestionArrayToken() const { return U32<160>(); }
    void SetQuestionArrayToken(uint32_t v) { SetU32<160>(v); }
};

// Like the quiz record, it gets no help from its item when it is written: lengths, answer count
// and tokens must be set to match the texts and the answers.
class QuestionRecord : public ByteRecord<128> {
public:
    int32_t TextLength() const { return I32<0>(); }
    void SetTextLength(int32_t v) { SetI32<0>(v); }
    uint32_t TextToken() const { return U32<4>(); }
    void SetTextToken(uint32_t v) { SetU32<4>(v); }
    int8_t Kind() const { return I8<8>(); }
    void SetKind(int8_t v) { SetI8<8>(v); }
    uint8_t Numbering() const { return U8<9>(); }
    void SetNumbering(uint8_t v) { SetU8<9>(v); }
    int32_t FeedbackLength() const { return I32<12>(); }
    void SetFeedbackLength(int32_t v) { SetI32<12>(v); }
    uint32_t FeedbackToken() const { return U32<16>(); }
    void SetFeedbackToken(uint32_t v) { SetU32<16>(v); }
    int32_t ShowFeedback() const { return I32<24>(); }
    void SetShowFeedback(int32_t v) { SetI32<24>(v); }
    uint8_t AnswerCount() const { return U8<113>(); }
    // One unsigned byte holds at most 255; a count of 256 would wrap to 0 when converted for this
    // call. Limit the number of answers before calling.
    void SetAnswerCount(uint8_t v) { SetU8<113>(v); }
    uint32_t AnswerArrayToken() const { return U32<116>(); }
    void SetAnswerArrayToken(uint32_t v) { SetU32<116>(v); }
    int32_t AnswerStateCount() const { return I32<120>(); }
    // Counts the participant's answer states separately from the answers. The states exist only at
    // run time, in QuizQuestionItem::answerStates.
    void SetAnswerStateCount(int32_t v) { SetI32<120>(v); }
    uint32_t AnswerStateToken() const { return U32<124>(); }
    void SetAnswerStateToken(uint32_t v) { SetU32<124>(v); }
};

// Describes the three texts of an answer, each by a length and a slot. The strings themselves are
// in QuizAnswerItem, which does not update this record when they change.
class AnswerRecord : public ByteRecord<24> {
public:
    int32_t TextLength() const { return I32<0>(); }
    void SetTextLength(int32_t v) { SetI32<0>(v); }
    uint32_t TextToken() const { return U32<4>(); }
    void SetTextToken(uint32_t v) { SetU32<4>(v); }
    uint8_t FeedbackLength() const { return U8<8>(); }
    // The only text length here that is a single byte, so feedback is limited to 255. A length of
    // 300 would be stored as 44 (300 - 256) and no longer fit the text.
    void SetFeedbackLength(uint8_t v) { SetU8<8>(v); }
    uint32_t FeedbackToken() const { return U32<12>(); }
    void SetFeedbackToken(uint32_t v) { SetU32<12>(v); }
    int32_t DetailLength() const { return I32<16>(); }
    void SetDetailLength(int32_t v) { SetI32<16>(v); }
    uint32_t DetailToken() const { return U32<20>(); }
    void SetDetailToken(uint32_t v) { SetU32<20>(v); }
};

class ClipBinItem : public ByteRecord<292> {
public:
    // 32 characters of a GUID without dashes, no terminator in the field.
    CString Identifier() const { return Text<0, 32>(); }
    // Writes no terminator, so it leaves the first byte of the path at 32 alone and the two
    // setters can be called in either order.
    void SetIdentifier(const char* v) { SetText<0, 32>(v, false); }
    CString Path() const { return Text<32, 260>(); }
    // Takes up the rest of the record: 32 + 260 = 292. The path can have 259 characters and the
    // terminator.
    void SetPath(const char* v) { SetText<32, 260>(v); }
};

// The fields lie without gaps: 32 + 32 + 260 + 260 + 4 = 588. Changing the width of one would move
// all that follow it and make saved records unreadable.
class MediaLibItem : public ByteRecord<588> {
public:
    CString Identifier() const { return Text<0, 32>(); }
    void SetIdentifier(const char* v) { SetText<0, 32>(v, false); }
    CString ParentIdentifier() const { return Text<32, 32>(); }
    // Has the same 32-character form as Identifier, so the two can be compared directly. A
    // terminator here would wipe the first character of the name at 64.
    void SetParentIdentifier(const char* v) { SetText<32, 32>(v, false); }
    CString Name() const { return Text<64, 260>(); }
    void SetName(const char* v) { SetText<64, 260>(v); }
    CString Path() const { return Text<324, 260>(); }
    void SetPath(const char* v) { SetText<324, 260>(v); }
    int32_t FolderFlag() const { return I32<584>(); }
    // Takes the whole int32 as given; the setter does not reduce it to 0 or 1.
    void SetFolderFlag(int32_t v) { SetI32<584>(v); }
};

// The two int32 of the pair list.
class PairRecord : public ByteRecord<8> {
public:
    // Both values are passed through as stored, without a check on range or order.
    int32_t First() const { return I32<0>(); }
    void SetFirst(int32_t v) { SetI32<0>(v); }
    int32_t Second() const { return I32<4>(); }
    void SetSecond(int32_t v) { SetI32<4>(v); }
};

#undef VIDMELD_PERCENT_RECT

// These checks stop the build when a record gains a data member, a virtual function or padding
// that changes its size. They see only the total size: an accessor with a wrong offset still
// compiles, so check offsets against the neighbouring fields by hand.
static_assert(sizeof(TimelineSetHeader) == 8);
static_assert(sizeof(TimelineRecord) == 192);
static_assert(sizeof(TrackRecord) == 188);
static_assert(sizeof(ClipRecord) == 648);
static_assert(sizeof(TransitionRecord) == 88);
static_assert(sizeof(ClipPipSettings) == 140);
static_assert(sizeof(ClipVideoSettings) == 64);
static_assert(sizeof(ClipAudioSettings) == 16);
static_assert(sizeof(CalloutRecord) == 568);
static_assert(sizeof(TextEffectRecord) == 428);
static_assert(sizeof(CaptionRecord) == 456);
static_assert(sizeof(MarkerRecord) == 32);
static_assert(sizeof(CursorEffectRecord) == 96);
static_assert(sizeof(ZoomPanEntry) == 48);
static_assert(sizeof(ZoomPanKey) == 128);
static_assert(sizeof(QuizRecord) == 168);
static_assert(sizeof(QuestionRecord) == 128);
static_assert(sizeof(AnswerRecord) == 24);
static_assert(sizeof(ClipBinItem) == 292);
static_assert(sizeof(MediaLibItem) == 588);
static_assert(sizeof(PairRecord) == 8);
