// Edits of the image document's layers as the canvas and the filter page
// make them: a turned picture layer draws turned about its centre, a
// filter's change goes back and comes again (and is forgotten with its
// layer), and drawing a shape layer leaves its record, so its file, as it was.
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>
#include <memory>

namespace {

// The value is laid out as 0xAARRGGBB, so opaque red is 0xFFFF0000 and shifting right by 24 leaves
// the alpha.
Gdiplus::ARGB LayerEditsPixel(Gdiplus::Bitmap& picture, int x, int y)
{
    Gdiplus::Color c;
    picture.GetPixel(x, y, &c);
    return c.GetValue();
}

// A picture of two halves: red on the left, blue on the right.
std::unique_ptr<Gdiplus::Bitmap> RedBluePicture(int width, int height)
{
    auto picture = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(picture.get());
    Gdiplus::SolidBrush red(Gdiplus::Color(255, 255, 0, 0)), blue(Gdiplus::Color(255, 0, 0, 255));
    graphics.FillRectangle(&red, 0, 0, width / 2, height);
    graphics.FillRectangle(&blue, width / 2, 0, width - width / 2, height);
    return picture;
}

// The kind tells what the untyped data points to: a Gdiplus::Bitmap for 0, a CalloutItem for 1 and
// a C string for 2. Nothing checks that the two agree, so a caller has to pass a matching pair.
LayerDesc LayerEditsDesc(int kind, const char* name, const void* data)
{
    LayerDesc d;
    d.kind = kind;
    d.toolId = -1;
    d.name = name;
    d.data = data;
    return d;
}

// Members are built in the order they are declared and destroyed in reverse, so the driver is
// there before the app and still there when the app goes.
class LayerEditsTest : public ::testing::Test {
protected:
    WindowTestDriver driver;
    CQorEditorApp app;
};

TEST_F(LayerEditsTest, ATurnedPictureLayerDrawsTurnedAboutItsCentre)
{
    CVidmeldProjMan doc;
    const auto picture = RedBluePicture(40, 20);
    doc.AddLayer(LayerEditsDesc(0, "Background", picture.get()));
    // A 40 x 20 percent layer in the middle of a 100 x 100 frame: (30, 40)
    // to (70, 60).
    const float middle[4] = {30, 40, 40, 20};
    // The four numbers are left, top, width and height in percent, not two corners. In a 100 x 100
    // target a percent is a pixel, which puts the centre of the layer at (50, 50).
    std::copy(middle, middle + 4, doc.GetLayer(0)->rcPos);
    struct Case {
        int angle;
        int x, y;
        Gdiplus::ARGB expected;
        const char* what;
    };
    // Each sample lies 15 pixels from the centre, well inside a half, so smoothing at the edges
    // can't change it. A quarter turn makes the 40 x 20 layer cover (40, 30) to (60, 70): its
    // left, red end comes to the top, and (35, 50) is now outside it.
    const Case cases[] = {
        {0, 35, 50, 0xFFFF0000u, "unturned, red on the left"},
        {180, 35, 50, 0xFF0000FFu, "half a turn: blue on the left"},
        {180, 65, 50, 0xFFFF0000u, "half a turn: red on the right"},
        {90, 50, 35, 0xFFFF0000u, "a quarter clockwise: red on top"},
        {90, 50, 65, 0xFF0000FFu, "a quarter clockwise: blue below"},
        {90, 35, 50, 0u, "a quarter: the sides are empty"},
    };
    for (const Case& c : cases) {
        doc.GetLayer(0)->nAngle = c.angle;
        // A new target for each angle starts fully transparent, so nothing of the previous case is
        // left and an untouched pixel reads 0.
        Gdiplus::Bitmap target(100, 100, PixelFormat32bppARGB);
        doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 100, 100), -1, 0);
        EXPECT_EQ(LayerEditsPixel(target, c.x, c.y), c.expected) << c.what;
    }
}

