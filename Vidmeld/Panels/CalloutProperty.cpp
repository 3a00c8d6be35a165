/*
 * Edits one callout through plain members, so the record stays untouched while the dialog is open
 * and a cancel needs no undo. The caller runs PrimeFrom before the dialog opens and StoreInto
 * after it ends with IDOK. In between, DoDataExchange moves values between the members and the
 * controls, and the slider, font, picture and hotspot handlers update single members. The text
 * colour travels outside that exchange, through the colour button.
 */
#include "Vidmeld/Panels/CalloutProperty.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Platform/Kernel/HeldInt.h"
#include "ReUse/SystemInfo.h"
#include "Vidmeld/Panels/CalloutFields.h"
#include "Vidmeld/Panels/CalloutStyle.h"
#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <utility>

LOGFONTA StockSystemFont()
{
    // Zeroed first, so a failed GetObject gives an empty face name rather than stack contents.
    LOGFONTA font{};
    ::GetObject(::GetStockObject(SYSTEM_FONT), sizeof font, &font);
    return font;
}

BEGIN_MESSAGE_MAP(CCalloutProperty, CBaseSkinDlg)
    ON_MESSAGE(WM_BITSLIDER_MOVED, OnSliderMoved)
    ON_BN_CLICKED(IDC_CLTPROP_FONT, OnFont)
    ON_BN_CLICKED(IDC_CLTPROP_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_CLTPROP_HOTPROPS, OnHotProperties)
END_MESSAGE_MAP()

CCalloutProperty::CCalloutProperty(CWnd* parent)
    : CBaseSkinDlg(IDD_CALLOUTPROPERTY, parent), m_font(StockSystemFont()), m_dlgHotSpot(this)
{
}

CCalloutProperty::~CCalloutProperty() = default;

void CCalloutProperty::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    // Controls are attached ahead of the value exchange because the sliders are read or set
    // further down in this same call.
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_CLTPROP_FONT, m_btnFont);
    DDX_Control(dx, IDC_CLTPROP_BROWSE, m_btnBrowse);
    DDX_Control(dx, IDC_CLTPROP_SHOW, m_sliderShow);
    DDX_Control(dx, IDC_CLTPROP_FADE, m_sliderFade);
    DDX_Control(dx, IDC_CLTPROP_COLOR, m_btnColor);
    DDX_Text(dx, IDC_CLTPROP_NAME, m_strName);
    // The place's texts read as atof does; numbers past the record's
    // floats are refused.
    const std::pair<int, CString*> place[] = {
        {IDC_CLTPROP_X, &m_strLeft}, {IDC_CLTPROP_Y, &m_strTop}, {IDC_CLTPROP_WIDTH, &m_strWidth}, {IDC_CLTPROP_HEIGHT, &m_strHeight}};
    for (auto [id, text] : place) {
        DDX_Text(dx, id, *text);
        if (dx->m_bSaveAndValidate)
            CheckedNumberText(dx, *text, -FLT_MAX, FLT_MAX);
    }
    DDX_Text(dx, IDC_CLTPROP_SHOWTEXT, m_strShowText);
    DDX_Text(dx, IDC_CLTPROP_FADETEXT, m_strFadeText);
    DDX_Text(dx, IDC_CLTPROP_TEXT, m_strText);
    DDX_Text(dx, IDC_CLTPROP_PICTURE, m_strPicture);
    DDX_Check(dx, IDC_CLTPROP_HOTFLAG, m_bHotSpot);
    // The sliders have no text to exchange, so their positions are copied by hand in the direction
    // of the call.
    if (dx->m_bSaveAndValidate) {
        m_nShowDuration = m_sliderShow.GetPos();
        m_nFadeDuration = m_sliderFade.GetPos();
    } else {
        m_sliderShow.SetPos(m_nShowDuration);
        m_sliderFade.SetPos(m_nFadeDuration);
    }
}

// Call this before the dialog opens, since OnInitDialog takes the slider positions, label texts
// and colour from these members. The place is kept to one decimal: a left of 12.34 is shown as
// 12.3, and StoreInto then writes back 12.3.
void CCalloutProperty::PrimeFrom(const CalloutItem& callout, const PercentRect& rect)
{
    m_strName = callout.name;
    m_strLeft.Format("%-.1f", static_cast<double>(rect.x));
    m_strTop.Format("%-.1f", static_cast<double>(rect.y));
    m_strWidth.Format("%-.1f", static_cast<double>(rect.width));
    m_strHeight.Format("%-.1f", static_cast<double>(rect.height));
    // The list file's seconds may hold any float: the sliders take them cut
    // and held to an int.
    m_nShowDuration = HeldInt32(callout.record.ShowSeconds());
    m_nFadeDuration = HeldInt32(callout.record.FadeOutSeconds());
    m_clrText = callout.record.TextColour();
    m_strText = callout.text;
    // The picture shows as it is, so that OK keeps it.
    m_strPicture = callout.picturePath;
    // An empty face name means the record carries no font yet; m_font then keeps the stock system
    // font set by the constructor.
    const LOGFONTA font = CalloutFont(callout.record);
    if (font.lfFaceName[0] != 0)
        m_font = font;
    m_bHotSpot = Fields(callout.record).CreateHotSpot();
}

