// The picture road, walked as a user walks it: the built program, started
// from a copy of its folder on a private X display (1280 x 800), driven by
// xdotool alone and watched through the screen. New picture "VGA"; two
// pictures imported into the clip bin and put on the layers; the second
// dragged and turned by its handle; a callout with a typed text, its shape
// menu opened by a right click; a filter of
// each of the filter page's three menus on the first picture, one taken back
// and made again; saved under a typed name; Exit with Yes; started again,
// the project opened from "Recent projects" and exported as PNG and JPEG at
// a chosen size. The exported PNG is the document's own render of the saved
// project, both files read at the chosen size, and a second save writes the
// same bytes. Every step leaves a numbered screenshot in
// build/Vidmeld/roads/1-picture/.
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/TextFiles.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ProgramDriving.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Watchdog.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

namespace fs = std::filesystem;
using namespace programdriving;
using std::chrono::milliseconds;

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
constexpr int kExportWidth = 800, kExportHeight = 600;

// Areas of the screen the walk watches.
constexpr RECT kCanvasTopLeft{220, 60, 320, 140};   // where new layers land
constexpr RECT kNewImageDialog{467, 265, 811, 535};
constexpr RECT kFirstTile{5, 134, 164, 239};
constexpr RECT kLayerPane{1113, 140, 1280, 300};
constexpr RECT kPagePanel{5, 95, 195, 600};
constexpr RECT kShapeGallery{505, 226, 775, 574}; // centred over the main window
constexpr RECT kShapeGalleryCaption{524, 226, 724, 256};
constexpr RECT kBubbleInside{228, 66, 308, 112}; // the callout over the bars
constexpr RECT kBarsThumbnail{1115, 221, 1151, 257};
// The longest wait for the program to answer one step; the sanitizer
// build runs several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr milliseconds kSlowWait{30000};
constexpr std::chrono::seconds kWalkLimit{1200};
#else
constexpr milliseconds kSlowWait{8000};
constexpr std::chrono::seconds kWalkLimit{420};
#endif

// The shape library of the program folder, as the program reads it: its
// kind identifiers, names and path data.
struct ShapeLibrary {
    explicit ShapeLibrary(const fs::path& program)
    {
        CStringArray lines;
        ReadEncryptedTextLines(CString((program / "Datas" / "cltShapes.dat").string()), "\r\n", lines);
        CPtrArray columns;
        for (CStringArray* column : {&ids, &names, &paths})
            columns.Add(column);
        SplitTabTable(lines, columns);
    }
    CStringArray ids, names, paths;
};

// The largest difference of a channel between two pictures of one size
// (256 when they cannot be read or differ in size).
int LargestChannelDifference(const fs::path& a, const fs::path& b)
{
    std::unique_ptr<Gdiplus::Image> first(LoadImageFile(CString(a.string())));
    std::unique_ptr<Gdiplus::Image> second(LoadImageFile(CString(b.string())));
    if (!first || !second || first->GetWidth() != second->GetWidth() || first->GetHeight() != second->GetHeight())
        return 256;
    auto* x = static_cast<Gdiplus::Bitmap*>(first.get());
    auto* y = static_cast<Gdiplus::Bitmap*>(second.get());
    int largest = 0;
    for (UINT row = 0; row < first->GetHeight(); ++row)
        for (UINT col = 0; col < first->GetWidth(); ++col) {
            Gdiplus::Color p, q;
            x->GetPixel(col, row, &p);
            y->GetPixel(col, row, &q);
            for (auto [u, v] : {std::pair{p.GetR(), q.GetR()}, std::pair{p.GetG(), q.GetG()},
                                std::pair{p.GetB(), q.GetB()}})
                largest = std::max(largest, std::abs(int(u) - int(v)));
        }
    return largest;
}

// What `identify` says of a picture's size ("800x600"), empty when it cannot.
std::string IdentifiedSize(const fs::path& picture)
{
    const testfiles::ToolOutput out = testfiles::RunToolCapturing(
        {"identify", "-format", "%wx%h", picture.string()}, STDOUT_FILENO, milliseconds(20000));
    return out.status == 0 ? out.text : std::string();
}

} // namespace

