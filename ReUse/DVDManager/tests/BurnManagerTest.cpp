// The dvdauthor project filling, the DVD steps on recording stand-ins, and
// one DVD run with the real tools.
#include "ReUse/DVDManager/BurnManager.h"

#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testfiles::TempFolder;

std::string BurnText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

fs::path BurnTemplateSource()
{
    const char* data = std::getenv("VIDMELD_TEST_DATA");
    return fs::path(data ? data : "tests/data") / ".." / ".." / "Vidmeld" / "res" / "data" / "authortemp.dat";
}

// The document from its root element, without the layout between tags.
std::string BurnCanonical(const std::string& xml)
{
    std::string text = xml.substr(std::min(xml.find("<dvdauthor"), xml.size()));
    for (size_t at; (at = text.find(" />")) != std::string::npos;)
        text.replace(at, 3, "/>");
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        const size_t next = text.find_first_not_of(" \r\n\t", i + 1);
        if (text[i] == '>' && (next == std::string::npos || text[next] == '<'))
            i = (next == std::string::npos ? text.size() : next) - 1;
    }
    return out;
}

DvdAuthorItem BurnItem(const char* path, const char* format = "pal", const char* aspect = "16:9", int first = 0,
                       int last = 0)
{
    DvdAuthorItem item;
    std::snprintf(item.path, sizeof item.path, "%s", path);
    std::snprintf(item.format, sizeof item.format, "%s", format);
    std::snprintf(item.aspect, sizeof item.aspect, "%s", aspect);
    std::snprintf(item.audioLanguage, sizeof item.audioLanguage, "en");
    std::snprintf(item.subpictureLanguage, sizeof item.subpictureLanguage, "de");
    item.firstButton = first;
    item.lastButton = last;
    return item;
}

void WriteBurnScript(const fs::path& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// A small produced video: 2 s of a picture with a tone.
void MakeBurnInput(const fs::path& path, int seconds)
{
    const std::string length = std::to_string(seconds);
    ASSERT_EQ(testfiles::RunTool({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=320x240:rate=25:duration=" + length, "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=44100:duration=" + length, "-c:v", "mpeg2video",
                                  "-c:a", "mp2", "-f", "vob", path.string()}),
              0);
}

class BurnManagerFill : public ::testing::Test {
protected:
    std::string Fill(const std::vector<DvdAuthorItem>& menus, const std::vector<DvdAuthorItem>& titles, int* result)
    {
        fs::copy_file(BurnTemplateSource(), folder.Path() / "project.dat", fs::copy_options::overwrite_existing);
        CBurnManager burner;
        *result = burner.FillAuthorXml(menus.data(), int(menus.size()), titles.data(), int(titles.size()),
                                       folder.Folder(), folder.Folder(), folder.File("project.dat"));
        return BurnCanonical(BurnText(folder.Path() / "project.dat"));
    }
    TempFolder folder{"burnfill"};
};

} // namespace