TEST_F(LayerEditsTest, AFilterChangeGoesBackAndComesAgain)
{
    CVidmeldProjMan doc;
    // The same bitmap is given to both layers and stays owned here. The test counts on each layer
    // having its own copy: further down the layer's picture is handed to the document in a
    // unique_ptr, and with a shared bitmap there would be two owners.
    const auto original = RedBluePicture(4, 2);
    doc.AddLayer(LayerEditsDesc(0, "Background", original.get()));
    doc.AddLayer(LayerEditsDesc(0, "Top", original.get()));
    ImageLayer* layer = doc.GetLayer(1);
    EXPECT_FALSE(doc.UndoPictureChange()) << "nothing to take back";

    // A filter's result replaces the picture; the old one is kept.
    auto* before = static_cast<Gdiplus::Bitmap*>(layer->pData);
    auto* after = new Gdiplus::Bitmap(4, 2, PixelFormat32bppARGB);
    layer->pData = after;
    // The replaced bitmap now belongs to the document, and the new one stays with the layer. The
    // raw pointers before and after are kept only to compare identity.
    doc.KeepReplacedPicture(layer, std::unique_ptr<Gdiplus::Bitmap>(before));
    EXPECT_EQ(doc.UndoablePictureChanges(), 1);

    ASSERT_TRUE(doc.UndoPictureChange());
    // Compares pointers, not pixels: going back must put the very same bitmap into the layer, and
    // going forward must return the other one.
    EXPECT_EQ(layer->pData, before) << "the old picture is back";
    EXPECT_FALSE(doc.UndoPictureChange());
    ASSERT_TRUE(doc.RedoPictureChange());
    EXPECT_EQ(layer->pData, after) << "the filter's result again";
    EXPECT_FALSE(doc.RedoPictureChange());

    // A new change forgets what was taken back; a deleted layer's changes go.
    ASSERT_TRUE(doc.UndoPictureChange());
    auto* third = new Gdiplus::Bitmap(4, 2, PixelFormat32bppARGB);
    // At this point the layer holds the first picture again and the filter's result waits to be
    // redone. Keeping the first picture as a new change must drop that waiting result.
    doc.KeepReplacedPicture(layer, std::unique_ptr<Gdiplus::Bitmap>(static_cast<Gdiplus::Bitmap*>(layer->pData)));
    layer->pData = third;
    EXPECT_FALSE(doc.RedoPictureChange()) << "a new change ends the redo";
    // The layer pointer is dead after this call, so what follows asks only the document.
    doc.DeleteLayer(1);
    EXPECT_EQ(doc.UndoablePictureChanges(), 0);
    EXPECT_FALSE(doc.UndoPictureChange());
}

