/*
 * Cuts, joins and edits recordings, and takes single frames or stretches of sound out of them.
 * Copying and joining read through Recording, which accepts only a plain file whose regions follow
 * one another in order, and write through RecordingBuilder into a ".part" file that replaces the
 * target once complete. Removing a sound or replacing a player-window block works in place
 * instead: the bytes behind the change are held in memory and written back at their new position.
 * Both ways depend on the layout: frame records, offset table, cursor tables, first sound, further
 * streams, player-window blocks.
 */
#include "ReUse/QorMan/Common/QorFileSurgery.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/AES/AesManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing/ScreenCapture.h"
#include "ReUse/QorMan/QorDecoder.h"

#include <cmath>
#include <cstring>
#include <map>

namespace {

// ------------------------------------------------------------ MP3 frames

struct Mp3Header {
    size_t length = 0;
    int samples = 0;
    int rate = 0;
};

// Looks at the first three bytes of a frame header and accepts Layer III with a listed bit rate
// and sample rate. Bit-rate index 0 (free format) is refused because the frame length could not be
// computed from it. Callers make sure that four bytes are there.
bool ParseMp3Header(const uint8_t* p, Mp3Header& header)
{
    // In kbit/s, the first row for MPEG-1 and the second for MPEG-2 and 2.5; the entries 0 and -1
    // are never used, since their indexes are refused below.
    static const int kBitRates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},
                                         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1}};
    static const int kRates[3] = {44100, 48000, 32000};
    // A frame starts with eleven set bits: the whole first byte and the top three bits of the
    // second.
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (p[1] >> 1) & 3;   // 1 = layer III
    const int bitIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || rateIndex == 3 || bitIndex == 0 || bitIndex == 15)
        return false;
    const bool mpeg1 = version == 3;
    const int bitRate = kBitRates[mpeg1 ? 0 : 1][bitIndex] * 1000;
    // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: 44100, 22050, 11025.
    const int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int padding = (p[2] >> 1) & 1;
    header.samples = mpeg1 ? 1152 : 576;
    header.rate = rate;
    // At 128 kbit/s and 44100 Hz, 144 x 128000 / 44100 gives 417 bytes in whole numbers, or 418
    // with the padding bit.
    header.length = static_cast<size_t>((mpeg1 ? 144 : 72) * bitRate / rate + padding);
    return header.length > 4;
}

} // namespace

// Works in two passes: the first looks for a believable start, the second walks from frame to
// frame by their computed lengths and adds up their playing time.
Mp3FrameSpan FindMp3Frames(const uint8_t* data, size_t size)
{
    Mp3FrameSpan span;
    size_t p = 0;
    Mp3Header h;
    for (; p + 4 <= size; ++p) {
        if (!ParseMp3Header(data + p, h) || p + h.length > size)
            continue;
        Mp3Header next;
        const size_t q = p + h.length;
        // A header alone can turn up by chance inside a tag or in the middle of a frame, so the
        // frame must also end the data or be followed directly by another header.
        if (q == size || (q + 4 <= size && ParseMp3Header(data + q, next)))
            break;
    }
    // When nothing was found, begin and end coincide, so a caller inserting the span adds no
    // bytes.
    span.begin = span.end = std::min(p, size);
    // The walk ends at the first position without a whole frame, which leaves out a cut last frame
    // and any trailing tag.
    while (p + 4 <= size && ParseMp3Header(data + p, h) && p + h.length <= size) {
        p += h.length;
        span.end = p;
        // 1152 samples at 44100 Hz add about 26.1 ms.
        span.seconds += static_cast<double>(h.samples) / h.rate;
    }
    return span;
}

namespace {

// A readable recording: its header, table and size.
struct Recording {
    QorFile file;
    QorHeaderBlocks blocks;
    std::vector<int32_t> table;

