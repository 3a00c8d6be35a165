// The zoom-and-pan page on a small project: Add through the effect
// properties dialog, removal, the gallery's pages, search, tips and double
// click, the parameter rows of every effect (each row writes only its own
// field of a guard-filled block), the rectangle editor's drag, the header's
// menu, and pictures of the page, all under the text check.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Effects/tests/EffectDataFiles.h"
#include "Vidmeld/Panels/SpecialEffectPropertyDlg.h"
#include "Vidmeld/Panels/ZoomNPanDlg.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Panels/tests/PageTestSupport.h"
#include "Vidmeld/Panels/tests/ViewSpy.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Platform/Window/HeadlessRender.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using dialogtests::OutputPng;

// The slider rows of each effect: label, range, offset and the width of the
// field in bytes (1 a byte, 4 an int32 or float).
struct Row {
    std::string label;
    int min, max, offset, width;
};
// What the panel should show for one effect: size is the length in bytes of its parameter block,
// sliders and buttons are the rows in the order the panel lists them. The "Duration" row is left
// out here, since the row test expects it after these for each effect it shows.
struct Effect {
    int size;
    std::vector<Row> sliders;
    std::vector<std::string> buttons;
};

// The six line rows shared by effects 106, 613 and 614 to 623. They are in display order, not
// field order: "Alpha" comes first on the panel but lies at offset 24, behind the four coordinates
// and the width. The block size is not part of it, because those effects differ there (32 or 100
// bytes).
std::vector<Row> Lines()
{
    return {{"Alpha", 0, 100, 24, 4},  {"Line Width", 1, 100, 16, 4}, {"Start X", 0, 100, 0, 4},
            {"Start Y", 0, 100, 4, 4}, {"End X", 0, 100, 8, 4},       {"End Y", 0, 100, 12, 4}};
}

// The table is built once, by the initializer of the static. An id without an entry is a case of
// its own: the row test then expects a 4-byte block and no row but "Duration".
const std::map<int, Effect>& Expected()
{
    static const std::map<int, Effect> table = [] {
        std::map<int, Effect> t;
        // The five fields here are single bytes side by side, so a write of four bytes would
        // spill: "Red" at offset 1 may change byte 1 and must leave bytes 0 and 2 to 23 alone.
        t[0] = {24, {{"Level", 0, 100, 0, 1}, {"Red", 0, 100, 1, 1}, {"Green", 0, 100, 2, 1}, {"Blue", 0, 100, 3, 1},
                     {"Brightness", 0, 100, 4, 1}}, {}};
        // An entry with empty lists still matters: it gives the block its real size of 16 bytes,
        // where an absent id would get 4.
        t[3] = {16, {}, {}};
        t[4] = {12, {{"CircleSize", 1, 20, 0, 4}, {"Cols", 2, 20, 4, 4}, {"Rows", 2, 20, 8, 4}}, {}};
        t[7] = {4, {{"Max Count", 2, 2000, 0, 4}}, {}};
        t[8] = {8, {{"Pen Size", 1, 200, 0, 4}, {"Range", -100, 100, 4, 4}}, {}};
        t[9] = {12, {{"Soft", 1, 200, 0, 4}, {"Brightness", -100, 100, 4, 4}, {"Contrast", -100, 100, 8, 4}}, {}};
        t[10] = {12, {{"Soft", 1, 200, 0, 4}, {"Brightness", 0, 100, 4, 4}, {"Contrast", 0, 100, 8, 4}}, {}};
        t[11] = {4, {{"Level", 1, 100, 0, 4}}, {}};
        t[15] = {16, {{"Size", 1, 20, 0, 4}, {"Speed", -100, 100, 4, 4}}, {"Border", "Vertical"}};
        t[17] = {28, {{"MaxParticles", 100, 500, 24, 4}, {"Particle Width", 1, 20, 16, 4},
                      {"Particle Height", 1, 20, 20, 4}}, {"Particle Image"}};
        t[19] = {8, {}, {"From", "To"}};
        t[46] = {4, {{"Hue", 0, 100, 0, 4}}, {}};
        t[51] = {4, {{"Size", 1, 32, 0, 4}}, {}};
        t[52] = {4, {{"Level", 2, 100, 0, 4}}, {}};
        t[53] = {4, {{"Level", 2, 100, 0, 4}}, {}};
        t[54] = {4, {{"Percent", 1, 100, 0, 4}}, {}};
        t[55] = {4, {{"Level", -100, 0, 0, 4}}, {}};
        t[56] = {4, {{"Level", 0, 100, 0, 4}}, {}};
        // The slider starts at offset 4 in an 8-byte block, so the row test also watches the four
        // bytes before it, not just those behind.
        t[63] = t[64] = {8, {{"Level", 1, 100, 4, 4}}, {}};
        t[66] = t[67] = {8, {{"Level", 100, 400, 4, 4}}, {}};
        t[69] = {12, {{"Length", 1, 100, 0, 4}, {"Offset X", -200, 200, 4, 4}, {"Offset Y", -200, 200, 8, 4}}, {}};
        t[70] = {8, {{"Frequence", 1, 40, 4, 4}, {"Swing", 1, 40, 0, 4}}, {}};
        t[71] = {8, {{"Level", -100, 0, 0, 4}}, {}};
        t[80] = {20, {{"Radius", 2, 100, 12, 4}}, {}};
        t[82] = {4, {{"Percent", 1, 100, 0, 4}}, {}};
        t[83] = {4, {{"Percent", 3, 64, 0, 4}}, {}};
        // Display order and field order differ widely here: the first row writes at offset 20, the
        // third at offset 0. A row tied to its position in the list instead of its offset would
        // fail.
        t[84] = {24, {{"Max Count", 10, 500, 20, 4}, {"Move Speed", 1, 20, 8, 4}, {"Percent", 1, 100, 0, 4},
                      {"Max Radius", 1, 100, 16, 4}, {"Mix Radius", 1, 20, 12, 4}}, {}};
        t[85] = {20, {}, {}};
        t[87] = {20, {{"Max Count", 2, 500, 0, 4}, {"Max Circle", 1, 100, 8, 4}, {"Speed", 1, 40, 12, 4},
                      {"X", 1, 40, 4, 4}, {"XMove", 1, 40, 16, 4}}, {}};
        t[88] = {12, {{"Amplitude", 1, 40, 4, 4}, {"Wave Length", 1, 40, 0, 4}}, {"Phase"}};
        t[89] = {12, {{"Amplitude", 1, 40, 4, 4}, {"Wave Length", 1, 40, 0, 4}}, {}};
        t[90] = {8, {{"Pen Size", 1, 100, 0, 4}, {"Rough", 0, 100, 4, 4}}, {}};
        t[92] = {4, {}, {"Rough"}};
        t[93] = {1, {}, {}};
        t[94] = {8, {{"Angle", 1, 360, 0, 4}}, {"Vertical"}};
        t[95] = {20, {{"Pivot X", 0, 100, 8, 4}, {"Pivot Y", 0, 100, 12, 4}, {"Slope X", 0, 100, 0, 4},
                      {"Slope Y", 0, 100, 4, 4}}, {}};
        t[96] = {8, {{"X", 0, 100, 0, 4}, {"Y", 0, 100, 4, 4}}, {}};
        t[97] = {4, {{"Angle", 0, 360, 0, 4}}, {}};
        t[98] = {4, {{"Level", 2, 100, 0, 4}}, {}};
        t[99] = {12, {{"Zoom", 0, 1000, 0, 4}, {"Center X", 1, 100, 4, 4}, {"Center Y", 1, 100, 8, 4}}, {}};
        t[100] = {8, {{"Level", 1, 100, 4, 4}}, {"Mirror Type"}};
        t[101] = {8, {{"Koeff", 1, 360, 4, 4}, {"Max Radius", 1, 40, 0, 4}}, {}};
        t[102] = t[103] = {12, {{"Amplitude", 1, 40, 4, 4}, {"Wave Length", 1, 40, 0, 4}}, {"Phase"}};
        t[104] = {8, {{"Koeff", 1, 360, 4, 4}, {"Max Radius", 1, 40, 0, 4}}, {}};
        t[105] = {12, {{"Angle", 1, 90, 8, 4}, {"Curvature", 1, 40, 4, 4}, {"SquareSize", 1, 40, 0, 4}}, {}};
        t[106] = {32, Lines(), {}};
        t[601] = {428, {}, {"Font", "Font Color", "Alignment"}};
        t[602] = {4, {{"Level", 3, 20, 0, 4}}, {}};
        t[610] = {28, {{"Percent", 0, 100, 24, 4}}, {}};
        t[612] = {44, {{"Alpha", 0, 100, 12, 4}, {"Left", 0, 100, 28, 4}, {"Top", 0, 100, 32, 4},
                       {"Right", 0, 100, 36, 4}, {"Bottom", 0, 100, 40, 4}}, {}};
        t[613] = {32, Lines(), {}};
        // The rows of Lines() end at byte 28 (offset 24 plus 4), so in these 100-byte blocks the
        // remaining 72 bytes must come through each slider move unchanged.
        for (int id = 614; id <= 623; ++id)
            t[id] = {100, Lines(), {}};
        return t;
    }();
    return table;
}

