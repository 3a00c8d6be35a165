// The common dialogs answered through the dialog driver: the file
// dialogs' listing, navigation, results and refusals; the folder browser.
#include "Platform/Window/tests/WindowTestSupport.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/WinMath.h"
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/ListControls.h"
#include "Platform/Window/ShellBrowse.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <cstring>
#include <fstream>

namespace {

using testfiles::TempFolder;

// Runs the file, folder, colour and font dialogs without a user and checks what they hand back. A
// dialog call blocks until it is closed, so each test first queues a script of steps with
// AnswerDialog, plus answers for expected message boxes, and then makes the call that plays it.
// Lambdas in the script copy out what the open dialog shows, because its controls are gone once
// the call returns. The fixture gives each test a fresh folder with known files and an open-file
// structure pointing at it, and the helpers here find list items by their text.
std::vector<std::string> ListTexts(HWND dialog, int id)
{
    std::vector<std::string> out;
    const LRESULT count = SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[MAX_PATH];
        // LB_GETTEXT is not told the size of the buffer, so an item has to fit in MAX_PATH
        // characters including its null.
        SendDlgItemMessageA(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

// Compares the whole text exactly, including case and the brackets round folder names. Returns -1
// when nothing matches, which LB_SETCURSEL takes as clearing the selection.
int IndexOf(HWND dialog, int id, const std::string& text)
{
    const std::vector<std::string> texts = ListTexts(dialog, id);
    auto it = std::find(texts.begin(), texts.end(), text);
    return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
}

// A double click on a list item, as the list box reports it.
void DoubleClickItem(HWND dialog, int id, const std::string& text)
{
    // LB_SETCURSEL changes the selection without notifying the parent, so the double click has to
    // be sent to the dialog separately.
    SendDlgItemMessageA(dialog, id, LB_SETCURSEL, static_cast<WPARAM>(IndexOf(dialog, id, text)), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class CommonDialogsTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        // The test folders' long paths scroll in the one-line fields and the
        // path texts; the font sample shows what fits of a large font.
        textCheck.AllowCut("/commdlg-");
        textCheck.AllowCut("AaBbYyZz");
        // Mixed case and an unsorted order of creation, so that the expected listing a, b, C
        // proves sorting without regard to case.
        for (const char* name : {"b.BMP", "a.bmp", "C.bmp", "notes.txt"})
            std::ofstream(temp.Path() / name) << "x";
        std::filesystem::create_directories(temp.Path() / "Zeta");
        std::filesystem::create_directories(temp.Path() / "alpha");
        folder = temp.Folder().str();
        memset(file, 0, sizeof file);
        memset(&ofn, 0, sizeof ofn);
        ofn.lStructSize = OPENFILENAME_SIZE_WIN32;
        // Pairs of label and pattern, each ended by a null. The literal's own closing null follows
        // the last one written and makes the double null that ends the list.
        ofn.lpstrFilter = "Bitmaps\0*.bmp\0Texts and bitmaps\0*.txt;*.bmp\0";
        // Counts from 1, whereas the dialog's filter box counts from 0: filter 2 is box index 1.
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        // This pointer and lpstrFile refer to fixture members, so folder must not be changed while
        // the structure is in use.
        ofn.lpstrInitialDir = folder.c_str();
    }

    TempFolder temp{"commdlg"};
    std::string folder;
    char file[MAX_PATH];
    OPENFILENAMEA ofn;
    // Built on the base fixture's driver, which exists already because base classes are
    // constructed before members.
    DialogDriver dialogs{driver};
};

TEST_F(CommonDialogsTest, ListingShowsFoldersThenMatchingFilesAndFollowsTheFilter)
{
    std::vector<std::string> first, second, typed;
    ofn.nFilterIndex = 2;
    // Three listings are taken: with the second filter, after switching to the first, and after
    // typing a pattern. OK on a pattern only relists and leaves the dialog open, so the script
    // still needs Cancel.
    dialogs.AnswerDialog(FILEOPENORD)
        .Do([&](HWND d) { first = ListTexts(d, lst1); })
        .SelectIndex(cmb1, 0)
        .Do([&](HWND d) { second = ListTexts(d, lst1); })
        .SetText(edt1, "*.txt")
        .Press(IDOK)
        .Do([&](HWND d) { typed = ListTexts(d, lst1); })
        .Press(IDCANCEL);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    // A cancelled dialog and a failed one both return FALSE; the zero error code is what marks
    // this as a cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(first,
              (std::vector<std::string>{"[..]", "[alpha]", "[Zeta]", "a.bmp", "b.BMP", "C.bmp", "notes.txt"}));
    EXPECT_EQ(second, (std::vector<std::string>{"[..]", "[alpha]", "[Zeta]", "a.bmp", "b.BMP", "C.bmp"}));
    EXPECT_EQ(typed, (std::vector<std::string>{"[..]", "[alpha]", "[Zeta]", "notes.txt"}));
    // The call started with filter 2 and the script chose box index 0, so the choice is written
    // back even though the dialog was cancelled.
    EXPECT_EQ(ofn.nFilterIndex, 1u);
}

TEST_F(CommonDialogsTest, SingleFileGivesPathOffsetsTitleAndFilterIndex)
{
    char title[MAX_PATH] = "";
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    // The filter must be changed first. Only then does the list hold seven items, with "[..]" and
    // two folders at 0 to 2, the bitmaps at 3 to 5 and notes.txt at 6.
    dialogs.AnswerDialog(FILEOPENORD).SelectIndex(cmb1, 1).SelectIndex(lst1, 6).Press(IDOK);
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    const std::string expected = folder + "/notes.txt";
    EXPECT_EQ(std::string(file), expected);
    // Both offsets count characters from the start of the path: one past the last slash for the
    // name, and the first letter after the dot for the extension.
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
    EXPECT_EQ(ofn.nFileExtension, expected.size() - 3);
    EXPECT_STREQ(title, "notes.txt");
    EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(CommonDialogsTest, NavigatesByDoubleClickUpAndTypedFolder)
{
    // This file exists in Zeta alone, so finding it in the list proves that the dialog really
    // moved there.
    std::ofstream(temp.Path() / "Zeta" / "z.bmp") << "x";
    std::string afterDoubleClick, afterUp, afterTyped;
    auto folderShown = [](HWND d) {
        char text[MAX_PATH];
        GetDlgItemTextA(d, edt2, text, sizeof text);
        return std::string(text);
    };
    dialogs.AnswerDialog(FILEOPENORD)
        .Do([&](HWND d) {
            DoubleClickItem(d, lst1, "[Zeta]");
            afterDoubleClick = folderShown(d);
            DoubleClickItem(d, lst1, "[..]");
            afterUp = folderShown(d);
        })
        .SetText(edt1, "ZETA")
        .Press(IDOK)
        .Do([&](HWND d) { afterTyped = folderShown(d); })
        .Do([&](HWND d) { DoubleClickItem(d, lst1, "z.bmp"); });
    // The script ends without pressing OK: the double click on a file accepts it and closes the
    // dialog.
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(afterDoubleClick, folder + "/Zeta");
    EXPECT_EQ(afterUp, folder);
    // The folder on disk is spelled Zeta. It is found regardless of case, but the path keeps the
    // spelling that was typed.
    EXPECT_EQ(afterTyped, folder + "/ZETA");
    EXPECT_EQ(std::string(file), folder + "/ZETA/z.bmp");
}

TEST_F(CommonDialogsTest, InitialNameFromTheBufferAndDefaultExtension)
{
    std::string proposed;
    // A full path in the buffer supplies both the starting folder and the proposed name. The
    // initial directory is cleared below so that the folder can only come from here.
    strcpy(file, (folder + "/report").c_str());
    ofn.lpstrInitialDir = nullptr;
    // Given without a dot; the dialog adds the dot itself, turning report into report.txt.
    ofn.lpstrDefExt = "txt";
    dialogs.AnswerDialog(FILEOPENORD)
        .Do([&](HWND d) {
            char text[MAX_PATH];
            GetDlgItemTextA(d, edt1, text, sizeof text);
            proposed = text;
        })
        .Press(IDOK);
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(proposed, "report");
    EXPECT_EQ(std::string(file), folder + "/report.txt");
}

TEST_F(CommonDialogsTest, MultiSelectionGivesFolderThenNames)
{
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    dialogs.AnswerDialog(FILEOPENORD)
        .Do([&](HWND d) {
            for (const char* name : {"a.bmp", "C.bmp"})
                SendDlgItemMessageA(d, lst1, LB_SETSEL, TRUE, IndexOf(d, lst1, name));
            // LB_SETSEL sends no notification, so the dialog is told by hand that the selection
            // changed before OK is pressed.
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), 0);
        })
        .Press(IDOK);
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    // The explicit length keeps the embedded nulls: 1 + 5 + 1 + 5 + 2 is 14. The folder is
    // followed by a null instead of a slash, and two nulls end the list.
    const std::string expected = folder + std::string("\0a.bmp\0C.bmp\0\0", 14);
    // Built with a length because a plain conversion would stop at the null after the folder.
    EXPECT_EQ(std::string(file, expected.size()), expected);
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
}

TEST_F(CommonDialogsTest, BufferTooSmallFailsWithTheSizeNeeded)
{
    char small[8] = "";
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, "a.bmp").Press(IDOK);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // The needed size is returned in the first two bytes, low byte first: 300 would be stored as
    // 0x2C, 0x01 and read back as 0x2C | 0x01 << 8. The unsigned casts keep bytes above 0x7F from
    // turning negative.
    const size_t needed = static_cast<unsigned char>(small[0]) | (static_cast<unsigned char>(small[1]) << 8);
    // sizeof counts the literal's null, so this is folder, slash, name and terminator.
    EXPECT_EQ(needed, folder.size() + sizeof "/a.bmp");
}

