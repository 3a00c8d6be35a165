// CSkinMenu's item images: loaded from a toolbar resource and its bitmap
// (compiled from a script into a resource module), found by command id and
// painted in the icon column, blended a quarter (a half when grey) with the
// highlight colour; and the -1 results.
#include "SkinMenuTestSupport.h"

#include "Platform/Afx/AfxToolBar.h"
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/Menus.h"
#include "Platform/Window/TestDriver.h"
#include "tests/support/TestFiles.h"
#include "tools/rescomp/ResourceScript.h"
#include "tests/support/TextCheck.h"

#include <fstream>

using namespace skinmenutest;

namespace {

// These numbers must agree with the #define lines in kScript, which the resource compiler reads on
// its own. kOther appears in no toolbar and stands for a command without an image.
constexpr UINT kEdit = 400, kEmpty = 401, kNoBitmap = 402;
constexpr UINT kCut = 101, kCopy = 102, kPaste = 103, kOther = 200;
// In the order of the toolbar's buttons: Cut, Copy, Paste.
constexpr COLORREF kImages[3] = {RGB(255, 0, 0), RGB(0, 200, 0), RGB(0, 0, 255)};

// Three 16 x 15 images in a 24-bit .bmp, each with a grey (masked) top row.
testfiles::Bytes ButtonBitmapFile()
{
    // A .bmp row must fill a multiple of 4 bytes. 48 x 3 = 144 already does, so no padding is
    // written; another width could need it.
    constexpr int kWidth = 48, kHeight = 15, kStride = kWidth * 3;
    // The two headers take 14 + 40 = 54 bytes and the pixels 144 x 15 = 2160. Header fields not
    // set below stay zero, among them the compression, where zero means none.
    testfiles::Bytes file(54 + kStride * kHeight, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kWidth);
    put32(22, kHeight);
    // Planes and bits per pixel are 16-bit fields; their high bytes are already zero.
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // x / 16 picks the image: columns 0 to 15 belong to Cut, 16 to 31 to Copy and 32 to 47
            // to Paste.
            const COLORREF c = y == 0 ? TOOLBAR_MASK_COLOUR : kImages[x / 16];
            uint8_t* p = &file[54 + (kHeight - 1 - y) * kStride + x * 3]; // bottom-up rows
            // Pixels are stored as blue, green, red.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return file;
}

// The first toolbar has a separator, which must take up no image. The second has a bitmap but no
// buttons and the third a button but no bitmap, so each can fail for one reason alone.
const char* kScript = R"(#define IDR_EDIT     400
#define IDR_EMPTY    401
#define IDR_NOBITMAP 402
#define ID_CUT       101
#define ID_COPY      102
#define ID_PASTE     103

IDR_EDIT TOOLBAR 16, 15
BEGIN
    BUTTON      ID_CUT
    SEPARATOR
    BUTTON      ID_COPY
    BUTTON      ID_PASTE
END
IDR_EDIT BITMAP "edit.bmp"

IDR_EMPTY TOOLBAR 16, 15
BEGIN
END
IDR_EMPTY BITMAP "edit.bmp"

IDR_NOBITMAP TOOLBAR 16, 15
BEGIN
    BUTTON      ID_CUT
END
)";

// The image colour with `percent` of the highlight colour mixed in.
COLORREF Blended(COLORREF image, int percent)
{
    const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
    // An own value of 200 mixed with 25 percent of 100 gives (200 x 75 + 100 x 25) / 100 = 175,
    // rounded down where it does not divide evenly.
    auto mix = [&](int own, int other) { return (own * (100 - percent) + other * percent) / 100; };
    return RGB(mix(GetRValue(image), GetRValue(h)), mix(GetGValue(image), GetGValue(h)),
               mix(GetBValue(image), GetBValue(h)));
}

std::vector<UINT> IdsOf(const CUIntArray& ids)
{
    std::vector<UINT> out;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        out.push_back(ids.GetAt(i));
    return out;
}

// Cut, grey Copy, a separator, Other (no image), More (Paste).
HMENU MakeEditMenu()
{
    // The submenu is made first because its handle is passed when More is appended. From then on
    // it belongs to the outer menu and is destroyed with it. More stands at position 4, as the
    // separator counts too.
    HMENU more = CreatePopupMenu();
    AppendMenuA(more, MF_STRING, kPaste, "&Paste");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kCut, "Cu&t");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, kCopy, "&Copy");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kOther, "&Other");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More");
    return menu;
}

class SkinMenuImagesTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        // The bitmap is written before the script is compiled, since the script names it.
        testfiles::WriteBytes(m_folder.File("edit.bmp"), ButtonBitmapFile());
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the compiler opens it.
        std::ofstream(m_folder.Path() / "menu.rc") << kScript;
        res::ResourceFile file;
        std::string error;
        ASSERT_TRUE(rescomp::CompileScript(m_folder.Path() / "menu.rc", file, error)) << error;
        testfiles::WriteBytes(m_folder.File("menu.dat"), res::WriteResourceFile(file));
        m_module = LoadLibraryA(m_folder.File("menu.dat"));
        ASSERT_NE(m_module, nullptr);
        // Resource lookups by id now go to the module just loaded, which holds the three toolbars.
        AfxSetResourceHandle(m_module);
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
        m_main.skin = &m_skin;
        // Loading toolbar images needs a main window to hold a temporary toolbar; without one it
        // returns -1.
        m_app.m_pMainWnd = &m_main;
    }
    void TearDown() override
    {
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        // The handle is reset before the module is freed, so no lookup can reach an unloaded
        // module.
        AfxSetResourceHandle(nullptr);
        FreeLibrary(m_module);
    }

    // Declared first, so it is built before the window objects below and destroyed after them.
    WindowTestDriver m_driver{800, 600};
    CWinApp m_app;
    CSkinOwner m_main;
    CSkinMenu m_skin;
    testfiles::TempFolder m_folder{"skinmenu-images"};
    HMODULE m_module = nullptr;
};

} // namespace

TEST_F(SkinMenuImagesTest, LoadToolbarImagesFillsTheListAndTheIds)
{
    CImageList images;
    CUIntArray ids;
    ids.Add(7); // appended to, never emptied
    // The result counts the three buttons and not the separator between them.
    EXPECT_EQ(m_skin.LoadToolbarImages(kEdit, 16, 4, &images, &ids), 3);
    EXPECT_EQ(IdsOf(ids), (std::vector<UINT>{7, kCut, kCopy, kPaste}));
    EXPECT_EQ(images.GetImageCount(), 3);
    EXPECT_EQ(GetWindow(m_main.GetSafeHwnd(), GW_CHILD), nullptr) << "the temporary toolbar is gone";

    // Images are 16 wide and masked by the toolbar grey.
    ItemCanvas canvas(16, 15);
    EXPECT_TRUE(images.Draw(CDC::FromHandle(canvas.Dc()), 2, CPoint(0, 0), ILD_TRANSPARENT));
    // The masked row is not drawn, so the canvas's black shows through.
    EXPECT_EQ(canvas.At(5, 0), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(5, 5), RGB(0, 0, 255));

    struct Case {
        const char* what;
        UINT toolbar;
        CImageList* list;
        CUIntArray* ids;
    };
    // A separate array, so that its final size of 0 proves that no failing call left ids behind.
    CUIntArray untouched;
    const Case failures[] = {
        {"no toolbar id", 0, &images, &untouched},   {"no image list", kEdit, nullptr, &untouched},
        {"no id array", kEdit, &images, nullptr},    {"no such toolbar", 999, &images, &untouched},
        {"no buttons", kEmpty, &images, &untouched}, {"no bitmap", kNoBitmap, &images, &untouched},
    };
    for (const Case& c : failures)
        EXPECT_EQ(m_skin.LoadToolbarImages(c.toolbar, 16, 4, c.list, c.ids), -1) << c.what;
    EXPECT_EQ(untouched.GetSize(), 0);

    m_app.m_pMainWnd = nullptr;
    EXPECT_EQ(m_skin.LoadToolbarImages(kEdit, 16, 4, &images, &untouched), -1) << "no main window to hold the toolbar";
    EXPECT_EQ(m_skin.AddToolbarImages(kEdit, 16, 4), -1);
}

