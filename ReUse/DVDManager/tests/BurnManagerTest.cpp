// The dvdauthor project filling, the DVD steps on recording stand-ins, and
// one DVD run with the real tools.
#include "ReUse/DVDManager/BurnManager.h"

#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"
#include "tests/support/DialogTests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testfiles::TempFolder;

// Reads the whole file as bytes, so sizes and offsets in binary files hold; a file that cannot be
// opened gives an empty string rather than a failure.
std::string BurnText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

fs::path BurnTemplateSource()
{
    // Without the variable the data folder is taken relative to the current directory, so the
    // tests then have to start from the folder that holds tests/data.
    const char* data = std::getenv("VIDMELD_TEST_DATA");
    return fs::path(data ? data : "tests/data") / ".." / ".." / "Vidmeld" / "res" / "data" / "authortemp.dat";
}

// The document from its root element, without the layout between tags.
std::string BurnCanonical(const std::string& xml)
{
    std::string text = xml;
    if (text.rfind("<?xml", 0) == 0)
        text.erase(0, text.find("?>") + 2);
    // Drops whatever stands before the first tag; with no tag at all, find gives npos, min turns
    // it into the length and the result is empty.
    text.erase(0, std::min(text.find('<'), text.size()));
    for (size_t at; (at = text.find(" />")) != std::string::npos;)
        text.replace(at, 3, "/>");
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        const size_t next = text.find_first_not_of(" \r\n\t", i + 1);
        // Layout after a tag is skipped only when another tag or the end follows, so a blank in
        // front of an element's text stays and is compared. i is set one short of next because the
        // loop adds one.
        if (text[i] == '>' && (next == std::string::npos || text[next] == '<'))
            i = (next == std::string::npos ? text.size() : next) - 1;
    }
    return out;
}

// The fields are fixed character arrays, so snprintf cuts a longer text and still ends it with a
// zero. Equal button bounds, as in the defaults, ask for no numbered title buttons.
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
    // The stream is a temporary, so the script is written out and closed at the end of this
    // statement; it must be closed before anything runs it.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// A small produced video: 2 s of a picture with a tone.
void MakeBurnInput(const fs::path& path, int seconds)
{
    const std::string length = std::to_string(seconds);
    // A failed ASSERT leaves only this helper, and the calling test goes on. The source is 320 x
    // 240 with 44100 Hz mp2 sound, so a disc run has to convert both; at 25 frames per second, 2
    // seconds give 50 frames.
    ASSERT_EQ(testfiles::RunTool({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=320x240:rate=25:duration=" + length, "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=44100:duration=" + length, "-c:v", "mpeg2video",
                                  "-c:a", "mp2", "-f", "vob", path.string()}),
              0);
}

