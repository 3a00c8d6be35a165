// Frames handed in and out as GDI+ bitmaps, the overlays and capture-time
// caption drawn over decoded frames, pictures of the image tables, the
// survey list carried by a recording, and the module's named event.
#include "QorTestSupport.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/WinProfile.h"
#include "Platform/Kernel/WinSync.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/QorMan/QorOverlay.h"
#include "ReUse/QorMan/Common/QorFileSurgery.h"
#include "ReUse/QorMan/QorRecordEvent.h"
#include "ReUse/QorMan/SurveyList.h"

#include <memory>

using namespace qortest;

namespace {

// Records small frames with CQorEncoder, reads them back through CQorDecoder and compares pixels
// with frames built in memory, so that a difference can be put down to an overlay. Pictures,
// settings path and survey list are handed to the writer before Open; the reader gets its path and
// folder, then Reset and Open, and stands on a frame before DecodeFrame. The caption and highlight
// tests use no file and call the drawing functions directly. Colours are passed as blue, green,
// red, the byte order of the 24-bit rows.
constexpr int kW = 80;
// A row of 80 pixels takes 240 bytes, already a multiple of four, so there is no row padding to
// upset comparisons of whole buffers.
constexpr int kH = 60;

// Every pixel of a frame of the given colour.
Frame Flat(uint8_t b, uint8_t g, uint8_t r)
{
    Frame f(kW, kH);
    f.FillRect(0, 0, kW, kH, b, g, r);
    return f;
}

// A solid GDI bitmap of the colour.
HBITMAP SolidBitmap(int w, int h, uint8_t b, uint8_t g, uint8_t r)
{
    // Gdiplus::Color takes alpha, red, green, blue, so the arguments are turned round in SetPixel
    // below.
    Gdiplus::Bitmap bitmap(w, h, PixelFormat24bppRGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap.SetPixel(x, y, Gdiplus::Color(255, r, g, b));
    HBITMAP handle = nullptr;
    // GetHBITMAP makes a separate GDI bitmap that outlives the local one; the caller releases it
    // with DeleteObject. The white background matters only for transparent pixels, which a 24-bit
    // bitmap cannot have.
    bitmap.GetHBITMAP(Gdiplus::Color(255, 255, 255), &handle);
    return handle;
}

// PNG bytes of a solid picture, through the image-table helper.
QorPictureBytes SolidPng(const CString& temp, uint8_t b, uint8_t g, uint8_t r)
{
    // 6 x 6 gives the 36 pixels per picture that the cursor and marker test counts; change both
    // together.
    HBITMAP handle = SolidBitmap(6, 6, b, g, r);
    QorPictureBytes png = QorPictureFromHBitmap(handle, temp);
    DeleteObject(handle);
    return png;
}

const uint8_t* PixelOf(const QorFramePicture& p, int x, int y)
{
    // No bounds check: x and y must lie inside the picture. With a stride of 240, pixel (12, 17)
    // starts at byte 17 * 240 + 36 = 4116.
    return p.bits.data() + size_t(y) * p.stride + 3 * size_t(x);
}

bool IsColour(const uint8_t* p, uint8_t b, uint8_t g, uint8_t r)
{
    return p[0] == b && p[1] == g && p[2] == r;
}

// Pixels of the picture that differ from the frame, inside and outside a rectangle.
void CountChanges(const QorFramePicture& p, const Frame& f, const CRect& inside, int* in, int* out)
{
    *in = *out = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Only the three colour bytes count. The loops run over kW x kH whatever size the
            // picture has, so both must be at least that large. PtInRect leaves out the right and
            // bottom edges: CRect(10, 15, 16, 21) holds columns 10 to 15 and rows 15 to 20.
            const bool differs = std::memcmp(PixelOf(p, x, y), f.bits.data() + size_t(y) * f.stride + 3 * x, 3) != 0;
            if (differs)
                ++(inside.PtInRect(CPoint(x, y)) ? *in : *out);
        }
}

} // namespace

