// The demonstration dialog of the skin: one dark dialog that holds every
// skinned control with the skin bitmaps of the English language module,
// rendered to "skin-demo.png" (and "skin-demo-menu.png" with the skinned
// popup menu open) in the test's build folder for a look at the whole skin.
#include "Platform/Window/tests/DialogTestSupport.h"

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/HeadlessRender.h"
#include "ReUse/AppMan/AppManager.h"
#include "ReUse/Control/ColorSelectButton/XBColorPicker.h"
#include "ReUse/Control/Edit/EditLstCtrl.h"
#include "ReUse/Control/SkinList/SkinHorizontalScrollbar.h"
#include "ReUse/Control/SkinList/SkinVerticleScrollbar.h"
#include "ReUse/Control/SkinListEx/HeaderCtrlCl.h"
#include "ReUse/Control/SkinMenu/SkinMenu.h"
#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"
#include "ReUse/Control/StatLink/StatLink.h"
#include "ReUse/Control/TreeList/NewHeaderCtrl.h"
#include "ReUse/Control/TreeList/TLFrame.h"
#include "Vidmeld/Shell/SkinListCtrlEx_VideoEditor.h"
#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TextCheck.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

namespace {

// Builds one dialog from an in-memory template, turns its plain controls into skinned ones, and
// renders the result to picture files and pixel checks. The fixture starts GDI+, loads the
// language module and creates the dialog, whose OnInitDialog then runs the Bind methods; each
// takes controls by the ids that DemoTemplate gave them, or creates them, and fills them with
// sample data. The module has to be loaded before the dialog is created, because the binding uses
// skin bitmaps by resource id. One test checks the controls and the dialog's picture, the other
// opens the owner-drawn menu, whose measure and draw messages the dialog passes on.
constexpr COLORREF kBackground = RGB(64, 64, 64);
constexpr COLORREF kLabelText = RGB(220, 220, 220);
constexpr COLORREF kLinkGround = RGB(230, 230, 230);

// The ids tie DemoTemplate to the Bind methods, so they must stay distinct. The two bar ids have
// no template item, as BindColouredHeaderList creates those windows itself; the last three are
// menu commands.
enum DemoId : int {
    kPushId = 1101,
    kAppButtonId,
    kCheckId,
    kRadioSmallId,
    kRadioLargeId,
    kSliderId = 1110,
    kColourId = 1120,
    kLinkId,
    kHeaderListId = 1130,
    kHorzBarId,
    kVertBarId,
    kNewHeaderId = 1140,
    kReportListId = 1150,
    kTreeFrameId = 1160,
    kMenuCut = 1201,
    kMenuCopy,
    kMenuPaste,
};

// 390 x 230 dialog units in 8-point Tahoma: buttons, slider, colour picker
// and link on the left above a list with the coloured header, its two
// stand-alone skin bars and the owner-drawn header; the skinned report list
// and the tree list frame's placeholder on the right, which the frame
// grows to its place.
DialogTemplate DemoTemplate()
{
    DialogTemplate t;
    t.id = 900;
    t.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
    t.x = 10;
    t.y = 10;
    t.cx = 390;
    t.cy = 230;
    t.fontFace = "Tahoma";
    t.fontPointSize = 8;
    // WS_GROUP on "Small" opens the radio group that "Large" belongs to. SS_NOTIFY lets the link's
    // static control receive the mouse. "Volume" has the id -1 because no code looks it up.
    t.items = {
        Item("Button", "Play", kPushId, BS_PUSHBUTTON | WS_TABSTOP, 7, 7, 50, 14),
        Item("Button", "Export", kAppButtonId, BS_PUSHBUTTON | WS_TABSTOP, 62, 7, 50, 14),
        Item("Button", "Loop", kCheckId, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 26, 50, 12),
        Item("Button", "Small", kRadioSmallId, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 62, 26, 40, 12),
        Item("Button", "Large", kRadioLargeId, BS_AUTORADIOBUTTON, 107, 26, 40, 12),
        Item("Static", "Volume", -1, SS_LEFT, 7, 46, 30, 8),
        Item(TRACKBAR_CLASS, "", kSliderId, TBS_HORZ, 40, 44, 110, 12),
        Item("Button", "", kColourId, BS_PUSHBUTTON | WS_TABSTOP, 7, 62, 40, 14),
        Item("Static", "www.example.com", kLinkId, SS_LEFT | SS_NOTIFY, 55, 65, 90, 8),
        Item(WC_LISTVIEW, "", kHeaderListId, LVS_REPORT | LVS_NOSORTHEADER, 7, 84, 140, 60),
        Item(WC_HEADER, "", kNewHeaderId, HDS_HORZ | HDS_BUTTONS, 7, 160, 160, 12),
        Item(WC_LISTVIEW, "", kReportListId, LVS_REPORT | LVS_SHOWSELALWAYS, 175, 7, 190, 100),
        Item("Static", "", kTreeFrameId, 0, 175, 122, 20, 20),
    };
    return t;
}

// The dialog: it binds every skinned control to its template control (or
// creates it) and passes the skinned menu's owner-drawn items to it.
class CSkinDemoDlg : public CDialog {
public:
    CSkinDemoDlg()
    {
        // The dialog is a member of the fixture, so this constructor runs before SetUp loads the
        // language module. Bitmap ids are just stored here; whatever loads a bitmap belongs in
        // OnInitDialog or later.
        m_brush.CreateSolidBrush(kBackground);
        // The tree list frame as its owners set it up.
        const int headerImage[5] = {IDB_HEADER_SORT, 16, 10, static_cast<int>(RGB(0, 0, 0)), 0};
        const int treeImage[5] = {IDB_TREE_ITEMS, 16, 10, static_cast<int>(RGB(255, 255, 255)), TVSIL_NORMAL};
        // The settings must be in the frame before BindTreeList attaches it.
        std::copy(std::begin(headerImage), std::end(headerImage), m_treeFrame.m_headerImage);
        std::copy(std::begin(treeImage), std::end(treeImage), m_treeFrame.m_treeImage);
        m_treeFrame.m_tree.SetHeaderColor(180, 180, 180, 0);
        m_treeFrame.m_tree.m_wndHeader.m_crText = RGB(255, 255, 255);
    }

