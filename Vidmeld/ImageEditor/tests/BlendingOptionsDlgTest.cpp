// The layer-style dialog without a display: the General page inside the
// skinned frame with its 28 blend modes (five separator lines), OK
// changing nothing, the dialog opened through the layer pane's menu, and
// the style pages. The dialog is written to "blending-options.png", each
// style page to "blending-page-<template>.png" in the build folder.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/ImageEditor/BlendingOptionsDlg.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using apptests::HostDlg;
using dialogtests::OutputPng;

// The layers of a document as kind, name and position, to see that
// nothing changed.
std::vector<std::string> Layers(const CVidmeldProjMan& doc)
{
    // A row holds the kind, the name, entries 0 and 2 of rcPos and the visible flag, and rows
    // follow the layer index, so two lists compare equal only if the order of the layers is also
    // the same.
    std::vector<std::string> rows;
    for (int i = 0; i < doc.LayerCount(); ++i) {
        const ImageLayer* layer = doc.GetLayer(i);
        rows.push_back(std::to_string(layer->nKind) + " " + layer->pszName + " " + std::to_string(layer->rcPos[0]) +
                       " " + std::to_string(layer->rcPos[2]) + " " + std::to_string(layer->bVisible));
    }
    return rows;
}

// Sets up an application, a three-layer document and the drivers that answer dialogs. The order of
// the fields matters: each is built after the ones above it and destroyed before them, so the
// document goes before the picture its layers were made from, and the dialog driver before the
// window driver it was built on.
class BlendingOptionsTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck;
    void SetUp() override
    {
        // The folders have to exist first, because copy_file does not create the directories of
        // its target.
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        fs::copy_file(fs::path(VM_PROGRAM_DIR) / "Datas" / "Tips" / "tmltips.dat",
                      folder.Path() / "Datas" / "Tips" / "tmltips.dat");
        app.m_strProgramFolder = folder.Folder();
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        picture = std::make_unique<Gdiplus::Bitmap>(64, 48, PixelFormat32bppARGB);
        panetest::AddThreeLayers(doc, picture.get());
        // The global points at a field of the fixture, so TearDown clears it before the document
        // is destroyed.
        g_pCurVidmeldProjMan = &doc;
    }
    void TearDown() override
    {
        g_pCurVidmeldProjMan = nullptr;
        app.m_dlgHelpTip.DestroyWindow();
    }

    // Checks the General page of an open dialog and writes its picture.
    void CheckGeneralPage(HWND window)
    {
        // The C++ object is looked up from the window handle, so the check also works for a dialog
        // the test did not construct itself. A failed ASSERT leaves only this helper; the caller's
        // later steps, such as pressing OK, are not skipped by it.
        auto* dialog = dynamic_cast<CBlendingOptionsDlg*>(CWnd::FromHandlePermanent(window));
        ASSERT_NE(dialog, nullptr);
        const HWND page = dialog->m_dlgGeneral.GetSafeHwnd();
        ASSERT_TRUE(::IsWindowVisible(page));
        const HWND modes = ::GetDlgItem(page, IDC_BLENDING_MODE);
        ASSERT_EQ(::SendMessageA(modes, CB_GETCOUNT, 0, 0), 28);
        EXPECT_EQ(::SendMessageA(modes, CB_GETCURSEL, 0, 0), 0) << "no mode chosen yet shows \"Normal\"";
        int separators = 0;
        for (int i = 0; i < 28; ++i) {
            // CB_GETLBTEXT is given no buffer length, so the array must hold the longest entry and
            // its terminator; a separator alone takes 33 bytes.
            char text[64] = {};
            ::SendMessageA(modes, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            // The comparison adds 1 only for an entry of exactly 32 dashes.
            separators += std::string(text) == std::string(32, '-');
        }
        EXPECT_EQ(separators, 5);
        char first[16] = {}, last[16] = {};
        ::SendMessageA(modes, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
        ::SendMessageA(modes, CB_GETLBTEXT, 27, reinterpret_cast<LPARAM>(last));
        EXPECT_STREQ(first, "Normal");
        EXPECT_STREQ(last, "Luminosity");
        char percent[8] = {};
        ::GetDlgItemTextA(page, IDC_BLENDING_TRANSPARENCY, percent, sizeof percent);
        EXPECT_STREQ(percent, "0");
        // The page lies between the caption band and the bottom band.
        CRect inPage, client;
        ::GetWindowRect(page, &inPage);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&inPage), 2);
        ::GetClientRect(window, &client);
        // The corners were converted from screen to the dialog's client coordinates, so 0 here
        // means the dialog's own left edge.
        EXPECT_EQ(inPage.left, 0);
        EXPECT_EQ(inPage.Width(), client.Width());
        EXPECT_GT(inPage.top, 0);
        EXPECT_LT(inPage.bottom, client.bottom);
        driver.SavePng(window, OutputPng("blending-options.png"));
    }

    TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    std::unique_ptr<Gdiplus::Bitmap> picture;
    CVidmeldProjMan doc;
};