TEST(RecordingPictures, GdiPlusBitmapsInAndOut)
{
    TempFolder temp;
    const CString path = temp.File("bitmaps.trc");
    CQorEncoder encoder;
    encoder.m_tempFolder = temp.Folder();
    ASSERT_EQ(0, encoder.Open(MakeInfo(path, kW, kH, 10)));
    // A null bitmap is refused without counting a frame, and the writer stays usable for the real
    // one below.
    EXPECT_EQ(-1, encoder.AddFrameFromBitmap(nullptr));
    EXPECT_EQ(0, encoder.FrameCount());

    // Transparent pixels (the untouched zeroed ARGB bitmap) become black.
    Gdiplus::Bitmap bitmap(kW, kH, PixelFormat32bppARGB);
    for (int y = 10; y < 20; ++y)
        for (int x = 5; x < 45; ++x)
            bitmap.SetPixel(x, y, Gdiplus::Color(255, 200, 100, 50));
    ASSERT_EQ(0, encoder.AddFrameFromBitmap(&bitmap));
    encoder.Close();

    // The loops above cover columns 5 to 44 and rows 10 to 19, hence 40 x 10 at (5, 10); the red,
    // green, blue of 200, 100, 50 is given here as 50, 100, 200.
    Frame expected(kW, kH);
    expected.FillRect(5, 10, 40, 10, 50, 100, 200);
    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.m_tempFolder = temp.Folder();
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    // With 1 as second argument the first is a frame index; with 0 it would be a time in
    // milliseconds.
    ASSERT_EQ(0, decoder.Seek(0, 1));
    Gdiplus::Bitmap* out = nullptr;
    ASSERT_EQ(0, decoder.DecodeFrame(out));
    // The caller owns the decoded bitmap. It is wrapped before the next ASSERT, which returns from
    // the test when it fails and would otherwise leak it.
    std::unique_ptr<Gdiplus::Bitmap> owned(out);
    ASSERT_EQ(UINT(kW), owned->GetWidth());
    Gdiplus::BitmapData data{};
    const Gdiplus::Rect all(0, 0, kW, kH);
    // LockBits delivers 24-bit rows whatever format the bitmap has. Stride may differ from the
    // frame's, so rows are compared one by one, 3 * kW bytes each.
    ASSERT_EQ(Gdiplus::Ok, owned->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &data));
    for (int y = 0; y < kH; ++y)
        ASSERT_EQ(0, std::memcmp(static_cast<uint8_t*>(data.Scan0) + y * data.Stride,
                                 expected.bits.data() + size_t(y) * expected.stride, 3 * kW))
            << "row " << y;
    owned->UnlockBits(&data);

    // Past the end (nothing open): no picture.
    EXPECT_EQ(-1, decoder.Seek(1, 1));
    // Starts as a live pointer so that the null set by the failing DecodeFrame can be seen; owned
    // still holds the bitmap, so nothing leaks.
    Gdiplus::Bitmap* none = owned.get();
    decoder.Close();
    EXPECT_EQ(-1, decoder.DecodeFrame(none));
    EXPECT_EQ(nullptr, none);
}

TEST(RecordingPictures, ImageTablePicturesRoundTripAsBitmaps)
{
    TempFolder temp;
    // Three different channel values, so that a swap of red and blue on the way through PNG would
    // show.
    const QorPictureBytes png = SolidPng(temp.Folder(), 10, 20, 250);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(0x89, png[0]);
    EXPECT_EQ('P', png[1]);
    HBITMAP back = QorPictureToHBitmap(png);
    ASSERT_NE(nullptr, back);
    Gdiplus::Bitmap check(back, nullptr);
    Gdiplus::Color c;
    check.GetPixel(3, 3, &c);
    EXPECT_EQ(250, c.GetR());
    EXPECT_EQ(20, c.GetG());
    EXPECT_EQ(10, c.GetB());
    DeleteObject(back);
    EXPECT_EQ(nullptr, QorPictureToHBitmap(QorPictureBytes{1, 2, 3}));
    EXPECT_EQ(nullptr, QorPictureToHBitmap(QorPictureBytes{}));
}

