// The "Edit" class: typing and its notifications, selection by keys and
// mouse, UTF-8 characters kept whole, the clipboard, undo, the limit, the
// character filters and the lines of multi-line edits.
#include "WindowTestSupport.h"

#include "Platform/Window/BasicControls.h"
#include "Platform/Window/ListControls.h"
#include "Platform/Kernel/WinStream.h"
#include "tests/support/TextCheck.h"

#include <cstring>

namespace {

// Drives a live "Edit" window with simulated keys and mouse and with direct messages, then checks
// its text, its selection and the notifications its parent received. Edit() creates the control
// under the parent made in SetUp, focuses it and empties the message log last, so Codes() and
// CountCode() start from a clean log. Selection() and ClipboardText() read results back through
// the same messages and clipboard calls a program would use. Text positions are byte offsets: a
// line break takes two and a UTF-8 character may take several.
class EditTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        // The caret test computes screen points as 50 plus the edit's own offset of 10, so moving
        // this parent or giving it a frame would make that test sample the wrong pixels.
        parent = Top(50, 50, 500, 300);
    }

    // Returns a focused, painted edit with an empty log. Edits made here share kId and the same
    // place, so a test that needs to tell two apart must use their handles.
    HWND Edit(DWORD style, const char* text = "", int cx = 300, int cy = 24)
    {
        // For a child window the menu argument carries the control id, widened to pointer size
        // before the cast.
        HWND edit = CreateWindowExA(0, "Edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, cx, cy, parent,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kId)), nullptr, nullptr);
        SetFocus(edit);
        driver.Pump();
        // Cleared after focusing and pumping, otherwise EN_SETFOCUS would be the first code in
        // tests that look at codes[0].
        Log().clear();
        return edit;
    }

    // Lists the notification codes in order of arrival. WM_COMMAND holds the control id in the low
    // word of wParam and the code in the high word; edits created without kId are left out.
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> codes;
        for (const Received& r : Log())
            if (r.window == parent && r.message == WM_COMMAND && LOWORD(r.wParam) == kId)
                codes.push_back(HIWORD(r.wParam));
        return codes;
    }
    int CountCode(UINT code) const
    {
        const std::vector<UINT> codes = Codes();
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }

    static constexpr int kId = 42;
    HWND parent = nullptr;
};

// EM_GETSEL writes both ends through the pointers as full DWORDs, while its packed return value
// has room for just 16 bits each. The smaller offset comes first, whichever end the caret is on.
std::pair<DWORD, DWORD> Selection(HWND edit)
{
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// The marker text keeps a clipboard that would not open apart from an empty one. The block still
// belongs to the clipboard, so it is copied and unlocked but not freed.
std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return "<not open>";
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

} // namespace

TEST_F(EditTest, TypingInsertsAtTheCaretAndReportsEachChange)
{
    HWND edit = Edit(ES_AUTOHSCROLL);
    driver.Type("helo");
    driver.Press(VK_LEFT);
    // The caret went from 4 back to 3, so the letter lands between "l" and "o" and leaves the
    // caret at 4. Four keys and this one make five changes.
    driver.Type("l");
    EXPECT_EQ(WindowText(edit), "hello");
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{4, 4}));
    EXPECT_EQ(CountCode(EN_CHANGE), 5);
    const std::vector<UINT> codes = Codes();
    // Stops the test before the two indexed reads below if too few codes arrived.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], static_cast<UINT>(EN_UPDATE)) << "EN_UPDATE comes before EN_CHANGE";
    EXPECT_EQ(codes[1], static_cast<UINT>(EN_CHANGE));
    EXPECT_TRUE(SendMessageA(edit, EM_GETMODIFY, 0, 0));

    SetWindowTextA(edit, "new");
    EXPECT_FALSE(SendMessageA(edit, EM_GETMODIFY, 0, 0)) << "setting the text is no edit by the user";
    EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0));
    EXPECT_EQ(GetWindowTextLengthA(edit), 3);
}

