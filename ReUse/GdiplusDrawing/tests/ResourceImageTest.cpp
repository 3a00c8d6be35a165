/*
 * Builds a small resource file in memory, registers it once for the whole suite, and loads
 * pictures from it through both loader functions. Three entries cover the paths: 9001 is a valid
 * PNG, 9002 a bitmap resource and 9003 bytes that are no picture. GDI+ is started and stopped
 * around each test, so a test deletes its images before it ends.
 */
#include "ReUse/GdiplusDrawing/ResourceImage.h"

#include "Platform/Resource/ResourceFormat.h"

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

// A 2 x 1 PNG: an opaque red pixel and a half-transparent blue one.
const res::Bytes kPng = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                         0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
                         0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                         0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
                         0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A 1 x 2 24-bit packed DIB: bottom pixel green, top pixel blue.
res::Bytes Dib()
{
    // A 40-byte header and two rows. One 24-bit pixel takes 3 bytes, and rows are padded to a
    // multiple of 4, hence 4 bytes per row and 48 in all.
    res::Bytes dib(40 + 2 * 4, 0);
    // The header fields are little-endian and their values fit the low byte: header size, width,
    // height, planes and bits per pixel.
    dib[0] = 40;
    dib[4] = 1;
    dib[8] = 2;
    dib[12] = 1;
    dib[14] = 24;
    // Pixel bytes run blue, green, red, so offset 1 is green and offset 0 is blue.
    dib[40 + 1] = 0xFF;     // bottom row: green
    dib[44 + 0] = 0xFF;     // top row: blue
    return dib;
}

res::ResourceEntry Entry(res::ResourceId type, WORD id, res::Bytes data)
{
    res::ResourceEntry entry;
    entry.type = std::move(type);
    entry.name = res::ResourceId::Number(id);
    entry.data = std::move(data);
    return entry;
}

class ResourceImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        res::ResourceFile file;
        file.entries.push_back(Entry(res::ResourceId::Text("PNG"), 9001, kPng));
        file.entries.push_back(Entry(res::ResourceId::Number(res::kTypeBitmap), 9002, Dib()));
        file.entries.push_back(Entry(res::ResourceId::Text("PNG"), 9003, {1, 2, 3}));
        // Static, so the registered bytes stay valid after this function returns.
        static const res::Bytes bytes = res::WriteResourceFile(file);
        ASSERT_TRUE(RegisterBuiltInResources(bytes.data(), bytes.size()));
    }
    void SetUp() override
    {
        GdiplusStartupInput input;
        ASSERT_EQ(Ok, GdiplusStartup(&m_token, &input, nullptr));
    }
    void TearDown() override { GdiplusShutdown(m_token); }

    ULONG_PTR m_token = 0;
};

// The cast checks nothing: the image must really be a Bitmap.
ARGB PixelOf(Image* image, int x, int y)
{
    Color colour;
    static_cast<Bitmap*>(image)->GetPixel(x, y, &colour);
    return colour.GetValue();
}

} // namespace

TEST_F(ResourceImageTest, PngByTypeNameOfAnyCase)
{
    for (const char* type : {"png", "PNG", "Png"}) {
        Image* image = nullptr;
        // 9001 + 0x10000 is 74537, and 74537 & 0xFFFF is 9001 again.
        ASSERT_TRUE(LoadResourceImage(9001 + 0x10000, type, &image)) << type; // only the low 16 bits count
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), 2u);
        EXPECT_EQ(PixelOf(image, 0, 0), 0xFFFF0000u);
        EXPECT_EQ(PixelOf(image, 1, 0) >> 24, 0x80u);
        delete image;
    }
}

TEST_F(ResourceImageTest, BitmapResourceIsCopied)
{
    Image* image = nullptr;
    ASSERT_TRUE(LoadResourceImage(9002, RT_BITMAP, &image));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetHeight(), 2u);
    // The mask leaves alpha out of the comparison, since the 24-bit source has none. Row 0 is the
    // top one although it is stored last.
    EXPECT_EQ(PixelOf(image, 0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(PixelOf(image, 0, 1) & 0xFFFFFF, 0x00FF00u);
    delete image;
}

TEST_F(ResourceImageTest, MissingResourceClearsOnlyInTheFirstForm)
{
    Image* keep = reinterpret_cast<Image*>(0x1234);
    Image* image = keep;
    // The id exists, but under type "PNG": id and type must both match.
    EXPECT_FALSE(LoadResourceImage(9001, "gif", &image));
    EXPECT_EQ(image, nullptr);
    image = keep;
    EXPECT_FALSE(LoadResourceImage(9004, "png", &image));
    EXPECT_EQ(image, nullptr);
    image = keep;
    EXPECT_FALSE(LoadResourceImageStream(9004, "png", &image));
    EXPECT_EQ(image, keep);
    // The reverse case: 9001 is no bitmap resource, so the search already fails.
    EXPECT_FALSE(LoadResourceImage(9001, RT_BITMAP, &image));

    // Bytes that are no picture still give an image, whose status tells.
    ASSERT_TRUE(LoadResourceImageStream(9003, "png", &image));
    ASSERT_NE(image, keep);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->GetLastStatus(), Ok);
    delete image;
}
