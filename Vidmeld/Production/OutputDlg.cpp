/*
 * Drives the output wizard through three steps held in m_nStep, with all six pages created up
 * front and one shown at a time. Leaving step 0 stores the target, leaving step 1 copies that
 * target's page into m_settings, and the create page works from the same m_settings through a
 * pointer. Navigation and closing depend on whether the create page is busy. That page posts
 * kRunChanged when its state changes, and the wizard then refreshes its buttons or carries out a
 * close that was asked for earlier.
 */
#include "Vidmeld/Production/OutputDlg.h"

#include "Platform/Gdi/TextCheck.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "Vidmeld/Production/DeviceProfiles.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>

// kRunChanged arrives as a posted message, so its handler runs after the create page has finished
// the step that caused it.
BEGIN_MESSAGE_MAP(COutputDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_OUTW_PREV, OnPrev)
    ON_BN_CLICKED(IDC_OUTW_NEXT, OnNext)
    ON_BN_CLICKED(IDC_OUTW_EXIT, OnExit)
    ON_WM_SIZE()
    ON_MESSAGE(COutput_CreateDlg::kRunChanged, OnCreateRunChanged)
END_MESSAGE_MAP()

COutputDlg::COutputDlg(CWnd* parent)
    : CBaseSkinDlg(IDD_OUTPUT, parent), m_dlgSel(this), m_dlgDevice(this), m_dlgFormat(this), m_dlgUpload(this),
      m_dlgDisk(this), m_dlgCreate(this)
{
    // The create page reads the wizard's own settings through this pointer, so whatever Collect
    // writes is there when Start is pressed, without another hand-over.
    m_dlgCreate.m_pSettings = &m_settings;
}

// Clears the password held by the upload page once more, for a dialog that goes away without
// passing through EndDialog.
COutputDlg::~COutputDlg() { m_dlgUpload.WipePassword(); }

// Creates the pages hidden and then shows step 0. The timeline duration is divided by 1000 for the
// disc page, so 90000 becomes 90.0, and it is set before that page is created.
BOOL COutputDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_OUTPUT_WIZARD_TITLE);
    CBaseSkinDlg::OnInitDialog();
    m_btnPrev.SubclassDlgItem(IDC_OUTW_PREV, this);
    m_btnNext.SubclassDlgItem(IDC_OUTW_NEXT, this);
    m_btnExit.SubclassDlgItem(IDC_OUTW_EXIT, this);
    // Emptied first so that the titles read below start at index 0; OnPaint picks them by step or
    // target number.
    m_arrStepTitles.RemoveAll();
    m_arrTargetTitles.RemoveAll();
    ReadEncryptedTextLines(ProductionFile("\\outtitles.dat"), "\r\n", m_arrStepTitles);
    ReadEncryptedTextLines(ProductionFile("\\outtitles01.dat"), "\r\n", m_arrTargetTitles);
    // The disc's size estimate is for the producer's project.
    if (m_pProducer && m_pProducer->m_project)
        m_dlgDisk.m_fDuration = static_cast<float>(m_pProducer->m_project->GetTimelineDuration()) / 1000.0f;
    m_dlgSel.Create(IDD_OUTPUT_SEL, this);
    m_dlgDevice.Create(IDD_OUTPUT_DEVICE, this);
    // The file page uses the same class and dialog template as the device page; OpenTargetPage
    // gives each its own profile list and label.
    m_dlgFormat.Create(IDD_OUTPUT_DEVICE, this);
    m_dlgUpload.Create(IDD_OUTPUT_UPLOAD, this);
    m_dlgDisk.Create(IDD_OUTPUT_DISK, this);
    // The producer is handed over before the page exists as a window, because the page builds its
    // run from it on first use.
    m_dlgCreate.m_pProducer = m_pProducer;
    m_dlgCreate.Create(IDD_OUTPUT_CREATE, this);
    for (CWnd* page : std::initializer_list<CWnd*>{&m_dlgSel, &m_dlgDevice, &m_dlgFormat, &m_dlgUpload, &m_dlgDisk,
                                                   &m_dlgCreate})
        page->ShowWindow(SW_HIDE);
    // The rectangles must be known before ShowStepPage, which moves the first page to m_rcPage.
    LayoutPages();
    ShowNavigation(IDC_OUTW_PREV, FALSE);
    ShowStepPage();
    return TRUE;
}

// Wipes both copies of the password, the upload page's and the one Collect put into the settings,
// before the dialog closes.
void COutputDlg::EndDialog(int result)
{
    m_dlgUpload.WipePassword();
    std::fill(std::begin(m_settings.password), std::end(m_settings.password), '\0');
    CBaseSkinDlg::EndDialog(result);
}

void COutputDlg::OnExit()
{
    if (!m_dlgCreate.IsBusy())
        EndDialog(IDCANCEL);
}

