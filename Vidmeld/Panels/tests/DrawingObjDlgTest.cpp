// The object canvas over a document of a picture, a shape and a text
// layer: which layer becomes the item, a drag and a resize in percent, the
// shape menu and its commands with their notices, the marks of tool 1, a
// styled layer deleted, and a picture with the menu open.
#include "Platform/GdiPlus/ImageData.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/MenuState.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/ImageEditor/Vidmeld_Tools.h"
#include "Vidmeld/Panels/CalloutFields.h"
#include "Vidmeld/Panels/DrawingObjDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/TransparencyDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A view of the application's manager keeping the layer notices.
class LayerSpy : public CDialog {
public:
    LayerSpy() : CDialog(IDD_PICKCOLOR) {}
    std::vector<LPARAM> redraws, selections;

protected:
    afx_msg LRESULT OnRedraw(WPARAM, LPARAM lParam)
    {
        redraws.push_back(lParam);
        return 0;
    }
    afx_msg LRESULT OnSelected(WPARAM, LPARAM lParam)
    {
        selections.push_back(lParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LayerSpy, CDialog)
    ON_MESSAGE(kMsgLayerRedraw, OnRedraw)
    ON_MESSAGE(kMsgLayerSelected, OnSelected)
END_MESSAGE_MAP()

class ObjectCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_strWindowTitle = "Vidmeld";
        app.m_strProgramFolder = VM_PROGRAM_DIR;
        app.LoadSkinImages();
        picture = std::make_unique<Gdiplus::Bitmap>(64, 48, PixelFormat32bppARGB);
        Gdiplus::Graphics(picture.get()).Clear(Gdiplus::Color(255, 40, 160, 90));
        shapeIds.Add("7A1C0001_5DE4_4116_B854_BF0950FD0002");
        shapePaths.Add("path=\"M0 0;L100 0;L100 75;L40 75;L20 100;L25 75;L0 75Z\"");
        doc.m_pShapeKindIds = &shapeIds;
        doc.m_pShapePaths = &shapePaths;
        doc.m_nWidth = 320;
        doc.m_nHeight = 240;
        g_pCurVidmeldProjMan = &doc;
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 400, 300);
        host.ShowWindow(SW_SHOW);
        ASSERT_TRUE(spy.Create(IDD_PICKCOLOR, nullptr));
        app.m_projManager.AddView(spy.GetSafeHwnd());
        ASSERT_TRUE(canvas.Create(IDD_DRAWINGOBJ, &host));
        canvas.MoveWindow(0, 0, 320, 240);
        canvas.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        canvas.DestroyWindow();
        spy.DestroyWindow();
        host.DestroyWindow();
        g_pCurVidmeldProjMan = nullptr;
        g_nCurrentTool = 0;
    }
    // Bottom to top: a picture, a shape, a text; the shape current.
    void AddLayers()
    {
        LayerDesc image;
        image.name = "Photo";
        image.data = picture.get();
        doc.AddLayer(image);
        CalloutItem shape;
        shape.record.SetKindIdentifier("7A1C0001_5DE4_4116_B854_BF0950FD0002");
        shape.SetSvgPath("path=\"M0 0;L100 0;L100 75;L40 75;L20 100;L25 75;L0 75Z\"");
        Fields(shape.record).SetFillColour(0xFF3070F0);
        LayerDesc shapeLayer;
        shapeLayer.kind = 1;
        shapeLayer.name = "Ellipse";
        shapeLayer.data = &shape;
        doc.AddLayer(shapeLayer);
        LayerDesc text;
        text.kind = 2;
        text.name = "Title";
        text.data = "Hello";
        doc.AddLayer(text);
    }
    int IndexOf(const char* name)
    {
        for (int i = 0; i < doc.LayerCount(); ++i)
            if (std::string(doc.GetLayer(i)->pszName) == name)
                return i;
        return -1;
    }
    void Select(int index)
    {
        doc.m_nCurLayer = index;
        canvas.SendMessage(kMsgLayerSelected, 0, index);
    }
    // The open menu's item count and, under its first item, the count of
    // that submenu's items; empty when no menu opened.
    std::vector<int> RightClickMenu(CPoint at)
    {
        std::vector<int> texts;
        driver.WhenIdle([&] {
            for (const auto& [menu, window] : winsys::OpenPopupMenus()) {
                texts.push_back(::GetMenuItemCount(menu));
                HMENU effect = ::GetSubMenu(menu, 0);
                texts.push_back(effect ? ::GetMenuItemCount(effect) : -1);
                if (effect)
                    texts.push_back(static_cast<int>(::GetMenuItemID(effect, 0)));
                break;
            }
        });
        driver.DismissMenu();
        canvas.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        driver.Pump();
        return texts;
    }
    CalloutItem& Shape() { return *static_cast<CalloutItem*>(doc.GetLayer(IndexOf("Ellipse"))->pData); }

    WindowTestDriver driver{1024, 768};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    std::unique_ptr<Gdiplus::Bitmap> picture;
    CStringArray shapeIds, shapePaths;
    CVidmeldProjMan doc;
    CDialog host{IDD_PICKCOLOR};
    LayerSpy spy;
    CDrawingObjDlg canvas;
};

