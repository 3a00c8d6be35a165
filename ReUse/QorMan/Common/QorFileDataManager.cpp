/*
 * Appends player-window blocks to a recording, inserts or replaces its MP3 audio streams, and
 * reads back the settings, stream tables, cursor pictures and frames. The reading functions find
 * their start through the header blocks at offset 0 or take a position from the caller; such a
 * position is moved past what was read, so consecutive blocks must be read in file order. Counts
 * and lengths taken from a recording are checked against the file before they size a buffer.
 * CQorFileData keeps only the path and tables gathered by LoadStreams, which has to run before
 * DecodeAudioStream, since that turns a stream number into an audio index with the loaded
 * directory.
 */
#include "ReUse/QorMan/Common/QorFileDataManager.h"

#include "ReUse/FileManager.h"
#include "ReUse/IniSettings.h"
#include "ReUse/StringManager.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kSettingsSection = "QREPlaySettings";
const char* const kUserInfoSection = "UserInfoEdit";

// The bytes of a picture file; empty for a missing or empty file.
QorPictureBytes ReadPictureFile(const CString& path)
{
    QorPictureBytes bytes;
    if (path.IsEmpty() || !FileExists(path))
        return bytes;
    DWORD size = 0;
    BYTE* buffer = nullptr;
    // ReadWholeFile hands over an array this function must free with delete[]; the bytes are
    // copied first. A failed read gives the same empty result as a missing file, which callers
    // store as picture length 0.
    if (ReadWholeFile(path, &size, &buffer) && buffer) {
        bytes.assign(buffer, buffer + size);
        delete[] buffer;
    }
    return bytes;
}

// Turns a pixel value into thousandths of the extent: 480 of 1920 gives 480 * 1000 / 1920 = 250.
// The product is formed in 64 bits because values above about 2.1 million would overflow 32 bits.
// Fractions are cut off, and an extent of 0 or less gives 0 instead of a division by zero.
int32_t Thousandths(int32_t value, LONG extent)
{
    return extent > 0 ? static_cast<int32_t>(static_cast<int64_t>(value) * 1000 / extent) : 0;
}

// Reads a picture of length bytes at position when it lies inside the file.
bool ReadEmbeddedPicture(QorFile& file, int64_t& position, int32_t length, QorPictureBytes& picture)
{
    picture.clear();
    // No picture is a valid state, so a length of 0 or less succeeds and leaves the position where
    // it is.
    if (length <= 0)
        return true;
    // The length comes from the file, so it is tested before the buffer is sized by it.
    if (!file.Holds(position, length))
        return false;
    picture.resize(length);
    if (!file.ReadAt(position, picture.data(), picture.size())) {
        picture.clear();
        return false;
    }
    // Moves only after a complete read; the next block starts directly behind the picture.
    position += length;
    return true;
}

// On success the file stays open, so the caller can walk the stream headers through the same
// object. A recording in another mode is refused even when its header could be read.
bool OpenPlainHeader(QorFile& file, const char* path, QorHeaderBlocks& blocks)
{
    return file.OpenRead(path) && ReadQorHeaderBlocks(file, 0, CString(), blocks) &&
           blocks.mode == kQorPlainMode;
}

} // namespace

// ------------------------------------------------------- player-window blocks

void ReadQorPlayerSettingsFromIni(const char* iniPath, QorPlayerSettings& settings, CString* picturePath)
{
    settings.Clear();
    // The three switches are tested in rising order and a later one overrides an earlier: with
    // putong and quanping both set the mode ends as 2. Mode 0 also results when none is set.
    uint8_t mode = 0;
    if (GetIniInt(iniPath, kSettingsSection, "zuidahua"))
        mode = 0;
    if (GetIniInt(iniPath, kSettingsSection, "putong"))
        mode = 1;
    if (GetIniInt(iniPath, kSettingsSection, "quanping"))
        mode = 2;
    settings.SetTitle(GetIniString(iniPath, kSettingsSection, "chuangkoubiaoti"));
    settings.SetWindowMode(mode);
    settings.SetNoBorder(static_cast<uint8_t>(GetIniInt(iniPath, kSettingsSection, "quchuchuangkoubiankuang")));
    settings.SetBackColor(static_cast<COLORREF>(GetIniInt(iniPath, kSettingsSection, "beijingse")));
    settings.SetControlCount(QorPlayerSettings::kControlCount);
    // Both the INI keys and the control numbers count from 1, so the loop runs from bofangkongzhi1
    // up to and including kControlCount. Each value is cut to one byte.
    for (int i = 1; i <= QorPlayerSettings::kControlCount; ++i) {
        CString key;
        key.Format("bofangkongzhi%d", i);
        settings.SetControl(i, static_cast<uint8_t>(GetIniInt(iniPath, kSettingsSection, key)));
    }
    if (picturePath)
        *picturePath = GetIniString(iniPath, kSettingsSection, "tupianwenjian");
}

