/*
 * Lets the user pick a device profile and shows its encoder choices, with the output's name and
 * folder. The profile file is read at the first paint, which needs m_strProfileFile set by then;
 * the pictures are read when one is asked for or the picker opens. A click on the painted selector
 * opens the picker, whose message brings back an index, and ShowProfile refills the combos from
 * that profile. That one index, m_nSelected, serves m_profiles, m_arrNames and m_arrPictures
 * alike, so the three must keep the same order. SelectedProfile and SelectedText give the choices
 * as they stand.
 */
#include "Vidmeld/Production/Output_DeviceDlg.h"

#include "Platform/Kernel/AfxTime.h"
#include "Platform/Kernel/WinFile.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/FileDialogs.h"
#include "ReUse/GdiDrawing/GdiplusShapes.h"
#include "Vidmeld/Production/OutputFolderField.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <strings.h>

namespace {

// Each group is switched as a whole: a profile that lists no encoder for video or audio gets all
// four combos of that kind disabled.
const int kVideoCombos[] = {IDC_OUTDEV_VENCODER, IDC_OUTDEV_FRAMERATE, IDC_OUTDEV_RESOLUTION, IDC_OUTDEV_VBITRATE};
const int kAudioCombos[] = {IDC_OUTDEV_AENCODER, IDC_OUTDEV_SAMPLERATE, IDC_OUTDEV_CHANNELS, IDC_OUTDEV_ABITRATE};

} // namespace

BEGIN_MESSAGE_MAP(COutput_DeviceDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_OUTDEV_BROWSE, OnBrowse)
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_PICKER_ITEMCLICK, OnProfilePicked)
END_MESSAGE_MAP()

COutput_DeviceDlg::COutput_DeviceDlg(CWnd* parent) : CBaseSkinDlg(IDD_OUTPUT_DEVICE, parent), m_dlgPicker(this)
{
    m_bNoCaption = TRUE;
    // Year first and second last, so names made this way sort by time and two pages opened in
    // different seconds start with different names.
    m_strName = CTime::GetCurrentTime().Format("%Y%m%d_%H%M%S");
    m_strFolder = ProductionProgramFolder() + "\\Output";
    // CreateDirectory makes just the last level, so the program folder itself must already exist.
    if (::GetFileAttributesA(m_strFolder) == INVALID_FILE_ATTRIBUTES)
        ::CreateDirectoryA(m_strFolder, nullptr);
    m_dlgPicker.m_clrText = RGB(0, 0, 255);
    // The list holds the address of m_arrNames, not its strings, so the names LoadProfiles fills
    // in later are seen through it.
    m_arrNameLists.Add(&m_arrNames);
}

COutput_DeviceDlg::~COutput_DeviceDlg() { FreePictures(); }

void COutput_DeviceDlg::FreePictures()
{
    // CPtrArray does not delete what it points to. Entries may be null, for a profile without a
    // picture, and delete accepts that.
    for (int i = 0; i < m_arrPictures.GetSize(); ++i)
        delete static_cast<Gdiplus::Image*>(m_arrPictures[i]);
    m_arrPictures.RemoveAll();
}

void COutput_DeviceDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    // The combos take no part in this exchange; SelectedText reads them straight from their
    // windows.
    DDX_Control(dx, IDC_OUTDEV_BROWSE, m_btnBrowse);
    DDX_Text(dx, IDC_OUTDEV_NAME, m_strName);
    DDX_Text(dx, IDC_OUTDEV_FOLDER, m_strFolder);
}

BOOL COutput_DeviceDlg::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    // The picker gets the addresses of the page's own arrays, still empty here. Filling them later
    // needs no further call to it, but they must stay at their place as long as the picker is
    // used.
    m_dlgPicker.m_pImages = &m_arrPictures;
    m_dlgPicker.m_pNameLists = &m_arrNameLists;
    m_dlgPicker.m_nCellWidth = 60;
    m_dlgPicker.m_nCellHeight = 40;
    m_dlgPicker.m_nCols = 4;
    m_dlgPicker.m_nRows = 3;
    // Created once and kept hidden; OnLButtonDown shows this same window each time.
    m_dlgPicker.Create(IDD_SELECT_MODAL, this);
    m_dlgPicker.ShowWindow(SW_HIDE);
    CRect label, name;
    GetDlgItem(IDC_OUTDEV_LABEL)->GetWindowRect(&label);
    GetDlgItem(IDC_OUTDEV_NAME)->GetWindowRect(&name);
    ScreenToClient(&label);
    ScreenToClient(&name);
    // The selector has no control of its own: its box takes the label's height and the name
    // field's width. OnPaint draws it and OnLButtonDown tests clicks against it.
    m_rcSelector.SetRect(name.left, label.top, name.right, label.bottom);
    return TRUE;
}