TEST(RecordingOverlays, CursorAndMarkerPicturesAreDrawnOverTheFrame)
{
    TempFolder temp;
    const CString path = temp.File("cursor.trc");
    QorRecordInfo info = MakeInfo(path, kW, kH, 10);
    info.cursorSwitch = 1;
    info.markerSwitch = 1;
    CQorEncoder encoder;
    encoder.m_tempFolder = temp.Folder();
    encoder.m_cursorPictures = {SolidPng(temp.Folder(), 0, 0, 255)};
    encoder.m_markerPictures = {SolidPng(temp.Folder(), 0, 255, 0)};
    ASSERT_EQ(0, encoder.Open(info));
    const Frame grey = Flat(128, 128, 128);
    QorFrameCursor cursor;
    cursor.SetPictureIndex(0);
    cursor.SetX(125); // thousandths: pixel 10
    cursor.SetY(250); // pixel 15
    // Applies to the frame added next, so it comes before AddFramePixels. The second argument is
    // the index of the marker picture, here the green one.
    encoder.SetNextFrameCursor(cursor, 0);
    ASSERT_EQ(0, encoder.AddFramePixels(grey.bits.data(), int(grey.bits.size())));
    // Index -1 means no cursor picture; the second frame must be given this explicitly, together
    // with kQorNoMarker.
    cursor.SetPictureIndex(-1);
    encoder.SetNextFrameCursor(cursor, kQorNoMarker);
    ASSERT_EQ(0, encoder.AddFramePixels(grey.bits.data(), int(grey.bits.size())));
    encoder.Close();

    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.m_tempFolder = temp.Folder();
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    QorFramePicture picture;
    // No Seek is needed here: after Open the decoder stands on the first frame.
    ASSERT_EQ(0, decoder.DecodeFrame(picture));
    int in = 0, out = 0;
    // The rectangle is the cursor's alone: 125 thousandths of 80 is 10, 250 thousandths of 60 is
    // 15, and the picture adds 6 each way. The marker's pixels are counted as outside.
    CountChanges(picture, grey, CRect(10, 15, 16, 21), &in, &out);
    EXPECT_TRUE(IsColour(PixelOf(picture, 12, 17), 0, 0, 255));
    // The marker sits with its corner at the centre.
    EXPECT_TRUE(IsColour(PixelOf(picture, kW / 2 + 2, kH / 2 + 2), 0, 255, 0));
    // The two pictures do not overlap, the marker starting at (40, 30), so the exact sum of 72
    // also shows that nothing else was drawn.
    EXPECT_EQ(36 + 36, in + out);

    // No cursor picture and marker 255: the frame as recorded.
    ASSERT_EQ(0, decoder.Seek(1, 1));
    ASSERT_EQ(0, decoder.DecodeFrame(picture));
    EXPECT_EQ(grey.bits, picture.bits);
}

TEST(RecordingOverlays, UserInfoTextIsDrawnInsideItsRectangleOnly)
{
    TempFolder temp;
    const CString path = temp.File("text.trc");
    const CString ini = temp.File("settings.ini");
    const char* section = "UserInfoEdit";
    WritePrivateProfileStringA(section, "xianshiwenzi", "1", ini);
    WritePrivateProfileStringA(section, "Xzuobiao1", "8", ini); // pixels of the 80 x 60 output
    WritePrivateProfileStringA(section, "Yzuobiao1", "6", ini);
    WritePrivateProfileStringA(section, "shuipingjuli", "40", ini);
    WritePrivateProfileStringA(section, "chuizhijuli", "30", ini);
    WritePrivateProfileStringA(section, "xianshineirong", "WMW", ini);
    WritePrivateProfileStringA(section, "ZiTiyanse", "255", ini);
    CQorEncoder encoder;
    encoder.m_tempFolder = temp.Folder();
    // Only the writer is given the settings file. The reader below finds the text settings in the
    // recording itself.
    encoder.m_settingsPath = ini;
    ASSERT_EQ(0, encoder.Open(MakeInfo(path, kW, kH, 10)));
    const Frame grey = Flat(128, 128, 128);
    ASSERT_EQ(0, encoder.AddFramePixels(grey.bits.data(), int(grey.bits.size())));
    encoder.Close();

    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.m_tempFolder = temp.Folder();
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    EXPECT_EQ(1, decoder.m_userInfo.ShowText());
    QorFramePicture picture;
    ASSERT_EQ(0, decoder.DecodeFrame(picture));
    int in = 0, out = 0;
    // Position 8, 6 and extent 40, 30 from the settings give the edges 8, 6, 48, 36.
    CountChanges(picture, grey, CRect(8, 6, 48, 36), &in, &out);
    // A loose lower bound, because the number of pixels covered depends on the font; outside the
    // rectangle the count has to be exactly 0.
    EXPECT_GT(in, 20);
    EXPECT_EQ(0, out);
}

