// Bitmaps, icons, cursors and PNG pictures compiled into a module and
// loaded back through the window system's loaders.
#include "tools/rescomp/ResourceScript.h"

#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Window/Cursors.h"
#include "Platform/Window/ResourceLoaders.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

using testfiles::Bytes;
using testfiles::TempFolder;

namespace {

// A 2 x 1 PNG: an opaque red pixel and a half-transparent blue one.
const Bytes kPng = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
                    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f,
                    0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00,
                    0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00, 0x00, 0x00, 0x00, 0x49,
                    0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A 2 x 2 opaque RGB PNG: top row red, green; bottom row blue, grey.
const Bytes kOpaquePng = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
                          0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a,
                          0x73, 0x00, 0x00, 0x00, 0x14, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xc0,
                          0x00, 0xc2, 0x0c, 0xff, 0x0f, 0x1c, 0x38, 0x00, 0x00, 0x1e, 0x74, 0x05, 0x3e, 0xa0, 0x1f, 0xee,
                          0x46, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Low half first, so 0xFF00FF00 becomes the bytes 00 FF 00 FF: blue 0, green 255, red 0, alpha
// 255.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A 32-bit icon image of one colour (BGRA bytes) with its empty mask.
Bytes IconDib(int size, uint32_t argb)
{
    // The mask has one bit per pixel, and each row is rounded up to a multiple of four bytes. Size
    // 16 gives (16 + 31) / 32 = 1 group, or 4 bytes a row.
    size_t maskRow = static_cast<size_t>((size + 31) / 32) * 4;
    // Header, colour pixels, then mask: for size 16 that is 40 + 1024 + 64 = 1128 bytes. The zero
    // fill is what leaves the mask empty.
    Bytes dib(40 + static_cast<size_t>(size) * size * 4 + maskRow * size, 0);
    Put32(dib, 0, 40);
    Put32(dib, 4, size);
    // An icon's header counts the colour rows and the mask rows together, so the height is twice
    // that of the picture.
    Put32(dib, 8, size * 2);
    Put16(dib, 12, 1);
    Put16(dib, 14, 32);
    // Rows are stored bottom-up, but with a single colour their order makes no difference.
    for (int i = 0; i < size * size; ++i)
        Put32(dib, 40 + 4 * i, argb);
    return dib;
}

struct IconImage {
    int width, height;
    // The same two directory fields mean colour planes and bit count in an icon, and the hotspot's
    // x and y in a cursor.
    uint16_t planesOrHotX, bitsOrHotY;
    Bytes data;
};

// Builds a whole .ico or .cur file: a 6-byte header, one 16-byte directory entry per image, then
// the image data in the same order. Space for the directory is set aside first, so the entries can
// be filled in while the data is appended behind them.
Bytes IconFile(bool cursor, const std::vector<IconImage>& images)
{
    Bytes file(6 + 16 * images.size(), 0);
    Put16(file, 2, cursor ? 2 : 1);
    Put16(file, 4, static_cast<uint32_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        size_t e = 6 + 16 * i;
        // Sizes take one byte each here, so they must stay below 256 to be stored as given.
        file[e] = static_cast<uint8_t>(images[i].width);
        file[e + 1] = static_cast<uint8_t>(images[i].height);
        Put16(file, e + 4, images[i].planesOrHotX);
        Put16(file, e + 6, images[i].bitsOrHotY);
        Put32(file, e + 8, static_cast<uint32_t>(images[i].data.size()));
        // The current end of the file is where this image will start, so the offset must be
        // written before the insert. For app.ico the images start at 6 + 2 * 16 = 38 and 38 + 1128
        // = 1166.
        Put32(file, e + 12, static_cast<uint32_t>(file.size()));
        file.insert(file.end(), images[i].data.begin(), images[i].data.end());
    }
    return file;
}

// A 2 x 2 24-bit bottom-up .bmp: bottom row blue, green; top row red, white.
Bytes BmpFile()
{
    // 14 bytes of file header and 40 of bitmap header precede the pixels. A row of two 3-byte
    // pixels is padded from 6 to 8 bytes, making 70 bytes in all.
    Bytes file(54 + 2 * 8, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<uint32_t>(file.size()));
    Put32(file, 10, 54);
    Put32(file, 14, 40);
    Put32(file, 18, 2);
    // A positive height marks the rows as bottom-up.
    Put32(file, 22, 2);
    Put16(file, 26, 1);
    Put16(file, 28, 24);
    // Each pixel is blue, green, red, and the two zeros that end each group of eight are row
    // padding.
    const uint8_t rows[16] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    std::copy(std::begin(rows), std::end(rows), file.begin() + 54);
    return file;
}

// Each test starts from a freshly compiled module holding the same pictures. The source files stay
// in the folder, so the tests can also load them directly and compare the results.
class CompiledPicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two images differ in size, colour and encoding (bitmap data and PNG), so a test can
        // tell which one the loader picked.
        testfiles::WriteBytes(m_folder.File("app.ico"),
                              IconFile(false, {{16, 16, 1, 32, IconDib(16, 0xFF00FF00)}, {2, 1, 1, 32, kPng}}));
        // The hotspot is (1, 2), with unequal parts so that swapped coordinates would show.
        testfiles::WriteBytes(m_folder.File("hand.cur"), IconFile(true, {{4, 4, 1, 2, IconDib(4, 0xFF000000)}}));
        testfiles::WriteBytes(m_folder.File("logo.bmp"), BmpFile());
        testfiles::WriteBytes(m_folder.File("skin.png"), kPng);
        std::filesystem::create_directory(m_folder.Path() / "skin");
        testfiles::WriteBytes(m_folder.File("skin/opaque.png"), kOpaquePng);
        // The temporary stream closes at the end of this statement, so the script is fully written
        // before it is compiled. IDC_HAND has no #define here and ends up as a string name. The
        // four backslashes reach the script as two, an escaped single separator.
        std::ofstream(m_folder.Path() / "pictures.rc") << "#define IDI_APP 300\n"
                                                          "#define IDB_LOGO 400\n"
                                                          "IDI_APP ICON \"app.ico\"\n"
                                                          "IDC_HAND CURSOR \"hand.cur\"\n"
                                                          "IDB_LOGO BITMAP \"logo.bmp\"\n"
                                                          "500 PNG \"skin.png\"\n"
                                                          "600 BITMAP \"skin.png\"\n"
                                                          "601 BITMAP \"skin\\\\opaque.png\"\n";
        res::ResourceFile file;
        std::string error;
        ASSERT_TRUE(rescomp::CompileScript(m_folder.Path() / "pictures.rc", file, error)) << error;
        testfiles::WriteBytes(m_folder.File("pictures.dat"), res::WriteResourceFile(file));
        m_module = LoadLibraryA(m_folder.File("pictures.dat"));
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override
    {
        // One test makes this module the MFC resource source, so that is undone before the module
        // is freed; otherwise the handle would outlive it.
        AfxSetResourceHandle(nullptr);
        FreeLibrary(m_module);
    }

