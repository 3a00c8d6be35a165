/*
 * Runs the paged thumbnail picker as a modal choice. The caller sets the lists and m_nChosen,
 * RunPicker opens the dialog, OK copies the picker's selection back, and CurrentPicture turns that
 * index into an image.
 */
#include "Vidmeld/Panels/SelectParticleDlg.h"

#include "Vidmeld/res/resource.h"

CSelectParticleDlg::CSelectParticleDlg(CWnd* parent) : CBaseSkinDlg(IDD_SELECTPARTICLE, parent) {}

void CSelectParticleDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
}

BOOL CSelectParticleDlg::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    // The picker shows its first list: hand it the particle names.
    m_shownNames.RemoveAll();
    // Element 1 is read, so an array with fewer than two lists leaves the picker without names.
    if (m_pNameLists && m_pNameLists->GetSize() > 1)
        m_shownNames.Add(m_pNameLists->GetAt(1));
    // All of this is set before Create, because the picker's WM_INITDIALOG is handled inside that
    // call.
    m_picker.m_pNameLists = &m_shownNames;
    m_picker.m_pImages = m_pPictures;
    m_picker.m_nSelected = m_nChosen;
    m_picker.m_clrBack1 = m_picker.m_clrBack2 = Gdiplus::Color(255, 120, 135, 120);
    m_picker.m_clrText = RGB(20, 20, 20);
    m_picker.m_nThumbWidth = m_picker.m_nThumbHeight = 30;
    m_picker.Create(IDD_SELECT, this);
    m_picker.ShowWindow(SW_SHOW);
    CRect client, ok;
    GetClientRect(&client);
    m_btnOk.GetWindowRect(&ok);
    ScreenToClient(&ok);
    // The picker fills the space between the skin's caption and the OK button.
    m_picker.MoveWindow(CRect(client.left + 2, m_rcCaption.bottom, client.right - 2, ok.top - 5));
    return TRUE;
}

void CSelectParticleDlg::OnOK()
{
    m_nChosen = m_picker.m_nSelected;
    EndDialog(IDOK);
}

INT_PTR CSelectParticleDlg::RunPicker(CWnd* parent)
{
    m_pParentWnd = parent;
    return DoModal();
}

Gdiplus::Image* CSelectParticleDlg::CurrentPicture()
{
    // A missing list or an index outside it gives null, which callers must expect.
    if (!m_pPictures || m_nChosen < 0 || m_nChosen >= m_pPictures->GetSize())
        return nullptr;
    return static_cast<Gdiplus::Image*>(m_pPictures->GetAt(m_nChosen));
}

void CSelectParticleDlg::OnChosen()
{
    if (m_onChosen)
        m_onChosen(*this);
}