TEST(RecordingOverlays, CaptureTimeCaptionFollowsItsBlock)
{
    QorTimeCaption caption;
    caption.SetRect(0, 0, 100, 50); // the top half
    caption.SetColor(RGB(255, 0, 0));
    const Frame grey = Flat(128, 128, 128);
    // The picture is put together by hand from a copy of the grey frame, which stays unchanged as
    // the reference.
    QorFramePicture picture;
    picture.width = kW;
    picture.height = kH;
    picture.stride = grey.stride;
    picture.bits = grey.bits;

    // A capture time of 0 means there is none to show, so the picture must stay as it was even
    // though the caption has a rectangle and a colour.
    DrawQorCaptureTime(picture, 0, caption);
    EXPECT_EQ(grey.bits, picture.bits);
    DrawQorCaptureTime(picture, 1000000000, caption);
    int in = 0, out = 0;
    // The caption's 100 by 50 per cent of 80 x 60 is 80 x 30 pixels.
    CountChanges(picture, grey, CRect(0, 0, kW, kH / 2), &in, &out);
    EXPECT_GT(in, 10);
    EXPECT_EQ(0, out);
}

// The caption rectangle comes from the file in per cent of the frame: one
// reaching outside the frame is drawn as the part inside it.
TEST(RecordingOverlays, CaptureTimeCaptionIsHeldToTheFrame)
{
    const Frame grey = Flat(128, 128, 128);
    // Each call starts from a fresh grey picture and uses the same time and colour, so two results
    // can differ only through the rectangle.
    const auto captioned = [&](int32_t left, int32_t top, int32_t width, int32_t height) {
        QorTimeCaption caption;
        caption.SetRect(left, top, width, height);
        caption.SetColor(RGB(255, 0, 0));
        QorFramePicture picture;
        picture.width = kW;
        picture.height = kH;
        picture.stride = grey.stride;
        picture.bits = grey.bits;
        DrawQorCaptureTime(picture, 1000000000, caption);
        return picture.bits;
    };
    const Bytes whole = captioned(0, 0, 100, 100);
    // Makes sure that the full-size caption draws something; otherwise the equalities below would
    // hold for blank pictures too.
    ASSERT_NE(grey.bits, whole);
    EXPECT_EQ(whole, captioned(-50, -50, 100, 100));
    // The corner is brought to 0 before the size is applied: INT32_MIN + INT32_MAX is -1, so
    // adding first would put the right edge before the frame and leave nothing to draw.
    EXPECT_EQ(whole, captioned(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    EXPECT_EQ(whole, captioned(0, 0, 1000000, 100000));
    // From a top of 50 per cent only 50 remain, so the huge height acts as 50. The sum 50 +
    // INT32_MAX would not fit in 32 bits.
    EXPECT_EQ(captioned(0, 50, 100, 50), captioned(0, 50, INT32_MAX, INT32_MAX));
    // Wholly outside or empty: nothing shows.
    EXPECT_EQ(grey.bits, captioned(100, 100, 50, 50));
    // A width of 0 stays empty and is not widened to the frame.
    EXPECT_EQ(grey.bits, captioned(100, 0, 0, 100));
    EXPECT_EQ(grey.bits, captioned(INT32_MAX, 0, INT32_MAX, 100));
}

TEST(RecordingSurvey, SurveyListTravelsInPlaceOfTheCaptionBlock)
{
    TempFolder temp;
    const CString path = temp.File("survey.trc");
    std::vector<QuizItem> list(1);
    list[0].name = "Survey";
    list[0].feedback = "Thanks";
    QuizQuestionItem question;
    question.text = "Which?";
    question.answers.emplace_back();
    question.answers[0].text = "This";
    list[0].questions.push_back(question);

    CQorEncoder encoder;
    encoder.m_tempFolder = temp.Folder();
    encoder.m_surveyList = list;
    ASSERT_EQ(0, encoder.Open(MakeInfo(path, kW, kH, 10)));
    const Frame grey = Flat(1, 2, 3);
    ASSERT_EQ(0, encoder.AddFramePixels(grey.bits.data(), int(grey.bits.size())));
    encoder.Close();

    const Bytes file = ReadBytes(path);
    const std::vector<uint8_t> survey = SerializeSurveyList(list);
    // Has to stop the test when it fails: the comparison below steps back from the end of the file
    // by the survey's size.
    ASSERT_GT(file.size(), survey.size());
    // The file header holds the byte length of the survey block at this offset.
    EXPECT_EQ(int32_t(survey.size()), I32At(file, 4 + 788));
    // The survey block is the last thing in the file, stored exactly as SerializeSurveyList gives
    // it.
    EXPECT_TRUE(std::equal(survey.begin(), survey.end(), file.end() - survey.size()));

    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.m_tempFolder = temp.Folder();
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    ASSERT_EQ(1u, decoder.m_surveyList.size());
    EXPECT_EQ(CString("Survey"), decoder.m_surveyList[0].name);
    ASSERT_EQ(1u, decoder.m_surveyList[0].questions.size());
    EXPECT_EQ(CString("This"), decoder.m_surveyList[0].questions[0].answers[0].text);
    QorFramePicture picture;
    ASSERT_EQ(0, decoder.DecodeFrame(picture));
    // The survey's bytes are not taken for a caption: nothing is drawn over the frame.
    EXPECT_EQ(grey.bits, picture.bits);
}

TEST(RecordingEvent, NamedAutoResetEventIsSharedByName)
{
    HANDLE event = OpenQorRecordEvent();
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(event, OpenQorRecordEvent());
    // The name has to be the one the module uses. Under another name this call would create a new
    // event, signalled from the start, and the first wait below would succeed.
    HANDLE other = CreateEventA(nullptr, TRUE, TRUE, "QorRecord"); // flags of an existing event are kept
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(other, 0)); // initially not signalled
    // Set through one handle and waited for through the other, which shows that both stand for one
    // event. The successful wait resets it, so the next one times out. All waits have a timeout of
    // 0 and cannot block.
    SetEvent(other);
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(event, 0));
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(event, 0)); // auto-reset
    CloseHandle(other);
    CloseQorRecordEvent();
}

