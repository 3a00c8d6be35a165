// Side data of a recording: player-window blocks from their INI sections,
// cursor, style and marker tables, per-frame cursor records, stream tables
// and the insertion of further audio streams.
#include "QorTestSupport.h"

#include "ReUse/IniSettings.h"

using namespace qortest;

namespace {

// Writes the settings file and the two picture files it names into the test's folder and returns
// the settings path. The pictures are 5 and 300 bytes long, so their lengths alone tell which one
// came back from the recording.
CString WriteSettingsIni(TempFolder& temp)
{
    const CString ini = temp.File("play.dat");
    const CString background = temp.File("back.png");
    const CString overlay = temp.File("over.png");
    WriteBytes(background, Bytes{1, 2, 3, 4, 5});
    WriteBytes(overlay, Bytes(300, 9));
    // zuidahua and quanping are both switched on although the block holds a single window mode;
    // the test expects 2 from this pair.
    WriteIniInt(ini, "QREPlaySettings", "zuidahua", 1);
    WriteIniInt(ini, "QREPlaySettings", "quanping", 1);
    WriteIniInt(ini, "QREPlaySettings", "quchuchuangkoubiankuang", 1);
    WriteIniString(ini, "QREPlaySettings", "chuangkoubiaoti", "My lesson");
    WriteIniInt(ini, "QREPlaySettings", "beijingse", 0x00FF8000);
    WriteIniString(ini, "QREPlaySettings", "tupianwenjian", background);
    // Only the first and the ninth control get a key, which checks both ends of the control array.
    WriteIniInt(ini, "QREPlaySettings", "bofangkongzhi1", 1);
    WriteIniInt(ini, "QREPlaySettings", "bofangkongzhi9", 7);
    WriteIniInt(ini, "UserInfoEdit", "xianshiwenzi", 1);
    // Positions and sizes are given in pixels here but stored in thousandths of the output
    // rectangle. Against 640 x 480, a width of 320 becomes 320 x 1000 / 640 = 500 and a height of
    // 24 becomes 24 x 1000 / 480 = 50.
    WriteIniInt(ini, "UserInfoEdit", "Xzuobiao1", 64);
    WriteIniInt(ini, "UserInfoEdit", "Yzuobiao1", 48);
    WriteIniInt(ini, "UserInfoEdit", "shuipingjuli", 320);
    WriteIniInt(ini, "UserInfoEdit", "chuizhijuli", 24);
    WriteIniString(ini, "UserInfoEdit", "xianshineirong", "Hello viewer");
    // The font is one comma-separated string: the first number returns as lfHeight, the fifth as
    // lfWeight and the last item as lfFaceName.
    WriteIniString(ini, "UserInfoEdit", "ZiTi", "-16,0,0,0,700,1,0,0,0,0,0,0,0,Arial");
    WriteIniInt(ini, "UserInfoEdit", "ZiTiyanse", 255);
    WriteIniInt(ini, "UserInfoEdit", "xianshituxing", 1);
    WriteIniInt(ini, "UserInfoEdit", "Xzuobiao2", 320);
    WriteIniInt(ini, "UserInfoEdit", "Yzuobiao2", 240);
    WriteIniInt(ini, "UserInfoEdit", "toumingdu", 30);
    WriteIniString(ini, "UserInfoEdit", "tuxingwenjian", overlay);
    return ini;
}

} // namespace

TEST(SideData, PlayerWindowBlocksRoundTripFromTheirIniSections)
{
    TempFolder temp;
    const CString path = temp.File("play.trc");
    CQorEncoder encoder;
    encoder.m_settingsPath = WriteSettingsIni(temp);
    QorRecordInfo info = MakeInfo(path, 32, 24, 10.0f);
    // The pixel positions are scaled by this rectangle, not by the 32 x 24 frame; with the frame
    // width, 64 would give 2000 instead of 100.
    info.outputRect = CRect(0, 0, 640, 480);
    ASSERT_EQ(0, encoder.Open(info));
    Frame frame(32, 24);
    ASSERT_EQ(0, encoder.AddFramePixels(frame.bits.data(), int(frame.bits.size())));
    encoder.Close();

    CQorDecoder decoder;
    decoder.m_path = path;
    // The path is set before Reset and is still there for Open, so Reset does not clear it.
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    const QorPlayerSettings& s = decoder.m_playerSettings;
    EXPECT_EQ("My lesson", s.Title().str());
    EXPECT_EQ(2, s.WindowMode()); // the last mode key set wins
    EXPECT_EQ(1, s.NoBorder());
    EXPECT_EQ(0x00FF8000u, s.BackColor());
    EXPECT_EQ(9, s.ControlCount());
    EXPECT_EQ(1, s.Control(1));
    EXPECT_EQ(7, s.Control(9));
    // The block stores the length of its picture, and the picture bytes come back separately in
    // m_settingsPicture.
    EXPECT_EQ(5, s.PictureLength());
    EXPECT_TRUE(decoder.m_settingsPicture == (Bytes{1, 2, 3, 4, 5}));
    const QorUserInfo& u = decoder.m_userInfo;
    EXPECT_EQ(1, u.ShowText());
    EXPECT_EQ(100, u.TextLeft());   // 64 of 640 pixels
    EXPECT_EQ(100, u.TextTop());    // 48 of 480
    EXPECT_EQ(500, u.TextWidth());
    EXPECT_EQ(50, u.TextHeight());
    EXPECT_EQ(500, u.PictureLeft());
    EXPECT_EQ(500, u.PictureTop());
    EXPECT_EQ("Hello viewer", u.Text().str());
    EXPECT_EQ(-16, u.Font().lfHeight);
    EXPECT_EQ(700, u.Font().lfWeight);
    EXPECT_STREQ("Arial", u.Font().lfFaceName);
    EXPECT_EQ(255u, u.TextColor());
    EXPECT_EQ(30, u.Transparency());
    EXPECT_EQ(300u, decoder.m_userPicture.size());
    // The closing block was read as the time caption.
    EXPECT_TRUE(decoder.m_timeCaption == QorTimeCaption());
}