TEST_F(CommonDialogsTest, RefusalsShowAMessageAndKeepTheDialogOpen)
{
    // A folder with a file's name. It lets a case check that "box" completed to "box.bmp" is
    // refused, since what exists there is not a file.
    std::filesystem::create_directories(temp.Path() / "box.bmp");
    struct Case {
        DWORD flags;
        bool save;
        const char* typed;
        const char* defaultExtension;
        const char* message;
    };
    // A missing folder is reported as a path error even when only the file must exist, and
    // a.bmp/x.bmp fails because a file stands where a folder is needed. With a default extension
    // the completed name counts: "notes" becomes notes.bmp, which is missing although notes.txt
    // exists, and "a" becomes a.bmp, which does exist.
    const Case cases[] = {
        {OFN_FILEMUSTEXIST, false, "missing.bmp", nullptr, "File not found"},
        {OFN_PATHMUSTEXIST, false, "nowhere/x.bmp", nullptr, "Path does not exist"},
        {OFN_FILEMUSTEXIST, false, "nowhere/x.bmp", nullptr, "Path does not exist"},
        {OFN_PATHMUSTEXIST, false, "a.bmp/x.bmp", nullptr, "Path does not exist"},
        {OFN_FILEMUSTEXIST, false, "notes", "bmp", "File not found"},
        {OFN_FILEMUSTEXIST, false, "box", "bmp", "File not found"},
        {OFN_OVERWRITEPROMPT, true, "a.bmp", nullptr, "already exists"},
        {OFN_OVERWRITEPROMPT, true, "a", "bmp", "already exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ofn.Flags = c.flags;
        ofn.lpstrDefExt = c.defaultExtension;
        // The box opens while the dialog is still up, so its answer is queued too. No declines the
        // replacement; OK merely dismisses an error.
        dialogs.AnswerMessageBox(c.save ? IDNO : IDOK);
        dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, c.typed).Press(IDOK).Press(IDCANCEL);
        // The result is false because of the final Cancel. That the name was refused shows in the
        // message box text checked next.
        EXPECT_FALSE(c.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn));
        EXPECT_NE(dialogs.LastMessageBoxText().find(c.message), std::string::npos) << dialogs.LastMessageBoxText();
    }
    // Yes to the replace question accepts the existing file.
    dialogs.AnswerMessageBox(IDYES);
    // Flags and default extension are still those of the last case, so the overwrite question
    // appears again.
    dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, "a.bmp").Press(IDOK);
    EXPECT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(std::string(file), folder + "/a.bmp");
    // A name that must exist is found with the default extension, and a
    // folder's name typed opens the folder.
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    ofn.lpstrDefExt = "bmp";
    std::string shown;
    dialogs.AnswerDialog(FILEOPENORD)
        .SetText(edt1, "box.bmp")
        .Press(IDOK)
        .Do([&](HWND d) {
            char text[MAX_PATH];
            GetDlgItemTextA(d, edt2, text, sizeof text);
            shown = text;
        })
        .SetText(edt1, "../a")
        .Press(IDOK);
    EXPECT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(shown, folder + "/box.bmp");
    // The typed "../a" is joined to the open folder and completed with .bmp, but the path is not
    // shortened: the step up through box.bmp stays in the result.
    EXPECT_EQ(std::string(file), folder + "/box.bmp/../a.bmp");
}

