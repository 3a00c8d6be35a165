// The layered image document: layers enter on top and become current,
// duplicates get their own data and style entries, deleting leaves the
// current index, drawing goes from the bottom layer up (pictures, shapes and
// texts), and a polygon crops a picture.
#include "Platform/GdiPlus/ImageData.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Each test builds a document in memory and adds layers described by Desc. It reaches back into
// them through GetLayer, where index 0 is the top layer, to set positions and angles that Desc
// does not carry. Drawing tests have DrawLayers paint onto a 32-bit picture and read the pixels
// back. Two of them draw the same stack with the platform's fast ways off and then on, a switch
// that outlives the document and is left on. The fixture's window stands in as a view, and the
// selection messages it receives gather in this list, which is shared by all tests and emptied
// before each.
std::vector<LPARAM> g_selected;

// Keeps the lParam of every layer-selected message, then hands each message, that one included, to
// the default procedure, so the window behaves normally during creation and destruction.
LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMsgLayerSelected)
        g_selected.push_back(lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Members are destroyed in reverse order, so the application goes before the window driver it was
// built after. TearDown runs before either, so the view window is destroyed while both still
// exist.
class VidmeldProjManTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ViewProc;
        wc.lpszClassName = "LayerView";
        RegisterClassA(&wc);
        // A popup needs no parent, and without WS_VISIBLE the window stays hidden. It exists only
        // to receive messages.
        view = CreateWindowExA(0, "LayerView", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        app.m_projManager.AddView(view);
        // The list is global and would otherwise carry selections over from an earlier test, which
        // would upset the exact counts below.
        g_selected.clear();
    }
    void TearDown() override { DestroyWindow(view); }

    // The type behind data must match kind, because it travels as a void pointer: a
    // Gdiplus::Bitmap for 0, a CalloutItem for 1, a character string for 2. Name and data are only
    // pointed to here, so they must stay valid until AddLayer returns.
    static LayerDesc Desc(int kind, const char* name, const void* data)
    {
        LayerDesc d;
        d.kind = kind;
        d.toolId = -1;
        // These are pixels, while the positions the tests read from rcPos are percents: left, top,
        // width and height.
        d.rectA = d.rectB = RECT{0, 0, 640, 480};
        d.name = name;
        d.data = data;
        return d;
    }

    WindowTestDriver driver;
    CQorEditorApp app;
    HWND view = nullptr;
};

// Follows one stack, top first: Caption, Background; then Background-01, Caption, Background; then
// Background-01-01 above those. Every index shifts by one when a layer is added, so pointers to
// layers are fetched again after each step.
TEST_F(VidmeldProjManTest, LayersEnterOnTopAndBecomeCurrent)
{
    CVidmeldProjMan doc;
    Gdiplus::Bitmap red(4, 3, PixelFormat32bppARGB);
    {
        // The inner scope ends the Graphics before the picture is handed over, so the drawing is
        // finished when AddLayer reads it.
        Gdiplus::Graphics g(&red);
        g.Clear(Gdiplus::Color(255, 255, 0, 0));
    }
    doc.AddLayer(Desc(0, "Background", &red));
    ImageLayer* first = doc.GetLayer(0);
    ASSERT_NE(first, nullptr);
    // The first layer of a document fills the whole canvas. The next one, checked below, starts at
    // 2, 2 with a size of 10 by 10 percent.
    EXPECT_EQ(std::vector<float>(first->rcPos, first->rcPos + 4), (std::vector<float>{0, 0, 100, 100}));
    EXPECT_NE(first->pData, static_cast<void*>(&red)) << "a copy of the caller's picture";
    doc.AddLayer(Desc(2, "Caption", "Text"));
    ImageLayer* text = doc.GetLayer(0);
    EXPECT_EQ(std::vector<float>(text->rcPos, text->rcPos + 4), (std::vector<float>{2, 2, 10, 10}));
    EXPECT_EQ(static_cast<TextEffectItem*>(text->pData)->text, "Text");
    EXPECT_EQ(doc.m_nCurLayer, 0);
    // One message for each added layer, both carrying 0, since a new layer takes index 0.
    EXPECT_EQ(g_selected, (std::vector<LPARAM>{0, 0}));

    doc.DuplicateLayer(doc.GetLayer(1));
    ImageLayer* copy = doc.GetLayer(0);
    EXPECT_STREQ(copy->pszName, "Background-01");
    // The source was at index 1 and has moved to 2 under its copy.
    EXPECT_NE(copy->pData, doc.GetLayer(2)->pData);
    doc.DuplicateLayer(copy);
    EXPECT_STREQ(doc.GetLayer(0)->pszName, "Background-01-01");
    EXPECT_EQ(doc.LayerCount(), 4);
    EXPECT_EQ(g_selected.size(), 4u);

    // Deleting the current layer keeps the index: the next layer moves in.
    ImageLayer* next = doc.GetLayer(1);
    // Background-01 moves from index 1 to 0, so the unchanged current index now names it.
    doc.DeleteLayer(0);
    EXPECT_EQ(doc.m_nCurLayer, 0);
    EXPECT_EQ(doc.GetCurrentLayer(), next);
    // Index 2 is the last of the three remaining layers. Once it is deleted the index points past
    // the end, and GetCurrentLayer must answer null instead of reading there.
    doc.m_nCurLayer = 2;
    doc.DeleteLayer(2);
    EXPECT_EQ(doc.GetCurrentLayer(), nullptr);
    EXPECT_EQ(doc.GetLayer(-1), nullptr);
    EXPECT_EQ(doc.GetLayer(5), nullptr);
}