TEST_F(LayerEditsTest, TheUndoListDropsItsOldestChangesFirst)
{
    CVidmeldProjMan doc;
    const auto original = RedBluePicture(4, 2);
    doc.AddLayer(LayerEditsDesc(0, "Picture", original.get()));
    ImageLayer* layer = doc.GetLayer(0);
    // Changes past the count: the oldest kept picture goes first.
    std::vector<Gdiplus::Bitmap*> replaced;
    // Five more than the limit, so exactly the first five kept pictures, replaced[0] to
    // replaced[4], must be dropped.
    const int changes = static_cast<int>(CVidmeldProjMan::kMaxPictureChanges) + 5;
    for (int i = 0; i < changes; ++i) {
        // Entry i is the picture the layer showed before change i. The dropped ones are gone by
        // the end of the loop, so these pointers may be compared but not followed.
        replaced.push_back(static_cast<Gdiplus::Bitmap*>(layer->pData));
        auto* next = new Gdiplus::Bitmap(4, 2, PixelFormat32bppARGB);
        layer->pData = next;
        doc.KeepReplacedPicture(layer, std::unique_ptr<Gdiplus::Bitmap>(replaced.back()));
    }
    EXPECT_EQ(doc.UndoablePictureChanges(), static_cast<int>(CVidmeldProjMan::kMaxPictureChanges));
    int taken = 0, index = -1;
    // Each step back writes the layer's index, and the -1 it starts from shows that a write took
    // place. The 0 checked below must still stand after the last call, the one that returns false.
    while (doc.UndoPictureChange(&index))
        ++taken;
    EXPECT_EQ(taken, static_cast<int>(CVidmeldProjMan::kMaxPictureChanges));
    EXPECT_EQ(index, 0) << "the changed layer's index";
    // With five dropped, the last step back restores replaced[5], the picture shown after the
    // fifth change.
    EXPECT_EQ(layer->pData, replaced[changes - CVidmeldProjMan::kMaxPictureChanges])
        << "the oldest change still kept is the last one taken back";

    // Pictures past the bytes (here 3 of 100 x 100 at 32 bits): the older
    // ones go, and the newest change stays however big it is.
    CVidmeldProjMan big;
    // The count limit stays as it was and only the bytes are cut, to 120,000. A 100 x 100 picture
    // takes 40,000, so three of them fit exactly.
    big.SetPictureChangeLimits(CVidmeldProjMan::kMaxPictureChanges, 3 * 100 * 100 * 4);
    big.AddLayer(LayerEditsDesc(0, "Picture", original.get()));
    ImageLayer* bigLayer = big.GetLayer(0);
    // The side is that of the new picture, while the one kept is the picture before it. The kept
    // sizes therefore run one call behind the arguments.
    const auto keepChange = [&](int side) {
        auto* old = static_cast<Gdiplus::Bitmap*>(bigLayer->pData);
        bigLayer->pData = new Gdiplus::Bitmap(side, side, PixelFormat32bppARGB);
        big.KeepReplacedPicture(bigLayer, std::unique_ptr<Gdiplus::Bitmap>(old));
    };
    keepChange(100); // keeps the 4 x 2 original
    for (int i = 0; i < 4; ++i)
        keepChange(100);
    // Five changes were made, keeping 32 bytes and then four times 40,000. The small original and
    // the oldest large picture have to go before the rest fits in 120,000.
    EXPECT_EQ(big.UndoablePictureChanges(), 3) << "three 100 x 100 pictures fill the bytes";
    keepChange(400); // keeps a 100 x 100 one
    // The 400 x 400 picture takes 640,000 bytes, more than the whole allowance. All the older ones
    // go for it, yet it stays itself, so the latest change can still be taken back.
    keepChange(100); // keeps the 400 x 400 one, past the bytes alone
    EXPECT_EQ(big.UndoablePictureChanges(), 1) << "the newest change stays";
}

// The pixels of a picture that are not transparent, as a box.
RECT LayerEditsDrawnBox(Gdiplus::Bitmap& picture)
{
    // Starts inside out, so the first drawn pixel sets all four sides. Right and bottom are
    // exclusive: a lone pixel at (3, 4) gives (3, 4, 4, 5). If nothing is drawn, right stays -1,
    // which callers can test for.
    RECT box{INT_MAX, INT_MAX, -1, -1};
    for (UINT y = 0; y < picture.GetHeight(); ++y)
        for (UINT x = 0; x < picture.GetWidth(); ++x)
            if (LayerEditsPixel(picture, static_cast<int>(x), static_cast<int>(y)) >> 24) {
                box.left = std::min<LONG>(box.left, static_cast<LONG>(x));
                box.top = std::min<LONG>(box.top, static_cast<LONG>(y));
                box.right = std::max<LONG>(box.right, static_cast<LONG>(x) + 1);
                box.bottom = std::max<LONG>(box.bottom, static_cast<LONG>(y) + 1);
            }
    return box;
}