// The page on the manager of the fixture, under the text check: opened in
// its host, and ended before the host.
class ZoomPanPageFixture : public pagetest::PageFixture {
protected:
    // The manager is set before Create, because the page already uses it while opening. A derived
    // fixture must likewise finish its own preparation, such as effect names or the program
    // folder, before calling this.
    void OpenPage()
    {
        page.m_pProjManager = &manager;
        ASSERT_TRUE(page.Create(IDD_ZOOMNPAN, &host));
        page.MoveWindow(0, 0, 700, 600);
        page.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        page.DestroyWindow();
        PageFixture::TearDown();
    }

    // Declared ahead of the page, so it is constructed first and destroyed after it.
    testfiles::TextCheckScope textCheck;
    CZoomNPanDlg page;
};

// The page with seventeen made-up effects, one more than a gallery page holds, so that there is a
// second page with a single item. The helpers add keys, place a key with a chosen block in the
// panel, and count what reached the file.
class ZoomPanPageTest : public ZoomPanPageFixture {
protected:
    void SetUp() override
    {
        SetUpPage("Zoom", 720, 620);
        // The row test expects this same figure, 120000, as the upper end of the "Duration"
        // slider.
        manager.GetCurrentTimeline()->record.SetCachedLength(120000);
        for (int i = 0; i < 17; ++i) {
            CString name, identifier;
            name.Format("Effect %d", i);
            identifier.Format("id-%02d", i);
            page.m_effectNames.Add(name);
            page.m_effectIdentifiers.Add(identifier);
            // Addition binds tighter than the shift, and the shift tighter than the or, so the
            // terms fall into separate bytes. Red runs from 40 to 232 and blue from 220 down to 60
            // for i from 0 to 16; both stay within a byte, and each thumbnail gets its own colour.
            const Gdiplus::ARGB hue = 0xFF000000u | (40u + 12u * i) << 16 | 120u << 8 | (220u - 10u * i);
            // Names, identifiers and thumbnails are parallel lists: the index is the effect's id,
            // so all three must grow together.
            page.m_effectThumbnails.push_back(effecttest::Thumbnail(100, 80, hue));
        }
        OpenPage();
    }
    std::string SpePath() { return folder.File("Zoom.spe").str(); }
    // Reads the list back from disk, so it shows what was written and not what the manager holds
    // in memory. A list that cannot be loaded counts as 0 keys, the same as an empty one. Keys are
    // summed over the entries.
    size_t KeysOnFile()
    {
        std::vector<ZoomPanItem> list;
        if (!manager.LoadZoomPan(manager.m_zoomPanPath, list))
            return 0;
        size_t keys = 0;
        for (const ZoomPanItem& entry : list)
            keys += entry.keys.size();
        return keys;
    }
    // Adds a key at the given time in milliseconds. The answer is queued before OnAdd because the
    // dialog is modal and OnAdd returns after it has closed. Without a duration text the field
    // keeps what the dialog put there.
    void AddThroughDialog(int64_t at, const char* duration = nullptr)
    {
        manager.m_currentTime = at;
        DialogDriver::Answer& answer = dialogs.AnswerDialog(IDD_SPECIALEFFECTPROPERTY);
        if (duration)
            answer.SetText(IDC_SPE_DURATION, duration);
        answer.Press(IDOK);
        page.OnAdd();
    }
    // A key of the effect with the given block on the current track, shown
    // in the panel.
    void ShowRowsOf(int id, std::vector<uint8_t> block)
    {
        // Earlier entries go first, so that the new one is at index 0, where ShownBlock looks for
        // it.
        manager.m_zoomPans.clear();
        TrackItem* track = manager.GetCurrentTrack();
        track->record.SetZoomPanLink("");
        ZoomPanItem entry;
        entry.record.SetLink("link-1");
        ZoomPanKeyItem key;
        key.record.SetEffectId(id);
        key.record.SetDuration(5000);
        // The size must be taken before the next line moves the block away; afterwards the
        // vector's length could no longer be relied on.
        key.record.SetParamSize(static_cast<int32_t>(block.size()));
        key.params = std::make_shared<std::vector<uint8_t>>(std::move(block));
        entry.keys.push_back(key);
        manager.m_zoomPans.push_back(entry);
        // The track finds its entry by this text, so it has to equal the link set in the entry's
        // record above.
        track->record.SetZoomPanLink("link-1");
        manager.m_currentZoomPanKey = 0;
        // Item kind 6 makes the page show the rows of the current key, so the entry, the link and
        // the key index must be in place by now. Kind 5 leaves the gallery up, as the gallery test
        // checks.
        page.SendMessage(kMsgTrackItemOpened, 6, 0);
    }
    // Gives the live bytes of the first key, not a copy: a caller who wants to compare before and
    // after must copy them first. The first entry must have a key with a block.
    std::vector<uint8_t>& ShownBlock() { return *manager.m_zoomPans[0].keys[0].params; }
};

