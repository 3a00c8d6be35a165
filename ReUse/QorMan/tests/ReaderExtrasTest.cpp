// The reader's extra deliveries: a frame as a GDI bitmap, a frame stored as
// a picture file, a key frame by the position of its length field, and the
// sound of a time range as PCM.
#include "QorTestSupport.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include <cmath>

using namespace qortest;

namespace {

// Fixture with a two-frame 64 x 48 recording on disk and a reader that is set up but not yet
// opened, so a test can still rewrite the file before calling Open. The folder is declared first
// and is therefore destroyed last, after the reader that works inside it. The second frame differs
// from the first only in an 8 x 6 rectangle at (10, 10).
struct OpenRecording {
    TempFolder temp;
    CQorDecoder reader;
    std::vector<Frame> frames;

    OpenRecording()
    {
        Frame key(64, 48);
        key.FillScreen(5);
        Frame patch = key;
        patch.FillRect(10, 10, 8, 6, 1, 2, 3);
        frames = {key, patch};
        const CString path = temp.File("extras.qor");
        WriteRecording(path, frames, 10.0f, temp.Folder());
        reader.m_path = path;
        reader.m_tempFolder = temp.Folder();
        reader.Reset();
    }
};

// Overwrites four existing bytes, lowest first, and never grows the buffer, so pos + 4 must lie
// within it. The cast to unsigned keeps the shifts well defined for negative values: 300 becomes
// 2C 01 00 00 and -1 becomes four FF bytes.
void PutI32(Bytes& b, size_t pos, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[pos + i] = uint8_t(uint32_t(v) >> (8 * i));
}

// A 20 x 10 picture file: red, with a transparent pixel at (3, 4) and a blue
// one at (5, 5).
Bytes PictureFile(const TempFolder& temp, const char* mimeType)
{
    // The picture goes through a file because the saver takes a path; the file is removed again
    // once its bytes are in memory.
    Gdiplus::Bitmap bitmap(20, 10, PixelFormat32bppARGB);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            bitmap.SetPixel(x, y, Gdiplus::Color(255, 255, 0, 0));
    bitmap.SetPixel(3, 4, Gdiplus::Color(0, 0, 0, 0));
    bitmap.SetPixel(5, 5, Gdiplus::Color(255, 0, 0, 255));
    const CString path = temp.File("picture.bin");
    EXPECT_TRUE(SaveImageFile(&bitmap, mimeType, path));
    Bytes bytes = ReadBytes(path);
    std::filesystem::remove(std::string(path.GetString()));
    return bytes;
}

// Rebuilds a written recording so that its frames are records holding the
// given data (changed flag 1, key frames, capture time 0), keeping the
// blocks that follow the video data.
void ReplaceFrames(const CString& path, const std::vector<Bytes>& frameData)
{
    // Output order is the old header, the new records, a table with one 4-byte offset per record,
    // then the old tail. The three header fields patched at the end must agree with that layout.
    const Bytes old = ReadBytes(path);
    const int32_t oldDataLength = I32At(old, 1828 + 40);
    Bytes out(old.begin(), old.begin() + kQorFrameDataPosition);
    std::vector<int32_t> table;
    for (const Bytes& data : frameData) {
        // Offsets count from the start of the frame data and are taken before the record is
        // appended, so the first is 0 and the second is 13 plus the first payload's size.
        table.push_back(int32_t(out.size() - kQorFrameDataPosition));
        // The record head is 13 bytes, with the payload length in its last four, at offset 9.
        // KeyFrameByItsLengthFieldPosition adds the same 9 to a table entry.
        Bytes record(13, 0);
        record[4] = 1;
        PutI32(record, 5, -1);
        PutI32(record, 9, int32_t(data.size()));
        record.insert(record.end(), data.begin(), data.end());
        out.insert(out.end(), record.begin(), record.end());
    }
    // Measured before the table is appended, because one header field holds the records alone and
    // another the records plus the table. Two 300-byte payloads give 2 * 313 = 626 here and 626 +
    // 8 = 634 with the table.
    const int32_t recordBytes = int32_t(out.size() - kQorFrameDataPosition);
    for (int32_t entry : table) {
        out.resize(out.size() + 4);
        PutI32(out, out.size() - 4, entry);
    }
    // The old data length covers the old table too, so skipping that many bytes lands on the first
    // block after the video data.
    out.insert(out.end(), old.begin() + kQorFrameDataPosition + oldDataLength, old.end());
    PutI32(out, 1828 + 40, recordBytes + 4 * int32_t(table.size()));
    PutI32(out, 1828 + 44, recordBytes);
    PutI32(out, 1828 + 56, int32_t(table.size()));
    WriteBytes(path, out);
}

} // namespace