TEST(ObjectCanvasPixels, PercentPlacesPastAnIntAreHeldToIt)
{
    // A layer's place comes from the project file and may hold any float.
    const CRect client(10, 20, 410, 320);
    constexpr float kHuge = 1e30f;
    struct Case {
        float x, y;
        LONG px, py;
    } cases[] = {
        {50.0f, 50.0f, 210, 170},
        {12.6f, -3.4f, 60, 10},
        {kHuge, -kHuge, INT32_MAX, INT32_MIN + 20},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 10, INT32_MAX},
    };
    for (const Case& c : cases) {
        const CPoint p = CDrawingObjDlg::ToPixels(Gdiplus::PointF(c.x, c.y), client);
        EXPECT_EQ(p.x, c.px) << c.x;
        EXPECT_EQ(p.y, c.py) << c.y;
    }
}

TEST_F(ObjectCanvasTest, OnlyLayersAboveTheBottomOneAreEdited)
{
    LayerDesc image;
    image.name = "Photo";
    image.data = picture.get();
    doc.AddLayer(image);
    Select(0);
    EXPECT_EQ(canvas.GetItemCount(), 0) << "one layer: nothing editable";

    AddLayers();
    const int top = 0;
    float* pos = doc.GetLayer(top)->rcPos;
    pos[0] = 10, pos[1] = 10, pos[2] = 40, pos[3] = 40;
    Select(top);
    ASSERT_EQ(canvas.GetItemCount(), 1);
    // The body dragged by (32, 24) pixels: (10, 10) percent of 320 x 240.
    driver.Drag(canvas.GetSafeHwnd(), CPoint(96, 72), CPoint(128, 96));
    EXPECT_NEAR(pos[0], 20.0f, 0.5f);
    EXPECT_NEAR(pos[1], 20.0f, 0.5f);
    EXPECT_NEAR(pos[2], 40.0f, 0.5f);
    // The bottom-right handle resizes it.
    driver.Drag(canvas.GetSafeHwnd(), CPoint(192, 144), CPoint(224, 168));
    EXPECT_NEAR(pos[0], 20.0f, 0.5f);
    EXPECT_NEAR(pos[2], 50.0f, 0.5f);
    EXPECT_NEAR(pos[3], 50.0f, 0.5f);

    Select(doc.LayerCount() - 1);
    EXPECT_EQ(canvas.GetItemCount(), 0) << "the bottom layer";
}

TEST_F(ObjectCanvasTest, ALayerTurnsByItsHandleAndAShapeTakesItsTextOnADoubleClick)
{
    AddLayers();
    const int top = 0;
    float* pos = doc.GetLayer(top)->rcPos;
    pos[0] = 10, pos[1] = 10, pos[2] = 40, pos[3] = 40;
    Select(top);
    ASSERT_EQ(canvas.GetItemCount(), 1);
    // The frame (32, 24) to (160, 120); its turning handle 15 to 35 pixels
    // right of the top-right corner. Dragged below the centre, it turns.
    driver.Drag(canvas.GetSafeHwnd(), CPoint(185, 29), CPoint(96, 200));
    EXPECT_NE(doc.GetLayer(top)->nAngle, 0) << "the handle turns the layer";

    // A double click on the shape: its properties, the typed text kept.
    const int shapeIndex = IndexOf("Ellipse");
    float* shapePos = doc.GetLayer(shapeIndex)->rcPos;
    shapePos[0] = 50, shapePos[1] = 50, shapePos[2] = 40, shapePos[3] = 40;
    Select(shapeIndex);
    dialogs.AnswerDialog(IDD_CALLOUTPROPERTY)
        .SetText(IDC_CLTPROP_NAME, "Note")
        .SetText(IDC_CLTPROP_TEXT, "Hello walk")
        .Press(IDOK);
    canvas.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(224, 168));
    driver.Pump();
    EXPECT_EQ(dialogs.PendingAnswers(), 0u) << "the properties opened";
    EXPECT_EQ(Shape().text, CString("Hello walk"));
}