TEST_F(ZoomPanPageTest, FirstAddCreatesTheLinkedEntryAndWritesTheList)
{
    // Cancel is tried first, while there is neither an entry nor a file, so that anything left
    // behind would show.
    dialogs.AnswerDialog(IDD_SPECIALEFFECTPROPERTY).Press(IDCANCEL);
    page.OnAdd();
    EXPECT_TRUE(manager.m_zoomPans.empty()) << "Cancel changes nothing";
    EXPECT_FALSE(std::filesystem::exists(SpePath()));

    AddThroughDialog(2500);
    ASSERT_EQ(manager.m_zoomPans.size(), 1u);
    const CString link = manager.m_zoomPans[0].record.Link();
    EXPECT_EQ(link.GetLength(), 36);
    EXPECT_EQ(manager.GetCurrentTrack()->record.ZoomPanLink(), link);
    EXPECT_EQ(manager.GetCurrentZoomPanIndex(), 0);
    EXPECT_EQ(KeysOnFile(), 1u);
    ASSERT_EQ(page.RowCount(), 1);
    // The second column is the key's time in seconds with two decimals: 2500 milliseconds read
    // "2.50".
    EXPECT_EQ(page.RowText(0, 1), "2.50");
    EXPECT_EQ(page.RowText(0, 0), "SpecialEffect");

    // Added second but earlier in time, so it has to go in front of the key at 2500.
    AddThroughDialog(1000);
    EXPECT_EQ(page.RowText(0, 1), "1.00") << "rows follow the keys' order";
    EXPECT_EQ(KeysOnFile(), 2u);

    // A gallery add gets its row at the key's index.
    manager.m_currentTime = 1500;
    // 1500 lies between the keys at 1000 and 2500, so the new row is expected at index 1. It is
    // also left selected, which the removal below depends on.
    page.AddEffect(4, "id-04");
    ASSERT_EQ(page.RowCount(), 3);
    EXPECT_EQ(page.RowText(1, 1), "1.50");
    EXPECT_EQ(page.SelectedRow(), 1);
    EXPECT_EQ(KeysOnFile(), 3u);

    page.RemoveSelected();
    EXPECT_EQ(manager.m_zoomPans[0].keys.size(), 2u);
    EXPECT_EQ(page.RowCount(), 2);
    EXPECT_EQ(KeysOnFile(), 2u);
    // The removal leaves no row selected, so a second one has to answer with a message. The answer
    // is queued before the call that raises the box, and the text is read through the returned
    // pointer afterwards.
    auto box = panetest::AnswerMessageBox(dialogs);
    page.RemoveSelected();
    EXPECT_EQ(*box, "Please select an item.");

    page.RemoveAll();
    EXPECT_EQ(page.RowCount(), 0);
    EXPECT_EQ(KeysOnFile(), 0u);
}

TEST(ZoomPanKeyData, OnlyTypeZeroReleasesTheBlock)
{
    ZoomPanKeyItem key;
    key.params = std::make_shared<std::vector<uint8_t>>(8, 7);
    key.record.SetParamSize(8);
    // The type that keeps the block is tried first, since after a release there would be nothing
    // left to compare. A release must clear the pointer and the recorded size together, or the
    // size would speak of bytes that are gone.
    FreeKeyData(3, key);
    ASSERT_TRUE(key.params);
    EXPECT_EQ(key.record.ParamSize(), 8);
    FreeKeyData(0, key);
    EXPECT_FALSE(key.params);
    EXPECT_EQ(key.record.ParamSize(), 0);
}