// Fills the record with the coordinates as the INI holds them; ScaleQorUserInfo converts them
// afterwards. The picture length is not set here, because only the caller that loads the picture
// file knows it.
void ReadQorUserInfoFromIni(const char* iniPath, QorUserInfo& info, CString* picturePath)
{
    info.Clear();
    auto number = [&](const char* key) { return GetIniInt(iniPath, kUserInfoSection, key); };
    info.SetShowText(number("xianshiwenzi"));
    info.SetTextLeft(number("Xzuobiao1"));
    info.SetTextTop(number("Yzuobiao1"));
    info.SetTextWidth(number("shuipingjuli"));
    info.SetTextHeight(number("chuizhijuli"));
    info.SetText(GetIniString(iniPath, kUserInfoSection, "xianshineirong"));
    CString fontText = GetIniString(iniPath, kUserInfoSection, "ZiTi");
    // Without a font text the record keeps the font state that Clear left.
    if (!fontText.IsEmpty()) {
        LOGFONT font{};
        ParseLogFont(fontText, &font);
        info.SetFont(font);
    }
    info.SetTextColor(static_cast<COLORREF>(number("ZiTiyanse")));
    // The text background has no INI key here and is always written as 0.
    info.SetTextBackColor(0);
    info.SetShowPicture(number("xianshituxing"));
    info.SetPictureLeft(number("Xzuobiao2"));
    info.SetPictureTop(number("Yzuobiao2"));
    info.SetChangeInterval(number("suijibianhuashijian"));
    info.SetTransparency(number("toumingdu"));
    info.SetTransparentColor(static_cast<COLORREF>(number("toumingse")));
    if (picturePath)
        *picturePath = GetIniString(iniPath, kUserInfoSection, "tuxingwenjian");
}

// Replaces pixel values by thousandths of the output size, horizontal ones by the width and
// vertical ones by the height. The conversion works in place and must run once only: a second call
// would treat 250 thousandths as 250 pixels.
void ScaleQorUserInfo(QorUserInfo& info, const CRect& outputRect)
{
    const LONG w = outputRect.Width();
    const LONG h = outputRect.Height();
    info.SetTextLeft(Thousandths(info.TextLeft(), w));
    info.SetTextWidth(Thousandths(info.TextWidth(), w));
    info.SetTextTop(Thousandths(info.TextTop(), h));
    info.SetTextHeight(Thousandths(info.TextHeight(), h));
    info.SetPictureLeft(Thousandths(info.PictureLeft(), w));
    info.SetPictureTop(Thousandths(info.PictureTop(), h));
}

