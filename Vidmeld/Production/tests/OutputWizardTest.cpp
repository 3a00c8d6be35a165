// The output wizard on a scratch program folder with the shipped titles and
// profiles: the steps and their buttons and titles, the device and format
// pages on enciphered fixture profiles (deciphered in memory) with their
// pictures, what Next collects into the settings, and the disc page's
// estimate; the selection and device pages under the text check.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/StringManager.h"
#include "Vidmeld/Effects/tests/EffectDataFiles.h"
#include "Vidmeld/Production/DeviceProfiles.h"
#include "Vidmeld/Production/OutputDlg.h"
#include "Vidmeld/Production/tests/ProductionTestSupport.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;
using dialogtests::TextOf;
using productiontest::Press;

// Runs the modal output wizard from inside its own message loop and compares its pages and
// collected settings with what the profile files promise. The fixture builds a scratch program
// folder first, so a test can replace or remove profile files before RunWizard opens the dialog.
// RunWizard hands the live wizard to the test's step, which presses buttons, sets controls and
// reads members, and afterwards leaves the wizard if it is still open. Selected reads a combo's
// current item as text, or "(none)" without a selection. Other tests call the parsing and text
// helpers directly, without a window.
std::string Selected(HWND dialog, int id)
{
    const LRESULT item = ::SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers CB_ERR, which is -1, when no item is selected; asking for the text of
    // that index would make no sense.
    if (item < 0)
        return "(none)";
    char text[260] = {};
    ::SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
    return text;
}

// Two fixture profiles, a duplicate of the first, one without a name, one
// without a Format and one whose video list is empty.
const char kFixture[] = R"(<?xml version="1.0"?>
<Product>
  <FormatInfo ICON="box" format=".mp4"><name>Box</name>
    <VideoEnclist>H.264, MPEG-4</VideoEnclist><FrameRate>25 fps, 29.97 fps</FrameRate>
    <Resolution>320 * 240, 640 * 480</Resolution><VideoBitrate>500 kbps, 800 kbps</VideoBitrate>
    <AudioEnclist>AAC</AudioEnclist><SampleRate>44100 Hz</SampleRate><Channel>1 channel, 2 channels</Channel>
    <AudioBitrate>128 kbps</AudioBitrate>
    <EncParam><Width>640</Width><Height>480</Height><FrameRate>29970</FrameRate><VideoBitrate>800000</VideoBitrate>
      <SampleRate>44100</SampleRate><Channels>2</Channels><AudioBitrate>128000</AudioBitrate></EncParam>
  </FormatInfo>
  <FormatInfo icon="box" Format=".mp4"><name>Box</name>
    <VideoEnclist>H.264</VideoEnclist><FrameRate>25 fps</FrameRate><Resolution>320 * 240</Resolution>
    <VideoBitrate>300 kbps</VideoBitrate><EncParam><FrameRate>25000</FrameRate></EncParam>
  </FormatInfo>
  <FormatInfo icon="x" Format=".avi"><description>no name</description></FormatInfo>
  <FormatInfo icon="y"><name>No format</name></FormatInfo>
  <FormatInfo icon="z" Format=".mp3"><name>Sound only</name><AudioEnclist>MP3</AudioEnclist></FormatInfo>
</Product>)";

