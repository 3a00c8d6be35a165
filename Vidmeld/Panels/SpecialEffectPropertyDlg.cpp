/*
 * Edits one zoom-and-pan key in a dialog whose lower part depends on the effect type. Opening
 * reads the type lines and lets PlaceTypePanel build the child panel; choosing another type
 * removes or rebuilds it. OK validates both windows, frees the key's old data and then writes the
 * fields through StoreToKey. m_nOpeningType remembers the type that the key's existing params
 * belong to.
 */
#include "Vidmeld/Panels/SpecialEffectPropertyDlg.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

BEGIN_MESSAGE_MAP(CSpecialEffectPropertyDlg, CDialog)
    ON_CONTROL(CBN_SELENDOK, IDC_SPE_TYPE, OnTypeChanged)
END_MESSAGE_MAP()

CSpecialEffectPropertyDlg::CSpecialEffectPropertyDlg(CWnd* parent) : CDialog(IDD_SPECIALEFFECTPROPERTY, parent) {}

CSpecialEffectPropertyDlg::~CSpecialEffectPropertyDlg() = default;

void CSpecialEffectPropertyDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SPE_DURATION_SLIDER, m_sliderDuration);
    DDX_Control(dx, IDC_SPE_TYPE, m_comboType);
    DDX_Text(dx, IDC_SPE_NAME, m_strName);
    DDX_Text(dx, IDC_SPE_WIDTH, m_nWidth);
    // Each range check directly follows its own field's exchange, because a failed check returns
    // the focus to the control exchanged last.
    DDV_MinMaxInt(dx, m_nWidth, 1, 10000);
    DDX_Text(dx, IDC_SPE_HEIGHT, m_nHeight);
    DDV_MinMaxInt(dx, m_nHeight, 1, 10000);
    DDX_Text(dx, IDC_SPE_X, m_nX);
    DDV_MinMaxInt(dx, m_nX, 0, 10000);
    DDX_Text(dx, IDC_SPE_Y, m_nY);
    DDV_MinMaxInt(dx, m_nY, 0, 10000);
    DDX_Check(dx, IDC_SPE_KEEPASPECT, m_bKeepAspect);
    DDX_CBIndex(dx, IDC_SPE_TYPE, m_nType);
    DDX_Text(dx, IDC_SPE_DURATION, m_strDuration);
    // A text that is no number reads as 0 s; a negative duration, or one
    // past what the key's milliseconds hold, is refused.
    if (dx->m_bSaveAndValidate)
        CheckedNumberText(dx, m_strDuration, 0.0, kLongestDurationSeconds);
}

BOOL CSpecialEffectPropertyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CString folder = QorApp() ? QorApp()->m_strProgramFolder : CString();
    m_typeLines.RemoveAll();
    ReadEncryptedTextLines(folder + "\\SPET.dat", "\r\n", m_typeLines);
    // The display name starts at character 37; StoreToKey takes the first 36 characters of the
    // same line as the effect name, so list positions must match line positions.
    for (INT_PTR i = 0; i < m_typeLines.GetSize(); ++i)
        m_comboType.AddString(m_typeLines[i].Mid(37));
    m_comboType.SetCurSel(m_nType + 1 < m_comboType.GetCount() ? m_nType : 0);
    PlaceTypePanel();
    m_nOpeningType = m_nType;
    return TRUE;
}

void CSpecialEffectPropertyDlg::OnTypeChanged()
{
    const int before = m_nType;
    UpdateData(TRUE);
    // Picking the same type again keeps the panel and what was typed in it.
    if (m_nType != before)
        PlaceTypePanel();
}