TEST(ReaderExtras, FrameStoredAsAPictureFileIsComposedOverWhite)
{
    for (const char* mimeType : {"image/png", "image/bmp"}) {
        SCOPED_TRACE(mimeType);
        OpenRecording rec;
        const Bytes picture = PictureFile(rec.temp, mimeType);
        ASSERT_FALSE(picture.empty());
        const Bytes notAPicture(300, 0x5A);
        // Must happen before Open, since both the frame table and the header fields change.
        ReplaceFrames(rec.reader.m_path, {picture, notAPicture});
        ASSERT_EQ(1, rec.reader.Open());
        ASSERT_EQ(2, rec.reader.FrameCount());

        QorFramePicture frame;
        // No Seek comes first: the reader is expected to stand on frame 0 after Open.
        ASSERT_EQ(0, rec.reader.DecodePictureFileFrame(frame));
        // The size comes from the stored picture, as the recording's header still says 64 x 48.
        ASSERT_EQ(20, frame.width);
        ASSERT_EQ(10, frame.height);
        ASSERT_EQ(QorRowStride(20), frame.stride);
        ASSERT_EQ(size_t(frame.stride) * 10, frame.bits.size());
        // Rows hold blue, green, red, so the indexes are reversed for RGB.
        auto pixel = [&](int x, int y) {
            const uint8_t* p = frame.bits.data() + size_t(y) * frame.stride + 3 * size_t(x);
            return RGB(p[2], p[1], p[0]);
        };
        EXPECT_EQ(RGB(255, 0, 0), pixel(0, 0));
        EXPECT_EQ(RGB(255, 0, 0), pixel(19, 9));
        EXPECT_EQ(RGB(0, 0, 255), pixel(5, 5));
        // The clear pixel shows the white ground.
        EXPECT_EQ(RGB(255, 255, 255), pixel(3, 4));

        ASSERT_EQ(0, rec.reader.Seek(1, 1));
        // The frame still holds the first picture here, so the emptiness check below shows that a
        // failed decode clears it.
        EXPECT_EQ(-1, rec.reader.DecodePictureFileFrame(frame)) << "bytes that are not a picture";
        EXPECT_TRUE(frame.IsEmpty());
        EXPECT_EQ(-1, rec.reader.Seek(2, 1));
        rec.reader.Close();
        EXPECT_EQ(-1, rec.reader.DecodePictureFileFrame(frame)) << "closed";
    }
}

TEST(ReaderExtras, FrameAsGdiBitmapHoldsTheFramePixels)
{
    OpenRecording rec;
    ASSERT_EQ(1, rec.reader.Open());
    ASSERT_EQ(0, rec.reader.Seek(1, 1));
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(0, rec.reader.DecodeFrameToBitmap(bitmap));
    ASSERT_NE(nullptr, bitmap);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    Frame f = rec.frames[1];
    // Only (12, 12) lies inside the patched rectangle and must read RGB(3, 2, 1); the other points
    // check the content carried over from the key frame.
    for (auto [x, y] : {std::pair{0, 0}, {12, 12}, {63, 47}, {30, 20}}) {
        const uint8_t* p = f.Pixel(x, y);
        EXPECT_EQ(RGB(p[2], p[1], p[0]), GetPixel(dc, x, y)) << x << "," << y;
    }
    // GDI does not delete a bitmap while it is selected into a device context, so the old object
    // goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);

    ASSERT_EQ(-1, rec.reader.Seek(2, 1));
    rec.reader.Close();
    // The variable still holds the deleted handle, so the null check proves that a failing call
    // resets it.
    EXPECT_EQ(-1, rec.reader.DecodeFrameToBitmap(bitmap));
    EXPECT_EQ(nullptr, bitmap);
}