TEST_F(CommonDialogsTest, WrongStructureSizeIsAnError)
{
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    // The full structure size is accepted as well as the one set by the fixture. The cancelled
    // call also shows that the earlier error code does not linger.
    ofn.lStructSize = sizeof ofn;
    dialogs.AnswerDialog(FILEOPENORD).Press(IDCANCEL);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommonDialogsTest, RendersTheOpenDialog)
{
    const std::string png = (temp.Path() / "open.png").string();
    // The picture has to be taken from inside the script, while the dialog window exists.
    dialogs.AnswerDialog(FILEOPENORD)
        .Do([&](HWND d) { EXPECT_TRUE(driver.SavePng(d, png)); })
        .Press(IDCANCEL);
    GetOpenFileNameA(&ofn);
    // Checks just that a picture of some substance was written, not what it shows.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

// ------------------------------------------------------------ folder browser

TEST_F(CommonDialogsTest, ItemIdListsHoldPathsAndTheDrivesRootIsTheTop)
{
    LPITEMIDLIST root = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &root), S_OK);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(root, path));
    EXPECT_STREQ(path, "/");
    LPMALLOC allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    // The list was allocated for the caller, who frees it through the shell allocator. Free has to
    // come before Release, which gives up the reference used to call it.
    allocator->Free(root);
    allocator->Release();
    EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
    // The buffer still held "/" from the call above, so the empty text proves that a failure
    // clears it.
    EXPECT_STREQ(path, "");
}