TEST_F(EditTest, KeysMoveAndExtendTheSelection)
{
    HWND edit = Edit(ES_AUTOHSCROLL, "one two three");
    SendMessageA(edit, EM_SETSEL, 0, 0);
    struct Step {
        UINT key;
        UINT modifiers;
        DWORD start, end;
    };
    // Steps build on one another, so their order matters. Words start at 0, 4 and 8 and the text
    // ends at 13. Ctrl+Shift+Left from 8 anchors at 8 and moves the caret to 4; Right then drops
    // the selection at its end, 8, without moving further.
    const Step steps[] = {
        {VK_END, 0, 13, 13},
        {VK_LEFT, MOD_CONTROL, 8, 8},
        {VK_LEFT, MOD_CONTROL | MOD_SHIFT, 4, 8},
        {VK_RIGHT, 0, 8, 8}, // collapses to the end
        {VK_HOME, MOD_SHIFT, 0, 8},
        {VK_LEFT, 0, 0, 0},
        {VK_RIGHT, MOD_CONTROL, 4, 4},
        {VK_END, MOD_SHIFT, 4, 13},
    };
    for (const Step& s : steps) {
        driver.Press(s.key, s.modifiers);
        EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{s.start, s.end})) << "key " << s.key;
    }
    driver.Type("\x01"); // Ctrl+A
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 13}));
}

TEST_F(EditTest, Utf8CharactersAreNeverSplit)
{
    // "a", "é" (2 bytes), "€" (3 bytes), "b": 7 bytes.
    HWND edit = Edit(ES_AUTOHSCROLL, "a\xC3\xA9\xE2\x82\xAC" "b");
    // Characters start at bytes 0, 1, 3 and 6, which gives the stops below when walking left from
    // the end at 7.
    SendMessageA(edit, EM_SETSEL, 7, 7);
    const DWORD leftStops[] = {6, 3, 1, 0};
    for (DWORD stop : leftStops) {
        driver.Press(VK_LEFT);
        EXPECT_EQ(Selection(edit).first, stop);
    }
    SendMessageA(edit, EM_SETSEL, 2, 5); // both ends inside characters
    // Both ends move back to the start of their character: 2 lies inside the one at 1, and 5
    // inside the one at 3.
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{1, 3}));
    SendMessageA(edit, EM_SETSEL, 6, 6);
    driver.Press(VK_BACK);
    // Backspace at 6 took all three bytes from 3 to 5. The literal is split because "b" is a hex
    // digit and would otherwise join the escape before it.
    EXPECT_EQ(WindowText(edit), "a\xC3\xA9" "b");
    SendMessageA(edit, EM_SETSEL, 1, 1);
    driver.Press(VK_DELETE);
    EXPECT_EQ(WindowText(edit), "ab");

    // Typed byte by byte, a character goes in once it is whole.
    driver.Type("\xE2\x82\xAC");
    EXPECT_EQ(WindowText(edit), "a\xE2\x82\xAC" "b");
    // Backspace, Delete and the finished character count once each; the first two bytes of the
    // typed character report nothing.
    EXPECT_EQ(CountCode(EN_CHANGE), 3);
}

