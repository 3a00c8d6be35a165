// Image lists: images cut from bitmaps, masks from a colour or a mask
// bitmap, and drawing transparently, on a background colour or selected.
#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Gdi/DibSection.h"

#include <gtest/gtest.h>

namespace {

// Checks image lists by drawing their images into memory bitmaps and reading single pixels back.
// Strip supplies two source images, the first with a quarter in this magenta key colour, and
// Canvas supplies a blue target, a colour the strip doesn't contain, so an untouched pixel can be
// told from a drawn one. Both build on Dib, whose pixels are plain memory. A fresh Canvas is used
// for each drawing, so no result depends on an earlier one.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A 32-bit top-down DIB section and its pixels (0x00RRGGBB).
struct Dib {
    // The pixel memory belongs to the bitmap, so bits is valid only until the destructor deletes
    // it.
    Dib(int width, int height) : width(width)
    {
        const BITMAPINFO bmi = TopDownDibInfo32(width, height);
        void* memory = nullptr;
        bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<DWORD*>(memory);
    }
    ~Dib() { DeleteObject(bitmap); }
    // Fills from x0, y0 up to but not including x1, y1, without clipping. A COLORREF keeps red in
    // its low byte and the pixel keeps it in the third, so the channels are swapped: RGB(255, 0,
    // 0) is 0x0000FF as a COLORREF and is stored as 0xFF0000.
    void Fill(int x0, int y0, int x1, int y1, COLORREF c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                bits[y * width + x] = GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
    }
    COLORREF At(int x, int y) const
    {
        const DWORD p = bits[y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    int width;
    HBITMAP bitmap = nullptr;
    DWORD* bits = nullptr;
};

// Two 16x16 images: red with a magenta top-left quarter, and green.
struct Strip : Dib {
    Strip() : Dib(32, 16)
    {
        Fill(0, 0, 16, 16, RGB(255, 0, 0));
        Fill(0, 0, 8, 8, kMagenta);
        Fill(16, 0, 32, 16, RGB(0, 255, 0));
    }
};

// Draws an image onto a blue 16x16 canvas and returns the canvas.
struct Canvas : Dib {
    Canvas() : Dib(16, 16)
    {
        Fill(0, 0, 16, 16, RGB(0, 0, 255));
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
    }
    // This runs before ~Dib, so the bitmap is out of the device context by the time the base class
    // deletes it.
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    HDC dc;
    HGDIOBJ old;
};

TEST(ImageListTest, MaskedImagesDrawTransparentlyOrOnTheBackground)
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2);
    ASSERT_NE(list, nullptr);
    Strip strip;
    // The 32 pixel wide strip is cut into two 16 pixel images, and the result is the index of the
    // first one.
    EXPECT_EQ(ImageList_AddMasked(list, strip.bitmap, kMagenta), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);

    {
        Canvas canvas;
        ASSERT_TRUE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_TRANSPARENT));
        EXPECT_EQ(canvas.At(2, 2), RGB(0, 0, 255)) << "masked pixels leave the canvas";
        EXPECT_EQ(canvas.At(12, 12), RGB(255, 0, 0));
    }
    {
        Canvas canvas;
        ImageList_SetBkColor(list, RGB(255, 255, 255));
        ASSERT_TRUE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_NORMAL));
        EXPECT_EQ(canvas.At(2, 2), RGB(255, 255, 255)) << "normal drawing fills the mask with the background";
        // Goes back to no background colour, so the fill tested here doesn't carry over into the
        // drawings below.
        ImageList_SetBkColor(list, CLR_NONE);
    }
    {
        Canvas canvas;
        ASSERT_TRUE(ImageList_Draw(list, 1, canvas.dc, 0, 0, ILD_SELECTED));
        const COLORREF blended = canvas.At(5, 5);
        EXPECT_NE(blended, RGB(0, 255, 0)) << "a selected image is blended with the highlight";
        // An even mix keeps about 127 of the green 255 whatever the highlight colour is, so 64
        // leaves room for rounding.
        EXPECT_GT(GetGValue(blended), 64);
    }
    // Removing image 0 moves the green image down to index 0, which is why pixel (2, 2), masked
    // before, is green below.
    EXPECT_TRUE(ImageList_Remove(list, 0));
    EXPECT_EQ(ImageList_GetImageCount(list), 1);
    {
        Canvas canvas;
        ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_TRANSPARENT);
        EXPECT_EQ(canvas.At(2, 2), RGB(0, 255, 0));
    }
    EXPECT_FALSE(ImageList_Draw(list, 3, nullptr, 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list)) << "a destroyed list is no list";
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
}

