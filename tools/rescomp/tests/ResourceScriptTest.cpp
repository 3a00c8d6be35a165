/*
 * Feeds small resource scripts to the script compiler and checks the result at three levels: the
 * entries in memory, the written file loaded back as a module through the Win32 resource calls,
 * and the error text of scripts that must fail. The fixture writes each script as app.rc in a
 * temporary folder, and files the script names have to be put there before it compiles. Expected
 * values are spelled out as finished numbers, so default styles, byte order and id arithmetic are
 * pinned down as well as the parsing.
 */
#include "tools/rescomp/ResourceScript.h"

#include "Platform/Resource/ResourceModules.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

using testfiles::TempFolder;

namespace {

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the compiler opens the file. Binary mode keeps each "\n" as one byte, and a second write to the
// same name replaces the first.
void WriteText(const TempFolder& folder, const std::string& name, const std::string& text)
{
    std::ofstream(folder.Path() / name, std::ios::binary) << text;
}

// An icon or cursor file with one 2x2 32-bit image; for a cursor the
// directory entry carries the hotspot (1, 0).
res::Bytes IconFile(bool cursor)
{
    // 64 bytes: a 40-byte bitmap header, four pixels of 4 bytes, and two mask rows of one bit per
    // pixel, each padded to 4 bytes. The size must stay below 256, since the directory entry below
    // fills only the low byte of its size field.
    res::Bytes image(40 + 2 * 2 * 4 + 2 * 4, 0);
    image[0] = 40;
    image[4] = 2;
    image[8] = 4; // height doubled: colour and mask
    image[12] = 1;
    image[14] = 32;
    res::Bytes file = {0, 0, static_cast<uint8_t>(cursor ? 2 : 1), 0, 1, 0};
    // Bytes 4 to 7 mean planes and bit count in an icon, but hotspot x and y in a cursor; the 1
    // serves as plane count and as x alike. The 22 is the image's offset: the 6-byte file header
    // plus this 16-byte entry.
    res::Bytes entry = {2, 2, 0, 0, static_cast<uint8_t>(cursor ? 1 : 1), 0, static_cast<uint8_t>(cursor ? 0 : 32), 0,
                        static_cast<uint8_t>(image.size()), 0, 0, 0, 22, 0, 0, 0};
    file.insert(file.end(), entry.begin(), entry.end());
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

class ScriptFixture : public ::testing::Test {
protected:
    // Overwrites app.rc on each call, so one test can compile many scripts in turn while its other
    // files stay in the folder.
    bool Compile(const std::string& script, res::ResourceFile& out, std::string& error)
    {
        WriteText(m_folder, "app.rc", script);
        return rescomp::CompileScript(m_folder.Path() / "app.rc", out, error);
    }
    // For scripts that must be refused: a script that compiles fails the test here and is printed,
    // but the caller still goes on with whatever error holds.
    std::string ErrorOf(const std::string& script)
    {
        res::ResourceFile file;
        std::string error;
        EXPECT_FALSE(Compile(script, file, error)) << script;
        return error;
    }

    TempFolder m_folder{"rescomp"};
};

// Covers what the compiler must accept in a header: comments, a value in parentheses built on
// another define (IDS_OTHER is 1000 + 17 = 1017), style names combined under a new name, and a
// function-like macro that the script never uses.
const char* kHeader = R"(// ids
#define IDD_ABOUT   100
#define IDR_MAIN    200
#define IDS_TITLE   1000
#define IDS_OTHER   (IDS_TITLE + 17)
#define IDC_NAME    1001
#define IDC_ICON    1002
#define IDI_APP     300
#define IDB_LOGO    400
#define IDP_SKIN    500
#define ID_FILE_EXIT 57665
#define MY_STYLE    (WS_CHILD | WS_VISIBLE | SS_NOTIFY)
#define FUNCTION(x) x
)";

// A raw literal, so \t, \n, \xC3 and the doubled quotes reach the compiler undecoded. IDC_HAND and
// Splash have no define in ids.h and must therefore become string names, while IDI_APP and the
// others become numbers. The test writes no afxres.h, yet the include and IDC_STATIC have to work.
const char* kScript = R"(#include "ids.h"
#include "afxres.h"
#pragma code_page(65001)

LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US

STRINGTABLE
BEGIN
    IDS_TITLE   "Vidmeld ""Editor"""
    IDS_OTHER,  "Line\tTab\nCaf\xC3\xA9"
END

IDD_ABOUT DIALOGEX 0, 0, 235, -55
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
EXSTYLE WS_EX_TOOLWINDOW
CAPTION "About"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    ICON            IDI_APP, IDC_ICON, 11, 17, 20, 20
    LTEXT           "Name:", IDC_STATIC, 40, 10, 119, 8, SS_NOPREFIX
    EDITTEXT        IDC_NAME, 40, 25, 119, 14, ES_AUTOHSCROLL | NOT WS_BORDER, WS_EX_CLIENTEDGE
    DEFPUSHBUTTON   "OK", IDOK, 178, 7, 50, 14, WS_GROUP
    AUTOCHECKBOX    "&Check", 1003, 7, 40, 50, 10
    COMBOBOX        1004, 7, 52, 50, 60, CBS_DROPDOWNLIST | WS_VSCROLL
    CONTROL         "", 1005, "SysListView32", LVS_REPORT | WS_BORDER, 7, 70, 100, 50
    CONTROL         "Push", 1006, BUTTON, BS_OWNERDRAW, 1, 2, 3, 4, WS_EX_STATICEDGE
    CONTROL         IDB_LOGO, 1007, "Static", SS_BITMAP | MY_STYLE, 0, 0, 10, 10
END

IDR_MAIN MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open...\tCtrl+O",  101
        MENUITEM SEPARATOR
        MENUITEM "E&xit",             ID_FILE_EXIT, GRAYED CHECKED
    END
    MENUITEM "&Help", 102, INACTIVE
END

IDI_APP     ICON    "app.ico"
IDC_HAND    CURSOR  "hand.cur"
IDB_LOGO    BITMAP  "logo.bmp"
IDP_SKIN    PNG     "skin.png"
Splash      RCDATA  DISCARDABLE "blob.bin"
)";

} // namespace

