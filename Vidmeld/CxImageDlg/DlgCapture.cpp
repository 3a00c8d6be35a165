/*
 * Lets the user pick the desktop or an open window to capture. Opening the dialog enumerates the
 * top-level windows into a vector, then fills the list with the desktop first. Each row carries
 * its window handle as item data, and OK copies the chosen row's handle and title into the public
 * members for the caller.
 */
#include "Vidmeld/CxImageDlg/DlgCapture.h"

#include "Vidmeld/res/resource.h"

#include <vector>

namespace {

// The windows worth capturing, in enumeration order: visible, not
// minimised, with a client area above 4 x 4 pixels and a title.
BOOL CALLBACK KeepCapturableWindow(HWND window, LPARAM param)
{
    auto& kept = *reinterpret_cast<std::vector<HWND>*>(param);
    // FALSE ends the whole enumeration once the list is full, whereas TRUE further down only
    // passes over one window.
    if (static_cast<int>(kept.size()) >= CDlgCapture::kMaxWindows)
        return FALSE;
    if (!::IsWindowVisible(window) || ::IsIconic(window))
        return TRUE;
    // Zeroed, so a window whose client area cannot be had counts as 0 x 0 and is left out.
    RECT client{};
    ::GetClientRect(window, &client);
    char title[260] = {};
    if (client.right - client.left > 4 && client.bottom - client.top > 4 &&
        ::GetWindowTextA(window, title, sizeof title) > 0)
        kept.push_back(window);
    return TRUE;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgCapture, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgCapture::CDlgCapture(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_CAPTURE, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_CAPTURE);
}

void CDlgCapture::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_CAPTURE_LIST, m_list);
}

BOOL CDlgCapture::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    std::vector<HWND> kept;
    ::EnumWindows(KeepCapturableWindow, reinterpret_cast<LPARAM>(&kept));
    CString desktop;
    desktop.LoadString(IDS_CAPTURE_DESKTOP);
    m_list.SetItemData(m_list.AddString(desktop), reinterpret_cast<DWORD_PTR>(::GetDesktopWindow()));
    for (HWND window : kept) {
        char title[260] = {};
        ::GetWindowTextA(window, title, sizeof title);
        // The handle is attached to the index AddString returns, so it stays with its title
        // wherever the list puts the row.
        m_list.SetItemData(m_list.AddString(title), reinterpret_cast<DWORD_PTR>(window));
    }
    m_list.SetCurSel(0);
    return TRUE;
}

void CDlgCapture::OnOK()
{
    const int row = m_list.GetCurSel();
    // Without a selection both members keep their earlier values.
    if (row >= 0) {
        captureWindow = reinterpret_cast<HWND>(m_list.GetItemData(row));
        m_list.GetText(row, captureTitle);
    }
    CBaseSkinDlg::OnOK();
}