TEST_F(CommonDialogsTest, BrowserChoosesFoldersAndFilesOnlyWhenAsked)
{
    // Used as the top folder by each browse in this test, so it is freed only at the very end.
    LPITEMIDLIST root = ILCreateFromPathA(folder.c_str());
    char name[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.pidlRoot = root;
    info.pszDisplayName = name;
    info.lpszTitle = "Pick";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    std::vector<std::string> listed;
    dialogs.AnswerDialog(SHBROWSEFOLDERORD)
        .Do([&](HWND d) {
            listed = ListTexts(d, IDC_BROWSE_LIST);
            // Goes into Zeta and back up. At the root there is no "[..]" entry, so index 0,
            // selected next, is "[alpha]".
            DoubleClickItem(d, IDC_BROWSE_LIST, "[Zeta]");
            DoubleClickItem(d, IDC_BROWSE_LIST, "[..]");
        })
        .SelectIndex(IDC_BROWSE_LIST, 0)
        .Press(IDOK);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    ASSERT_NE(chosen, nullptr);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
    EXPECT_EQ(std::string(path), folder + "/alpha");
    EXPECT_STREQ(name, "alpha");
    EXPECT_EQ(listed, (std::vector<std::string>{"[alpha]", "[Zeta]"})); // nothing above the root
    ILFree(chosen);

    // A file is refused for folders only, and chosen with files included.
    dialogs.AnswerMessageBox(IDOK);
    dialogs.AnswerDialog(SHBROWSEFOLDERORD)
        .SetText(IDC_BROWSE_PATH, folder + "/a.bmp")
        .Press(IDOK)
        .Press(IDCANCEL);
    // The path typed is a file, which this flag setting refuses with a message box. The dialog
    // stays open until Cancel, and null is the answer to a cancel.
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
    // Replaces the folders-only flag. The two folders still come first, so index 2 is a.bmp, and
    // with the four files the list has 6 entries.
    info.ulFlags = BIF_BROWSEINCLUDEFILES;
    dialogs.AnswerDialog(SHBROWSEFOLDERORD)
        .Do([&](HWND d) { listed = ListTexts(d, IDC_BROWSE_LIST); })
        .SelectIndex(IDC_BROWSE_LIST, 2)
        .Press(IDOK);
    chosen = SHBrowseForFolderA(&info);
    ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
    EXPECT_EQ(std::string(path), folder + "/a.bmp");
    EXPECT_EQ(listed.size(), 6u);
    CoTaskMemFree(chosen);
    ILFree(root);
}

// ------------------------------------------------------------ colour dialog

TEST_F(CommonDialogsTest, ColorDialogReturnsTheMixedOrPickedColour)
{
    COLORREF custom[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    // The sixteen entries belong to the caller and are written by the dialog, so the array must
    // live as long as the calls that use it.
    cc.lpCustColors = custom;
    cc.rgbResult = RGB(1, 2, 3);
    // Makes the dialog start from rgbResult, which is why the red field first shows 1.
    cc.Flags = CC_RGBINIT;
    std::string red;
    // Starts as true so that the later check for false fails if the script step never ran.
    bool editsShownAtFirst = true;
    dialogs.AnswerDialog(COLORDLGORD)
        .Do([&](HWND d) {
            char text[8];
            GetDlgItemTextA(d, COLOR_RED, text, sizeof text);
            red = text;
            editsShownAtFirst = IsWindowVisible(GetDlgItem(d, COLOR_RED));
        })
        .Click(COLOR_MIX)
        .SetText(COLOR_RED, "200")
        .SetText(COLOR_GREEN, "300") // clamped
        .SetText(COLOR_BLUE, "7")
        .Click(COLOR_ADD)
        .Press(IDOK);
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(red, "1");
    EXPECT_FALSE(editsShownAtFirst);
    // Green was typed as 300 and limited to 255. The Add button also put the mixed colour into the
    // first custom entry.
    EXPECT_EQ(cc.rgbResult, RGB(200, 255, 7));
    EXPECT_EQ(custom[0], RGB(200, 255, 7)); // custom colours stay with the caller

    // A basic swatch, then a custom one; Cancel keeps the result as it was.
    cc.Flags = CC_FULLOPEN;
    dialogs.AnswerDialog(COLORDLGORD).Click(COLOR_BASIC_FIRST + 8).Press(IDOK);
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, kBasicColors[8]);
    // The first custom swatch still shows the colour added in the first dialog, because cc points
    // to the same array.
    dialogs.AnswerDialog(COLORDLGORD).Click(COLOR_CUSTOM_FIRST).Press(IDOK);
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(200, 255, 7));
    dialogs.AnswerDialog(COLORDLGORD).Click(COLOR_BASIC_FIRST).Press(IDCANCEL);
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(200, 255, 7));
}

