#include "Platform/Kernel/HostPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

namespace fs = std::filesystem;

class HostPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("hostpath_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Datas" / "Tips");
        std::ofstream(root / "Datas" / "Tips" / "x.dat") << "tip";
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(HostPathTest, ExistingNamesResolveWithoutRegardToCase)
{
    std::string windows = root.string() + "\\datas\\tips\\X.DAT";
    HostPath resolved = ResolveHostPath(windows.c_str());
    ASSERT_TRUE(resolved.valid);
    EXPECT_EQ(resolved.path, (root / "Datas" / "Tips" / "x.dat").string());
}

TEST_F(HostPathTest, OfTwoSpellingsTheOneHoldingTheRestWins)
{
    // "datas" and "Datas" side by side, each with files of its own.
    fs::create_directories(root / "datas");
    std::ofstream(root / "datas" / "format01.dat") << "format";
    for (auto [given, expected] : {std::pair{"\\datas\\tips\\x.dat", fs::path("Datas") / "Tips" / "x.dat"},
                                   std::pair{"\\DATAS\\Format01.dat", fs::path("datas") / "format01.dat"},
                                   std::pair{"\\datas\\new.dat", fs::path("datas") / "new.dat"}}) {
        const std::string windows = root.string() + given;
        HostPath resolved = ResolveHostPath(windows.c_str());
        ASSERT_TRUE(resolved.valid);
        EXPECT_EQ(resolved.path, (root / expected).string()) << given;
    }
}

TEST_F(HostPathTest, APathThatExistsAsSpelledResolvesAsNameByName)
{
    // Both spellings exist side by side and each holds the rest as given,
    // so the path as spelled is taken; other spellings go name by name.
    fs::create_directories(root / "datas" / "Tips");
    std::ofstream(root / "datas" / "Tips" / "x.dat") << "other";
    fs::create_directories(root / "Datas" / "tips");
    for (const char* given : {"\\Datas\\Tips\\x.dat", "\\datas\\Tips\\x.dat", "/Datas/tips", "\\datas\\TIPS\\X.DAT",
                              "\\DATAS\\tips\\x.dat", "\\Datas\\Tips\\..\\tips", "\\datas\\Tips\\", "\\Datas\\new.dat",
                              "\\DATAS\\Tips\\x.dat\\more"}) {
        const std::string windows = root.string() + given;
        const HostPath quick = ResolveHostPath(windows.c_str());
        const HostPath byNames = ResolveHostPathByNames(windows.c_str());
        ASSERT_TRUE(quick.valid) << given;
        EXPECT_EQ(quick.path, byNames.path) << given;
        EXPECT_EQ(quick.trailingSeparator, byNames.trailingSeparator) << given;
    }
    // Searches: the pattern stays as given under the folder's spelling.
    for (const char* given : {"\\Datas\\Tips\\*", "\\datas\\Tips\\*.DAT", "\\DATAS\\tips\\x.?at", "\\Datas\\*",
                              "\\datas\\TIPS\\*", "\\Datas\\new\\*", "\\*"}) {
        const std::string windows = root.string() + given;
        const HostPath quick = ResolveHostPath(windows.c_str(), true);
        const HostPath byNames = ResolveHostPathByNames(windows.c_str(), true);
        ASSERT_TRUE(quick.valid) << given;
        EXPECT_EQ(quick.path, byNames.path) << given;
    }
    EXPECT_EQ(ResolveHostPath((root.string() + "\\datas\\Tips\\x.dat").c_str()).path,
              (root / "datas" / "Tips" / "x.dat").string());
    EXPECT_EQ(ResolveHostPath((root.string() + "\\Datas\\Tips\\x.dat").c_str()).path,
              (root / "Datas" / "Tips" / "x.dat").string());
    EXPECT_FALSE(ResolveHostPath((root.string() + "\\Datas\\a|b\\x.dat").c_str()).valid);
}

TEST_F(HostPathTest, MissingNamesKeepTheirSpellingAndSeparatorsFold)
{
    std::string windows = root.string() + "\\\\DATAS//New\\File.TXT\\";
    HostPath resolved = ResolveHostPath(windows.c_str());
    ASSERT_TRUE(resolved.valid);
    EXPECT_TRUE(resolved.trailingSeparator);
    EXPECT_EQ(resolved.path, (root / "Datas" / "New" / "File.TXT").string());
}

TEST_F(HostPathTest, IllegalNamesAreRefused)
{
    for (const char* name : {"a*b", "a?b", "a:b", "a<b", "a|b"}) {
        std::string windows = root.string() + "\\" + name;
        EXPECT_FALSE(ResolveHostPath(windows.c_str()).valid) << name;
    }
    EXPECT_FALSE(ResolveHostPath("").valid);
    EXPECT_FALSE(ResolveHostPath(nullptr).valid);
    std::string pattern = root.string() + "\\Datas\\*.*";
    EXPECT_TRUE(ResolveHostPath(pattern.c_str(), true).valid);
}

TEST_F(HostPathTest, LinksResolveInTheExistingPartOfAPath)
{
    const fs::path real = fs::canonical(root);
    fs::create_directory_symlink(real / "Datas", root / "link");
    const std::string linkText = (root / "link").string();
    struct Case {
        std::string given;
        std::string expected;
    } cases[] = {
        {linkText + "\\TIPS\\x.dat", (real / "Datas" / "Tips" / "x.dat").string()},
        {linkText + "\\..", real.string()},                       // ".." of the link's target
        {linkText + "\\new\\..\\more\\.\\name", (real / "Datas" / "more" / "name").string()},
        {root.string() + "\\missing\\..\\..", real.parent_path().string()},
        {"/", "/"},
        {"", ""},
        {"a|b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveHostPathLinks(c.given.c_str()), c.expected) << c.given;
    EXPECT_EQ(ResolveHostPathLinks("relative.txt"), (fs::current_path() / "relative.txt").string());
    EXPECT_FALSE(UserHomeFolder().empty());
}

TEST_F(HostPathTest, DriveLettersLiveUnderTheDrivesFolder)
{
    ::setenv("VIDMELD_DRIVES", (root / "drives").c_str(), 1);
    HostPath resolved = ResolveHostPath("C:\\ffmpeg\\debug.log");
    ::unsetenv("VIDMELD_DRIVES");
    ASSERT_TRUE(resolved.valid);
    EXPECT_EQ(resolved.path, (root / "drives" / "c" / "ffmpeg" / "debug.log").string());
}

TEST(PatternTest, WindowsWildcards)
{
    struct Case { const char* name; const char* pattern; bool match; };
    const Case cases[] = {
        {"a.txt", "*.*", true},     {"noext", "*.*", true},    {"A.TXT", "*.txt", true},
        {"a.txt", "*.dat", false},  {"abc", "a?c", true},      {"abbc", "a?c", false},
        {"clip01.png", "clip*.png", true}, {"noext", "noext.", true}, {"x", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}