TEST_F(LayerEditsTest, TurnedShapeAndTextLayersDrawTurnedAboutTheirCentre)
{
    // The document is given only pointers to these arrays. They are declared before it and so are
    // destroyed after it. The id and the path at the same index belong together.
    CStringArray ids, paths;
    ids.Add("7A1C0001_5DE4_4116_B854_BF0950FD0007");
    paths.Add("path=\"M0 0;L100 0;L100 100;L0 100Z\"");
    CVidmeldProjMan doc;
    doc.m_nWidth = 100;
    doc.m_nHeight = 100;
    doc.m_pShapeKindIds = &ids;
    doc.m_pShapePaths = &paths;
    std::unique_ptr<CalloutItem> shape(doc.CreateShapeRecord(0, 0, 0, 100, 100));
    shape->record.SetU32<156>(RGB(255, 0, 0));
    doc.AddLayer(LayerEditsDesc(1, "Shape", shape.get()));
    doc.AddLayer(LayerEditsDesc(2, "Text", "WWWWWWWW"));
    // Both a wide bar across the middle of a 100 x 100 frame: (10, 45) to
    // (90, 55).
    const float bar[4] = {10, 45, 80, 10};
    for (int i = 0; i < 2; ++i)
        std::copy(bar, bar + 4, doc.GetLayer(i)->rcPos);
    // The layer added last sits at index 0, so the text is 0 and the shape, although added first,
    // is 1.
    for (int index : {0, 1}) {
        const char* what = index == 1 ? "the shape" : "the text";
        // 450 is a full turn plus a quarter and must look like 90. The remainder by 180 sorts the
        // angles: 0 leaves the bar lying, while 90 and 450 both give 90 and stand it up.
        for (int angle : {0, 90, 450}) {
            doc.GetLayer(index)->nAngle = angle;
            Gdiplus::Bitmap target(100, 100, PixelFormat32bppARGB);
            // Passing the index draws this one layer alone, so the other bar, which has the same
            // position, can't widen the measured box.
            doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 100, 100), index, 0);
            const RECT box = LayerEditsDrawnBox(target);
            // Stops here on an empty picture, whose inside-out box would give meaningless sizes
            // below.
            ASSERT_GE(box.right, 0) << what << " drew nothing at " << angle;
            const LONG width = box.right - box.left, height = box.bottom - box.top;
            if (angle % 180 == 0) {
                EXPECT_GT(width, height) << what << " unturned lies wide";
            } else {
                EXPECT_GT(height, width) << what << " turned a quarter stands tall";
                // Turned about (50, 50), the 80 x 10 bar should cover about (45, 10) to (55, 90).
                // Turned about a corner it would land far from the middle, well beyond the 3
                // pixels allowed for smoothing and letter shapes.
                EXPECT_NEAR((box.left + box.right) / 2.0, 50, 3) << what << " turns about its centre";
                if (index == 1) { // the text's letters need not fill its box
                    EXPECT_NEAR((box.top + box.bottom) / 2.0, 50, 3) << what << " turns about its centre";
                }
            }
        }
    }
}

TEST_F(LayerEditsTest, DrawingAShapeLeavesItsFileAsItWas)
{
    CStringArray ids, paths;
    ids.Add("7A1C0001_5DE4_4116_B854_BF0950FD0007");
    paths.Add("path=\"M0 0;L100 0;L100 100;L0 100Z\"");
    CVidmeldProjMan doc;
    doc.m_nWidth = 100;
    doc.m_nHeight = 100;
    doc.m_pShapeKindIds = &ids;
    doc.m_pShapePaths = &paths;
    const auto background = RedBluePicture(4, 2);
    doc.AddLayer(LayerEditsDesc(0, "Background", background.get()));
    std::unique_ptr<CalloutItem> shape(doc.CreateShapeRecord(0, 0, 0, 100, 100));
    doc.AddLayer(LayerEditsDesc(1, "Shape", shape.get()));

    testfiles::TempFolder folder("layer-edits");
    const CString first = folder.File("first.vmx"), second = folder.File("second.vmx");
    // The first save has to come before any drawing, as it is the state the second one is compared
    // with.
    ASSERT_EQ(doc.SaveProject(first), 0);
    // One target has the document's own size and the other is 6.4 times as large. If drawing wrote
    // scaled values back into the shape's record, the larger one would leave them there for the
    // second save.
    for (int size : {100, 640}) {
        Gdiplus::Bitmap target(size, size, PixelFormat32bppARGB);
        doc.DrawLayers(nullptr, &target, 0, 0, 0,
                       Gdiplus::RectF(0, 0, static_cast<float>(size), static_cast<float>(size)), -1, 0);
    }
    ASSERT_EQ(doc.SaveProject(second), 0);
    // Whole files are compared byte by byte, so this also needs two saves of an unchanged document
    // to come out identical.
    EXPECT_EQ(testfiles::ReadBytes(first), testfiles::ReadBytes(second)) << "a paint changed the shape's record";
}

} // namespace