    // The pixels of a loaded bitmap, top row first.
    static std::vector<DWORD> Pixels(HBITMAP bitmap)
    {
        // GetObject fills the whole DIBSECTION only for a bitmap with directly readable bits.
        // Anything else gives an empty list, which fails the caller's comparison.
        DIBSECTION section{};
        if (GetObject(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits)
            return {};
        const auto* bits = static_cast<const DWORD*>(section.dsBm.bmBits);
        // Reads one DWORD per pixel with no gaps between rows, which holds only for 32-bit
        // bitmaps.
        return std::vector<DWORD>(bits, bits + section.dsBm.bmWidth * section.dsBm.bmHeight);
    }

    TempFolder m_folder{"pictures"};
    HMODULE m_module = nullptr;
};

} // namespace

TEST_F(CompiledPicturesTest, BitmapsFromModuleAndFile)
{
    // The file's bottom-up rows come out reversed, red and white first, and its 24-bit pixels gain
    // an alpha of 255.
    std::vector<DWORD> expected = {0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00};
    HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCE(400));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObject(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(Pixels(bitmap), expected);
    DeleteObject(bitmap);

    auto fromFile = static_cast<HBITMAP>(LoadImageA(nullptr, m_folder.File("logo.bmp"), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(Pixels(fromFile), expected);
    DeleteObject(fromFile);

    EXPECT_EQ(LoadBitmapA(m_module, MAKEINTRESOURCE(401)), nullptr);
    EXPECT_EQ(LoadBitmapA(m_module, MAKEINTRESOURCE(300)), nullptr); // an icon's id, not a bitmap's

    // The MFC calls below take only an id, so they need this handle to find the module.
    AfxSetResourceHandle(m_module);
    CBitmap loaded;
    EXPECT_TRUE(loaded.LoadBitmap(400));
    EXPECT_FALSE(CBitmap().LoadBitmap(401));

    // An image list cut from the bitmap, white masked: drawn over black, the
    // second image keeps black where the bitmap is white.
    CImageList list;
    // Cells one pixel wide cut the 2-pixel bitmap into two images.
    ASSERT_TRUE(list.Create(400, 1, 4, RGB(255, 255, 255)));
    EXPECT_EQ(list.GetImageCount(), 2);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap canvas;
    canvas.CreateBitmap(2, 2, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&canvas);
    dc.FillSolidRect(0, 0, 2, 2, RGB(0, 0, 0));
    // Image 1 is the right-hand column, white above green. White is masked out, so the top pixel
    // keeps the black background.
    EXPECT_TRUE(list.Draw(&dc, 1, CPoint(0, 0), ILD_TRANSPARENT));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(0, 1), RGB(0, 255, 0));
    // The canvas is destroyed before dc, being declared later, so it must be deselected first.
    dc.SelectObject(old);
    EXPECT_FALSE(CImageList().Create(401, 1, 4, RGB(255, 255, 255)));
}

TEST_F(CompiledPicturesTest, IconsChooseTheirImageBySize)
{
    HICON icon = LoadIconA(m_module, MAKEINTRESOURCE(300));
    ASSERT_NE(icon, nullptr);
    auto picture = GetCursorPicture(icon);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 16);
    EXPECT_EQ(picture->argb.at(0), 0xFF00FF00u);
    DestroyIcon(icon);

    // Asking for 2 x 1 must pick the PNG image, whose first pixel is red instead of green.
    auto small = static_cast<HICON>(LoadImageA(m_module, MAKEINTRESOURCE(300), IMAGE_ICON, 2, 1, 0));
    ASSERT_NE(small, nullptr);
    picture = GetCursorPicture(small);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width, 2);
    EXPECT_EQ(picture->argb.at(0), 0xFFFF0000u);
    EXPECT_EQ(picture->argb.at(1) >> 24, 0x80u);
    DestroyIcon(small);

    auto fromFile = static_cast<HICON>(LoadImageA(nullptr, m_folder.File("app.ico"), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(GetCursorPicture(fromFile)->width, 16); // no size wanted: the first image
    DestroyIcon(fromFile);

    EXPECT_EQ(LoadIconA(m_module, MAKEINTRESOURCE(301)), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr); // the system icons stay
}

TEST_F(CompiledPicturesTest, CursorsKeepTheirHotspot)
{
    // Found by string, since the script never gave this name a number.
    HCURSOR cursor = LoadCursorA(m_module, "IDC_HAND");
    ASSERT_NE(cursor, nullptr);
    auto picture = GetCursorPicture(cursor);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 4);
    EXPECT_EQ(picture->hotspot.x, 1);
    EXPECT_EQ(picture->hotspot.y, 2);
    DestroyCursor(cursor);

    HCURSOR fromFile = LoadCursorFromFileA(m_folder.File("hand.cur"));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(GetCursorPicture(fromFile)->hotspot.y, 2);
    DestroyCursor(fromFile);

    // A bitmap file lacks the cursor directory header, so it is refused just as a missing file is.
    EXPECT_EQ(LoadCursorFromFileA(m_folder.File("logo.bmp")), nullptr);
    EXPECT_EQ(LoadCursorFromFileA(m_folder.File("missing.cur")), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

TEST_F(CompiledPicturesTest, PngResourceKeepsItsBytes)
{
    // The script says PNG and the lookup says png: custom type names match regardless of case.
    HRSRC png = FindResourceA(m_module, MAKEINTRESOURCE(500), "png");
    ASSERT_NE(png, nullptr);
    // Must stop the test on a mismatch, because the comparison below reads kPng.size() bytes from
    // the resource.
    ASSERT_EQ(SizeofResource(m_module, png), kPng.size());
    auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(m_module, png)));
    EXPECT_TRUE(std::equal(kPng.begin(), kPng.end(), bytes));
}

