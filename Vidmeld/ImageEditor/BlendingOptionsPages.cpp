/*
 * Lets one class serve plain and skinned pages: m_bPlain, fixed at construction, picks between
 * CDialog's start-up and painting and those of the skinned base.
 */
#include "Vidmeld/ImageEditor/BlendingOptionsPages.h"

CBlendingOptionsPage::CBlendingOptionsPage(UINT templateId, bool plain, CWnd* parent)
    : CBaseSkinDlg(templateId, parent), m_bPlain(plain)
{
    m_bNoCaption = TRUE;
}

BOOL CBlendingOptionsPage::OnInitDialog()
{
    if (m_bPlain)
        return CDialog::OnInitDialog();
    return CBaseSkinDlg::OnInitDialog();
}

void CBlendingOptionsPage::OnPaint()
{
    if (!m_bPlain) {
        CBaseSkinDlg::OnPaint();
        return;
    }
    CPaintDC dc(this);
}