// Runs FillAuthorXml on a copy of the real template and hands back the resulting project as
// canonical text.
class BurnManagerFill : public ::testing::Test {
protected:
    std::string Fill(const std::vector<DvdAuthorItem>& menus, const std::vector<DvdAuthorItem>& titles, int* result)
    {
        // Filling rewrites the file in place, so each call starts from a fresh copy; without
        // overwrite_existing the second Fill of a test would throw.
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
    // button1 sets g0 to 1 before jumping to title 1, whose closing command then moves on to title
    // 2; button2 clears g0, so a title played after it returns to the menu. The last title goes
    // back to the menu in either case. m0.mpg stands twice, as the disc's entry menu and as menu 1
    // of the title set.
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
    // Menu n records itself as g2=n, with prev leading to n - 1 and next to n + 1: the second of
    // three has g2=2, prev to 1 and next to 3. The last one has no next button.
    EXPECT_NE(xml.find("<pgc><button name=\"home\">g0=0;jump title 1;</button><button name=\"prev\">g0=0;jump title "
                       "1;</button><button name=\"next\">g0=0;jump title 3;</button><vob file=\"m1.mpg\" "
                       "pause=\"inf\"/><pre>g2=2;</pre></pgc>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<pgc><button name=\"home\">g0=0;jump title 1;</button><button name=\"prev\">g0=0;jump title "
                       "2;</button><vob file=\"m2.mpg\" pause=\"inf\"/><pre>g2=3;</pre></pgc></menus>"),
              std::string::npos)
        << xml;
    // Only m2.mpg is ntsc and 4:3, the title itself being pal and 16:9, so the values can have
    // come from nowhere else.
    EXPECT_NE(xml.find("<titles><video format=\"ntsc\" aspect=\"4:3\"/>"), std::string::npos) << xml;

    // Buttons 0 to 3 jump to titles 1 to 3; equal bounds give none.
    xml = Fill({BurnItem("m0.mpg"), BurnItem("m1.mpg", "pal", "16:9", 0, 3), BurnItem("m2.mpg", "pal", "16:9", 2, 2)},
               {BurnItem("t1.mpg")}, &result);
    // The upper bound is exclusive: 0 and 3 give button1 to button3, placed before home.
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
    // The name holds a blank, a semicolon and a shell substitution; it must reach the project
    // unchanged, since it is data for an XML attribute and not a command line.
    DvdAuthorItem first = BurnItem("a b;$(touch x).mpg", "pal", "4:3");
    // A title without a language keeps the template's.
    first.audioLanguage[0] = '\0';
    const std::string xml = Fill({}, {first, BurnItem("t2.mpg", "pal", "4:3")}, &result);
    EXPECT_EQ(result, 1);
    // Without menus there is nothing to return to, so title 1 jumps to title 2 and the last title
    // exits. The menu part keeps just the video element with its format.
    EXPECT_EQ(xml, "<dvdauthor><vmgm><menus><video format=\"pal\"/></menus></vmgm><titleset><titles><video "
                   "format=\"pal\" aspect=\"4:3\"/><audio lang=\"en\"/><pgc><vob file=\"a b;$(touch x).mpg\" chapters=\"0:00\"/>"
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
    // The menu part of this file could have been filled before the title set was missed, so the
    // unchanged text shows that a failed call writes nothing back.
    EXPECT_EQ(BurnText(folder.Path() / "notitles.dat"), "<dvdauthor><vmgm><menus><video/></menus></vmgm></dvdauthor>");
    EXPECT_EQ(burner.FillAuthorXml(nullptr, 0, &title, 1, folder.Folder(), folder.Folder(), folder.File("missing.dat")),
              0);
}

namespace {

// A program folder whose name holds blanks, ";" and "$(touch x)", with
// stand-ins for dvdauthor, mkisofs and cdrecord that record their
// arguments and their start and end in a journal.
class BurnManagerSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = folder.Path() / "prog dir;$(touch x)";
        work = program / "Temp";
        fs::create_directories(program / "author");
        fs::create_directories(program / "cdrtools");
        fs::create_directories(work);
        fs::copy_file(BurnTemplateSource(), program / "author" / "authortemp.dat");
        const std::string journal = "'" + (folder.Path() / "journal.txt").string() + "'";
        // The journal is appended to, so it holds the order over the whole run; the argument file
        // is overwritten, one argument per line, and so holds the latest call. The parameter work
        // is the script's body and hides the fixture's folder of that name.
        auto standIn = [&](const fs::path& path, const std::string& name, const std::string& work) {
            WriteBurnScript(path, "echo start " + name + " >> " + journal + "\nprintf '%s\\n' \"$@\" > '" +
                                      (folder.Path() / (name + ".args")).string() + "'\n" + work + "\necho end " +
                                      name + " >> " + journal);
        };
        // $2 is the folder after -o. The pause makes an overlap visible: a next step starting too
        // early would write its start line before this one's end line.
        standIn(program / "author" / "dvdauthor", "dvdauthor", "sleep 0.3; mkdir -p \"$2/VIDEO_TS\"");
        // $7 is the image path, after -J -R -udf -V, the label and -o. The line on the error
        // output is the end marker without which the burner takes the step as failed.
        standIn(program / "cdrtools" / "mkisofs", "mkisofs",
                "sleep 0.3; echo image > \"$7\"; echo ' 100 extents written (1 MB)' >&2");
        // The loop over the arguments leaves the last one, the image path, in $last, and the
        // journal line is written only if that file still exists while burning.
        standIn(program / "cdrtools" / "cdrecord", "cdrecord",
                "sleep 0.3; for last; do :; done; test -f \"$last\" && echo image kept >> " + journal);
        MakeBurnInput(work / "1.vob", 1);
        options.programFolder = CString(program.c_str());
        options.workFolder = CString(work.c_str());
        options.videos = {CString((work / "1.vob").c_str())};
        options.pal = true;
        options.label = "MyDVD";
        options.dvdFolder = CString((program / "dvd out").c_str());
        options.burnerDevice = "/dev/sr0";
        options.createImage = true;
        options.burnToDvd = true;
    }
    // The limit is set on the class and outlives a test; ten minutes are put back so that the 300
    // milliseconds of the stall test do not cut short later ones.
    void TearDown() override { CBurnManager::SetStepStallLimit(10 * 60 * 1000); }

    std::vector<std::string> Lines(const std::string& name)
    {
        std::vector<std::string> lines;
        std::istringstream text(BurnText(folder.Path() / name));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    TempFolder folder{"burnsteps"};
    fs::path program, work;
    DvdRunOptions options;
};

} // namespace

TEST_F(BurnManagerSteps, EachStepStartsAfterThePreviousEndedWithItsArguments)
{
    CBurnManager burner;
    std::vector<int> progress;
    ASSERT_EQ(burner.MakeDvd(options, [&](int value) { progress.push_back(value); }), 1);
    EXPECT_EQ(progress, (std::vector<int>{0, 10, 50, 55, 60, 70, 100}));
    // A start line comes only after the end line of the step before, and "image kept" inside the
    // cdrecord pair shows the image was removed after burning, not before.
    EXPECT_EQ(Lines("journal.txt"), (std::vector<std::string>{"start dvdauthor", "end dvdauthor", "start mkisofs",
                                                               "end mkisofs", "start cdrecord", "image kept",
                                                               "end cdrecord"}));
    const std::vector<std::string> author = Lines("dvdauthor.args");
    ASSERT_EQ(author.size(), 4u);
    EXPECT_EQ(author[0], "-o");
    const fs::path output = author[1];
    // The burner authors into a folder of its own below the chosen one, so only the parent is
    // compared.
    EXPECT_EQ(output.parent_path(), program / "dvd out");
    EXPECT_TRUE(fs::is_directory(output / "VIDEO_TS"));
    EXPECT_EQ(author[2], "-x");
    EXPECT_EQ(fs::path(author[3]).parent_path(), work);
    const std::vector<std::string> iso = Lines("mkisofs.args");
    ASSERT_EQ(iso.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(iso.begin(), iso.begin() + 6),
              (std::vector<std::string>{"-J", "-R", "-udf", "-V", "MyDVD", "-o"}));
    // With a burn asked for, the image is a work file; in the test of an image alone it lies
    // beside the DVD folder instead.
    EXPECT_EQ(fs::path(iso[6]).parent_path(), work);
    EXPECT_EQ(fs::path(iso[6]).extension(), ".iso");
    EXPECT_EQ(iso[7], output.string());
    EXPECT_EQ(Lines("cdrecord.args"),
              (std::vector<std::string>{"-eject", "dev=/dev/sr0", "driveropts=burnfree", iso[6]}));
    // The image, the video, the converted title, the project and the logs are gone.
    EXPECT_TRUE(fs::is_empty(work));
    // Had a shell seen the folder name, its $(touch x) would have created x in the program folder
    // or the current directory.
    EXPECT_FALSE(fs::exists(program / "x"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
    EXPECT_FALSE(fs::exists(output.string() + ".iso"));
}

TEST_F(BurnManagerSteps, AnImageAloneLiesBesideTheDvdFolder)
{
    options.burnToDvd = false;
    CBurnManager burner;
    ASSERT_EQ(burner.MakeDvd(options, nullptr), 1);
    const fs::path output = Lines("dvdauthor.args").at(1);
    EXPECT_EQ(Lines("mkisofs.args").at(6), output.string() + ".iso");
    EXPECT_TRUE(fs::exists(output.string() + ".iso"));
    EXPECT_FALSE(fs::exists(folder.Path() / "cdrecord.args"));
}

TEST_F(BurnManagerSteps, AFailedOrStalledStepEndsTheRun)
{
    // A non-zero status of cdrecord fails the run; the image is removed.
    WriteBurnScript(program / "cdrtools" / "cdrecord", "exit 2");
    CBurnManager burner;
    EXPECT_EQ(burner.MakeDvd(options, nullptr), 0);
    // The video is gone as well, because the folder was authored before cdrecord failed; each
    // further run therefore needs a new 1.vob.
    EXPECT_TRUE(fs::is_empty(work));

    // mkisofs without its end marker fails; nothing is burnt.
    MakeBurnInput(work / "1.vob", 1);
    // The script exits with 0 and does write an image; what it lacks is the extents line on the
    // error output.
    WriteBurnScript(program / "cdrtools" / "mkisofs", "echo image > \"$7\"");
    fs::remove(folder.Path() / "cdrecord.args");
    EXPECT_EQ(burner.MakeDvd(options, nullptr), 0);
    EXPECT_FALSE(fs::exists(folder.Path() / "cdrecord.args"));

    // A stalled dvdauthor is killed at the limit.
    MakeBurnInput(work / "1.vob", 1);
    WriteBurnScript(program / "author" / "dvdauthor", "sleep 30");
    // The limit of 300 milliseconds is far below the script's 30 seconds, and the bound of 20
    // seconds checked below is shorter than that sleep too, so waiting for the script to end would
    // fail the test.
    CBurnManager::SetStepStallLimit(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(burner.MakeDvd(options, nullptr), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    // Empty lists run nothing.
    EXPECT_EQ(burner.MakeIsoImage(options.programFolder, options.workFolder, "x.iso", {}, "L"), 0);
    EXPECT_EQ(burner.BurnFiles(options.programFolder, options.workFolder, "/dev/sr0", FALSE, TRUE, {}), 0);
}

// A stop asked before the run or while a step's program runs (a stand-in
// that marks its start and then waits for good) ends the run at once: the
// program is killed, MakeDvd answers 0, and neither the DVD folder nor the
// image nor any work file stays (the produced video goes only once the
// folder was authored).
TEST_F(BurnManagerSteps, AStopEndsTheRunningStepAndLeavesNothing)
{
    const fs::path marker = folder.Path() / "started";
    // The steps come in run order and the burn is last, so its script needs no restoring
    // afterwards.
    for (const char* step : {"", "author/dvdauthor", "cdrtools/mkisofs", "cdrtools/cdrecord"}) {
        SCOPED_TRACE(*step ? step : "before the run");
        // exec puts sleep in the place of the shell, so killing the started process ends the wait
        // and leaves no child behind.
        if (*step)
            WriteBurnScript(program / step, ": > '" + marker.string() + "'\nexec sleep 600");
        // A run stopped before authoring keeps its video, a later stop uses it up, so it is made
        // again only when absent.
        if (!fs::exists(work / "1.vob"))
            MakeBurnInput(work / "1.vob", 1);
        // The marker of the round before would end the wait below too early.
        fs::remove(marker);
        // A stop request stays set after the run, as checked below, so each round needs its own
        // burner.
        CBurnManager burner;
        if (!*step)
            burner.Stop();
        int made = -1;
        // MakeDvd blocks until the run is over, so it has its own thread and the stop comes from
        // this one.
        std::thread run([&] { made = burner.MakeDvd(options, nullptr); });
        // Polls at most 6000 times 10 milliseconds, about a minute; for the case before the run
        // *step is zero and there is no wait.
        for (int i = 0; *step && i < 6000 && !fs::exists(marker); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(!*step || fs::exists(marker));
        burner.Stop();
        // made is written by the other thread and may be read only after the join, which also
        // keeps burner alive until the run is done.
        run.join();
        EXPECT_EQ(made, 0);
        EXPECT_TRUE(burner.StopRequested());
        // The chosen folder may not exist yet if the stop came early; if it does, it must hold
        // neither a title folder nor an image.
        EXPECT_TRUE(!fs::exists(program / "dvd out") || fs::is_empty(program / "dvd out"));
        for (const auto& entry : fs::directory_iterator(work))
            EXPECT_EQ(entry.path().filename(), "1.vob");
        // Restore the stand-in of the step for the next case.
        if (std::string(step) == "author/dvdauthor")
            WriteBurnScript(program / step, "mkdir -p \"$2/VIDEO_TS\"");
        else if (std::string(step) == "cdrtools/mkisofs")
            WriteBurnScript(program / step, "echo image > \"$7\"; echo ' 100 extents written (1 MB)' >&2");
    }
}

namespace {

// One DVD run with the installed dvdauthor and mkisofs (no burning).
class BurnManagerRealTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder.Path() / "author");
        fs::create_directories(folder.Path() / "Temp");
        fs::copy_file(BurnTemplateSource(), folder.Path() / "author" / "authortemp.dat");
        MakeBurnInput(folder.Path() / "Temp" / "1.vob", 2);
        options.programFolder = folder.Folder();
        options.workFolder = folder.File("Temp");
        options.videos = {folder.File("Temp/1.vob")};
        options.qualityIndex = 2;
        options.label = "MyDVD";
        options.dvdFolder = folder.File("dvd out");
        options.createImage = true;
    }

    // The one DVD folder the run wrote.
    fs::path DvdFolder()
    {
        // The image lies in the same folder, so plain files are passed over.
        for (const auto& entry : fs::directory_iterator(folder.Path() / "dvd out"))
            if (entry.is_directory())
                return entry.path();
        return {};
    }

    std::string Probe(const fs::path& path, const char* stream, const char* entries)
    {
        // -count_frames reads through the stream, so nb_read_frames is a real count and not a
        // header value. nw=1 drops the section lines, leaving one key=value per line for exact
        // comparison.
        return testfiles::RunToolCapturing({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream,
                                            "-show_entries", entries, "-of", "default=nw=1", path.string()},
                                           STDOUT_FILENO, std::chrono::seconds(60))
            .text;
    }

    TempFolder folder{"burnreal"};
    DvdRunOptions options;
};

} // namespace

TEST_F(BurnManagerRealTools, PalDiscFolderAndImage)
{
    options.pal = true;
    CBurnManager burner;
    ASSERT_EQ(burner.MakeDvd(options, nullptr), 1);
    const fs::path dvd = DvdFolder();
    ASSERT_TRUE(fs::exists(dvd / "VIDEO_TS" / "VIDEO_TS.IFO"));
    ASSERT_TRUE(fs::exists(dvd / "VIDEO_TS" / "VTS_01_1.VOB"));
    const fs::path vob = dvd / "VIDEO_TS" / "VTS_01_1.VOB";
    // The source was 320 x 240, so the size shows the scaling to the PAL page; 2 seconds at 25
    // give 50 frames, none lost or doubled.
    EXPECT_EQ(Probe(vob, "v:0", "stream=codec_name,width,height,r_frame_rate,nb_read_frames"),
              "codec_name=mpeg2video\nwidth=720\nheight=576\nr_frame_rate=25/1\nnb_read_frames=50\n");
    EXPECT_EQ(Probe(vob, "a:0", "stream=codec_name,sample_rate"), "codec_name=ac3\nsample_rate=48000\n");
    // The title's sound keeps the template's language: its first audio
    // attributes (at 0x204 of the title set's information file) name "en".
    const std::string info = BurnText(dvd / "VIDEO_TS" / "VTS_01_0.IFO");
    ASSERT_GT(info.size(), 0x20Cu);
    EXPECT_EQ(info.substr(0x206, 2), "en");
    // Bits 2 and 3 of the first attribute byte hold the kind of language code, where 1 means that
    // the two letters at 0x206 count.
    EXPECT_EQ((static_cast<unsigned char>(info[0x204]) >> 2) & 3, 1) << "a language is given";
    const std::string image = dvd.string() + ".iso";
    ASSERT_TRUE(fs::exists(image));
    const auto volume = testfiles::RunToolCapturing({"isoinfo", "-d", "-i", image}, STDOUT_FILENO,
                                                    std::chrono::seconds(30));
    EXPECT_NE(volume.text.find("Volume id: MyDVD"), std::string::npos) << volume.text;
    // Joliet and Rock Ridge names.
    EXPECT_NE(volume.text.find("Joliet with UCS level 3 found"), std::string::npos) << volume.text;
    EXPECT_NE(volume.text.find("Rock Ridge signatures version 1 found"), std::string::npos) << volume.text;
    // The UDF bridge: its volume recognition sequence follows the ISO 9660
    // descriptors from sector 16 on.
    {
        std::ifstream bytes(image, std::ios::binary);
        // 64 sectors of 2048 bytes are 131072 bytes; sector 16 starts at 32768, so the descriptors
        // lie well inside what is read.
        std::string head(64 * 2048, '\0');
        bytes.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_NE(head.find("NSR02"), std::string::npos) << "no UDF descriptor";
    }
    const auto listing = testfiles::RunToolCapturing({"isoinfo", "-l", "-i", image}, STDOUT_FILENO,
                                                     std::chrono::seconds(30));
    EXPECT_NE(listing.text.find("VIDEO_TS.IFO"), std::string::npos) << listing.text;
    const auto joliet = testfiles::RunToolCapturing({"isoinfo", "-J", "-f", "-i", image}, STDOUT_FILENO,
                                                    std::chrono::seconds(30));
    EXPECT_NE(joliet.text.find("/VIDEO_TS/VTS_01_1.VOB"), std::string::npos) << joliet.text;
    // The title set's information file lies right before its video, where
    // its sector offsets point.
    const size_t infoAt = listing.text.find("VTS_01_0.IFO"), videoAt = listing.text.find("VTS_01_1.VOB");
    ASSERT_NE(infoAt, std::string::npos);
    ASSERT_NE(videoAt, std::string::npos);
    // In the listing a file's first sector stands in square brackets before its name. The search
    // goes back from the name to the nearest bracket, and stol skips the blanks and stops after
    // the number.
    auto extent = [&](size_t nameAt) {
        const size_t open = listing.text.rfind('[', nameAt);
        return std::stol(listing.text.substr(open + 1));
    };
    // The size in sectors is the distance: an information file of 12288 bytes takes 6, so one
    // starting at sector 300 would put the video at 306.
    EXPECT_EQ(extent(videoAt), extent(infoAt) + long(fs::file_size(dvd / "VIDEO_TS" / "VTS_01_0.IFO") / 2048));
    // The title taken out of the image still plays whole.
    const auto title = testfiles::RunToolCapturing({"isoinfo", "-i", image, "-x", "/VIDEO_TS/VTS_01_1.VOB;1"},
                                                   STDOUT_FILENO, std::chrono::seconds(30));
    EXPECT_EQ(title.status, 0);
    // EXPECT_TRUE with the size as message keeps a mismatch from printing the whole binary video.
    EXPECT_TRUE(title.text == BurnText(vob)) << title.text.size() << " bytes taken out";
    const fs::path copied = folder.Path() / "from-image.vob";
    std::ofstream(copied, std::ios::binary) << title.text;
    EXPECT_EQ(Probe(copied, "v:0", "stream=codec_name,width,height,nb_read_frames"),
              "codec_name=mpeg2video\nwidth=720\nheight=576\nnb_read_frames=50\n");
    EXPECT_EQ(Probe(copied, "a:0", "stream=codec_name,sample_rate"), "codec_name=ac3\nsample_rate=48000\n");
    fs::copy_file(image, dialogtests::OutputPng("dvd-sample.iso"), fs::copy_options::overwrite_existing);
    // After a successful authoring the produced video is removed, unlike in the broken-template
    // run below.
    EXPECT_FALSE(fs::exists(folder.Path() / "Temp" / "1.vob"));
}

TEST_F(BurnManagerRealTools, NtscDiscAndABrokenTemplate)
{
    options.pal = false;
    options.wide = true;
    options.createImage = false;
    CBurnManager burner;
    ASSERT_EQ(burner.MakeDvd(options, nullptr), 1);
    EXPECT_EQ(Probe(DvdFolder() / "VIDEO_TS" / "VTS_01_1.VOB", "v:0", "stream=width,height"),
              "width=720\nheight=480\n");
    fs::remove_all(folder.Path() / "dvd out");

    // A broken template fails the run before any image; the video is kept.
    MakeBurnInput(folder.Path() / "Temp" / "1.vob", 1);
    // Cut off before its elements close, like broken.dat above, so filling the project fails; the
    // run then stops before authoring, which is why the video is kept.
    std::ofstream(folder.Path() / "author" / "authortemp.dat", std::ios::trunc) << "<dvdauthor><vmgm>";
    options.createImage = true;
    EXPECT_EQ(burner.MakeDvd(options, nullptr), 0);
    EXPECT_TRUE(fs::exists(folder.Path() / "Temp" / "1.vob"));
    // Looks below the whole program folder, since an image could lie in Temp or beside the DVD
    // folder.
    bool image = false;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
        image = image || entry.path().extension() == ".iso";
    EXPECT_FALSE(image);
}

namespace {

class BurnManagerMenus : public ::testing::Test {
protected:
    std::string ProbeStreams(const fs::path& path)
    {
        return testfiles::RunToolCapturing({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                            "stream=codec_name,nb_read_frames:format=format_name", "-of",
                                            "default=nw=1", path.string()},
                                           STDOUT_FILENO, std::chrono::seconds(60))
            .text;
    }
    // Draws the 720 x 576 menu pages of the template text for `count`
    // titles, from a template folder with one frame picture "f.png"; the
    // pages' paths.
    std::vector<CString> DrawTemplatePages(CBurnManager& burner, const std::string& templateText, int count)
    {
        const fs::path root = folder.Path() / "tmpl";
        fs::create_directories(root / "Frames");
        Gdiplus::Bitmap frame(120, 90, PixelFormat32bppARGB);
        {
            Gdiplus::Graphics graphics(&frame);
            graphics.Clear(Gdiplus::Color(255, 220, 220, 220));
        }
        EXPECT_TRUE(SaveImageFile(&frame, "image/png", CString((root / "Frames" / "f.png").c_str())));
        std::ofstream(folder.Path() / "menu.ini") << templateText;
        Gdiplus::Bitmap title(64, 48, PixelFormat32bppARGB);
        // The titles share one picture that stays owned by this function; it outlives the drawing
        // call, as the items hold plain pointers.
        const std::vector<DvdTitleItem> titles(count, DvdTitleItem{&title, "t.mpg"});
        DvdMenuDescription menu;
        menu.templateFile = folder.File("menu.ini");
        menu.count = count;
        std::vector<Gdiplus::Bitmap*> pages;
        std::vector<CString> paths;
        EXPECT_EQ(burner.DrawMenuPictures("menu", folder.Folder(), CString(root.c_str()), 720, 576, menu, titles,
                                          pages, paths),
                  1);
        EXPECT_EQ(pages.size(), paths.size());
        // The page bitmaps are handed over to the caller, so they are deleted here after their
        // number was compared with the paths.
        for (Gdiplus::Bitmap* page : pages)
            delete page;
        return paths;
    }
    TempFolder folder{"burnmenus"};
};

} // namespace

TEST_F(BurnManagerMenus, MenuClipMasksAndSubpictures)
{
    // A menu clip of a picture with a tone: 12 frames muxed for DVD.
    Gdiplus::Bitmap picture(320, 240, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&picture);
        graphics.Clear(Gdiplus::Color(255, 30, 60, 160));
    }
    ASSERT_TRUE(SaveImageFile(&picture, "image/png", folder.File("menu.png")));
    ASSERT_EQ(testfiles::RunTool({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=48000:duration=1", folder.File("tone.wav").GetString()}),
              0);
    CBurnManager burner;
    // The rate goes with the standard: 29.97 is the NTSC rate, and the masks and the subpicture
    // project below use NTSC and 720 x 480 to match.
    ASSERT_EQ(burner.MakeMenuClip(folder.Folder(), folder.File("menu.png"), 29.97f, folder.File("tone.wav"),
                                  folder.File("menu.mpg")),
              1);
    const std::string clip = ProbeStreams(folder.Path() / "menu.mpg");
    EXPECT_NE(clip.find("codec_name=mpeg2video\nnb_read_frames=12\n"), std::string::npos) << clip;
    EXPECT_NE(clip.find("format_name=mpeg"), std::string::npos) << clip;
    EXPECT_EQ(burner.MakeMenuClip(folder.Folder(), folder.File("missing.png"), 25.0f, "", folder.File("x.mpg")), 0);

    // The root menu's masks, then spumux adds them as a subpicture stream.
    burner.m_playAllButton = CRect(200, 150, 520, 220);
    // No menu page is drawn in this test, so the two button rectangles are set by hand before the
    // masks are made.
    burner.m_menuButton = CRect(200, 260, 520, 330);
    ASSERT_EQ(burner.DrawSubpictureMasks("menu", 1, 720, 480, folder.File("blank.png"), folder.File("high.png"),
                                         folder.File("select.png")),
              1);
    std::unique_ptr<Gdiplus::Image> high(LoadImageFile(folder.File("high.png")));
    ASSERT_EQ(high->GetWidth(), 720u);
    // The project starts with no format, another start and a button of its own, so the checks
    // below show the first added, the second replaced and the third removed.
    std::ofstream(folder.Path() / "spumux.xml")
        << "<subpictures><stream><spu start=\"0\" transparent=\"ffffff\"><button name=\"old\"/></spu></stream>"
           "</subpictures>";
    const CRect buttons[2] = {burner.m_playAllButton, burner.m_menuButton};
    ASSERT_EQ(burner.FillSpumuxXml(folder.File("spumux.xml"), "NTSC", "00:00:00.0", "", folder.File("high.png"),
                                   folder.File("select.png"), "yes", buttons, 2),
              1);
    const std::string xml = BurnCanonical(BurnText(folder.Path() / "spumux.xml"));
    // highlight follows start at once: the empty name given for the image left no attribute.
    EXPECT_NE(xml.find("<subpictures format=\"NTSC\"><stream><spu transparent=\"ffffff\" start=\"00:00:00.0\" "
                       "highlight="),
              std::string::npos)
        << xml;
    // The rectangles' edges go out unchanged as x0, y0, x1 and y1, and the names count from 1. The
    // opening and closing parts in the text prove that these two are the only buttons.
    EXPECT_NE(xml.find("force=\"yes\"><button name=\"1\" x0=\"200\" y0=\"150\" x1=\"520\" y1=\"220\"/><button "
                       "name=\"2\" x0=\"200\" y0=\"260\" x1=\"520\" y1=\"330\"/></spu>"),
              std::string::npos)
        << xml;
    ASSERT_EQ(burner.RunSpumux(folder.Folder(), folder.Folder(), folder.File("spumux.xml"), folder.File("menu.mpg"),
                               folder.File("menu-sub.mpg")),
              1);
    EXPECT_NE(ProbeStreams(folder.Path() / "menu-sub.mpg").find("codec_name=dvd_subtitle"), std::string::npos);
}

TEST_F(BurnManagerMenus, MenuPicturesOnePerPage)
{
    CBurnManager burner;
    const std::vector<CString> paths = DrawTemplatePages(
        burner, "[Frame]\nframe_num=2\nframe0_path=f.png\nframe0_pos=96,96,240,180\nframe1_path=f.png\n"
                "frame1_pos=432,96,240,180\n",
        3);
    ASSERT_EQ(paths.size(), 3u); // the root menu and two title pages
    EXPECT_TRUE(fs::exists(testfiles::HostSpelling(paths[2])));
    ASSERT_EQ(burner.m_titleButtons.size(), 2u);
    // A position is left, top, width, height. 720 / 768 is 0.9375, so left is 432 * 0.9375 = 405
    // and right (432 + 240) * 0.9375 = 630; the page heights agree, so top and bottom stay 96 and
    // 276.
    EXPECT_EQ(burner.m_titleButtons[1], CRect(405, 96, 630, 276));

    // A title page's mask: the frames widened by 2 pixels.
    ASSERT_EQ(burner.DrawButtonMask(0, Gdiplus::Color(255, 255, 0, 0), 720, 576, folder.File("mask.png")), 1);
    std::unique_ptr<Gdiplus::Image> loaded(LoadImageFile(folder.File("mask.png")));
    // LoadImageFile returns the base type, but GetPixel belongs to Bitmap; the cast relies on the
    // loaded PNG being one.
    auto* mask = static_cast<Gdiplus::Bitmap*>(loaded.get());
    Gdiplus::Color pixel;
    // The second frame starts at (405, 96), so 405 - 2 = 403 and 96 - 2 = 94 is the outermost
    // coloured corner; 402 is already outside it and must not be red alone.
    mask->GetPixel(403, 94, &pixel);
    EXPECT_EQ(pixel.GetR(), 255);
    EXPECT_EQ(pixel.GetG(), 0);
    mask->GetPixel(402, 94, &pixel);
    EXPECT_EQ(pixel.GetG(), 255);
}

// A template's frames past every edge of the page become buttons held to the
// page of the disc's standard in the subpicture project; a button with
// nothing on that page fills nothing and leaves the project as it was.
TEST_F(BurnManagerMenus, ButtonsPastEveryEdgeAreHeldToThePage)
{
    // On the 768 x 576 reference page: past the left, right, top and bottom
    // edges, and past all four.
    CBurnManager burner;
    DrawTemplatePages(burner,
                      "[Frame]\nframe_num=5\nframe0_path=f.png\nframe0_pos=-96,96,240,180\nframe1_path=f.png\n"
                      "frame1_pos=672,96,240,180\nframe2_path=f.png\nframe2_pos=96,-90,240,180\nframe3_path=f.png\n"
                      "frame3_pos=96,500,240,180\nframe4_path=f.png\nframe4_pos=-96,-90,960,700\n",
                      5);
    ASSERT_EQ(burner.m_titleButtons.size(), 5u);
    // The burner keeps the mapped rectangle unclipped: -96 * 0.9375 = -90 on the left and (-96 +
    // 240) * 0.9375 = 135 on the right. Holding to the page shows only in what FillSpumuxXml
    // writes.
    EXPECT_EQ(burner.m_titleButtons[0], CRect(-90, 96, 135, 276));

    const fs::path project = folder.Path() / "spumux.xml";
    const std::string blank = "<subpictures><stream><spu/></stream></subpictures>";
    std::ofstream(project) << blank;
    ASSERT_EQ(burner.FillSpumuxXml(folder.File("spumux.xml"), "PAL", "00:00:00.0", "", "high.png", "select.png",
                                   "yes", burner.m_titleButtons.data(), 5),
              1);
    // For button 2 the right edge is (672 + 240) * 0.9375 = 855 and is held to 720; for button 4
    // the bottom is 500 + 180 = 680 and is held to 576. Button 5 reaches past all sides and
    // becomes the whole page.
    EXPECT_NE(BurnCanonical(BurnText(project))
                  .find("<button name=\"1\" x0=\"0\" y0=\"96\" x1=\"135\" y1=\"276\"/>"
                        "<button name=\"2\" x0=\"630\" y0=\"96\" x1=\"720\" y1=\"276\"/>"
                        "<button name=\"3\" x0=\"90\" y0=\"0\" x1=\"315\" y1=\"90\"/>"
                        "<button name=\"4\" x0=\"90\" y0=\"500\" x1=\"315\" y1=\"576\"/>"
                        "<button name=\"5\" x0=\"0\" y0=\"0\" x1=\"720\" y1=\"576\"/></spu>"),
              std::string::npos)
        << BurnText(project);

    // On the shorter NTSC page the fourth frame lies wholly below it; a
    // rectangle given upside down is turned first.
    std::ofstream(project) << blank;
    // The NTSC page is 480 lines high and frame 4 starts at 500. One button with nothing on the
    // page refuses the whole call, though the other four would fit.
    EXPECT_EQ(burner.FillSpumuxXml(folder.File("spumux.xml"), "NTSC", "00:00:00.0", "", "high.png", "select.png",
                                   "yes", burner.m_titleButtons.data(), 5),
              0);
    EXPECT_EQ(BurnText(project), blank);
    // Left is greater than right and top greater than bottom; put in order it is the first button
    // again, whose left -90 is then held to 0.
    const CRect turned[1] = {CRect(135, 276, -90, 96)};
    ASSERT_EQ(burner.FillSpumuxXml(folder.File("spumux.xml"), "NTSC", "00:00:00.0", "", "high.png", "select.png",
                                   "yes", turned, 1),
              1);
    EXPECT_NE(BurnText(project).find("x0=\"0\" y0=\"96\" x1=\"135\" y1=\"276\""), std::string::npos)
        << BurnText(project);
}

TEST_F(BurnManagerMenus, MenuClipThroughAnEncodingRun)
{
    Gdiplus::Bitmap picture(320, 240, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&picture);
        graphics.Clear(Gdiplus::Color(255, 200, 40, 40));
    }
    ASSERT_TRUE(SaveImageFile(&picture, "image/png", folder.File("menu.png")));
    ASSERT_EQ(testfiles::RunTool({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=48000:duration=1", folder.File("tone.wav").GetString()}),
              0);
    std::ofstream(folder.Path() / "silent.wav"); // empty: no sound
    fs::create_directories(folder.Path() / "work");
    struct Case {
        float rate;
        const char* sound;
        const char* size;
        bool audio;
    };
    // The two cases pair rate with sound: 25 gives 576 lines and an audio stream, 29.97 gives 480
    // lines and, from the empty file, none.
    for (const Case& c : {Case{25.0f, "tone.wav", "width=720\nheight=576\n", true},
                          Case{29.97f, "silent.wav", "width=720\nheight=480\n", false}}) {
        SCOPED_TRACE(c.rate);
        CBurnManager burner;
        ASSERT_EQ(burner.MakeMenuClipSession(folder.File("work"), folder.File("menu.png"), c.rate, folder.File(c.sound),
                                             folder.File("session.mpg")),
                  1);
        const std::string probed =
            testfiles::RunToolCapturing({"ffprobe", "-v", "error", "-show_entries",
                                         "stream=codec_name,codec_type,width,height", "-of", "default=nw=1",
                                         (folder.Path() / "session.mpg").string()},
                                        STDOUT_FILENO, std::chrono::seconds(60))
                .text;
        EXPECT_NE(probed.find(std::string("codec_name=mpeg2video\ncodec_type=video\n") + c.size), std::string::npos)
            << probed;
        // Compared with the flag rather than just looked for, so an audio stream made from the
        // empty file fails as well.
        EXPECT_EQ(probed.find("codec_type=audio") != std::string::npos, c.audio) << probed;
        // The frame shows the picture: red.
        const std::string rgb = testfiles::RunToolCapturing({"ffmpeg", "-nostdin", "-v", "error", "-i",
                                                             (folder.Path() / "session.mpg").string(), "-frames:v",
                                                             "1", "-s", "1x1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                                             "-"},
                                                            STDOUT_FILENO, std::chrono::seconds(60))
                                    .text;
        ASSERT_EQ(rgb.size(), 3u);
        // The cast is needed where char is signed, as 200 would read as -56. The bounds 170 and 80
        // leave room for lossy coding around the drawn 200 and 40.
        EXPECT_GT(uint8_t(rgb[0]), 170);
        EXPECT_LT(uint8_t(rgb[2]), 80);
        EXPECT_TRUE(fs::is_empty(folder.Path() / "work")) << "no work file is left";
    }
    CBurnManager burner;
    EXPECT_EQ(burner.MakeMenuClipSession(folder.File("work"), folder.File("missing.png"), 25.0f, "",
                                         folder.File("x.mpg")),
              0);
    EXPECT_FALSE(fs::exists(folder.Path() / "x.mpg"));

    // Writes limited to 20 kB fail part-way: both clip makers fail and the
    // earlier output stays as it was.
    const std::string earlier = BurnText(folder.Path() / "session.mpg");
    for (bool session : {true, false}) {
        SCOPED_TRACE(session);
        // The size limit applies to a whole process, so it is set in a child and the parent's own
        // writes stay free.
        const int made = testfiles::RunInChild(
            [&] {
                CBurnManager limited;
                const CString out = folder.File("session.mpg");
                return session ? limited.MakeMenuClipSession(folder.File("work"), folder.File("menu.png"), 25.0f,
                                                             folder.File("tone.wav"), out)
                               : limited.MakeMenuClip(folder.File("work"), folder.File("menu.png"), 25.0f,
                                                      folder.File("tone.wav"), out);
            },
            20000, 120);
        EXPECT_EQ(made, 0);
        // earlier is the clip of the last case above; an output written in place would have been
        // cut short by the limit and would differ.
        EXPECT_EQ(BurnText(folder.Path() / "session.mpg"), earlier);
    }
    // Counts unfinished files beside the output; the comparison adds 0 or 1 for each entry.
    size_t left = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        left += entry.path().extension() == ".part";
    EXPECT_EQ(left, 0u);
}