// Gives each test its own program folder, an application object that points at it, and the drivers
// that stand in for the user. Tests change the copied files freely, since the installation's own
// data is only read.
class OutputWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_strProgramFolder = folder.Folder();
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        // copy_file does not create missing folders, so the parent is made first. This also
        // creates Datas, which the copy of the picture folder below needs to exist.
        for (const char* name : {"outtitles.dat", "outtitles01.dat", "Datas/format01.dat", "Datas/format02.dat"}) {
            fs::create_directories((folder.Path() / name).parent_path());
            fs::copy_file(fs::path(VM_PROGRAM_DIR) / name, folder.Path() / name);
        }
        fs::copy(fs::path(VM_PROGRAM_DIR) / "Datas/formatimage", folder.Path() / "Datas/formatimage");
        // A fixed burner list keeps the disc page independent of the machine's drives. The lister
        // outlives the fixture, so TearDown has to reset it or later tests would still get this
        // one.
        SetOpticalBurnerLister([] { return std::vector<CString>{"/dev/sr0"}; });
    }
    void TearDown() override { SetOpticalBurnerLister(nullptr); }

    // Puts the fixture in place of format02.dat, the list the device page shows, so it must run
    // before the wizard is opened. A failed assertion returns from this method only, not from the
    // calling test.
    void InstallFixtureProfiles()
    {
        const fs::path source = folder.Path() / "fixture.xml";
        std::ofstream(source, std::ios::binary) << kFixture;
        ASSERT_EQ(0, RunTool({VM_ENCIPHER_DATA, "text", source.string(), (folder.Path() / "Datas/format02.dat").string()}));
        // The plain XML goes again, so that the enciphered file is the one source the page can
        // take the profiles from.
        fs::remove(source);
        // Their pictures, as the installation ships them.
        for (const char* icon : {"box", "x", "y", "z"})
            effecttest::WriteDataPicture(*effecttest::Thumbnail(60, 40, 0xFF3070C0),
                                         CString((folder.Path() / "Datas/formatimage" / icon).string() + ".dat"));
    }

    // Runs the wizard; the step sees it, then the wizard is ended.
    void RunWizard(const std::function<void(COutputDlg&, HWND)>& step)
    {
        // The answer is registered before DoModal because that call does not return until the
        // dialog ends; the step runs while it is open. Capturing by reference is fine, as this
        // method is still on the stack then.
        dialogs.AnswerDialog(IDD_OUTPUT).Do([&](HWND window) {
            auto* wizard = dynamic_cast<COutputDlg*>(CWnd::FromHandlePermanent(window));
            ASSERT_NE(wizard, nullptr);
            step(*wizard, window);
            // A step may have closed the wizard itself, as the one that closes it during a merge
            // does. An assertion that fails inside a step returns from the step alone, so Exit is
            // still pressed and DoModal can end.
            if (::IsWindow(window) && ::IsWindowVisible(window))
                Press(window, IDC_OUTW_EXIT);
        });
        COutputDlg(nullptr).DoModal();
    }

    TempFolder folder;
    // The dialog driver is built from this one, so the order of these two members matters: this is
    // constructed first and destroyed last.
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(OutputWizardTest, StepsButtonsTitlesAndTheCollectedFile)
{
    TextCheckScope textCheck;
    RunWizard([&](COutputDlg& wizard, HWND window) {
        EXPECT_EQ(wizard.m_nStep, 0);
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, IDC_OUTW_PREV)));
        EXPECT_EQ(wizard.m_dlgSel.IsDlgButtonChecked(IDC_OUTSEL_FILE), 1u);
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(wizard.m_dlgSel.m_hWnd, IDC_OUTSEL_UPLOAD)));
        ASSERT_EQ(wizard.m_arrStepTitles.GetSize(), 3);
        ASSERT_EQ(wizard.m_arrTargetTitles.GetSize(), 4);
        driver.Pump();
        driver.SavePng(window, OutputPng("output-wizard.png"));

        // "Device", Next: the device page, its label and the target title.
        wizard.m_dlgSel.CheckRadioButton(IDC_OUTSEL_DISK, IDC_OUTSEL_UPLOAD, IDC_OUTSEL_DEVICE);
        // CheckRadioButton moves the mark without a click notification, so the press follows to
        // tell the page that its choice changed.
        Press(wizard.m_dlgSel.m_hWnd, IDC_OUTSEL_DEVICE);
        Press(window, IDC_OUTW_NEXT);
        EXPECT_EQ(wizard.m_nStep, 1);
        EXPECT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgDevice);
        EXPECT_EQ(TextOf(wizard.m_dlgDevice.m_hWnd, IDC_OUTDEV_LABEL), "Device:");
        EXPECT_EQ(wizard.m_nTarget, 1);
        EXPECT_EQ(wizard.m_settings.target, 1);
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(window, IDC_OUTW_PREV)));
        driver.Pump();
        driver.SavePng(window, OutputPng("output-device.png"));

        // The pictures wait for the picker; opened, it shows each shipped
        // profile's picture from "\datas\formatimage".
        COutput_DeviceDlg& device = wizard.m_dlgDevice;
        EXPECT_EQ(device.m_arrPictures.GetSize(), 0);
        const CRect box = device.m_rcSelector;
        // SendMessage returns after the page has handled the click, so the picker and its pictures
        // can be checked on the next lines without pumping messages.
        device.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.left + 5, box.top + 2));
        ASSERT_TRUE(device.m_dlgPicker.IsWindowVisible());
        // Pictures, names and icon names are parallel arrays. The sizes are asserted equal first
        // because the loop indexes all three with one counter.
        ASSERT_EQ(device.m_arrPictures.GetSize(), device.m_arrNames.GetSize());
        for (int i = 0; i < device.m_arrNames.GetSize(); ++i) {
            auto* picture = static_cast<Gdiplus::Image*>(device.m_arrPictures[i]);
            ASSERT_NE(picture, nullptr) << device.m_arrIconNames[i].str();
            EXPECT_EQ(picture->GetWidth(), 60u) << device.m_arrIconNames[i].str();
            EXPECT_EQ(picture->GetHeight(), 40u) << device.m_arrIconNames[i].str();
        }
        driver.Pump();
        driver.SavePng(window, OutputPng("output-device-picker.png"));
        for (const char* name : {"iPhone", "iPod", "PSP", "Tablet"})
            textCheck.ExpectShown(name);
        // A choice in the picker is imitated by setting its index and then sending the page the
        // picker's click message; the message carries no index itself.
        device.m_dlgPicker.m_nSelected = 0;
        device.SendMessage(WM_PICKER_ITEMCLICK);
        EXPECT_FALSE(device.m_dlgPicker.IsWindowVisible());

        // Back to "File": the format page with its label.
        Press(window, IDC_OUTW_PREV);
        wizard.m_dlgSel.CheckRadioButton(IDC_OUTSEL_DISK, IDC_OUTSEL_UPLOAD, IDC_OUTSEL_FILE);
        Press(wizard.m_dlgSel.m_hWnd, IDC_OUTSEL_FILE);
        Press(window, IDC_OUTW_NEXT);
        EXPECT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgFormat);
        EXPECT_EQ(TextOf(wizard.m_dlgFormat.m_hWnd, IDC_OUTDEV_LABEL), "Format:");
        EXPECT_EQ(Selected(wizard.m_dlgFormat.m_hWnd, IDC_OUTDEV_FRAMERATE), "29.97 fps");

        // The collection: name, folder and the profile's format text.
        ::SetDlgItemTextA(wizard.m_dlgFormat.m_hWnd, IDC_OUTDEV_NAME, "a");
        ::SetDlgItemTextA(wizard.m_dlgFormat.m_hWnd, IDC_OUTDEV_FOLDER, "C:\\Out");
        Press(window, IDC_OUTW_NEXT);
        EXPECT_EQ(wizard.m_nStep, 2);
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, IDC_OUTW_NEXT)));
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, IDC_OUTW_NEXT)));
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(window, IDC_OUTW_PREV)));
        // A reference, not a copy: the explicit CollectSettings call below changes the same
        // object, so the picture that was null a line earlier is seen through it.
        const OutputSettings& s = wizard.m_settings;
        EXPECT_STREQ(s.outputPath, "C:\\Out\\a.mp4");
        EXPECT_EQ(s.profilePicture, nullptr) << "Next collects no picture";
        // Next has filled in the texts and numbers but left the picture null; this direct call is
        // what reads it, and the path of the file is checked along with it.
        wizard.CollectSettings();
        EXPECT_NE(s.profilePicture, nullptr) << "the profile's picture is read when the settings take it";
        EXPECT_TRUE(std::string(s.profilePicturePath).ends_with("formatimage\\mp4.dat")) << s.profilePicturePath;
        EXPECT_STREQ(s.outputFolder, "C:\\Out");
        EXPECT_FLOAT_EQ(s.framesPerSecond, 29.97f);
        EXPECT_EQ(s.width, 640);
        EXPECT_EQ(s.height, 480);
        EXPECT_EQ(s.videoBitRate, 1000);
        EXPECT_EQ(s.channels, 2);
        EXPECT_EQ(s.sampleRate, 44100);
        EXPECT_STREQ(s.videoEncoder, "H.264");

        // Prev: the same page, its lists filled again with the defaults.
        ::SendDlgItemMessageA(wizard.m_dlgFormat.m_hWnd, IDC_OUTDEV_FRAMERATE, CB_SETCURSEL, 0, 0);
        Press(window, IDC_OUTW_PREV);
        EXPECT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgFormat);
        EXPECT_EQ(Selected(wizard.m_dlgFormat.m_hWnd, IDC_OUTDEV_FRAMERATE), "29.97 fps");
    });
}