TEST_F(ZoomPanPageTest, PropertiesDialogDefaultsDurationAndRangeChecks)
{
    ZoomPanKeyItem key;
    CSpecialEffectPropertyDlg dialog;
    // The dialog works on the key through this pointer. The key is fresh and has no block, so the
    // 8 bytes found after OK were made by the dialog.
    dialog.m_pKey = &key;
    dialogs.AnswerDialog(IDD_SPECIALEFFECTPROPERTY).Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(key.name, "SpecialEffect");
    const RECT frame = key.record.FrameRect();
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(frame.right, 100);
    EXPECT_EQ(frame.bottom, 100);
    EXPECT_EQ(key.record.Duration(), 3000);
    ASSERT_TRUE(key.params);
    ASSERT_EQ(key.params->size(), 8u);
    EXPECT_EQ(key.record.ParamSize(), 8);

    // Through the page: a new step starts at rate 100 and tilt 0, and
    // Properties shows them back.
    manager.m_currentTime = 0;
    dialogs.AnswerDialog(IDD_SPECIALEFFECTPROPERTY).SetText(IDC_SPE_DURATION, "2.5").Press(IDOK);
    page.OnAdd();
    // A reference into the vector of keys: it stays good because no key is added or removed in the
    // rest of the test.
    ZoomPanKeyItem& added = manager.m_zoomPans.at(0).keys.at(0);
    EXPECT_EQ(added.record.Duration(), 2500);
    // Both start at values other than the expected ones, so the checks cannot pass on the starting
    // values. The block holds an int32 rate at byte 0 and a float tilt at byte 4, copied out
    // because a byte vector may not be read through other types.
    int32_t rate = -1;
    float tilt = -1;
    std::memcpy(&rate, added.params->data(), 4);
    std::memcpy(&tilt, added.params->data() + 4, 4);
    EXPECT_EQ(rate, 100);
    EXPECT_EQ(tilt, 0.0f);

    page.SelectRow(0);
    const ZoomPanKeyItem before = added;
    bool stayedOpen = false;
    auto box = panetest::AnswerMessageBox(dialogs);
    // The steps run in the order given. The duration is read first, then a width of 0 makes OK
    // fail, so the dialog must still be visible at the next step; the final Cancel is what ends
    // it.
    dialogs.AnswerDialog(IDD_SPECIALEFFECTPROPERTY)
        .Do([&](HWND window) {
            char text[32] = {};
            ::GetDlgItemTextA(window, IDC_SPE_DURATION, text, sizeof text);
            EXPECT_STREQ(text, "2.5");
        })
        .SetText(IDC_SPE_WIDTH, "0")
        .Press(IDOK)
        .Do([&](HWND window) { stayedOpen = ::IsWindowVisible(window); })
        .Press(IDCANCEL);
    page.OnProperties();
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(box->empty()) << "the range message";
    EXPECT_TRUE(added.record == before.record) << "the key is unchanged";
    EXPECT_EQ(*added.params, *before.params);
}

TEST_F(ZoomPanPageTest, PropertiesDialogRefusesNumbersTheKeyCannotHold)
{
    textCheck.AllowCut("99999999999"); // past its narrow field, which scrolls as edits do
    struct Case {
        int control; // of the dialog, or of its rate-and-tilt panel
        const char* text;
        const char* refusal; // the range message, null when taken
        // Milliseconds, while the dialog takes seconds: "2.3" becomes 2300. The last three fields
        // are read for accepted texts alone; in refused cases they are zero and mean nothing.
        int64_t duration;
        int32_t rate;
        float tilt;
    };
    // The bound itself is accepted: "1e12" seconds gives 1000000000000000 milliseconds, while
    // "1e300", infinity and not-a-number are refused. A text with no number in it, such as "abc",
    // counts as 0 and is not refused.
    const char* const seconds = "Please enter a number between 0 and 1000000000000.";
    const Case cases[] = {
        {IDC_SPE_DURATION, "2.3", nullptr, 2300, 100, 0.0f},
        {IDC_SPE_DURATION, "abc", nullptr, 0, 100, 0.0f},
        {IDC_SPE_DURATION, "1e12", nullptr, 1000000000000000, 100, 0.0f},
        {IDC_SPE_DURATION, "1e300", seconds, 0, 0, 0.0f},
        {IDC_SPE_DURATION, "-1", seconds, 0, 0, 0.0f},
        {IDC_SPE_DURATION, "inf", seconds, 0, 0, 0.0f},
        {IDC_SPE_DURATION, "nan", seconds, 0, 0, 0.0f},
        {IDC_ZNP_RATE, "-7", nullptr, 3000, -7, 0.0f},
        {IDC_ZNP_RATE, "x", nullptr, 3000, 0, 0.0f},
        {IDC_ZNP_RATE, "99999999999", "Please enter an integer between -2147483648 and 2147483647.", 0, 0, 0.0f},
        {IDC_ZNP_TILT, "12.5", nullptr, 3000, 100, 12.5f},
        {IDC_ZNP_TILT, "1e39", "Please enter a number between -3.40282346638529e+38 and 3.40282346638529e+38.", 0, 0,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZoomPanKeyItem key;
        // The key starts with a rate of 100 and a tilt of 0. Cases that type a duration expect
        // exactly these back, which shows that OK keeps the fields not touched.
        key.params = std::make_shared<std::vector<uint8_t>>(8, 0);
        const int32_t startRate = 100;
        std::memcpy(key.params->data(), &startRate, 4);
        key.record.SetParamSize(8);
        const ZoomPanKeyItem before = key;
        CSpecialEffectPropertyDlg dialog;
        dialog.m_pKey = &key;
        std::shared_ptr<std::string> box;
        bool stayedOpen = false;
        // Kept by reference, so that the steps added below join the same answer. The typing is
        // done inside the callback because the dialog and its inner panel have no windows until
        // DoModal runs.
        auto& answer = dialogs.AnswerDialog(IDD_SPECIALEFFECTPROPERTY).Do([&](HWND window) {
            // Rate and tilt sit on the inner panel. SetDlgItemText looks among the direct children
            // of the window it is given, so the panel's own handle is needed for them.
            const bool panel = c.control == IDC_ZNP_RATE || c.control == IDC_ZNP_TILT;
            ASSERT_TRUE(!panel || dialog.m_pTypePanel);
            ::SetDlgItemTextA(panel ? dialog.m_pTypePanel->GetSafeHwnd() : window, c.control, c.text);
        });
        // A refused text needs two things queued before DoModal: an answer for the message box,
        // and a Cancel after the failed OK, without which the dialog would stay open and DoModal
        // would not return.
        if (c.refusal) {
            box = panetest::AnswerMessageBox(dialogs);
            answer.Press(IDOK).Do([&](HWND window) { stayedOpen = ::IsWindowVisible(window); }).Press(IDCANCEL);
        } else {
            answer.Press(IDOK);
        }
        EXPECT_EQ(dialog.DoModal(), c.refusal ? IDCANCEL : IDOK);
        if (c.refusal) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(*box, c.refusal);
            EXPECT_TRUE(key.record == before.record) << "the key is unchanged";
            continue;
        }
        int32_t rate = -1;
        float tilt = -1;
        std::memcpy(&rate, key.params->data(), 4);
        std::memcpy(&tilt, key.params->data() + 4, 4);
        EXPECT_EQ(key.record.Duration(), c.duration);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(tilt, c.tilt);
    }
}