TEST_F(EditTest, CutCopyAndPasteGoThroughTheClipboard)
{
    HWND edit = Edit(ES_AUTOHSCROLL, "copy me");
    SendMessageA(edit, EM_SETSEL, 0, 4);
    // Ctrl with a letter is typed as the letter's place in the alphabet: C is 3, V is 0x16, X is
    // 0x18 and Z is 0x1A.
    driver.Type("\x03"); // Ctrl+C
    EXPECT_EQ(ClipboardText(), "copy");
    EXPECT_EQ(GetClipboardOwner(), edit);
    // Drops the selection and goes to the end, so that the paste appends instead of replacing
    // "copy".
    driver.Press(VK_END);
    driver.Type("\x16"); // Ctrl+V
    EXPECT_EQ(WindowText(edit), "copy mecopy");
    SendMessageA(edit, EM_SETSEL, 0, 5);
    driver.Type("\x18"); // Ctrl+X
    EXPECT_EQ(WindowText(edit), "mecopy");
    EXPECT_EQ(ClipboardText(), "copy ");
    SendMessageA(edit, EM_SETSEL, 0, 2);
    // Deletes "me" without going through the clipboard, unlike the cut before it.
    SendMessageA(edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(WindowText(edit), "copy");

    // A single line takes the first line of what is pasted.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, WM_CUT, 0, 0);
    // This second edit has neither focus nor an id; the messages go straight to its handle.
    HWND multi = CreateWindowExA(0, "Edit", "line1\r\nline2", WS_CHILD | ES_MULTILINE, 0, 100, 200, 60, parent, nullptr,
                                 nullptr, nullptr);
    SendMessageA(multi, EM_SETSEL, 0, -1);
    SendMessageA(multi, WM_COPY, 0, 0);
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(WindowText(edit), "line1");
}

TEST_F(EditTest, UndoRevertsTheLastChangeAndUndoesItself)
{
    HWND edit = Edit(ES_AUTOHSCROLL, "start ");
    SendMessageA(edit, EM_SETSEL, 6, 6);
    driver.Type("abc");
    EXPECT_TRUE(SendMessageA(edit, EM_CANUNDO, 0, 0));
    driver.Type("\x1A"); // Ctrl+Z: the typed run goes as one
    EXPECT_EQ(WindowText(edit), "start ");
    // Undo swaps the text with its earlier state, so there is one level and calling it again
    // brings "abc" back.
    EXPECT_TRUE(SendMessageA(edit, EM_UNDO, 0, 0));
    EXPECT_EQ(WindowText(edit), "start abc") << "a second undo redoes";

    SendMessageA(edit, EM_SETSEL, 0, 5);
    driver.Press(VK_DELETE);
    EXPECT_EQ(WindowText(edit), " abc");
    SendMessageA(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(WindowText(edit), "start abc");
    // Undo restores the selection as well as the deleted text.
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 5}));

    SendMessageA(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0));
    EXPECT_FALSE(SendMessageA(edit, EM_UNDO, 0, 0));
    // The buffer was emptied first, so an undo reported here could come from nothing but this
    // replacement. Its wParam says whether the change may be undone.
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("x"));
    EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0)) << "EM_REPLACESEL without undo";
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("y"));
    EXPECT_TRUE(SendMessageA(edit, EM_CANUNDO, 0, 0));
}

TEST_F(EditTest, TheLimitCutsWholeCharactersAndReportsMaxText)
{
    HWND edit = Edit(ES_AUTOHSCROLL);
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 5);
    driver.Type("abcdefg");
    EXPECT_EQ(WindowText(edit), "abcde");
    // At least one, because the test does not fix how the two refused letters are reported.
    EXPECT_GE(CountCode(EN_MAXTEXT), 1);

    SetWindowTextA(edit, "");
    SendMessageA(edit, EM_LIMITTEXT, 4, 0);
    // The first two characters take 1 + 2 = 3 bytes. The third needs 3 more, making 6 against a
    // limit of 4, so it is dropped whole and one byte stays unused.
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("a\xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(WindowText(edit), "a\xC3\xA9") << "the euro sign does not fit whole";
    // Zero asks for the largest limit, not for an edit that takes no text.
    SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    EXPECT_GT(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 1000000);
}

TEST_F(EditTest, StylesFilterAndProtectTheText)
{
    struct Case {
        DWORD style;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {ES_NUMBER, "1a2-3", "123"},
        {ES_UPPERCASE, "abC1", "ABC1"},
        {ES_LOWERCASE, "AbC", "abc"},
        {ES_READONLY, "abc", "keep"},
    };
    for (const Case& c : cases) {
        // The read-only case starts with text, so the check shows that typing left it alone and
        // not just that nothing was added.
        HWND edit = Edit(ES_AUTOHSCROLL | c.style, c.style == ES_READONLY ? "keep" : "");
        driver.Type(c.typed);
        EXPECT_EQ(WindowText(edit), c.expected) << "style " << c.style;
        DestroyWindow(edit);
    }
}