TEST_F(SkinMenuImagesTest, AttachedMenuPaintsItemImagesInTheIconColumn)
{
    HMENU menu = MakeEditMenu();
    ASSERT_TRUE(m_skin.AttachWithToolbar(menu, kEdit, 16, 4));
    EXPECT_EQ(m_skin.GetSafeHmenu(), menu);
    HMENU second = MakeEditMenu();
    EXPECT_FALSE(m_skin.AttachWithToolbar(second, kEdit, 16, 4)) << "it holds a menu already";
    // The refused menu was not taken over, so the test destroys it itself.
    DestroyMenu(second);
    EXPECT_EQ(IdsOf(m_skin.m_arrImageIds), (std::vector<UINT>{kCut, kCopy, kPaste}));
    EXPECT_EQ(m_skin.FindImageIndex(kPaste), 2);
    EXPECT_EQ(m_skin.FindImageIndex(kOther), -1);
    ASSERT_NE(RecordOf(menu, 4), nullptr);
    EXPECT_EQ(RecordOf(menu, 4)->nId, -2) << "the first level is flagged";

    // The image sits 3 pixels into the item: (3, 3) to (19, 18); its grey
    // top row leaves the icon column showing.
    struct Case {
        const char* what;
        SkinMenuItem record;
        UINT state;
        COLORREF image; // at (10, 10)
    };
    const Case cases[] = {
        {"plain", {static_cast<int>(kCut), "Cut"}, 0, Blended(kImages[0], 25)},
        {"selected", {static_cast<int>(kCut), "Cut"}, ODS_SELECTED, Blended(kImages[0], 25)},
        {"grey", {static_cast<int>(kCopy), "Copy"}, ODS_GRAYED, Blended(kImages[1], 50)},
        {"submenu item", {static_cast<int>(kPaste), "Paste"}, 0, Blended(kImages[2], 25)},
        {"no image", {static_cast<int>(kOther), "Other"}, 0, kIconColumn},
    };
    for (const Case& c : cases) {
        ItemCanvas canvas(200, 24);
        DrawRecord(m_skin, canvas, c.record, c.state, 200, 24);
        EXPECT_EQ(canvas.At(10, 10), c.image) << c.what;
        // The image covers rows 3 to 17, so this pixel lies in its last row and would miss an
        // image drawn too high.
        EXPECT_EQ(canvas.At(4, 17), c.image) << c.what;
        // Row 3 is the masked top row, where the ground shows: the selection colour under a
        // selected item, otherwise the icon column.
        EXPECT_EQ(canvas.At(10, 3), (c.state & ODS_SELECTED) ? kSelectionGreen : kIconColumn) << c.what;
    }
}

TEST_F(SkinMenuImagesTest, AddToolbarImagesAppendsImagesWithTheirIds)
{
    EXPECT_EQ(m_skin.AddToolbarImages(kEdit, 16, 4), 3);
    // Loading the same toolbar twice keeps the duplicates, while the failed call after it adds
    // nothing: 3 + 3 = 6 images, each with its id at the same index.
    EXPECT_EQ(m_skin.AddToolbarImages(kEdit, 16, 4), 3);
    EXPECT_EQ(m_skin.AddToolbarImages(999, 16, 4), -1);
    EXPECT_EQ(m_skin.m_ImageList.GetImageCount(), 6);
    EXPECT_EQ(IdsOf(m_skin.m_arrImageIds), (std::vector<UINT>{kCut, kCopy, kPaste, kCut, kCopy, kPaste}));
    EXPECT_EQ(m_skin.FindImageIndex(kCopy), 1) << "the first of equal ids";

    // Index 5 is Paste of the second load: 3 images before it, plus 2.
    ItemCanvas canvas(16, 15);
    EXPECT_TRUE(m_skin.m_ImageList.Draw(CDC::FromHandle(canvas.Dc()), 5, CPoint(0, 0), ILD_TRANSPARENT));
    EXPECT_EQ(canvas.At(5, 0), RGB(0, 0, 0)) << "the mask came along through the icon";
    EXPECT_EQ(canvas.At(5, 5), kImages[2]);
}

TEST_F(SkinMenuImagesTest, TrackedMenuShowsTheImages)
{
    HMENU menu = MakeEditMenu();
    ASSERT_TRUE(m_skin.AttachWithToolbar(menu, kEdit, 16, 4));
    m_skin.InstallHook(nullptr, TRUE);
    const std::string png = (m_folder.Path() / "menu-images.png").string();
    COLORREF cut = 0, other = 0;
    bool saved = false;
    // Registered before the menu opens, because TrackPopupMenu does not return until the menu has
    // closed and the picture has to be taken in between.
    m_driver.WhenIdle([&] {
        HWND window = FindWindowA(MENU_WINDOW_CLASS, nullptr);
        // Leaving early keeps saved at false, so a menu window that is never found fails the test
        // below.
        if (!window)
            return;
        WindowPicture picture;
        RenderWindow(window, &picture);
        cut = picture.Pixel(10, 10);
        // Two items of 24 pixels and a separator of 2 put Other at y = 50; 10 further down is 60.
        other = picture.Pixel(10, 24 + 24 + 2 + 10); // below Cut, Copy and the separator
        saved = m_driver.SavePng(window, png);
    });
    // Also arranged beforehand, as nothing after the tracking call runs while the menu is open.
    m_driver.DismissMenu();
    TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, m_main.GetSafeHwnd(), nullptr);
    m_skin.RemoveHook();
    EXPECT_EQ(cut, Blended(kImages[0], 25));
    EXPECT_EQ(other, kIconColumn);
    EXPECT_TRUE(saved);
    EXPECT_FALSE(m_driver.Stalled());
}