// Appends four parts in this order: settings record, its picture, user info record, its picture.
// The two block readers expect the same order. Returns 1 when all parts were written, otherwise 0.
int WriteQorPlayerBlocks(const CRect& outputRect, const char* recordingPath, const char* settingsIni,
                         const char* userInfoIni)
{
    QorPlayerSettings settings;
    CString settingsPicturePath;
    ReadQorPlayerSettingsFromIni(settingsIni, settings, &settingsPicturePath);
    QorPictureBytes settingsPicture = ReadPictureFile(settingsPicturePath);
    // The length goes into the record before the record is written, as the reader has no other way
    // to know where the picture ends.
    settings.SetPictureLength(static_cast<int32_t>(settingsPicture.size()));

    QorUserInfo info;
    CString userPicturePath;
    ReadQorUserInfoFromIni(userInfoIni, info, &userPicturePath);
    ScaleQorUserInfo(info, outputRect);
    QorPictureBytes userPicture = ReadPictureFile(userPicturePath);
    // ReadQorUserInfoBlock does not read pictures above this limit, so a larger one is dropped
    // here and stored with length 0.
    if (userPicture.size() > static_cast<size_t>(kQorMaxEmbeddedPicture))
        userPicture.clear();
    info.SetPictureLength(static_cast<int32_t>(userPicture.size()));

    QorFile file;
    if (!file.OpenWrite(recordingPath, false))
        return 0;
    const int64_t end = file.Size();
    const int64_t added = QorPlayerSettings::kSize + settingsPicture.size() + QorUserInfo::kSize + userPicture.size();
    // Tested before the first write, so a recording that would grow too large is left unchanged.
    if (end + added > kQorMaxFileSize)
        return 0;
    bool ok = file.WriteRecord(end, settings) &&
              file.WriteAt(end + QorPlayerSettings::kSize, settingsPicture.data(), settingsPicture.size());
    const int64_t userPos = end + QorPlayerSettings::kSize + static_cast<int64_t>(settingsPicture.size());
    ok = ok && file.WriteRecord(userPos, info) &&
         file.WriteAt(userPos + QorUserInfo::kSize, userPicture.data(), userPicture.size());
    return ok ? 1 : 0;
}

// Reads the record at the position, then the picture whose length the record names. If the record
// fails, the position is unchanged and the settings are cleared; if only the picture fails, the
// settings stay filled and the position stands behind the record.
BOOL ReadQorPlayerSettingsBlock(const char* recordingPath, int64_t& position, QorPlayerSettings& settings,
                                QorPictureBytes& picture)
{
    settings.Clear();
    picture.clear();
    QorFile file;
    if (!file.OpenRead(recordingPath) || !file.ReadRecord(position, settings)) {
        settings.Clear();
        return FALSE;
    }
    position += QorPlayerSettings::kSize;
    return ReadEmbeddedPicture(file, position, settings.PictureLength(), picture) ? TRUE : FALSE;
}

BOOL ReadQorUserInfoBlock(const char* recordingPath, int64_t& position, QorUserInfo& info, QorPictureBytes& picture)
{
    info.Clear();
    picture.clear();
    QorFile file;
    if (!file.OpenRead(recordingPath) || !file.ReadRecord(position, info)) {
        info.Clear();
        return FALSE;
    }
    position += QorUserInfo::kSize;
    int32_t length = info.PictureLength();
    // An oversized picture is not read; its bytes stay unconsumed.
    if (length > kQorMaxEmbeddedPicture)
        length = 0;
    return ReadEmbeddedPicture(file, position, length, picture) ? TRUE : FALSE;
}

// Reads one fixed-size record with no picture behind it, so the position moves by exactly kSize on
// success and not at all on failure.
BOOL ReadQorTailBlock(const char* recordingPath, int64_t& position, QorTimeCaption& caption)
{
    caption.Clear();
    QorFile file;
    if (!file.OpenRead(recordingPath) || !file.ReadRecord(position, caption)) {
        caption.Clear();
        return FALSE;
    }
    position += QorTimeCaption::kSize;
    return TRUE;
}

int64_t LocateQorPlayerSettings(const char* recordingPath, const CString& key)
{
    QorFile file;
    QorHeaderBlocks blocks;
    if (!file.OpenRead(recordingPath) || !ReadQorHeaderBlocks(file, 0, key, blocks))
        return -1;
    const int64_t position = blocks.PlayerSettingsPosition();
    // The position is derived from header fields, so it is accepted only between the start of the
    // frame data and the end of the file; anything else counts as not found.
    return position >= kQorFrameDataPosition && position <= file.Size() ? position : -1;
}

// One position runs through both reads: the settings block leaves it where the user info block
// begins. When the first read fails the second is skipped, and info and userPicture keep what the
// caller had in them.
BOOL ReadQorPlaySettings(const char* recordingPath, QorPlayerSettings& settings, QorUserInfo& info,
                         QorPictureBytes& settingsPicture, QorPictureBytes& userPicture)
{
    int64_t position = LocateQorPlayerSettings(recordingPath, CString());
    if (position < 0)
        return FALSE;
    return ReadQorPlayerSettingsBlock(recordingPath, position, settings, settingsPicture) &&
           ReadQorUserInfoBlock(recordingPath, position, info, userPicture);
}