    // The tests run from left to right and each makes the next one possible: the header must be
    // sound before its frame count sizes the table. The last ones prove that the regions lie in
    // order inside the file, so the ranges CopyQorTimeRange reads have no negative length.
    bool Open(const char* path)
    {
        return file.OpenRead(path) && ReadQorHeaderBlocks(file, 0, CString(), blocks) &&
               blocks.mode == kQorPlainMode && QorVideoHeaderIsSound(blocks, file.Size()) &&
               ReadQorFrameTable(file, 0, blocks, table) && blocks.video.DataLength() >= 0 &&
               blocks.AudioDataPosition() >= blocks.CursorTablesPosition() && blocks.audio.DataLength() >= 0 &&
               blocks.directory.FurtherVideoBytes() >= 0 && blocks.directory.FurtherAudioBytes() >= 0 &&
               blocks.PlayerSettingsPosition() <= file.Size();
    }
    // Bytes of [from, to) of the file.
    bool ReadRange(int64_t from, int64_t to, std::vector<uint8_t>& bytes)
    {
        bytes.clear();
        // A range that runs backwards has a negative length and is refused here, before the
        // resize; an empty one succeeds with no bytes.
        if (!file.Holds(from, to - from))
            return false;
        bytes.resize(static_cast<size_t>(to - from));
        return file.ReadAt(from, bytes.data(), bytes.size());
    }
};

// Writes the new recording: frame records, then everything after them.
class RecordingBuilder {
public:
    RecordingBuilder(QorFile& out, const QorHeaderBlocks& blocks) : m_out(out), m_blocks(blocks)
    {
        // Records start behind the fixed header, whose place stays unwritten until Finish knows
        // its values.
        m_end = kQorFrameDataPosition;
    }

    bool AddRecord(QorFrameRecord record)
    {
        const QorVideoHeader& v = m_blocks.video;
        if (!v.CursorDataFlag())
            record.cursor.Clear();
        const std::vector<uint8_t> bytes = SerializeQorFrameRecord(record, v.CursorDataFlag(), v.MarkerFlag());
        // Besides the record itself, room is kept for the offset table that Finish writes behind
        // the records: 4 bytes for each record so far and 4 for this one.
        if (m_end + static_cast<int64_t>(bytes.size()) + 4 * (static_cast<int64_t>(m_table.size()) + 1) >
            kQorMaxFileSize)
            return false;
        if (!m_out.WriteAt(m_end, bytes.data(), bytes.size()))
            return false;
        // Table entries count from the frame-data base, not from the start of the file, so the
        // first record has entry 0.
        m_table.push_back(static_cast<int32_t>(m_end - kQorFrameDataPosition));
        m_end += bytes.size();
        return true;
    }
    int32_t Count() const { return static_cast<int32_t>(m_table.size()); }

