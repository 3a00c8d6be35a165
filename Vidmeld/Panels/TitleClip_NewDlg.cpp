// The title-clip gallery page.
#include "Vidmeld/Panels/TitleClip_NewDlg.h"

#include "Vidmeld/Effects/MotionManager.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CTitleClip_NewDlg, CTaskPageBase)
    ON_WM_SIZE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CTitleClip_NewDlg::CTitleClip_NewDlg(CWnd* parent) : CTaskPageBase(IDD_TITLECLIP_NEW, parent) {}

// The lists and colours are set before the picker's window is created.
BOOL CTitleClip_NewDlg::OnInitDialog()
{
    CTaskPageBase::OnInitDialog();
    if (m_pCards) {
        m_picker.m_nCols = 3;
        m_picker.m_nRows = 3;
        // The picker takes a list of name lists, here with one entry. Both arrays hold plain
        // pointers to the manager's own names and pictures, so the manager has to outlive this
        // page.
        m_names.Add(const_cast<CStringArray*>(&m_pCards->DisplayNames()));
        for (const auto& picture : m_pCards->Previews())
            m_pictures.Add(picture.get());
        m_picker.m_pNameLists = &m_names;
        m_picker.m_pImages = &m_pictures;
        // Pictures above their names, in dark text on the light cells.
        m_picker.m_nMode = 0;
        m_picker.m_clrText = RGB(20, 20, 20);
    }
    if (CQorEditorApp* app = QorApp())
        m_picker.m_clrBack1 = m_picker.m_clrBack2 = app->m_clrPanelBack;
    m_picker.Create(IDD_SELECT, this);
    CRect client;
    GetClientRect(&client);
    m_picker.MoveWindow(&client);
    m_picker.ShowWindow(SW_SHOW);
    return TRUE;
}

// Sizing can happen before OnInitDialog has created the picker, so its window is tested first.
void CTitleClip_NewDlg::OnSize(UINT, int, int)
{
    Default();
    if (!m_picker.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    m_picker.MoveWindow(&client);
}

void CTitleClip_NewDlg::OnPaint()
{
    // The paint DC is made even without an application object, since it marks the area as painted;
    // otherwise Windows would keep sending the message.
    CPaintDC dc(this);
    if (CQorEditorApp* app = QorApp())
        app->FillPanelBackground(this, &dc);
}