TEST_F(ObjectCanvasTest, ShapeMenuOnlyOnShapeLayersAndItsCommands)
{
    testfiles::TextCheckScope textCheck;
    AddLayers();
    // No menu over a text or an image layer: nothing to style.
    for (const char* name : {"Title", "Photo"}) {
        Select(IndexOf(name));
        canvas.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(canvas.m_pShapeData, nullptr) << name;
    }
    const int shape = IndexOf("Ellipse");
    Select(shape);
    // Only "Effect": Shadow, Style, Transparency, Flip, fit, aspect, Rotate.
    EXPECT_EQ(RightClickMenu(CPoint(5, 5)), (std::vector<int>{1, 7, ID_CALLOUT_SHADOW}));
    ASSERT_EQ(canvas.ShapeUnderEdit(), &Shape());

    spy.redraws.clear();
    for (UINT id : {ID_CALLOUT_FLIPH, ID_CALLOUT_FLIPH, ID_CALLOUT_BORDER_16PX, ID_CALLOUT_SHADOW})
        canvas.SendMessage(WM_COMMAND, id, 0);
    EXPECT_EQ(Fields(Shape().record).FlipHorizontal(), 0);
    EXPECT_EQ(Fields(Shape().record).BorderWidth(), 16);
    EXPECT_EQ(spy.redraws, std::vector<LPARAM>(4, shape));

    dialogs.AnswerDialog(IDD_TRANSPARENCY)
        .Do([](HWND window) {
            static_cast<CTransparencyDlg*>(CWnd::FromHandlePermanent(window))->m_slider.SetPosAndNotify(40);
        })
        .Press(IDOK);
    canvas.SendMessage(WM_COMMAND, ID_CALLOUT_TRANSPARENCY, 0);
    EXPECT_EQ(Fields(Shape().record).Transparency(), 40);

    // A gradient also reselects the layer.
    spy.selections.clear();
    dialogs.AnswerDialog(IDD_GRADIENTCONFIG).Press(IDOK);
    canvas.SendMessage(WM_COMMAND, ID_CALLOUT_GRADIENTFILL, 0);
    EXPECT_EQ(Fields(Shape().record).FillKind(), 2);
    EXPECT_EQ(spy.selections, std::vector<LPARAM>{shape});

    // The picture with the menu open over the selected shape layer.
    float* shapePos = doc.GetLayer(shape)->rcPos;
    shapePos[0] = 25, shapePos[1] = 20, shapePos[2] = 40, shapePos[3] = 45;
    float* textPos = doc.GetLayer(IndexOf("Title"))->rcPos;
    textPos[0] = 10, textPos[1] = 72, textPos[2] = 60, textPos[3] = 20;
    Select(shape);
    bool saved = false;
    driver.WhenIdle([&] {
        // The menu is a window of its own: the screen shows both.
        CRect area;
        host.GetWindowRect(&area);
        CRect menuRect;
        HWND menu = ::FindWindowA(MENU_WINDOW_CLASS, nullptr);
        if (menu && ::GetWindowRect(menu, &menuRect))
            ::UnionRect(&area, &area, &menuRect);
        WindowPicture shown;
        saved = RenderScreenArea(area, &shown) &&
                SavePicturePng(shown, (std::string(VM_TEST_OUTPUT_DIR) + "/object-canvas.png").c_str());
    });
    driver.DismissMenu();
    canvas.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(150, 90));
    EXPECT_TRUE(saved);

    // Once the layer is gone the commands change nothing.
    doc.DeleteLayer(shape);
    spy.redraws.clear();
    canvas.SendMessage(WM_COMMAND, ID_CALLOUT_FLIPV, 0);
    canvas.SendMessage(WM_COMMAND, ID_CALLOUT_BORDER_1PX, 0);
    EXPECT_EQ(canvas.ShapeUnderEdit(), nullptr);
    EXPECT_TRUE(spy.redraws.empty());
}