    // Call it once, after the last AddRecord. It lays the table, the cursor tables, the sound and
    // the tail behind the records, moving m_end along, and writes the headers at the front last.
    bool Finish(const std::vector<uint8_t>& cursorTables, const std::vector<uint8_t>& sound, double soundSeconds,
                const std::vector<uint8_t>& tail)
    {
        QorHeaderBlocks& b = m_blocks;
        // Must be taken before m_end moves on: here it still marks the end of the records, where
        // the table begins.
        b.video.SetTableOffset(static_cast<int32_t>(m_end - kQorFrameDataPosition));
        std::vector<uint8_t> table(4 * m_table.size());
        for (size_t i = 0; i < m_table.size(); ++i)
            PutI32(table.data() + 4 * i, m_table[i]);
        const int64_t total = m_end + static_cast<int64_t>(table.size() + cursorTables.size() + sound.size() +
                                                           tail.size());
        // Tested before the first write of this method, with all four parts counted.
        if (total > kQorMaxFileSize)
            return false;
        bool ok = m_out.WriteAt(m_end, table.data(), table.size());
        m_end += table.size();
        ok = ok && m_out.WriteAt(m_end, cursorTables.data(), cursorTables.size());
        m_end += cursorTables.size();
        // The video data length covers records, table and cursor tables, because AudioDataPosition
        // is derived from it and must land on the first byte of the sound.
        b.video.SetDataLength(static_cast<int32_t>(m_end - kQorFrameDataPosition));
        ok = ok && m_out.WriteAt(m_end, sound.data(), sound.size());
        m_end += sound.size();
        ok = ok && m_out.WriteAt(m_end, tail.data(), tail.size()) && m_out.Truncate(m_end + tail.size());
        const float fps = b.video.FramesPerSecond();
        // The duration follows from the frames really written: 45 frames at 15 fps give 3000 ms.
        const int64_t duration = fps > 0 ? QorWholeOrZero(Count() * 1000.0 / fps, 0, INT32_MAX) : 0;
        b.video.SetFrameCount(Count());
        b.video.SetDurationMs(static_cast<int32_t>(duration));
        b.directory.SetDurationMs(duration);
        b.audio.SetDataLength(static_cast<int32_t>(sound.size()));
        b.audio.SetDurationSeconds(static_cast<float>(soundSeconds));
        b.audio.SetStreamIndex(0);
        // The result carries one sound at most. No further streams are written, so their byte
        // counts must be 0 for PlayerSettingsPosition to find the tail right behind the sound.
        b.directory.SetAudioStreamCount(sound.empty() ? 0 : 1);
        b.directory.SetFurtherAudioBytes(0);
        b.directory.SetVideoStreamCount(1);
        b.directory.SetFurtherVideoBytes(0);
        return ok && m_out.WriteI32(0, kQorPlainMode) && m_out.WriteRecord(kQorDirectoryPosition, b.directory) &&
               m_out.WriteRecord(kQorVideoHeaderPosition, b.video) &&
               m_out.WriteRecord(kQorAudioHeaderPosition, b.audio);
    }

private:
    QorFile& m_out;
    QorHeaderBlocks m_blocks;
    std::vector<int32_t> m_table;
    int64_t m_end;
};

// Appends source frames [first, last] to the builder, keeping every frame's
// pixels exact.
bool CopyFrames(Recording& source, const char* sourcePath, int32_t first, int32_t last, RecordingBuilder& builder)
{
    const QorVideoHeader& video = source.blocks.video;
    const int32_t frameSize = video.FrameSize();
    // Frames refer to their key frame by index, and indexes change in the new file. This map
    // renumbers keys that were copied; frames whose key was left out are encoded again against the
    // substitute below.
    std::map<int32_t, int32_t> copiedKeys; // source key index -> new index
    std::vector<uint8_t> substitute;      // key pixels standing in for keys before the range
    int32_t substituteIndex = -1;
    CQorFrameCompressor compressor;
    QorKeyCache cache;
    QorFrameRecord record;
    for (int32_t i = first; i <= last; ++i) {
        if (!ReadQorFrameRecord(source.file, kQorFrameDataPosition + source.table[i], video, record))
            return false;
        const int32_t newIndex = builder.Count();
        // A reference of -1 marks a key frame, which needs no other frame and is copied as it is.
        if (record.reference == -1) {
            copiedKeys[i] = newIndex;
        } else if (copiedKeys.count(record.reference)) {
            // When frames 10 to 20 go into an empty builder, key frame 12 becomes 2, so frame 13
            // has its reference changed from 12 to 2.
            record.reference = copiedKeys[record.reference];
        } else {
            // The key frame lies before the range: encode the frame again.
            std::vector<QorRenderedFrame> out;
            QorRenderRequest request;
            request.path = sourcePath;
            request.file = &source.file;
            request.video = video;
            request.table = &source.table;
            request.firstIndex = i;
            request.count = 1;
            request.cache = &cache;
            request.output = &out;
            // Rendering restores the full pixels from the source, where the missing key frame
            // still exists.
            if (RenderQorFrames(request) != 1 || out[0].picture.IsEmpty())
                return false;
            const std::vector<uint8_t>& pixels = out[0].picture.bits;
            // For a range starting at 15 with its key frame at 10, frame 15 is encoded without a
            // key, and later frames that refer to 10 are compared with the substitute kept from
            // it.
            const QorFrameKind kind =
                compressor.Encode(substituteIndex >= 0 ? substitute.data() : nullptr, pixels.data(), frameSize);
            record.changed = kind == kQorUnchangedFrame ? 0 : 1;
            record.reference = kind == kQorKeyFrame ? -1 : substituteIndex;
            record.data = compressor.Data();
            // Each new key frame replaces the substitute. Pixels and index must change together,
            // since later frames are encoded against the one and refer to the other.
            if (kind == kQorKeyFrame) {
                substitute = pixels;
                substituteIndex = newIndex;
            }
        }
        if (!builder.AddRecord(record))
            return false;
    }
    return true;
}

// Frame i shows from i x 1000 / fps ms: the frames starting inside [start, end).
void FrameRange(const QorVideoHeader& video, int64_t startMs, int64_t endMs, int32_t& first, int32_t& last)
{
    const double fps = video.FramesPerSecond();
    const int32_t count = video.FrameCount();
    // Held to the frames there are; a time that gives no number gives none.
    int64_t from = count;
    int64_t to = 0;
    // At 15 fps, 1000 to 2000 ms gives from 15 and to 30, so frames 15 to 29. The small amount
    // taken off before rounding up keeps a product just above a whole number, through
    // floating-point error, from skipping a frame.
    if (startMs <= 0)
        from = 0;
    else
        QorWholeNumber(std::ceil(startMs * fps / 1000.0 - 1e-9), 0, count, from);
    // A negative end means up to the last frame; JoinQorRecordings passes -1 for both times to
    // copy everything.
    if (endMs < 0)
        to = count;
    else
        QorWholeNumber(std::ceil(endMs * fps / 1000.0 - 1e-9), 0, count, to);
    first = static_cast<int32_t>(from);
    // The end is exclusive, so an empty range gives a last below first, which callers must test
    // for.
    last = static_cast<int32_t>(to) - 1;
}

// One video header will describe the frames of both recordings, so size and rate must agree, and
// so must the two flags, which decide the trailer each record has.
bool SameFrames(const QorVideoHeader& a, const QorVideoHeader& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() && a.FrameSize() == b.FrameSize() &&
           a.FramesPerSecond() == b.FramesPerSecond() && a.CursorDataFlag() == b.CursorDataFlag() &&
           a.MarkerFlag() == b.MarkerFlag();
}

} // namespace