// Equality is exact because a detour through premultiplied colour would round the colours of
// pixels with low alpha, and a tolerance would hide that.
TEST_F(VidmeldProjManTest, AddedAndDuplicatedPicturesKeepEveryPixelExactly)
{
    // Translucent colours and the colour of fully transparent pixels, in
    // every alpha, survive adding the picture and duplicating the layer.
    Gdiplus::Bitmap picture(16, 16, PixelFormat32bppARGB);
    std::vector<uint32_t> argb;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Alpha is y * 16 + x, so it takes each value from 1 to 255 once, while (0, 0) has a
            // fixed colour with alpha 0x1C. The colour product is at most 0xE1E1E1 at x = 15 and
            // never reaches the alpha byte. For example, (3, 2) gives alpha 0x23 and 0xA0B0C0 ^
            // 0x2D2D2D, so 0x238D9DED.
            const uint32_t pixel =
                y == 0 && x == 0 ? 0x1C145B4Du : (uint32_t(y * 16 + x) << 24) | (0x00A0B0C0u ^ uint32_t(x * 0x0F0F0F));
            picture.SetPixel(x, y, Gdiplus::Color(pixel));
            argb.push_back(pixel);
        }
    // Reads row by row, in the order argb was filled, so comparing the two lists compares both the
    // pixel count and each position. The pointer must come from a layer of kind 0.
    auto pixelsOf = [](void* data) {
        auto* bitmap = static_cast<Gdiplus::Bitmap*>(data);
        std::vector<uint32_t> out;
        for (int y = 0; y < int(bitmap->GetHeight()); ++y)
            for (int x = 0; x < int(bitmap->GetWidth()); ++x) {
                Gdiplus::Color colour;
                bitmap->GetPixel(x, y, &colour);
                out.push_back(colour.GetValue());
            }
        return out;
    };
    CVidmeldProjMan doc;
    doc.AddLayer(Desc(0, "Picture", &picture));
    EXPECT_EQ(pixelsOf(doc.GetLayer(0)->pData), argb) << "added";
    EXPECT_EQ(static_cast<Gdiplus::Bitmap*>(doc.GetLayer(0)->pData)->GetPixelFormat(), PixelFormat32bppARGB);
    doc.DuplicateLayer(doc.GetLayer(0));
    EXPECT_EQ(pixelsOf(doc.GetLayer(0)->pData), argb) << "duplicated";
    EXPECT_NE(doc.GetLayer(0)->pData, doc.GetLayer(1)->pData);
}