TEST_F(ScriptFixture, CompiledScriptLoadsBackIdentically)
{
    WriteText(m_folder, "ids.h", kHeader);
    testfiles::WriteBytes(m_folder.File("app.ico"), IconFile(false));
    testfiles::WriteBytes(m_folder.File("hand.cur"), IconFile(true));
    // A 14-byte file header, a 40-byte bitmap header and one 4-byte pixel, 58 bytes in all.
    res::Bytes bmp(14 + 40 + 4, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[14] = 40;
    bmp[14 + 40] = 0xAB;
    testfiles::WriteBytes(m_folder.File("logo.bmp"), bmp);
    // Only the start of a PNG signature: the file goes in under the type name PNG, and this test
    // asks only that the resource can be found.
    testfiles::WriteBytes(m_folder.File("skin.png"), res::Bytes{0x89, 'P', 'N', 'G'});
    testfiles::WriteBytes(m_folder.File("blob.bin"), res::Bytes{7});

    res::ResourceFile file;
    std::string error;
    ASSERT_TRUE(Compile(kScript, file, error)) << error;
    // From here on the checks read the written file through the module, so a fault in either the
    // writer or the loader shows up too.
    testfiles::WriteBytes(m_folder.File("eng.dat"), res::WriteResourceFile(file));
    HMODULE module = LoadLibraryA(m_folder.File("eng.dat"));
    ASSERT_NE(module, nullptr) << res::LastLoadError().GetString();

    char text[64];
    // The count leaves out the terminator: 7 letters, a space and the 8 characters of "Editor"
    // with its quotes make 16.
    EXPECT_EQ(LoadStringA(module, 1000, text, sizeof text), 16);
    EXPECT_STREQ(text, "Vidmeld \"Editor\"");
    // Ids 1000 and 1017 fall into different blocks of 16 strings (1000 / 16 = 62, 1017 / 16 = 63),
    // so this also needs a second block.
    EXPECT_GT(LoadStringA(module, 1017, text, sizeof text), 0);
    EXPECT_STREQ(text, "Line\tTab\nCaf\xC3\xA9");

    const DialogTemplate* about = FindDialogTemplate(module, MAKEINTRESOURCE(100));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->id, 100);
    // The height is negative to show that the sign survives the 16-bit field.
    EXPECT_EQ(about->cy, -55);
    EXPECT_EQ(about->cx, 235);
    // WS_POPUP 0x80000000, WS_CAPTION 0xC00000, WS_SYSMENU 0x80000, DS_MODALFRAME 0x80 and
    // DS_SETFONT 0x40 together.
    EXPECT_EQ(about->style, 0x80C800C0u);
    EXPECT_EQ(about->exStyle, 0x80u);
    EXPECT_EQ(about->caption, "About");
    EXPECT_EQ(about->fontFace, "MS Shell Dlg");
    EXPECT_EQ(about->fontPointSize, 8);
    // Must be an ASSERT: the loop below indexes items by the length of the expected table.
    ASSERT_EQ(about->items.size(), 9u);
    // Styles include what each keyword adds by itself. EDITTEXT gives 0x50010080: child and
    // visible 0x50000000, tab stop 0x10000, ES_AUTOHSCROLL 0x80, with the border taken away by
    // NOT. LTEXT adds WS_GROUP 0x20000, while CONTROL adds no tab stop. A numeric title reads back
    // as "#300", and IDC_STATIC, -1, as the WORD 0xFFFF.
    struct Expected {
        const char* className;
        const char* text;
        WORD id;
        DWORD style;
        DWORD exStyle;
        short x, y, cx, cy;
    } expected[] = {
        {"Static", "#300", 1002, 0x50000003, 0, 11, 17, 20, 20},
        {"Static", "Name:", 0xFFFF, 0x50020080, 0, 40, 10, 119, 8},
        {"Edit", "", 1001, 0x50010080, 0x200, 40, 25, 119, 14},
        {"Button", "OK", 1, 0x50030001, 0, 178, 7, 50, 14},
        {"Button", "&Check", 1003, 0x50010003, 0, 7, 40, 50, 10},
        {"ComboBox", "", 1004, 0x50210003, 0, 7, 52, 50, 60},
        {"SysListView32", "", 1005, 0x50800001, 0, 7, 70, 100, 50},
        {"Button", "Push", 1006, 0x5000000B, 0x20000, 1, 2, 3, 4},
        {"Static", "#400", 1007, 0x5000010E, 0, 0, 0, 10, 10},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DialogItemTemplate& item = about->items[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(item.className, expected[i].className);
        EXPECT_EQ(item.text, expected[i].text);
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.style, expected[i].style);
        EXPECT_EQ(item.exStyle, expected[i].exStyle);
        EXPECT_EQ(item.x, expected[i].x);
        EXPECT_EQ(item.y, expected[i].y);
        EXPECT_EQ(item.cx, expected[i].cx);
        EXPECT_EQ(item.cy, expected[i].cy);
    }

    const MenuTemplate* menu = FindMenuTemplate(module, MAKEINTRESOURCE(200));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 2u);
    const MenuItemTemplate& popup = menu->items[0];
    EXPECT_EQ(popup.text, "&File");
    // Menu flags are the MF_ values: 0x10 popup, 0x800 separator, 0x9 grayed (1) plus checked (8),
    // and 0x2 for INACTIVE.
    EXPECT_EQ(popup.flags, 0x10u);
    ASSERT_EQ(popup.items.size(), 3u);
    EXPECT_EQ(popup.items[0].text, "&Open...\tCtrl+O");
    EXPECT_EQ(popup.items[0].id, 101u);
    EXPECT_EQ(popup.items[1].flags, 0x800u);
    EXPECT_EQ(popup.items[2].id, 57665u);
    EXPECT_EQ(popup.items[2].flags, 0x9u);
    EXPECT_EQ(menu->items[1].flags, 0x2u);

    // One id space per type: 300 is the icon group, images get their own ids.
    HRSRC group = FindResourceA(module, MAKEINTRESOURCE(300), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(SizeofResource(module, group), 6u + 16u);
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCE(1), RT_ICON), nullptr);
    // String names and type names are looked up without regard to case: "idc_hand" finds IDC_HAND,
    // "png" finds PNG and "SPLASH" finds Splash.
    HRSRC hand = FindResourceA(module, "idc_hand", RT_GROUP_CURSOR);
    ASSERT_NE(hand, nullptr);
    HRSRC cursorImage = FindResourceA(module, MAKEINTRESOURCE(1), RT_CURSOR);
    ASSERT_NE(cursorImage, nullptr);
    // A cursor image is stored with its hotspot in front, two 16-bit values, which moves the
    // header's leading 40 to byte 4.
    auto* hotspot = static_cast<const uint8_t*>(LockResource(LoadResource(module, cursorImage)));
    EXPECT_EQ(hotspot[0], 1); // hotspot x, then the image's header
    EXPECT_EQ(hotspot[4], 40);
    HRSRC logo = FindResourceA(module, MAKEINTRESOURCE(400), RT_BITMAP);
    ASSERT_NE(logo, nullptr);
    // The 58-byte file less its 14-byte file header, which a bitmap resource does not keep.
    EXPECT_EQ(SizeofResource(module, logo), 44u);
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCE(500), "png"), nullptr);
    EXPECT_NE(FindResourceA(module, "SPLASH", RT_RCDATA), nullptr);
    // The LANGUAGE statement packed into one word: sublanguage 1 shifted left by 10, plus language
    // 9.
    EXPECT_EQ(file.entries.front().language, 0x0409);
    FreeLibrary(module);
}