// --------------------------------------------------------------- audio streams

int InsertQorAudioStream(const char* recordingPath, const char* mp3Path, int index, QorAudioHeader& header)
{
    const DWORD mp3Length = GetFileLength(mp3Path);
    if (index < 0 || mp3Length == 0 || GetFileLength(recordingPath) == 0)
        return -1;
    QorFile file;
    QorHeaderBlocks blocks;
    if (!file.OpenWrite(recordingPath, false) || !ReadQorHeaderBlocks(file, 0, CString(), blocks) ||
        blocks.mode != kQorPlainMode)
        return -1;
    const int64_t size = file.Size();
    QorFileDirectory& dir = blocks.directory;
    const int32_t oldCount = std::max(0, dir.AudioStreamCount());
    const int64_t firstData = blocks.AudioDataPosition();
    // The offsets below are sums of these lengths, so negative lengths or an end beyond the file
    // stop the work before anything is written.
    if (blocks.video.DataLength() < 0 || blocks.audio.DataLength() < 0 || blocks.FurtherStreamsPosition() > size)
        return -1;

    int64_t headerPos;   // where the new header goes
    int64_t tailStart = 0; // what follows the replaced or last stream
    if (index == 0) {
        headerPos = kQorAudioHeaderPosition;
        tailStart = blocks.FurtherStreamsPosition();
    } else {
        // Further audio streams lie behind all further video streams, so the walk starts after the
        // byte total the directory gives for those.
        int64_t pos = blocks.FurtherStreamsPosition() + dir.FurtherVideoBytes();
        if (dir.FurtherVideoBytes() < 0 || pos > size)
            return -1;
        int stream = 1;
        bool replace = false;
        for (; stream < oldCount; ++stream) {
            QorAudioHeader existing;
            if (!file.ReadRecord(pos, existing) || existing.DataLength() < 0 ||
                pos + static_cast<int64_t>(QorAudioHeader::kSize) + existing.DataLength() > size)
                return -1;
            if (stream == index) {
                replace = true;
                // The header keeps its size, so only the difference in data counts: 500 bytes
                // replaced by 800 add 300. An appended stream adds its header size as well.
                dir.SetFurtherAudioBytes(dir.FurtherAudioBytes() + static_cast<int32_t>(mp3Length) -
                                         existing.DataLength());
                tailStart = pos + QorAudioHeader::kSize + existing.DataLength();
                break;
            }
            pos += QorAudioHeader::kSize + existing.DataLength();
        }
        headerPos = pos;
        // With no stream to replace, the walk has ended behind the last one; the new stream goes
        // there and whatever follows moves back.
        if (!replace) {
            tailStart = pos;
            dir.SetFurtherAudioBytes(dir.FurtherAudioBytes() + QorAudioHeader::kSize + static_cast<int32_t>(mp3Length));
        }
    }
    // Stream 0 keeps its header in the fixed header; its data go behind the
    // video data.
    const int64_t dataPos = index == 0 ? firstData : headerPos + QorAudioHeader::kSize;
    const int64_t oldDataStart = index == 0 ? firstData : headerPos;
    // Old size, less the replaced part, plus new header and data. Replacing 500 data bytes of a
    // further stream by 800 in a 10000-byte file gives 10300, as the header is taken off and added
    // again. For stream 0 no header counts, since it is overwritten in the fixed header.
    const int64_t newSize = size - (tailStart - oldDataStart) + (dataPos - oldDataStart) + mp3Length;
    if (newSize > kQorMaxFileSize)
        return -1;
    // An index beyond the end does not leave a gap: with 3 streams, index 7 is stored as stream 3
    // and the count becomes 4.
    const bool appended = index >= oldCount;
    if (appended) {
        header.SetStreamIndex(oldCount);
        dir.SetAudioStreamCount(oldCount + 1);
    } else {
        header.SetStreamIndex(index);
    }
    header.SetDataLength(static_cast<int32_t>(mp3Length));

    // Everything behind the insertion point is held in memory, because the new data may overwrite
    // it before it can be written at its new place.
    std::vector<uint8_t> tail(static_cast<size_t>(size - tailStart));
    if (!file.ReadAt(tailStart, tail.data(), tail.size()))
        return -1;
    bool ok = file.WriteRecord(headerPos, header);
    // The MP3 file in chunks of 5 MB.
    QorFile mp3;
    ok = ok && mp3.OpenRead(mp3Path);
    std::vector<uint8_t> chunk(std::min<DWORD>(mp3Length, 5242880));
    // A file of 12000000 bytes is copied as two chunks of 5242880 and one of 1514240, so memory
    // use does not grow with the MP3.
    for (int64_t done = 0; ok && done < mp3Length;) {
        size_t n = static_cast<size_t>(std::min<int64_t>(chunk.size(), mp3Length - done));
        ok = mp3.ReadAt(done, chunk.data(), n) && file.WriteAt(dataPos + done, chunk.data(), n);
        done += n;
    }
    // The tail follows the new data, then the file is cut, which matters when the new stream is
    // shorter than the old one. The directory goes last, so its new counts and totals are written
    // only after the bytes they describe.
    ok = ok && file.WriteAt(dataPos + mp3Length, tail.data(), tail.size()) &&
         file.Truncate(dataPos + mp3Length + static_cast<int64_t>(tail.size())) &&
         file.WriteRecord(kQorDirectoryPosition, dir);
    return ok ? 0 : -1;
}