TEST_F(OutputWizardTest, DevicePageReadsFixtureProfilesInMemory)
{
    TextCheckScope textCheck;
    InstallFixtureProfiles();
    // Counted after the fixture is installed and before the wizard opens. The iterator does not
    // descend into subfolders, so this is the number of entries directly in the program folder.
    const auto before = std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator());
    RunWizard([&](COutputDlg& wizard, HWND window) {
        // Sets the target directly instead of clicking the radio button; 1 is the device target,
        // so Next leads to the device page.
        wizard.m_dlgSel.m_nTarget = 1;
        Press(window, IDC_OUTW_NEXT);
        COutput_DeviceDlg& page = wizard.m_dlgDevice;
        HWND hwnd = page.m_hWnd;
        // Of the five fixture entries, two are dropped, which leaves the two named "Box" and
        // "Sound only" at indexes 0 to 2. The picker indexes used below count in this shortened
        // list.
        ASSERT_EQ(page.m_arrNames.GetSize(), 3) << "no name or no Format is skipped; the duplicate stays";
        EXPECT_EQ(page.m_arrNames[0], "Box");
        EXPECT_EQ(page.m_arrNames[1], "Box");
        EXPECT_EQ(page.m_arrIconNames[0], "box") << "attribute names match in any case";
        // The defaults are raw numbers that are turned into item texts before the search: 29970
        // becomes "29.97 fps", 800000 becomes "800 kbps", and 640 with 480 becomes "640 * 480".
        // Each is the second item of its list, so falling back to the first would be noticed.
        EXPECT_EQ(Selected(hwnd, IDC_OUTDEV_FRAMERATE), "29.97 fps");
        EXPECT_EQ(Selected(hwnd, IDC_OUTDEV_VBITRATE), "800 kbps");
        EXPECT_EQ(Selected(hwnd, IDC_OUTDEV_RESOLUTION), "640 * 480");
        EXPECT_EQ(Selected(hwnd, IDC_OUTDEV_VENCODER), "H.264") << "an empty default takes the first encoder";
        EXPECT_EQ(Selected(hwnd, IDC_OUTDEV_CHANNELS), "2 channels");

        // The second profile through the picker's click message.
        page.m_dlgPicker.m_nSelected = 1;
        page.SendMessage(WM_PICKER_ITEMCLICK);
        EXPECT_EQ(Selected(hwnd, IDC_OUTDEV_FRAMERATE), "25 fps");
        // The third has no video encoders: four combos disabled, items kept.
        page.m_dlgPicker.m_nSelected = 2;
        page.SendMessage(WM_PICKER_ITEMCLICK);
        for (int id : {IDC_OUTDEV_VENCODER, IDC_OUTDEV_FRAMERATE, IDC_OUTDEV_RESOLUTION, IDC_OUTDEV_VBITRATE})
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, id))) << id;
        // "25 fps" is left over from the second profile: the third one disables the combo without
        // emptying it. Its MP3 entry keeps the audio encoder combo enabled.
        EXPECT_EQ(Selected(hwnd, IDC_OUTDEV_FRAMERATE), "25 fps");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, IDC_OUTDEV_AENCODER)));

        // A click just below the selector box opens nothing; inside it does.
        const CRect box = page.m_rcSelector;
        page.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.left + 5, box.bottom + 1));
        EXPECT_FALSE(page.m_dlgPicker.IsWindowVisible());
        page.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.left + 5, box.top + 2));
        EXPECT_TRUE(page.m_dlgPicker.IsWindowVisible());
        page.m_dlgPicker.m_nSelected = 0;
        page.SendMessage(WM_PICKER_ITEMCLICK);
        EXPECT_FALSE(page.m_dlgPicker.IsWindowVisible());
        EXPECT_EQ(page.m_nSelected, 0);
    });
    // The distance is taken again over the same folder, so a deciphered copy left directly in it
    // would make the difference larger than one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), before + 1)
        << "only the Output folder appears: the profiles are deciphered in memory";
}