    BOOL OnInitDialog() override
    {
        // The template's controls already exist at this point, which the Bind methods need to find
        // them by id.
        CDialog::OnInitDialog();
        BindButtons();
        BindSliderPickerAndLink();
        BindColouredHeaderList();
        BindNewHeader();
        BindReportList();
        BindTreeList();
        return TRUE;
    }

    CxSkinButton m_push;
    CxSkinButton_VideoEditor m_appButton;
    CxSkinButton_VideoEditor m_check;
    CxSkinButton_VideoEditor m_radioSmall;
    CxSkinButton_VideoEditor m_radioLarge;
    CBitSlider m_slider;
    CXBColorPicker m_colour;
    CStaticLink m_link;
    // Owns the header window that m_colouredHeader takes over, so the two objects work on one
    // list.
    CListCtrl m_headerList;
    CHeaderCtrlCl m_colouredHeader;
    CSkinHorizontalScrollbar m_horzBar;
    CSkinVerticleScrollbar m_vertBar;
    CNewHeaderCtrl m_newHeader;
    // A member, because SetImageList gives the header just the handle: a local list would delete
    // its images on leaving BindNewHeader.
    CImageList m_sortImages;
    CSkinListCtrlEx_VideoEditor m_report;
    CEditLstCtrl m_editor;
    CTLFrame m_treeFrame;
    CSkinMenu m_menu;

protected:
    // Paints the whole ground and returns TRUE, so no default erasing follows.
    afx_msg BOOL OnEraseBkgnd(CDC* dc)
    {
        CRect client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, kBackground);
        // The link's blue does not read on the dark ground: the link sits
        // on a light strip, as an owner places a link where it reads.
        if (m_link.GetSafeHwnd()) {
            // GetWindowRect answers in screen coordinates while the DC draws in client ones. The
            // strip reaches 2 pixels past the link at the sides and 1 above and below.
            CRect link;
            m_link.GetWindowRect(&link);
            ScreenToClient(&link);
            link.InflateRect(2, 1);
            dc->FillSolidRect(&link, kLinkGround);
        }
        return TRUE;
    }
    afx_msg void OnPaint()
    {
        // CPaintDC also validates the painted area; without it, WM_PAINT would keep coming. The
        // report list's corner is drawn here, on the dialog's own surface.
        CPaintDC dc(this);
        m_report.DrawHeaderCorner(&dc, this);
    }
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT)
    {
        // Text colour, text ground and brush go together, so a label's letters and the rest of its
        // area share the dark ground. The brush stays owned by m_brush and must not be deleted by
        // whoever receives it.
        dc->SetTextColor(kLabelText);
        dc->SetBkColor(kBackground);
        return static_cast<HBRUSH>(m_brush.GetSafeHandle());
    }
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item)
    {
        // The popup menu is tracked with this dialog as its owner, so its draw messages arrive
        // here among those of the controls.
        if (item->CtlType == ODT_MENU)
            m_menu.DrawItem(item);
        else
            CDialog::OnDrawItem(id, item);
    }
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
    {
        // Measuring precedes drawing: the menu asks for its item sizes before it is shown, so both
        // handlers must pass menu items to the same m_menu.
        if (item->CtlType == ODT_MENU)
            m_menu.MeasureItem(item);
        else
            CDialog::OnMeasureItem(id, item);
    }
    DECLARE_MESSAGE_MAP()