namespace {

// Walks the stream headers of a plain recording; false on damage (the
// lists then hold what was read before it).
bool WalkStreamTables(QorFile& file, const QorHeaderBlocks& blocks, std::vector<QorAudioHeader>& audio,
                      std::vector<QorVideoHeader>& video, std::vector<int64_t>* audioPositions)
{
    const int64_t size = file.Size();
    // Stream 0 of either kind has its header in the fixed header, so it comes from the blocks
    // already read and the loops below start at 1.
    video.push_back(blocks.video);
    audio.push_back(blocks.audio);
    if (audioPositions)
        audioPositions->push_back(blocks.AudioDataPosition());
    int64_t pos = blocks.FurtherStreamsPosition();
    if (blocks.video.DataLength() < 0 || blocks.audio.DataLength() < 0 || pos > size)
        return false;
    for (int32_t i = 1; i < blocks.directory.VideoStreamCount(); ++i) {
        QorVideoHeader header;
        if (!file.ReadRecord(pos, header) || header.DataLength() < 0 || !QorHeaderTimesAreSound(header))
            return false;
        video.push_back(header);
        pos += QorVideoHeader::kSize + static_cast<int64_t>(header.DataLength());
    }
    // The audio walk starts from the directory's byte total, not from where the video walk ended.
    pos = blocks.FurtherStreamsPosition() + blocks.directory.FurtherVideoBytes();
    for (int32_t i = 1; i < blocks.directory.AudioStreamCount(); ++i) {
        QorAudioHeader header;
        if (!file.ReadRecord(pos, header) || header.DataLength() < 0 || !QorHeaderTimesAreSound(header))
            return false;
        audio.push_back(header);
        // Keeps the start of the data, not of the header, so list entry n of the positions belongs
        // to entry n of the audio headers.
        if (audioPositions)
            audioPositions->push_back(pos + QorAudioHeader::kSize);
        pos += QorAudioHeader::kSize + static_cast<int64_t>(header.DataLength());
    }
    return true;
}

} // namespace

// The entries are added to the caller's lists without clearing them, so the lists should be empty
// on entry. FALSE can still leave the directory and the streams before the damage filled in.
BOOL ReadQorStreamTables(const char* recordingPath, QorFileDirectory& directory,
                         std::vector<QorAudioHeader>& audioHeaders, std::vector<QorVideoHeader>& videoHeaders)
{
    QorFile file;
    QorHeaderBlocks blocks;
    if (!OpenPlainHeader(file, recordingPath, blocks))
        return FALSE;
    directory = blocks.directory;
    return WalkStreamTables(file, blocks, audioHeaders, videoHeaders, nullptr) ? TRUE : FALSE;
}

