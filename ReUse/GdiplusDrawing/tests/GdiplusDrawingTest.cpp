/*
 * Checks the GDI+ picture helpers on real files in a temporary folder: encoder lookup by MIME
 * text, saving, converting, loading, resizing and the save dialog. The fixture starts GDI+ before
 * a test body and shuts it down after it, so pictures made in a test must be gone when its body
 * ends. Results are judged by a second route where possible, such as reading pixels back or asking
 * the identify program for the format. Several failing calls are also checked for leaving no file
 * behind.
 */
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include "Platform/GdiPlus/tests/TestSupport.h"
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"

#include <fstream>

using namespace Gdiplus;
using namespace gdiplus_test;

namespace {

// GoogleTest builds a new fixture object for each test, so the token and the folder are not shared
// and file names may repeat between tests. The token from SetUp must reach TearDown unchanged.
class GdiplusDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        ASSERT_EQ(Ok, GdiplusStartup(&m_token, &input, nullptr));
    }
    void TearDown() override { GdiplusShutdown(m_token); }

    // A picture file of w x h saved as PNG.
    std::string WritePicture(int w, int h)
    {
        // The name is fixed, so a second call in the same test replaces the first picture.
        std::string path = m_folder.File("source.png");
        auto picture = TestPicture(w, h, PixelFormat24bppRGB, false);
        CLSID png = EncoderFor(u"image/png");
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns a string.
        EXPECT_EQ(Ok, picture->Save(Wide(path).c_str(), &png, nullptr));
        return path;
    }

    TempFolder m_folder;
    ULONG_PTR m_token = 0;
};

// The texts are writable arrays because the char* form changes its argument. Only the case
// changes: "image/jpg" finds the JPEG encoder but is not rewritten to "image/jpeg".
TEST_F(GdiplusDrawing, MimeTextsAreLowerCasedInPlaceAndJpgMeansJpeg)
{
    CLSID jpeg = EncoderFor(u"image/jpeg"), png = EncoderFor(u"image/png");
    char upperJpg[] = "image/JPG";
    CLSID found = GetEncoderClsid(upperJpg);
    EXPECT_EQ(0, std::memcmp(&found, &jpeg, sizeof(CLSID)));
    EXPECT_STREQ("image/jpg", upperJpg);
    char jpg[] = "image/jpg";
    found = GetEncoderClsid(jpg);
    EXPECT_EQ(0, std::memcmp(&found, &jpeg, sizeof(CLSID)));
    EXPECT_STREQ("image/jpg", jpg);
    char upperPng[] = "IMAGE/PNG";
    found = GetEncoderClsid(upperPng);
    EXPECT_EQ(0, std::memcmp(&found, &png, sizeof(CLSID)));
    EXPECT_STREQ("image/png", upperPng);
    // A constant text is read through a copy.
    found = GetEncoderClsid(static_cast<const char*>("IMAGE/Gif"));
    CLSID gif = EncoderFor(u"image/gif");
    EXPECT_EQ(0, std::memcmp(&found, &gif, sizeof(CLSID)));
    // No encoder: the null class id.
    found = GetEncoderClsid(static_cast<const char*>("image/exif"));
    const CLSID none{};
    EXPECT_EQ(0, std::memcmp(&found, &none, sizeof(CLSID)));
}

// Unlike the char forms, the wide form neither ignores case nor accepts variants: "image/JPEG"
// gives -1, and clsid still equals the zeros it started with. On success the return value is the
// encoder's position in the list, so 0 is a success and must not be tested as false.
TEST_F(GdiplusDrawing, WideLookupIsExactAndGivesTheListIndex)
{
    CLSID clsid{};
    const CLSID none{};
    EXPECT_EQ(-1, GetEncoderClsid(u"image/JPEG", &clsid));
    EXPECT_EQ(0, std::memcmp(&clsid, &none, sizeof(CLSID)));
    EXPECT_EQ(0, GetEncoderClsid(u"image/bmp", &clsid));
    EXPECT_EQ(1, GetEncoderClsid(u"image/jpeg", &clsid));
    EXPECT_EQ(4, GetEncoderClsid(u"image/png", &clsid));
    CLSID png = EncoderFor(u"image/png");
    EXPECT_EQ(0, std::memcmp(&clsid, &png, sizeof(CLSID)));
}

