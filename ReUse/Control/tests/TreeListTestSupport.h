// The shared fixture of the tree list tests: a dialog stand-in holding a frame
// on a placeholder static, with columns "Name" and "Type".
#pragma once

#include "ReUse/Control/TreeList/TLFrame.h"

#include "Platform/Window/tests/WindowTestSupport.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TreeListTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    static constexpr int kPlaceholderId = 500;

    void SetUp() override
    {
        WindowTest::SetUp();
        // Hidden while it is set up, as a dialog during its initialisation.
        dialog = Top(20, 20, 420, 320, WS_POPUP);
        placeholder = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, dialog,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPlaceholderId)), nullptr,
                                      nullptr);
        ASSERT_TRUE(placeholder);
        frame.m_headerImage[0] = 192;
        frame.m_headerImage[1] = 16;
        frame.m_headerImage[2] = 10;
        frame.m_treeImage[0] = 191;
        frame.m_treeImage[1] = 16;
        frame.m_treeImage[2] = 10;
        frame.m_treeImage[3] = static_cast<int>(RGB(255, 255, 255));
        frame.m_treeImage[4] = TVSIL_NORMAL;
        tree.SetHeaderColor(180, 180, 180, 0);
        tree.m_wndHeader.m_crText = RGB(255, 255, 255);
        ASSERT_TRUE(frame.AttachToDlgItem(kPlaceholderId, CWnd::FromHandle(dialog), CRect(10, 10, 310, 210)));
        tree.InsertColumn(0, "Name", 0, 150);
        tree.InsertColumn(1, "Type", 0, 100);
        ShowWindow(dialog, SW_SHOW);
        driver.Pump();
        Log().clear();
    }

    void TearDown() override
    {
        // Handlers may capture a test's locals: none runs while the frame goes.
        Handlers().clear();
        if (frame.GetSafeHwnd())
            frame.DestroyWindow();
        WindowTest::TearDown();
    }

    // Column-0 texts of the children of `parent` (top level for TVI_ROOT), in order.
    std::vector<std::string> Names(HTREEITEM parent = TVI_ROOT, int column = 0)
    {
        std::vector<std::string> out;
        for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
            out.push_back(tree.GetItemText(item, column).str());
        return out;
    }

    POINT RowPoint(HTREEITEM item, int x)
    {
        RECT row{};
        EXPECT_TRUE(tree.GetItemRect(item, &row, FALSE));
        return POINT{x, (row.top + row.bottom) / 2};
    }

    // The WM_LBUTTONUP/WM_LBUTTONDBLCLK the dialog got with wParam and lParam 0.
    int ZeroMessages(UINT message) const
    {
        int n = 0;
        for (const Received& r : Log())
            if (r.window == dialog && r.message == message && r.wParam == 0 && r.lParam == 0)
                ++n;
        return n;
    }

    WindowPicture Render()
    {
        driver.Pump();
        WindowPicture picture;
        EXPECT_TRUE(RenderWindow(dialog, &picture));
        return picture;
    }

    COLORREF At(const WindowPicture& picture, HWND window, int x, int y) const
    {
        POINT p{x, y};
        ::ClientToScreen(window, &p);
        return picture.PixelAtScreen(p);
    }

    HWND dialog = nullptr;
    HWND placeholder = nullptr;
    CTLFrame frame;
    CNewTreeListCtrl& tree = frame.m_tree;
};
