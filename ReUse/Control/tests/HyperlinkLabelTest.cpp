// CStaticLink: colours over hover, click and leave; opening through the
// shell and its failure; the link from the window text; the reflected
// colours of text and image styles; the hand cursor.
#include "ReUse/Control/StatLink/StatLink.h"

#include "Platform/Afx/AfxWin.h"
#include "Platform/Kernel/WinProcess.h"
#include "Platform/Resource/ResourceFormat.h"
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/SystemInfo.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr UINT kLabelId = 1201;

class HyperlinkLabel : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        SetDocumentOpener("/bin/true");
        // A dialog's face under the labels, as where they live.
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_3DFACE)), "",
                                    WS_POPUP | WS_VISIBLE, 50, 50, 300, 120, nullptr, nullptr));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        driver.Pump();
        SetDocumentOpener(nullptr);
    }

    void Create(CStaticLink& label, const char* text, DWORD style = SS_LEFT)
    {
        ASSERT_TRUE(label.Create(text, WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 210, 40), &parent, kLabelId));
        driver.Pump();
    }

    // The label's pixels as they show.
    std::vector<COLORREF> Pixels(CStaticLink& label)
    {
        std::vector<COLORREF> pixels;
        label.UpdateWindow();
        WindowPicture picture;
        if (!RenderWindow(parent.GetSafeHwnd(), &picture))
            return pixels;
        CRect rect;
        label.GetWindowRect(&rect);
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                pixels.push_back(picture.PixelAtScreen(POINT{x, y}));
        return pixels;
    }

    // True when the text of the label is painted in the colour: most of its
    // coloured (smoothed) pixels lie nearest to it among the link colours.
    bool Shows(CStaticLink& label, COLORREF colour)
    {
        const COLORREF links[] = {CStaticLink::kUnvisited, CStaticLink::kVisited, CStaticLink::kHover};
        // Smoothed text fades towards the background: compare hues, each
        // colour brightened until its strongest channel is full.
        auto hue = [](COLORREF c, int channel) {
            const int top = std::max({GetRValue(c), GetGValue(c), GetBValue(c)});
            const int value = channel == 0 ? GetRValue(c) : channel == 1 ? GetGValue(c) : GetBValue(c);
            return top ? value * 255 / top : 0;
        };
        auto distance = [&](COLORREF a, COLORREF b) {
            int sum = 0;
            for (int channel = 0; channel < 3; ++channel)
                sum += (hue(a, channel) - hue(b, channel)) * (hue(a, channel) - hue(b, channel));
            return sum;
        };
        int nearest = 0, others = 0;
        for (const COLORREF p : Pixels(label)) {
            const int r = GetRValue(p), g = GetGValue(p), b = GetBValue(p);
            if (std::max({r, g, b}) - std::min({r, g, b}) < 80)
                continue; // the grey face and the faintest edges
            COLORREF best = links[0];
            for (COLORREF link : links)
                if (distance(p, link) < distance(p, best))
                    best = link;
            (best == colour ? nearest : others) += 1;
        }
        return nearest > 0 && nearest > others;
    }

    WindowTestDriver driver{800, 600};
    CWnd parent;
};

} // namespace

TEST_F(HyperlinkLabel, ColoursFollowHoverClickAndLeave)
{
    // The fixed hover red reads at 2.5:1 on the face.
    textCheck.Allow(textcheck::Fault::LowContrast, "Online help");
    CStaticLink label("https://example.org/help");
    Create(label, "Online help");
    EXPECT_EQ(label.m_crCurrent, CStaticLink::kUnvisited);
    EXPECT_TRUE(Shows(label, CStaticLink::kUnvisited));
    const std::vector<COLORREF> first = Pixels(label);

    driver.MoveMouse(label.GetSafeHwnd(), POINT{20, 15});
    EXPECT_TRUE(label.m_bHot);
    EXPECT_TRUE(Shows(label, CStaticLink::kHover));
    EXPECT_FALSE(Shows(label, CStaticLink::kUnvisited));

    driver.Click(label.GetSafeHwnd(), POINT{20, 15});
    EXPECT_EQ(label.m_crCurrent, CStaticLink::kVisited) << "the link opened";
    EXPECT_TRUE(Shows(label, CStaticLink::kVisited));

    // Off the label: blue again within one poll of the timer.
    driver.MoveMouse(parent.GetSafeHwnd(), POINT{280, 100});
    driver.Advance(CStaticLink::kHoverPollMs);
    EXPECT_FALSE(label.m_bHot);
    EXPECT_EQ(label.m_crCurrent, CStaticLink::kUnvisited);
    EXPECT_TRUE(Shows(label, CStaticLink::kUnvisited));
    EXPECT_TRUE(Pixels(label) == first) << "no trace of the earlier colours at the glyphs' edges";

    // Hot again on the next hit.
    driver.MoveMouse(label.GetSafeHwnd(), POINT{30, 15});
    EXPECT_EQ(label.m_crCurrent, CStaticLink::kHover);
}