// Guards the shipped data: a default that matches no item of its list would leave a combo without
// the selection the profile means. The second half then takes one file away and checks that the
// wizard copes.
TEST_F(OutputWizardTest, ShippedProfilesParseAndEachDefaultFindsItsItem)
{
    for (const char* name : {"Datas/format01.dat", "Datas/format02.dat"}) {
        DeviceProfileList profiles;
        ASSERT_TRUE(LoadDeviceProfiles((folder.Path() / name).string().c_str(), profiles)) << name;
        EXPECT_GE(profiles.size(), 5u) << name;
        for (const DeviceProfile& p : profiles) {
            // Looks for an item that starts with the prefix, because defaults lack the unit: "2"
            // finds "2 channels". An empty prefix matches the first item looked at, so a missing
            // default is not reported for a list that has items.
            auto has = [](std::string_view list, const CString& prefix) {
                std::vector<CString> items;
                SplitProfileList(list, items);
                for (const CString& item : items)
                    if (item.Left(prefix.GetLength()) == prefix)
                        return true;
                return false;
            };
            const std::string shown(p.name);
            EXPECT_TRUE(has(p.videoEncoders, ProfileString(p.defaultVideoEncoder))) << shown;
            // The stored default goes through the same conversion as the list's text, for example
            // "29970" to 29970 to "29.97 fps". Comparing the raw number would find nothing.
            EXPECT_TRUE(has(p.frameRates, FrameRateItem(LeadingInt(ProfileString(p.defaultFrameRate))))) << shown;
            // The item is rebuilt with one blank on each side of the asterisk, since the
            // comparison is by exact characters.
            EXPECT_TRUE(has(p.resolutions, ProfileString(p.defaultWidth) + " * " + ProfileString(p.defaultHeight)))
                << shown;
            EXPECT_TRUE(has(p.audioEncoders, ProfileString(p.defaultAudioEncoder))) << shown;
            EXPECT_TRUE(has(p.sampleRates, ProfileString(p.defaultSampleRate))) << shown;
            EXPECT_TRUE(has(p.channels, ProfileString(p.defaultChannels))) << shown;
            // A profile may list no video bit rates; then there is no item for a default to find,
            // and the check is left out. The audio bit rates below are treated alike.
            if (!p.videoBitRates.empty()) {
                EXPECT_TRUE(has(p.videoBitRates, BitRateItem(LeadingInt(ProfileString(p.defaultVideoBitRate)))))
                    << shown;
            }
            if (!p.audioBitRates.empty()) {
                EXPECT_TRUE(has(p.audioBitRates, BitRateItem(LeadingInt(ProfileString(p.defaultAudioBitRate)))))
                    << shown;
            }
            EXPECT_TRUE(fs::exists(folder.Path() / "Datas/formatimage" / (std::string(p.icon) + ".dat"))) << p.icon;
        }
    }
    // No profile file: an empty selector, disabled combos, Next stays.
    fs::remove(folder.Path() / "Datas/format01.dat");
    // The file is removed before the wizard is built, so the format page finds no profiles. The
    // second Next must then stay on step 1, as there is nothing to collect.
    RunWizard([&](COutputDlg& wizard, HWND window) {
        Press(window, IDC_OUTW_NEXT);
        EXPECT_EQ(wizard.m_dlgFormat.m_arrNames.GetSize(), 0);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(wizard.m_dlgFormat.m_hWnd, IDC_OUTDEV_VENCODER)));
        Press(window, IDC_OUTW_NEXT);
        EXPECT_EQ(wizard.m_nStep, 1);
    });
}