// The MIME text alone chooses the encoder; the file name is used as given.
TEST_F(GdiplusDrawing, SaveImageFileWritesEveryFormatAndReportsFailures)
{
    auto picture = TestPicture(30, 20, PixelFormat32bppARGB, false);
    struct Case {
        const char* mime;
        const char* name;
        const char* identified;
    } cases[] = {{"image/bmp", "a.bmp", "BMP"},  {"image/png", "a.png", "PNG"},   {"image/jpg", "a.jpg", "JPEG"},
                 {"IMAGE/GIF", "a.gif", "GIF"}, {"image/tiff", "a.tif", "TIFF"}};
    for (const Case& c : cases) {
        std::string path = m_folder.File(c.name);
        EXPECT_TRUE(SaveImageFile(picture.get(), c.mime, CString(path.c_str()))) << c.mime;
        // An outside program reads the file, so the format is taken from the content and not from
        // the extension. A PNG case must print "PNG 30 20".
        EXPECT_EQ(std::string(c.identified) + " 30 20", RunProgram({"identify", "-format", "%m %w %h", path}));
    }
    // Nothing written: no encoder, no image, no folder.
    EXPECT_FALSE(SaveImageFile(picture.get(), "image/exif", CString(m_folder.File("b.exif").c_str())));
    EXPECT_FALSE(FileExists(m_folder.File("b.exif")));
    EXPECT_FALSE(SaveImageFile(nullptr, "image/png", CString(m_folder.File("c.png").c_str())));
    EXPECT_FALSE(FileExists(m_folder.File("c.png")));
    // Here the encoder exists but the folder "none" does not, so the failure comes from writing
    // the file.
    EXPECT_FALSE(SaveImageFile(picture.get(), "image/png", CString(m_folder.File("none/d.png").c_str())));
    // The writable form lowers the caller's text here too, as the direct lookup does.
    char mutableMime[] = "Image/Png";
    EXPECT_TRUE(SaveImageFile(picture.get(), mutableMime, CString(m_folder.File("e.png").c_str())));
    EXPECT_STREQ("image/png", mutableMime);
}

// With 0 x 0 or -1 x -1 the whole picture is written. Otherwise the crop is the bottom right
// corner: 100 x 50 out of 640 x 480 starts at x = 640 - 100 = 540 and y = 480 - 50 = 430. A zero
// in one direction only, or a width beyond the picture's, fails without writing a file.
TEST_F(GdiplusDrawing, ConvertImageFileAppliesTheCropRule)
{
    std::string source = WritePicture(640, 480);
    std::unique_ptr<Bitmap> original(Bitmap::FromFile(Wide(source).c_str()));
    struct Case {
        int cropWidth, cropHeight;
        bool written;
        int x, y, w, h; // the part that must be written
    } cases[] = {{0, 0, true, 0, 0, 640, 480},       {-1, -1, true, 0, 0, 640, 480},
                 {100, 50, true, 540, 430, 100, 50}, {0, 50, false, 0, 0, 0, 0},
                 {700, 50, false, 0, 0, 0, 0},       {640, 480, true, 0, 0, 640, 480}};
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets its own file name, so a file left by an earlier case cannot satisfy or
        // spoil the existence check.
        std::string target = m_folder.File("converted" + std::to_string(index++) + ".bmp");
        EXPECT_EQ(c.written ? TRUE : FALSE,
                  ConvertImageFile(source.c_str(), target.c_str(), "image/bmp", c.cropWidth, c.cropHeight))
            << c.cropWidth << "x" << c.cropHeight;
        EXPECT_EQ(c.written, FileExists(target));
        if (!c.written)
            continue;
        Bitmap converted(Wide(target).c_str());
        ASSERT_EQ(UINT(c.w), converted.GetWidth());
        ASSERT_EQ(UINT(c.h), converted.GetHeight());
        // Samples every 7th row and every 11th column to keep the test quick. The colours must
        // match exactly, which is possible because both PNG and BMP are lossless here.
        for (int y = 0; y < c.h; y += 7)
            for (int x = 0; x < c.w; x += 11)
                ASSERT_EQ(PixelAt(*original, c.x + x, c.y + y), PixelAt(converted, x, y));
    }
    char upper[] = "IMAGE/JPG";
    EXPECT_TRUE(ConvertImageFile(source.c_str(), m_folder.File("c.jpg").c_str(), upper, -1, -1));
    EXPECT_STREQ("image/jpg", upper);
    EXPECT_FALSE(ConvertImageFile(m_folder.File("missing.png").c_str(), m_folder.File("m.png").c_str(), "image/png",
                                  0, 0));
    EXPECT_FALSE(FileExists(m_folder.File("m.png")));
    // The source is readable this time; the conversion fails because there is no encoder for the
    // type.
    EXPECT_FALSE(ConvertImageFile(source.c_str(), m_folder.File("x.exif").c_str(), "image/exif", 0, 0));
}