TEST(RecordingSideFiles, FrameDataCopiedToSideFilesAndStreamsForgotten)
{
    TempFolder temp;
    const CString path = temp.File("side.trc");
    Frame first = Flat(9, 8, 7);
    first.FillNoise(4);
    WriteRecording(path, {first, Flat(1, 2, 3)}, 10, temp.Folder());
    QorPictureBytes data;
    ASSERT_EQ(1, ReadQorFrameData(path, 0, data, nullptr, nullptr));
    ASSERT_FALSE(data.empty());

    const CString side = temp.File("frame.dat");
    // 100 bytes longer than the frame data, so that any old tail left behind would make the
    // comparison fail.
    WriteBytes(side, Bytes(data.size() + 100, 0xEE)); // replaced, not overwritten in place
    ASSERT_EQ(1, CopyQorFrameDataToFile(path, 0, side, nullptr, nullptr));
    EXPECT_EQ(data, ReadBytes(side));
    std::vector<int32_t> table;
    ASSERT_EQ(1, ReadQorFrameOffsetTable(path, table));
    // Table entries count from kQorFrameDataPosition. The frame's data length is stored 9 bytes
    // into its record, with the data behind it, and that is the position this function expects.
    ASSERT_EQ(1, CopyQorCompressedFrameToFile(path, kQorFrameDataPosition + table[0] + 9, FALSE, FALSE, side,
                                              nullptr, nullptr));
    EXPECT_EQ(data, ReadBytes(side));
    // The recording has frames 0 and 1, so index 2 is the first one past the end.
    EXPECT_EQ(0, CopyQorFrameDataToFile(path, 2, side, nullptr, nullptr));
    // Two bytes before the end there is no room for a four-byte length, so the copy is refused.
    EXPECT_EQ(0, CopyQorCompressedFrameToFile(path, int64_t(ReadBytes(path).size()) - 2, FALSE, FALSE, side, nullptr,
                                              nullptr));

    CQorFileData streams;
    ASSERT_EQ(1, streams.LoadStreams(path));
    EXPECT_EQ(1u, streams.m_videoHeaders.size());
    EXPECT_EQ(1, streams.Close());
    EXPECT_TRUE(streams.m_videoHeaders.empty());
    EXPECT_TRUE(streams.m_audioHeaders.empty());
}