TEST(OutputItems, TextsTheListsShowAndTheWizardReads)
{
    // Frame rates are stored in thousandths: 29970 / 1000 gives 29.97, and 25000 gives 25 without
    // trailing zeros. Bit rates are divided by 1000 in the same way, so 800000 becomes 800.
    EXPECT_EQ(FrameRateItem(29970), "29.97 fps");
    EXPECT_EQ(FrameRateItem(25000), "25 fps");
    EXPECT_EQ(BitRateItem(800000), "800 kbps");
    int width = 0, height = 0;
    EXPECT_TRUE(ParseResolution("640 * 480", width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(ChannelCount("2 channels"), 2);
    // A number without the word after it is not taken for a channel count and gives 0.
    EXPECT_EQ(ChannelCount("2"), 0);
    EXPECT_FLOAT_EQ(LeadingFloat("29.97 fps"), 29.97f);
    EXPECT_EQ(LeadingInt("800 kbps"), 800);
    // The input is in megabytes and the unit changes at 1024: 1536 / 1024 is 1.5GB, while 1023.5
    // on the next line stays just below the limit and is shown in MB.
    EXPECT_EQ(FreeSpaceText(1536), "1.5GB");
    EXPECT_EQ(FreeSpaceText(1023.5f), "1023.5MB");
    // An hour at quality 0 comes to 4467.6 MB, or 1.241 MB for each second. The disc page test
    // below expects the same number as text.
    EXPECT_NEAR(EstimateDiscSizeMB(0, 3600), 4467.6f, 0.1f);
}

TEST_F(OutputWizardTest, DiscPageEstimatesAndCollectsThePalDisc)
{
    TextCheckScope textCheck;
    RunWizard([&](COutputDlg& wizard, HWND window) {
        COutput_DiskDlg& disc = wizard.m_dlgDisk;
        EXPECT_EQ(disc.m_strSizeText, "Video Size 0.0MB,  Total Size 4700MB");
        EXPECT_EQ(Selected(disc.m_hWnd, IDC_OUTDISK_DRIVES), "/dev/sr0");
        // One hour at high quality.
        disc.m_fDuration = 3600;
        // Setting the duration member notifies nobody, so the combo's selection message is sent by
        // hand to make the page work out its estimate again.
        disc.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OUTDISK_QUALITY, CBN_SELENDOK));
        EXPECT_EQ(disc.m_strEstimate, "4467.6MB");
        EXPECT_LT(disc.m_fEstimate, DiscCapacityMB(0));
        disc.SendDlgItemMessage(IDC_OUTDISK_TYPE, CB_SETCURSEL, 1);
        disc.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OUTDISK_TYPE, CBN_SELENDOK));
        // The second disc type raises the total from 4700MB to 8500MB, while the video size stays,
        // since it depends on duration and quality and not on the disc.
        EXPECT_EQ(disc.m_strSizeText, "Video Size 4467.6MB,  Total Size 8500MB");
        // The free space is forced below the estimate: 4467.6 is more than 4000. As 4000 / 1024 is
        // 3.906, the page shows it as 3.9GB in the text looked for further down.
        disc.m_fFreeSpace = 4000;
        EXPECT_GT(disc.m_fEstimate, disc.m_fFreeSpace) << "the second text is drawn in red";

        // The disc target: the PAL frame and rate and the chosen drive.
        wizard.m_dlgSel.m_nTarget = 3;
        Press(window, IDC_OUTW_NEXT);
        // No notification is sent for this choice; Next reads the control when it collects. Item 1
        // is PAL, which gives the 720 by 576 frame and 25 frames a second expected below.
        disc.SendDlgItemMessage(IDC_OUTDISK_TV, CB_SETCURSEL, 1);
        disc.CheckDlgButton(IDC_OUTDISK_BURN, BST_CHECKED);
        driver.Pump();
        driver.SavePng(window, OutputPng("output-disc.png"));
        // Both lines read on the page's grey, the red one too; the folder
        // shows in its field shortened in the middle.
        for (const char* text : {"Video Size 4467.6MB,  Total Size 8500MB", "4467.6MB/3.9GB", "...\\Output"})
            textCheck.ExpectShown(text);
        Press(window, IDC_OUTW_NEXT);
        const OutputSettings& s = wizard.m_settings;
        EXPECT_EQ(s.width, 720);
        EXPECT_EQ(s.height, 576);
        EXPECT_FLOAT_EQ(s.framesPerSecond, 25.0f);
        EXPECT_EQ(s.videoBitRate, 9800);
        EXPECT_EQ(s.sampleRate, 48000);
        EXPECT_EQ(s.channels, 2);
        EXPECT_STREQ(s.burnerDevice, "/dev/sr0");
        EXPECT_STREQ(s.dvdLabel, "MyDVD");

        // The upload page: a hidden password of at most 29 characters.
        Press(window, IDC_OUTW_PREV);
        // Two steps back: from the create page to the disc page, then to the selection page, where
        // a new target can take effect.
        Press(window, IDC_OUTW_PREV);
        wizard.m_dlgSel.m_nTarget = 2;
        Press(window, IDC_OUTW_NEXT);
        HWND password = ::GetDlgItem(wizard.m_dlgUpload.m_hWnd, IDC_OUTUP_PASSWORD);
        EXPECT_TRUE(::GetWindowLongPtrA(password, GWL_STYLE) & ES_PASSWORD);
        ::SetWindowTextA(password, std::string(40, 'p').c_str());
        ::SetDlgItemTextA(wizard.m_dlgUpload.m_hWnd, IDC_OUTUP_DESCRIPTION, "About\r\nthe video");
        driver.Pump();
        driver.SavePng(window, OutputPng("upload-page.png"));
        Press(window, IDC_OUTW_NEXT);
        // The control was given 40 characters, so the collected password must have been cut. The
        // reference still names the wizard's own settings, which the last Next filled again.
        EXPECT_LE(std::string(s.password).size(), 29u);
        EXPECT_EQ(s.description, "About\r\nthe video");
    });
}

} // namespace