// The bitmap is white with a blue 10 x 10 block in its bottom right corner, the part a 10 x 10
// crop must pick, so a crop taken from anywhere else would show white.
TEST_F(GdiplusDrawing, SaveHBitmapAsImageSavesTheBitmapsPixels)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 40;
    // A positive height means the rows are stored bottom up. Drawing coordinates still count from
    // the top, so the rectangle named corner really is the bottom right.
    info.bmiHeader.biHeight = 30;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(nullptr, bitmap);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 40, 30}, corner{30, 20, 40, 30};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255)), blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &all, white);
    FillRect(dc, &corner, blue);
    // The bitmap must leave the device context before it is handed to GDI+, which must not be
    // given a bitmap that is still selected, and before the context is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(white);
    DeleteObject(blue);

    HPALETTE palette = nullptr;
    std::string whole = m_folder.File("whole.png"), part = m_folder.File("part.png");
    EXPECT_TRUE(SaveHBitmapAsImage(bitmap, palette, whole.c_str(), "image/png", 0, 0));
    EXPECT_TRUE(SaveHBitmapAsImage(bitmap, palette, part.c_str(), "image/png", 10, 10));
    Bitmap wholeBack(Wide(whole).c_str()), partBack(Wide(part).c_str());
    EXPECT_EQ(40u, wholeBack.GetWidth());
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(wholeBack, 0, 0));
    // 35, 25 lies inside the blue block, which covers 30 to 39 across and 20 to 29 down.
    EXPECT_EQ(0xFF0000FFu, PixelAt(wholeBack, 35, 25));
    EXPECT_EQ(10u, partBack.GetWidth());
    // Pixels 0, 0 and 9, 9 of the part are 30, 20 and 39, 29 of the whole: the two opposite
    // corners of the blue block.
    EXPECT_EQ(0xFF0000FFu, PixelAt(partBack, 0, 0));
    EXPECT_EQ(0xFF0000FFu, PixelAt(partBack, 9, 9));
    // This form takes a class id directly, with no MIME lookup; an id that names no encoder must
    // fail without creating the file.
    EXPECT_FALSE(SaveHBitmapAsImage(bitmap, palette, m_folder.File("none.png").c_str(), CLSID{}, 0, 0));
    EXPECT_FALSE(FileExists(m_folder.File("none.png")));
    HBITMAP noBitmap = nullptr;
    EXPECT_FALSE(SaveHBitmapAsImage(noBitmap, palette, m_folder.File("null.png").c_str(), "image/png", 0, 0));
    // Saving does not take the bitmap over: it is used for several saves and remains the caller's
    // to delete.
    DeleteObject(bitmap);
}

// A missing file still gives an Image object, so a null check does not detect the failure. Callers
// have to look at the status, or at the width, which is then 0, and must delete the object in
// either case.
TEST_F(GdiplusDrawing, LoadImageFileReportsFailureThroughStatusAndSize)
{
    std::unique_ptr<Image> missing(LoadImageFile(CString(m_folder.File("missing.png").c_str())));
    ASSERT_NE(nullptr, missing);
    EXPECT_NE(Ok, missing->GetLastStatus());
    EXPECT_EQ(0u, missing->GetWidth());
    std::string source = WritePicture(12, 8);
    std::unique_ptr<Image> loaded(LoadImageFile(CString(source.c_str())));
    ASSERT_EQ(Ok, loaded->GetLastStatus());
    EXPECT_EQ(12u, loaded->GetWidth());
}