// Enter is ignored during a run. Unlike OnCancel it does not ask the run to stop.
void COutputDlg::OnOK()
{
    if (!m_dlgCreate.IsBusy())
        CBaseSkinDlg::OnOK();
}

void COutputDlg::OnCancel()
{
    if (m_dlgCreate.IsBusy())
        CloseWhenIdle();
    else
        CBaseSkinDlg::OnCancel();
}

void COutputDlg::OnClose()
{
    if (m_dlgCreate.IsBusy())
        CloseWhenIdle();
    else
        CBaseSkinDlg::OnClose();
}

// The flag is set before the stop is asked for, so whichever kRunChanged finds the page idle will
// close the wizard. The window keeps handling messages in the meantime.
void COutputDlg::CloseWhenIdle()
{
    m_bCloseRequested = TRUE;
    m_dlgCreate.StopRun();
}

// After a requested close the first notice can come while a worker is still ending. The busy test
// lets that one pass, and a later notice closes the dialog.
LRESULT COutputDlg::OnCreateRunChanged(WPARAM, LPARAM)
{
    if (m_bCloseRequested && !m_dlgCreate.IsBusy()) {
        EndDialog(IDCANCEL);
        return 0;
    }
    UpdateNavigation();
    return 0;
}

// Changes the enabled state alone; whether a button is visible is up to ShowNavigation. On step 2
// with no run, Prev and Exit are enabled and Next is not.
void COutputDlg::UpdateNavigation()
{
    const BOOL idle = !m_dlgCreate.IsBusy();
    GetDlgItem(IDC_OUTW_PREV)->EnableWindow(idle && m_nStep != 0);
    GetDlgItem(IDC_OUTW_NEXT)->EnableWindow(idle && m_nStep != 2);
    GetDlgItem(IDC_OUTW_EXIT)->EnableWindow(idle);
}

// A hidden button is disabled as well, so the keyboard cannot reach it.
void COutputDlg::ShowNavigation(int id, BOOL show)
{
    CWnd* button = GetDlgItem(id);
    button->EnableWindow(show);
    button->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Computes rectangles without moving a window; ShowStepPage applies m_rcPage when it changes
// pages. With an 800 by 600 client and a caption of 30, the header is (100, 30, 800, 50) and the
// page (0, 50, 800, 560), which leaves 40 pixels at the bottom for the buttons.
void COutputDlg::LayoutPages()
{
    CRect client;
    GetClientRect(&client);
    const int caption = CaptionHeight();
    m_rcHeader.SetRect(100, caption, client.right, caption + 20);
    m_rcPage = client;
    m_rcPage.top = caption + 20;
    m_rcPage.bottom = client.bottom - 40;
}

void COutputDlg::OnSize(UINT type, int cx, int cy)
{
    CBaseSkinDlg::OnSize(type, cx, cy);
    // Size messages can arrive before the pages are created; OnInitDialog does the layout itself
    // once they are.
    if (m_dlgSel.GetSafeHwnd())
        LayoutPages();
}

void COutputDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    // The band takes its width from the page and its height from the header, so it also covers the
    // 100 pixels left of the title.
    const Gdiplus::Rect band(m_rcPage.left, m_rcHeader.top, m_rcPage.Width(), m_rcHeader.Height());
    // The band's grey gradient, darkened as a whole where the white title
    // would not read on it.
    const int step = textcheck::ReadableGradientStep(RGB(150, 150, 150), RGB(200, 200, 200), RGB(255, 255, 255));
    const COLORREF from = textcheck::Shade(RGB(150, 150, 150), step), to = textcheck::Shade(RGB(200, 200, 200), step);
    Gdiplus::LinearGradientBrush gradient(band, Gdiplus::Color(255, GetRValue(from), GetGValue(from), GetBValue(from)),
                                          Gdiplus::Color(255, GetRValue(to), GetGValue(to), GetBValue(to)),
                                          Gdiplus::LinearGradientModeHorizontal);
    graphics.FillRectangle(&gradient, band);
    // Step 1 is titled by target, the other steps by step number: target 3 on step 1 uses
    // m_arrTargetTitles[3]. The range test below leaves the band without text when the title file
    // has too few lines.
    const CStringArray& titles = m_nStep == 1 ? m_arrTargetTitles : m_arrStepTitles;
    const int index = m_nStep == 1 ? m_nTarget : m_nStep;
    if (index >= 0 && index < titles.GetSize()) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        CFont* old = dc.SelectObject(GetFont());
        CRect text = m_rcHeader;
        dc.DrawText(titles[index], &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        dc.SelectObject(old);
    }
}