void COutput_DeviceDlg::LoadProfiles()
{
    if (!m_profiles.empty())
        return;
    FreePictures();
    m_arrNames.RemoveAll();
    m_arrIconNames.RemoveAll();
    // Read into a local list, so a failed read leaves m_profiles empty and the next call tries
    // again.
    DeviceProfileList profiles;
    if (!LoadDeviceProfiles(m_strProfileFile, profiles))
        return;
    m_arrNames.SetSize(static_cast<INT_PTR>(profiles.size()));
    m_arrIconNames.SetSize(static_cast<INT_PTR>(profiles.size()));
    for (size_t i = 0; i < profiles.size(); ++i) {
        m_arrNames[static_cast<INT_PTR>(i)] = ProfileString(profiles[i].name);
        m_arrIconNames[static_cast<INT_PTR>(i)] = ProfileString(profiles[i].icon);
    }
    m_profiles = std::move(profiles);
    m_nProfileCount = static_cast<int>(m_arrNames.GetSize());
}

void COutput_DeviceDlg::LoadPictures()
{
    // Every profile adds one entry, null included, so equal counts mean the pictures were read,
    // and a missing one is not looked for again. The null also keeps picture i beside profile i.
    if (m_arrPictures.GetSize() == static_cast<INT_PTR>(m_profiles.size()))
        return;
    FreePictures();
    for (const DeviceProfile& profile : m_profiles)
        m_arrPictures.Add(profile.icon.empty() ? nullptr
                                               : LoadEncryptedImage(m_strPictureFolder + "\\" +
                                                                    ProfileString(profile.icon) + ".dat"));
}

Gdiplus::Image* COutput_DeviceDlg::PictureAt(int index)
{
    // Loading comes first, since the range check below needs the filled array.
    LoadPictures();
    return index >= 0 && index < m_arrPictures.GetSize() ? static_cast<Gdiplus::Image*>(m_arrPictures[index]) : nullptr;
}

const DeviceProfile* COutput_DeviceDlg::SelectedProfile() const
{
    // The pointer leads into m_profiles and would dangle if that list were refilled.
    return m_nSelected >= 0 && m_nSelected < static_cast<int>(m_profiles.size()) ? &m_profiles[m_nSelected] : nullptr;
}

CString COutput_DeviceDlg::SelectedText(int id) const
{
    auto* self = const_cast<COutput_DeviceDlg*>(this);
    const int item = static_cast<int>(self->SendDlgItemMessage(id, CB_GETCURSEL));
    // CB_GETCURSEL gives -1 when nothing is selected.
    if (item < 0)
        return CString();
    char text[260] = {};
    const LRESULT length = self->SendDlgItemMessage(id, CB_GETLBTEXTLEN, static_cast<WPARAM>(item));
    // CB_GETLBTEXT takes no buffer size, so the length is checked beforehand. It excludes the
    // closing zero: 259 characters still fit the 260 bytes, 260 do not.
    if (length < 0 || length >= static_cast<LRESULT>(sizeof text))
        return CString();
    self->SendDlgItemMessage(id, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
    return text;
}

std::vector<CString> COutput_DeviceDlg::FillComboFromList(int id, std::string_view list)
{
    HWND combo = ::GetDlgItem(m_hWnd, id);
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    std::vector<CString> items;
    SplitProfileList(list, items);
    for (const CString& item : items)
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.GetString()));
    // Callers use the returned items too: an empty list disables a group, and the resolutions are
    // searched for the default's spelling.
    return items;
}