// A 340 x 260 picture selected into a memory context, filled before each
// drawing with a colour the canvas never draws.
struct CanvasTarget {
    CanvasTarget()
    {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 340, -260, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc.CreateCompatibleDC(nullptr);
        old = SelectObject(dc.GetSafeHdc(), section);
    }
    ~CanvasTarget()
    {
        SelectObject(dc.GetSafeHdc(), old);
        DeleteObject(section);
    }
    CanvasTarget(const CanvasTarget&) = delete;
    CanvasTarget& operator=(const CanvasTarget&) = delete;

    // The canvas drawn for a client rectangle under a clip (none when empty).
    std::vector<uint32_t> Draw(CDrawingObjDlg& canvas, const CRect& client, const CRect& clip)
    {
        auto* pixels = static_cast<uint32_t*>(bits);
        std::fill(pixels, pixels + 340 * 260, 0x00123456u);
        const int saved = dc.SaveDC();
        if (!clip.IsRectEmpty())
            dc.IntersectClipRect(&clip);
        canvas.DrawCanvas(&dc, client);
        dc.RestoreDC(saved);
        return std::vector<uint32_t>(pixels, pixels + 340 * 260);
    }

    void* bits = nullptr;
    HBITMAP section = nullptr;
    CDC dc;
    HGDIOBJ old = nullptr;
};

// An opaque picture over the whole canvas, with pictures over it, goes
// straight onto the context: byte for byte what the way through the
// layers' picture draws, over a whole paint, a damaged part, a canvas away
// from the context's corner and a turned picture over it. A text over it,
// or a picture short of an edge, takes that way.
TEST_F(ObjectCanvasTest, ACoveringPictureDrawsAsThroughTheLayersPicture)
{
    // Every pixel its own colour, so that the scaling blends them.
    Gdiplus::Bitmap cover(37, 29, PixelFormat32bppARGB);
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 37; ++x)
            cover.SetPixel(x, y, Gdiplus::Color(255, BYTE(x * 7), BYTE(y * 9), BYTE(x * y)));
    Gdiplus::Bitmap under(8, 8, PixelFormat32bppARGB), over(8, 8, PixelFormat32bppARGB);
    Gdiplus::Graphics(&under).Clear(Gdiplus::Color(200, 250, 20, 20));
    Gdiplus::Graphics(&over).Clear(Gdiplus::Color(128, 20, 20, 250));
    for (auto [name, bitmap] : {std::pair{"Under", &under}, std::pair{"Cover", &cover}, std::pair{"Over", &over}}) {
        LayerDesc desc;
        desc.name = name;
        desc.data = bitmap;
        doc.AddLayer(desc);
    }
    LayerDesc text;
    text.kind = 2;
    text.name = "Title";
    text.data = "Hello";
    doc.AddLayer(text);
    ASSERT_EQ(IndexOf("Cover"), 2);
    const float places[4][4] = {{5, 60, 50, 20}, {10.4f, 10, 20, 21.3f}, {-3.5f, -2.25f, 108.1f, 104.7f}, {0, 0, 50, 50}};
    for (int i = 0; i < 4; ++i)
        std::copy(places[i], places[i] + 4, doc.GetLayer(i)->rcPos);

    CanvasTarget target;
    struct Paint {
        const char* name;
        CRect client, clip; // an empty clip: none
        int overAngle;
        bool textShown;
        float coverLeft;
        bool straight; // drawn straight onto the context
    };
    const Paint paints[] = {
        {"whole", CRect(0, 0, 320, 240), CRect(), 0, false, -3.5f, true},
        {"damaged part", CRect(0, 0, 320, 240), CRect(33, 17, 201, 150), 0, false, -3.5f, true},
        {"away from the corner", CRect(9, 6, 329, 246), CRect(20, 11, 300, 200), 0, false, -3.5f, true},
        {"a turned picture over it", CRect(0, 0, 320, 240), CRect(), 30, false, -3.5f, true},
        {"a text over it", CRect(0, 0, 320, 240), CRect(), 0, true, -3.5f, false},
        {"short of the left edge", CRect(0, 0, 320, 240), CRect(), 0, false, 0.5f, false},
    };
    auto draw = [&](const Paint& p) { return target.Draw(canvas, p.client, p.clip); };
    for (const Paint& p : paints) {
        doc.GetLayer(0)->bVisible = p.textShown;
        doc.GetLayer(1)->nAngle = p.overAngle;
        doc.GetLayer(2)->rcPos[0] = p.coverLeft;
        Gdiplus::Internal::SetFastPaths(false);
        const std::vector<uint32_t> general = draw(p);
        Gdiplus::Internal::SetFastPaths(true);
        const std::vector<uint32_t> straight = draw(p);
        EXPECT_TRUE(straight == general) << p.name;
        EXPECT_NE(straight[100 * 340 + 100], 0x00123456u) << p.name;
        EXPECT_EQ(doc.DrawLayersStraight(target.dc.GetSafeHdc(), p.client.TopLeft(), 320, 240), p.straight) << p.name;
    }
}