namespace {

// A white 64 x 64 canvas of 24-bit rows on a memory device context.
class Canvas {
public:
    static constexpr int kSize = 64;
    Canvas()
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kSize;
        // A negative height makes the rows run from the top down. At 64 pixels a row is 192 bytes,
        // a multiple of four, so kSize * kSize * 3 is the whole buffer.
        info.bmiHeader.biHeight = -kSize;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_dc = CreateCompatibleDC(nullptr);
        m_old = SelectObject(m_dc, m_bitmap);
        std::memset(m_bits, 0xFF, kSize * kSize * 3);
    }
    ~Canvas()
    {
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    HDC Dc() const { return m_dc; }
    Bytes Pixels() const
    {
        // Returns a copy, so the pixels can still be used after the canvas is gone, as with the
        // temporary Canvas() in the test below.
        return Bytes(static_cast<uint8_t*>(m_bits), static_cast<uint8_t*>(m_bits) + kSize * kSize * 3);
    }

private:
    HBITMAP m_bitmap = nullptr;
    void* m_bits = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_old = nullptr;
};

} // namespace

// The cursor's highlight and its click marks are shapes of the shape table,
// painted in their colour into the cursor's rectangle.
TEST(RecordingOverlays, CursorHighlightAndClickMarksAreShapesOfTheTable)
{
    QorVideoHeader video;
    video.SetCursorDataFlag(1);
    QorFrameCursor cursor;
    cursor.SetPictureIndex(-1);
    cursor.SetX(250); // 16 of 64 pixels
    cursor.SetY(125); // 8
    const CRect box(16, 8, 16 + 30, 8 + 24);
    // Click 0 tries the shape as highlight, 1 as the left button's mark and 2 as the right
    // button's.
    const struct {
        int shape;
        int click;
    } cases[] = {{1, 0}, {4, 0}, {9, 0}, {12, 0}, {17, 0}, {4, 1}, {13, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << ", click " << c.click);
        QorCursorStyle style;
        style.SetKey(0);
        style.SetWidth(box.Width());
        style.SetHeight(box.Height());
        // The highlight is set only without a click, so that in the click cases the mark is the
        // one shape expected on the canvas.
        if (c.click == 0) {
            style.SetHighlightShape(c.shape);
            style.SetHighlightColor(RGB(200, 0, 0));
        }
        // Shape 0 stands for no mark. Only the button under test gets a shape, so drawing the
        // other button's mark would not match the expected canvas.
        style.SetLeftClickShape(c.click == 1 ? c.shape : 0);
        style.SetLeftClickColor(RGB(200, 0, 0));
        style.SetRightClickShape(c.click == 2 ? c.shape : 0);
        style.SetRightClickColor(RGB(200, 0, 0));
        cursor.SetClickState(c.click);

        Canvas drawn;
        // User text, picture lists and marker are all empty or absent, which leaves the cursor's
        // shape as the only thing to draw.
        DrawUserInfoText(drawn.Dc(), CRect(0, 0, Canvas::kSize, Canvas::kSize), QorUserInfo(), QorPictureBytes(),
                         video, QorPictureList(), style, nullptr, cursor, QorPictureList(), kQorNoMarker);
        Canvas expected;
        // DrawShape takes a pointer to the rectangle; a copy keeps box intact for the remaining
        // cases.
        CRect shapeBox = box;
        DrawShape(CDC::FromHandle(expected.Dc()), RGB(200, 0, 0), RGB(200, 0, 0), c.shape, &shapeBox);
        EXPECT_EQ(expected.Pixels(), drawn.Pixels());
        // Guards against two blank canvases comparing equal.
        EXPECT_NE(Canvas().Pixels(), drawn.Pixels());
    }
}