TEST_F(ScriptFixture, ConditionsAndDefinitions)
{
    res::ResourceFile file;
    std::string error;
    // A ends as (B - 2) with B as (4 + 5), so the string gets id 7. Skipped branches must not be
    // parsed, or #error and the garbage line would fail the compile; the bare #elif guards no
    // lines but has to be accepted.
    ASSERT_TRUE(Compile(R"(#define A 5
#ifdef A
#define B (4 + 5)
#undef A
#define A (B - 2)
#else
#error not here
#endif
#if 0
garbage ~~~ @@@
#elif
#endif
#if !defined(A)
STRINGTABLE BEGIN 1 "no" END
#endif
STRINGTABLE BEGIN A, "seven" END
)",
                        file, error))
        << error;
    ASSERT_EQ(file.entries.size(), 1u);
    // Block numbers count from 1 and hold 16 ids each: id 7 lies in block 7 / 16 + 1 = 1, at index
    // 7.
    EXPECT_EQ(file.entries[0].name, res::ResourceId::Number(1));
    std::vector<std::string> strings;
    ASSERT_TRUE(res::DecodeStringBlock(file.entries[0].data, strings, error));
    EXPECT_EQ(strings[7], "seven");
    // An id the script never set reads as an empty string, which also shows that the "no" string
    // was left out.
    EXPECT_EQ(strings[1], "");
}