TEST_F(ZoomPanPageTest, GalleryPagesSearchTipsAndDoubleClick)
{
    CSelectEffectDlg& gallery = page.m_gallery;
    ASSERT_TRUE(gallery.IsWindowVisible());
    EXPECT_EQ(gallery.m_nCount, 17);
    // 17 items at 16 to a page give pages 0 and 1. Argument 3 goes to the last page, and argument
    // 2, the step forward, must stay there instead of running past the end.
    gallery.GoToPage(3);
    EXPECT_EQ(gallery.m_nPage, 1);
    EXPECT_EQ(gallery.m_nFirst, 16) << "the last page holds one item";
    gallery.GoToPage(2);
    EXPECT_EQ(gallery.m_nPage, 1);
    driver.Pump();
    driver.SavePng(page.GetSafeHwnd(), OutputPng("zoom-pan-gallery-last.png"));
    textCheck.ExpectShown("Effect 16");

    // The gallery is on page 1 here, so the first search has to turn back to page 0 and the second
    // forward again. The second text is in lower case, so the match must ignore case.
    for (auto [text, page0] : {std::pair{"Effect 15", 0}, std::pair{"effect 16", 1}}) {
        dialogs.AnswerDialog(IDD_SEARCHPARAM).SetText(IDC_SEARCH_TEXT, text).Press(IDOK);
        driver.Click(gallery.GetSafeHwnd(), gallery.m_rcSearch.CenterPoint());
        driver.Pump();
        EXPECT_EQ(gallery.m_nPage, page0) << text;
    }
    EXPECT_EQ(gallery.m_nSelected, 16);

    // A tip for 2 seconds on the first page button.
    driver.MoveMouse(gallery.GetSafeHwnd(), gallery.m_rcPageButtons[0].CenterPoint());
    driver.Pump();
    EXPECT_TRUE(app.m_dlgHelpTip.IsWindowVisible());
    EXPECT_EQ(gallery.m_nHoverTimer, 200);
    // 1900 and then 200 more milliseconds lie on either side of the 2 seconds: the tip must still
    // be there at 1900 and gone at 2100.
    driver.Advance(1900);
    EXPECT_TRUE(app.m_dlgHelpTip.IsWindowVisible());
    driver.Advance(200);
    EXPECT_FALSE(app.m_dlgHelpTip.IsWindowVisible());

    // A double click on item 16 adds it; on an empty cell nothing.
    const CPoint first(static_cast<int>(gallery.m_cells[0].X) + 5, static_cast<int>(gallery.m_cells[0].Y) + 5);
    // The search left the gallery on page 1, where cell 0 holds item 16. The 5 pixels move the
    // point off the cell's border into it.
    driver.Click(gallery.GetSafeHwnd(), first);
    driver.DoubleClick(gallery.GetSafeHwnd(), first);
    driver.Pump();
    ASSERT_EQ(manager.m_zoomPans.size(), 1u);
    ASSERT_EQ(manager.m_zoomPans[0].keys.size(), 1u);
    EXPECT_EQ(manager.m_zoomPans[0].keys[0].record.EffectId(), 16);
    EXPECT_EQ(manager.m_zoomPans[0].keys[0].record.EffectName(), "id-16");
    // Cell 5 on this page would be item 16 + 5 = 21, past the 17 there are, so the cell is empty.
    const CPoint empty(static_cast<int>(gallery.m_cells[5].X) + 5, static_cast<int>(gallery.m_cells[5].Y) + 5);
    driver.Click(gallery.GetSafeHwnd(), empty);
    driver.DoubleClick(gallery.GetSafeHwnd(), empty);
    driver.Pump();
    EXPECT_EQ(manager.m_zoomPans[0].keys.size(), 1u);

    page.SendMessage(kMsgTrackItemOpened, 5, 0);
    EXPECT_TRUE(gallery.IsWindowVisible()) << "another item kind keeps the gallery";
}

TEST(ZoomPanGallery, PageButtonsShowTheirShapeBarsAndTheHoveredOne)
{
    // No window is created: the drawing needs just the button rectangles and the last mouse point,
    // both set by hand. The buttons are 20 pixels square and 30 apart, the last ending at y 120,
    // inside the 130 rows of the bitmap.
    CSelectEffectDlg gallery;
    for (int i = 0; i < 4; ++i)
        gallery.m_rcPageButtons[i] = CRect(10, 10 + 30 * i, 30, 30 + 30 * i);
    gallery.m_ptLast = gallery.m_rcPageButtons[2].CenterPoint();
    BITMAPINFO info{};
    // The negative height makes the rows run from the top down, so a pixel is found at y * 40 + x.
    // At 32 bits a pixel the rows need no padding.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -130, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc.GetSafeHdc(), section);
    gallery.DrawPageButtons(&dc);
    // The mask drops the top byte, which carries no colour in this format.
    auto at = [&](CPoint p) { return static_cast<const uint32_t*>(bits)[p.y * 40 + p.x] & 0xFFFFFFu; };
    constexpr uint32_t light = 0xF6F6F6, hot = 0xC8C8C8, ground = 0;
    // The corner opposite a triangle's base shows only a bar: the top row of
    // the upward first and previous, the bottom row of the downward next
    // and last.
    struct Case {
        int button;
        uint32_t centre, barCorner;
    };
    for (const Case& c :
         {Case{0, light, light}, Case{1, light, ground}, Case{2, hot, ground}, Case{3, light, light}}) {
        const CRect& b = gallery.m_rcPageButtons[c.button];
        // The bottom of a rectangle lies outside it, so the lowest row is bottom - 1: for button
        // 3, which spans 100 to 120, that is row 119. Buttons 0 and 3 show a bar there; 1 and 2
        // must show the ground.
        const CPoint corner(b.left + 4, c.button < 2 ? b.top : b.bottom - 1);
        EXPECT_EQ(at(b.CenterPoint()), c.centre) << c.button;
        EXPECT_EQ(at(corner), c.barCorner) << c.button;
    }
    // The old bitmap is selected back first, because a bitmap cannot be deleted while a device
    // context holds it.
    SelectObject(dc.GetSafeHdc(), old);
    DeleteObject(section);
}