// A stack of pictures over a whole-canvas picture, as a project of photos
// piled in one place gives: those hidden under an opaque picture above them
// are left out, and the canvas shows byte for byte what drawing every layer
// through the layers' picture shows, over a whole paint, a damaged part and
// a canvas away from the context's corner.
TEST_F(ObjectCanvasTest, PicturesHiddenInAStackDrawAsThroughTheLayersPicture)
{
    auto pattern = [](int w, int h, BYTE alpha, int seed) {
        auto p = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p->SetPixel(x, y, Gdiplus::Color(alpha, BYTE(x * 7 + seed), BYTE(y * 9), BYTE(seed * 30)));
        return p;
    };
    struct Layer {
        float pos[4];
        BYTE alpha;
    };
    // From the bottom up: the ground, three piled in one place, one a little
    // out of the pile, one inside it, and a translucent one on top.
    const Layer layers[] = {
        {{0, 0, 100, 100}, 255},         {{2, 2, 10, 10}, 255},        {{2, 2, 10, 10}, 255},
        {{2, 2, 10, 10}, 255},           {{2.1f, 1.7f, 10, 10.4f}, 255}, {{3, 3, 5, 5}, 255},
        {{10.5f, 5.25f, 30.3f, 20.1f}, 255}, {{12, 6, 20, 15}, 255},   {{1, 1, 40, 30}, 140},
    };
    std::vector<std::unique_ptr<Gdiplus::Bitmap>> pictures;
    for (const Layer& layer : layers) {
        pictures.push_back(pattern(41, 23, layer.alpha, int(pictures.size()) * 25));
        LayerDesc desc;
        desc.name = "Photo";
        desc.data = pictures.back().get();
        doc.AddLayer(desc);
        std::copy(layer.pos, layer.pos + 4, doc.GetLayer(0)->rcPos);
    }
    CanvasTarget target;
    struct Paint {
        const char* name;
        CRect client, clip; // an empty clip: none
    };
    const Paint paints[] = {
        {"whole", CRect(0, 0, 320, 240), CRect()},
        {"damaged part", CRect(0, 0, 320, 240), CRect(7, 5, 90, 61)},
        {"away from the corner", CRect(9, 6, 329, 246), CRect(12, 8, 300, 200)},
    };
    auto draw = [&](const Paint& p) { return target.Draw(canvas, p.client, p.clip); };
    for (const Paint& p : paints) {
        Gdiplus::Internal::SetFastPaths(false);
        const std::vector<uint32_t> general = draw(p);
        Gdiplus::Internal::SetFastPaths(true);
        EXPECT_TRUE(draw(p) == general) << p.name;
        EXPECT_TRUE(doc.DrawLayersStraight(target.dc.GetSafeHdc(), p.client.TopLeft(), 320, 240)) << p.name;
    }
}