TEST(ReaderExtras, KeyFrameByItsLengthFieldPosition)
{
    OpenRecording rec;
    ASSERT_EQ(1, rec.reader.Open());
    // Absolute file position: start of the frame data, plus the record's offset, plus 9 bytes to
    // the length field.
    const int64_t lengthPosition = kQorFrameDataPosition + rec.reader.FrameTable().at(0) + 9;
    QorFramePicture picture;
    ASSERT_EQ(0, rec.reader.LoadKeyFrameAt(lengthPosition, picture));
    EXPECT_EQ(64, picture.width);
    EXPECT_EQ(48, picture.height);
    EXPECT_EQ(rec.frames[0].bits, picture.bits);

    // A position that is not a length field, and one past the end.
    for (int64_t bad : {lengthPosition + 1, int64_t(1) << 40, int64_t(-4)}) {
        EXPECT_EQ(-1, rec.reader.LoadKeyFrameAt(bad, picture)) << bad;
        EXPECT_TRUE(picture.IsEmpty());
    }
}

TEST(ReaderExtras, SoundRangeGoesThroughTheDecoderInTheStreamFormat)
{
    TempFolder temp;
    const CString path = temp.File("sound.qor");
    CQorEncoder encoder;
    encoder.m_tempFolder = temp.Folder();
    ASSERT_EQ(0, encoder.Open(MakeInfo(path, 32, 24, 10.0f)));
    if (encoder.OpenAudio(22050, 1, 1, 64) != 0) {
        encoder.Close();
        GTEST_SKIP() << "the MP3 encoder library is not installed";
    }
    Frame frame(32, 24);
    // Twenty frames at 10 per second last two seconds, matching the sound below.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(0, encoder.AddFramePixels(frame.bits.data(), int(frame.bits.size())));
    // Two seconds of 22050 mono samples at two bytes each, 88200 bytes.
    Bytes pcm(2 * 22050 * 2, 0);
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        const int16_t v = int16_t(std::lround(8000 * std::sin(2 * M_PI * 440.0 * double(i) / 22050)));
        pcm[2 * i] = uint8_t(v & 0xFF);
        pcm[2 * i + 1] = uint8_t((v >> 8) & 0xFF);
    }
    ASSERT_EQ(0, encoder.EncodeAudio(pcm.data(), int(pcm.size())));
    encoder.CloseAudio();
    encoder.Close();

    CQorDecoder reader;
    reader.m_path = path;
    reader.m_tempFolder = temp.Folder();
    reader.Reset();
    ASSERT_EQ(1, reader.Open());
    std::vector<uint8_t> out;
    QorAudioHeader format;
    EXPECT_EQ(-1, reader.DecodeAudio(0, 1000, out, format)) << "no decoder";

    size_t seenLength = 0;
    int seenRate = 0, seenChannels = 0;
    // Stands in for a real decoder: it records what the reader passes and rejects data that does
    // not begin on an MP3 frame.
    reader.m_mp3Decoder = [&](const uint8_t* mp3, size_t length, const CString&, int rate, int channels,
                              std::vector<uint8_t>& result) {
        seenLength = length;
        seenRate = rate;
        seenChannels = channels;
        // MP3 frames start with an 11-bit sync word.
        if (length < 2 || mp3[0] != 0xFF || (mp3[1] & 0xE0) != 0xE0)
            return -1;
        // Four bytes of 7 are a marker, showing that the callback's result reaches the caller
        // unchanged.
        result.assign(4, 7);
        return 0;
    };
    ASSERT_EQ(0, reader.DecodeAudio(0, 1000, out, format));
    EXPECT_EQ(std::vector<uint8_t>(4, 7), out);
    EXPECT_EQ(22050, seenRate);
    EXPECT_EQ(1, seenChannels);
    EXPECT_EQ(22050, format.SampleRate());
    EXPECT_GT(seenLength, 0u);
    // One second of a two-second stream is about half its bytes.
    EXPECT_NEAR(double(seenLength), format.DataLength() / 2.0, format.DataLength() * 0.1);

    // The marker bytes are still in the vector, so the next check shows that failure empties it.
    EXPECT_EQ(-1, reader.DecodeAudio(5000, 1000, out, format)) << "range past the end";
    EXPECT_TRUE(out.empty());
}