TEST(ImageListTest, MaskBitmapsAndTheClassWrapper)
{
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1));
    Strip strip;
    Dib mask(32, 16);
    // Black mask pixels are drawn and white ones leave the target alone, so this first makes both
    // images fully opaque.
    mask.Fill(0, 0, 32, 16, RGB(0, 0, 0));
    mask.Fill(16, 8, 32, 16, RGB(255, 255, 255)); // lower half of the second image is transparent
    CBitmap image, maskBitmap;
    image.Attach(strip.bitmap);
    maskBitmap.Attach(mask.bitmap);
    EXPECT_EQ(images.Add(&image, &maskBitmap), 0);
    // The bitmaps are only lent to the wrappers. Without Detach the CBitmap destructors would
    // delete handles that strip and mask delete as well.
    image.Detach();
    maskBitmap.Detach();
    EXPECT_EQ(images.GetImageCount(), 2);

    Canvas canvas;
    EXPECT_TRUE(images.Draw(CDC::FromHandle(canvas.dc), 1, CPoint(0, 0), ILD_TRANSPARENT));
    EXPECT_EQ(canvas.At(4, 4), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(4, 12), RGB(0, 0, 255));

    // Without ILC_MASK every pixel is drawn.
    HIMAGELIST plain = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
    ImageList_AddMasked(plain, strip.bitmap, kMagenta);
    Canvas other;
    ImageList_Draw(plain, 0, other.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(other.At(2, 2), kMagenta);
    ImageList_Destroy(plain);
    // The strip already filled indexes 0 and 1, so the icon becomes image 2.
    EXPECT_EQ(ImageList_AddIcon(images.GetSafeHandle(), LoadIconA(nullptr, IDI_ERROR)), 2);
    Canvas icon;
    ImageList_Draw(images.GetSafeHandle(), 2, icon.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(icon.At(8, 3), RGB(0xC4, 0x2B, 0x1C)); // the error icon's red disc, scaled to 16 x 16
}

} // namespace

TEST(ImageListTest, ImagesComeOutAsIconsAndGoBackIn)
{
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2));
    Strip strip;
    CBitmap image;
    image.Attach(strip.bitmap);
    EXPECT_EQ(images.Add(&image, kMagenta), 0);
    image.Detach();

    HICON icon = images.ExtractIcon(0);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    EXPECT_TRUE(GetIconInfo(icon, &info)) << "an icon";
    // GetIconInfo hands out new bitmaps that the caller has to delete; the icon itself isn't
    // affected.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    // Added to another list, the masked quarter stays clear.
    CImageList copy;
    ASSERT_TRUE(copy.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1));
    EXPECT_EQ(copy.Add(icon), 0);
    // The icon goes before the copy is drawn, so the drawing shows that the list holds its own
    // image.
    DestroyIcon(icon);
    Canvas canvas;
    EXPECT_TRUE(copy.Draw(CDC::FromHandle(canvas.dc), 0, CPoint(0, 0), ILD_TRANSPARENT));
    EXPECT_EQ(canvas.At(2, 2), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(12, 12), RGB(255, 0, 0));

    EXPECT_EQ(images.ExtractIcon(5), nullptr);
    EXPECT_EQ(ImageList_GetIcon(nullptr, 0, ILD_NORMAL), nullptr);
}

TEST(ImageListTest, BlendStylesMixInAQuarterOrAHalfOfTheColour)
{
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2));
    Strip strip;
    ASSERT_EQ(ImageList_AddMasked(images, strip.bitmap, kMagenta), 0);
    // Mixing with black only scales the green: three quarters of 255 is 191.25, cut to 191, and a
    // half is 127.5, cut to 127. The first entry spells out its pair type so that the braced list
    // has a type to deduce.
    for (auto [style, green] : {std::pair<UINT, int>{ILD_BLEND25, 191}, {ILD_BLEND50, 127}}) {
        Canvas canvas;
        // The two zeros after the position ask for the image's full size.
        ASSERT_TRUE(ImageList_DrawEx(images, 1, canvas.dc, 0, 0, 0, 0, CLR_NONE, RGB(0, 0, 0), style));
        EXPECT_EQ(canvas.At(5, 5), RGB(0, green, 0)) << style;
    }
}