// Appends the chosen source frames, with their sound, to the target, or creates the target from
// them. An existing target is rebuilt in full: its own frames first, then the new ones.
int CopyQorTimeRange(const char* targetPath, const char* sourcePath, int64_t startMs, int64_t endMs)
{
    Recording source;
    if (!source.Open(sourcePath))
        return 0;
    Recording target;
    // A target of length 0 is treated like a missing one and is replaced.
    const bool targetExists = GetFileLength(targetPath) > 0;
    if (targetExists && (!target.Open(targetPath) || !SameFrames(target.blocks.video, source.blocks.video)))
        return 0;
    // The base supplies the header, the cursor tables and everything from the player settings on;
    // with an existing target, those of the source are not taken over.
    Recording& base = targetExists ? target : source;

    QorHeaderBlocks blocks = base.blocks;
    if (!targetExists) {
        blocks.video.SetFrameCount(0);
        blocks.audio.SetDataLength(0);
    }
    const CString partPath = CString(targetPath) + ".part";
    QorFile out;
    if (!out.OpenWrite(partPath, true))
        return 0;
    RecordingBuilder builder(out, blocks);
    bool ok = true;
    // Copied first and in full, so the target's frames keep their indexes.
    if (targetExists && target.blocks.video.FrameCount() > 0)
        ok = CopyFrames(target, targetPath, 0, target.blocks.video.FrameCount() - 1, builder);
    int32_t first = 0, last = -1;
    FrameRange(source.blocks.video, startMs, endMs, first, last);
    // A range without frames is no failure: the result then has only what the base brings.
    if (ok && first <= last)
        ok = CopyFrames(source, sourcePath, first, last, builder);

    // Cursor tables, sound and player-window blocks of the base recording.
    std::vector<uint8_t> cursorTables, tail, sound, range;
    ok = ok && base.ReadRange(base.blocks.CursorTablesPosition(), base.blocks.AudioDataPosition(), cursorTables) &&
         base.ReadRange(base.blocks.PlayerSettingsPosition(), base.file.Size(), tail);
    double seconds = 0;
    if (ok && targetExists && target.blocks.directory.AudioStreamCount() > 0) {
        // Ends where the further streams begin, so only the first sound is kept.
        ok = target.ReadRange(target.blocks.AudioDataPosition(), target.blocks.FurtherStreamsPosition(), sound);
        seconds = FindMp3Frames(sound.data(), sound.size()).seconds;
    }
    if (ok && first <= last && source.blocks.directory.AudioStreamCount() > 0) {
        const double fps = source.blocks.video.FramesPerSecond();
        // Taken from the frames chosen rather than from startMs, so sound and picture begin
        // together: frames 15 to 29 at 15 fps ask for 1000 ms of sound from 1000 ms on.
        const int64_t from = QorWholeOrZero(first * 1000.0 / fps, 0, INT64_MAX);
        const int64_t length = QorWholeOrZero((last + 1 - first) * 1000.0 / fps, 0, INT64_MAX);
        if (ExtractQorAudioRange(sourcePath, 0, from, length, range, nullptr, nullptr)) {
            // The range is cut by bytes and may begin or end inside an MP3 frame; only the whole
            // frames are joined on, and only their time is counted.
            const Mp3FrameSpan span = FindMp3Frames(range.data(), range.size());
            sound.insert(sound.end(), range.begin() + span.begin, range.begin() + span.end);
            seconds += span.seconds;
        }
    }
    ok = ok && builder.Finish(cursorTables, sound, seconds, tail);
    // All three handles are closed before the move, because Windows does not rename or replace a
    // file held open without delete sharing.
    out.Close();
    source.file.Close();
    target.file.Close();
    if (!ok || !MoveFileExA(partPath, targetPath, MOVEFILE_REPLACE_EXISTING)) {
        // On failure the partial file goes away and the target stays as it was.
        DeleteFileA(partPath);
        return 0;
    }
    return 1;
}

