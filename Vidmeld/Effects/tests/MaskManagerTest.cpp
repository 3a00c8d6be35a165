/*
 * Loads mask pictures from a list file in a temporary folder and checks what is kept, published
 * and drawn. The fixture writes the pictures and the list before each test; CMaskManager reads
 * them into index-aligned lists, and DrawMask later picks a picture by that index. The canvas and
 * frame in the drawing tests are flat and differ from the masks in colour, so a single pixel tells
 * which layer is on top. The same cases run directly on the manager and through CFrameEffects,
 * which holds its own manager and must be loaded separately.
 */
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Effects/MaskManager.h"

#include "EffectDataFiles.h"

#include <gtest/gtest.h>

using effecttest::PixelOf;
using effecttest::Solid;
using effecttest::WriteDataPicture;
using Gdiplus::ARGB;

namespace {

constexpr ARGB kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kCanvas = 0xFF808080, kFrame = 0xFF2040C0;

// A mask list in a folder: ring (with its thumbnail), a black square, a
// white picture with a black border, two near-white pixels, and a name
// whose file is missing.
class Masks : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteDataPicture(*Solid(6, 6, 0xFF112233), m_folder.File("ring.dat"));
        WriteDataPicture(*Solid(3, 2, 0xFF445566), m_folder.File("ringThumb.dat"));
        WriteDataPicture(*Solid(4, 4, kBlack), m_folder.File("black.dat"));
        auto border = Solid(8, 8, kWhite);
        for (int i = 0; i < 8; ++i)
            for (auto [x, y] : {std::pair{i, 0}, {i, 7}, {0, i}, {7, i}})
                border->SetPixel(x, y, Gdiplus::Color(kBlack));
        WriteDataPicture(*border, m_folder.File("border.dat"));
        auto nearWhite = Solid(2, 1, kWhite);
        // Only pure white is keyed out when a mask is drawn, so 254, 255, 255 beside a white pixel
        // tests the exact limit.
        nearWhite->SetPixel(0, 0, Gdiplus::Color(255, 254, 255, 255));
        WriteDataPicture(*nearWhite, m_folder.File("nearwhite.dat"));
        // The // line and the blank line must not become entries, which leaves five: ring 0, black
        // 1, border 2, nearwhite 3, missing 4. These indices are the mask numbers used by the
        // drawing cases.
        effecttest::WriteText(m_folder.File("masks.txt"), "ring\tRing Mask\r\n// black\tcomment\r\n\r\nblack\tBlack\r\n"
                                                          "border\tBorder\r\nnearwhite\tNear\r\nmissing\r\n");
    }

    testfiles::TempFolder m_folder;
};

} // namespace

TEST_F(Masks, ListFileLoadsPicturesAndThumbnailsAndPublishesThem)
{
    // Held by pointer so that the manager can be destroyed halfway through the test. Before any
    // load the list is already there, only empty.
    auto manager = std::make_unique<CMaskManager>();
    EXPECT_TRUE(manager->MaskPictures()->empty());
    manager->LoadMaskList(m_folder.File("masks.txt"));

    ASSERT_EQ(5, manager->MaskNames().GetSize());
    EXPECT_EQ(CString("ring"), manager->MaskNames()[0]);
    EXPECT_EQ(CString("missing"), manager->MaskNames()[4]); // a single column names a mask
    EXPECT_EQ(CString("Ring Mask"), manager->SecondColumn()[0]);
    EXPECT_EQ(CString(""), manager->SecondColumn()[4]);

    MaskPictureListPtr pictures = manager->MaskPictures();
    ASSERT_EQ(5u, pictures->size());
    ASSERT_NE(nullptr, (*pictures)[0]);
    EXPECT_EQ(6u, (*pictures)[0]->GetWidth());
    EXPECT_EQ(0xFF112233u, PixelOf((*pictures)[0].get(), 2, 2));
    EXPECT_EQ(nullptr, (*pictures)[4]); // missing file: a null entry keeps the index
    ASSERT_EQ(5u, manager->Thumbnails().size());
    ASSERT_NE(nullptr, manager->Thumbnails()[0]); // ringThumb.dat
    EXPECT_EQ(3u, manager->Thumbnails()[0]->GetWidth());
    EXPECT_EQ(nullptr, manager->Thumbnails()[1]);

    // Published process-wide; the handle keeps the list alive after its manager.
    EXPECT_EQ(pictures, PublishedMaskPictures());
    manager.reset();
    EXPECT_EQ(0xFF112233u, PixelOf((*PublishedMaskPictures())[0].get(), 1, 1));

    // Loading again appends; a list handed out earlier does not change.
    CMaskManager again;
    again.LoadMaskList(m_folder.File("masks.txt"));
    MaskPictureListPtr first = again.MaskPictures();
    // LoadMasks adds to the five entries but must publish a new list, since readers may still hold
    // the old one: first keeps 5 while the manager shows 10.
    again.LoadMasks(m_folder.File("masks.txt"));
    EXPECT_EQ(5u, first->size());
    EXPECT_EQ(10u, again.MaskPictures()->size());
    EXPECT_EQ(again.MaskPictures(), PublishedMaskPictures());

    // A missing list file leaves the lists empty.
    CMaskManager none;
    none.LoadMaskList(m_folder.File("nothing.txt"));
    EXPECT_TRUE(none.MaskPictures()->empty());
    EXPECT_EQ(0, none.MaskNames().GetSize());
}

