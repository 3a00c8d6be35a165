/*
 * Turns a timeline set into one flat byte image and back. Writing and reading walk the same
 * nesting of set, timelines, tracks and clips, so the block order after a clip record has to match
 * on both sides. The image has no markers between records: the reader finds its way by the counts
 * and slots in the records already read, and a change to one walk needs the same change in the
 * other.
 */
#include "TimelineFile.h"

#include "ByteStream.h"
#include "ProjectTime.h"

#include <algorithm>

std::vector<uint8_t> WriteTimelineImage(const TimelineSet& set)
{
    std::vector<uint8_t> out;
    ByteWriter writer(out);
    writer.WriteRecord(set.HeaderForFile());
    for (const TimelineItem& timeline : set.timelines) {
        writer.WriteRecord(timeline.RecordForFile());
        for (const TrackItem& track : timeline.tracks) {
            writer.WriteRecord(track.RecordForFile());
            for (const ClipItem& clip : track.clips) {
                writer.WriteRecord(clip.RecordForFile());
                // ReadClip expects the blocks in exactly this order; a block written out of turn
                // would be taken for its neighbour.
                if (clip.transition)
                    writer.WriteRecord(clip.TransitionForFile());
                if (clip.pip)
                    writer.WriteRecord(clip.PipForFile());
                if (clip.videoSettings)
                    writer.WriteRecord(*clip.videoSettings);
                if (clip.audioSettings)
                    writer.WriteRecord(*clip.audioSettings);
                // The media info bytes follow without a test of their own, since an empty vector
                // adds nothing.
                writer.Write(clip.mediaInfo.bytes.data(), clip.mediaInfo.bytes.size());
            }
        }
    }
    return out;
}

namespace {

// An attached block: present when its slot is non-zero, zero-filled where
// the file ends.
template <class Block> void ReadBlock(ByteReader& reader, uint32_t slot, std::optional<Block>& block)
{
    if (slot == 0)
        return;
    // The block is created before its bytes are read, so a non-zero slot gives a block even when
    // the image is already used up.
    block.emplace();
    reader.ReadSome(block->Bytes(), Block::kSize);
}

// Times that no project can have (negative, or beyond kMaxProjectTime) are
// held to the range.
void ClampClipTimes(ClipRecord& record)
{
    record.SetStart(ClampProjectTime(record.Start()));
    record.SetInPoint(ClampProjectTime(record.InPoint()));
    record.SetSourceLength(ClampProjectTime(record.SourceLength()));
    record.SetDuration(ClampProjectTime(record.Duration()));
}

void ReadClip(ByteReader& reader, ClipItem& clip)
{
    reader.ReadSome(clip.record.Bytes(), ClipRecord::kSize);
    ClampClipTimes(clip.record);
    ReadBlock(reader, clip.record.TransitionToken(), clip.transition);
    ReadBlock(reader, clip.record.PipToken(), clip.pip);
    ReadBlock(reader, clip.record.VideoSettingsToken(), clip.videoSettings);
    ReadBlock(reader, clip.record.AudioSettingsToken(), clip.audioSettings);
    int32_t infoSize = clip.record.MediaInfoSize();
    if (infoSize > 0) {
        // With 100 announced and 40 bytes left, n is 40, so a wrong size neither allocates too
        // much nor reads past the end.
        size_t n = static_cast<size_t>(infoSize) < reader.Remaining() ? static_cast<size_t>(infoSize) : reader.Remaining();
        clip.mediaInfo.bytes.resize(n);
        reader.Read(clip.mediaInfo.bytes.data(), n);
    }
}

} // namespace

bool ReadTimelineImage(const uint8_t* data, size_t size, TimelineSet& set)
{
    ByteReader reader(data, size);
    TimelineSet result;
    if (!reader.ReadRecord(result.header))
        return false;
    // A negative count makes no timelines, and a count that is too large stops at the end of the
    // data.
    for (int t = 0; t < result.header.Count() && !reader.AtEnd(); ++t) {
        TimelineItem& timeline = result.timelines.emplace_back();
        reader.ReadSome(timeline.record.Bytes(), TimelineRecord::kSize);
        timeline.record.SetLoadedLength(std::max<int64_t>(timeline.record.LoadedLength(), 0));
        timeline.record.SetCachedLength(std::max<int64_t>(timeline.record.CachedLength(), 0));
        for (int k = 0; k < timeline.record.TrackCount() && !reader.AtEnd(); ++k) {
            TrackItem& track = timeline.tracks.emplace_back();
            reader.ReadSome(track.record.Bytes(), TrackRecord::kSize);
            // Room for the clips announced, as far as the image can hold them.
            if (track.record.ClipCount() > 0)
                track.clips.reserve(std::min<size_t>(static_cast<size_t>(track.record.ClipCount()),
                                                     reader.Remaining() / ClipRecord::kSize + 1));
            for (int32_t c = 0; c < track.record.ClipCount() && !reader.AtEnd(); ++c)
                ReadClip(reader, track.clips.emplace_back());
        }
    }
    // The set is replaced only here, once the whole image has been walked.
    set = std::move(result);
    return true;
}
