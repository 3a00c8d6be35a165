// The DVD menu composer on a template of the test: placements, thumbnails
// per title page, captions and their colours, unsafe names; the pages are
// kept as root-menu.png and title-page.png.
#include "ReUse/DVDManager/DVDMenuDrawing.h"

#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "tests/support/TestFiles.h"
#include "tests/support/DialogTests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using testfiles::TempFolder;

// Writes a flat PNG, optionally with a rim in a second colour, and creates the parent folders
// first so that each test builds its own template tree. With border 0 no pixel meets the rim test,
// so the whole picture takes the fill.
void SaveMenuPicture(const fs::path& path, int width, int height, Gdiplus::Color fill, int border = 0,
                     Gdiplus::Color edge = Gdiplus::Color(255, 0, 0, 0))
{
    fs::create_directories(path.parent_path());
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // For the 160 by 120 frame with border 8, the rim is columns 0 to 7 and 152 to 159
            // plus rows 0 to 7 and 112 to 119.
            const bool rim = x < border || y < border || x >= width - border || y >= height - border;
            bitmap.SetPixel(x, y, rim ? edge : fill);
        }
    ASSERT_TRUE(SaveImageFile(&bitmap, "image/png", CString(path.c_str())));
}

// Counts the pixels of exactly one colour inside a rectangle.
int MenuPixelsOf(Gdiplus::Bitmap& page, const CRect& rect, Gdiplus::Color colour)
{
    // The right and bottom edges are excluded, as usual for a CRect, so adjoining rectangles never
    // count a pixel twice. The comparison covers alpha too, so blended edge pixels do not match.
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            Gdiplus::Color pixel;
            page.GetPixel(x, y, &pixel);
            count += pixel.GetValue() == colour.GetValue();
        }
    return count;
}

void KeepMenuPage(Gdiplus::Bitmap& page, const char* name)
{
    EXPECT_TRUE(SaveImageFile(&page, "image/png", CString(dialogtests::OutputPng(name).c_str())));
}

// Builds a complete small template on disk for each test: pictures in their subfolders, an ini
// naming them, and nine titles. Tests that need frames load them into the shared vectors
// themselves.
class DVDMenuDrawingPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path root = folder.Path() / "tmpl";
        // The middle has alpha 0 and only the rim is opaque, so a thumbnail can be seen through
        // the frame.
        SaveMenuPicture(root / "Frames" / "frame.png", 160, 120, Gdiplus::Color(0, 0, 0, 0), 8,
                        Gdiplus::Color(255, 230, 200, 60));
        SaveMenuPicture(root / "ReturnBtn" / "ret.png", 80, 40, Gdiplus::Color(255, 90, 90, 200));
        SaveMenuPicture(root / "PrveBtn" / "prev.png", 80, 40, Gdiplus::Color(255, 90, 200, 90));
        SaveMenuPicture(root / "NextBtn" / "next.png", 80, 40, Gdiplus::Color(255, 200, 90, 90));
        SaveMenuPicture(root / "MenuButtons" / "button.png", 240, 64, Gdiplus::Color(255, 20, 30, 90));
        SaveMenuPicture(folder.Path() / "title.png", 320, 240, Gdiplus::Color(255, 30, 160, 220));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test reads it. Positions are x, y, width, height on a 768 by 576
        // layout, which the composer scales to the page.
        std::ofstream(folder.Path() / "menu.ini")
            << "[Frame]\nframe_num=4\n"
               "frame0_path=frame.png\nframe0_pos=384,288,192,144\n"
               "frame1_path=frame.png\nframe1_pos=96,48,240,180\n"
               "frame2_path=frame.png\nframe2_pos=432,48,240,180\n"
               "frame3_path=frame.png\nframe3_pos=96,288,240,180\n"
               "[Buttons]\nreturnbtn_path=ret.png\nreturnbtn_pos=96,496,120,56\n"
               "privbtn_path=prev.png\nprivbtn_pos=324,496,120,56\n"
               "nextbtn_path=next.png\nnextbtn_pos=552,496,120,56\n"
               "[RootMenu]\nplayallbtn_path=button.png\nplayallbtn_pos=224,200,320,80\n"
               "playallbtn_caption=Play all\nplayallbtn_caption_al=1\nplayallbtn_font_name=DejaVu Sans\n"
               "playallbtn_font_size=24\nplayallbtn_font_color=255\n"
               "menubtn_path=button.png\nmenubtn_pos=224,320,320,80\nmenubtn_caption=Menu\nmenubtn_caption_al=2\n"
               "menubtn_font_name=DejaVu Sans\nmenubtn_font_size=24\nmenubtn_font_color=65280\n"
               "[Unsafe]\nup_path=../Frames/frame.png\nup_pos=0,0,100,100\nok_path=ret.png\nshort_pos=1,2,3\n"
               "word_pos=1,2,x,4\n";
        templateFile = folder.File("menu.ini");
        title.reset(LoadImageFile(folder.File("title.png")));
        // All nine entries borrow the one image that the title member owns, so that member must
        // outlive their use. Nine titles over four frames leave a last page with a single one.
        for (int i = 0; i < 9; ++i)
            titles.push_back({title.get(), "t.mpg"});
    }
    // LoadFrames fills the vector with raw image pointers, which are handed back here. Google Test
    // also runs this after a failed ASSERT in the test body.
    void TearDown() override
    {
        int count = 0;
        drawing.FreeFrames(frames, rects, count);
    }

    // Must stay declared before the drawing member, whose initializer already asks it for paths;
    // members are initialized in declaration order.
    TempFolder folder{"dvdmenu"};
    CString templateFile;
    CDVDMenuDrawing drawing{"menu", folder.File("Temp"), folder.File("tmpl")};
    std::unique_ptr<Gdiplus::Image> title;
    std::vector<DvdTitleItem> titles;
    std::vector<Gdiplus::Image*> frames;
    std::vector<CRect> rects;
};

} // namespace