TEST_F(Masks, FrameEffectsNameTheFirstMaskAndShareTheList)
{
    CFrameEffects effects;
    EXPECT_EQ(CString(""), effects.FirstMaskName());
    effects.Masks().LoadMaskList(m_folder.File("masks.txt"));
    // The name comes from the second column of the first entry, not from the file name in the
    // first column.
    EXPECT_EQ(CString("Ring Mask"), effects.FirstMaskName());
    EXPECT_EQ(effects.Masks().MaskPictures(), effects.MaskPictures());
    EXPECT_EQ(effects.MaskPictures(), effects.PublishedMaskPictures());
}

TEST_F(Masks, DrawMaskCases)
{
    CMaskManager manager;
    manager.LoadMaskList(m_folder.File("masks.txt"));
    CFrameEffects effects; // the service draws through its own manager
    effects.Masks().LoadMaskList(m_folder.File("masks.txt"));

    struct Case {
        const char* name;
        int frameW, frameH;
        // Where the frame is drawn. The mask ignores this position: in the last case the frame
        // starts at x = 100, but the mask, half of 200 x 100, covers (0, 0) to (99, 49) of the
        // canvas.
        CRect target;
        // An index into the list, with 0 meaning no drawing at all, not even the frame, so ring at
        // index 0 cannot be drawn. A null entry or an index past the end still draws the frame.
        int number;
        // Percent of the frame size, right and bottom exclusive: 25 to 75 of 640 x 360 covers x
        // 160 to 479 and y 90 to 269. All zeros stand for the whole frame.
        RECT rect;
        std::vector<std::pair<CPoint, ARGB>> expected;
    } cases[] = {
        {"mask rectangle 25, 25, 75, 75", 640, 360, CRect(0, 0, 640, 360), 1, {25, 25, 75, 75},
         {{{160, 90}, kBlack}, {{479, 269}, kBlack}, {{320, 180}, kBlack}, {{159, 90}, kFrame},
          {{160, 89}, kFrame}, {{480, 269}, kFrame}, {{479, 270}, kFrame}, {{10, 350}, kFrame}}},
        {"empty rectangle: the whole frame", 640, 360, CRect(0, 0, 640, 360), 1, {0, 0, 0, 0},
         {{{0, 0}, kBlack}, {{639, 359}, kBlack}, {{300, 200}, kBlack}}},
        {"mask number 0 draws nothing", 640, 360, CRect(0, 0, 640, 360), 0, {25, 25, 75, 75},
         {{{0, 0}, kCanvas}, {{320, 180}, kCanvas}}},
        {"a null entry draws the frame only", 640, 360, CRect(0, 0, 640, 360), 4, {25, 25, 75, 75},
         {{{0, 0}, kFrame}, {{320, 180}, kFrame}}},
        {"beyond the list: the frame only", 640, 360, CRect(0, 0, 640, 360), 9, {0, 0, 0, 0},
         {{{0, 0}, kFrame}, {{320, 180}, kFrame}}},
        {"a black border covers the border", 8, 8, CRect(0, 0, 8, 8), 2, {0, 0, 100, 100},
         {{{0, 0}, kBlack}, {{7, 3}, kBlack}, {{3, 7}, kBlack}, {{1, 1}, kFrame}, {{6, 6}, kFrame}, {{8, 8}, kCanvas}}},
        {"254, 255, 255 is not keyed out", 2, 1, CRect(0, 0, 2, 1), 3, {0, 0, 100, 100},
         {{{0, 0}, 0xFFFEFFFF}, {{1, 0}, kFrame}}},
        {"the frame moves, the mask stays at the origin", 200, 100, CRect(100, 0, 300, 100), 1, {0, 0, 50, 50},
         {{{50, 25}, kBlack}, {{150, 25}, kFrame}, {{150, 75}, kFrame}, {{50, 75}, kCanvas}, {{99, 49}, kBlack}}},
    };
    for (bool throughService : {false, true}) {
        for (const Case& c : cases) {
            auto canvas = Solid(640, 360, kCanvas);
            auto frame = Solid(c.frameW, c.frameH, kFrame);
            PipMaskSettings mask;
            mask.SetMaskNumber(c.number);
            mask.SetLeft(c.rect.left), mask.SetTop(c.rect.top), mask.SetRight(c.rect.right), mask.SetBottom(c.rect.bottom);
            {
                // The inner scope ends the Graphics before the canvas pixels are read.
                Gdiplus::Graphics graphics(canvas.get());
                if (throughService)
                    effects.DrawMask(&graphics, &c.target, frame.get(), &mask);
                else
                    manager.DrawMask(&graphics, &c.target, frame.get(), &mask);
            }
            for (const auto& [point, colour] : c.expected)
                EXPECT_EQ(colour, PixelOf(canvas.get(), point.x, point.y))
                    << c.name << " at " << point.x << "," << point.y << (throughService ? " (service)" : "");
        }
    }
    // No record or no frame: nothing.
    auto canvas = Solid(4, 4, kCanvas);
    Gdiplus::Graphics graphics(canvas.get());
    const CRect target(0, 0, 4, 4);
    auto frame = Solid(4, 4, kFrame);
    PipMaskSettings mask;
    // Mask number 1 would draw black, so the untouched grey shows that the missing record or frame
    // stopped the call.
    mask.SetMaskNumber(1);
    manager.DrawMask(&graphics, &target, frame.get(), nullptr);
    manager.DrawMask(&graphics, &target, nullptr, &mask);
    EXPECT_EQ(kCanvas, PixelOf(canvas.get(), 1, 1));
}