TEST_F(VidmeldProjManTest, DrawingGoesFromTheBottomUpAndSkipsHiddenLayers)
{
    CVidmeldProjMan doc;
    Gdiplus::Bitmap target(100, 100, PixelFormat32bppARGB);
    auto pixel = [&](int x, int y) {
        Gdiplus::Color c;
        target.GetPixel(x, y, &c);
        return c.GetValue();
    };
    // The last two arguments are the layer to draw, with -1 for all of them, and the flag that
    // stretches it over the frame.
    doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 100, 100), -1, 0);
    EXPECT_EQ(pixel(50, 50), 0u) << "no layers, nothing drawn";

    Gdiplus::Bitmap blue(2, 2, PixelFormat32bppARGB), green(2, 2, PixelFormat32bppARGB);
    Gdiplus::Graphics(&blue).Clear(Gdiplus::Color(255, 0, 0, 255));
    Gdiplus::Graphics(&green).Clear(Gdiplus::Color(255, 0, 255, 0));
    doc.AddLayer(Desc(0, "Bottom", &blue));
    doc.AddLayer(Desc(0, "Top", &green)); // at (2, 2), 10 x 10 percent
    // In this 100 x 100 target percents equal pixels: green covers 2 to 12 both ways, so (6, 6)
    // tests the order of the layers and (50, 50) sees blue alone.
    doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 100, 100), -1, 0);
    EXPECT_EQ(pixel(50, 50), 0xFF0000FFu);
    EXPECT_EQ(pixel(6, 6), 0xFF00FF00u) << "the top layer last";

    // Clear replaces pixels rather than blending. Without it the green left at (6, 6) by the
    // previous drawing would remain.
    Gdiplus::Graphics(&target).Clear(Gdiplus::Color(0, 0, 0, 0));
    doc.GetLayer(0)->bVisible = 0;
    // Naming a layer by its index does not override its visibility.
    doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 100, 100), 0, 0);
    EXPECT_EQ(pixel(6, 6), 0u) << "a hidden layer alone draws nothing";
    doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 100, 100), 1, 1);
    EXPECT_EQ(pixel(90, 90), 0xFF0000FFu) << "the fill flag covers the frame";
}

// Layers under an opaque picture over the whole target are left out of the
// drawing: the result is the same byte for byte as drawing every layer
// (the platform's fast ways switched off), for covers that qualify and
// covers that do not.
// The document's layers (or one layer) drawn onto a 64 x 48 picture.
std::vector<Gdiplus::ARGB> LayersPixels(CVidmeldProjMan& doc, int layer, INT_PTR fill)
{
    // A new picture for each call starts fully transparent, so two results differ only by what
    // DrawLayers did.
    Gdiplus::Bitmap target(64, 48, PixelFormat32bppARGB);
    doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 64, 48), layer, fill);
    std::vector<Gdiplus::ARGB> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            Gdiplus::Color colour;
            target.GetPixel(x, y, &colour);
            pixels.push_back(colour.GetValue());
        }
    return pixels;
}

