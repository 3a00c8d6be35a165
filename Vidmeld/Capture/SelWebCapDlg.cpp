// The camera snapshot dialog (see SelWebCapDlg.h).
#include "Vidmeld/Capture/SelWebCapDlg.h"

#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/StringManager.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/ClipBinDlg.h"
#include "Vidmeld/res/resource.h"

#include <cstdlib>
#include <cstring>

namespace {

// Empty when there is no application object; paths built from it then begin with the backslash.
CString TempFolder()
{
    CQorEditorApp* app = QorApp();
    return app ? app->m_strTempFolder : CString();
}

} // namespace

// Both numbers are written only on success, so callers set them to 0 beforehand and read 0 as no
// size. "  800*600 " gives 800 and 600, and "640" gives FALSE. A part that is present but not a
// number still counts as success and becomes 0.
BOOL ParseResolution(const CString& text, int* width, int* height)
{
    const int star = text.Find('*');
    if (star < 0)
        return FALSE;
    CString first = text.Left(star), second = text.Mid(star + 1);
    first.Trim();
    second.Trim();
    if (first.IsEmpty() || second.IsEmpty())
        return FALSE;
    *width = atoi(first);
    *height = atoi(second);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CSelWebCapDlg, CBaseSkinDlg)
    ON_NOTIFY(NM_CLICK, IDC_WEBCAP_LIST, OnClickCameraList)
    ON_BN_CLICKED(IDC_WEBCAP_PREVIEW, OnPreview)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSelWebCapDlg::CSelWebCapDlg(CWnd* parent) : CBaseSkinDlg(IDD_SELWEBCAP, parent) {}

// Covers a dialog object that goes away without its window having been destroyed first.
CSelWebCapDlg::~CSelWebCapDlg() { ReleaseFramePath(); }

// Called from OnOK, OnDestroy and the destructor, so it has to bear repeating. The camera stops
// first, because its capture writes to the file named by this buffer. The shared pointer is
// cleared only while it still points here, so a name set by another dialog stays in place.
void CSelWebCapDlg::ReleaseFramePath()
{
    m_camera.Stop();
    // A local copy, because a failed exchange overwrites the expected value with the one it found.
    char* mine = m_szFramePath;
    g_pszWebcamFramePath.compare_exchange_strong(mine, nullptr);
}

void CSelWebCapDlg::OnDestroy()
{
    ReleaseFramePath();
    CBaseSkinDlg::OnDestroy();
}

void CSelWebCapDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnCatch);
    DDX_Control(dx, IDCANCEL, m_btnClose);
    DDX_Control(dx, IDC_WEBCAP_PREVIEW, m_btnPreview);
    DDX_Control(dx, IDC_WEBCAP_RESOLUTION, m_comboResolution);
    DDX_Control(dx, IDC_WEBCAP_LIST, m_listCameras);
    DDX_Check(dx, IDC_WEBCAP_OPEN, m_bOpen);
    DDX_CBString(dx, IDC_WEBCAP_RESOLUTION, m_strResolution);
    DDX_CBIndex(dx, IDC_WEBCAP_QUALITY, m_nQuality);
    DDX_Text(dx, IDC_WEBCAP_NUMBER, m_strNumber);
}

BOOL CSelWebCapDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_SELECT_WEBCAP);
    CBaseSkinDlg::OnInitDialog();
    HWND quality = ::GetDlgItem(GetSafeHwnd(), IDC_WEBCAP_QUALITY);
    // The position in the list is the quality number: 0 High, 1 Normal, 2 Low.
    for (const char* item : {"High", "Normal", "Low"})
        ::SendMessageA(quality, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    EnumerateCameras();
    m_listCameras.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_listCameras.SetLineColor(100, 100, 100, 0);
    m_listCameras.InsertColumn(0, "No.", LVCFMT_LEFT, 40);
    CString heading;
    heading.LoadString(IDS_COLUMN_NAME);
    m_listCameras.InsertColumn(1, heading, LVCFMT_LEFT, 200);
    heading.LoadString(IDS_COLUMN_DESCRIPTION);
    m_listCameras.InsertColumn(2, heading, LVCFMT_LEFT, 200);
    FillCameraList();
    m_hPreviewWnd = GetDlgItem(IDC_WEBCAP_VIEW)->GetSafeHwnd();
    const CString path = TempFolder() + "\\tmpwc.dat";
    // strncpy adds no ending zero when the path fills its limit. Clearing the buffer and copying
    // one byte less than its size keeps the last byte zero.
    std::memset(m_szFramePath, 0, sizeof m_szFramePath);
    strncpy(m_szFramePath, path, sizeof m_szFramePath - 1);
    // Shares the address of a member, not a copy, so ReleaseFramePath has to withdraw it before
    // this object ends.
    g_pszWebcamFramePath = m_szFramePath;
    // Removes a frame left from an earlier run; OnOK takes the presence of this file to mean that
    // the camera has delivered a picture.
    if (FileExists(m_szFramePath))
        DeleteFileA(m_szFramePath);
    return TRUE;
}