int JoinQorRecordings(const char* targetPath, const char* firstPath, const char* secondPath)
{
    // CopyQorTimeRange appends to a target that exists, so an old one has to go first. The first
    // call then creates the file and the second extends it; if the second fails, the target holds
    // the first recording alone.
    if (FileExists(targetPath))
        DeleteFileA(targetPath);
    return CopyQorTimeRange(targetPath, firstPath, -1, -1) && CopyQorTimeRange(targetPath, secondPath, -1, -1) ? 1
                                                                                                             : 0;
}

int ExtractQorAudioRangeToFile(const char* recordingPath, int index, int64_t startMs, int64_t lengthMs,
                               const char* outputPath, QorAudioHeader* header)
{
    QorPictureBytes bytes;
    // The sound is fetched before the output is opened, so a missing stream or an empty range
    // leaves an existing output file untouched.
    if (!ExtractQorAudioRange(recordingPath, index, startMs, lengthMs, bytes, nullptr, header))
        return 0;
    QorFile out;
    if (!out.OpenWrite(outputPath, true))
        return 0;
    // Written in chunks of 5 MB.
    for (size_t done = 0; done < bytes.size();) {
        const size_t n = std::min<size_t>(bytes.size() - done, 5242880);
        if (!out.WriteAt(static_cast<int64_t>(done), bytes.data() + done, n))
            return 0;
        done += n;
    }
    return 1;
}

int RemoveQorAudioStream(const char* recordingPath, int index)
{
    int64_t dataPos = 0;
    QorAudioHeader header;
    if (!LocateQorAudioStream(recordingPath, index, dataPos, header))
        return -1;
    QorFile file;
    QorHeaderBlocks blocks;
    if (!file.OpenWrite(recordingPath, false) || !ReadQorHeaderBlocks(file, 0, CString(), blocks))
        return -1;
    // The header of stream 0 lies in the fixed header, so only its data are cut out; a further
    // stream has its header directly before its data, and both go.
    const int64_t from = index == 0 ? dataPos : dataPos - QorAudioHeader::kSize;
    const int64_t to = dataPos + header.DataLength();
    std::vector<uint8_t> rest(static_cast<size_t>(file.Size() - to));
    // The order counts: the rest is read whole before anything is overwritten, moved down to the
    // gap, and only then is the file shortened.
    if (!file.ReadAt(to, rest.data(), rest.size()) || !file.WriteAt(from, rest.data(), rest.size()) ||
        !file.Truncate(from + static_cast<int64_t>(rest.size())))
        return -1;
    QorFileDirectory& dir = blocks.directory;
    const int32_t count = dir.AudioStreamCount() - 1;
    dir.SetAudioStreamCount(count);
    if (index == 0) {
        // The header of stream 0 stays in place with length 0, so that the positions derived from
        // it close up over the removed data.
        blocks.audio.SetDataLength(0);
        file.WriteRecord(kQorAudioHeaderPosition, blocks.audio);
    } else {
        // This count includes the headers of the further streams, so the full span is taken off;
        // PlayerSettingsPosition depends on it.
        dir.SetFurtherAudioBytes(count <= 1 ? 0 : dir.FurtherAudioBytes() - static_cast<int32_t>(to - from));
    }
    return file.WriteRecord(kQorDirectoryPosition, dir) ? 0 : -1;
}