TEST_F(VidmeldProjManTest, LayersUnderAnOpaqueWholePictureLeftOutDrawTheSame)
{
    // One variation of the covering layer. The position is in percents, and fill goes to
    // DrawLayers unchanged.
    struct Cover {
        const char* name;
        Gdiplus::PixelFormat format;
        bool translucentPixel;
        float pos[4];
        int angle;
        bool visible;
        INT_PTR fill;
    };
    // Each row changes what decides whether the cover hides everything. At 97 percent it ends at
    // 62.08 of 64 pixels, so the last column still shows the layers below. From -10 with a size of
    // 120 it runs from -6.4 to 70.4 across, past both sides.
    const Cover covers[] = {
        {"opaque over all", PixelFormat32bppARGB, false, {0, 0, 100, 100}, 0, true, 0},
        {"one translucent pixel", PixelFormat32bppARGB, true, {0, 0, 100, 100}, 0, true, 0},
        {"short of the right edge", PixelFormat32bppARGB, false, {0, 0, 97, 100}, 0, true, 0},
        {"turned", PixelFormat32bppARGB, false, {0, 0, 100, 100}, 90, true, 0},
        {"24-bit beyond every edge", PixelFormat24bppRGB, false, {-10, -10, 120, 120}, 0, true, 0},
        {"hidden", PixelFormat32bppARGB, false, {0, 0, 100, 100}, 0, false, 0},
        {"small, every layer filling the frame", PixelFormat32bppARGB, false, {10, 10, 20, 20}, 0, true, 1},
    };
    // The seed gives each picture its own colours, so a layer missing or out of order changes the
    // result. All products stay within a byte for the sizes used.
    auto picture = [](Gdiplus::PixelFormat format, int w, int h, BYTE alpha, int seed) {
        auto p = std::make_unique<Gdiplus::Bitmap>(w, h, format);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p->SetPixel(x, y, Gdiplus::Color(alpha, BYTE(x * 11 + seed), BYTE(y * 7), BYTE(seed * 40)));
        return p;
    };
    // Builds a new document each time, so nothing kept from one drawing can serve the other. From
    // the bottom: Under, Caption, Small, Cover, Over. Under and Over are translucent, so what lies
    // beneath them matters to the final pixels.
    auto draw = [&](const Cover& c) {
        CVidmeldProjMan doc;
        auto under = picture(PixelFormat32bppARGB, 13, 9, 120, 1);
        auto small = picture(PixelFormat32bppARGB, 5, 4, 255, 2);
        auto cover = picture(c.format, 17, 11, 255, 3);
        // One pixel near the middle of the 17 x 11 cover is enough to let the layers below show
        // through.
        if (c.translucentPixel)
            cover->SetPixel(8, 5, Gdiplus::Color(200, 1, 2, 3));
        auto over = picture(PixelFormat32bppARGB, 6, 6, 160, 4);
        doc.AddLayer(Desc(0, "Under", under.get()));
        doc.AddLayer(Desc(2, "Caption", "Text"));
        doc.AddLayer(Desc(0, "Small", small.get()));
        // The position is written after the add, since AddLayer gives the layer its own starting
        // place. Index 0 is the new layer only until the next add, so the pointer is fetched again
        // for Over.
        float* pos = doc.GetLayer(0)->rcPos;
        pos[0] = 30, pos[1] = 20, pos[2] = 40, pos[3] = 50;
        doc.AddLayer(Desc(0, "Cover", cover.get()));
        ImageLayer* layer = doc.GetLayer(0);
        std::copy(c.pos, c.pos + 4, layer->rcPos);
        layer->nAngle = c.angle;
        layer->bVisible = c.visible;
        doc.AddLayer(Desc(0, "Over", over.get()));
        pos = doc.GetLayer(0)->rcPos;
        pos[0] = 50, pos[1] = 40, pos[2] = 30, pos[3] = 30;
        return LayersPixels(doc, -1, c.fill);
    };
    for (const Cover& c : covers) {
        // The slow result comes first as the reference, and the loop body ends with the fast ways
        // on, so later tests run with them.
        Gdiplus::Internal::SetFastPaths(false);
        const std::vector<Gdiplus::ARGB> general = draw(c);
        Gdiplus::Internal::SetFastPaths(true);
        // Comparing inside EXPECT_TRUE reports just the row's name on failure instead of printing
        // 3072 pixels twice.
        EXPECT_TRUE(draw(c) == general) << c.name;
    }
}