void COutput_DeviceDlg::SelectStarting(int id, const CString& text)
{
    // The -1 starts the search at the first item. CB_SELECTSTRING ignores case and takes the first
    // item with this beginning; without a match the selection stays as it was, which after a
    // refill is none.
    SendDlgItemMessage(id, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString()));
}

void COutput_DeviceDlg::ShowProfile()
{
    const DeviceProfile* selected = SelectedProfile();
    if (!selected) {
        // No profile: nothing to choose from.
        for (int id : kVideoCombos)
            GetDlgItem(id)->EnableWindow(FALSE);
        for (int id : kAudioCombos)
            GetDlgItem(id)->EnableWindow(FALSE);
        return;
    }
    // The profiles change only when the page reads its file again.
    const DeviceProfile& profile = *selected;
    const bool video = !FillComboFromList(IDC_OUTDEV_VENCODER, profile.videoEncoders).empty();
    for (int id : kVideoCombos)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), video);
    if (video) {
        // Without a named default there is no text to search for, so the first encoder is taken.
        if (profile.defaultVideoEncoder.empty())
            SendDlgItemMessage(IDC_OUTDEV_VENCODER, CB_SETCURSEL, 0);
        else
            SelectStarting(IDC_OUTDEV_VENCODER, ProfileString(profile.defaultVideoEncoder));
        FillComboFromList(IDC_OUTDEV_FRAMERATE, profile.frameRates);
        SelectStarting(IDC_OUTDEV_FRAMERATE, FrameRateItem(LeadingInt(ProfileString(profile.defaultFrameRate))));
        // The default as "640*480", else as "640 * 480".
        const std::vector<CString> resolutions = FillComboFromList(IDC_OUTDEV_RESOLUTION, profile.resolutions);
        const CString width = ProfileString(profile.defaultWidth);
        const CString height = ProfileString(profile.defaultHeight);
        const CString joined = width + "*" + height;
        // Compares just the length of the joined text, the same beginning-of-item match that
        // SelectStarting makes. For 640 and 480 that is seven characters; an item "640 * 480"
        // already differs at the fourth, so the spaced form is searched for instead.
        const bool listed = std::any_of(resolutions.begin(), resolutions.end(), [&](const CString& item) {
            return strncasecmp(item.GetString(), joined.GetString(), static_cast<size_t>(joined.GetLength())) == 0;
        });
        SelectStarting(IDC_OUTDEV_RESOLUTION, listed ? joined : width + " * " + height);
        FillComboFromList(IDC_OUTDEV_VBITRATE, profile.videoBitRates);
        SelectStarting(IDC_OUTDEV_VBITRATE, BitRateItem(LeadingInt(ProfileString(profile.defaultVideoBitRate))));
    }
    const bool audio = !FillComboFromList(IDC_OUTDEV_AENCODER, profile.audioEncoders).empty();
    for (int id : kAudioCombos)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), audio);
    if (audio) {
        if (profile.defaultAudioEncoder.empty())
            SendDlgItemMessage(IDC_OUTDEV_AENCODER, CB_SETCURSEL, 0);
        else
            SelectStarting(IDC_OUTDEV_AENCODER, ProfileString(profile.defaultAudioEncoder));
        FillComboFromList(IDC_OUTDEV_SAMPLERATE, profile.sampleRates);
        SelectStarting(IDC_OUTDEV_SAMPLERATE, ProfileString(profile.defaultSampleRate));
        FillComboFromList(IDC_OUTDEV_CHANNELS, profile.channels);
        SelectStarting(IDC_OUTDEV_CHANNELS, ProfileString(profile.defaultChannels));
        FillComboFromList(IDC_OUTDEV_ABITRATE, profile.audioBitRates);
        SelectStarting(IDC_OUTDEV_ABITRATE, BitRateItem(LeadingInt(ProfileString(profile.defaultAudioBitRate))));
    }
}

void COutput_DeviceDlg::SetTargetLabel(const CString& text) { SetDlgItemText(IDC_OUTDEV_LABEL, text); }

