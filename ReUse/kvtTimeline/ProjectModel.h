// The project in memory: every record's byte image with the run-time
// objects that belong to it kept beside it (attached blocks, texts, pictures,
// readers), never inside the bytes.
#pragma once

#include "ProjectRecords.h"
#include "ProjectServices.h"

#include "Platform/GdiPlus/GdiPlusTypes.h"

#include <optional>
#include <vector>

// The token written for a slot whose value says whether a block follows:
// the kept value while the object exists (1 when the slot was empty), 0
// when it does not.
inline uint32_t SlotToken(uint32_t kept, bool present)
{
    return present ? (kept != 0 ? kept : 1u) : 0u;
}

// The token written for a run-time slot that no reader follows: 1 for an
// object made in this session into an empty slot, else the kept value (a
// slot read from a file keeps its value whether or not its object was
// rebuilt).
inline uint32_t RuntimeToken(uint32_t kept, bool present)
{
    return present && kept == 0 ? 1u : kept;
}

// A recording header copied into a clip, as probing produced it.
struct ClipMediaInfo {
    std::vector<uint8_t> bytes;

    bool IsPresent() const { return !bytes.empty(); }
    // The index of the video stream in the media file (int32 at 76).
    int32_t StreamIndex() const { return Int32At(76); }
    // Frames per second of a video header (float at 20).
    float FramesPerSecond() const { return FloatAt(20); }
    // Header fields; 0 where the header is too short.
    int32_t Int32At(size_t offset) const;
    float FloatAt(size_t offset) const;
};

// One keyframe of a motion preset: at progress `time` (0 to 1) the item is
// scaled (0: not scaled), turned by `angle` degrees and drawn with the
// opacity (0 to 255 after interpolation; -1 in the neutral key: no key
// applies).
struct MotionKey {
    float time = 0;
    float scaleX = 0;
    float scaleY = 0;
    int32_t angle = 0;
    int32_t opacity = 0;
};

// One part of a motion path: from progress `start` to the next segment's
// start (the last one to 1), type 1 moves the item's centre through the
// points (fractions of the target's width and height; a coordinate that
// truncates to -1 keeps the item's own); any other type hides the item.
struct MotionPathSegment {
    uint8_t type = 0;
    float start = 0;
    std::vector<Gdiplus::PointF> points;
};

// A motion preset: names, keyframes ascending by time, path segments
// ascending by start. Owned by the motion manager's list.
struct MotionPreset {
    char pictureName[37] = {};
    char displayName[51] = {};
    std::vector<MotionKey> keys;
    std::vector<MotionPathSegment> segments;
};

// One animated use of a motion preset by a caption, a text layer or a
// picture-in-picture clip: the preset (never null once chosen for a text),
// the preset's name and index as the clip settings fill them (a clip moves
// only with a name and an index of 0 or more), the progress the compositor
// writes before a caption is drawn, and the search cursors: key, segment
// (path) and point index.
struct MotionState {
    const MotionPreset* preset = nullptr;
    char presetName[40] = {};
    int8_t enabled = 0;
    int32_t motionIndex = -1;  // the preset index
    float progress = 0;
    int32_t keyCursor = 0;     // key index
    int32_t pathCursor = 0;    // segment index
    int32_t thirdCounter = 0;  // point index
};

// The style of a caption's letters, one entry of the text-effect manager's
// style list: a vertical gradient fill, a drop shadow and a gradient outline.
// Colours are COLORREF values except the gradient outline's, which are ARGB.
struct TextStyle {
    int32_t fillAlpha = 0;
    COLORREF fillTop = 0;
    COLORREF fillBottom = 0;
    int32_t shadowOffset = 0;
    int32_t shadowSecond = 0; // kept, not drawn
    int32_t shadowAlpha = 0;
    COLORREF shadowColour = 0;
    int32_t outlineWidth = 0;
    int32_t outlineSecond = 0; // kept, not drawn
    int32_t outlineThird = 0;  // kept, not drawn
    uint32_t outlineTop = 0;
    uint32_t outlineBottom = 0;
};

// What the caption drawing draws: the text record's bytes with the run-time
// objects its pointer slots stand for kept beside them (the slots themselves
// stay file tokens and are never followed). An empty text draws nothing.
struct TextEffectItem {
    TextEffectRecord record;
    CString text;
    std::shared_ptr<Gdiplus::Image> texture;
    std::shared_ptr<Gdiplus::Image> picture;
    std::shared_ptr<MotionState> motion;
    const TextStyle* style = nullptr;
};

// How a callout shape is drawn, built by the caller for one call: border
// (off flag, width, colour), fill (off flag, colours, gradient direction 0
// horizontal / 1 vertical, kind: 0 or less solid), rotation in degrees
// (only above 0 turns), transparency in percent for border and fill alike;
// the rest is carried along and not read by the drawing.
struct SvgShapeStyle {
    uint8_t borderOff = 0;
    int8_t borderWidth = 0;
    COLORREF borderColour = 0;
    uint8_t fillOff = 0;
    COLORREF fillColour1 = 0;
    int32_t gradientDirection = 0;
    COLORREF fillColour2 = 0;
    int32_t fillKind = 0;
    int32_t rotation = 0;
    int32_t carried1 = 0;
    uint8_t carried2 = 0;
    int8_t transparency = 0;
    int32_t carried3 = 0;
    int32_t carried4 = 0;
};