// Prepares the page for target 0 (file) or 1 (device); the upload and disc targets have no
// profiles to load. It runs each time step 1 is shown, also when coming back from step 2.
void COutputDlg::OpenTargetPage(int target)
{
    if (target > 1)
        return;
    COutput_DeviceDlg& page = target == 0 ? m_dlgFormat : m_dlgDevice;
    page.m_strProfileFile = ProductionFile(target == 0 ? "\\datas\\format01.dat" : "\\datas\\format02.dat");
    page.m_strPictureFolder = ProductionFile("\\datas\\formatimage");
    page.LoadProfiles();
    page.ShowProfile();
    CString label;
    label.LoadString(target == 0 ? IDS_OUTPUT_FORMAT_LABEL : IDS_OUTPUT_DEVICE_LABEL);
    page.SetTargetLabel(label);
}

// Makes the window match m_nStep. The target is taken over from the selection page only on
// entering step 1, so the header, the page shown and Collect agree on it afterwards.
void COutputDlg::ShowStepPage()
{
    CWnd* previous = m_pCurrentPage;
    CWnd* next = &m_dlgSel;
    if (m_nStep == 1) {
        m_nTarget = m_dlgSel.m_nTarget;
        OpenTargetPage(m_nTarget);
        CWnd* pages[] = {&m_dlgFormat, &m_dlgDevice, &m_dlgUpload, &m_dlgDisk};
        // Clamped because the target indexes a four-entry array; a value of 5 would give the disc
        // page.
        next = pages[std::clamp(m_nTarget, 0, 3)];
    } else if (m_nStep == 2) {
        next = &m_dlgCreate;
    }
    m_pCurrentPage = next;
    // When the page stays the same there is nothing to hide or move, and only the header is
    // repainted. On the first call previous is null.
    if (next != previous) {
        if (previous)
            previous->ShowWindow(SW_HIDE);
        next->MoveWindow(&m_rcPage, TRUE);
        next->ShowWindow(SW_SHOW);
    }
    InvalidateRect(&m_rcHeader);
}

void COutputDlg::OnPrev()
{
    if (m_dlgCreate.IsBusy())
        return;
    m_nStep = std::max(0, m_nStep - 1);
    ShowNavigation(IDC_OUTW_PREV, m_nStep != 0);
    // Step 2 hides Next, and going back from there always leads to a step that needs it.
    ShowNavigation(IDC_OUTW_NEXT, TRUE);
    ShowStepPage();
}

// Stores the current step's choices before m_nStep advances, since which choices to store depends
// on the step being left.
void COutputDlg::OnNext()
{
    if (m_dlgCreate.IsBusy())
        return;
    if (m_nStep == 0) {
        // Read from the selection page because m_nTarget is not updated until ShowStepPage enters
        // step 1.
        m_settings.target = static_cast<uint8_t>(m_dlgSel.m_nTarget);
    } else if (m_nStep == 1) {
        // A file or device page without a profile stays where it is.
        if (m_nTarget <= 1 && !(m_nTarget == 0 ? m_dlgFormat : m_dlgDevice).SelectedProfile())
            return;
        // Leaves out the profile picture and includes the burner drive, the opposite of
        // CollectSettings.
        Collect(FALSE, TRUE);
    }
    m_nStep = std::min(2, m_nStep + 1);
    ShowNavigation(IDC_OUTW_PREV, TRUE);
    ShowNavigation(IDC_OUTW_NEXT, m_nStep != 2);
    ShowStepPage();
}

void COutputDlg::CollectSettings() { Collect(TRUE, FALSE); }

// Copies a file or device page into the settings. Without a selected profile the settings stay as
// they were.
void COutputDlg::CollectProfilePage(COutput_DeviceDlg& page, BOOL withPicture)
{
    page.UpdateData(TRUE);
    const DeviceProfile* profile = page.SelectedProfile();
    if (!profile)
        return;
    OutputSettings& s = m_settings;
    CopySettingText(s.outputFolder, page.m_strFolder);
    // No dot is inserted, so the profile's format must bring its own: folder "C:\Out", name "film"
    // and format ".mp4" give "C:\Out\film.mp4".
    CopySettingText(s.outputPath, page.m_strFolder + "\\" + page.m_strName + ProfileString(profile->format));
    CopySettingText(s.videoEncoder, page.SelectedText(IDC_OUTDEV_VENCODER));
    s.framesPerSecond = LeadingFloat(page.SelectedText(IDC_OUTDEV_FRAMERATE));
    int width = 0, height = 0;
    // A resolution that cannot be parsed leaves the previous width and height in place.
    if (ParseResolution(page.SelectedText(IDC_OUTDEV_RESOLUTION), width, height)) {
        s.width = width;
        s.height = height;
    }
    s.videoBitRate = LeadingInt(page.SelectedText(IDC_OUTDEV_VBITRATE));
    CopySettingText(s.audioEncoder, page.SelectedText(IDC_OUTDEV_AENCODER));
    s.sampleRate = LeadingInt(page.SelectedText(IDC_OUTDEV_SAMPLERATE));
    s.channels = static_cast<int8_t>(ChannelCount(page.SelectedText(IDC_OUTDEV_CHANNELS)));
    s.audioBitRate = LeadingInt(page.SelectedText(IDC_OUTDEV_ABITRATE));
    if (withPicture) {
        s.profilePicture = page.PictureAt(page.m_nSelected);
        CopySettingText(s.profilePicturePath, page.m_strPictureFolder + "\\" + ProfileString(profile->icon) + ".dat");
    }
}

