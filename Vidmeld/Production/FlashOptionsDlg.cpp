/*
 * Runs seven settings pages as modeless dialogs over one tab control. Opening reads the tab names,
 * creates every page and shows the first; a tab change then only swaps which page is visible and
 * enabled. A tab's index is also its page's index in m_pages, so the names and the pages must keep
 * one order. Ok has each page save itself before the dialog closes.
 */
#include "Vidmeld/Production/FlashOptionsDlg.h"

#include "Platform/Window/CommCtrl.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <iterator>

BEGIN_MESSAGE_MAP(CFlashOptionsDlg, CDialog)
    ON_NOTIFY(TCN_SELCHANGE, IDC_FLASH_TABS, OnTabChanged)
END_MESSAGE_MAP()

CFlashOptionsDlg::CFlashOptionsDlg(CWnd* parent)
    : CDialog(IDD_FLASHOPTIONS, parent), m_dlgVideo(this), m_dlgAudio(this), m_dlgController(this),
      m_dlgDimension(this), m_dlgCaption(this), m_dlgSurvey(this), m_dlgToc(this)
{
}

BOOL CFlashOptionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_arrTabNames.RemoveAll();
    ReadEncryptedTextLines(ProductionFile("\\flstabs.dat"), "\r\n", m_arrTabNames);
    // Extra names are dropped from the end, since m_pages has seven entries: with nine lines the
    // last two go.
    while (m_arrTabNames.GetSize() > 7)
        m_arrTabNames.RemoveAt(m_arrTabNames.GetSize() - 1);
    CWnd* tabs = GetDlgItem(IDC_FLASH_TABS);
    for (int i = 0; i < m_arrTabNames.GetSize(); ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPSTR>(m_arrTabNames[i].GetString());
        tabs->SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    // All pages are created here, not on first use, because ShowTab walks all of them and Ok saves
    // even those never shown, whose controls must exist by then.
    m_dlgVideo.Create(IDD_FLASH_VIDEO, this);
    m_dlgAudio.Create(IDD_FLASH_AUDIO, this);
    m_dlgController.Create(IDD_FLASH_CONTROLLER, this);
    m_dlgDimension.Create(IDD_FLASH_DIMENSION, this);
    m_dlgCaption.Create(IDD_FLASH_CAPTION, this);
    m_dlgSurvey.Create(IDD_FLASH_SURVEY, this);
    m_dlgToc.Create(IDD_FLASH_TOC, this);
    CDialog* pages[] = {&m_dlgVideo, &m_dlgAudio, &m_dlgController, &m_dlgDimension,
                        &m_dlgCaption, &m_dlgSurvey, &m_dlgToc};
    std::copy(std::begin(pages), std::end(pages), m_pages);

    // The page sits inside the tab control, below its row of tabs.
    tabs->GetClientRect(&m_rcPage);
    // Goes through screen coordinates to the dialog's own, in which the pages are placed: a 400 by
    // 300 client area at (10, 10) ends as left 30, top 50, right 406, bottom 306.
    tabs->ClientToScreen(&m_rcPage);
    ScreenToClient(&m_rcPage);
    m_rcPage.left += 20;
    m_rcPage.top += 40;
    m_rcPage.right -= 4;
    m_rcPage.bottom -= 4;
    ShowTab(0);
    return TRUE;
}

void CFlashOptionsDlg::ShowTab(int tab)
{
    for (int i = 0; i < 7; ++i) {
        CDialog* page = m_pages[i];
        if (i == tab) {
            page->EnableWindow(TRUE);
            // Above the tab control, which it overlaps.
            ::SetWindowPos(page->GetSafeHwnd(), HWND_TOP, m_rcPage.left, m_rcPage.top, m_rcPage.Width(),
                           m_rcPage.Height(), SWP_SHOWWINDOW);
        } else {
            page->EnableWindow(FALSE);
            page->ShowWindow(SW_HIDE);
        }
    }
}

void CFlashOptionsDlg::OnTabChanged(NMHDR*, LRESULT* result)
{
    *result = 0;
    const int tab = static_cast<int>(GetDlgItem(IDC_FLASH_TABS)->SendMessage(TCM_GETCURSEL));
    // No selection gives -1; the upper bound keeps the index within m_pages, as there are at most
    // seven names.
    if (tab < 0 || tab >= m_arrTabNames.GetSize())
        return;
    ShowTab(tab);
}

void CFlashOptionsDlg::OnOK()
{
    m_dlgAudio.SaveSettings();
    m_dlgCaption.SaveSettings();
    m_dlgController.SaveSettings();
    m_dlgDimension.SaveSettings();
    m_dlgSurvey.SaveSettings();
    m_dlgToc.SaveSettings();
    m_dlgVideo.SaveSettings();
    CDialog::OnOK();
}