TEST_F(ScriptFixture, FaultsNameFileAndLine)
{
    WriteText(m_folder, "bad.h", "#define OK_ID 5\n#define BROKEN (\n");
    // Several cases name app.rc as their own data file: it exists and can be read, but its text is
    // no icon, bitmap, menu, dialog or string block.
    struct Case {
        const char* script;
        // The line is that of the token where parsing stopped, so a missing comma is reported at
        // the BEGIN on the next line, and a missing END at the last line that holds a token.
        const char* where;
        // Part of the message, not the whole; an empty string matches any error, leaving only the
        // place to be checked.
        const char* what;
    } cases[] = {
        {"STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", "app.rc:4:", "duplicate string"},
        {"1 DIALOGEX 0, 0, 10\nBEGIN END\n", "app.rc:2:", "expected ','"},
        {"1 DIALOGEX 0,0,10,10\nBEGIN\n  BOGUS \"x\", 1, 0,0,1,1\nEND\n", "app.rc:3:", "unknown control"},
        {"1 DIALOGEX 0,0,10,10\nBEGIN\n  LTEXT \"x\", NOPE, 0,0,1,1\nEND\n", "app.rc:3:", "unknown name NOPE"},
        {"1 DIALOGEX 0,0,40000,10\nBEGIN\nEND\n", "app.rc:1:", "out of range"},
        {"\n1 MENU\nBEGIN\n  POPUP \"x\"\n  BEGIN\n", "app.rc:5:", "missing END"},
        {"1 PNG \"nothere.png\"\n", "app.rc:1:", "cannot read"},
        {"1 ICON \"app.rc\"\n", "app.rc:1:", "not an icon"},
        {"1 BITMAP \"app.rc\"\n", "app.rc:1:", "neither a .bmp nor a PNG"},
        {"1 TOOLBAR 16, 15\nBEGIN\n  BUTTON 5\n  MENUITEM 6\nEND\n", "app.rc:4:", "expected BUTTON, SEPARATOR"},
        {"1 TOOLBAR 16\nBEGIN END\n", "app.rc:2:", "after the button image width"},
        {"#include \"missing.h\"\n", "app.rc:1:", "cannot read"},
        {"#include \"bad.h\"\nSTRINGTABLE BEGIN BROKEN \"x\" END\n", "bad.h:2:", ""},
        {"STRINGTABLE BEGIN 1 \"open\nEND\n", "app.rc:1:", "closing quote"},
        {"1 MENU BEGIN MENUITEM \"a\", 1 END\n1 MENU BEGIN END\n", "app.rc:2:", "duplicate resource"},
        {"#ifdef X\n", "app.rc", "#endif"},
        {"1 VERSIONINFO\n", "app.rc:1:", "not supported"},
        {"1 STRANGE 5\n", "app.rc:1:", "unknown resource type"},
        // Types the resource file reads as menus, dialogs and string blocks.
        {"\n1 6 \"app.rc\"\n", "app.rc:2:", "of type #6 is no string block"},
        {"#define RT_DIALOG 5\n1 RT_DIALOG \"app.rc\"\n", "app.rc:2:", "of type #5 is no dialog"},
        {"7 4 DISCARDABLE \"app.rc\"\n", "app.rc:1:", "of type #4 is no menu"},
        {"#define X (X + 1)\nSTRINGTABLE BEGIN X \"x\" END\n", "app.rc:1:", "refers to itself"},
    };
    for (const Case& c : cases) {
        std::string error = ErrorOf(c.script);
        EXPECT_NE(error.find(c.where), std::string::npos) << c.script << " -> " << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << c.script << " -> " << error;
    }
}