// -------------------------------------------------------------- font dialog

TEST_F(CommonDialogsTest, FontDialogReturnsFaceSizeStyleEffectsAndColour)
{
    LOGFONTA font{};
    // Converts points to pixels at 96 dots per inch: 12 * 96 / 72 is 16. The negative sign means
    // character height without internal leading.
    font.lfHeight = -MulDiv(12, 96, 72);
    // Written in lower case on purpose of the check below: the dialog shows the installed
    // spelling, "Courier New".
    strcpy(font.lfFaceName, "courier new");
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &font;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
    cf.rgbColors = RGB(0, 0, 255);
    std::string face, size;
    int timesIndex = -1;
    dialogs.AnswerDialog(FORMATDLGORD31)
        .Do([&](HWND d) {
            char text[LF_FACESIZE];
            GetDlgItemTextA(d, cmb1, text, sizeof text);
            face = text;
            GetDlgItemTextA(d, cmb3, text, sizeof text);
            size = text;
            // A start of -1 searches from the first item. The index is looked up because the place
            // of a face depends on which fonts are installed.
            timesIndex = static_cast<int>(SendDlgItemMessageA(d, cmb1, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                              reinterpret_cast<LPARAM>("Times New Roman")));
            SendDlgItemMessageA(d, cmb1, CB_SETCURSEL, static_cast<WPARAM>(timesIndex), 0);
        })
        .SelectIndex(cmb2, 3) // bold italic
        .SetText(cmb3, "18")
        .SetCheck(chx2, BST_CHECKED)
        .SelectIndex(cmb4, 9) // red
        .Press(IDOK);
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_EQ(face, "Courier New");
    EXPECT_EQ(size, "12");
    ASSERT_GE(timesIndex, 0);
    EXPECT_STREQ(font.lfFaceName, "Times New Roman");
    // Given in tenths of a point, so 18 points is 180.
    EXPECT_EQ(cf.iPointSize, 180);
    HDC screen = GetDC(nullptr);
    // The height is derived from the screen's own resolution; at 96 dots per inch 18 points would
    // be -24.
    EXPECT_EQ(font.lfHeight, -MulDiv(18, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_TRUE(font.lfItalic);
    EXPECT_TRUE(font.lfUnderline);
    EXPECT_FALSE(font.lfStrikeOut);
    EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
    EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE);
}

TEST_F(CommonDialogsTest, FontDialogRefusesASizeOutsideItsLimits)
{
    LOGFONTA font{};
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &font;
    cf.Flags = CF_LIMITSIZE;
    cf.nSizeMin = 8;
    cf.nSizeMax = 20;
    dialogs.AnswerMessageBox(IDOK);
    // 40 lies above the maximum of 20, so the first OK brings up the message and leaves the dialog
    // open. 9 is within 8 to 20 and is accepted, so one queued box answer is enough.
    dialogs.AnswerDialog(FORMATDLGORD31).SetText(cmb3, "40").Press(IDOK).SetText(cmb3, "9").Press(IDOK);
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_EQ(dialogs.LastMessageBoxText(), "Size must be between 8 and 20 points.");
    EXPECT_EQ(cf.iPointSize, 90);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);

    // Without a LOGFONT the call fails before a dialog opens, so no script is queued for it.
    cf.lpLogFont = nullptr;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
}