TEST_F(BlendingOptionsTest, GeneralPageListsTheBlendModesAndOkChangesNothing)
{
    const std::vector<std::string> before = Layers(doc);
    CBlendingOptionsDlg dialog(nullptr);
    // The steps are queued here and run in this order while DoModal below is blocking, which is
    // why they may use the local dialog by reference.
    dialogs.AnswerDialog(IDD_BLENDING_OPTIONS)
        .Do([&](HWND window) { CheckGeneralPage(window); })
        .Do([&](HWND window) {
            HWND page = dialog.m_dlgGeneral.GetSafeHwnd();
            ::SendDlgItemMessageA(page, IDC_BLENDING_MODE, CB_SETCURSEL, 2, 0);
            // A number typed moves the slider; the slider moved changes the number.
            HWND edit = ::GetDlgItem(page, IDC_BLENDING_TRANSPARENCY);
            ::SetFocus(edit);
            ::SendMessageA(edit, EM_SETSEL, 0, -1);
            // The whole text was selected before, so the "4" replaces the old "0" and the "0"
            // typed next makes "40"; without the selection the old digit would stay in the number.
            for (char c : std::string("40"))
                ::SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 0);
            EXPECT_EQ(::SendDlgItemMessageA(page, IDC_BLENDING_SLIDER, TBM_GETPOS, 0, 0), 40);
            ::SetDlgItemTextA(page, IDC_BLENDING_TRANSPARENCY, "250");
            // A number above the range ends at the top of the slider: 250 gives position 100.
            EXPECT_EQ(::SendDlgItemMessageA(page, IDC_BLENDING_SLIDER, TBM_GETPOS, 0, 0), 100);
            // TBM_SETPOS moves the thumb without telling the parent, so the scroll message a real
            // drag would cause is sent to the page by hand.
            HWND slider = ::GetDlgItem(page, IDC_BLENDING_SLIDER);
            ::SendMessageA(slider, TBM_SETPOS, TRUE, 65);
            ::SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 65), reinterpret_cast<LPARAM>(slider));
            char percent[8] = {};
            ::GetDlgItemTextA(page, IDC_BLENDING_TRANSPARENCY, percent, sizeof percent);
            EXPECT_STREQ(percent, "65");
            ::SetDlgItemTextA(page, IDC_BLENDING_TRANSPARENCY, "40");
        })
        .Press(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Layers(doc), before);
    // Entry 2 was selected in the combo box, yet the field still holds -1 after OK.
    EXPECT_EQ(dialog.m_dlgGeneral.m_nBlendMode, -1) << "nothing reads the page";

    CBlendingOptionsDlg cancelled(nullptr);
    dialogs.AnswerDialog(IDD_BLENDING_OPTIONS).Press(IDCANCEL);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(Layers(doc), before);
}