TEST(PictureWalkXvfbTest, FromANewPictureToItsExportedFiles)
{
    testfiles::TempFolder folder("picture-walk");
    const fs::path program = CopyProgramFolder(VM_PROGRAM_DIR, folder.Path() / "program");
    // The user's own pictures, outside the program folder (whose samples
    // the clip bin shows from the start).
    const fs::path samples = folder.Path() / "pictures";
    fs::create_directories(samples);
    for (const char* name : {"bars.png", "fractal.png"})
        fs::copy_file(folder.Path() / "program" / "Datas" / "samples" / name, samples / name);
    const fs::path project = folder.Path() / "walk.vmx";

    testfiles::XvfbDisplay display(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(display.Ready()) << "Xvfb could not start";
    ASSERT_TRUE(OpenX11Grab());
    testfiles::Watchdog watchdog("the picture walk", kWalkLimit);
    watchdog.Guard(display.Pid());
    WalkScreen walk("1-picture", [] { return ::testing::Test::HasFailure(); });
    const Screen& screen = walk.Display();

    watchdog.Step("start");
    pid_t pid = StartProgram(program);
    ASSERT_NE(pid, 0);
    watchdog.Guard(pid);
    ASSERT_TRUE(walk.MainWindowShown(kSlowWait * 5)) << "the main window did not show";
    walk.Shot("started");

    // New (caption button 3), the "VGA" preset, OK.
    watchdog.Step("new picture");
    ASSERT_TRUE(ClickUntil(88, 20, screen.Changes(kNewImageDialog)));
    ASSERT_TRUE(ClickUntil(779, 346, screen.Changes({573, 356, 789, 462})));
    walk.Shot("new-image-presets");
    ASSERT_TRUE(ClickUntil(590, 415, screen.Changes({572, 366, 661, 386})));
    walk.Shot("new-image-vga");
    ASSERT_TRUE(ClickUntil(661, 503, [&] { return screen.ColourAt(640, 600) == 0xFFFFFF; }));
    walk.Shot("new-picture");

    // Two pictures into the clip bin, then each onto the layers.
    for (const char* name : {"bars.png", "fractal.png"}) {
        watchdog.Step(std::string("import ") + name);
        const auto imported = screen.Changes(kFirstTile);
        // The second import's button acts on the first click: the first
        // import's progress popup has let the mouse go.
        const bool first = std::string(name) == "bars.png";
        ASSERT_TRUE(ClickUntil(72, 113, [&] { return screen.ColourAt(600, 255) == WalkScreen::kDialogCaption; }, first ? 4 : 1,
                               kSlowWait))
            << "the click on Import after an import";
        ASSERT_TRUE(walk.AnswerFileDialog((samples / name).string())) << name;
        ASSERT_TRUE(WaitFor(imported, kSlowWait)) << name << " is not in the clip bin";
    }
    walk.Shot("clip-bin");
    // The bin shows the newest first: bars second, fractal first; a
    // double click on a tile puts it on the layers.
    for (int tileY : {290, 185}) {
        watchdog.Step("add to layers");
        ASSERT_TRUE(ClickUntil(84, tileY, screen.Changes(kLayerPane), 4, milliseconds(4000), 2))
            << "a double click on the tile at " << tileY;
    }
    walk.Shot("on-the-layers");

    // The second picture dragged and turned by its handle.
    watchdog.Step("drag and turn");
    for (int attempt = 0; attempt < 3 && screen.ColourAt(450, 290) == 0xFFFFFF; ++attempt) {
        Drag(268, 100, 450, 290);
        WaitFor([&] { return screen.ColourAt(450, 290) != 0xFFFFFF; }, milliseconds(3000));
    }
    ASSERT_NE(screen.ColourAt(450, 290), 0xFFFFFF) << "the picture did not move";
    walk.Shot("dragged");
    const auto turned = screen.Changes({395, 240, 505, 340});
    for (int attempt = 0; attempt < 3 && !turned(); ++attempt) {
        Drag(517, 258, 520, 360);
        WaitFor(turned, milliseconds(3000));
    }
    ASSERT_TRUE(turned()) << "the picture did not turn";
    walk.Shot("turned");

    // A callout: the tools page, the shape tool's gallery, a bubble; its
    // properties by a double click, a name and a text typed.
    watchdog.Step("callout");
    ASSERT_TRUE(ClickUntil(98, 68, screen.Changes({10, 90, 197, 277})));
    ASSERT_TRUE(ClickUntil(111, 203, screen.Changes(kPagePanel)));
    walk.Shot("tools-page");
    // The gallery opens in the middle of the main window.
    const auto screenCorner = screen.Changes({0, 0, 270, 45});
    ASSERT_TRUE(ClickUntil(81, 710, screen.Changes(kShapeGalleryCaption), 4, milliseconds(4000), 2));
    EXPECT_FALSE(screenCorner()) << "the gallery opened at the screen's corner";
    walk.Shot("shape-gallery");
    ASSERT_TRUE(ClickUntil(kShapeGallery.left + 180, kShapeGallery.top + 57, screen.Changes(kCanvasTopLeft)));
    walk.Shot("shape-added");
    ASSERT_TRUE(ClickUntil(268, 100, screen.Changes({445, 237, 835, 562}), 4, milliseconds(4000), 2));
    walk.Shot("callout-properties");
    Send({"mousemove", "690", "283", "click", "1", "sleep", "0.4", "type", "--delay", "30", "Note"});
    Send({"mousemove", "680", "390", "click", "1", "sleep", "0.4", "type", "--delay", "30", "Hello walk"});
    walk.Shot("callout-typed");
    ASSERT_TRUE(ClickUntil(691, 540, [&] { return screen.ColourAt(640, 300) == 0xFFFFFF; }));
    walk.Shot("callout");
    // The bubble is white and its text dark on it.
    EXPECT_GT(screen.CountPixels(kBubbleInside, [](int c) { return c == 0xFFFFFF; }), 1000) << "the bubble's white";
    EXPECT_GT(screen.CountPixels(kBubbleInside, [](int c) { return (c & 0xC0C0C0) == 0; }), 20) << "its text";

    // A right click on the callout opens its shape menu ("Effect" alone,
    // its submenu opening under the pointer); Escape closes each level.
    watchdog.Step("shape menu");
    constexpr RECT kBesideTheCallout{272, 104, 420, 130};
    const auto menuShown = screen.Changes(kBesideTheCallout);
    for (int attempt = 0; attempt < 3 && !menuShown(); ++attempt) {
        Send({"mousemove", "268", "100", "sleep", "0.2", "click", "3"});
        WaitFor(menuShown, milliseconds(3000));
    }
    ASSERT_TRUE(menuShown()) << "no menu over the callout";
    walk.Shot("shape-menu");
    const auto menuClosed = screen.Changes(kBesideTheCallout);
    for (int level = 0; level < 3 && !menuClosed(); ++level) {
        Send({"key", "Escape"});
        WaitFor(menuClosed, milliseconds(1500));
    }
    ASSERT_TRUE(menuClosed()) << "the shape menu stayed open";

    // A filter of each menu of the filter page on the first picture (the
    // bars): Colors > Negative, Filters > Linear > Emboss, Image Tools >
    // Mirror; Ctrl+Z takes the mirror back, Ctrl+Y makes it again.
    watchdog.Step("filters");
    ASSERT_TRUE(ClickUntil(98, 68, screen.Changes({10, 90, 197, 277})));
    ASSERT_TRUE(ClickUntil(111, 243, screen.Changes(kPagePanel)));
    ASSERT_TRUE(ClickUntil(1190, 235, [&] { return screen.ColourAt(1250, 250) != screen.ColourAt(1250, 170); }));
    walk.Shot("filter-page");
    const auto bars = [&] { return screen.Digest(kCanvasTopLeft); };
    // A command of a menu of the page: the menu opened (by its button at
    // `y`), the pointer over a submenu's item when there is one, the item
    // clicked; tried again while the picture does not change.
    const auto runFilter = [&](int y, int submenuY, int itemX, int itemY, const char* shot) {
        const auto changed = screen.Changes(kCanvasTopLeft);
        for (int attempt = 0; attempt < 3 && !changed(); ++attempt) {
            if (!ClickUntil(100, y, screen.Changes({10, y + 16, 190, y + 60})))
                continue;
            if (submenuY > 0) {
                const auto submenuShown = screen.Changes({215, submenuY - 8, 330, submenuY + 8});
                Send({"mousemove", "62", std::to_string(submenuY)});
                WaitFor(submenuShown, milliseconds(3000));
            }
            if (attempt == 0)
                walk.Shot(shot);
            Send({"mousemove", std::to_string(itemX), std::to_string(itemY), "sleep", "0.3", "click", "1"});
            WaitFor(changed, milliseconds(15000));
        }
        return changed();
    };
    const auto barsThumbnail = screen.Changes(kBarsThumbnail);
    ASSERT_TRUE(runFilter(129, 0, 80, 157, "colors-menu")) << "Colors > Negative";
    walk.Shot("negative");
    EXPECT_TRUE(WaitFor(barsThumbnail, milliseconds(3000))) << "the layer's row shows the filtered picture";
    ASSERT_TRUE(runFilter(174, 202, 260, 202, "filters-menu")) << "Filters > Linear > Emboss";
    walk.Shot("emboss");
    const uint64_t beforeMirror = bars();
    ASSERT_TRUE(runFilter(219, 0, 80, 247, "image-tools-menu")) << "Image Tools > Mirror";
    const uint64_t mirrored = bars();
    walk.Shot("mirror");
    Send({"key", "ctrl+z"});
    EXPECT_TRUE(WaitFor([&] { return bars() == beforeMirror; }, milliseconds(5000))) << "Ctrl+Z";
    walk.Shot("undone");
    Send({"key", "ctrl+y"});
    EXPECT_TRUE(WaitFor([&] { return bars() == mirrored; }, milliseconds(5000))) << "Ctrl+Y";
    walk.Shot("redone");

    // Save with a typed name.
    watchdog.Step("save");
    ASSERT_TRUE(ClickUntil(160, 20, [&] { return screen.ColourAt(600, 255) == WalkScreen::kDialogCaption; }));
    ASSERT_TRUE(walk.AnswerFileDialog(project.string()));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(project); }, kSlowWait));
    ASSERT_TRUE(walk.MessageShown([] { return true; }));
    walk.Shot("saved");
    ASSERT_TRUE(walk.CloseMessage());

    // Exit with Yes.
    watchdog.Step("exit");
    ASSERT_TRUE(ClickUntil(1268, 11, screen.Changes(WalkScreen::kMessageBox)));
    walk.Shot("exit-question");
    Send({"mousemove", "592", "459", "sleep", "0.2", "click", "1"});
    EXPECT_EQ(WaitForProgramEnd(pid, kSlowWait * 2), 0) << "the program did not end after Yes";
    const testfiles::Bytes saved = testfiles::ReadBytes(CString(project.string()));

    // Started again: the logo menu's Project > Recent projects, the walk's
    // project.
    watchdog.Step("start again");
    pid = StartProgram(program);
    ASSERT_NE(pid, 0);
    watchdog.Guard(pid);
    ASSERT_TRUE(walk.MainWindowShown(kSlowWait * 5));
    walk.Shot("started-again");
    watchdog.Step("recent projects");
    ASSERT_TRUE(ClickUntil(18, 18, screen.Changes({36, 36, 216, 134})));
    ASSERT_TRUE(ClickUntil(90, 47, screen.Changes({213, 33, 393, 155})));
    ASSERT_TRUE(ClickUntil(288, 92, screen.Changes({400, 80, 600, 100}))) << "the list of recent projects";
    walk.Shot("recent-projects");
    Send({"mousemove", "360", "92", "sleep", "0.2", "mousemove", "490", "89", "sleep", "0.3", "click", "1"});
    ASSERT_TRUE(WaitFor([&] { return screen.ColourAt(640, 600) == 0xFFFFFF; }, kSlowWait))
        << "the project did not open";
    walk.Shot("reopened");

    // Produce and share ...: the type, the size typed, Create, the path.
    for (const auto& [type, typeY, file] : {std::tuple{"png", 384, "walk.png"}, std::tuple{"jpg", 397, "walk.jpg"}}) {
        watchdog.Step(std::string("export ") + type);
        ASSERT_TRUE(ClickUntil(18, 18, screen.Changes({36, 36, 216, 134})));
        ASSERT_TRUE(ClickUntil(119, 71, screen.Changes({233, 57, 393, 105})));
        // The dialog's area as it is before the click: the dialog may show
        // before xdotool returns.
        const auto dialogShown = screen.Changes({490, 299, 790, 501});
        Send({"mousemove", "300", "70", "sleep", "0.3", "mousemove", "314", "68", "sleep", "0.3", "click", "1"});
        ASSERT_TRUE(WaitFor(dialogShown, milliseconds(5000))) << type;
        ASSERT_TRUE(ClickUntil(742, 354, screen.Changes({603, 362, 753, 418})));
        ASSERT_TRUE(ClickUntil(615, typeY, screen.Changes({603, 345, 735, 362})));
        for (const auto& [y, value] : {std::pair{387, kExportWidth}, std::pair{420, kExportHeight}})
            Send({"mousemove", "647", std::to_string(y), "click", "1", "sleep", "0.05", "key", "End", "BackSpace",
                "BackSpace", "BackSpace", "BackSpace", "BackSpace", "type", std::to_string(value)});
        walk.Shot(std::string("output-") + type);
        ASSERT_TRUE(ClickUntil(587, 476, [&] { return screen.ColourAt(600, 255) == WalkScreen::kDialogCaption; }));
        ASSERT_TRUE(walk.AnswerFileDialog((folder.Path() / file).string()));
        EXPECT_TRUE(WaitFor([&] { return fs::exists(folder.Path() / file); }, kSlowWait)) << file;
        walk.Shot(std::string("exported-") + type);
    }

    // Saved again: the same bytes.
    watchdog.Step("save again");
    ASSERT_TRUE(ClickUntil(160, 20, screen.Changes(WalkScreen::kMessageBox)));
    ASSERT_TRUE(walk.MessageShown([] { return true; }));
    walk.Shot("saved-again");
    walk.CloseMessage();
    EXPECT_TRUE(testfiles::ReadBytes(CString(project.string())) == saved) << "the second save wrote other bytes";

    ASSERT_TRUE(ClickUntil(1268, 11, screen.Changes(WalkScreen::kMessageBox)));
    Send({"mousemove", "592", "459", "sleep", "0.2", "click", "1"});
    EXPECT_EQ(WaitForProgramEnd(pid, kSlowWait * 2), 0);
    CloseX11Grab();

    // The files: both at the chosen size; the PNG is the saved project's
    // own render at that size.
    const std::string size = std::to_string(kExportWidth) + "x" + std::to_string(kExportHeight);
    EXPECT_EQ(IdentifiedSize(folder.Path() / "walk.png"), size);
    EXPECT_EQ(IdentifiedSize(folder.Path() / "walk.jpg"), size);
    ShapeLibrary library(folder.Path() / "program");
    ASSERT_GT(library.ids.GetSize(), 0);
    CVidmeldProjMan reopened;
    reopened.m_pShapeKindIds = &library.ids;
    reopened.m_pShapePaths = &library.paths;
    ASSERT_EQ(reopened.LoadProject(project.string().c_str()), 0);
    EXPECT_EQ(reopened.m_nWidth, 640);
    EXPECT_EQ(reopened.m_nHeight, 480);
    ASSERT_EQ(reopened.LayerCount(), 4);
    EXPECT_NE(reopened.GetLayer(1)->nAngle, 0) << "the turned picture";
    const fs::path render = folder.Path() / "render.png";
    ASSERT_EQ(reopened.ExportImage(render.string().c_str(), 1, kExportWidth, kExportHeight), 0);
    EXPECT_LE(LargestChannelDifference(folder.Path() / "walk.png", render), 2);
    // Both pictures beside the screenshots, to be looked at.
    fs::copy_file(folder.Path() / "walk.png", walk.ShotsFolder() / "exported.png", fs::copy_options::overwrite_existing);
    fs::copy_file(render, walk.ShotsFolder() / "exported-own-render.png", fs::copy_options::overwrite_existing);
}