// Gives the encoder picture tables and one frame's cursor, then reads them back twice: straight
// from the file with ExtractQorCursors, and frame by frame through the decoder.
TEST(SideData, CursorStyleAndMarkerTablesAndPerFrameCursors)
{
    TempFolder temp;
    const CString path = temp.File("cursor.trc");
    CQorEncoder encoder;
    QorRecordInfo info = MakeInfo(path, 40, 30, 10.0f);
    info.cursorSwitch = 1;
    info.markerSwitch = 1;
    ASSERT_EQ(0, encoder.Open(info));
    // The tables are filled after Open and before the first frame. Their entries are compared as
    // raw bytes, so they need not be complete pictures.
    encoder.m_cursorPictures = {Bytes{0x89, 'P', 'N', 'G'}, Bytes(1000, 3)};
    encoder.m_markerPictures = {Bytes{5, 6}};
    std::vector<Frame> frames(3, Frame(40, 30));
    frames[0].FillScreen(1);
    // Frame 1 equals frame 0 and is stored without pixel data, so its cursor has to survive on a
    // record that has no picture of its own. Frame 2 differs in a 3 x 3 rectangle.
    frames[1] = frames[0];
    frames[2] = frames[0];
    frames[2].FillRect(1, 1, 3, 3, 9, 9, 9);
    QorFrameCursor cursor;
    cursor.SetPictureIndex(1);
    cursor.SetX(500);
    cursor.SetY(250);
    cursor.SetClickState(2);
    for (int i = 0; i < 3; ++i) {
        // The cursor and marker 0 apply to the next added frame only. Frame 2 is added without
        // another call and must come back with the default cursor and marker 255, the value of a
        // frame given no marker.
        if (i == 1)
            encoder.SetNextFrameCursor(cursor, 0);
        ASSERT_EQ(0, encoder.AddFramePixels(frames[i].bits.data(), int(frames[i].bits.size())));
    }
    encoder.Close();

    QorPictureList cursors, markers;
    std::vector<QorCursorStyleEntry> styles;
    ASSERT_EQ(1, ExtractQorCursors(path, cursors, markers, styles));
    EXPECT_TRUE(cursors == encoder.m_cursorPictures);
    EXPECT_TRUE(markers == encoder.m_markerPictures);
    // No style was set, yet the file holds one entry with default values.
    ASSERT_EQ(1u, styles.size());
    EXPECT_TRUE(styles[0].style == QorCursorStyle());

    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    EXPECT_EQ(1, decoder.Header().video.CursorDataFlag());
    EXPECT_EQ(1, decoder.Header().video.CursorSwitch());
    EXPECT_EQ(1, decoder.Header().video.MarkerFlag());
    EXPECT_EQ(2u, decoder.m_cursorPictures.size());
    for (int i = 0; i < 3; ++i) {
        // Seek selects the frame and DecodeFrame reads it; the current cursor and marker are
        // checked only after both.
        ASSERT_EQ(0, decoder.Seek(i, 1));
        QorFramePicture picture;
        ASSERT_EQ(0, decoder.DecodeFrame(picture));
        EXPECT_TRUE(picture.bits == frames[i].bits);
        EXPECT_TRUE(decoder.CurrentCursor() == (i == 1 ? cursor : QorFrameCursor())) << i;
        EXPECT_EQ(i == 1 ? 0 : 255, decoder.CurrentMarker()) << i;
    }
}