BOOL LoadQorStreamTables(const char* recordingPath, std::vector<QorAudioHeader>& audioHeaders,
                         std::vector<QorVideoHeader>& videoHeaders)
{
    QorFileDirectory directory;
    return ReadQorStreamTables(recordingPath, directory, audioHeaders, videoHeaders);
}

// The index counts audio streams only, from 0. The outputs are set before the last range test, so
// they may be used only when the result is true.
bool LocateQorAudioStream(const char* recordingPath, int index, int64_t& dataPosition, QorAudioHeader& header)
{
    QorFile file;
    QorHeaderBlocks blocks;
    if (index < 0 || !OpenPlainHeader(file, recordingPath, blocks) || index >= blocks.directory.AudioStreamCount())
        return false;
    std::vector<QorAudioHeader> audio;
    std::vector<QorVideoHeader> video;
    std::vector<int64_t> positions;
    // A damaged table may have placed even the streams read before it
    // outside the file.
    if (!WalkStreamTables(file, blocks, audio, video, &positions) || static_cast<size_t>(index) >= audio.size())
        return false;
    header = audio[index];
    dataPosition = positions[index];
    return dataPosition >= kQorFrameDataPosition && header.DataLength() >= 0 &&
           dataPosition <= file.Size() - header.DataLength();
}

// Cuts a time range out of a stream by straight proportion of bytes to duration, without looking
// at MP3 frames. For 1000000 bytes lasting 100 s, a start of 20000 ms and a length of 10000 ms
// give begin 200000 and count 100000. Returns 1 when bytes were read.
int ExtractQorAudioRange(const char* recordingPath, int index, int64_t startMs, int64_t lengthMs,
                         QorPictureBytes& mp3, int64_t* durationMs, QorAudioHeader* header)
{
    mp3.clear();
    if (durationMs)
        *durationMs = 0;
    int64_t dataPos = 0;
    QorAudioHeader stream;
    if (lengthMs == 0 || !LocateQorAudioStream(recordingPath, index, dataPos, stream))
        return 0;
    // Set before the range is worked out, so the caller can receive the format even when the
    // result is 0.
    if (header)
        *header = stream;
    const double duration = stream.DurationSeconds();
    const int64_t length = stream.DataLength();
    // Written as a negated comparison so that a duration that is not a number is refused too,
    // before it is used as a divisor.
    if (!(duration > 0) || length <= 0)
        return 0;
    // A negative length runs to the end of the stream. Byte positions are
    // held to the stream's bytes.
    const int64_t begin = QorWholeOrZero(length * (std::max<int64_t>(startMs, 0) / 1000.0) / duration, 0, length);
    int64_t count = lengthMs < 0 ? length : QorWholeOrZero(length * (lengthMs / 1000.0) / duration, 0, length);
    // Holds the range to the bytes behind the start. With a negative length the count is the whole
    // stream, and this cuts it to the rest: 800000 of 1000000 bytes after a start at 200000.
    count = std::min(count, length - begin);
    if (count <= 0)
        return 0;
    QorFile file;
    mp3.resize(count);
    if (!file.OpenRead(recordingPath) || !file.ReadAt(dataPos + begin, mp3.data(), mp3.size())) {
        mp3.clear();
        return 0;
    }
    // Calculated back from the bytes really taken, so a range cut short at the end of the stream
    // reports its shorter duration.
    if (durationMs)
        *durationMs = QorWholeOrZero(count * duration * 1000.0 / length, 0, INT64_MAX);
    return 1;
}

int CQorFileData::LoadStreams(const char* recordingPath)
{
    m_path = recordingPath;
    m_videoHeaders.clear();
    m_audioHeaders.clear();
    m_audioPositions.clear();
    QorFile file;
    QorHeaderBlocks blocks;
    if (!OpenPlainHeader(file, recordingPath, blocks))
        return 0;
    m_directory = blocks.directory;
    // The result is not tested: a damaged table still counts as loaded, with the streams read
    // before the damage.
    WalkStreamTables(file, blocks, m_audioHeaders, m_videoHeaders, &m_audioPositions);
    return 1;
}