TEST_F(VidmeldProjManTest, ShapeRecordsAndDocumentNames)
{
    CStringArray ids, paths;
    // The entry is longer than the identifier: the record must give back the 36 characters before
    // "-extra".
    ids.Add("7A1C0001_5DE4_4116_B854_BF0950FD0007-extra");
    paths.Add("path=\"M 0 0 L 1 1 Z\"");
    CVidmeldProjMan doc;
    EXPECT_EQ(doc.CreateShapeRecord(0, 0, 0, 1, 1), nullptr) << "no shape lists";
    // The document only points to the lists, which are declared before it and so outlive it.
    doc.m_pShapeKindIds = &ids;
    doc.m_pShapePaths = &paths;
    // With one entry in the lists, 0 is the only valid index; one below and one above both give
    // null.
    EXPECT_EQ(doc.CreateShapeRecord(-1, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(doc.CreateShapeRecord(1, 0, 0, 1, 1), nullptr);
    // The caller owns the returned record.
    std::unique_ptr<CalloutItem> shape(doc.CreateShapeRecord(0, 0, 0, 100, 100));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->record.KindIdentifier(), "7A1C0001_5DE4_4116_B854_BF0950FD0007");
    EXPECT_EQ(shape->svgPath, paths[0]);
    EXPECT_FLOAT_EQ(shape->record.Rect().width, 100);

    CVidmeldProjMan a, b;
    a.m_pszName = new char[16];
    std::strcpy(a.m_pszName, "untitled-1");
    b.m_pszName = new char[16];
    std::strcpy(b.m_pszName, "Untitled-3");
    // The global list holds plain pointers to these two local documents. It must be emptied before
    // the test returns, or it would keep addresses of destroyed objects.
    g_arrVidmeldProjMans.Add(&a);
    g_arrVidmeldProjMans.Add(&b);
    // The lowest free number is chosen, not one above the highest: 1 is taken, because case is
    // ignored, and 3 is taken, so 2 is the answer. No open document is called Poster, so that name
    // starts at 1.
    EXPECT_EQ(CVidmeldProjMan::NewDocumentName(""), "Untitled-2");
    EXPECT_EQ(CVidmeldProjMan::NewDocumentName("Poster"), "Poster-1");
    g_arrVidmeldProjMans.RemoveAll();
}

// The callout shapes a document draws with (in the path form the shape
// drawer reads): a rectangle and the text box.
struct ShapeLibrary {
    ShapeLibrary()
    {
        // Kinds and paths are paired by index, so each kind must be added together with its path
        // and in the same order. Index 0 is the shape the tests create.
        ids.Add("7A1C0001_5DE4_4116_B854_BF0950FD0007");
        paths.Add("path=\"M0 0;L100 0;L100 100;L0 100Z\"");
        ids.Add("8E9DD123_5DE4_4116_B854_BF0950FD0026");
        paths.Add("path=\"M0 0;L100 0;L100 100;L0 100Z\"");
    }
    // Documents keep pointers to these lists, so a library must be declared before the documents
    // that use it.
    CStringArray ids, paths;
};

Gdiplus::ARGB PixelAt(Gdiplus::Bitmap& picture, int x, int y)
{
    Gdiplus::Color c;
    picture.GetPixel(x, y, &c);
    return c.GetValue();
}

// Pixels with some alpha inside and outside a rectangle.
std::pair<int, int> DrawnInsideAndOutside(Gdiplus::Bitmap& picture, const CRect& inside)
{
    // PtInRect leaves out the right and bottom edges: a rectangle from 20 to 121 counts columns 20
    // to 120.
    int in = 0, out = 0;
    for (int y = 0; y < int(picture.GetHeight()); ++y)
        for (int x = 0; x < int(picture.GetWidth()); ++x)
            if (PixelAt(picture, x, y) >> 24)
                (inside.PtInRect(CPoint(x, y)) ? in : out)++;
    return {in, out};
}

// Pictures under an opaque, unturned picture whose pixels take in all of
// theirs are left out of the drawing: the result is the same byte for byte
// as drawing every layer (the platform's fast ways switched off), for stacks
// that qualify and stacks that do not, and a layer drawn alone still draws.
TEST_F(VidmeldProjManTest, PicturesHiddenUnderAnOpaquePictureLeftOutDrawTheSame)
{
    // One arrangement of five layers, from index 4 at the bottom up to 0: Ground, Hidden, Between,
    // Cover, Over. A layerIndex of 3 therefore draws the hidden picture by itself, which must
    // appear although a cover lies above it.
    struct Stack {
        const char* name;
        float cover[4];
        int coverAngle;
        BYTE coverAlpha; // of one pixel of the cover
        float hidden[4];
        int hiddenAngle;
        int betweenKind; // the layer between the cover and the hidden picture
        int layerIndex;
        INT_PTR fill;
    };
    // The place of the layer between, in every stack. In the 64 x 48 target it starts at 6.592,
    // 9.936, so its edges fall inside pixels.
    const float same[4] = {10.3f, 20.7f, 40.2f, 30.1f};
    // The near misses are small on purpose. A width of 41.6 instead of 40 moves the right edge
    // from 32 to about 33.02, one pixel column beyond the cover. A top of 19.6 against 20.7 gives
    // 9.408 against 9.936: the same pixel row, but covering more of it.
    const Stack stacks[] = {
        {"same place, between whole pixels", {10.3f, 20.7f, 40.2f, 30.1f}, 0, 255, {10.3f, 20.7f, 40.2f, 30.1f}, 0, 0, -1, 0},
        {"inside the cover", {5, 5, 60, 60}, 0, 255, {10.3f, 20.7f, 40.2f, 30.1f}, 0, 0, -1, 0},
        {"a pixel out on the right", {10, 20, 40, 30}, 0, 255, {10, 20, 41.6f, 30}, 0, 0, -1, 0},
        {"a fraction out at the top", {10.3f, 20.7f, 40.2f, 30.1f}, 0, 255, {10.3f, 19.6f, 40.2f, 31.2f}, 0, 0, -1, 0},
        {"partly covered", {0, 0, 30, 30}, 0, 255, {20, 20, 40, 40}, 0, 0, -1, 0},
        {"turned cover", {10.3f, 20.7f, 40.2f, 30.1f}, 90, 255, {10.3f, 20.7f, 40.2f, 30.1f}, 0, 0, -1, 0},
        {"slightly turned cover", {5, 5, 60, 60}, 3, 255, {10.3f, 20.7f, 40.2f, 30.1f}, 0, 0, -1, 0},
        {"semi-transparent cover", {5, 5, 60, 60}, 0, 128, {10.3f, 20.7f, 40.2f, 30.1f}, 0, 0, -1, 0},
        {"turned hidden picture", {5, 5, 60, 60}, 0, 255, {20, 25, 20, 20}, 30, 0, -1, 0},
        {"a text between", {5, 5, 60, 60}, 0, 255, {10.3f, 20.7f, 40.2f, 30.1f}, 0, 2, -1, 0},
        {"a shape between", {5, 5, 60, 60}, 0, 255, {10.3f, 20.7f, 40.2f, 30.1f}, 0, 1, -1, 0},
        {"the hidden picture selected alone", {5, 5, 60, 60}, 0, 255, {10.3f, 20.7f, 40.2f, 30.1f}, 0, 0, 3, 0},
        {"small, filling the frame", {5, 5, 10, 10}, 0, 255, {30, 30, 60, 60}, 0, 0, -1, 1},
    };
    auto picture = [](int w, int h, BYTE alpha, int seed) {
        auto p = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p->SetPixel(x, y, Gdiplus::Color(alpha, BYTE(x * 11 + seed), BYTE(y * 7), BYTE(seed * 40)));
        return p;
    };
    ShapeLibrary library;
    auto draw = [&](const Stack& s) {
        CVidmeldProjMan doc;
        // The lists must be set before CreateShapeRecord is called below, which returns null
        // without them.
        doc.m_pShapeKindIds = &library.ids;
        doc.m_pShapePaths = &library.paths;
        auto ground = picture(13, 9, 120, 1);
        auto hidden = picture(23, 17, 255, 2);
        auto between = picture(7, 5, 255, 3);
        auto cover = picture(19, 11, 255, 4);
        // Set in every stack, so the covers share the same colours and only the alpha varies. At
        // 255 the cover stays opaque throughout.
        cover->SetPixel(9, 5, Gdiplus::Color(s.coverAlpha, 1, 2, 3));
        auto over = picture(6, 6, 160, 5);
        doc.AddLayer(Desc(0, "Ground", ground.get()));
        doc.AddLayer(Desc(0, "Hidden", hidden.get()));
        ImageLayer* layer = doc.GetLayer(0);
        std::copy(s.hidden, s.hidden + 4, layer->rcPos);
        layer->nAngle = s.hiddenAngle;
        if (s.betweenKind == 1) {
            // The record is freed at the end of this block, before anything is drawn, so the layer
            // must hold a copy.
            std::unique_ptr<CalloutItem> shape(doc.CreateShapeRecord(0, 0, 0, 100, 100));
            doc.AddLayer(Desc(1, "Between", shape.get()));
        } else {
            // The casts give both branches the same pointer type; the text is passed as
            // characters, the picture as a bitmap.
            doc.AddLayer(Desc(s.betweenKind, "Between", s.betweenKind == 2 ? static_cast<const void*>("Text")
                                                                            : static_cast<const void*>(between.get())));
        }
        // Replaces the default place of 2, 2 and 10 by 10 percent, so the layer lies where the
        // hidden picture is in most stacks.
        std::copy(same, same + 4, doc.GetLayer(0)->rcPos);
        doc.AddLayer(Desc(0, "Cover", cover.get()));
        layer = doc.GetLayer(0);
        std::copy(s.cover, s.cover + 4, layer->rcPos);
        layer->nAngle = s.coverAngle;
        doc.AddLayer(Desc(0, "Over", over.get()));
        float* pos = doc.GetLayer(0)->rcPos;
        pos[0] = 50, pos[1] = 40, pos[2] = 30, pos[3] = 30;
        return LayersPixels(doc, s.layerIndex, s.fill);
    };
    for (const Stack& s : stacks) {
        // As in the cover test above, the reference is drawn with the fast ways off and they are
        // on again after each stack.
        Gdiplus::Internal::SetFastPaths(false);
        const std::vector<Gdiplus::ARGB> general = draw(s);
        Gdiplus::Internal::SetFastPaths(true);
        EXPECT_TRUE(draw(s) == general) << s.name;
    }
}

TEST_F(VidmeldProjManTest, ShapeAndTextLayersDrawInTheirRectangles)
{
    ShapeLibrary library;
    CVidmeldProjMan doc;
    doc.m_pShapeKindIds = &library.ids;
    doc.m_pShapePaths = &library.paths;
    std::unique_ptr<CalloutItem> shape(doc.CreateShapeRecord(0, 0, 0, 100, 100));
    // The colours are set before AddLayer, since the layer copies the record. RGB puts red in the
    // lowest byte and ARGB puts blue there, but green is the middle byte in both, so this reads
    // back as 0xFF00C800. With the border in the same green, points near the edge can be compared
    // too.
    shape->record.SetU32<156>(RGB(0, 200, 0)); // fill
    shape->record.SetU32<148>(RGB(0, 200, 0)); // border
    doc.AddLayer(Desc(1, "Box", shape.get()));
    doc.AddLayer(Desc(2, "Caption", "Text"));
    // The box at (10, 20) 50 x 40 percent of a 200 x 100 frame: (20, 20) to
    // (120, 60); the text at (60, 60) 40 x 40 percent: (120, 60) to (200, 100).
    const float box[4] = {10, 20, 50, 40}, text[4] = {60, 60, 40, 40};
    // The caption was added last and holds index 0, so the box is at 1.
    std::copy(box, box + 4, doc.GetLayer(1)->rcPos);
    std::copy(text, text + 4, doc.GetLayer(0)->rcPos);

    Gdiplus::Bitmap picture(200, 100, PixelFormat32bppARGB);
    doc.DrawLayers(nullptr, &picture, 0, 0, 0, Gdiplus::RectF(0, 0, 200, 100), 1, 0);
    EXPECT_EQ(PixelAt(picture, 70, 40), 0xFF00C800u) << "one index draws that layer alone";
    EXPECT_EQ(PixelAt(picture, 25, 25), 0xFF00C800u);
    // The rectangle reaches one pixel past 120 and 60 to allow for edge pixels. The box covers
    // about 100 x 40 = 4000 pixels, so the limit of 3000 leaves room at its edges.
    auto [inBox, outBox] = DrawnInsideAndOutside(picture, CRect(20, 20, 121, 61));
    EXPECT_GT(inBox, 3000);
    EXPECT_EQ(outBox, 0);

    // Box pixels left from the previous drawing would count as outside the text's rectangle.
    Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(0, 0, 0, 0));
    doc.DrawLayers(nullptr, &picture, 0, 0, 0, Gdiplus::RectF(0, 0, 200, 100), 0, 0);
    auto [inText, outText] = DrawnInsideAndOutside(picture, CRect(120, 60, 200, 100));
    EXPECT_GT(inText, 0) << "the text layer draws in its rectangle";
    EXPECT_EQ(outText, 0);

    // Every layer, bottom first: the text over the box; the fill flag
    // makes the drawn layer cover the frame.
    Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(0, 0, 0, 0));
    doc.DrawLayers(nullptr, &picture, 0, 0, 0, Gdiplus::RectF(0, 0, 200, 100), -1, 0);
    EXPECT_EQ(PixelAt(picture, 70, 40), 0xFF00C800u);
    EXPECT_NE(DrawnInsideAndOutside(picture, CRect(120, 60, 200, 100)).first, 0);
    Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(0, 0, 0, 0));
    // Both points checked below lie outside the box's own place, so they are green only if the
    // fill flag stretched it over the frame.
    doc.DrawLayers(nullptr, &picture, 0, 0, 0, Gdiplus::RectF(0, 0, 200, 100), 1, 1);
    EXPECT_EQ(PixelAt(picture, 2, 2), 0xFF00C800u);
    EXPECT_EQ(PixelAt(picture, 197, 97), 0xFF00C800u);
}

