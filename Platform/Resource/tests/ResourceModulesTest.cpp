/*
 * Checks the encoders, the file reader and the module lookups against resource files that the
 * tests build themselves. The helpers turn plain values into entries, FileOf packs them into the
 * bytes of a file, and the fixture writes such a file to a folder and loads it as a module. The
 * format tests work on the bytes alone. The module table is shared by the whole process, so the
 * fixture undoes its loads and its resource handle after each test, while resources registered as
 * built-in stay for the tests that follow.
 */
#include "Platform/Kernel/WinFile.h"
#include "Platform/Resource/ResourceModules.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace res;
using testfiles::TempFolder;

namespace {

ResourceEntry Entry(WORD type, ResourceId name, Bytes data, WORD language = 0)
{
    ResourceEntry entry;
    entry.type = ResourceId::Number(type);
    entry.name = std::move(name);
    entry.language = language;
    entry.data = std::move(data);
    return entry;
}

ResourceEntry Strings(WORD block, std::vector<std::string> strings)
{
    return Entry(kTypeString, ResourceId::Number(block), EncodeStringBlock(strings));
}

ResourceEntry Dialog(WORD id, const std::string& caption)
{
    DialogTemplate dialog;
    dialog.caption = caption;
    dialog.cx = 100;
    dialog.cy = 50;
    DialogItemTemplate ok;
    ok.className = "Button";
    ok.text = "OK";
    ok.id = 1;
    ok.style = 0x50010001;
    dialog.items.push_back(ok);
    return Entry(kTypeDialog, ResourceId::Number(id), EncodeDialog(dialog));
}

ResourceEntry Menu(WORD id, const std::string& popup)
{
    MenuTemplate menu;
    MenuItemTemplate file;
    file.text = popup;
    file.flags = 0x10; // MF_POPUP
    MenuItemTemplate exit;
    exit.text = "E&xit";
    exit.id = 57665;
    file.items.push_back(exit);
    menu.items.push_back(file);
    return Entry(kTypeMenu, ResourceId::Number(id), EncodeMenu(menu));
}

Bytes FileOf(std::vector<ResourceEntry> entries)
{
    ResourceFile file;
    file.entries = std::move(entries);
    return WriteResourceFile(file);
}

// Loads a module written from entries and frees it at the end.
class ModuleFixture : public ::testing::Test {
protected:
    // A second file loaded in the same test needs a name of its own: while a module is loaded, its
    // path gives back the same handle, whatever has been written to the file since.
    HMODULE Load(const std::vector<ResourceEntry>& entries, const std::string& name = "module.dat")
    {
        CString path = m_folder.File(name);
        testfiles::WriteBytes(path, FileOf(entries));
        HMODULE module = LoadLibraryA(path);
        if (module)
            m_loaded.push_back(module);
        return module;
    }
    void TearDown() override
    {
        // The resource handle lives in the process-wide table, so a test that sets it must not
        // leave it to the next one.
        AfxSetResourceHandle(nullptr);
        for (HMODULE module : m_loaded)
            FreeLibrary(module);
    }

    TempFolder m_folder{"resmod"};
    std::vector<HMODULE> m_loaded;
};

} // namespace

TEST(ResourceIdTest, NumbersAndTextsHaveOneKeyEach)
{
    EXPECT_EQ(ResourceId::Text("#123"), ResourceId::Number(123));
    EXPECT_EQ(ResourceId::Text("png"), ResourceId::Text("PNG"));
    // "#12a" has a character that is no digit and "#99999" is above 65535, the largest WORD, so
    // both stay texts.
    EXPECT_FALSE(ResourceId::Text("#12a") == ResourceId::Number(12));
    EXPECT_FALSE(ResourceId::Text("#99999").numeric);
    EXPECT_EQ(*ResourceId::FromArgument(MAKEINTRESOURCE(7)), ResourceId::Number(7));
    EXPECT_FALSE(ResourceId::FromArgument(nullptr).has_value());
}

