/*
 * Turns the in-memory items of a project into the records written to its files. Each ForFile
 * method copies the stored record, then sets its counts, sizes and pointer slots from the objects
 * held, leaving the item unchanged. SlotToken clears a slot whose object is gone, while
 * RuntimeToken keeps any non-zero value that was loaded. Callouts work differently: their setters
 * update text and record together, so no later step is needed.
 */
#include "ProjectModel.h"

#include <cstring>

int32_t ClipMediaInfo::Int32At(size_t offset) const
{
    // All four bytes must exist: an int32 at 76 needs a header of at least 80 bytes.
    if (bytes.size() < offset + 4)
        return 0;
    // Builds the value lowest byte first; bytes 10 27 00 00 (hex) give 10000. Widening to unsigned
    // first keeps the shift by 24 out of the sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
                                (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
                                (static_cast<uint32_t>(bytes[offset + 3]) << 24));
}

float ClipMediaInfo::FloatAt(size_t offset) const
{
    // A header that is too short gives zero bits here, which are 0.0f as a float.
    uint32_t bits = static_cast<uint32_t>(Int32At(offset));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

ClipRecord ClipItem::RecordForFile() const
{
    ClipRecord out = record;
    // A loaded token of 7 stays 7 while the block is held, becomes 0 once it is removed, and an
    // empty slot gets 1 for a new block.
    out.SetTransitionToken(SlotToken(record.TransitionToken(), transition.has_value()));
    out.SetPipToken(SlotToken(record.PipToken(), pip.has_value()));
    out.SetVideoSettingsToken(SlotToken(record.VideoSettingsToken(), videoSettings.has_value()));
    out.SetAudioSettingsToken(SlotToken(record.AudioSettingsToken(), audioSettings.has_value()));
    out.SetMediaInfoSize(static_cast<int32_t>(mediaInfo.bytes.size()));
    out.SetMediaInfoToken(SlotToken(record.MediaInfoToken(), mediaInfo.IsPresent()));
    out.SetU32<600>(RuntimeToken(record.ThumbnailToken(), thumbnail != nullptr));
    out.SetU32<604>(RuntimeToken(record.PictureToken(), picture != nullptr));
    out.SetU32<608>(RuntimeToken(record.TailPictureToken(), tailPicture != nullptr));
    out.SetU32<612>(RuntimeToken(record.LastFrameToken(), lastFrame != nullptr));
    out.SetU32<632>(RuntimeToken(record.ReaderToken(), reader != nullptr));
    return out;
}

TransitionRecord ClipItem::TransitionForFile() const
{
    // The optional is dereferenced unchecked, so an empty one is undefined behaviour.
    TransitionRecord out = *transition;
    out.SetU32<76>(RuntimeToken(out.OutgoingPictureToken(), transitionOutgoing != nullptr));
    out.SetU32<80>(RuntimeToken(out.IncomingPictureToken(), transitionIncoming != nullptr));
    return out;
}

ClipPipSettings ClipItem::PipForFile() const
{
    // Has the same precondition as TransitionForFile: the block must be held.
    ClipPipSettings out = *pip;
    out.SetU32<40>(RuntimeToken(out.MotionStateToken(), pipMotion != nullptr));
    out.SetU32<84>(RuntimeToken(out.MaskSettingsToken(), pipMask != nullptr));
    return out;
}

TrackRecord TrackItem::RecordForFile() const
{
    TrackRecord out = record;
    out.SetClipCount(static_cast<int32_t>(clips.size()));
    out.SetClipArrayToken(RuntimeToken(record.ClipArrayToken(), !clips.empty()));
    return out;
}

TimelineRecord TimelineItem::RecordForFile() const
{
    TimelineRecord out = record;
    // The count is one signed byte, so 127 is the largest that survives the cast.
    out.SetTrackCount(static_cast<int8_t>(tracks.size()));
    out.SetTrackArrayToken(RuntimeToken(record.TrackArrayToken(), !tracks.empty()));
    return out;
}

TimelineSetHeader TimelineSet::HeaderForFile() const
{
    TimelineSetHeader out = header;
    out.SetCount(static_cast<int8_t>(timelines.size()));
    out.SetArrayToken(RuntimeToken(header.ArrayToken(), !timelines.empty()));
    return out;
}

void CalloutItem::SetName(const CString& value)
{
    name = value;
    record.SetNameToken(SlotToken(record.NameToken(), !value.IsEmpty()));
}

void CalloutItem::SetText(const CString& value)
{
    text = value;
    // The length leaves out the terminator, and an empty text gives length 0 and token 0 together.
    record.SetTextLength(value.GetLength());
    record.SetTextToken(SlotToken(record.TextToken(), !value.IsEmpty()));
}

void CalloutItem::SetPicturePath(const CString& value)
{
    picturePath = value;
    record.SetPicturePathToken(SlotToken(record.PicturePathToken(), !value.IsEmpty()));
}

void CalloutItem::SetSvgPath(const CString& value)
{
    svgPath = value;
    record.SetSvgLength(value.GetLength());
    record.SetSvgToken(SlotToken(record.SvgToken(), !value.IsEmpty()));
}

CaptionRecord CaptionItem::RecordForFile() const
{
    CaptionRecord out = record;
    // This slot is the first field of the embedded text effect, so the copy's TextEffect() shows
    // the new token too.
    out.SetTextToken(RuntimeToken(record.TextToken(), !text.IsEmpty()));
    return out;
}

MarkerRecord MarkerItem::RecordForFile() const
{
    MarkerRecord out = record;
    out.SetNameLength(name.GetLength());
    out.SetNameToken(RuntimeToken(record.NameToken(), !name.IsEmpty()));
    out.SetMemoLength(memo.GetLength());
    out.SetMemoToken(RuntimeToken(record.MemoToken(), !memo.IsEmpty()));
    return out;
}

ZoomPanKey ZoomPanKeyItem::RecordForFile() const
{
    ZoomPanKey out = record;
    // A missing block and an empty one both give size 0, and neither puts a token into an empty
    // slot.
    out.SetParamSize(params ? static_cast<int32_t>(params->size()) : 0);
    out.SetParamToken(RuntimeToken(record.ParamToken(), params && !params->empty()));
    return out;
}

void FreeKeyData(int flag, ZoomPanKeyItem& key)
{
    if (flag != 0)
        return;
    // Drops only this key's share; an editor holding the same block can go on using it.
    key.params.reset();
    key.record.SetParamSize(0);
}

ZoomPanEntry ZoomPanItem::RecordForFile() const
{
    ZoomPanEntry out = record;
    out.SetKeyCount(static_cast<int32_t>(keys.size()));
    out.SetKeyArrayToken(RuntimeToken(record.KeyArrayToken(), !keys.empty()));
    return out;
}
