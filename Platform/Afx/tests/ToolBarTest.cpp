// The toolbar control and CToolBar: a toolbar resource and its bitmap
// loaded from a resource module, the row layout, the painted images and
// separators, clicks reported to the parent, and the failures.
#include "Platform/Window/tests/CommonControlTestSupport.h"

#include "Platform/Afx/AfxToolBar.h"
#include "Platform/Resource/ResourceFormat.h"
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/HeadlessRender.h"
#include "tests/support/TestFiles.h"

namespace {

// The tests write a small resource file, load it as a module and let CToolBar build its buttons
// from it. SetUp stores toolbar data under three ids, two of them with a bitmap of the same id,
// and makes the module the place where resources are looked up. The tests then create the bar on
// the fixture's parent window, load a toolbar by id and check geometry, pixels and the WM_COMMAND
// messages in the log. Creating the bar has to come before loading, since a bar without a window
// refuses to load.
constexpr UINT kToolBar = 300, kNoBitmap = 301, kBadVersion = 302;
constexpr UINT kCut = 101, kPaste = 102;
constexpr COLORREF kGrey = RGB(192, 192, 192);

res::ResourceEntry Entry(WORD type, WORD name, res::Bytes data)
{
    res::ResourceEntry entry;
    entry.type = res::ResourceId::Number(type);
    entry.name = res::ResourceId::Number(name);
    entry.data = std::move(data);
    return entry;
}

// Stores each word low byte first, as resource data is laid out: 300 becomes 0x2C, 0x01.
res::Bytes Words(std::initializer_list<WORD> words)
{
    res::Bytes bytes;
    for (WORD w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

// Two 4 x 4 images in a 24-bit bitmap: red with a grey (masked) top-left
// pixel, and blue.
res::Bytes ButtonImages()
{
    // A row takes 8 * 3 = 24 bytes, already a multiple of 4, so the rows need no padding. Another
    // width might.
    constexpr int kWidth = 8, kHeight = 4, kStride = kWidth * 3;
    // The 40-byte header and 4 rows of 24 bytes make 136 bytes. The zero fill supplies the high
    // bytes of the header fields and marks the pixels as uncompressed.
    res::Bytes dib(40 + kStride * kHeight, 0);
    dib[0] = 40;
    dib[4] = kWidth;
    dib[8] = kHeight;
    dib[12] = 1;
    dib[14] = 24;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            COLORREF c = x < 4 ? RGB(255, 0, 0) : RGB(0, 0, 255);
            if (x == 0 && y == 0)
                c = kGrey;
            // The top row is stored last: y = 0 starts at 40 + 3 * 24 = 112.
            uint8_t* p = &dib[40 + (kHeight - 1 - y) * kStride + x * 3]; // bottom-up rows
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return dib;
}

class ToolBarTest : public CommonControlTest {
protected:
    void SetUp() override
    {
        CommonControlTest::SetUp();
        res::ResourceFile file;
        // The words are version, image width, image height and item count, then one command id per
        // item, where 0 makes a separator. The count must match the ids that follow.
        file.entries.push_back(Entry(res::kTypeToolBar, kToolBar, Words({1, 4, 4, 3, kCut, 0, kPaste})));
        file.entries.push_back(Entry(res::kTypeBitmap, kToolBar, ButtonImages()));
        file.entries.push_back(Entry(res::kTypeToolBar, kNoBitmap, Words({1, 4, 4, 1, kCut})));
        // This entry has its bitmap, so only the version word 2 can make the load fail.
        file.entries.push_back(Entry(res::kTypeToolBar, kBadVersion, Words({2, 4, 4, 1, kCut})));
        file.entries.push_back(Entry(res::kTypeBitmap, kBadVersion, ButtonImages()));
        testfiles::WriteBytes(m_folder.File("tools.dat"), res::WriteResourceFile(file));
        m_module = LoadLibraryA(m_folder.File("tools.dat"));
        ASSERT_NE(m_module, nullptr);
        AfxSetResourceHandle(m_module);
    }
    void TearDown() override
    {
        // The bar goes first, while its parent still exists, and the resource handle is reset
        // before FreeLibrary so that it never names an unloaded module.
        m_bar.DestroyWindow();
        AfxSetResourceHandle(nullptr);
        FreeLibrary(m_module);
        CommonControlTest::TearDown();
    }

    testfiles::TempFolder m_folder{"toolbar"};
    HMODULE m_module = nullptr;
    CToolBar m_bar;
};

} // namespace

TEST_F(ToolBarTest, LoadsButtonsAndLaysThemInARowAlongTheTop)
{
    ASSERT_TRUE(m_bar.Create(CWnd::FromHandle(parent)));
    EXPECT_EQ(m_bar.GetDlgCtrlID(), AFX_IDW_TOOLBAR);
    EXPECT_EQ(m_bar.GetBarStyle(), static_cast<DWORD>(CBRS_TOP));
    EXPECT_FALSE(m_bar.GetStyle() & CBRS_GRIPPER) << "bar styles stay out of the window style";
    ASSERT_TRUE(m_bar.LoadToolBar(kToolBar));
    ASSERT_EQ(m_bar.GetCount(), 3);
    EXPECT_EQ(m_bar.GetItemID(0), kCut);
    EXPECT_EQ(m_bar.GetItemID(1), 0u) << "a separator";
    EXPECT_EQ(m_bar.GetItemID(2), kPaste);
    // An index past the end also gives 0, so the id alone does not tell a separator from a missing
    // item.
    EXPECT_EQ(m_bar.GetItemID(3), 0u);
    EXPECT_EQ(m_bar.CommandToIndex(kPaste), 2);
    EXPECT_EQ(m_bar.CommandToIndex(999), -1);

    // Buttons are the 4 x 4 images plus 7; the bar spans the parent's
    // width with 2 pixels above and below the row.
    struct Case {
        int index;
        RECT rect;
    };
    // A button is 4 + 7 = 11 pixels wide and high and the separator is 8 wide, so the items start
    // at 0, 11 and 19. The row runs from 2 to 13, which with 2 pixels below makes the bar 15 high.
    for (const Case& c : {Case{0, {0, 2, 11, 13}}, Case{1, {11, 2, 19, 13}}, Case{2, {19, 2, 30, 13}}}) {
        CRect rect;
        m_bar.GetItemRect(c.index, &rect);
        EXPECT_EQ(rect, CRect(c.rect)) << c.index;
    }
    CRect outside(1, 1, 1, 1);
    m_bar.GetItemRect(7, &outside);
    EXPECT_TRUE(outside.IsRectEmpty());
    CRect bar;
    m_bar.GetWindowRect(&bar);
    CWnd::FromHandle(parent)->ScreenToClient(&bar);
    EXPECT_EQ(bar, CRect(0, 0, 400, 15));

    // Images centred in their buttons, the grey pixel showing the face.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    HWND hwnd = m_bar.GetSafeHwnd();
    // The 4-pixel image is centred in 11 pixels, (11 - 4) / 2 = 3, so its top-left pixel is at (0
    // + 3, 2 + 3), the masked one.
    EXPECT_EQ(PixelAt(hwnd, 3, 5), face);
    EXPECT_EQ(PixelAt(hwnd, 4, 5), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(hwnd, 6, 8), RGB(255, 0, 0));
    // The separator uses up no image: item 2 shows the second image, starting at 19 + 3 = 22.
    EXPECT_EQ(PixelAt(hwnd, 22, 5), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(hwnd, 14, 7), GetSysColor(COLOR_BTNSHADOW)) << "the separator's etched line";
    EXPECT_EQ(PixelAt(hwnd, 35, 7), face);
    EXPECT_TRUE(driver.SavePng(hwnd, (m_folder.Path() / "toolbar.png").string()));
}

TEST_F(ToolBarTest, ClickOnAnEnabledButtonCommandsTheParent)
{
    ASSERT_TRUE(m_bar.Create(CWnd::FromHandle(parent)));
    ASSERT_TRUE(m_bar.LoadToolBar(kToolBar));
    HWND hwnd = m_bar.GetSafeHwnd();
    auto commands = [&] {
        std::vector<std::pair<UINT, UINT>> out; // (id, code) sent by the bar
        // Checking the sender in lParam keeps out commands that other controls send to the same
        // parent.
        for (const Received& r : Log())
            if (r.window == parent && r.message == WM_COMMAND && reinterpret_cast<HWND>(r.lParam) == hwnd)
                out.emplace_back(LOWORD(r.wParam), HIWORD(r.wParam));
        return out;
    };
    // Messages still waiting from creation are handled before the log is cleared, so the log holds
    // only what the clicks cause.
    driver.Pump();
    Log().clear();
    driver.Click(hwnd, POINT{24, 7});
    driver.Click(hwnd, POINT{14, 7}); // the separator
    // The release at y = 40 is below the 15-pixel bar, so the press on the first button is given
    // up without a command.
    driver.Drag(hwnd, POINT{5, 7}, POINT{5, 40}); // pressed, released away
    EXPECT_EQ(commands(), (std::vector<std::pair<UINT, UINT>>{{kPaste, BN_CLICKED}}));

    m_bar.SendMessage(TB_ENABLEBUTTON, kCut, FALSE);
    EXPECT_FALSE(m_bar.SendMessage(TB_ISBUTTONENABLED, kCut));
    driver.Click(hwnd, POINT{5, 7});
    // The log was not cleared, so the one entry is still the earlier paste click.
    EXPECT_EQ(commands().size(), 1u) << "a disabled button sends nothing";
}

TEST_F(ToolBarTest, Failures)
{
    CToolBar orphan;
    EXPECT_FALSE(orphan.Create(nullptr));
    EXPECT_FALSE(orphan.LoadToolBar(kToolBar)) << "no window";

    ASSERT_TRUE(m_bar.Create(CWnd::FromHandle(parent)));
    EXPECT_FALSE(m_bar.LoadToolBar(999));
    EXPECT_FALSE(m_bar.LoadToolBar(kNoBitmap)) << "no bitmap of the same id";
    EXPECT_FALSE(m_bar.LoadToolBar(kBadVersion));
    // The cast selects the overload that takes a resource name.
    EXPECT_FALSE(m_bar.LoadToolBar(static_cast<LPCTSTR>(nullptr)));
}
