#include "Platform/Kernel/AfxFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class CFileFindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("afxfile_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Samples" / "Sub");
        std::ofstream(root / "Samples" / "clip.avi") << "12345";
        std::ofstream(root / "Samples" / "shot.PNG") << "";
        std::ofstream(root / "Samples" / ".secret") << "";
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(CFileFindTest, WalksEveryEntryWithItsDetails)
{
    CFileFind finder;
    const std::string folder = root.string() + "\\samples\\";
    BOOL more = finder.FindFile((folder + "*.*").c_str());
    ASSERT_TRUE(more);
    struct Seen {
        std::string name, title, path;
        bool directory, dots, hidden;
        ULONGLONG length;
    };
    std::vector<Seen> seen;
    while (more) {
        more = finder.FindNextFile();
        seen.push_back({finder.GetFileName().str(), finder.GetFileTitle().str(), finder.GetFilePath().str(),
                        finder.IsDirectory() != 0, finder.IsDots() != 0, finder.IsHidden() != 0, finder.GetLength()});
    }
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_TRUE(seen[0].dots && seen[1].dots);
    EXPECT_EQ(seen[2].name, ".secret");
    EXPECT_TRUE(seen[2].hidden);
    EXPECT_EQ(seen[3].name, "clip.avi");
    EXPECT_EQ(seen[3].title, "clip");
    EXPECT_EQ(seen[3].path, folder + "clip.avi");
    EXPECT_EQ(seen[3].length, 5u);
    EXPECT_FALSE(seen[3].directory || seen[3].dots);
    EXPECT_EQ(seen[4].name, "shot.PNG");
    EXPECT_EQ(seen[5].name, "Sub");
    EXPECT_TRUE(seen[5].directory && !seen[5].dots);

    FILETIME written;
    EXPECT_TRUE(finder.GetLastWriteTime(&written));
    finder.Close();
    EXPECT_EQ(finder.GetFileName(), "");
    EXPECT_FALSE(finder.FindNextFile());
}

TEST_F(CFileFindTest, SingleNamesReadOnlyAndMisses)
{
    fs::permissions(root / "Samples" / "clip.avi", fs::perms::owner_write, fs::perm_options::remove);
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile((root.string() + "/SAMPLES/CLIP.AVI").c_str()));
    EXPECT_FALSE(finder.FindNextFile());   // the only entry is also the last
    EXPECT_EQ(finder.GetFileName(), "clip.avi");
    EXPECT_EQ(finder.GetFilePath(), CString((root.string() + "/SAMPLES/clip.avi").c_str()));
    EXPECT_TRUE(finder.IsReadOnly());
    EXPECT_FALSE(finder.FindFile((root.string() + "/Samples/*.mp4").c_str()));
    EXPECT_EQ(finder.GetFileName(), "");
}

} // namespace