namespace {

// Replaces the block of blockSize bytes at position whose last int32 is its
// picture's length, with its picture, by the new block and picture.
template <class Block>
int ReplaceBlock(const char* recordingPath, int64_t position, Block block, const QorPictureBytes& picture)
{
    QorFile file;
    Block old;
    if (position < 0 || !file.OpenWrite(recordingPath, false) || !file.ReadRecord(position, old))
        return 0;
    // Read from the old block before it is overwritten, since only this length tells where the
    // following bytes begin.
    const int32_t oldLength = old.template I32<Block::kSize - 4>();
    const int64_t restFrom = position + static_cast<int64_t>(Block::kSize) + std::max(0, oldLength);
    if (oldLength < 0 || restFrom > file.Size())
        return 0;
    std::vector<uint8_t> rest(static_cast<size_t>(file.Size() - restFrom));
    if (!file.ReadAt(restFrom, rest.data(), rest.size()))
        return 0;
    // The last check before the first write, so a refusal up to here leaves the recording
    // unchanged.
    if (position + static_cast<int64_t>(Block::kSize + picture.size() + rest.size()) > kQorMaxFileSize)
        return 0;
    block.template SetI32<Block::kSize - 4>(static_cast<int32_t>(picture.size()));
    const int64_t pictureAt = position + Block::kSize;
    // With a 100-byte block at 1000, an old picture of 50 bytes and a new one of 80, the rest
    // moves from 1150 to 1180.
    const int64_t restAt = pictureAt + static_cast<int64_t>(picture.size());
    // The rest is already in memory, so a larger picture may overwrite its old place; after a
    // smaller one, the truncation removes the leftover end.
    return file.WriteRecord(position, block) && file.WriteAt(pictureAt, picture.data(), picture.size()) &&
                   file.WriteAt(restAt, rest.data(), rest.size()) &&
                   file.Truncate(restAt + static_cast<int64_t>(rest.size()))
               ? 1
               : 0;
}

} // namespace

int ReplaceQorPlayerSettings(const char* recordingPath, const CString& key, const QorPlayerSettings& settings,
                             const QorPictureBytes& picture)
{
    // A position of -1, when the header cannot be read, is passed on and refused by ReplaceBlock.
    return ReplaceBlock(recordingPath, LocateQorPlayerSettings(recordingPath, key), settings, picture);
}

int ReplaceQorUserInfo(const char* recordingPath, const CString& key, const QorUserInfo& info,
                       const QorPictureBytes& picture)
{
    int64_t position = LocateQorPlayerSettings(recordingPath, key);
    QorPlayerSettings settings;
    QorPictureBytes settingsPicture;
    // Called for its effect on position, which it moves past the settings and their picture to the
    // user-info block behind them.
    if (position < 0 || !ReadQorPlayerSettingsBlock(recordingPath, position, settings, settingsPicture))
        return 0;
    return ReplaceBlock(recordingPath, position, info, picture);
}

CString ReadQorDirectoryText(const CString& key, const char* recordingPath)
{
    QorHeaderBlocks blocks;
    // Only an enciphered header gives a text; a plain one and one that cannot be read both give an
    // empty string.
    if (!ReadQorHeaderBlocks(recordingPath, 0, key, blocks) || blocks.mode == kQorPlainMode)
        return CString();
    const uint8_t* text = blocks.directory.Bytes() + 1;
    size_t length = 0;
    // The text may fill all 32 bytes without a terminating zero, so the length is bounded as well.
    while (length < 32 && text[length])
        ++length;
    return CString(reinterpret_cast<const char*>(text), static_cast<int>(length));
}

int ReadQorFrameData(const char* recordingPath, int index, QorPictureBytes& data, QorFrameCursor* cursor,
                     uint8_t* marker)
{
    Recording recording;
    QorFrameRecord record;
    // The index is tested before it is used on the table, which has one entry per frame. The
    // outputs are written only after every check has passed, so a failure leaves them alone.
    if (!recording.Open(recordingPath) || index < 0 || index >= recording.blocks.video.FrameCount() ||
        !ReadQorFrameRecord(recording.file, kQorFrameDataPosition + recording.table[index], recording.blocks.video,
                            record))
        return 0;
    data = std::move(record.data);
    if (cursor)
        *cursor = record.cursor;
    if (marker)
        *marker = record.marker;
    return 1;
}