TEST_F(HyperlinkLabel, ShellFailureBeepsWarnsAndKeepsTheColour)
{
    textCheck.Allow(textcheck::Fault::LowContrast, "Broken"); // the fixed hover red on the face
    SetDocumentOpener("/nonexistent/opener");
    CStaticLink label("https://example.org/none");
    Create(label, "Broken");
    driver.MoveMouse(label.GetSafeHwnd(), POINT{20, 15});
    testing::internal::CaptureStderr();
    driver.Click(label.GetSafeHwnd(), POINT{20, 15});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("*** WARNING: CStaticLink: unable to navigate link https://example.org/none\n"),
              std::string::npos);
    EXPECT_EQ(label.m_crCurrent, CStaticLink::kHover);
}

TEST_F(HyperlinkLabel, LinkComesFromTheWindowTextWhenEmpty)
{
    textCheck.Allow(textcheck::Fault::LowContrast, "from-text"); // the fixed hover red on the face
    CStaticLink label;
    Create(label, "https://example.org/from-text");
    driver.Click(label.GetSafeHwnd(), POINT{20, 15});
    EXPECT_STREQ(static_cast<LPCTSTR>(label.m_target), "https://example.org/from-text");
    EXPECT_EQ(label.m_crCurrent, CStaticLink::kVisited);

    CStaticLink blank;
    ASSERT_TRUE(blank.Create("", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 50, 210, 80), &parent, 0xFFFF));
    testing::internal::CaptureStderr();
    driver.Click(blank.GetSafeHwnd(), POINT{20, 15});
    EXPECT_TRUE(testing::internal::GetCapturedStderr().empty()) << "an empty link does nothing";
    EXPECT_EQ(blank.m_crCurrent, CStaticLink::kHover);

    CLinkTarget empty(nullptr);
    EXPECT_EQ(empty.Open(), nullptr);
}

TEST_F(HyperlinkLabel, LinkComesFromTheStringResourceOfTheControlId)
{
    // String kResourceId: block kResourceId / 16 + 1, position kResourceId % 16.
    constexpr UINT kResourceId = 1300; // a string block no other label here uses
    std::vector<std::string> block(16);
    block[kResourceId % 16] = "https://example.org/from-resource";
    res::ResourceEntry strings;
    strings.type = res::ResourceId::Number(res::kTypeString);
    strings.name = res::ResourceId::Number(static_cast<WORD>(kResourceId / 16 + 1));
    strings.data = res::EncodeStringBlock(block);
    res::ResourceFile file;
    file.entries.push_back(strings);
    static const res::Bytes bytes = res::WriteResourceFile(file);
    ASSERT_TRUE(RegisterBuiltInResources(bytes.data(), bytes.size()));

    textCheck.Allow(textcheck::Fault::LowContrast, "Window text"); // the fixed hover red on the face
    CStaticLink label;
    ASSERT_TRUE(
        label.Create("Window text", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 10, 210, 40), &parent, kResourceId));
    driver.Click(label.GetSafeHwnd(), POINT{20, 15});
    EXPECT_STREQ(static_cast<LPCTSTR>(label.m_target), "https://example.org/from-resource");
    EXPECT_EQ(label.m_crCurrent, CStaticLink::kVisited);
}

TEST_F(HyperlinkLabel, OnlyTextStylesTakeTheLinkColours)
{
    struct Case {
        DWORD style;
        bool linkColours;
    };
    for (const Case c : {Case{SS_LEFT, true}, Case{SS_CENTER, true}, Case{SS_RIGHT, true},
                         Case{SS_BLACKRECT, false}}) {
        CStaticLink label("https://example.org");
        Create(label, "Label", c.style);
        label.SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
        HDC dc = ::GetDC(label.GetSafeHwnd());
        const LRESULT brush = parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                 reinterpret_cast<LPARAM>(label.GetSafeHwnd()));
        const bool took = brush == reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
        EXPECT_EQ(took, c.linkColours) << c.style;
        if (c.linkColours) {
            EXPECT_EQ(::GetTextColor(dc), CStaticLink::kUnvisited);
            EXPECT_NE(label.m_fontLink.GetSafeHandle(), nullptr) << "the font copy is made on first paint";
        } else {
            EXPECT_EQ(label.m_fontLink.GetSafeHandle(), nullptr);
        }
        ::ReleaseDC(label.GetSafeHwnd(), dc);
        label.DestroyWindow();
    }
}

TEST_F(HyperlinkLabel, HandCursorAndSelfDeletingLabel)
{
    CStaticLink label("https://example.org");
    Create(label, "Label");
    const HCURSOR hand = LoadHandCursor();
    const LRESULT answer = label.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(label.GetSafeHwnd()),
                                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(answer != 0, hand != nullptr);
    if (hand) {
        EXPECT_EQ(GetCursor(), hand);
    }

    // Freed with its window (the leak checker of the sanitizer build sees it).
    auto* owned = new CStaticLink("https://example.org", TRUE);
    ASSERT_TRUE(owned->Create("Owned", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(0, 50, 100, 70), &parent, 1202));
    owned->DestroyWindow();
}