private:
    void BindButtons()
    {
        m_push.SubclassDlgItem(kPushId, this);
        // The plain skin button dressed in the same grey band as the rest.
        m_push.SetFillColors(RGB(100, 100, 100), RGB(100, 100, 100), RGB(160, 160, 160), RGB(100, 100, 100),
                             RGB(100, 100, 100));
        // The application's button starts with this flag at 1; the plain one needs it set.
        m_push.m_bBandFill = 1;
        m_push.SetTextColor(RGB(220, 220, 220));
        m_appButton.SubclassDlgItem(kAppButtonId, this);
        m_check.SubclassDlgItem(kCheckId, this);
        m_check.SetCheckState(1);
        m_radioSmall.SubclassDlgItem(kRadioSmallId, this);
        m_radioLarge.SubclassDlgItem(kRadioLargeId, this);
        // Just one radio button is set, so the picture shows a chosen and an unchosen one side by
        // side.
        m_radioLarge.SetCheckState(1);
    }

    void BindSliderPickerAndLink()
    {
        m_slider.SubclassDlgItem(kSliderId, this);
        // The range comes before the position, which is read against it: 60 of 0..100 is three
        // fifths of the way.
        m_slider.SetRange(0, 100);
        m_slider.SetMargin(2);
        m_slider.SetNotifyId(kSliderId);
        // The thumb's window comes from this bitmap, and the first test checks that it exists.
        m_slider.SetThumbBitmapId(IDB_SLIDER_THUMB, 6, 12);
        m_slider.SetChannelBitmapIds(IDB_SLIDER_CHANNEL, IDB_SLIDER_FILLED);
        m_slider.SetPos(60);

        m_colour.SubclassDlgItem(kColourId, this);
        m_colour.SetColor(RGB(70, 112, 27));
        m_link.SubclassDlgItem(kLinkId, this);
    }

    void BindColouredHeaderList()
    {
        m_headerList.SubclassDlgItem(kHeaderListId, this);
        m_headerList.SetBkColor(RGB(89, 89, 89));
        m_headerList.SetTextBkColor(RGB(89, 89, 89));
        m_headerList.SetTextColor(kLabelText);
        m_headerList.InsertColumn(0, "Clip", LVCFMT_LEFT, 110);
        m_headerList.InsertColumn(1, "Length", LVCFMT_RIGHT, 90);
        const char* clips[][2] = {{"intro.avi", "0:0:4.200"}, {"scene.avi", "0:1:12.040"}, {"outro.avi", "0:0:9.500"}};
        for (int i = 0; i < 3; ++i) {
            // The row has to exist before SetItemText can fill its second column.
            m_headerList.InsertItem(i, clips[i][0]);
            m_headerList.SetItemText(i, 1, clips[i][1]);
        }
        // The header is a child of the list, not of the dialog, so it is bound by its window
        // handle and not by a dialog item id.
        m_colouredHeader.SubclassWindow(m_headerList.GetHeaderCtrl()->GetSafeHwnd());
        // The captions are given again, in the same order as the columns inserted above; keep the
        // two in step.
        m_colouredHeader.m_strHeadings.Add("Clip");
        m_colouredHeader.m_strHeadings.Add("Length");
        m_colouredHeader.m_strFormat = "02";
        m_colouredHeader.m_R = m_colouredHeader.m_G = m_colouredHeader.m_B = 200;
        m_colouredHeader.m_nGradientStep = 4;
        m_colouredHeader.m_crText = RGB(255, 255, 255);

        // Owner-fed bars along the list's bottom and right edges.
        CRect list;
        m_headerList.GetWindowRect(&list);
        ScreenToClient(&list);
        const DWORD barStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY;
        // Both bars lie outside the list, and the upright one also covers the corner. For a list
        // at 10,100..220,200 the flat bar is 10,200..220,212 and the upright one 220,100..232,212.
        m_horzBar.Create("", barStyle, CRect(list.left, list.bottom, list.right, list.bottom + 12), this, kHorzBarId);
        m_vertBar.Create("", barStyle, CRect(list.right, list.top, list.right + 12, list.bottom + 12), this,
                         kVertBarId);
        m_horzBar.SetCorner(TRUE);
        m_horzBar.m_nLimit = 100;
        m_horzBar.m_nPage = 20;
        m_horzBar.m_nPos = 30;
        m_vertBar.m_nLimit = 50;
        m_vertBar.m_nPage = 10;
        m_vertBar.m_nPos = 10;
        // Called once limit, page and position are all set, so that the thumbs are placed from the
        // final values.
        m_horzBar.UpdateThumbPosition();
        m_vertBar.UpdateThumbPosition();
    }

    void BindNewHeader()
    {
        m_newHeader.SubclassDlgItem(kNewHeaderId, this);
        const struct {
            const char* text;
            int format;
            int width;
            int image;
        } headings[] = {{"Name", HDF_LEFT, 100, 0}, {"Size", HDF_RIGHT, 80, 1}, {"Type", HDF_CENTER, 60, -1}};
        for (const auto& h : headings) {
            HDITEM item{};
            // The control reads just the fields named in the mask. The image is left out and set
            // at the end by SetSortImage.
            item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
            // HDITEM wants a writable pointer, though inserting an item does not change the text.
            item.pszText = const_cast<char*>(h.text);
            item.fmt = h.format | HDF_STRING;
            item.cxy = h.width;
            // The current count as the index appends, so the headings land at 0, 1 and 2 in table
            // order.
            m_newHeader.InsertItem(m_newHeader.GetItemCount(), &item);
        }
        // Cuts the bitmap into images 16 pixels wide, with black as the transparent colour.
        m_sortImages.Create(IDB_HEADER_SORT, 16, 1, RGB(0, 0, 0));
        m_newHeader.SetImageList(&m_sortImages);
        m_newHeader.m_R = m_newHeader.m_G = m_newHeader.m_B = 180;
        m_newHeader.m_nGradientStep = 4;
        m_newHeader.m_crText = RGB(255, 255, 255);
        // The images are chosen after the list is attached. The bound matches the rows of headings
        // and has to grow with them.
        for (int i = 0; i < 3; ++i)
            m_newHeader.SetSortImage(i, headings[i].image);
    }

    void BindReportList()
    {
        m_report.SubclassDlgItem(kReportListId, this);
        m_report.InitSkinScrollbars();
        m_report.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        m_report.InsertColumn(0, "Marker", LVCFMT_LEFT, 110);
        m_report.InsertColumn(1, "Time", LVCFMT_RIGHT, 110);
        for (int i = 0; i < 12; ++i) {
            CString name;
            name.Format("Marker %d", i + 1);
            CString time;
            // Row 0 reads "0.000" and row 11, the last, "13.750".
            time.Format("%.3f", 1.25 * i);
            m_report.InsertItem(i, name);
            m_report.SetItemText(i, 1, time);
        }
        // Column colours follow the inserting of the columns they refer to.
        m_report.SetColumnBkColor(0, RGB(89, 89, 89));
        m_report.SetColumnBkColor(1, RGB(80, 80, 80));
        m_report.SetTextColor(kLabelText);
        m_report.SetBkColor(RGB(89, 89, 89));
        // Index 2 is the third row, "Marker 3". LVS_SHOWSELALWAYS in the template keeps its
        // selection visible while the list has no focus.
        m_report.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        // Runs after the columns and rows are in and before the editor opens over a cell.
        m_report.PositionScrollbars(FALSE);
        // The in-place editor open on the second row's name.
        m_editor.BeginEdit(&m_report, 1, 0, 0);
    }

    void BindTreeList()
    {
        // The placeholder only marks the spot: the frame gets its size here.
        CRect place(175, 122, 365, 222);
        // Turns dialog units into pixels: x times the base width over 4, y times the base height
        // over 8. With base units of 8 by 16, the corner 175,122 becomes 350,244.
        MapDialogRect(&place);
        m_treeFrame.AttachToDlgItem(kTreeFrameId, this, place);
        CNewTreeListCtrl& tree = m_treeFrame.m_tree;
        tree.InsertColumn(0, "Name", 0, 130);
        tree.InsertColumn(1, "Length", 0, 80);
        tree.InsertColumn(2, "Size", 0, 60);
        // The empty third row of each folder holds null pointers and ends its files. An empty
        // string, as in the pictures' length, is real text and ends nothing.
        const struct {
            const char* folder;
            const char* files[3][3];
        } folders[] = {{"Clips", {{"intro.avi", "0:0:4.200", "12 MB"}, {"scene.avi", "0:1:12.040", "96 MB"}, {}}},
                       {"Pictures", {{"title.png", "", "1 MB"}, {"logo.png", "", "64 KB"}, {}}}};
        for (const auto& folder : folders) {
            HTREEITEM parent = tree.InsertItem(folder.folder);
            for (const auto& file : folder.files) {
                // Tests the name pointer for null, not for an empty name.
                if (!file[0])
                    break;
                HTREEITEM item = tree.InsertItem(file[0], -1, parent);
                tree.SetItemText(item, 1, file[1]);
                tree.SetItemText(item, 2, file[2]);
            }
            // Expanded after its files are in, since an item without children has nothing to open.
            tree.Expand(parent, TVE_EXPAND);
        }
        // Comes last, when the columns are set and the expanded rows are known.
        m_treeFrame.PositionScrollBars(TRUE);
    }

    // OnCtlColor lends out its handle, so it has to live as long as the dialog's window.
    CBrush m_brush;
};