int SaveQorFrameImage(const char* recordingPath, int index, const char* outputPath)
{
    QorFile file;
    QorHeaderBlocks blocks;
    std::vector<int32_t> table;
    if (!file.OpenRead(recordingPath) || !ReadQorHeaderBlocks(file, 0, CString(), blocks) ||
        !QorVideoHeaderIsSound(blocks, file.Size()) || !ReadQorFrameTable(file, 0, blocks, table) || index < 0 ||
        index >= blocks.video.FrameCount())
        return 0;
    // The time-caption block lies behind the player-window blocks (unless a
    // survey list takes its place).
    QorTimeCaption caption;
    int64_t position = blocks.PlayerSettingsPosition();
    QorPlayerSettings settings;
    QorUserInfo user;
    QorPictureBytes settingsPicture;
    QorPictureBytes userPicture;
    // Each call moves position to the next block, so the order is fixed. If one fails, the caption
    // is not read and the frame is still saved.
    if (ReadQorPlayerSettingsBlock(recordingPath, position, settings, settingsPicture) &&
        ReadQorUserInfoBlock(recordingPath, position, user, userPicture) && blocks.directory.SurveySize() <= 0)
        ReadQorTailBlock(recordingPath, position, caption);

    // The frame alone, as the recording holds it (with its capture time):
    // none of the overlays a player draws over it.
    std::vector<QorRenderedFrame> frames;
    QorRenderRequest request;
    request.path = recordingPath;
    request.file = &file;
    request.video = blocks.video;
    request.caption = caption;
    request.startSeconds = index / static_cast<double>(blocks.video.FramesPerSecond());
    request.endSeconds = request.startSeconds;
    // The index itself rather than one derived from the time again, which
    // rounding could move to the frame before.
    request.firstIndex = index;
    request.count = 1;
    request.table = &table;
    request.output = &frames;
    if (RenderQorFrames(request) != 1 || frames[0].picture.IsEmpty())
        return 0;
    const QorFramePicture& picture = frames[0].picture;
    // A 24-bit ".bmp" file with its rows bottom-up.
    const size_t stride = static_cast<size_t>(picture.stride);
    std::vector<uint8_t> rows(stride * static_cast<size_t>(picture.height));
    // In a picture of three rows, row 0 goes to row 2 and row 2 to row 0.
    for (int32_t y = 0; y < picture.height; ++y)
        std::memcpy(rows.data() + static_cast<size_t>(picture.height - 1 - y) * stride,
                    picture.bits.data() + static_cast<size_t>(y) * stride, stride);
    if (FileExists(outputPath))
        DeleteFileA(outputPath);
    return WriteBmpFile(outputPath, picture.width, picture.height, 24, rows.data(), static_cast<int>(rows.size())) ? 1
                                                                                                                   : 0;
}

namespace {

int WriteSideFile(const char* sideFile, const QorPictureBytes& data)
{
    // The data are written from offset 0, so deleting first makes sure nothing of a longer earlier
    // file remains behind them.
    if (FileExists(sideFile))
        DeleteFileA(sideFile);
    DWORD written = 0;
    // Writing fewer bytes than asked counts as failure too.
    if (WriteFileAt(sideFile, data.data(), 0, static_cast<DWORD>(data.size()), &written) < 0 ||
        written != data.size())
        return 0;
    return 1;
}

} // namespace

// The side file is touched only after the frame has been read, so a bad index leaves an earlier
// one in place.
int CopyQorFrameDataToFile(const char* recordingPath, int index, const char* sideFile, QorFrameCursor* cursor,
                           uint8_t* marker)
{
    QorPictureBytes data;
    if (!ReadQorFrameData(recordingPath, index, data, cursor, marker))
        return 0;
    return WriteSideFile(sideFile, data);
}

// Takes the file position of the length field instead of a frame index; the caller therefore has
// to say which trailer parts follow the data.
int CopyQorCompressedFrameToFile(const char* recordingPath, int64_t lengthPosition, BOOL cursorData,
                                 BOOL markerData, const char* sideFile, QorFrameCursor* cursor, uint8_t* marker)
{
    QorPictureBytes data;
    if (!ReadQorCompressedFrameAt(recordingPath, lengthPosition, cursorData, markerData, data, cursor, marker))
        return 0;
    return WriteSideFile(sideFile, data);
}
