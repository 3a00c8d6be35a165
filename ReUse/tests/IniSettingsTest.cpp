/*
 * Checks reading and writing of INI values against real files, comparing raw bytes where layout
 * matters. Each test gets an empty folder from the fixture, puts a file there or lets the first
 * write create it, and then reads values back through the functions or the whole file through the
 * fixture. Reads never fail visibly: absent files and keys give empty text, 0 or FALSE.
 */
#include "ReUse/IniSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

class IniSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart; removing the folder
        // first clears what an aborted run with the same id left behind.
        root = fs::temp_directory_path() / ("inisettings_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        file = (root / "LogConfig.dat").string();
    }
    void TearDown() override { fs::remove_all(root); }

    // Binary mode keeps the line ends as given, and the temporary stream closes at the end of the
    // statement, so the bytes are in the file before the next call reads it.
    void Put(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    std::string Contents() const
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path root;
    std::string file;
};

TEST_F(IniSettingsTest, ReadsTextsNumbersAndFlags)
{
    Put("[LogConfig]\r\n"
        "empty=\r\n"
        "spaced=   7\r\n"
        "suffix=7x\r\n"
        "prefix=x7\r\n"
        "negative=-3\r\n"
        "zero=0\r\n"
        "word=no\r\n"
        "long=" + std::string(300, 'a') + "\r\n");
    // Numbers are read up to the first character that does not fit, so 7x gives 7 and x7 gives 0.
    // The flag is TRUE for any number but 0, hence also for -3, while a word such as no counts as
    // 0.
    struct Case {
        const char* key;
        const char* text;
        int number;
        BOOL flag;
    } cases[] = {
        {"missing", "", 0, FALSE},  {"empty", "", 0, FALSE},   {"spaced", "7", 7, TRUE},
        {"suffix", "7x", 7, TRUE},  {"prefix", "x7", 0, FALSE}, {"negative", "-3", -3, TRUE},
        {"zero", "0", 0, FALSE},    {"word", "no", 0, FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetIniString(file.c_str(), "LogConfig", c.key), c.text) << c.key;
        EXPECT_EQ(GetIniInt(file.c_str(), "LogConfig", c.key), c.number) << c.key;
        EXPECT_EQ(GetIniBool(file.c_str(), "LogConfig", c.key), c.flag) << c.key;
    }
    // Of the 300 characters stored only the first 259 come back.
    EXPECT_EQ(GetIniString(file.c_str(), "LogConfig", "long"), CString(std::string(259, 'a')));
    // Section and key names match regardless of case.
    EXPECT_EQ(GetIniString(file.c_str(), "logconfig", "SPACED"), "7");
    std::string missingFile = (root / "none.dat").string();
    EXPECT_EQ(GetIniString(missingFile.c_str(), "LogConfig", "LangSel"), "");
    EXPECT_EQ(GetIniInt(missingFile.c_str(), "LogConfig", "LangSel"), 0);
}

TEST_F(IniSettingsTest, WritesCreateTheFileAndReadBackAtOnce)
{
    // SetUp makes only the folder, so this write has to create both the file and the section.
    EXPECT_EQ(WriteIniInt(file.c_str(), "LogConfig", "ShowLangSel", -5), 1);
    EXPECT_EQ(Contents(), "[LogConfig]\r\nShowLangSel=-5\r\n");
    EXPECT_EQ(GetIniInt(file.c_str(), "LogConfig", "ShowLangSel"), -5);
    EXPECT_EQ(WriteIniString(file.c_str(), "UserInfoEdit", "ZiTi", "Arial,12"), 1);
    EXPECT_EQ(GetIniString(file.c_str(), "UserInfoEdit", "ZiTi"), "Arial,12");
    EXPECT_EQ(WriteIniInt(file.c_str(), "LogConfig", "ShowLangSel", 0), 1);
    EXPECT_FALSE(GetIniBool(file.c_str(), "LogConfig", "ShowLangSel"));
}

TEST_F(IniSettingsTest, RoundTripKeepsUnrelatedContentByteIdentical)
{
    // Comments, blanks around an equals sign, empty lines and mixed line ends are here because a
    // writer that rebuilt the file from parsed values would lose them.
    const std::string original = "; program settings\r\n"
                                 "[LogConfig]\r\n"
                                 "LangSel=2\r\n"
                                 "; colours of the tooltips\r\n"
                                 "TooFR = 255\r\n"
                                 "\r\n"
                                 "[ShowInWebConfig]\n"
                                 "biaoti=Title\n"
                                 "\n"
                                 "[SoundSettings]\r\n"
                                 "100=x\r\n";
    Put(original);
    // The lower-case names must find the existing entry and keep its spelling; a second entry or a
    // renamed key would break the byte comparison.
    ASSERT_EQ(WriteIniInt(file.c_str(), "logconfig", "langsel", 5), 1);
    std::string expected = original;
    expected.replace(expected.find("LangSel=2"), 9, "LangSel=5");
    EXPECT_EQ(Contents(), expected);
    // Writing the old value back must restore the file exactly, so repeated saves add nothing.
    ASSERT_EQ(WriteIniInt(file.c_str(), "LogConfig", "LangSel", 2), 1);
    EXPECT_EQ(Contents(), original);
}

TEST_F(IniSettingsTest, FailedWriteStillReportsOneAndChangesNothing)
{
    std::string inMissingFolder = (root / "missing" / "prodconfig.dat").string();
    // The result is 1 even though nothing was written, so callers cannot tell success from it; the
    // missing folder is not created either.
    EXPECT_EQ(WriteIniString(inMissingFolder.c_str(), "Production_Others", "kuan", "640"), 1);
    EXPECT_FALSE(fs::exists(root / "missing"));

    Put("[S]\r\nk=1\r\n");
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(WriteIniInt(file.c_str(), "S", "k", 2), 1);
    EXPECT_EQ(GetIniInt(file.c_str(), "S", "k"), 1);
}
