/*
 * Runs LoadLanguagePack against a temporary program folder filled with small resource modules
 * built in memory. Each module holds one string, its own language name, under the same id, so the
 * title loaded through the current resource module shows which module is active. A built-in module
 * with the same id stands behind them for the cases where no language module loads. The fixture
 * records the modules loaded through Load and frees them after each test, once the resource handle
 * has been reset.
 */
#include "ReUse/AppMan/AppManager.h"

#include "Platform/Resource/ResourceFormat.h"
#include "Platform/Resource/WinResource.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

using testfiles::Bytes;
using testfiles::TempFolder;

namespace {

constexpr UINT kTitleId = 61000; // block 3813, slot 8

Bytes ModuleWithTitle(const std::string& title)
{
    // A string resource holds a whole block of strings, so the other slots stay empty and only the
    // title's slot is filled. 61000 is 3812 * 16 + 8, and block numbers start at 1, which gives
    // block 3813.
    std::vector<std::string> strings(res::kStringsPerBlock);
    strings[kTitleId % res::kStringsPerBlock] = title;
    res::ResourceEntry entry;
    entry.type = res::ResourceId::Number(res::kTypeString);
    entry.name = res::ResourceId::Number(res::StringBlockOf(kTitleId));
    entry.data = res::EncodeStringBlock(strings);
    res::ResourceFile file;
    file.entries.push_back(entry);
    return res::WriteResourceFile(file);
}

class LanguagePackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static storage keeps the bytes alive after this function returns, because the
        // registration is given only a pointer and a size.
        static const Bytes builtIn = ModuleWithTitle("built-in");
        ASSERT_TRUE(RegisterBuiltInResources(builtIn.data(), builtIn.size()));
    }
    void SetUp() override
    {
        std::filesystem::create_directories(m_folder.Path() / "Lang");
        // "fre" and "jpa" are left out on purpose of the missing-module tests, so adding them here
        // would break those. "xyz" is not in the language table and can be reached only through
        // the caller's name.
        for (const char* name : {"eng", "chs", "cht", "xyz"})
            testfiles::WriteBytes(m_folder.File(std::string("Lang/") + name + ".dat"), ModuleWithTitle(name));
    }
    void TearDown() override
    {
        // The reset comes before the frees, so the current resource handle does not name an
        // unloaded module.
        AfxSetResourceHandle(nullptr);
        for (HINSTANCE module : m_loaded)
            FreeLibrary(module);
    }
    HINSTANCE Load(int copyFlag, int index, CString& name)
    {
        HINSTANCE module = LoadLanguagePack(m_folder.Folder(), copyFlag, &index, &name);
        if (module)
            m_loaded.push_back(module);
        return module;
    }
    static CString Title()
    {
        CString title;
        title.LoadString(kTitleId);
        return title;
    }
    // Creating the parent folder matters too: LoadLanguagePack skips a data entry whose folder
    // does not exist.
    void Put(const std::string& relative, const std::string& text)
    {
        std::filesystem::create_directories((m_folder.Path() / relative).parent_path());
        testfiles::WriteBytes(m_folder.File(relative), Bytes(text.begin(), text.end()));
    }
    std::string Content(const std::string& relative)
    {
        Bytes bytes = testfiles::ReadBytes(m_folder.File(relative));
        return std::string(bytes.begin(), bytes.end());
    }

    TempFolder m_folder{"langpack"};
    std::vector<HINSTANCE> m_loaded;
};

} // namespace

TEST_F(LanguagePackTest, IndexChoosesTheModuleAndItsStringsWin)
{
    struct Case {
        int index;
        const char* given;
        // Index 7 replaces the given "eng" with "cht". 8 is one past the table and -1 lies below
        // it, so both keep the given name.
        const char* name;
    } cases[] = {{7, "eng", "cht"}, {6, "", "chs"}, {0, "cht", "eng"}, {8, "xyz", "xyz"}, {-1, "chs", "chs"}};
    for (const Case& c : cases) {
        CString name = c.given;
        HINSTANCE module = Load(0, c.index, name);
        ASSERT_NE(module, nullptr) << c.index;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(AfxGetResourceHandle(), module);
        EXPECT_EQ(Title(), c.name);
    }
}

TEST_F(LanguagePackTest, MissingModuleKeepsTheResourceModule)
{
    CString name = "fre";
    EXPECT_EQ(Load(0, 1, name), nullptr);
    EXPECT_EQ(name, "fre");
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleA(nullptr));
    EXPECT_EQ(Title(), "built-in");

    CString chs;
    HINSTANCE module = Load(0, 6, chs);
    ASSERT_NE(module, nullptr);
    CString jpa;
    // Index 5 fills in "jpa", whose module is absent, so the "chs" module loaded just before has
    // to stay current.
    EXPECT_EQ(Load(0, 5, jpa), nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), module);
    EXPECT_EQ(Title(), "chs");
}

TEST_F(LanguagePackTest, CopyFlagPutsLanguageDataInPlace)
{
    Put("lang01/cht.dat", "functions cht");
    Put("lang03/cht.dat", "tools cht");
    Put("datas/effect/lang_ef/cht.dat", "effects cht");
    Put("datamanfunc.dat", "old functions");
    Put("Imgftinit.dat", "old filters");
    Put("ToolsInit.dat", "old tools");
    Put("datas/effect/effect.dat", "old effects");

    CString name;
    // With copyFlag 0 the sources are present but no target may change.
    ASSERT_NE(Load(0, 7, name), nullptr);
    EXPECT_EQ(Content("datamanfunc.dat"), "old functions");
    EXPECT_EQ(Content("datas/effect/effect.dat"), "old effects");

    ASSERT_NE(Load(1, 7, name), nullptr);
    EXPECT_EQ(Content("datamanfunc.dat"), "functions cht");
    EXPECT_EQ(Content("Imgftinit.dat"), "old filters"); // no "\lang02" folder
    EXPECT_EQ(Content("ToolsInit.dat"), "tools cht");
    EXPECT_EQ(Content("datas/effect/effect.dat"), "effects cht");
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "ToolsInit.dat.langtmp"));
}

TEST_F(LanguagePackTest, MissingSourceKeepsTheTarget)
{
    Put("lang01/eng.dat", "functions eng");
    // The folder exists but has no eng.dat, so the entry passes the folder test and the missing
    // source alone protects the target.
    Put("lang02/other.dat", "x");
    Put("datamanfunc.dat", "old functions");
    Put("Imgftinit.dat", "old filters");
    CString name;
    HINSTANCE module = Load(1, 0, name);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Content("datamanfunc.dat"), "functions eng");
    EXPECT_EQ(Content("Imgftinit.dat"), "old filters");
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "ToolsInit.dat"));

    // Even without a module the data files are put in place.
    Put("lang01/jpa.dat", "functions jpa");
    EXPECT_EQ(Load(1, 5, name), nullptr);
    EXPECT_EQ(Content("datamanfunc.dat"), "functions jpa");
}