TEST_F(EditTest, APasswordEditHidesItsTextButKeepsIt)
{
    HWND edit = Edit(ES_AUTOHSCROLL | ES_PASSWORD);
    driver.Type("secret");
    EXPECT_EQ(WindowText(edit), "secret");
    EXPECT_EQ(SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0), 0x25CF) << "bullets unless told otherwise";
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // Emptied beforehand, so text left by an earlier copy cannot be mistaken for the password's.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    SendMessageA(edit, WM_COPY, 0, 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "a password is not copied";
    SendMessageA(edit, EM_SETPASSWORDCHAR, '*', 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0), '*');
    // A zero character turns hiding off, which also removes the style bit.
    SendMessageA(edit, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_FALSE(GetWindowLongPtrA(edit, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(EditTest, MultiLineEditsAnswerForTheirLines)
{
    HWND edit = Edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN, "one\r\ntwo\r\nthree", 300, 100);
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 1, 0), 5);
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 3, 0), -1);
    // Takes a character position, not a line number: byte 6 is in "two", whose length is 3.
    EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, 6, 0), 3);
    EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, 10, 0), 2);
    char line[16] = {};
    const WORD room = sizeof line;
    // EM_GETLINE reads the buffer's size from its first WORD before overwriting it. The copied
    // line has no terminator to rely on, hence the explicit length 5 below.
    std::memcpy(line, &room, sizeof room);
    EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 2, reinterpret_cast<LPARAM>(line)), 5);
    EXPECT_EQ(std::string(line, 5), "three");

    SendMessageA(edit, EM_SETSEL, 1, 1);
    driver.Press(VK_DOWN);
    // Column 1 of the line starting at 5 is offset 6.
    EXPECT_EQ(Selection(edit).first, 6u) << "down keeps the column";
    driver.Press(VK_END);
    driver.Press(VK_RETURN);
    driver.Type("x");
    EXPECT_EQ(WindowText(edit), "one\r\ntwo\r\nx\r\nthree");
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 4);
    driver.Press(VK_BACK);
    // The first Backspace removed "x"; this one removes both bytes of the break.
    driver.Press(VK_BACK);
    EXPECT_EQ(WindowText(edit), "one\r\ntwo\r\nthree") << "a line break goes as one character";
}

TEST_F(EditTest, WordWrapBreaksLongLinesAtSpaces)
{
    // Without ES_AUTOHSCROLL a multi-line edit wraps at its width, here 90 pixels.
    HWND edit = Edit(ES_MULTILINE, "alpha beta gamma delta epsilon zeta eta theta", 90, 200);
    const LRESULT lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 2);
    // Starts at 1 because the first line has no character before it.
    for (LRESULT i = 1; i < lines; ++i) {
        const LRESULT start = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
        EXPECT_EQ(WindowText(edit)[static_cast<size_t>(start) - 1], ' ') << "line " << i << " starts after a space";
    }
}