// Fetches the compressed range again from the recording at m_path and passes it to m_decoder,
// which must be set and signals success with 0. Returns 0 on success, otherwise -1.
int CQorFileData::DecodeAudioStream(int streamIndex, int64_t startMs, int64_t lengthMs, std::vector<uint8_t>& pcm,
                                    QorAudioHeader& format)
{
    pcm.clear();
    QorPictureBytes mp3;
    // Stream numbers count video streams first. With one video stream, number 1 is audio stream 0,
    // while number 0 becomes -1 and is refused by LocateQorAudioStream.
    const int index = streamIndex - m_directory.VideoStreamCount();
    if (!ExtractQorAudioRange(m_path, index, startMs, lengthMs, mp3, nullptr, &format) || mp3.empty())
        return -1;
    if (!m_decoder)
        return -1;
    return m_decoder(mp3.data(), mp3.size(), m_tempFolder, format.SampleRate(), format.Channels(), pcm) == 0 ? 0 : -1;
}

// ------------------------------------------------------ cursor and marker data

bool WriteQorImageTable(QorFile& file, const QorPictureList& pictures)
{
    int64_t end = file.Size();
    bool ok = file.WriteI32(end, static_cast<int32_t>(pictures.size()));
    end += 4;
    for (const QorPictureBytes& picture : pictures) {
        ok = ok && file.WriteI32(end, static_cast<int32_t>(picture.size())) &&
             file.WriteAt(end + 4, picture.data(), picture.size());
        end += 4 + static_cast<int64_t>(picture.size());
    }
    return ok;
}

int WriteQorImageTable(const char* recordingPath, const QorPictureList& pictures)
{
    QorFile file;
    return file.OpenWrite(recordingPath, false) && WriteQorImageTable(file, pictures) ? 1 : 0;
}

namespace {

// False only when the count itself cannot be read. A count too large for the file or a broken
// entry ends the list early but still returns true, with the position behind the last complete
// entry. Pictures are added to the list, not replaced.
bool ReadImageTable(QorFile& file, int64_t& position, QorPictureList& pictures)
{
    int32_t count = 0;
    if (!file.ReadI32(position, count))
        return false;
    position += 4;
    // Each picture needs at least its length field.
    if (count < 0 || static_cast<int64_t>(count) * 4 > file.Size() - position)
        return true;
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        if (!file.ReadI32(position, length) || !file.Holds(position + 4, length))
            break;
        QorPictureBytes picture(length);
        if (!file.ReadAt(position + 4, picture.data(), picture.size()))
            break;
        position += 4 + static_cast<int64_t>(length);
        pictures.push_back(std::move(picture));
    }
    return true;
}

} // namespace

int ReadQorImageTable(const char* recordingPath, int64_t& position, QorPictureList& pictures)
{
    QorFile file;
    return file.OpenRead(recordingPath) && ReadImageTable(file, position, pictures) ? 1 : 0;
}

// Reads the tables in file order: cursor pictures, style count and records, the styles' own
// pictures, then marker pictures. Once the header is accepted the result is 1, even if a table
// ends early. The lists are not cleared, and styles must start empty because the pictures are
// matched against the whole list.
int ExtractQorCursors(const char* recordingPath, QorPictureList& cursorPictures, QorPictureList& markerPictures,
                      std::vector<QorCursorStyleEntry>& styles)
{
    QorFile file;
    QorHeaderBlocks blocks;
    if (!file.OpenRead(recordingPath) || !ReadQorHeaderBlocks(file, 0, CString(), blocks))
        return 0;
    const QorVideoHeader& video = blocks.video;
    if (video.FrameCount() < 0 || video.TableOffset() < 0)
        return 0;
    int64_t position = blocks.CursorTablesPosition();
    if (video.CursorDataFlag()) {
        ReadImageTable(file, position, cursorPictures);
        int32_t count = 0;
        if (file.ReadI32(position, count)) {
            position += 4;
            for (int32_t i = 0; i < count; ++i) {
                QorCursorStyleEntry entry;
                if (!file.ReadRecord(position, entry.style))
                    break;
                position += QorCursorStyle::kSize;
                styles.push_back(std::move(entry));
            }
            if (count > 0) {
                // Only styles with a picture flag have an entry here, so pictures are handed out
                // in order: flags 0, 1, 0, 1 give picture 0 to the second style and picture 1 to
                // the fourth. The table is read whenever there are styles, which also moves the
                // position on to the marker table.
                QorPictureList own;
                ReadImageTable(file, position, own);
                size_t next = 0;
                for (QorCursorStyleEntry& entry : styles)
                    if (entry.style.PictureFlag() != 0 && next < own.size())
                        entry.picture = std::move(own[next++]);
            }
        }
    }
    if (video.MarkerFlag())
        ReadImageTable(file, position, markerPictures);
    return 1;
}

