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
#include <memory>

namespace {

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

LayerDesc LayerEditsDesc(int kind, const char* name, const void* data)
{
    LayerDesc d;
    d.kind = kind;
    d.toolId = -1;
    d.name = name;
    d.data = data;
    return d;
}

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
    std::copy(middle, middle + 4, doc.GetLayer(0)->rcPos);
    struct Case {
        int angle;
        int x, y;
        Gdiplus::ARGB expected;
        const char* what;
    };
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
        Gdiplus::Bitmap target(100, 100, PixelFormat32bppARGB);
        doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 100, 100), -1, 0);
        EXPECT_EQ(LayerEditsPixel(target, c.x, c.y), c.expected) << c.what;
    }
}

TEST_F(LayerEditsTest, AFilterChangeGoesBackAndComesAgain)
{
    CVidmeldProjMan doc;
    const auto original = RedBluePicture(4, 2);
    doc.AddLayer(LayerEditsDesc(0, "Background", original.get()));
    doc.AddLayer(LayerEditsDesc(0, "Top", original.get()));
    ImageLayer* layer = doc.GetLayer(1);
    EXPECT_FALSE(doc.UndoPictureChange()) << "nothing to take back";

    // A filter's result replaces the picture; the old one is kept.
    auto* before = static_cast<Gdiplus::Bitmap*>(layer->pData);
    auto* after = new Gdiplus::Bitmap(4, 2, PixelFormat32bppARGB);
    layer->pData = after;
    doc.KeepReplacedPicture(layer, std::unique_ptr<Gdiplus::Bitmap>(before));
    EXPECT_EQ(doc.UndoablePictureChanges(), 1);

    ASSERT_TRUE(doc.UndoPictureChange());
    EXPECT_EQ(layer->pData, before) << "the old picture is back";
    EXPECT_FALSE(doc.UndoPictureChange());
    ASSERT_TRUE(doc.RedoPictureChange());
    EXPECT_EQ(layer->pData, after) << "the filter's result again";
    EXPECT_FALSE(doc.RedoPictureChange());

    // A new change forgets what was taken back; a deleted layer's changes go.
    ASSERT_TRUE(doc.UndoPictureChange());
    auto* third = new Gdiplus::Bitmap(4, 2, PixelFormat32bppARGB);
    doc.KeepReplacedPicture(layer, std::unique_ptr<Gdiplus::Bitmap>(static_cast<Gdiplus::Bitmap*>(layer->pData)));
    layer->pData = third;
    EXPECT_FALSE(doc.RedoPictureChange()) << "a new change ends the redo";
    doc.DeleteLayer(1);
    EXPECT_EQ(doc.UndoablePictureChanges(), 0);
    EXPECT_FALSE(doc.UndoPictureChange());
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
    ASSERT_EQ(doc.SaveProject(first), 0);
    for (int size : {100, 640}) {
        Gdiplus::Bitmap target(size, size, PixelFormat32bppARGB);
        doc.DrawLayers(nullptr, &target, 0, 0, 0,
                       Gdiplus::RectF(0, 0, static_cast<float>(size), static_cast<float>(size)), -1, 0);
    }
    ASSERT_EQ(doc.SaveProject(second), 0);
    EXPECT_EQ(testfiles::ReadBytes(first), testfiles::ReadBytes(second)) << "a paint changed the shape's record";
}

} // namespace