// ---------------------------------------------------- class library wrappers

TEST_F(CommonDialogsTest, FileDialogClassParsesItsFilterAndIteratesPaths)
{
    // Labels and patterns are separated by bars and the list ends with two. The class turns this
    // into the filter pairs the dialog expects.
    CFileDialog open(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                     "Texts (*.txt)|*.txt|Bitmaps|*.bmp||");
    // The initial folder goes straight into the structure, and must be set before DoModal.
    open.m_ofn.lpstrInitialDir = folder.c_str();
    std::vector<std::string> types;
    dialogs.AnswerDialog(FILEOPENORD)
        .Do([&](HWND d) {
            for (int i = 0; i < 2; ++i) {
                char text[64];
                SendDlgItemMessageA(d, cmb1, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                types.emplace_back(text);
            }
        })
        .SelectIndex(cmb1, 1)
        .SetText(edt1, "\"b.BMP\" \"a.bmp\"")
        .Press(IDOK);
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(types, (std::vector<std::string>{"Texts (*.txt)", "Bitmaps"}));
    std::vector<std::string> paths;
    // GetNextPathName moves pos on and sets it to null after the last path, which ends the loop.
    for (POSITION pos = open.GetStartPosition(); pos;)
        paths.push_back(open.GetNextPathName(pos).str());
    // Paths come in the order typed, b before a, not in the sorted order of the list.
    EXPECT_EQ(paths, (std::vector<std::string>{folder + "/b.BMP", folder + "/a.bmp"}));
    // With several files chosen, GetPathName gives the first of them.
    EXPECT_EQ(open.GetPathName().str(), folder + "/b.BMP");

    // FALSE makes this a save dialog. report.txt does not exist yet, so the overwrite flag raises
    // no question and no box answer is queued.
    CFileDialog save(FALSE, "txt", "report", OFN_OVERWRITEPROMPT, "Texts|*.txt||");
    save.m_ofn.lpstrInitialDir = folder.c_str();
    dialogs.AnswerDialog(FILEOPENORD).Press(IDOK);
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName().str(), folder + "/report.txt");
    EXPECT_EQ(save.GetFileName(), "report.txt");
    EXPECT_EQ(save.GetFileExt(), "txt");
    EXPECT_EQ(save.GetFileTitle(), "report");
    dialogs.AnswerDialog(FILEOPENORD).Press(IDCANCEL);
    EXPECT_EQ(save.DoModal(), IDCANCEL);
}

TEST_F(CommonDialogsTest, ColorAndFontDialogClassesHandBackTheChoice)
{
    // CC_FULLOPEN shows the colour fields at once, so the script can type into them without
    // pressing the mix button. Only blue is changed, and red and green keep their starting values.
    CColorDialog color(RGB(10, 20, 30), CC_FULLOPEN);
    std::string green;
    dialogs.AnswerDialog(COLORDLGORD)
        .Do([&](HWND d) {
            char text[8];
            GetDlgItemTextA(d, COLOR_GREEN, text, sizeof text);
            green = text;
        })
        .SetText(COLOR_BLUE, "99")
        .Press(IDOK);
    ASSERT_EQ(color.DoModal(), IDOK);
    EXPECT_EQ(green, "20");
    EXPECT_EQ(color.GetColor(), RGB(10, 20, 99));

    LOGFONTA initial{};
    strcpy(initial.lfFaceName, "Arial");
    // The script sets nothing but the size, so the face and the bold weight read back below must
    // come from this structure.
    initial.lfWeight = FW_BOLD;
    CFontDialog font(&initial);
    dialogs.AnswerDialog(FORMATDLGORD31).SetText(cmb3, "14").Press(IDOK);
    ASSERT_EQ(font.DoModal(), IDOK);
    EXPECT_EQ(font.GetFaceName(), "Arial");
    EXPECT_EQ(font.GetSize(), 140);
    EXPECT_TRUE(font.IsBold());
    EXPECT_FALSE(font.IsItalic());
    LOGFONTA current{};
    font.GetCurrentFont(&current);
    EXPECT_EQ(current.lfWeight, FW_BOLD);
}

} // namespace