void CCalloutProperty::StoreInto(CalloutItem& callout, PercentRect& rect) const
{
    callout.SetName(m_strName);
    // Text that does not start with a number gives 0, as atof does. The clamp comes before the
    // cast because a double beyond the float range has no defined float value: "1e300" becomes
    // FLT_MAX.
    auto number = [](const CString& text) {
        return static_cast<float>(std::clamp(atof(text), -double{FLT_MAX}, double{FLT_MAX}));
    };
    rect.x = number(m_strLeft);
    rect.y = number(m_strTop);
    rect.width = number(m_strWidth);
    rect.height = number(m_strHeight);
    callout.record.SetShowSeconds(static_cast<float>(m_nShowDuration));
    // The duration is the show time in thousandths, so 3 seconds store 3000. Widening to 64 bits
    // before the multiplication keeps large second counts from overflowing an int.
    callout.record.SetDuration(static_cast<int64_t>(m_nShowDuration) * 1000);
    callout.record.SetFadeOutSeconds(static_cast<float>(m_nFadeDuration));
    callout.record.SetTextColour(m_clrText);
    callout.SetText(m_strText);
    // With no text the record's font is left as it was, rather than being replaced by the starting
    // font.
    if (!m_strText.IsEmpty())
        SetCalloutFont(callout.record, m_font);
    callout.SetPicturePath(m_strPicture);
    Fields(callout.record).SetCreateHotSpot(m_bHotSpot);
    Fields(callout.record).SetHotSpotPause(m_dlgHotSpot.m_bPause);
    callout.record.SetHotSpotFlag(m_dlgHotSpot.m_nAction);
    // Action 0 has no target, so the link already in the record stays; actions 1 to 3 replace it.
    if (m_dlgHotSpot.m_nAction > 0)
        callout.record.SetHotSpotLink(m_dlgHotSpot.m_strTarget);
}

BOOL CCalloutProperty::OnInitDialog()
{
    // The base call comes first because the sliders and the colour button used below must be
    // attached to their windows.
    CBaseSkinDlg::OnInitDialog();
    m_pThumb = std::make_unique<CBitItem>(IDB_SLIDER_THUMB, 6, 12, 0);
    m_pChannel = std::make_unique<CBitItem>(IDB_SLIDER_CHANNEL, 0, 0, 0);
    m_pChannelFilled = std::make_unique<CBitItem>(IDB_SLIDER_FILLED, 0, 0, 0);
    const std::pair<CBitSlider*, int> sliders[] = {{&m_sliderShow, m_nShowDuration},
                                                   {&m_sliderFade, m_nFadeDuration}};
    for (auto [slider, position] : sliders) {
        slider->SetHoverCursor(LoadHandCursor());
        slider->SetThumbBitmap(m_pThumb.get());
        slider->SetChannelBitmaps(m_pChannel.get(), m_pChannelFilled.get());
        // This id comes back as the wParam of WM_BITSLIDER_MOVED, where OnSliderMoved uses it to
        // tell the two sliders apart.
        slider->SetNotifyId(slider == &m_sliderShow ? IDC_CLTPROP_SHOW : IDC_CLTPROP_FADE);
        slider->SetMargin(3);
        // The range is set before the position, so that the position is placed on the 1 to 10
        // scale.
        slider->SetRange(1, 10);
        slider->SetPos(position);
    }
    m_strShowText.Format("%d s", m_nShowDuration);
    m_strFadeText.Format("%d s", m_nFadeDuration);
    // Sends the label texts formatted just above to their controls; they did not exist yet during
    // the base call.
    UpdateData(FALSE);
    // DoDataExchange attaches the colour button but does not carry its colour, so it is set here
    // and read back in OnOK.
    m_btnColor.SetColor(m_clrText);
    return TRUE;
}

void CCalloutProperty::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
}

LRESULT CCalloutProperty::OnSliderMoved(WPARAM wParam, LPARAM)
{
    // This must run before the formatting: it fetches the new slider positions, but it also reads
    // the labels' old texts back into m_strShowText and m_strFadeText.
    UpdateData(TRUE);
    if (wParam == IDC_CLTPROP_SHOW)
        m_strShowText.Format("%d s", m_nShowDuration);
    if (wParam == IDC_CLTPROP_FADE)
        m_strFadeText.Format("%d s", m_nFadeDuration);
    SetDlgItemText(IDC_CLTPROP_SHOWTEXT, m_strShowText);
    SetDlgItemText(IDC_CLTPROP_FADETEXT, m_strFadeText);
    return 1;
}

void CCalloutProperty::OnFont()
{
    // m_font takes the new choice after OK alone. The text colour is kept apart from it, in
    // m_clrText.
    CFontDialog dialog(&m_font, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
    if (dialog.DoModal() == IDOK)
        dialog.GetCurrentFont(&m_font);
}

void CCalloutProperty::OnBrowse()
{
    const CString path = ChooseCalloutPicture(this);
    if (path.IsEmpty())
        return;
    // Member and control are set together. UpdateData(FALSE) would also put the members' older
    // values over anything typed in the other fields.
    m_strPicture = path;
    SetDlgItemText(IDC_CLTPROP_PICTURE, m_strPicture);
}

void CCalloutProperty::OnHotProperties()
{
    // The hotspot dialog is a member, so its choices outlive the window and are still there when
    // StoreInto reads them.
    m_dlgHotSpot.DoModal();
}

void CCalloutProperty::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Trimming first makes a name of blanks count as empty. The message then leaves the dialog
    // open, with the user's other entries still in the controls.
    m_strName.Trim();
    if (m_strName.IsEmpty()) {
        CString text;
        text.LoadString(IDS_CALLOUT_NAMEEMPTY);
        AfxMessageBox(text, MB_OK);
        return;
    }
    m_strText.Trim();
    m_clrText = m_btnColor.GetColor();
    EndDialog(IDOK);
}