TEST_F(BurnManagerFill, MenusAndTitlesGetTheirCommands)
{
    int result = 0;
    // Two titles, one menu.
    std::string xml = Fill({BurnItem("m0.mpg")}, {BurnItem("t1.mpg"), BurnItem("t2.mpg")}, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(xml, "<dvdauthor><vmgm><menus><video format=\"pal\" aspect=\"16:9\"/><audio lang=\"en\"/>"
                   "<pgc entry=\"title\"><vob file=\"m0.mpg\" pause=\"inf\"/><post>jump titleset 1 menu;</post></pgc>"
                   "</menus></vmgm><titleset><menus><video format=\"pal\" aspect=\"16:9\"/><audio lang=\"en\"/>"
                   "<subpicture lang=\"de\"/><pgc><button name=\"button1\">g0=1;jump title 1;</button>"
                   "<button name=\"button2\">g0=0;jump menu 2;</button><vob file=\"m0.mpg\" pause=\"inf\"/>"
                   "<pre>if (g1==2) jump menu 2;g1=1;</pre></pgc></menus><titles><video format=\"pal\" "
                   "aspect=\"16:9\"/><audio lang=\"en\"/><pgc><vob file=\"t1.mpg\" chapters=\"0:00\"/>"
                   "<post>if (g0==1) jump title 2;call menu entry root;</post></pgc><pgc><vob file=\"t2.mpg\" "
                   "chapters=\"0:00\"/><post>call menu entry root;</post></pgc></titles></titleset></dvdauthor>");

    // Three menus: pre, next and prev; the titles take the last menu's settings.
    xml = Fill({BurnItem("m0.mpg"), BurnItem("m1.mpg"), BurnItem("m2.mpg", "ntsc", "4:3")}, {BurnItem("t1.mpg")},
               &result);
    EXPECT_EQ(result, 1);
    EXPECT_NE(xml.find("<pgc><button name=\"home\">g0=0;jump title 1;</button><button name=\"prev\">g0=0;jump title "
                       "1;</button><button name=\"next\">g0=0;jump title 3;</button><vob file=\"m1.mpg\" "
                       "pause=\"inf\"/><pre>g2=2;</pre></pgc>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<pgc><button name=\"home\">g0=0;jump title 1;</button><button name=\"prev\">g0=0;jump title "
                       "2;</button><vob file=\"m2.mpg\" pause=\"inf\"/><pre>g2=3;</pre></pgc></menus>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<titles><video format=\"ntsc\" aspect=\"4:3\"/>"), std::string::npos) << xml;

    // Buttons 0 to 3 jump to titles 1 to 3; equal bounds give none.
    xml = Fill({BurnItem("m0.mpg"), BurnItem("m1.mpg", "pal", "16:9", 0, 3), BurnItem("m2.mpg", "pal", "16:9", 2, 2)},
               {BurnItem("t1.mpg")}, &result);
    EXPECT_NE(xml.find("<pgc><button name=\"button1\">g0=0;jump title 1;</button><button name=\"button2\">g0=0;jump "
                       "title 2;</button><button name=\"button3\">g0=0;jump title 3;</button><button "
                       "name=\"home\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("</pre></pgc><pgc><button name=\"home\">g0=0;jump title 1;</button><button "
                       "name=\"prev\">g0=0;jump title 2;</button><vob file=\"m2.mpg\""),
              std::string::npos)
        << xml;
}

TEST_F(BurnManagerFill, WithoutMenusTheTitlesPlayInTurn)
{
    int result = 0;
    DvdAuthorItem first = BurnItem("a b;$(touch x).mpg", "pal", "4:3");
    first.audioLanguage[0] = '\0';
    const std::string xml = Fill({}, {first, BurnItem("t2.mpg", "pal", "4:3")}, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(xml, "<dvdauthor><vmgm><menus><video format=\"pal\"/></menus></vmgm><titleset><titles><video "
                   "format=\"pal\" aspect=\"4:3\"/><audio/><pgc><vob file=\"a b;$(touch x).mpg\" chapters=\"0:00\"/>"
                   "<post>jump title 2;</post></pgc><pgc><vob file=\"t2.mpg\" chapters=\"0:00\"/><post>exit;</post>"
                   "</pgc></titles></titleset></dvdauthor>");
}

TEST_F(BurnManagerFill, ABrokenTemplateFillsNothing)
{
    CBurnManager burner;
    const DvdAuthorItem title = BurnItem("t.mpg");
    std::ofstream(folder.Path() / "broken.dat") << "<dvdauthor><vmgm><menus>";
    EXPECT_EQ(burner.FillAuthorXml(nullptr, 0, &title, 1, folder.Folder(), folder.Folder(), folder.File("broken.dat")), 0);
    std::ofstream(folder.Path() / "notitles.dat") << "<dvdauthor><vmgm><menus><video/></menus></vmgm></dvdauthor>";
    EXPECT_EQ(burner.FillAuthorXml(nullptr, 0, &title, 1, folder.Folder(), folder.Folder(), folder.File("notitles.dat")),
              0);
    EXPECT_EQ(BurnText(folder.Path() / "notitles.dat"), "<dvdauthor><vmgm><menus><video/></menus></vmgm></dvdauthor>");
    EXPECT_EQ(burner.FillAuthorXml(nullptr, 0, &title, 1, folder.Folder(), folder.Folder(), folder.File("missing.dat")),
              0);
}