void COutput_DeviceDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
    // No names means nothing was read yet or the read failed, so each later paint tries again
    // until there are some.
    if (m_arrNames.GetSize() == 0) {
        LoadProfiles();
        m_nProfileCount = static_cast<int>(m_arrNames.GetSize());
    }
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    // The selector's grey, shaded where the text colour would not read on it.
    const COLORREF ground = OutputFieldGround();
    Gdiplus::SolidBrush fill(Gdiplus::Color(255, GetRValue(ground), GetGValue(ground), GetBValue(ground)));
    graphics.FillRectangle(&fill, m_rcSelector.left, m_rcSelector.top, m_rcSelector.Width(), m_rcSelector.Height());
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(GetFont());
    // Also keeps an empty page from indexing m_arrNames, as m_nSelected starts at 0.
    if (m_nSelected < m_nProfileCount) {
        dc.SetTextColor(OutputFieldText());
        CRect text = m_rcSelector;
        text.left += 4;
        dc.DrawText(m_arrNames[m_nSelected], &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    Gdiplus::SolidBrush grey(Gdiplus::Color(255, 128, 128, 128));
    // A 10 by 10 mark, centred in height and as far from the right edge as from the top. In a box
    // 20 high the margin is (20 - 10) / 2 = 5, so it starts at right - 15 and top + 5.
    Gdiplus::Rect mark(m_rcSelector.right - 10 - (m_rcSelector.Height() - 10) / 2,
                       m_rcSelector.top + (m_rcSelector.Height() - 10) / 2, 10, 10);
    FillShape(&graphics, &grey, Gdiplus::FillModeAlternate, &mark, 7);
    // GDI+ may hold its drawing back; this puts it out before the folder field is drawn on the
    // same DC.
    graphics.Flush();
    if (!m_strFolder.IsEmpty()) {
        CRect folder;
        GetDlgItem(IDC_OUTDEV_FOLDER)->GetWindowRect(&folder);
        ScreenToClient(&folder);
        DrawOutputFolderField(dc, folder, m_strFolder);
    }
    // The page's font must be out of the DC again before the DC is released.
    dc.SelectObject(old);
}

void COutput_DeviceDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_rcSelector.PtInRect(point)) {
        CBaseSkinDlg::OnLButtonDown(flags, point);
        return;
    }
    LoadPictures();
    // One pixel below the selector, 200 high and 100 wider than it, in client coordinates.
    m_rcPicker.SetRect(m_rcSelector.left, m_rcSelector.bottom + 1, m_rcSelector.right + 100, m_rcSelector.bottom + 201);
    m_dlgPicker.m_nMode = 4;
    m_dlgPicker.m_nCount = static_cast<int>(m_arrNames.GetSize());
    m_dlgPicker.m_hNotifyWnd = GetSafeHwnd();
    m_dlgPicker.m_rcPlacement = m_rcPicker;
    m_dlgPicker.EnableWindow(TRUE);
    m_dlgPicker.ShowWindow(SW_SHOW);
    // A copy is converted for MoveWindow, so m_rcPicker keeps its client coordinates.
    CRect screen = m_rcPicker;
    ClientToScreen(&screen);
    m_dlgPicker.MoveWindow(&screen, TRUE);
    ::SetWindowPos(m_dlgPicker.GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // With the capture the picker gets the mouse outside its window as well; OnProfilePicked gives
    // it back.
    m_dlgPicker.SetCapture();
}

LRESULT COutput_DeviceDlg::OnProfilePicked(WPARAM, LPARAM)
{
    m_dlgPicker.ShowWindow(SW_HIDE);
    m_dlgPicker.EnableWindow(FALSE);
    ::ReleaseCapture();
    // A negative index means no item was picked, and the earlier profile stays.
    if (m_dlgPicker.m_nSelected >= 0)
        m_nSelected = m_dlgPicker.m_nSelected;
    InvalidateRect(&m_rcSelector);
    // Refills the combos, so settings changed by hand return to the profile's defaults.
    ShowProfile();
    return 0;
}

void COutput_DeviceDlg::OnBrowse()
{
    char folder[260] = {};
    if (!BrowseForPath(m_hWnd, "Select Folder", folder, FALSE))
        return;
    m_strFolder = folder;
    UpdateData(FALSE);
    CRect box;
    GetDlgItem(IDC_OUTDEV_FOLDER)->GetWindowRect(&box);
    ScreenToClient(&box);
    // The folder is drawn by OnPaint, so its box has to be painted again to show the new path.
    InvalidateRect(&box);
}