TEST_F(VidmeldProjManTest, ANewTextLayerHoldsItsOwnTextInWhiteOverTheLayer)
{
    CVidmeldProjMan doc;
    // A writable array rather than a literal, so changing it after the add shows whether the layer
    // kept its own characters.
    char typed[] = "Text";
    doc.AddLayer(Desc(2, "Caption", typed));
    typed[0] = 'X';
    auto* text = static_cast<TextEffectItem*>(doc.GetLayer(0)->pData);
    EXPECT_EQ(text->text, "Text");
    EXPECT_EQ(text->record.FillColour(), 0xFFFFFFu);
    // This rectangle is in percents of the layer, not of the canvas: the text may use the whole
    // layer.
    EXPECT_EQ(text->record.Rect(), (PercentRect{0, 0, 100, 100}));
    EXPECT_EQ(text->record.FontFace(), "System");
}

TEST_F(VidmeldProjManTest, ADuplicateOwnsItsStyleEntries)
{
    CVidmeldProjMan doc;
    Gdiplus::Bitmap blue(2, 2, PixelFormat32bppARGB);
    doc.AddLayer(Desc(0, "Photo", &blue));
    // The block and its entries are allocated one by one because the document takes them over and
    // releases them with the layer.
    auto* style = new LayerStyleBlock();
    style->entries = new LayerStyleEntry*[2];
    // The first byte is the type, and the length goes with it: 12 bytes for type 3 and 20 for type
    // 10. The 5 in the last byte of the longer entry catches a copy that stops too early.
    const uint8_t first[12] = {3, 0, 0, 0, 7}, second[20] = {10, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
    style->entries[0] = new LayerStyleEntry();
    std::memcpy(style->entries[0]->bytes, first, 12);
    style->entries[1] = new LayerStyleEntry();
    std::memcpy(style->entries[1]->bytes, second, 20);
    style->count = 2;
    doc.GetLayer(0)->pStyle = style;

    // The copy enters at index 0 and pushes the source to 1. Reading the copy only after the
    // source is deleted shows that it does not share the source's entries.
    doc.DuplicateLayer(doc.GetLayer(0));
    doc.DeleteLayer(1); // the source and its entries go
    const LayerStyleBlock* copy = doc.GetLayer(0)->pStyle;
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count, 2);
    EXPECT_EQ(0, std::memcmp(copy->entries[0], first, 12));
    EXPECT_EQ(0, std::memcmp(copy->entries[1], second, 20));
}

