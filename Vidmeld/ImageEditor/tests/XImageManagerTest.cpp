#include "Vidmeld/Effects/tests/EffectFixtures.h"
#include "Vidmeld/ImageEditor/XImageManager.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/ImageKit/ImageKitFilters.h"

#include <gtest/gtest.h>

#include <memory>

using namespace effectfix;

namespace {

HBITMAP HandleOf(const Pic& p)
{
    auto bitmap = ToBitmap(p);
    HBITMAP handle = nullptr;
    bitmap->GetHBITMAP(Gdiplus::Color(0xFFFFFFFF), &handle);
    return handle;
}

Pic PicOfHandle(HBITMAP handle)
{
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromHBITMAP(handle, nullptr));
    return ToPic(*bitmap);
}

} // namespace

TEST(XImageManager, LoadsRunsTheTwirlAndMakesABitmap)
{
    const Pic start = Coded();
    HBITMAP handle = HandleOf(start);
    ASSERT_NE(handle, nullptr);
    ImageKit::KitImage* held = nullptr;
    {
        CXImageManager manager;
        EXPECT_EQ(manager.m_pImage, nullptr);
        EXPECT_EQ(manager.m_nCommand, 0);
        ASSERT_NE(0, manager.LoadFromHBITMAP(&handle));
        ASSERT_NE(manager.m_pImage, nullptr);
        EXPECT_EQ(manager.m_pImage->Width(), 64);
        // The round trip keeps the pixels.
        HBITMAP same = manager.MakeBitmap(nullptr, 0);
        EXPECT_EQ(PicOfHandle(same), start);
        DeleteObject(same);

        manager.m_nCommand = 12345; // not handled: untouched
        EXPECT_EQ(0, manager.RunFilter(0));
        manager.m_nCommand = CXImageManager::kTwirlCommand;
        EXPECT_NE(0, manager.RunFilter(0));
        HBITMAP twirled = manager.MakeBitmap(nullptr, 0);
        ImageKit::Image32 expected(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t c = start.at(x, y);
                std::memcpy(expected.Row(y) + 4 * x, &c, 4);
            }
        ImageKit::CircleTransform(expected, 2, 0, 100);
        const Pic got = PicOfHandle(twirled);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t c;
                std::memcpy(&c, expected.Row(y) + 4 * x, 4);
                ASSERT_EQ(got.at(x, y), c) << x << "," << y;
            }
        EXPECT_NE(got, start);
        DeleteObject(twirled);
        held = manager.m_pImage;
    }
    // The manager leaves the held image to its caller.
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Width(), 64);
    delete held;

    CXImageManager empty;
    HBITMAP none = nullptr;
    EXPECT_EQ(0, empty.LoadFromHBITMAP(&none));
    EXPECT_EQ(0, empty.LoadFromHBITMAP(nullptr));
    EXPECT_EQ(nullptr, empty.MakeBitmap());
    EXPECT_EQ(0, empty.RunFilter());
    DeleteObject(handle);
}