BEGIN_MESSAGE_MAP(CSkinDemoDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

class SkinDemoDialogTest : public WindowTest {
protected:
    // As a member it already exists when SetUp creates the dialog, and being declared before the
    // dialog it outlives it.
    testfiles::TextCheckScope textCheck; // every skinned control shows its texts whole and readable

    void SetUp() override
    {
        WindowTest::SetUp();
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_token, &input, nullptr));
        // LoadLanguagePack fills in the index and the name; just the returned module is used
        // further.
        int index = 0;
        CString name;
        m_module = LoadLanguagePack(VM_PROGRAM_DIR, 0, &index, &name);
        ASSERT_NE(m_module, nullptr);
        m_template = DemoTemplate();
        ASSERT_TRUE(dialog.CreateIndirect(&m_template));
        driver.Pump();
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp fails, so the dialog may have no window
        // and m_module may be null.
        if (dialog.GetSafeHwnd())
            dialog.DestroyWindow();
        WindowTest::TearDown();
        // The resource handle is cleared before the module is freed, so that no later lookup goes
        // to an unloaded module.
        AfxSetResourceHandle(nullptr);
        if (m_module)
            FreeLibrary(m_module);
        Gdiplus::GdiplusShutdown(m_token);
    }

    static std::string OutputPath(const char* name) { return std::string(VM_TEST_OUTPUT_DIR) + "/" + name; }

    // Number of distinct colours in a picture.
    static size_t ColourCount(const WindowPicture& picture)
    {
        // The set drops repeats, so a flat picture counts 1 and an empty one 0.
        std::set<COLORREF> colours;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                colours.insert(picture.Pixel(x, y));
        return colours.size();
    }

    ULONG_PTR m_token = 0;
    HINSTANCE m_module = nullptr;
    DialogTemplate m_template;
    CSkinDemoDlg dialog;
};