TEST_F(VidmeldProjManTest, CropToPolygonKeepsTheInsideOfATriangle)
{
    Gdiplus::Bitmap red(100, 80, PixelFormat32bppARGB);
    Gdiplus::Graphics(&red).Clear(Gdiplus::Color(255, 255, 0, 0));
    // The points are percents of the picture, not pixels. The inside is where the two percents add
    // up to less than 100: (10, 10) is 10 and 12.5 percent of 100 x 80, so it stays, while (60,
    // 60) is 60 and 75, so it goes.
    const Gdiplus::PointF triangle[3] = {{0, 0}, {100, 0}, {0, 100}};
    std::unique_ptr<Gdiplus::Bitmap> cropped(CVidmeldProjMan::CropToPolygon(&red, triangle, 3));
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_EQ(cropped->GetWidth(), 100u);
    EXPECT_EQ(cropped->GetHeight(), 80u);
    EXPECT_EQ(PixelAt(*cropped, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(*cropped, 90, 70) >> 24, 0u) << "outside the triangle";
    EXPECT_EQ(PixelAt(*cropped, 60, 60) >> 24, 0u);

    // The part kept ends at the largest point.
    const Gdiplus::PointF small[3] = {{0, 0}, {50, 0}, {0, 50}};
    // The largest point is 50 percent each way, so 100 x 80 is cut to 50 x 40.
    std::unique_ptr<Gdiplus::Bitmap> part(CVidmeldProjMan::CropToPolygon(&red, small, 3));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetWidth(), 50u);
    EXPECT_EQ(part->GetHeight(), 40u);
    // Two points enclose no area, and without a picture there is nothing to crop; both calls
    // return null.
    EXPECT_EQ(CVidmeldProjMan::CropToPolygon(&red, small, 2), nullptr);
    EXPECT_EQ(CVidmeldProjMan::CropToPolygon(nullptr, small, 3), nullptr);
}

} // namespace