// ------------------------------------------------------------------ frames

int ReadQorFrameOffsetTable(const char* recordingPath, std::vector<int32_t>& table)
{
    QorFile file;
    QorHeaderBlocks blocks;
    table.clear();
    return file.OpenRead(recordingPath) && ReadQorHeaderBlocks(file, 0, CString(), blocks) &&
                   ReadQorFrameTable(file, 0, blocks, table)
               ? 1
               : 0;
}

// Reads a 4-byte length, the data, then the optional cursor record and marker byte. The two flags
// must match what the recording stores for its frames. With length 300 at position 1000 the data
// start at 1004 and the cursor record at 1304.
int ReadQorCompressedFrameAt(const char* recordingPath, int64_t lengthPosition, BOOL cursorData, BOOL markerData,
                             QorPictureBytes& data, QorFrameCursor* cursor, uint8_t* marker)
{
    data.clear();
    QorFile file;
    int32_t length = 0;
    if (!file.OpenRead(recordingPath) || !file.ReadI32(lengthPosition, length) ||
        !file.Holds(lengthPosition + 4, length))
        return 0;
    int64_t position = lengthPosition + 4;
    data.resize(length);
    if (!file.ReadAt(position, data.data(), data.size())) {
        data.clear();
        return 0;
    }
    position += length;
    if (cursorData) {
        // Read even when the caller passes no cursor, so a missing record still fails the call.
        // The result is then 0 although data is already filled.
        QorFrameCursor record;
        if (!file.ReadRecord(position, record))
            return 0;
        if (cursor)
            *cursor = record;
        // The marker byte lies behind the cursor record, or directly behind the data when there is
        // none.
        position += kQorFrameCursorSize;
    }
    if (markerData) {
        uint8_t byte = kQorNoMarker;
        if (!file.ReadAt(position, &byte, 1))
            return 0;
        if (marker)
            *marker = byte;
    }
    return 1;
}

// Returns the frame count, or the duration in milliseconds: 300 frames at 25 per second give
// 12000. An unreadable header or, for the duration, a rate that is not positive gives 0.
int64_t GetQorFrameCountOrDuration(BOOL frameCount, const char* recordingPath)
{
    QorHeaderBlocks blocks;
    if (!ReadQorHeaderBlocks(recordingPath, 0, CString(), blocks))
        return 0;
    const int32_t count = blocks.video.FrameCount();
    if (frameCount)
        return count;
    const double fps = blocks.video.FramesPerSecond();
    return fps > 0 ? QorWholeOrZero(count / fps * 1000, INT64_MIN, INT64_MAX) : 0;
}

// Converts a frame number to milliseconds or back: at 25 frames per second, frame 50 becomes 2000
// ms and 2000 ms becomes frame 50. A result of 0 can also mean that the header or the rate was
// unusable.
int64_t ConvertQorFrameTime(const char* recordingPath, BOOL toTime, int64_t value)
{
    QorHeaderBlocks blocks;
    if (!ReadQorHeaderBlocks(recordingPath, 0, CString(), blocks))
        return 0;
    const double fps = blocks.video.FramesPerSecond();
    if (!(fps > 0))
        return 0;
    return QorWholeOrZero(toTime ? value / fps * 1000 : value / 1000.0 * fps, INT64_MIN, INT64_MAX);
}

// Drops the loaded tables. No file is held open between calls, so there is no handle to release;
// the path, the decoder and the temporary folder stay set.
int CQorFileData::Close()
{
    m_directory.Clear();
    m_videoHeaders.clear();
    m_audioHeaders.clear();
    m_audioPositions.clear();
    return 1;
}

// Does no work and reports 0, unlike Close and Flush, which report 1.
int CQorFileData::Prepare()
{
    return 0;
}

int CQorFileData::Flush()
{
    return 1;
}