// Adds three audio streams to a finished recording, replaces the middle one with data of another
// length, and checks that everything stored behind the streams is still found.
TEST(SideData, StreamTablesAndFurtherAudioStreams)
{
    TempFolder temp;
    const CString path = temp.File("streams.trc");
    Frame frame(16, 8);
    frame.FillScreen(4);
    WriteRecording(path, {frame, frame}, 5.0f, temp.Folder());
    const CString mp3a = temp.File("a.mp3");
    const CString mp3b = temp.File("b.mp3");
    // Each file repeats one byte value, so a single byte at a stream's position shows which file
    // it came from.
    WriteBytes(mp3a, Bytes(1000, 0xA));
    WriteBytes(mp3b, Bytes(600, 0xB));

    QorAudioHeader header;
    header.SetSampleRate(8000);
    // The header goes both ways: the caller sets the sample rate, and the call fills in the stream
    // index.
    ASSERT_EQ(0, InsertQorAudioStream(path, mp3a, 0, header));
    EXPECT_EQ(0, header.StreamIndex());
    QorAudioHeader second;
    second.SetSampleRate(22050);
    ASSERT_EQ(0, InsertQorAudioStream(path, mp3b, 1, second)); // appended
    EXPECT_EQ(1, second.StreamIndex());
    QorAudioHeader third;
    ASSERT_EQ(0, InsertQorAudioStream(path, mp3a, 2, third)); // appended
    QorAudioHeader replacement;
    replacement.SetSampleRate(11025);
    // Index 1 exists by now, so its 600 bytes give way to 1000 and stream 2 moves back by 400
    // bytes.
    ASSERT_EQ(0, InsertQorAudioStream(path, mp3a, 1, replacement)); // replaces stream 1

    QorFileDirectory directory;
    std::vector<QorAudioHeader> audio;
    std::vector<QorVideoHeader> video;
    ASSERT_TRUE(ReadQorStreamTables(path, directory, audio, video));
    ASSERT_EQ(1u, video.size());
    ASSERT_EQ(3u, audio.size());
    EXPECT_EQ(3, directory.AudioStreamCount());
    // Stream 0 is not counted here. Streams 1 and 2 each take a 68-byte header and 1000 data
    // bytes, 2136 in all.
    EXPECT_EQ(2 * (68 + 1000), directory.FurtherAudioBytes());
    EXPECT_EQ(8000, audio[0].SampleRate());
    EXPECT_EQ(11025, audio[1].SampleRate());
    EXPECT_EQ(1000, audio[2].DataLength());

    CQorFileData data;
    ASSERT_EQ(1, data.LoadStreams(path));
    ASSERT_EQ(3u, data.m_audioPositions.size());
    const Bytes file = ReadBytes(path);
    // A position still based on the old length of stream 1 would miss the 0xA data, and at()
    // throws if it lies outside the file.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(0xA, file.at(size_t(data.m_audioPositions[i]))) << i;

    // The frames and the blocks behind the streams are where readers look.
    QorPlayerSettings settings;
    QorUserInfo user;
    QorPictureBytes a, b;
    ASSERT_TRUE(ReadQorPlaySettings(path, settings, user, a, b));
    EXPECT_EQ(9, settings.ControlCount());
    // Neither block has a picture, so the three fixed sizes added to the settings position must
    // end exactly at the end of the file.
    EXPECT_EQ(size_t(LocateQorPlayerSettings(path, CString()) + 136 + 1144 + 84), file.size());
    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.m_tempFolder = temp.Folder();
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    // The decoder's second audio stream is stream 1, so the replacement's rate and data are
    // expected here.
    EXPECT_EQ(11025, decoder.m_secondAudioHeader.SampleRate());
    EXPECT_TRUE(ReadBytes(decoder.m_secondStreamPath) == Bytes(1000, 0xA));
    QorFramePicture picture;
    // No Seek is needed after Open before the first decode.
    ASSERT_EQ(0, decoder.DecodeFrame(picture));
    EXPECT_TRUE(picture.bits == frame.bits);
}

TEST(SideData, EncipheredHeadersYieldNoStreamTables)
{
    TempFolder temp;
    const CString path = temp.File("keyed.trc");
    Frame frame(16, 8);
    WriteRecording(path, {frame}, 5.0f, temp.Folder());
    Bytes file = ReadBytes(path);
    // An unmodified recording starts with the int32 value -1. Changing its lowest byte makes it
    // -255, which is enough for the tables to be refused.
    file[0] = 1;
    WriteBytes(path, file);
    QorFileDirectory directory;
    std::vector<QorAudioHeader> audio;
    std::vector<QorVideoHeader> video;
    EXPECT_FALSE(ReadQorStreamTables(path, directory, audio, video));
    EXPECT_TRUE(audio.empty() && video.empty());
    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.Reset();
    EXPECT_EQ(0, decoder.Open());
}