// The picture the layers are drawn into is kept from paint to paint: a
// layer moved away leaves the grey ground behind, as on a first paint. A
// drag paints only the layer's old and new places, byte for byte as a
// paint of the whole canvas draws them.
TEST_F(ObjectCanvasTest, ARepaintShowsNothingOfAMovedLayersOldPlace)
{
    Gdiplus::Bitmap small(8, 8, PixelFormat32bppARGB);
    Gdiplus::Graphics(&small).Clear(Gdiplus::Color(200, 250, 20, 20));
    LayerDesc desc;
    desc.name = "Small";
    desc.data = &small;
    doc.AddLayer(desc);
    float* pos = doc.GetLayer(0)->rcPos;
    pos[0] = 0, pos[1] = 0, pos[2] = 25, pos[3] = 25;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 320, -240, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc.GetSafeHdc(), section);
    auto at = [&](int x, int y) { return static_cast<const uint32_t*>(bits)[y * 320 + x] & 0xFFFFFFu; };
    canvas.DrawCanvas(&dc, CRect(0, 0, 320, 240));
    const uint32_t layerColour = at(20, 20);
    EXPECT_NE(layerColour, 0x808080u);
    pos[0] = 50, pos[1] = 50;
    canvas.DrawCanvas(&dc, CRect(0, 0, 320, 240));
    EXPECT_EQ(at(20, 20), 0x808080u) << "the old place shows the ground";
    EXPECT_EQ(at(180, 140), layerColour) << "the new place the layer";

    // On the window: the photo current, under a shape and a text and over
    // the translucent picture, all at fractions of a pixel.
    AddLayers();
    const float places[4][4] = {{10.3f, 50.7f, 60, 20}, {30.1f, 35.2f, 40, 30}, {10, 10, 20, 20}, {3.3f, 5.1f, 60, 55}};
    for (int i = 0; i < 4; ++i)
        std::copy(places[i], places[i] + 4, doc.GetLayer(i)->rcPos);
    const int photo = IndexOf("Photo");
    ASSERT_EQ(photo, 2);
    Select(photo);
    ASSERT_EQ(canvas.GetItemCount(), 1);
    auto shown = [&] {
        HDC window = ::GetDC(canvas.GetSafeHwnd());
        BitBlt(dc.GetSafeHdc(), 0, 0, 320, 240, window, 0, 0, SRCCOPY);
        ::ReleaseDC(canvas.GetSafeHwnd(), window);
        const auto* pixels = static_cast<const uint32_t*>(bits);
        return std::vector<uint32_t>(pixels, pixels + 320 * 240);
    };
    // A pixel far from the layer, marked: only a paint of the whole canvas
    // covers it.
    HDC window = ::GetDC(canvas.GetSafeHwnd());
    ::SetPixel(window, 300, 220, RGB(1, 2, 3));
    ::ReleaseDC(canvas.GetSafeHwnd(), window);
    driver.Drag(canvas.GetSafeHwnd(), CPoint(64, 48), CPoint(96, 72));
    driver.Pump();
    EXPECT_NEAR(doc.GetLayer(photo)->rcPos[0], 20.0f, 0.5f) << "moved";
    std::vector<uint32_t> partly = shown();
    EXPECT_EQ(partly[220 * 320 + 300] & 0xFFFFFFu, 0x010203u) << "only the damage painted";
    canvas.Invalidate(FALSE);
    canvas.UpdateWindow();
    const std::vector<uint32_t> wholly = shown();
    partly[220 * 320 + 300] = wholly[220 * 320 + 300];
    int differing = 0;
    for (size_t i = 0; i < wholly.size(); ++i)
        differing += (partly[i] ^ wholly[i]) & 0xFFFFFFu ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels where the damage differs from a whole paint";
    SelectObject(dc.GetSafeHdc(), old);
    DeleteObject(section);
}

TEST_F(ObjectCanvasTest, MarksOfToolOne)
{
    g_pCurVidmeldProjMan = nullptr;
    app.m_nCurrentPage = 2;
    g_nCurrentTool = 1;
    canvas.Invalidate();
    driver.Pump();
    canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    canvas.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 20));
    canvas.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 200));
    HDC dc = ::GetDC(canvas.GetSafeHwnd());
    const COLORREF ground = ::GetPixel(dc, 300, 230);
    int first = 0, second = 0;
    for (int t = 1; t < 170; ++t) {
        first += ::GetPixel(dc, 20 + t, 20) != ground;
        second += ::GetPixel(dc, 20, 20 + t) != ground;
    }
    ::ReleaseDC(canvas.GetSafeHwnd(), dc);
    EXPECT_EQ(first, 0) << "the first line is erased by drawing it again";
    EXPECT_GT(second, 40);
    canvas.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 200));
    ASSERT_EQ(canvas.m_marks.size(), 2u);

    // A page switch keeps the marks; they show again with tool 1.
    app.m_nCurrentPage = 0;
    g_nCurrentTool = 0;
    EXPECT_FALSE(CDrawingObjDlg::PolylineMode());
    app.m_nCurrentPage = 2;
    g_nCurrentTool = 1;
    EXPECT_EQ(canvas.m_marks.size(), 2u);
    EXPECT_TRUE(CDrawingObjDlg::PolylineMode());
}

} // namespace
