// The main window's Ctrl+Z and Ctrl+Y on the current picture: a filter
// change of a layer below the top one goes back and comes again, and the
// views hear which layer's row to draw again (its thumbnail).
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "tests/support/TestWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The layer redraws the views were told of (their lParam).
std::vector<LPARAM> g_undoKeysRedrawn;
LRESULT CALLBACK UndoKeysSpyView(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMsgLayerRedraw)
        g_undoKeysRedrawn.push_back(lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LayerDesc UndoKeysPicture(const char* name, Gdiplus::Bitmap* picture)
{
    LayerDesc desc;
    desc.kind = 0;
    desc.toolId = -1;
    desc.name = name;
    desc.data = picture;
    return desc;
}

} // namespace

TEST(ImageUndoKeysTest, CtrlZAndCtrlYRedrawTheChangedLayersRow)
{
    WindowTestDriver driver;
    CQorEditorApp app;
    g_undoKeysRedrawn.clear();
    HWND view = testwindows::CreatePopup("ImageUndoKeysSpyView", UndoKeysSpyView);
    ASSERT_NE(view, nullptr);
    app.m_projManager.AddView(view);

    CVidmeldProjMan doc;
    Gdiplus::Bitmap blank(4, 4, PixelFormat32bppARGB);
    doc.AddLayer(UndoKeysPicture("Below", &blank));
    doc.AddLayer(UndoKeysPicture("Top", &blank));
    // A filter's result on the layer below the top one (index 1).
    ImageLayer* below = doc.GetLayer(1);
    auto* before = static_cast<Gdiplus::Bitmap*>(below->pData);
    auto* after = new Gdiplus::Bitmap(4, 4, PixelFormat32bppARGB);
    below->pData = after;
    doc.KeepReplacedPicture(below, std::unique_ptr<Gdiplus::Bitmap>(before));
    doc.m_nCurLayer = 0;
    CVidmeldProjMan* previous = g_pCurVidmeldProjMan;
    g_pCurVidmeldProjMan = &doc;

    CQorEditorDlg window(nullptr);
    driver.KeyDown(VK_CONTROL);
    for (auto [key, picture] : {std::pair{'Z', before}, std::pair{'Y', after}}) {
        g_undoKeysRedrawn.clear();
        MSG msg{nullptr, WM_KEYDOWN, static_cast<WPARAM>(key), 0, 0, {}};
        EXPECT_TRUE(window.PreTranslateMessage(&msg)) << key;
        EXPECT_EQ(below->pData, picture) << key;
        EXPECT_EQ(g_undoKeysRedrawn, std::vector<LPARAM>{1}) << key << ": the row of the changed layer";
    }
    driver.KeyUp(VK_CONTROL);

    g_pCurVidmeldProjMan = previous;
    app.m_projManager.RemoveView(view);
    DestroyWindow(view);
}