TEST_F(DVDMenuDrawingPages, FramesArePlacedAndTitlePagesShareTheTitles)
{
    ASSERT_EQ(drawing.LoadFrames(templateFile, CRect(0, 0, 720, 480), frames, rects), 1);
    // Fatal on purpose, because the following lines index into both vectors.
    ASSERT_EQ(frames.size(), 4u);
    // From 384,288,192,144: x is 384 * 720 / 768 = 360, y is 288 * 480 / 576 = 240, and the size
    // becomes 180 by 120. The image itself keeps its 160 pixel width, as the next check shows.
    EXPECT_EQ(rects[0], CRect(360, 240, 540, 360));
    EXPECT_EQ(frames[0]->GetWidth(), 160u);

    Gdiplus::Bitmap page(720, 480, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&page);
    // Page n starts at title 4 * n, so the nine titles give 4, 4, 1 and then 0 past the end.
    EXPECT_EQ(drawing.DrawThumbnails(graphics, frames, rects, 0, titles), 4);
    EXPECT_EQ(drawing.DrawThumbnails(graphics, frames, rects, 1, titles), 4);
    EXPECT_EQ(drawing.DrawThumbnails(graphics, frames, rects, 2, titles), 1);
    EXPECT_EQ(drawing.DrawThumbnails(graphics, frames, rects, 3, titles), 0);

    CRect returnButton, previousButton, nextButton, playAll, menu;
    drawing.DrawMenuPage(graphics, CRect(0, 0, 720, 480), nullptr, 1, templateFile, 1, &returnButton,
                         &previousButton, &nextButton, &playAll, &menu, frames, rects, 0, titles);
    // Position and size are each cut to whole pixels before they are added: y 413.3 becomes 413
    // and height 46.7 becomes 46, so the bottom is 459, whereas scaling the bottom edge itself
    // would give 460.
    EXPECT_EQ(returnButton, CRect(90, 413, 202, 459));
    EXPECT_TRUE(playAll.IsRectEmpty());
    // The thumbnail shows in the window, the frame's border over it.
    Gdiplus::Color pixel;
    page.GetPixel(450, 300, &pixel);
    EXPECT_GT(pixel.GetB(), 150);
    // One pixel inside the corner of the first frame. The 8 pixel rim is about 9 wide after
    // scaling, so this point lies well within it.
    page.GetPixel(361, 241, &pixel);
    EXPECT_EQ(pixel.GetValue(), Gdiplus::Color(255, 230, 200, 60).GetValue());
    KeepMenuPage(page, "title-page.png");
}

TEST_F(DVDMenuDrawingPages, RootMenuCaptionsTakeTheirColours)
{
    Gdiplus::Bitmap page(720, 480, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&page);
    CRect returnButton, previousButton, nextButton, playAll, menu;
    drawing.DrawMenuPage(graphics, CRect(0, 0, 720, 480), nullptr, 1, templateFile, 0, &returnButton,
                         &previousButton, &nextButton, &playAll, &menu, frames, rects, 0, titles);
    EXPECT_EQ(playAll, CRect(210, 166, 510, 232));
    // The ini colour is a COLORREF number with red in the low byte: 255 is pure red and 65280 is
    // pure green. Only fully covered glyph pixels match exactly, since smoothed edges blend with
    // the button, hence a low threshold rather than an exact count.
    EXPECT_GT(MenuPixelsOf(page, playAll, Gdiplus::Color(255, 255, 0, 0)), 20);
    EXPECT_EQ(MenuPixelsOf(page, playAll, Gdiplus::Color(255, 0, 255, 0)), 0);
    EXPECT_GT(MenuPixelsOf(page, menu, Gdiplus::Color(255, 0, 255, 0)), 20);
    EXPECT_TRUE(returnButton.IsRectEmpty());
    Gdiplus::Color pixel;
    page.GetPixel(5, 5, &pixel);
    EXPECT_EQ(pixel.GetValue(), Gdiplus::Color(255, 40, 40, 40).GetValue());
    KeepMenuPage(page, "root-menu.png");

    // Nothing but the background for a count of 0.
    Gdiplus::Bitmap empty(720, 480, PixelFormat32bppARGB);
    Gdiplus::Graphics emptyGraphics(&empty);
    drawing.DrawMenuPage(emptyGraphics, CRect(0, 0, 720, 480), nullptr, 0, templateFile, 0, &returnButton,
                         &previousButton, &nextButton, &playAll, &menu, frames, rects, 0, titles);
    EXPECT_EQ(MenuPixelsOf(empty, CRect(0, 0, 720, 480), Gdiplus::Color(255, 40, 40, 40)), 720 * 480);
}