TEST_F(ZoomPanPageTest, EveryRowWritesOnlyItsOwnField)
{
    // Runs over ids 0 to 106 and 601 to 623, and takes 700 as one beyond them. Ids in those ranges
    // that the table lacks are tested too, against a panel without rows of their own.
    for (int id = 0; id <= 700; ++id) {
        if (id > 106 && id < 601)
            continue;
        if (id > 623 && id != 700)
            continue;
        const auto found = Expected().find(id);
        const Effect effect = found != Expected().end() ? found->second : Effect{4, {}, {}};
        std::vector<uint8_t> block(static_cast<size_t>(effect.size), 0xA5);
        ShowRowsOf(id, block);
        const CImageEffectConfigDlg& panel = page.m_panel;
        // One more than the table lists, for "Duration". This and the next check stop the test on
        // a mismatch, since the loops below index the panel's lists by the table's sizes.
        ASSERT_EQ(panel.m_sliders.size(), effect.sliders.size() + 1) << "effect " << id;
        ASSERT_EQ(panel.m_buttons.size(), effect.buttons.size()) << "effect " << id;
        for (size_t b = 0; b < effect.buttons.size(); ++b)
            EXPECT_EQ(std::string(panel.m_buttons[b].label), effect.buttons[b]) << "effect " << id;
        for (size_t r = 0; r < effect.sliders.size(); ++r) {
            const Row& row = effect.sliders[r];
            const auto& shown = panel.m_sliders[r];
            EXPECT_EQ(std::string(shown.label), row.label) << "effect " << id;
            HWND slider = shown.control->GetSafeHwnd();
            EXPECT_EQ(static_cast<int>(::SendMessageA(slider, TBM_GETRANGEMIN, 0, 0)), row.min) << id << row.label;
            EXPECT_EQ(static_cast<int>(::SendMessageA(slider, TBM_GETRANGEMAX, 0, 0)), row.max) << id << row.label;
            // Both ends of the range are sent, since a write that is too wide may leave its
            // neighbours alone for one value and change them for another.
            for (int position : {row.min, row.max}) {
                // A copy on purpose: ShownBlock gives the live block, and a reference would change
                // along with it and compare equal to itself.
                const std::vector<uint8_t> before = ShownBlock();
                page.m_panel.SendMessage(WM_BITSLIDER_MOVED, shown.id, position);
                const std::vector<uint8_t>& after = ShownBlock();
                for (size_t i = 0; i < after.size(); ++i) {
                    // For "Curvature" of effect 105, with offset 4 and width 4, the own bytes are
                    // 4 to 7; bytes 0 to 3 and 8 to 11 must stay as they were.
                    const bool own = static_cast<int>(i) >= row.offset && static_cast<int>(i) < row.offset + row.width;
                    if (!own) {
                        EXPECT_EQ(after[i], before[i]) << "effect " << id << " row " << row.label << " byte " << i;
                    }
                }
            }
        }
        const auto& duration = panel.m_sliders.back();
        EXPECT_EQ(std::string(duration.label), "Duration");
        HWND slider = duration.control->GetSafeHwnd();
        EXPECT_EQ(static_cast<int>(::SendMessageA(slider, TBM_GETRANGEMIN, 0, 0)), 5000);
        EXPECT_EQ(static_cast<int>(::SendMessageA(slider, TBM_GETRANGEMAX, 0, 0)), 120000);
    }
    // An 8-byte zoom step of type 0 shows only "Duration" and keeps its bytes.
    ShowRowsOf(0, {100, 0, 0, 0, 0, 0, 0, 0});
    // The loop has shown the same id with 24 bytes and got five more rows, so the rows depend on
    // the block's size as well as on the id.
    EXPECT_EQ(page.m_panel.m_sliders.size(), 1u);
    EXPECT_EQ(ShownBlock()[0], 100);
}

TEST_F(ZoomPanPageTest, EffectsSixtySixAndSixtySevenResetAtEachShowingAndTheDurationMoves)
{
    for (int id : {66, 67}) {
        // Filled with 0x11 the level would read 286331153, so the 200 expected next can come only
        // from the showing itself.
        ShowRowsOf(id, std::vector<uint8_t>(8, 0x11));
        int32_t level = 0;
        std::memcpy(&level, ShownBlock().data() + 4, 4);
        EXPECT_EQ(level, 200);
        page.m_panel.SendMessage(WM_BITSLIDER_MOVED, page.m_panel.m_sliders[0].id, 350);
        std::memcpy(&level, ShownBlock().data() + 4, 4);
        EXPECT_EQ(level, 350);
        // Opening the same key once more must undo the 350 just set.
        page.SendMessage(kMsgTrackItemOpened, 6, 0);
        std::memcpy(&level, ShownBlock().data() + 4, 4);
        EXPECT_EQ(level, 200) << id;
    }
    // Unlike the other rows, the last one writes to the key's record and not into the block.
    page.m_panel.SendMessage(WM_BITSLIDER_MOVED, page.m_panel.m_sliders.back().id, 7000);
    EXPECT_EQ(manager.m_zoomPans[0].keys[0].record.Duration(), 7000);
    EXPECT_FALSE(page.m_gallery.IsWindowVisible());
    driver.Pump();
    driver.SavePng(page.GetSafeHwnd(), OutputPng("zoom-pan-page.png"));
    page.m_panel.SendMessage(WM_COMMAND, IDC_PANEL_RETURN, 0);
    EXPECT_TRUE(page.m_gallery.IsWindowVisible());
}

