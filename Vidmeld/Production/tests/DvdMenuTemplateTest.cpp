// The shipped DVD menu template "Classic" of the program folder: its
// pictures load (the frame transparent in its window), and the menu
// composer draws its root menu and a title page from it, kept as
// dvd-template-root-menu.png and dvd-template-title-page.png.
#include "ReUse/DVDManager/DVDMenuDrawing.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Loads the template's pictures and has one menu drawing object compose a root menu and a title
// page in memory, then checks both by sampling pixels. The fixture supplies the template's paths.
// LoadFrames has to come first: the frames and places it fills go into both DrawMenuPage calls,
// which write the button rectangles back for the checks that follow.
const fs::path kShippedTemplate = fs::path(VM_PROGRAM_DIR) / "Datas" / "DVDMenus" / "Classic";

Gdiplus::Color TemplatePixel(Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color pixel;
    bitmap.GetPixel(x, y, &pixel);
    return pixel;
}

// Pixels inside the rectangle brighter than 230 in every channel.
int WhiteIn(Gdiplus::Bitmap& page, const CRect& rect)
{
    // Each comparison adds 0 or 1, and right and bottom are left out as usual for a rectangle. An
    // empty rectangle counts 0, so the minimum counts asked for below also fail when a button has
    // no place.
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const Gdiplus::Color c = TemplatePixel(page, x, y);
            count += c.GetR() > 230 && c.GetG() > 230 && c.GetB() > 230;
        }
    return count;
}

class DvdMenuTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        templateFile = CString((kShippedTemplate / "Classic.ini").string());
        templateFolder = CString(kShippedTemplate.string());
    }
    testfiles::TempFolder folder;
    CString templateFile, templateFolder;
};

} // namespace

TEST_F(DvdMenuTemplateTest, PicturesLoadAndTheFrameIsOpenInItsWindow)
{
    for (const char* name : {"Frames/frame.png", "ReturnBtn/return.png", "PrveBtn/prev.png", "NextBtn/next.png",
                             "MenuButtons/playall.png", "MenuButtons/menu.png"}) {
        std::unique_ptr<Gdiplus::Image> picture(LoadImageFile(CString((kShippedTemplate / name).string())));
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_GT(picture->GetWidth(), 0u) << name;
    }
    std::unique_ptr<Gdiplus::Image> loaded(LoadImageFile(CString((kShippedTemplate / "Frames/frame.png").string())));
    // The loop above has already asserted that this same file loads, so the pointer is used
    // without another null check. The cast is needed because GetPixel belongs to Bitmap, not to
    // Image.
    auto* frame = static_cast<Gdiplus::Bitmap*>(loaded.get());
    EXPECT_EQ(TemplatePixel(*frame, 1, 1).GetA(), 255);
    EXPECT_EQ(TemplatePixel(*frame, 13, 100).GetA(), 255);
    // Columns 13 and 14 of row 100 pin the left edge of the opening: the last opaque pixel and the
    // first fully transparent one.
    EXPECT_EQ(TemplatePixel(*frame, 14, 100).GetA(), 0);
    EXPECT_EQ(TemplatePixel(*frame, 132, 99).GetA(), 0);
}

TEST_F(DvdMenuTemplateTest, RootMenuAndTitlePageAreDrawnFromTheShippedTemplate)
{
    CDVDMenuDrawing drawing("Classic", folder.Folder(), templateFolder);
    const CRect page(0, 0, 720, 576);
    std::vector<Gdiplus::Image*> frames;
    std::vector<CRect> places;
    ASSERT_EQ(drawing.LoadFrames(templateFile, page, frames, places), 1);
    ASSERT_EQ(frames.size(), 4u);
    ASSERT_NE(frames[0], nullptr);
    // 84,52,264,198 on the 768 x 576 page, on 720 x 576.
    EXPECT_NEAR(places[0].left, 79, 1);
    // Only the width is scaled: 84 * 720 / 768 is 78.75 and 264 * 720 / 768 is 247.5, hence a
    // tolerance of one pixel there and exact values for top and height.
    EXPECT_EQ(places[0].top, 52);
    EXPECT_NEAR(places[0].Width(), 248, 1);
    EXPECT_EQ(places[0].Height(), 198);

    Gdiplus::Bitmap green(200, 150, PixelFormat32bppARGB);
    Gdiplus::Graphics(&green).Clear(Gdiplus::Color(255, 40, 200, 60));
    // Five titles against four frames, so one page cannot show them all. The items point at the
    // bitmap above, which must outlive both draws.
    const std::vector<DvdTitleItem> titles(5, DvdTitleItem{&green, "t.mpg"});
    CRect back, previous, next, playAll, menu;

    Gdiplus::Bitmap root(720, 576, PixelFormat32bppARGB);
    {
        // The inner block ends the Graphics before the bitmap is saved and sampled, so the drawing
        // is finished by then.
        Gdiplus::Graphics graphics(&root);
        drawing.DrawMenuPage(graphics, page, nullptr, 5, templateFile, 0, &back, &previous, &next, &playAll, &menu,
                             frames, places, 0, titles);
    }
    EXPECT_TRUE(SaveImageFile(&root, "image/png", dialogtests::OutputPng("dvd-template-root-menu.png").c_str()));
    EXPECT_FALSE(playAll.IsRectEmpty());
    EXPECT_FALSE(menu.IsRectEmpty());
    EXPECT_LT(playAll.bottom, menu.top);
    EXPECT_GT(WhiteIn(root, playAll), 100) << "the caption and the icon";
    EXPECT_TRUE(back.IsRectEmpty()) << "a root menu has no title buttons";
    const Gdiplus::Color corner = TemplatePixel(root, 5, 5);
    EXPECT_EQ(corner.GetR(), 40);

    Gdiplus::Bitmap titlePage(720, 576, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&titlePage);
        drawing.DrawMenuPage(graphics, page, nullptr, 5, templateFile, 1, &back, &previous, &next, &playAll, &menu,
                             frames, places, 0, titles);
    }
    EXPECT_TRUE(SaveImageFile(&titlePage, "image/png", dialogtests::OutputPng("dvd-template-title-page.png").c_str()));
    for (const CRect& place : places) {
        const Gdiplus::Color inside = TemplatePixel(titlePage, place.CenterPoint().x, place.CenterPoint().y);
        EXPECT_GT(inside.GetG(), 150) << "the title's thumbnail in the window";
        EXPECT_LT(inside.GetR(), 100);
        // Five pixels in from the left lies on the frame's opaque rim, while the centre lies in
        // its opening, where the strong green and weak red of the title's bitmap must show
        // through.
        const Gdiplus::Color rim = TemplatePixel(titlePage, place.left + 5, place.CenterPoint().y);
        EXPECT_GT(rim.GetR(), 150) << "the gold frame";
    }
    for (const CRect* button : {&back, &previous, &next}) {
        EXPECT_FALSE(button->IsRectEmpty());
        EXPECT_GE(button->top, 480);
        EXPECT_GT(WhiteIn(titlePage, *button), 50) << "its icon";
    }
    EXPECT_LT(previous.right, back.left);
    EXPECT_LT(back.right, next.left);
    // LoadFrames handed out raw pointers; they are released here, after the last draw that uses
    // them.
    for (Gdiplus::Image* frame : frames)
        delete frame;
}