TEST_F(DVDMenuDrawingPages, UnsafeNamesAndShortPositionsDrawNothing)
{
    Gdiplus::Bitmap page(100, 100, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&page);
    // Arbitrary marker values, which show afterwards that a refused picture leaves the caller's
    // rectangle untouched.
    CRect placed(1, 2, 3, 4);
    // The path leads from ReturnBtn to a frame picture that exists, and its position is valid, so
    // the refusal comes from the name and not from a missing file.
    EXPECT_FALSE(drawing.DrawTemplatePicture(graphics, templateFile, CRect(0, 0, 100, 100), &placed, "Unsafe",
                                             "up_path", "ReturnBtn", "up_pos", 768, 576));
    // Here the picture is good and the position is at fault: three numbers instead of four, then a
    // word in place of the third.
    EXPECT_FALSE(drawing.DrawTemplatePicture(graphics, templateFile, CRect(0, 0, 100, 100), &placed, "Unsafe",
                                             "ok_path", "ReturnBtn", "short_pos", 768, 576));
    EXPECT_FALSE(drawing.DrawTemplatePicture(graphics, templateFile, CRect(0, 0, 100, 100), &placed, "Unsafe",
                                             "ok_path", "ReturnBtn", "word_pos", 768, 576));
    EXPECT_EQ(placed, CRect(1, 2, 3, 4));
    EXPECT_EQ(MenuPixelsOf(page, CRect(0, 0, 100, 100), Gdiplus::Color(0, 0, 0, 0)), 100 * 100);
}

// A template's numbers beyond what a page shows are held: counts to 36,
// positions and font sizes to what can be drawn (the sanitizer build checks
// every conversion and sum on the way).
TEST_F(DVDMenuDrawingPages, HugeNumbersAreHeldToThePage)
{
    std::ofstream(folder.Path() / "huge.ini")
        << "[Frame]\nframe_num=2000000000\nframe0_path=frame.png\nframe0_pos=0,0,9999999999999999999999999999999999999999,10\n"
           "frame1_path=frame.png\nframe1_pos=0,0,9000000000000000000,10\nframe2_path=frame.png\n"
           "frame2_pos=2000000000,0,2000000000,10\n"
           "[Buttons]\nreturnbtn_path=ret.png\nreturnbtn_pos=-9999999999999999999999999999999999999999,9999999999999999999999999999999999999999,9999999999999999999999999999999999999999,-9999999999999999999999999999999999999999\n"
           "[Texts]\ntext_num=2000000000\ntext0_pos=0,0,300,100\ntext0_content=Huge\ntext0_font_name=DejaVu Sans\n"
           "text0_font_size=1e5\ntext1_pos=0,0,300,100\ntext1_content=Nan\ntext1_font_size=nan\n"
           "text2_pos=2000000000,0,2000000000,10\ntext2_content=Far\ntext2_font_size=1e38\n";
    const CString huge = folder.File("huge.ini");
    const CRect page(0, 0, 720, 480);
    ASSERT_EQ(drawing.LoadFrames(huge, page, frames, rects), 1);
    ASSERT_EQ(frames.size(), 36u);
    // The width is held to 1048576 before scaling: 1048576 * 720 / 768 = 983040. The height 10
    // becomes 8.
    EXPECT_EQ(rects[0], CRect(0, 0, 983040, 8));
    EXPECT_EQ(rects[1], rects[0]);
    // Left and width are held separately, so the right edge may reach twice the limit. Unheld,
    // 2000000000 + 2000000000 would overflow an int.
    EXPECT_EQ(rects[2], CRect(983040, 0, 2 * 983040, 8));

    Gdiplus::Bitmap picture(720, 480, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&picture);
    // Of the 36 slots only the first three name a picture, so three thumbnails are drawn although
    // nine titles wait.
    EXPECT_EQ(drawing.DrawThumbnails(graphics, frames, rects, 0, titles), 3);
    CRect placed;
    EXPECT_TRUE(drawing.DrawTemplatePicture(graphics, huge, page, &placed, "Buttons", "returnbtn_path", "ReturnBtn",
                                            "returnbtn_pos", 768, 576));
    // Negative values are held at the same distance from zero and keep their sign: -983040 +
    // 983040 gives right 0, and 873813 - 873813 gives bottom 0.
    EXPECT_EQ(placed, CRect(-983040, 873813, 0, 0));
    // There is no result to compare; the call has to come through huge, infinite-looking and nan
    // font sizes and a far-off position.
    drawing.DrawTexts(graphics, huge, "", page, "Texts", 768, 576);
}