// A picture shown in 400 x 200 pixels at (40, 40): a key's rectangle is in
// percent of the picture, 4 page pixels across and 2 down per percent.
TEST_F(ZoomPanPageTest, DraggingTheFrameMovesAndResizesTheKeysRectangle)
{
    // The editor writes to the selected key, so there has to be one before a frame can be dragged.
    AddThroughDialog(1000);
    page.SelectRow(0);
    page.m_gallery.ShowWindow(SW_HIDE);
    ViewSpy view;
    // The window must exist before AddView, which is given its handle.
    ASSERT_TRUE(view.Create(IDD_PICKCOLOR, nullptr));
    manager.AddView(view.GetSafeHwnd());
    auto picture = std::make_shared<Gdiplus::Bitmap>(320, 160, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(picture.get());
        Gdiplus::SolidBrush blue(Gdiplus::Color(255, 40, 80, 160));
        graphics.FillRectangle(&blue, 0, 0, 320, 160);
    }
    const CRect placement(40, 40, 440, 240);
    // In percent this frame is 10, 10, 60, 80: (80 - 40) / 4, (60 - 40) / 2, (280 - 40) / 4 and
    // (200 - 40) / 2.
    page.SetZoomPicture(picture, placement, CRect(80, 60, 280, 200));
    driver.Pump();
    const auto frameOnFile = [&] {
        std::vector<ZoomPanItem> list;
        EXPECT_TRUE(manager.LoadZoomPan(manager.m_zoomPanPath, list));
        // An empty list gives a zero rectangle, so a missing key fails the comparison instead of
        // reading past the end.
        return list.empty() || list[0].keys.empty() ? RECT{} : list[0].keys[0].record.FrameRect();
    };
    const auto expectFrame = [&](RECT frame, RECT expected, const char* what) {
        EXPECT_EQ(frame.left, expected.left) << what;
        EXPECT_EQ(frame.top, expected.top) << what;
        EXPECT_EQ(frame.right, expected.right) << what;
        EXPECT_EQ(frame.bottom, expected.bottom) << what;
    };

    // The cursor over a handle, inside the frame and elsewhere.
    for (auto [point, state] : {std::pair{CPoint(180, 60), 2}, std::pair{CPoint(80, 60), 1},
                                std::pair{CPoint(280, 130), 4}, std::pair{CPoint(280, 60), 3},
                                std::pair{CPoint(180, 120), 5}, std::pair{CPoint(500, 350), 6}}) {
        // The frame's middle is (180, 130). The points are, in turn, the middle of the top edge,
        // the top left corner, the middle of the right edge, the top right corner, a point inside,
        // and one well outside.
        driver.MoveMouse(page.GetSafeHwnd(), point);
        EXPECT_EQ(page.m_nCursorState, state) << point.x << "," << point.y;
    }

    // The bottom right handle resizes.
    const int before = view.commits;
    // The handle is grabbed a pixel off the corner at (280, 200). The distance moved counts, not
    // the end point: 40 across and 20 down give (320, 220), which is 70 and 90 percent.
    driver.Drag(page.GetSafeHwnd(), CPoint(281, 201), CPoint(321, 221));
    driver.Pump();
    EXPECT_EQ(page.m_rcZoom, CRect(80, 60, 320, 220));
    expectFrame(manager.m_zoomPans[0].keys[0].record.FrameRect(), {10, 10, 70, 90}, "resized");
    expectFrame(frameOnFile(), {10, 10, 70, 90}, "resized, on file");
    EXPECT_GT(view.commits, before) << "the views follow";
    EXPECT_EQ(page.m_bDragging, 0);

    // Inside, away from the handles, the frame moves whole.
    driver.Drag(page.GetSafeHwnd(), CPoint(150, 150), CPoint(170, 160));
    driver.Pump();
    // All four sides move by 20 across and 10 down, which is 5 percent each way.
    EXPECT_EQ(page.m_rcZoom, CRect(100, 70, 340, 230));
    expectFrame(frameOnFile(), {15, 15, 75, 95}, "moved");

    // The top edge dragged past the bottom gives a proper rectangle, and a
    // frame beyond the picture is held to it.
    driver.Drag(page.GetSafeHwnd(), CPoint(221, 71), CPoint(221, 251));
    driver.Pump();
    // The top goes down by 180 to 250, past the bottom at 230, so the two change places. On the
    // page the frame may reach beyond the picture, but the key's value is limited: 250 would be
    // 105 percent and is stored as 100.
    EXPECT_EQ(page.m_rcZoom, CRect(100, 230, 340, 250));
    expectFrame(frameOnFile(), {15, 95, 75, 100}, "turned over");
    driver.Drag(page.GetSafeHwnd(), CPoint(341, 251), CPoint(600, 400));
    driver.Pump();
    // The right side would land at 599, about 140 percent, and the bottom at 399, about 180; both
    // are stored as 100, while left and top keep 15 and 95.
    expectFrame(frameOnFile(), {15, 95, 100, 100}, "held to the picture");

    // Drawn in red over the picture, with the handles.
    page.SetZoomPicture(picture, placement, CRect(80, 60, 280, 200));
    driver.Pump();
    WindowPicture shown;
    ASSERT_TRUE(RenderWindow(page.GetSafeHwnd(), &shown));
    // The rendered window is read by screen position, so the page's coordinates are converted
    // first.
    const auto shownAt = [&](int x, int y) {
        CPoint at(x, y);
        page.ClientToScreen(&at);
        return shown.PixelAtScreen(at);
    };
    // This point is on the left edge between the corner at y 60 and the middle handle at y 130, so
    // it meets the line and not a handle.
    EXPECT_EQ(shownAt(80, 100), RGB(255, 0, 0)) << "the frame";
    EXPECT_EQ(shownAt(180, 130), RGB(40, 80, 160)) << "the picture";
    driver.SavePng(page.GetSafeHwnd(), OutputPng("zoom-pan-frame.png"));

    // Without a picture the editor does nothing.
    page.SetZoomPicture(nullptr, CRect(), CRect(80, 60, 280, 200));
    driver.Drag(page.GetSafeHwnd(), CPoint(281, 201), CPoint(321, 221));
    EXPECT_EQ(page.m_rcZoom, CRect(80, 60, 280, 200));
    view.DestroyWindow();
}