TEST_F(SkinDemoDialogTest, EverySkinnedControlShowsInOneDarkDialog)
{
    // Besides the dialog's own members, the list holds windows inside the report list and the tree
    // frame, such as headers and scroll bars.
    CWnd* controls[] = {&dialog.m_push,       &dialog.m_appButton,      &dialog.m_check,     &dialog.m_radioSmall,
                        &dialog.m_radioLarge, &dialog.m_slider,         &dialog.m_colour,    &dialog.m_link,
                        &dialog.m_headerList, &dialog.m_colouredHeader, &dialog.m_horzBar,   &dialog.m_vertBar,
                        &dialog.m_newHeader,  &dialog.m_report,         &dialog.m_report.m_HeaderCtrl,
                        &dialog.m_report.m_HScroll, &dialog.m_report.m_VScroll, &dialog.m_editor,
                        &dialog.m_treeFrame, &dialog.m_treeFrame.m_tree, &dialog.m_treeFrame.m_tree.m_wndHeader,
                        &dialog.m_treeFrame.m_wndHorzBar, &dialog.m_treeFrame.m_wndVertBar};
    for (CWnd* control : controls) {
        // Stops at a missing window, since asking about its visibility would then mean nothing.
        ASSERT_TRUE(::IsWindow(control->GetSafeHwnd()));
        EXPECT_TRUE(control->IsWindowVisible()) << ::GetDlgCtrlID(control->GetSafeHwnd());
    }
    EXPECT_TRUE(::IsWindow(dialog.m_slider.m_wndThumb.GetSafeHwnd())) << "the thumb comes from the skin bitmap";

    const std::string path = OutputPath("skin-demo.png");
    ASSERT_TRUE(driver.SavePng(dialog.GetSafeHwnd(), path));
    std::printf("skin demonstration: %s\n", path.c_str());

    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(dialog.GetSafeHwnd(), &picture));
    // Two pixels in from the bottom right corner lies bare ground: in dialog units the controls
    // end at 365 by 222 of 390 by 230.
    EXPECT_EQ(picture.Pixel(picture.width - 2, picture.height - 2), kBackground);
    EXPECT_GT(ColourCount(picture), 50u) << "the dialog is not one flat colour";
}