TEST_F(CompiledPicturesTest, PngBitmapsLoadPixelExact)
{
    struct Case {
        WORD id;
        // Bit depth inside the resource, which can differ from the 32-bit pixels of the loaded
        // bitmap.
        int width, height, storedBits;
        std::vector<DWORD> pixels;
    };
    const Case cases[] = {
        {600, 2, 1, 32, {0xFFFF0000, 0x800000FF}}, // with transparency: 32-bit, alpha kept
        {601, 2, 2, 24, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFC0C0C0}}, // opaque: 24-bit
    };
    for (const Case& c : cases) {
        HRSRC found = FindResourceA(m_module, MAKEINTRESOURCE(c.id), RT_BITMAP);
        ASSERT_NE(found, nullptr) << c.id;
        const auto* dib = static_cast<const uint8_t*>(LockResource(LoadResource(m_module, found)));
        // A bitmap resource starts at the 40-byte header, without the .bmp file header, so the bit
        // count is at offset 14. The loaded pixels are 32-bit in both cases and could not reveal
        // the stored depth.
        EXPECT_EQ(dib[14] | dib[15] << 8, c.storedBits) << c.id;

        HBITMAP bitmap = LoadBitmapA(m_module, MAKEINTRESOURCE(c.id));
        ASSERT_NE(bitmap, nullptr) << c.id;
        BITMAP info{};
        ASSERT_NE(GetObject(bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, c.width) << c.id;
        EXPECT_EQ(info.bmHeight, c.height) << c.id;
        // Colours are expected unmultiplied: the half-transparent blue stays 0x800000FF, not
        // 0x80000080.
        EXPECT_EQ(Pixels(bitmap), c.pixels) << c.id;
        DeleteObject(bitmap);
    }
}

TEST_F(CompiledPicturesTest, DamagedPngBitmapIsAScriptFault)
{
    // The signature and header chunk take 33 bytes, so 40 keeps a readable size but cuts off
    // before any pixel data.
    Bytes damaged(kOpaquePng.begin(), kOpaquePng.begin() + 40);
    testfiles::WriteBytes(m_folder.File("damaged.png"), damaged);
    std::ofstream(m_folder.Path() / "damaged.rc") << "\n700 BITMAP \"damaged.png\"\n";
    res::ResourceFile file;
    std::string error;
    EXPECT_FALSE(rescomp::CompileScript(m_folder.Path() / "damaged.rc", file, error));
    EXPECT_NE(error.find("damaged.rc:2: \"damaged.png\""), std::string::npos) << error;
}