TEST_F(GdiplusDrawing, LoadImageFromMemoryReadsTheBytes)
{
    std::string source = WritePicture(12, 8);
    std::vector<BYTE> bytes(std::filesystem::file_size(source));
    FILE* file = std::fopen(source.c_str(), "rb");
    // The byte count is checked so that a short read fails here and not later as a picture that
    // cannot be decoded.
    ASSERT_EQ(bytes.size(), std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    std::unique_ptr<Image> image(LoadImageFromMemory(bytes.data(), bytes.size()));
    ASSERT_NE(nullptr, image);
    ASSERT_EQ(Ok, image->GetLastStatus());
    std::unique_ptr<Bitmap> fromFile(Bitmap::FromFile(Wide(source).c_str()));
    // The same file loaded by GDI+ itself is the yardstick, compared pixel by pixel.
    EXPECT_EQ("", FirstDifference(*fromFile, *static_cast<Bitmap*>(image.get())));
    // Three bytes that are no picture behave like a missing file: an object comes back, and only
    // its status tells of the failure.
    std::unique_ptr<Image> garbage(LoadImageFromMemory("abc", 3));
    ASSERT_NE(nullptr, garbage);
    EXPECT_NE(Ok, garbage->GetLastStatus());
}

// Each result is a new image that the caller deletes; the source stays with its owner and is used
// again for the next size.
TEST_F(GdiplusDrawing, ResizeImageMakesANewPictureOfTheSize)
{
    auto source = TestPicture(64, 32, PixelFormat24bppRGB, false);
    Image* resized = nullptr;
    ResizeImage(source.get(), 16, 8, &resized);
    ASSERT_NE(nullptr, resized);
    EXPECT_EQ(16u, resized->GetWidth());
    EXPECT_EQ(8u, resized->GetHeight());
    EXPECT_EQ(0xFF282828u, PixelAt(*static_cast<Bitmap*>(resized), 1, 0)); // the flat corner
    delete resized;

    Image* one = nullptr;
    ResizeImage(source.get(), 1, 1, &one);
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(1u, one->GetWidth());
    delete one;

    // The address is a marker and is never followed. It shows that a null source or a zero width
    // leaves the result pointer as it was, so callers should set it to null beforehand if they
    // want to recognise failure.
    Image* kept = reinterpret_cast<Image*>(0x1234);
    ResizeImage(nullptr, 10, 10, &kept);
    EXPECT_EQ(reinterpret_cast<Image*>(0x1234), kept);
    ResizeImage(source.get(), 0, 10, &kept);
    EXPECT_EQ(reinterpret_cast<Image*>(0x1234), kept);
}

// The text after the last dot is put behind "image/" with its case kept, so "a.b.JPG" gives
// "image/JPG". A name without a dot is used whole, which yields a type with no encoder rather than
// an error.
TEST_F(GdiplusDrawing, MimeTypeOfFileNameTakesTheLastExtension)
{
    struct Case {
        const char* name;
        const char* mime;
    } cases[] = {{"C:\\out\\shot.BMP", "image/BMP"},
                 {"a.b.JPG", "image/JPG"},
                 {"pic.Exif", "image/Exif"},
                 {"noextension", "image/noextension"}};
    for (const Case& c : cases)
        EXPECT_STREQ(c.mime, MimeTypeOfFileName(c.name).GetString());
    // Each chosen name then selects its encoder, or none for .Exif.
    CLSID tiff = GetEncoderClsid(static_cast<const char*>(MimeTypeOfFileName("x.TIFF").GetString()));
    CLSID expected = EncoderFor(u"image/tiff");
    EXPECT_EQ(0, std::memcmp(&tiff, &expected, sizeof(CLSID)));
}

} // namespace

// The dialog answers are queued before each call, because ConvertImageFileAs runs the dialog
// itself and returns after it has closed. The selected type supplies the extension for a bare
// name, and the extension of the final name then selects the encoder.
TEST_F(GdiplusDrawing, ConvertImageFileAsSavesInTheTypeOfTheChosenName)
{
    WindowTestDriver driver;
    DialogDriver dialogs{driver};
    const std::string source = WritePicture(40, 30);
    std::string folder = m_folder.File("");
    folder.pop_back();
    struct Case {
        int filter; // index in the dialog's type list
        const char* typed;
        const char* saved; // null: nothing written
        // A std::string with an explicit length, because the TIFF mark "II*\0" contains a zero
        // byte at which a plain C string would end.
        std::string magic;
    } cases[] = {
        {0, "a", "a.BMP", "BM"},
        {1, "b", "b.GIF", "GIF8"},
        {2, "c", "c.JPG", "\xFF\xD8"},
        {3, "d", nullptr, ""}, // ".Exif": no encoder
        {4, "e", "e.PNG", "\x89PNG"},
        {5, "f", "f.TIFF", std::string("II*\0", 4)},
        {0, "g.png", "g.png", "\x89PNG"}, // a name with its own extension keeps it, and its type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The dialog opens in the current folder: type the test folder first.
        dialogs.AnswerDialog(FILEOPENORD)
            .SetText(edt1, folder)
            .Press(IDOK)
            .SelectIndex(cmb1, c.filter)
            .SetText(edt1, c.typed)
            .Press(IDOK);
        // TRUE is expected even for ".Exif", where nothing is written, so the return value does
        // not tell whether a file was made.
        EXPECT_TRUE(ConvertImageFileAs(source.c_str()));
        if (!c.saved)
            continue;
        const std::string path = m_folder.File(c.saved);
        ASSERT_TRUE(FileExists(path));
        Bitmap converted(Wide(path).c_str());
        EXPECT_EQ(40u, converted.GetWidth());
        EXPECT_EQ(30u, converted.GetHeight());
        std::ifstream file(path, std::ios::binary);
        std::string start(4, '\0');
        // Four bytes are read for every format, but only as many as the mark has are compared: two
        // for "BM", four for "GIF8".
        file.read(start.data(), 4);
        if (!c.magic.empty()) {
            EXPECT_EQ(c.magic, start.substr(0, c.magic.size()));
        }
    }
    // Checked after the loop because the loop skips cases that expect no file.
    EXPECT_FALSE(FileExists(m_folder.File("d.Exif")));

    // Cancelled: nothing written, still TRUE.
    dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, folder).Press(IDOK).SetText(edt1, "h").Press(IDCANCEL);
    EXPECT_TRUE(ConvertImageFileAs(source.c_str()));
    EXPECT_FALSE(FileExists(m_folder.File("h.BMP")));
}
