/*
 * Previews the mixing of one picture into another on small copies and keeps the chosen settings.
 * Opening fills the lists from pictures, which the caller must set beforehand and keep alive while
 * the window is open. Selection changes, the refresh button and OK all lead to RefreshPreview,
 * which reads the lists, scales both pictures by one factor, mixes them and hands a new bitmap to
 * the preview control.
 */
#include "Vidmeld/CxImageDlg/DlgMix.h"

#include "Vidmeld/res/resource.h"

#include <algorithm>

namespace {

// The operations in the order the list shows them, with the kit's numbers.
struct MixChoice {
    const char* name;
    ImageKit::MixOp op;
};
using ImageKit::MixOp;
// Item data carries the operation, so the rows need not follow the enum's values; the first row is
// the one selected on opening.
constexpr MixChoice kMixChoices[] = {
    {"OpAvg", MixOp::Avg},       {"OpAdd", MixOp::Add},         {"OpAnd", MixOp::And},
    {"OpXor", MixOp::Xor},       {"OpOr", MixOp::Or},           {"OpScreen", MixOp::Screen},
    {"OpMask", MixOp::Mask},     {"OpSrcCopy", MixOp::SrcCopy}, {"OpDstCopy", MixOp::DstCopy},
    {"OpSub", MixOp::Sub},       {"OpSrcBlend", MixOp::SrcBlend}, {"OpBlendAlpha", MixOp::BlendAlpha},
};

} // namespace

BEGIN_MESSAGE_MAP(CDlgMix, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_MIX_REFRESH, OnRefresh)
    ON_CONTROL(CBN_SELCHANGE, IDC_MIX_DST, OnSelectionChanged)
    ON_CONTROL(CBN_SELCHANGE, IDC_MIX_SRC, OnSelectionChanged)
    ON_CONTROL(CBN_SELCHANGE, IDC_MIX_OPERATION, OnSelectionChanged)
END_MESSAGE_MAP()

CDlgMix::CDlgMix(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_MIX, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_MIX);
}

CDlgMix::~CDlgMix()
{
    // The object owns the last preview bitmap; earlier ones are deleted as they are replaced.
    if (m_hPreview)
        ::DeleteObject(m_hPreview);
}

void CDlgMix::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_MIX_REFRESH, m_btnRefresh);
    DDX_Control(dx, IDC_MIX_DST, m_cmbDestination);
    DDX_Control(dx, IDC_MIX_SRC, m_cmbSource);
    DDX_Control(dx, IDC_MIX_OPERATION, m_cmbOperation);
    DDX_Text(dx, IDC_MIX_OFFSETX, mixOffsetX);
    DDX_Text(dx, IDC_MIX_OFFSETY, mixOffsetY);
    DDX_Check(dx, IDC_MIX_ALPHA, mixAlpha);
}

BOOL CDlgMix::OnInitDialog()
{
    // Zeroed before the base call, because the first exchange writes these values into the
    // controls.
    mixOffsetX = mixOffsetY = mixAlpha = 0;
    CBaseSkinDlg::OnInitDialog();
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Rows carry the picture's index, so a lookup holds even if a list sorts its names. A
        // picture without a name gets an empty text.
        const CString name = i < pictureNames.size() ? pictureNames[i] : CString();
        m_cmbSource.SetItemData(m_cmbSource.AddString(name), i);
        m_cmbDestination.SetItemData(m_cmbDestination.AddString(name), i);
    }
    m_cmbSource.SetCurSel(0);
    // With two or more pictures the destination starts on row 1, apart from the source; with one,
    // both use row 0.
    m_cmbDestination.SetCurSel(m_cmbDestination.GetCount() > 1 ? 1 : 0);
    for (const MixChoice& choice : kMixChoices)
        m_cmbOperation.SetItemData(m_cmbOperation.AddString(choice.name), static_cast<DWORD_PTR>(choice.op));
    m_cmbOperation.SetCurSel(0);
    RefreshPreview();
    return TRUE;
}

void CDlgMix::OnRefresh() { RefreshPreview(); }

void CDlgMix::OnSelectionChanged()
{
    UpdateData(TRUE);
    RefreshPreview();
}

void CDlgMix::RefreshPreview()
{
    const int operation = m_cmbOperation.GetCurSel();
    // Stored before the picture checks, so the operation is kept even when no preview can be made.
    if (operation >= 0)
        mixOperation = static_cast<int>(m_cmbOperation.GetItemData(operation));
    const int sourceRow = m_cmbSource.GetCurSel(), destinationRow = m_cmbDestination.GetCurSel();
    // An empty list has no selected row, so there is nothing to mix.
    if (sourceRow < 0 || destinationRow < 0)
        return;
    const ImageKit::KitImage* source = pictures[m_cmbSource.GetItemData(sourceRow)];
    const ImageKit::KitImage* destination = pictures[m_cmbDestination.GetItemData(destinationRow)];
    if (!source || !destination || !source->IsValid() || !destination->IsValid())
        return;
    // Fits the destination's longer side into 200 pixels and never enlarges: 800 x 400 gives 0.25
    // and a 200 x 100 preview, while 100 x 50 stays at 1.
    const float scale =
        std::min(1.0f, 200.0f / static_cast<float>(std::max(destination->Width(), destination->Height())));
    auto thumbnail = [scale](const ImageKit::KitImage& from, ImageKit::KitImage& to) {
        to = from;
        // A thin picture keeps at least one pixel: 1000 x 3 at 0.2 would otherwise come out 0
        // high.
        to.Resample(std::max(1, static_cast<int>(from.Width() * scale)),
                    std::max(1, static_cast<int>(from.Height() * scale)), ImageKit::Interpolation::Bilinear,
                    ImageKit::Overflow::BackgroundOrCorner);
    };
    thumbnail(*source, m_sourceThumb);
    thumbnail(*destination, m_destinationThumb);
    ImageKit::KitImage mixed(m_destinationThumb);
    // The offsets shrink with the pictures, 100 at 0.25 becoming 25; the members keep the
    // full-size values.
    mixed.Mix(m_sourceThumb, static_cast<ImageKit::MixOp>(mixOperation), static_cast<int>(mixOffsetX * scale),
              static_cast<int>(mixOffsetY * scale), mixAlpha != 0);
    if (mixAlpha) {
        mixed.SetBackground(RGBQUAD{255, 255, 255, 0});
        mixed.AlphaStrip();
    }
    CClientDC dc(this);
    HBITMAP preview = mixed.MakeBitmap(dc.GetSafeHdc());
    if (!preview)
        return;
    // The old bitmap goes only once its successor exists, so a failed MakeBitmap leaves the
    // current preview alone.
    if (m_hPreview)
        ::DeleteObject(m_hPreview);
    m_hPreview = preview;
    SendDlgItemMessage(IDC_MIX_PREVIEW, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_hPreview));
}

void CDlgMix::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    RefreshPreview();
    // The fields are already in the members, so the dialog ends directly without a second
    // exchange.
    EndDialog(IDOK);
}