// A saved frame is the frame as recorded: no overlay text, cursor or marker.
TEST(RecordingSurgery, SavedFrameCarriesNoOverlay)
{
    TempFolder temp;
    const CString path = temp.File("overlaid.trc");
    const CString ini = temp.File("settings.ini");
    WritePrivateProfileStringA("UserInfoEdit", "xianshiwenzi", "1", ini);
    WritePrivateProfileStringA("UserInfoEdit", "shuipingjuli", "60", ini);
    WritePrivateProfileStringA("UserInfoEdit", "chuizhijuli", "40", ini);
    WritePrivateProfileStringA("UserInfoEdit", "xianshineirong", "WMW", ini);
    QorRecordInfo info = MakeInfo(path, kW, kH, 10);
    info.cursorSwitch = 1;
    info.markerSwitch = 1;
    CQorEncoder encoder;
    encoder.m_tempFolder = temp.Folder();
    encoder.m_settingsPath = ini;
    encoder.m_cursorPictures = {SolidPng(temp.Folder(), 0, 0, 255)};
    encoder.m_markerPictures = {SolidPng(temp.Folder(), 0, 255, 0)};
    ASSERT_EQ(0, encoder.Open(info));
    const Frame grey = Flat(128, 128, 128);
    QorFrameCursor cursor;
    cursor.SetPictureIndex(0);
    // 500 thousandths put the cursor at the centre, where the marker's corner lies too. They may
    // cover each other, since the test only asks whether the shown picture differs at all.
    cursor.SetX(500);
    cursor.SetY(500);
    encoder.SetNextFrameCursor(cursor, 0);
    ASSERT_EQ(0, encoder.AddFramePixels(grey.bits.data(), int(grey.bits.size())));
    encoder.Close();

    // The player's picture has the overlays...
    CQorDecoder decoder;
    decoder.m_path = path;
    decoder.m_tempFolder = temp.Folder();
    decoder.Reset();
    ASSERT_EQ(1, decoder.Open());
    QorFramePicture shown;
    ASSERT_EQ(0, decoder.DecodeFrame(shown));
    // Without a visible overlay here, the comparison of the saved frame would prove nothing.
    ASSERT_NE(grey.bits, shown.bits);
    // ...the saved frame has none.
    const CString bmp = temp.File("frame.bmp");
    ASSERT_EQ(1, SaveQorFrameImage(path, 0, bmp));
    const Bytes file = ReadBytes(bmp);
    // 54 bytes are the 14-byte bitmap file header and the 40-byte info header; the rest is bare
    // 24-bit rows.
    ASSERT_EQ(size_t(54) + grey.bits.size(), file.size());
    // The image file stores its rows from the bottom up: the frame's row 0 is the last one, at 54
    // + 59 * 240 = 14214.
    for (int y = 0; y < kH; ++y)
        ASSERT_TRUE(std::equal(grey.bits.begin() + size_t(y) * grey.stride, grey.bits.begin() + size_t(y + 1) * grey.stride,
                               file.begin() + 54 + size_t(kH - 1 - y) * grey.stride))
            << "row " << y;
}