// The list splitter and the one-walk field reader against what they stand
// for: the string splitter's parts trimmed of blanks, and each field the
// text of the first child of its name.
TEST(OutputWizardProfileLists, SplitAsTheStringSplitterAndFirstChildOfANameWins)
{
    // The inputs cover an empty list, empty parts at the start, middle and end, parts made of
    // blanks alone, tabs, and bytes outside ASCII. The expected parts come from SplitString, so
    // both splitters must agree on how many items an empty part makes.
    for (const char* list : {"", "a", " a , b ", "a,,b", ",", "a,", ",a", "\tH.264\t, MPEG-4 ", "  ", "x , ",
                             "29.97 fps,30 fps", "\xC3\xA9, \xC3\xBC"}) {
        CStringArray parts;
        SplitString(list, ",", parts);
        std::vector<CString> expected;
        for (int i = 0; i < parts.GetSize(); ++i)
            expected.push_back(CString(parts[i]).Trim(" \t"));
        // The list starts with one item to show that SplitProfileList appends and does not clear.
        // That is why the size is one more than expected and the comparison reads index i + 1.
        std::vector<CString> items{"kept"};
        SplitProfileList(list, items);
        // Asserted, not merely expected, because the loop below indexes both lists up to the
        // expected size.
        ASSERT_EQ(items.size(), expected.size() + 1) << '"' << list << '"';
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(items[i + 1].str(), expected[i].str()) << '"' << list << "\" item " << i;
    }

    // Children in any order; the first of a name wins. The texts stay with
    // a copy of the list after the list that parsed them is gone.
    const std::string document =
        "<Product><FormatInfo Format=\".mp4\"><name>First</name><name>Second</name><FrameRate>25 fps</FrameRate>"
        "<EncParam><FrameRate>25000</FrameRate><Width>640</Width><Width>320</Width></EncParam></FormatInfo>"
        "<FormatInfo Format=\".avi\"><description>no name</description></FormatInfo>"
        "<FormatInfo FORMAT=\".mov\" icon=\"m\" Icon=\"n\"><AudioBitrate>96 kbps</AudioBitrate><Channel>1 channel</Channel>"
        "<name>Last</name><description>Backwards</description><name>Again</name><FrameRate>5 fps</FrameRate>"
        "<EncParam><VideoBitrate>800000</VideoBitrate><Height>480</Height><SampleRate>22050</SampleRate>"
        "</EncParam></FormatInfo></Product>";
    DeviceProfileList kept;
    {
        DeviceProfileList profiles;
        ASSERT_TRUE(ParseDeviceProfiles(document.data(), document.size(), profiles));
        kept = profiles;
    }
    // Three entries were parsed and the middle one has no name, so the ".mov" entry ends up at
    // index 1.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, "First");
    EXPECT_EQ(kept[0].frameRates, "25 fps");
    EXPECT_EQ(kept[0].defaultFrameRate, "25000");
    EXPECT_EQ(kept[0].defaultWidth, "640");
    // The first entry has no Height, and a field without its element stays empty.
    EXPECT_TRUE(kept[0].defaultHeight.empty());
    EXPECT_EQ(kept[1].name, "Last");
    EXPECT_EQ(kept[1].description, "Backwards");
    EXPECT_EQ(kept[1].frameRates, "5 fps");
    EXPECT_EQ(kept[1].channels, "1 channel");
    EXPECT_EQ(kept[1].audioBitRates, "96 kbps");
    EXPECT_EQ(kept[1].defaultVideoBitRate, "800000");
    EXPECT_EQ(kept[1].defaultHeight, "480");
    EXPECT_EQ(kept[1].defaultSampleRate, "22050");
    EXPECT_EQ(kept[1].format, ".mov");
    // "icon" and "Icon" both match when case is ignored; the one written first supplies the value.
    EXPECT_EQ(kept[1].icon, "m");
    // Each field is the text GetChildNodeText gives for its child.
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(document.c_str()));
    // Unlike the profile reader, pugixml compares names with case, so the attribute has to be
    // spelled as in the document.
    const pugi::xml_node mov = parsed.child("Product").find_child_by_attribute("FORMAT", ".mov");
    const pugi::xml_node defaults = mov.child("EncParam");
    // Resolution and Width are missing from this entry on purpose: both ways of reading must then
    // agree on an empty text as well.
    const std::pair<std::string_view, std::string_view> fields[] = {
        {GetChildNodeText(mov, "name"), kept[1].name},
        {GetChildNodeText(mov, "description"), kept[1].description},
        {GetChildNodeText(mov, "FrameRate"), kept[1].frameRates},
        {GetChildNodeText(mov, "Channel"), kept[1].channels},
        {GetChildNodeText(mov, "AudioBitrate"), kept[1].audioBitRates},
        {GetChildNodeText(mov, "Resolution"), kept[1].resolutions},
        {GetChildNodeText(defaults, "VideoBitrate"), kept[1].defaultVideoBitRate},
        {GetChildNodeText(defaults, "Height"), kept[1].defaultHeight},
        {GetChildNodeText(defaults, "Width"), kept[1].defaultWidth},
    };
    for (const auto& [text, field] : fields)
        EXPECT_EQ(text, field);
    EXPECT_EQ(GetChildNodeText(pugi::xml_node(), "name"), "");
    // A document that does not parse leaves no profiles behind.
    EXPECT_FALSE(ParseDeviceProfiles("<Product><FormatInfo", 20, kept));
    // The list held two profiles before the call, so a failed parse has to clear it and not just
    // add nothing.
    EXPECT_TRUE(kept.empty());
}