void CSelWebCapDlg::EnumerateCameras()
{
    m_arrCameras.RemoveAll();
    if (m_camera.IsRunning())
        m_camera.Stop();
    // The names filled in here belong to this method, which copies each into the array and then
    // frees it. An empty slot is skipped, and freeing null does nothing.
    char* names[100] = {};
    const int count = m_camera.EnumVideoDevices(names, 100);
    for (int i = 0; i < count; ++i) {
        if (names[i])
            m_arrCameras.Add(names[i]);
        free(names[i]);
    }
}

void CSelWebCapDlg::FillCameraList()
{
    // With no cameras the list is left as it stands, without being cleared.
    if (m_arrCameras.IsEmpty())
        return;
    m_listCameras.DeleteAllItems();
    for (INT_PTR i = 0; i < m_arrCameras.GetSize(); ++i) {
        CString number;
        number.Format("%d", int(i) + 1);
        const int row = m_listCameras.InsertItem(int(i), number);
        CStringArray fields;
        // An entry is a name and a description parted by a tab: "Test Camera\tPattern" fills
        // columns 1 and 2. Missing fields leave their cells empty.
        SplitString(m_arrCameras[i], "\t", fields);
        if (fields.GetSize() > 0)
            m_listCameras.SetItemText(row, 1, fields[0]);
        if (fields.GetSize() > 1)
            m_listCameras.SetItemText(row, 2, fields[1]);
    }
}

void CSelWebCapDlg::OnClickCameraList(NMHDR*, LRESULT* result)
{
    *result = 0;
    m_camera.ClearLastErrorText();
    const int row = m_listCameras.GetNextItem(-1, LVNI_SELECTED);
    // A click beside the rows can leave nothing selected; the camera and the settings then stay as
    // they were.
    if (row < 0)
        return;
    if (m_camera.IsRunning())
        m_camera.Stop();
    m_nCamera = row;
    m_camera.BuildCaptureGraph(row, 25, m_hPreviewWnd);
    // Emptied first, so that clicking the same camera again does not list its sizes twice.
    m_comboResolution.ResetContent();
    CStringArray sizes;
    m_camera.GetSizeTexts(sizes);
    for (INT_PTR i = 0; i < sizes.GetSize(); ++i)
        m_comboResolution.AddString(sizes[i]);
    m_strNumber.Format("%d", row + 1);
    m_comboResolution.SetCurSel(0);
    // Kept in step with the first entry selected above, since UpdateData below writes this text
    // back into the box. A camera without sizes leaves the previous text.
    if (!sizes.IsEmpty())
        m_strResolution = sizes[0];
    m_nQuality = 1;
    UpdateData(FALSE);
}

void CSelWebCapDlg::OnPreview()
{
    // Fetches the size and quality the user has picked since the camera was clicked; the members
    // still hold the older values.
    UpdateData(TRUE);
    if (m_camera.IsRunning())
        m_camera.Stop();
    // Stay 0 when the text holds no size, and are passed on to the camera like that.
    int width = 0, height = 0;
    ParseResolution(m_strResolution, &width, &height);
    // The chosen size and quality go to the camera before it is opened, so
    // that the first Preview already shows them.
    m_camera.SetCaptureSize(width, height, m_nQuality);
    m_camera.BuildCaptureGraph(m_nCamera, 25, m_hPreviewWnd);
    m_camera.Run();
}

void CSelWebCapDlg::OnOK()
{
    const CTime now = m_fnNow ? m_fnNow() : CTime::GetCurrentTime();
    // Local time to the second, as in "2026-03-04_090807.png", unless m_fnNow supplies another
    // clock.
    const CString path = TempFolder() + "\\" + now.Format("%Y-%m-%d_%H%M%S.png");
    // No frame yet: nothing to take, and the dialog stays. A snapshot that
    // cannot be written says so, and the dialog stays too.
    if (!FileExists(m_szFramePath))
        return;
    if (!ConvertImageFile(m_szFramePath, path, "image/png", 0, 0)) {
        CString text;
        text.LoadString(IDS_IT_FAILED);
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_pClipBin)
        m_pClipBin->AddMediaFile(path);
    // Done before the dialog ends, so the camera is stopped and the shared name withdrawn by the
    // time DoModal returns. The early returns above skip this, which lets the preview go on for
    // another try.
    ReleaseFramePath();
    EndDialog(IDOK);
}