// A file given under a numeric type that the resource file reads as a
// string block is taken when it holds one, and the written file reads back.
TEST_F(ScriptFixture, StringBlockFromAFileReadsBack)
{
    testfiles::WriteBytes(m_folder.File("block.bin"), res::EncodeStringBlock({"one", "", "three"}));
    res::ResourceFile file;
    std::string error;
    // Type 6 is RT_STRING and 3 is the block's number, so its strings have the ids from 32 on, and
    // "three" at index 2 is string 34.
    ASSERT_TRUE(Compile("3 6 \"block.bin\"\n", file, error)) << error;
    const res::Bytes bytes = res::WriteResourceFile(file);
    res::ResourceFile back;
    ASSERT_TRUE(res::ParseResourceFile(bytes.data(), bytes.size(), back, error)) << error;
    ASSERT_EQ(back.entries.size(), 1u);
    std::vector<std::string> strings;
    ASSERT_TRUE(res::DecodeStringBlock(back.entries[0].data, strings, error)) << error;
    EXPECT_EQ(strings[2], "three");
}

TEST_F(ScriptFixture, ToolBarStoresImageSizeAndButtonIds)
{
    res::ResourceFile file;
    std::string error;
    ASSERT_TRUE(Compile("#define ID_CUT 57635\n"
                        "IDR_TOOLS TOOLBAR DISCARDABLE 16, 15\n"
                        "BEGIN\n"
                        "    BUTTON ID_CUT\n"
                        "    SEPARATOR\n"
                        "    BUTTON 0x8001\n"
                        "END\n",
                        file, error))
        << error;
    ASSERT_EQ(file.entries.size(), 1u);
    const res::ResourceEntry& entry = file.entries[0];
    // RT_TOOLBAR is 241, and Key() writes a number with a leading '#'. IDR_TOOLS has no define, so
    // it stays a string name.
    EXPECT_EQ(entry.type.Key(), "#241");
    EXPECT_EQ(entry.name.Key(), "IDR_TOOLS");
    // Little-endian words: version 1, width 16, height 15, count 3, then the ids. The separator
    // counts as an item with id 0, and 57635 is 0xE123, stored as 0x23, 0xE1.
    const res::Bytes expected = {1, 0, 16, 0, 15, 0, 3, 0, 0x23, 0xE1, 0, 0, 0x01, 0x80};
    EXPECT_EQ(entry.data, expected);
}

TEST(EmbeddingSourceTest, RegistersTheBytes)
{
    std::string source = rescomp::EmbeddingSource(res::Bytes{0x56, 0x0F}, "app.rc");
    // Each byte is written as two lower-case hex digits, so 0x0F has to keep its leading zero.
    EXPECT_NE(source.find("0x56, 0x0f,"), std::string::npos) << source;
    EXPECT_NE(source.find("RegisterBuiltInResources(kResources, sizeof kResources)"), std::string::npos);
}