// While the create page's run goes on (its merge held), Prev, Next, Exit
// and Enter are refused and the first three shown disabled; the window goes
// on answering. A close asks the merge to stop and the wizard stays until
// the merge has ended and its stop was told, then closes by itself.
TEST_F(OutputWizardTest, NavigationWaitsForTheRunAndACloseStopsItFirst)
{
    TextCheckScope textCheck;
    productiontest::CreatePageProduction production;
    production.program = folder.Folder();
    production.temp = folder.File("Temp");
    // These are declared outside the step because their final values are checked after RunWizard
    // has returned, when the wizard no longer exists.
    bool closed = false;
    std::string told;
    bool toldWhileOpen = false;
    RunWizard([&](COutputDlg& wizard, HWND window) {
        COutput_CreateDlg& page = wizard.m_dlgCreate;
        page.m_pRun = &production;
        // Openings go into the same event list as the merge, so one comparison at the end shows
        // both what happened and that no folder was opened.
        page.m_openFolder = [&](const CString& f) { production.events.push_back("open " + std::string(f)); };
        Press(window, IDC_OUTW_NEXT);
        ::SetDlgItemTextA(wizard.m_dlgFormat.m_hWnd, IDC_OUTDEV_NAME, "a");
        ::SetDlgItemTextA(wizard.m_dlgFormat.m_hWnd, IDC_OUTDEV_FOLDER, folder.Folder());
        Press(window, IDC_OUTW_NEXT);
        ASSERT_EQ(wizard.m_nStep, 2);
        auto enabled = [&](int id) { return ::IsWindowEnabled(::GetDlgItem(window, id)) != FALSE; };
        EXPECT_TRUE(enabled(IDC_OUTW_PREV));
        EXPECT_TRUE(enabled(IDC_OUTW_EXIT));

        Press(page.m_hWnd, IDC_CREATE_START);
        ASSERT_EQ(production.started, 1);
        driver.Pump();
        EXPECT_FALSE(enabled(IDC_OUTW_PREV));
        EXPECT_FALSE(enabled(IDC_OUTW_EXIT));
        // The hold must be set before the run ends and the timer message starts the merge;
        // otherwise the merge could be over before the refused buttons are tried.
        production.holdMerge = true;
        production.End();
        ::SendMessageA(page.m_hWnd, WM_TIMER, 1, 0); // the merge starts, held
        EXPECT_EQ(page.StatusText(), "Merging audio and video");

        for (int id : {IDC_OUTW_PREV, IDC_OUTW_NEXT, IDC_OUTW_EXIT, IDOK})
            Press(window, id);
        driver.Pump();
        EXPECT_EQ(wizard.m_nStep, 2);
        EXPECT_EQ(wizard.m_pCurrentPage, &page);
        EXPECT_TRUE(::IsWindowVisible(window));
        EXPECT_FALSE(enabled(IDC_OUTW_PREV));
        EXPECT_FALSE(enabled(IDC_OUTW_EXIT));
        driver.SavePng(window, OutputPng("output-wizard-merging.png"));
        for (const char* text : {"Merging audio and video", "0.0"})
            textCheck.ExpectShown(text);

        // The window manager's close: the merge is asked to stop and the
        // wizard waits for it without waiting on its thread.
        ::PostMessageA(window, WM_CLOSE, 0, 0);
        // The close was posted, not sent, so it is handled during this pump. Afterwards one stop
        // has been asked for while the merge is still inside its work, which shows that the close
        // did not wait for it.
        driver.Pump();
        EXPECT_EQ(production.mergeStops.load(), 1);
        EXPECT_TRUE(production.inMerge.load());
        EXPECT_TRUE(::IsWindowVisible(window)) << "closed before the merge ended";
        EXPECT_FALSE(enabled(IDC_OUTW_EXIT));

        // The answer is set up before the merge is let go, because the box telling of the stop
        // appears while messages are pumped below and would otherwise find no reply.
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([&](HWND box) {
                auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(box));
                told = tip && tip->m_arrLines.GetSize() ? tip->m_arrLines[0].GetString() : "(no text)";
                // Noted while the box is open: the wizard must still be visible behind it, which
                // proves that it closes after the message and not before.
                toldWhileOpen = ::IsWindowVisible(window) != FALSE;
            })
            .Press(IDC_TIP_OK);
        production.holdMerge = false;
        // Messages have to be pumped here, as the wizard closes itself on this thread. With 30000
        // rounds of 2 ms the wait gives up after roughly a minute, or somewhat more with the
        // pumping, instead of hanging.
        for (int i = 0; i < 30000 && ::IsWindowVisible(window); ++i) {
            driver.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        closed = !::IsWindowVisible(window);
        EXPECT_FALSE(page.IsBusy());
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(production.merges.load(), 1);
    EXPECT_EQ(production.events, std::vector<std::string>{"merge"}) << "a stopped run opens nothing";
    EXPECT_EQ(told, "The merge was stopped. The destination was left as it was.");
    EXPECT_TRUE(toldWhileOpen) << "the wizard closes once the stop was told";
    // No answer is left over and no dialog went without one, so the stop was told exactly once and
    // nothing else asked.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_EQ(dialogs.Unanswered(), 0);
}
