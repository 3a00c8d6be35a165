// The layered image document: layers enter on top and become current,
// duplicates get their own data, deleting leaves the current index, and
// drawing goes from the bottom layer up.
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<LPARAM> g_selected;

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMsgLayerSelected)
        g_selected.push_back(lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

class VidmeldProjManTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ViewProc;
        wc.lpszClassName = "LayerView";
        RegisterClassA(&wc);
        view = CreateWindowExA(0, "LayerView", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        app.m_projManager.AddView(view);
        g_selected.clear();
    }
    void TearDown() override { DestroyWindow(view); }

    static LayerDesc Desc(int kind, const char* name, const void* data)
    {
        LayerDesc d;
        d.kind = kind;
        d.toolId = -1;
        d.rectA = d.rectB = RECT{0, 0, 640, 480};
        d.name = name;
        d.data = data;
        return d;
    }

    WindowTestDriver driver;
    CQorEditorApp app;
    HWND view = nullptr;
};

TEST_F(VidmeldProjManTest, LayersEnterOnTopAndBecomeCurrent)
{
    CVidmeldProjMan doc;
    Gdiplus::Bitmap red(4, 3, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&red);
        g.Clear(Gdiplus::Color(255, 255, 0, 0));
    }
    doc.AddLayer(Desc(0, "Background", &red));
    ImageLayer* first = doc.GetLayer(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::vector<float>(first->rcPos, first->rcPos + 4), (std::vector<float>{0, 0, 100, 100}));
    EXPECT_NE(first->pData, static_cast<void*>(&red)) << "a copy of the caller's picture";
    doc.AddLayer(Desc(2, "Caption", "Text"));
    ImageLayer* text = doc.GetLayer(0);
    EXPECT_EQ(std::vector<float>(text->rcPos, text->rcPos + 4), (std::vector<float>{2, 2, 10, 10}));
    EXPECT_EQ(static_cast<TextEffectItem*>(text->pData)->text, "Text");
    EXPECT_EQ(doc.m_nCurLayer, 0);
    EXPECT_EQ(g_selected, (std::vector<LPARAM>{0, 0}));

    doc.DuplicateLayer(doc.GetLayer(1));
    ImageLayer* copy = doc.GetLayer(0);
    EXPECT_STREQ(copy->pszName, "Background-01");
    EXPECT_NE(copy->pData, doc.GetLayer(2)->pData);
    doc.DuplicateLayer(copy);
    EXPECT_STREQ(doc.GetLayer(0)->pszName, "Background-01-01");
    EXPECT_EQ(doc.LayerCount(), 4);
    EXPECT_EQ(g_selected.size(), 4u);

    // Deleting the current layer keeps the index: the next layer moves in.
    ImageLayer* next = doc.GetLayer(1);
    doc.DeleteLayer(0);
    EXPECT_EQ(doc.m_nCurLayer, 0);
    EXPECT_EQ(doc.GetCurrentLayer(), next);
    doc.m_nCurLayer = 2;
    doc.DeleteLayer(2);
    EXPECT_EQ(doc.GetCurrentLayer(), nullptr);
    EXPECT_EQ(doc.GetLayer(-1), nullptr);
    EXPECT_EQ(doc.GetLayer(5), nullptr);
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
    doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 100, 100), -1, 0);
    EXPECT_EQ(pixel(50, 50), 0u) << "no layers, nothing drawn";

    Gdiplus::Bitmap blue(2, 2, PixelFormat32bppARGB), green(2, 2, PixelFormat32bppARGB);
    Gdiplus::Graphics(&blue).Clear(Gdiplus::Color(255, 0, 0, 255));
    Gdiplus::Graphics(&green).Clear(Gdiplus::Color(255, 0, 255, 0));
    doc.AddLayer(Desc(0, "Bottom", &blue));
    doc.AddLayer(Desc(0, "Top", &green)); // at (2, 2), 10 x 10 percent
    doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 100, 100), -1, 0);
    EXPECT_EQ(pixel(50, 50), 0xFF0000FFu);
    EXPECT_EQ(pixel(6, 6), 0xFF00FF00u) << "the top layer last";

    Gdiplus::Graphics(&target).Clear(Gdiplus::Color(0, 0, 0, 0));
    doc.GetLayer(0)->bVisible = 0;
    doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 100, 100), 0, 0);
    EXPECT_EQ(pixel(6, 6), 0u) << "a hidden layer alone draws nothing";
    doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0, 0, 100, 100), 1, 1);
    EXPECT_EQ(pixel(90, 90), 0xFF0000FFu) << "the fill flag covers the frame";
}

TEST_F(VidmeldProjManTest, ShapeRecordsAndDocumentNames)
{
    CStringArray ids, paths;
    ids.Add("7A1C0001_5DE4_4116_B854_BF0950FD0007-extra");
    paths.Add("path=\"M 0 0 L 1 1 Z\"");
    CVidmeldProjMan doc;
    EXPECT_EQ(doc.CreateShapeRecord(0, 0, 0, 1, 1), nullptr) << "no shape lists";
    doc.m_pShapeKindIds = &ids;
    doc.m_pShapePaths = &paths;
    EXPECT_EQ(doc.CreateShapeRecord(-1, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(doc.CreateShapeRecord(1, 0, 0, 1, 1), nullptr);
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
    g_arrVidmeldProjMans.Add(&a);
    g_arrVidmeldProjMans.Add(&b);
    EXPECT_EQ(CVidmeldProjMan::NewDocumentName(""), "Untitled-2");
    EXPECT_EQ(CVidmeldProjMan::NewDocumentName("Poster"), "Poster-1");
    g_arrVidmeldProjMans.RemoveAll();
}

} // namespace