// Writes the fields of the current target only; fields belonging to other targets keep what an
// earlier visit stored.
void COutputDlg::Collect(BOOL withPicture, BOOL withDrive)
{
    OutputSettings& s = m_settings;
    switch (m_nTarget) {
    case 0: CollectProfilePage(m_dlgFormat, withPicture); break;
    case 1: CollectProfilePage(m_dlgDevice, withPicture); break;
    case 2: {
        COutput_UploadDlg& page = m_dlgUpload;
        page.UpdateData(TRUE);
        CopySettingText(s.account, page.m_strAccount);
        CopySettingText(s.password, page.m_strPassword);
        // The length reported by the combo box excludes the terminator, so "less than 50" means at
        // most 49 characters plus the null fit. With no selection or a longer entry the category
        // stays empty.
        char category[50] = {};
        const int item = static_cast<int>(page.SendDlgItemMessage(IDC_OUTUP_CATEGORY, CB_GETCURSEL));
        if (item >= 0 && page.SendDlgItemMessage(IDC_OUTUP_CATEGORY, CB_GETLBTEXTLEN, static_cast<WPARAM>(item)) <
                             static_cast<LRESULT>(sizeof category))
            page.SendDlgItemMessage(IDC_OUTUP_CATEGORY, CB_GETLBTEXT, static_cast<WPARAM>(item),
                                    reinterpret_cast<LPARAM>(category));
        CopySettingText(s.category, category);
        CopySettingText(s.title, page.m_strTitle);
        s.description = page.m_strDescription.GetString();
        s.tags = page.m_strTags.GetString();
        s.personal = page.m_nPersonal;
        s.shareTwitter = page.m_nShareTwitter;
        s.shareFacebook = page.m_nShareFacebook;
        break;
    }
    case 3: {
        COutput_DiskDlg& page = m_dlgDisk;
        page.UpdateData(TRUE);
        CopySettingText(s.dvdLabel, page.m_strLabel);
        // The indexes are stored in one byte, so a selection of -1 would become 255.
        s.aspectIndex = static_cast<uint8_t>(page.SelectedIndex(IDC_OUTDISK_ASPECT));
        s.tvStandardIndex = static_cast<uint8_t>(page.SelectedIndex(IDC_OUTDISK_TV));
        s.qualityIndex = static_cast<uint8_t>(page.SelectedIndex(IDC_OUTDISK_QUALITY));
        s.discTypeIndex = static_cast<uint8_t>(page.SelectedIndex(IDC_OUTDISK_TYPE));
        CopySettingText(s.outputFolder, page.m_strFolder);
        // The drive is looked up only when a burn is wanted; otherwise burnerDevice keeps its
        // earlier value. The same length rule as for the upload category applies.
        if (withDrive && page.m_nBurnToDvd) {
            char drive[50] = {};
            const int item = page.SelectedIndex(IDC_OUTDISK_DRIVES);
            if (item >= 0 && page.SendDlgItemMessage(IDC_OUTDISK_DRIVES, CB_GETLBTEXTLEN, static_cast<WPARAM>(item)) <
                                 static_cast<LRESULT>(sizeof drive))
                page.SendDlgItemMessage(IDC_OUTDISK_DRIVES, CB_GETLBTEXT, static_cast<WPARAM>(item),
                                        reinterpret_cast<LPARAM>(drive));
            CopySettingText(s.burnerDevice, drive);
        }
        s.createImage = page.m_nCreateImage;
        s.burnToDvd = page.m_nBurnToDvd;
        // What the producer writes for a disc: the TV standard's frame and
        // rate, the quality's bit rate, 48000 Hz stereo.
        const bool pal = s.tvStandardIndex == 1;
        // Index 1 gives 720 by 576 at 25 frames; any other index gives 720 by 480 at 29.97.
        s.width = 720;
        s.height = pal ? 576 : 480;
        s.framesPerSecond = pal ? 25.0f : 29.97f;
        static const int kRates[] = {9800, 8000, 6000};
        // Quality index 1 gives 8000; an index outside the table, such as 255, falls back to 9800.
        s.videoBitRate = s.qualityIndex < 3 ? kRates[s.qualityIndex] : kRates[0];
        s.sampleRate = 48000;
        s.channels = 2;
        s.audioBitRate = 128;
        break;
    }
    default: break;
    }
}