TEST_F(BlendingOptionsTest, LayerPaneMenuOpensTheDialog)
{
    HostDlg host;
    ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
    host.MoveWindow(0, 0, 200, 730);
    host.ShowWindow(SW_SHOW);
    CQorProjManager manager;
    manager.CreateDefaultTimeline();
    CTimelineDlg pane;
    // The pane gets its project manager before Create, so the pointer is already set while the
    // window is being made.
    pane.m_pProjManager = &manager;
    ASSERT_TRUE(pane.Create(IDD_TIMELINE, &host));
    pane.MoveWindow(0, 0, 200, 730);
    pane.ShowWindow(SW_SHOW);
    driver.Pump();
    const std::vector<std::string> before = Layers(doc);
    // Guards against a dialog that never appears: the checks inside the step would then not run at
    // all, and could not fail.
    bool opened = false;
    dialogs.AnswerDialog(IDD_BLENDING_OPTIONS)
        .Do([&](HWND window) {
            opened = true;
            CheckGeneralPage(window);
        })
        .Press(IDOK);
    driver.Click(pane.GetSafeHwnd(), CPoint(120, 150));
    // The menu choice and the dialog's answer are both queued before the right click, because the
    // menu and the dialog run inside that click; by the time it returns, opened has its final
    // value.
    driver.ChooseMenuItem(ID_TL_LAYERSTYLES);
    driver.Click(pane.GetSafeHwnd(), CPoint(120, 150), MouseButton::Right);
    EXPECT_TRUE(opened);
    EXPECT_EQ(driver.MenuMisses(), 0);
    EXPECT_EQ(Layers(doc), before);
    // The pane is a child of the host, so it is destroyed first.
    pane.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(BlendingOptionsTest, StylePagesAreCaptionlessChildren)
{
    HostDlg host;
    ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
    host.MoveWindow(0, 0, 360, 200);
    host.ShowWindow(SW_SHOW);
    // The order of the pages here must match the list of template ids at the end of the test.
    std::vector<std::unique_ptr<CBlendingOptionsPage>> pages;
    pages.push_back(std::make_unique<CBlendingOptions_Bevel_Emboss_ContourDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_Bevel_Emboss_TextureDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_Bevel_EmbossDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_DefaultDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_GeneralDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_Glow_InnerDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_Glow_OuterDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_Overlay_ColorDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_Overlay_GradientDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_Overlay_PatternDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_SatinDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_Shadow_DropDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_Shadow_InnerDlg>(&host));
    pages.push_back(std::make_unique<CBlendingOptions_Stroke>(&host));
    std::vector<UINT> templates;
    for (auto& page : pages) {
        // The page carries its own template id in m_nIDHelp, and Create below is called with it,
        // so a wrong id would build the page from another template.
        const UINT id = page->m_nIDHelp;
        templates.push_back(id);
        // Checked before Create, so the flag has to be set by the page's constructor.
        EXPECT_TRUE(page->m_bNoCaption);
        ASSERT_TRUE(page->Create(id, &host)) << id;
        page->MoveWindow(0, 0, 360, 120);
        page->ShowWindow(SW_SHOW);
        EXPECT_EQ(::GetParent(page->GetSafeHwnd()), host.GetSafeHwnd());
        driver.SavePng(page->GetSafeHwnd(), OutputPng("blending-page-" + std::to_string(id) + ".png"));
        // Each page goes before the next is made, since they all take the same rectangle in the
        // host.
        page->DestroyWindow();
    }
    // Ids in the order the pages were added, not ascending: the contour page comes first with 445,
    // the general page fifth with 437 and the stroke page last with 451.
    EXPECT_EQ(templates, (std::vector<UINT>{445, 446, 444, 439, 437, 442, 443, 448, 449, 450, 447, 440, 441, 451}));
    host.DestroyWindow();
}

} // namespace