TEST_F(SkinDemoDialogTest, SkinnedPopupMenuOpensOverTheDialog)
{
    ASSERT_TRUE(dialog.m_menu.CreatePopupMenu());
    // The tab parts the item's text from its shortcut, and the ampersand marks the access key.
    dialog.m_menu.AppendMenu(MF_STRING, kMenuCut, "Cu&t\tCtrl+X");
    dialog.m_menu.AppendMenu(MF_STRING, kMenuCopy, "&Copy\tCtrl+C");
    dialog.m_menu.AppendMenu(MF_SEPARATOR);
    dialog.m_menu.AppendMenu(MF_STRING | MF_GRAYED, kMenuPaste, "&Paste\tCtrl+V");
    // Follows the appending, so all the items are present when the menu is made owner-drawn.
    dialog.m_menu.MakeOwnerDraw(dialog.m_menu.GetSafeHmenu(), FALSE);
    dialog.m_menu.InstallHook(nullptr, TRUE);

    const std::string path = OutputPath("skin-demo-menu.png");
    bool menuSeen = false;
    bool saved = false;
    // The key, the capture and the dismissal are arranged before the menu opens, because
    // TrackPopupMenu does not return until the menu has closed. Arranged after it, they would come
    // too late.
    driver.PressInMenu({VK_DOWN});
    driver.WhenIdle([&] {
        HWND menu = ::FindWindowA(MENU_WINDOW_CLASS, nullptr);
        menuSeen = menu != nullptr;
        // The menu is a top-level window of its own: the screen shows both.
        CRect area;
        dialog.GetWindowRect(&area);
        CRect menuRect;
        // Without a menu the area stays the dialog's own. A dialog at 10,10..600,400 and a menu at
        // 50,380..200,460 give 10,10..600,460.
        if (menu && ::GetWindowRect(menu, &menuRect))
            ::UnionRect(&area, &area, &menuRect);
        WindowPicture shown;
        // The picture is written just when the screen could be rendered, and saved tells whether
        // both worked.
        saved = RenderScreenArea(area, &shown) && SavePicturePng(shown, path.c_str());
    });
    driver.DismissMenu();
    // Opened in the free corner below the owner-drawn header.
    CRect header;
    dialog.m_newHeader.GetWindowRect(&header);
    // The point is in screen coordinates, as GetWindowRect gave them. TPM_RETURNCMD makes a choice
    // the return value, not a WM_COMMAND to the dialog, and the test ignores it.
    dialog.m_menu.TrackPopupMenu(TPM_RETURNCMD, header.left + 20, header.bottom + 20, &dialog);
    // Pairs with InstallHook, once the menu has closed.
    dialog.m_menu.RemoveHook();

    // The flags were set from inside the menu's loop, so they are read after it has ended.
    EXPECT_TRUE(menuSeen);
    ASSERT_TRUE(saved);
    std::printf("skin demonstration, menu open: %s\n", path.c_str());
    EXPECT_FALSE(driver.Stalled());
}

} // namespace