TEST(ResourceFormatTest, TemplatesSurviveEncoding)
{
    DialogTemplate dialog;
    dialog.style = 0x80C80080;
    dialog.exStyle = 0x8;
    dialog.x = -3;
    dialog.y = 4;
    dialog.cx = 300;
    dialog.cy = 200;
    dialog.caption = "Réglages";
    dialog.fontFace = "MS Shell Dlg";
    dialog.fontPointSize = 8;
    dialog.items.push_back({"Edit", "", 1001, 0x50810080, 0x200, 7, 8, 9, 10});
    DialogTemplate back;
    // An id set in advance must survive, because IndexTemplates sets it from the entry's name
    // before it decodes the data.
    back.id = 42;
    std::string error;
    ASSERT_TRUE(DecodeDialog(EncodeDialog(dialog), back, error)) << error;
    EXPECT_EQ(back.id, 42);
    EXPECT_EQ(back.caption, dialog.caption);
    EXPECT_EQ(back.x, -3);
    EXPECT_EQ(back.style, dialog.style);
    ASSERT_EQ(back.items.size(), 1u);
    EXPECT_EQ(back.items[0].exStyle, 0x200u);
    EXPECT_EQ(back.items[0].cy, 10);
}

// Every way of cutting or bending a good file must be refused, with a reason.
TEST(ResourceFormatTest, DamagedFilesAreRefused)
{
    Bytes good = FileOf({Strings(1, {"a", "b"}), Dialog(100, "D"), Menu(200, "&File"),
                         Entry(kTypeRawData, ResourceId::Text("BLOB"), Bytes{1, 2, 3})});
    ResourceFile parsed;
    std::string error;
    ASSERT_TRUE(ParseResourceFile(good.data(), good.size(), parsed, error)) << error;
    ASSERT_EQ(parsed.entries.size(), 4u);

    // Cuts the file at every length from 0 to one byte short, so each field and each border
    // between entries is the place of the cut once.
    for (size_t length = 0; length < good.size(); ++length) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        // Cleared before each try, or a message left from the previous length would pass the check
        // below.
        error.clear();
        EXPECT_FALSE(ParseResourceFile(cut.data(), cut.size(), parsed, error)) << "length " << length;
        EXPECT_FALSE(error.empty());
    }
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    } cases[] = {
        {"huge entry count", 11, 0x7F},
        {"unknown id kind", 12, 9},
        {"version", 4, 2},
    };
    for (const Case& c : cases) {
        // A fresh copy with one byte changed makes the refusal come from that byte and not from an
        // earlier case.
        Bytes bent = good;
        bent[c.offset] = c.value;
        error.clear();
        EXPECT_FALSE(ParseResourceFile(bent.data(), bent.size(), parsed, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_FALSE(ParseResourceFile(longer.data(), longer.size(), parsed, error));
    EXPECT_NE(error.find("stray"), std::string::npos) << error;

    // A dialog entry whose own contents are short is caught by the file reader.
    ResourceEntry broken = Dialog(5, "x");
    // The data is shortened before FileOf packs it, so the file around it is whole and the refusal
    // has to come from decoding the dialog.
    broken.data.resize(broken.data.size() - 3);
    Bytes withBroken = FileOf({broken});
    EXPECT_FALSE(ParseResourceFile(withBroken.data(), withBroken.size(), parsed, error));
    EXPECT_NE(error.find("entry 0"), std::string::npos) << error;
}

TEST(ResourceFormatTest, DeeplyNestedMenuIsRefusedNotRecursedForever)
{
    Bytes data;
    for (int i = 0; i < 10000; ++i) {
        // Each 12-byte record opens a popup and is followed by another, so every popup lies inside
        // the one before: 10000 levels in 120000 bytes. A decoder that recursed without a limit
        // could run out of stack here instead of returning false.
        const uint8_t popup[] = {1, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        data.insert(data.end(), std::begin(popup), std::end(popup));
    }
    MenuTemplate menu;
    std::string error;
    EXPECT_FALSE(DecodeMenu(data, menu, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ModuleFixture, OtherFilesFailWithBadFormat)
{
    CString text = m_folder.File("plain.dat");
    testfiles::WriteBytes(text, Bytes{'M', 'Z', 0, 0});
    EXPECT_EQ(LoadLibraryA(text), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));

    Bytes damaged = FileOf({Strings(1, {"x"})});
    damaged.resize(damaged.size() - 1);
    CString cut = m_folder.File("cut.dat");
    testfiles::WriteBytes(cut, damaged);
    EXPECT_EQ(LoadLibraryExA(cut, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    // The message has to be read before the next load, which clears it first. LoadLibraryExA puts
    // the path in front of the parser's text, so the file name is in it.
    EXPECT_NE(LastLoadError().Find("cut.dat"), -1);

    EXPECT_EQ(LoadLibraryA(m_folder.File("missing.dat")), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(LoadLibraryA(m_folder.Folder()), nullptr);
}

TEST_F(ModuleFixture, RawResourcesAndOneIdSpacePerType)
{
    // The number 7 is used under four types, so a lookup must match type and name together.
    HMODULE module = Load({Entry(kTypeRawData, ResourceId::Number(7), Bytes{1, 2, 3}),
                           Entry(kTypeBitmap, ResourceId::Number(7), Bytes{9, 9}),
                           Entry(kTypeRawData, ResourceId::Text("Blob"), Bytes{}),
                           Entry(0, ResourceId::Number(7), Bytes{}),
                           Dialog(7, "seven")});
    ASSERT_NE(module, nullptr);
    ResourceEntry named;
    named.type = ResourceId::Text("png");
    named.name = ResourceId::Number(7);
    named.data = {0x89, 'P'};
    HMODULE other = Load({named}, "other.dat");
    ASSERT_NE(other, nullptr);

    HRSRC raw = FindResourceA(module, MAKEINTRESOURCE(7), RT_RCDATA);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(SizeofResource(module, raw), 3u);
    auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, raw)));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[2], 3);
    HRSRC bitmap = FindResourceA(module, "#7", RT_BITMAP);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(SizeofResource(module, bitmap), 2u);
    // The "Blob" entry has no data and is still found: an empty entry is not a missing one.
    EXPECT_NE(FindResourceA(module, "blob", RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceA(module, "blob", RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindMenuTemplate(module, MAKEINTRESOURCE(7)), nullptr);
    ASSERT_NE(FindDialogTemplate(module, MAKEINTRESOURCE(7)), nullptr);
    EXPECT_EQ(FindDialogTemplate(module, MAKEINTRESOURCE(7))->id, 7);
    // Type names are texts without regard to case.
    HRSRC png = FindResourceA(other, MAKEINTRESOURCE(7), "PNG");
    ASSERT_NE(png, nullptr);
    // A resource handle only counts with its own module.
    EXPECT_EQ(SizeofResource(module, png), 0u);
    EXPECT_EQ(LoadResource(module, png), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, png), 2u);
}

TEST_F(ModuleFixture, LanguageModuleOverridesAndBuiltInFillsGaps)
{
    // A registration cannot be taken back, so these entries stay in the program module for later
    // tests in the same process, which must not expect ids 3001 to 3003 or block 626 to be free.
    static const Bytes builtIn = FileOf({Strings(626, {"built-in zero", "built-in one"}), Dialog(3001, "Built-in"),
                                         Menu(3002, "&File"), Dialog(3003, "Only built-in")});
    ASSERT_TRUE(RegisterBuiltInResources(builtIn.data(), builtIn.size()));
    HMODULE language = Load({Strings(626, {"", "module one"}), Dialog(3001, "Module"), Menu(3002, "&Fichier")});
    ASSERT_NE(language, nullptr);
    // Block 626 starts at id (626 - 1) * 16 = 10000, so zero is 10000 and one is 10001.
    const UINT zero = 625 * 16, one = 625 * 16 + 1;

    char text[64];
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleA(nullptr));
    EXPECT_GT(LoadStringA(nullptr, one, text, sizeof text), 0);
    EXPECT_STREQ(text, "built-in one");
    EXPECT_EQ(FindDialogTemplate(nullptr, MAKEINTRESOURCE(3001))->caption, "Built-in");

    AfxSetResourceHandle(language);
    EXPECT_GT(LoadStringA(nullptr, one, text, sizeof text), 0);
    EXPECT_STREQ(text, "module one");
    // The module has an empty string in slot 0, so this id falls back to the program, while 10001
    // in the same block keeps the module's text.
    EXPECT_GT(LoadStringA(nullptr, zero, text, sizeof text), 0);
    EXPECT_STREQ(text, "built-in zero");
    // Asked for by its handle, the module has no fallback, and its empty slot counts as no string.
    EXPECT_EQ(LoadStringA(language, zero, text, sizeof text), 0);
    EXPECT_EQ(FindDialogTemplate(nullptr, MAKEINTRESOURCE(3001))->caption, "Module");
    EXPECT_EQ(FindMenuTemplate(nullptr, MAKEINTRESOURCE(3002))->items.at(0).text, "&Fichier");
    EXPECT_EQ(FindDialogTemplate(nullptr, MAKEINTRESOURCE(3003))->caption, "Only built-in");
    EXPECT_EQ(FindDialogTemplate(language, MAKEINTRESOURCE(3003)), nullptr);
    EXPECT_EQ(FindDialogTemplate(GetModuleHandleA(nullptr), MAKEINTRESOURCE(3001))->caption, "Built-in");
    CString loaded;
    EXPECT_TRUE(loaded.LoadString(one));
    EXPECT_EQ(loaded, "module one");
    // Id 10006 is slot 6 of block 626, which neither file fills.
    EXPECT_FALSE(loaded.LoadString(one + 5));
    EXPECT_EQ(loaded, "module one");

    // Freeing the resource module falls back to the program's resources.
    m_loaded.clear();
    // The list was emptied so that TearDown does not free this handle again. The call drops the
    // one reference taken by Load, which erases the module and clears the resource handle.
    EXPECT_TRUE(FreeLibrary(language));
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleA(nullptr));
    EXPECT_EQ(FindDialogTemplate(nullptr, MAKEINTRESOURCE(3001))->caption, "Built-in");
    EXPECT_FALSE(FreeLibrary(language));
    EXPECT_TRUE(FreeLibrary(GetModuleHandleA(nullptr)));
    EXPECT_NE(FindDialogTemplate(nullptr, MAKEINTRESOURCE(3001)), nullptr);
}

TEST_F(ModuleFixture, LoadStringFollowsBufferSize)
{
    HMODULE module = Load({Strings(1, {"", "Hello", "h\xC3\xA9llo"})});
    ASSERT_NE(module, nullptr);
    // With a bufferMax of 5, "Hello" gives 4 bytes and the terminator takes the fifth. In the
    // third string the accented letter is two bytes, so a bufferMax of 3 would split it and just
    // "h" is copied, while 4 takes it whole. Id 0 is an empty string and id 9 was left out of the
    // block; both count as missing.
    struct Case {
        UINT id;
        int bufferMax;
        int expected;
        const char* text;
    } cases[] = {
        {1, 64, 5, "Hello"}, {1, 6, 5, "Hello"}, {1, 5, 4, "Hell"},  {1, 1, 0, ""},
        {0, 64, 0, ""},      {9, 64, 0, ""},     {2, 3, 1, "h"},     {2, 4, 3, "h\xC3\xA9"},
    };
    for (const Case& c : cases) {
        char buffer[80];
        // The fill shows that a missing string still empties the buffer, and it marks the byte
        // just past bufferMax, which must stay 'x'. With 80 bytes that index is in range for the
        // largest case, 64.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadStringA(module, c.id, buffer, c.bufferMax), c.expected) << c.id << "/" << c.bufferMax;
        EXPECT_STREQ(buffer, c.text) << c.id << "/" << c.bufferMax;
        EXPECT_EQ(buffer[c.bufferMax], 'x') << "wrote past the buffer";
    }
    EXPECT_EQ(LoadStringA(module, 1, nullptr, 10), 0);
}

TEST_F(ModuleFixture, LoadingTwiceCountsReferences)
{
    HMODULE first = Load({Dialog(1, "one")}, "twice.dat");
    ASSERT_NE(first, nullptr);
    // The name in other letter case must resolve to the same host path, which raises the count to
    // 2. Freeing second brings it back to 1, so the dialog is still found, and TearDown drops the
    // last reference.
    HMODULE second = LoadLibraryA(m_folder.File("TWICE.dat"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetModuleHandleA("twice.dat"), first);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_NE(FindDialogTemplate(first, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(GetModuleHandleA("nothing.dat"), nullptr);
}

TEST(ProgramModuleTest, ProgramModuleNamesTheExecutable)
{
    char path[4096];
    EXPECT_GT(GetModuleFileNameA(GetModuleHandleA(nullptr), path, sizeof path), 0u);
    EXPECT_NE(std::strstr(path, "resource_tests"), nullptr);
    // The bytes stop after five, short of a whole file, so the registration is refused.
    const uint8_t junk[] = {'V', 'M', 'R', 'S', 1};
    EXPECT_FALSE(RegisterBuiltInResources(junk, sizeof junk));
}