void CSpecialEffectPropertyDlg::PlaceTypePanel()
{
    CRect panelRect;
    GetClientRect(&panelRect);
    panelRect.top += 240;
    // The window is destroyed before its object is released, and unsaved panel entries go with it.
    if (m_pTypePanel) {
        m_pTypePanel->DestroyWindow();
        m_pTypePanel.reset();
    }
    // Only zoom-and-pan steps have a type panel; other types keep the
    // template's size.
    if (m_nType != 0)
        return;
    m_pTypePanel = std::make_unique<CZoomNPan_PropertyDlg>(this);
    // Stored values are shown only while the type is the one the key was opened with, since the
    // params have this layout only then: an int32 rate in bytes 0 to 3 and a float tilt in bytes 4
    // to 7.
    if (m_pKey && m_nOpeningType == m_nType && m_pKey->params && m_pKey->params->size() >= 8) {
        int32_t rate = 0;
        float tilt = 0;
        std::memcpy(&rate, m_pKey->params->data(), 4);
        std::memcpy(&tilt, m_pKey->params->data() + 4, 4);
        m_pTypePanel->m_strRate.Format("%d", rate);
        m_pTypePanel->m_strTilt.Format("%.1f", static_cast<double>(tilt));
    }
    m_pTypePanel->Create(IDD_ZOOMNPAN_PROPERTY, this);
    m_pTypePanel->ShowWindow(SW_SHOW);
    CRect own;
    m_pTypePanel->GetWindowRect(&own);
    panelRect.bottom = panelRect.top + own.Height();
    m_pTypePanel->MoveWindow(&panelRect);
    // The dialog ends 40 pixels below the panel.
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // Only the shortfall is added. A panel ending at 400 in a client 380 high gives 440 - 380 =
    // 60; placing the same panel again gives 0.
    const int grow = panelRect.bottom + 40 - client.bottom;
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + grow, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(&client);
    for (int id : {IDOK, IDCANCEL})
        if (CWnd* button = GetDlgItem(id)) {
            CRect rect;
            button->GetWindowRect(&rect);
            ScreenToClient(&rect);
            const int height = rect.Height();
            rect.bottom = client.bottom - 10;
            rect.top = rect.bottom - height;
            button->MoveWindow(&rect);
        }
}

void CSpecialEffectPropertyDlg::OnOK()
{
    // Both exchanges must succeed before the key is touched, so a refused field leaves it
    // unchanged.
    if (!UpdateData(TRUE))
        return;
    if (m_pTypePanel && !m_pTypePanel->UpdateData(TRUE))
        return;
    // The old data still belongs to the opening type, not to the one now chosen, and must be freed
    // before StoreToKey writes new params.
    if (m_pKey)
        FreeKeyData(m_nOpeningType, *m_pKey);
    StoreToKey();
    EndDialog(IDOK);
}

void CSpecialEffectPropertyDlg::StoreToKey()
{
    // Without a caller's key the result goes into one that this dialog owns and that ends with it.
    if (!m_pKey) {
        m_ownKey = std::make_unique<ZoomPanKeyItem>();
        m_pKey = m_ownKey.get();
    }
    ZoomPanKeyItem& key = *m_pKey;
    CString name = m_strName;
    name.Trim();
    key.name = name;
    // The frame is stored as edges: x 10 and width 100 give left 10 and right 110.
    key.record.SetFrameRect({m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight});
    key.record.SetEffectId(m_nType);
    // An index without a line, as with an empty type list, gives an empty effect name.
    const CString line = m_nType >= 0 && m_nType < m_typeLines.GetSize() ? m_typeLines[m_nType] : CString();
    key.record.SetEffectName(line.Left(36));
    key.record.SetDuration(TruncatedMilliseconds(std::atof(m_strDuration)));
    if (m_nType == 0) {
        if (!key.params)
            key.params = std::make_shared<std::vector<uint8_t>>(8, 0);
        key.params->resize(8);
        // The panel's exchange refused what the fields cannot hold.
        const auto rate = static_cast<int32_t>(
            m_pTypePanel ? std::clamp<long long>(std::strtoll(m_pTypePanel->m_strRate, nullptr, 10), INT32_MIN, INT32_MAX)
                         : 0);
        const auto tilt = static_cast<float>(
            m_pTypePanel ? std::clamp(std::atof(m_pTypePanel->m_strTilt), -double{FLT_MAX}, double{FLT_MAX}) : 0.0);
        // PlaceTypePanel reads this same layout back, so the two must change together.
        std::memcpy(key.params->data(), &rate, 4);
        std::memcpy(key.params->data() + 4, &tilt, 4);
        key.record.SetParamSize(8);
    }
}