// The mask of a picture-in-picture clip: the mask number (a mask is drawn
// when it is above 0), a rectangle, and the edges shown as Left, Top, Right
// and Bottom (0 to 100).
class PipMaskSettings : public ByteRecord<64> {
public:
    int32_t MaskNumber() const { return I32<0>(); }
    void SetMaskNumber(int32_t v) { SetI32<0>(v); }
    RECT Rect() const { return {I32<12>(), I32<16>(), I32<20>(), I32<24>()}; }
    void SetRect(const RECT& r)
    {
        SetI32<12>(r.left);
        SetI32<16>(r.top);
        SetI32<20>(r.right);
        SetI32<24>(r.bottom);
    }
    int32_t Left() const { return I32<48>(); }
    void SetLeft(int32_t v) { SetI32<48>(v); }
    int32_t Top() const { return I32<52>(); }
    void SetTop(int32_t v) { SetI32<52>(v); }
    int32_t Right() const { return I32<56>(); }
    void SetRight(int32_t v) { SetI32<56>(v); }
    int32_t Bottom() const { return I32<60>(); }
    void SetBottom(int32_t v) { SetI32<60>(v); }
};

struct ClipItem {
    ClipRecord record;
    std::optional<TransitionRecord> transition;
    std::optional<ClipPipSettings> pip;
    std::optional<ClipVideoSettings> videoSettings;
    std::optional<ClipAudioSettings> audioSettings;
    ClipMediaInfo mediaInfo;
    // Run-time objects.
    ReaderPtr reader;
    PicturePtr thumbnail;
    PicturePtr picture;
    PicturePtr tailPicture;
    PicturePtr lastFrame;
    // Run-time objects of the attached blocks: the transition's outgoing and
    // incoming pictures (made when the transition is set), and the
    // picture-in-picture block's motion state and mask settings. A file
    // never gives them: their slots read from a file are kept as values.
    PicturePtr transitionOutgoing;
    PicturePtr transitionIncoming;
    std::shared_ptr<MotionState> pipMotion;
    std::shared_ptr<PipMaskSettings> pipMask;

    // The attached transition and picture-in-picture blocks as written
    // (their run-time slots follow the objects held); call only while the
    // block is held.
    TransitionRecord TransitionForFile() const;
    ClipPipSettings PipForFile() const;
    // The record as written: block slots and the media-info size follow
    // the blocks held, run-time slots the objects made in this session.
    ClipRecord RecordForFile() const;
    // Brings the record's block slots in line with the blocks held.
    void SyncSlots() { record = RecordForFile(); }
};

struct TrackItem {
    TrackRecord record;
    std::vector<ClipItem> clips;

    TrackRecord RecordForFile() const;
};

struct TimelineItem {
    TimelineRecord record;
    std::vector<TrackItem> tracks;

    TimelineRecord RecordForFile() const;
};

// The timelines of a project. The file counts timelines and tracks in
// signed bytes: at most 127 each.
struct TimelineSet {
    static constexpr size_t kMaxTracks = 127;

    TimelineSetHeader header;
    std::vector<TimelineItem> timelines;

    TimelineSetHeader HeaderForFile() const;
};

// Callout texts: the record holds the text and path-data lengths; the texts
// themselves are kept here (and in the callout text file beside the list).
struct CalloutItem {
    CalloutRecord record;
    CString name;
    CString text;
    CString picturePath;
    CString svgPath;
    // The point list of an image document's shape layer (the record's count
    // at 176 and slot at 180); the callout list files do not carry it.
    std::vector<POINT> points;

    void SetName(const CString& value);
    void SetText(const CString& value);
    void SetPicturePath(const CString& value);
    void SetSvgPath(const CString& value);
};

struct CaptionItem {
    CaptionRecord record;
    CString text;
    // Run-time objects of the text record's pointer slots, set by the
    // caption style dialog; a file never gives them.
    std::shared_ptr<Gdiplus::Image> texture;
    std::shared_ptr<Gdiplus::Image> picture;
    std::shared_ptr<MotionState> motion;
    const TextStyle* style = nullptr;

    CaptionRecord RecordForFile() const;
    // What the caption drawing draws: the text record with the text and
    // the objects beside it.
    TextEffectItem TextItem() const { return {record.TextEffect(), text, texture, picture, motion, style}; }
};

struct MarkerItem {
    MarkerRecord record;
    CString name;
    CString memo;

    // The record as written: lengths from the texts held.
    MarkerRecord RecordForFile() const;
};

struct CursorEffectItem {
    CursorEffectRecord record;
    CursorPicturePtr picture;
};

using EffectParamBlock = std::shared_ptr<std::vector<uint8_t>>;

struct ZoomPanKeyItem {
    ZoomPanKey record;
    // Shared so that an editor holding the block keeps it alive.
    EffectParamBlock params;
    CString name;
    // The particle picture chosen for a particle effect, by name (run-time;
    // the block holds only presence tokens).
    CString particleName;

    ZoomPanKey RecordForFile() const;
};

// Releases a key's parameter block when the flag (the type the key was
// opened with) is 0; a key of another type keeps its block.
void FreeKeyData(int flag, ZoomPanKeyItem& key);

struct ZoomPanItem {
    ZoomPanEntry record;
    std::vector<ZoomPanKeyItem> keys;

    ZoomPanEntry RecordForFile() const;
};

struct QuizAnswerItem {
    AnswerRecord record;
    CString text;
    CString feedback;
    CString detail;
};

// A participant's answer, one per answer of a question (run-time only, made
// by the quiz window): single choice: the first entry's choice is the index
// chosen (255 none); multiple choice: entry i's choice is 1 when answer i is
// checked; text answer: 255 in the first entry with the text.
struct QuizAnswerState {
    uint8_t choice = 0;
    int32_t textLength = 0;
    CString text;
};

struct QuizQuestionItem {
    QuestionRecord record;
    CString text;
    CString feedback;
    std::vector<QuizAnswerItem> answers;
    std::vector<QuizAnswerState> answerStates;
};

struct QuizItem {
    QuizRecord record;
    CString name;
    CString feedback;
    std::vector<QuizQuestionItem> questions;
};