TEST_F(EditTest, TheMouseSetsTheCaretDragsASelectionAndDoubleClickSelectsAWord)
{
    HWND edit = Edit(ES_AUTOHSCROLL, "hello world");
    const LRESULT end = SendMessageA(edit, EM_POSFROMCHAR, 5, 0);
    // The position comes packed as two signed 16-bit halves, so the low word is cast to short to
    // keep a negative x.
    const POINT afterHello{static_cast<short>(LOWORD(end)), 5};
    driver.Click(edit, afterHello);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{5, 5}));
    driver.Drag(edit, POINT{1, 5}, afterHello);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 5}));
    // Byte 8 is the "r" in "world", so the double click has to find the word's bounds, 6 and 11,
    // in both directions.
    const LRESULT w = SendMessageA(edit, EM_POSFROMCHAR, 8, 0);
    driver.DoubleClick(edit, POINT{static_cast<short>(LOWORD(w)), 5});
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{6, 11}));
    // The drag must give the mouse capture back when the button goes up.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EditTest, FocusNotificationsAndTheCaret)
{
    // Created by hand because Edit() would clear the EN_SETFOCUS that the last check expects.
    HWND edit = CreateWindowExA(0, "Edit", "abc", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 24, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kId)), nullptr, nullptr);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 3, 3);
    driver.Pump();
    POINT caret{};
    GetCaretPos(&caret);
    EXPECT_EQ(caret.x, static_cast<short>(LOWORD(SendMessageA(edit, EM_POSFROMCHAR, 3, 0))));
    EXPECT_GT(caret.x, 5);

    // The caret blinks by inverting its pixels.
    WindowPicture on, off;
    RenderWindow(parent, &on);
    driver.Advance(GetCaretBlinkTime());
    RenderWindow(parent, &off);
    // Parent origin plus edit origin plus caret position; the extra 3 goes down from the caret's
    // top row into its body.
    const POINT screen{50 + 10 + caret.x, 50 + 10 + caret.y + 3};
    EXPECT_NE(on.PixelAtScreen(screen), off.PixelAtScreen(screen));
    // Left alone, it stops blinking and stays shown.
    driver.Advance(6000);
    WindowPicture still;
    RenderWindow(parent, &still);
    EXPECT_EQ(still.PixelAtScreen(screen), on.PixelAtScreen(screen));
    // One more blink period shows that the caret is steady, not just caught in its shown phase.
    driver.Advance(GetCaretBlinkTime());
    RenderWindow(parent, &still);
    EXPECT_EQ(still.PixelAtScreen(screen), on.PixelAtScreen(screen));

    SetFocus(parent);
    driver.Pump();
    EXPECT_EQ(Codes(), (std::vector<UINT>{EN_SETFOCUS, EN_KILLFOCUS}));
}

TEST_F(EditTest, DialogCodesAndControlColours)
{
    HWND single = Edit(ES_AUTOHSCROLL);
    EXPECT_EQ(SendMessageA(single, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    HWND multi = Edit(ES_MULTILINE | ES_WANTRETURN, "", 100, 60);
    EXPECT_EQ(SendMessageA(multi, WM_GETDLGCODE, 0, 0),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);

    // Finishes outstanding painting before the log is cleared, so the colour messages counted
    // below come from the two style changes.
    driver.Pump();
    Log().clear();
    SendMessageA(single, EM_SETREADONLY, TRUE, 0);
    UpdateWindow(single);
    EXPECT_EQ(CountOf(parent, WM_CTLCOLORSTATIC), 1) << "a read-only edit is coloured as a static";
    SendMessageA(single, EM_SETREADONLY, FALSE, 0);
    UpdateWindow(single);
    // The log was not cleared in between, so this also shows that the read-only repaint did not
    // ask for the edit colour.
    EXPECT_EQ(CountOf(parent, WM_CTLCOLOREDIT), 1);
}

TEST_F(EditTest, TheOwnScrollBarsFollowAndMoveTheView)
{
    textCheck.AllowCut("5"); // ten lines in a box for four and a half: the last one shows in part
    HWND edit =
        Edit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10", 200, 60);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &info));
    // Ten lines are numbered from 0, so the range ends at 9.
    EXPECT_EQ(info.nMax, 9);
    EXPECT_GT(info.nPage, 0u);
    EXPECT_EQ(info.nPos, 0);

    SendMessageA(edit, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    EXPECT_EQ(CountCode(EN_VSCROLL), 1);
    SendMessageA(edit, WM_VSCROLL, SB_BOTTOM, 0);
    const LRESULT last = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    // The exact line depends on how many fit in the box, so the bar is compared with the view
    // instead of a fixed number.
    EXPECT_GT(last, 1);
    GetScrollInfo(edit, SB_VERT, &info);
    EXPECT_EQ(info.nPos, static_cast<int>(last)) << "the bar follows the view";

    driver.Press(VK_HOME, MOD_CONTROL); // the caret at the top scrolls back
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}