TEST_F(ZoomPanPageTest, TheHeaderOpensTheEffectMenu)
{
    // The dialog's answer and the menu choice are both queued before the click, because the click
    // opens the menu and the choice opens the dialog before control comes back.
    dialogs.AnswerDialog(IDD_SPECIALEFFECTPROPERTY).SetText(IDC_SPE_NAME, "From the menu").Press(IDOK);
    driver.ChooseMenuItem(ID_EFFECTMAN_ADD);
    driver.Click(page.GetSafeHwnd(), page.m_rcHeader.CenterPoint());
    driver.Pump();
    // Zero misses means the menu did open and held the chosen command.
    EXPECT_EQ(driver.MenuMisses(), 0);
    ASSERT_EQ(page.RowCount(), 1);
    EXPECT_EQ(page.RowText(0, 0), "From the menu");

    // With no row selected, Delete must give the message and leave the row in place.
    page.SelectRow(-1);
    auto box = panetest::AnswerMessageBox(dialogs);
    driver.ChooseMenuItem(ID_EFFECTMAN_DEL);
    driver.Click(page.GetSafeHwnd(), page.m_rcHeader.CenterPoint());
    driver.Pump();
    EXPECT_EQ(*box, "Please select an item.");
    EXPECT_EQ(page.RowCount(), 1);

    page.SelectRow(0);
    driver.ChooseMenuItem(ID_EFFECTMAN_DEL);
    driver.Click(page.GetSafeHwnd(), page.m_rcHeader.CenterPoint());
    driver.Pump();
    EXPECT_EQ(page.RowCount(), 0);
    EXPECT_EQ(KeysOnFile(), 0u);
}

TEST_F(ZoomPanPageTest, AFailedListWriteIsReportedAndKeepsTheOldFile)
{
    AddThroughDialog(1000);
    const testfiles::Bytes old = testfiles::ReadBytes(CString(SpePath().c_str()));
    ASSERT_FALSE(old.empty());
    auto box = panetest::AnswerMessageBox(dialogs);
    // The child may write files no longer than the old list. A second key makes the list longer,
    // so the write fails. Only a number comes back from the child, so the message and the file are
    // checked inside it.
    const int result = testfiles::RunInChild(
        [&] {
            manager.m_currentTime = 2000;
            page.AddEffect(4, "id-04");
            if (box->empty())
                return 2;
            return testfiles::ReadBytes(CString(SpePath().c_str())) == old ? 0 : 3;
        },
        old.size(), 30);
    EXPECT_EQ(result, 0) << "2: no message, 3: the old file changed";
}

// The gallery as the program builds it: the page on a project manager with
// the application's services, whose effect manager reads the installed
// table and pictures (copied from the program folder) as the page opens.
class ZoomPanInstalledGalleryTest : public ZoomPanPageFixture {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        SetUpPage("Zoom", 720, 620);
        const fs::path program = folder.Path() / "program";
        // The copies go into the test's own folder. The directories are made first, because a
        // recursive copy does not create missing parents of its target.
        for (const char* part : {"Datas/Effects", "Datas/Tips"}) {
            fs::create_directories(program / part);
            fs::copy(fs::path(VM_PROGRAM_DIR) / part, program / part, fs::copy_options::recursive);
        }
        // Must be set before the page opens, since that is when the table and pictures are read
        // from this folder.
        app.m_strProgramFolder = CString(program.string());
        OpenPage();
    }
};

TEST_F(ZoomPanInstalledGalleryTest, EveryEffectShowsItsNameAndPictureAndADoubleClickAddsIt)
{
    CSelectEffectDlg& gallery = page.m_gallery;
    ASSERT_EQ(gallery.m_nCount, kVideoEffectCount);
    ASSERT_EQ(page.m_effectIdentifiers.GetSize(), kVideoEffectCount);
    ASSERT_EQ(page.m_effectThumbnails.size(), static_cast<size_t>(kVideoEffectCount));
    for (int id = 0; id < kVideoEffectCount; ++id) {
        const std::string name(page.m_effectNames[id]);
        EXPECT_FALSE(name.empty()) << id;
        const auto& picture = page.m_effectThumbnails[static_cast<size_t>(id)];
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(picture->GetWidth(), 100u) << name;
        EXPECT_EQ(picture->GetHeight(), 80u) << name;
    }
    EXPECT_EQ(page.m_effectNames[0], "Warm light");
    EXPECT_EQ(page.m_effectNames[106], "Border");
    driver.Pump();
    driver.SavePng(page.GetSafeHwnd(), OutputPng("zoom-pan-gallery-installed.png"));
    // The gallery is still on its first page, so the names with ids below the page size are the
    // ones on screen.
    for (int id = 0; id < gallery.PageSize(); ++id)
        textCheck.ExpectShown(std::string(page.m_effectNames[id]));
    gallery.GoToPage(3);
    driver.Pump();
    driver.SavePng(page.GetSafeHwnd(), OutputPng("zoom-pan-gallery-installed-last.png"));
    textCheck.ExpectShown("Border");

    // The last effect, double-clicked, becomes a key under its identifier.
    const CPoint cell(static_cast<int>(gallery.m_cells[106 % gallery.PageSize()].X) + 5,
                      static_cast<int>(gallery.m_cells[106 % gallery.PageSize()].Y) + 5);
    // The remainder gives the cell on the last page: with 16 cells a page, effect 106 is cell 10,
    // as that page begins at 96.
    driver.Click(gallery.GetSafeHwnd(), cell);
    driver.DoubleClick(gallery.GetSafeHwnd(), cell);
    driver.Pump();
    ASSERT_EQ(manager.m_zoomPans.size(), 1u);
    ASSERT_EQ(manager.m_zoomPans[0].keys.size(), 1u);
    EXPECT_EQ(manager.m_zoomPans[0].keys[0].record.EffectId(), 106);
    EXPECT_EQ(manager.m_zoomPans[0].keys[0].record.EffectName(), page.m_effectIdentifiers[106].str());
}

} // namespace
