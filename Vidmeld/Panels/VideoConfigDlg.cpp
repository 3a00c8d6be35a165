/*
 * Edits the video settings of one clip in place, on tab pages that depend on which blocks the clip
 * carries. OnInitDialog fetches the preview frames, builds the pages, which write straight into
 * the clip's memory, and then copies the blocks. Panel and crop notices commit the selection while
 * the dialog is open. Ok stores the crop and the picked mask and motion, syncs the clip and saves
 * the timeline; a Cancel result makes DoModal write the copies back. The page, name and tab
 * rectangle lists run in parallel and share m_nCurrent as index.
 */
#include "Vidmeld/Panels/VideoConfigDlg.h"

#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Effects/MotionManager.h"
#include "Vidmeld/Panels/SettingsTabs.h"
#include "Vidmeld/Panels/WriteNotice.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include <cstring>
#include <tuple>

namespace {

// The crop editor's notice of a finished drag.
constexpr UINT kMsgCropChanged = WM_USER + 6001;
// The pickers' names, readable on their light cells.
constexpr COLORREF kPickerText = RGB(20, 20, 20);

// The target must have room for 40 bytes. At most 39 are copied over a cleared field, so a longer
// name is cut and the text still ends in a zero.
void CopyName(char* target, const CString& name)
{
    std::memset(target, 0, 40);
    std::strncpy(target, name, 39);
}

} // namespace

BEGIN_MESSAGE_MAP(CVideoConfigDlg, CBaseSkinDlg)
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(kMsgPanelChanged, OnPanelChanged)
    ON_MESSAGE(kMsgCropChanged, OnCropChanged)
    ON_BN_CLICKED(IDOK, OnOkButton)
    ON_BN_CLICKED(IDCANCEL, OnCancelButton)
END_MESSAGE_MAP()

CVideoConfigDlg::CVideoConfigDlg(CWnd* parent)
    : CBaseSkinDlg(IDD_VIDEOCONFIG, parent), m_crop(nullptr), m_blur(nullptr), m_pip(nullptr)
{
}

CVideoConfigDlg::~CVideoConfigDlg() = default;

void CVideoConfigDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
}

// Points at the clip's own block, not a copy, so writes through it change the clip at once. Null
// without a clip or when the clip has no such block.
ClipPipSettings* CVideoConfigDlg::EffectBlock()
{
    return m_pClip && m_pClip->pip ? &*m_pClip->pip : nullptr;
}

// Null under the same conditions as EffectBlock. Callers test it anew each time, and it decides
// whether the frame page exists.
ClipVideoSettings* CVideoConfigDlg::PlacementBlock()
{
    return m_pClip && m_pClip->videoSettings ? &*m_pClip->videoSettings : nullptr;
}

// The restore sits here so that each way of closing with IDCANCEL gets it. The pictures are
// released only after the modal loop, because the crop editor and the key page work with images
// taken from them.
INT_PTR CVideoConfigDlg::DoModal()
{
    const INT_PTR result = CBaseSkinDlg::DoModal();
    if (result == IDCANCEL)
        RestoreCopies();
    m_pictureA.reset();
    m_pictureB.reset();
    return result;
}

BOOL CVideoConfigDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_VIDEO_SETTINGS);
    CBaseSkinDlg::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    const int caption = CaptionHeight();
    m_rcTabStrip = CRect(client.left, caption + 5, client.right, caption + 35);
    m_rcPage = CRect(client.left, m_rcTabStrip.bottom, client.right, m_rcBottomBand.top - 2);
    if (m_pProjManager) {
        int clipIndex = 0;
        // The first picture is the frame of track 0 and the second that of the current track, both
        // at the current time.
        m_pictureA = m_pProjManager->GetTrackFrameAt(0, clipIndex, m_pProjManager->m_currentTime, TRUE, TRUE);
        m_pictureB = m_pProjManager->GetTrackFrameAt(m_pProjManager->m_currentTrack, clipIndex,
                                                      m_pProjManager->m_currentTime, TRUE, TRUE);
        // A mask list set by the caller is kept. Otherwise it comes from the frame effects, if
        // they are of the class that has one.
        if (!m_pMasks)
            if (auto* effects = dynamic_cast<CFrameEffects*>(&m_pProjManager->GetFrameEffects()))
                m_pMasks = &effects->Masks();
    }
    int margin = 50;
    // The frame page goes first so that it is tab 0, which ShowCurrentTab relies on for the crop
    // editor. Its presence also narrows the margin of the overlay pages from 50 to 10.
    if (PlacementBlock()) {
        margin = 10;
        BuildVideoFramePage();
    }
    if (m_bSettingsFlag && EffectBlock() && m_pProjManager)
        BuildOverlayPages(margin);
    // Taken after the pages have filled in a missing crop or mask, so Cancel returns to those
    // defaults.
    TakeCopies();
    for (int i = 0; i < static_cast<int>(m_pages.size()); ++i) {
        // Tabs are 100 wide with one pixel between them: from a client left of 0, the first spans
        // 5 to 105 and the second 106 to 206.
        const int left = client.left + 5 + 101 * i;
        m_rcTabs.emplace_back(left, m_rcTabStrip.top, left + 100, m_rcTabStrip.bottom);
    }
    for (CWnd* button : {static_cast<CWnd*>(&m_btnOk), static_cast<CWnd*>(&m_btnCancel)}) {
        CRect rect;
        button->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // Only the vertical position changes: a button at 300 with the band at 340 moves down by
        // 40.
        rect.OffsetRect(0, m_rcBottomBand.top - rect.top);
        button->MoveWindow(&rect);
    }
    ShowCurrentTab();
    return TRUE;
}

// Puts the sliders in the left half and the crop editor in the right. The clip must have a
// placement block, as it is used without a test.
void CVideoConfigDlg::BuildVideoFramePage()
{
    ClipVideoSettings& placement = *PlacementBlock();
    m_panel.m_nMargin = 10;
    m_panel.m_nLabelWidth = 80;
    m_panel.Create(IDD_IMAGEEFFECTCONFIG, this);
    m_panel.ShowWindow(SW_SHOW);
    CRect half = m_rcPage;
    half.left = m_rcPage.left + 10;
    // Half of what remains after the 10 pixel inset: a page from 0 to 610 gives the sliders 10 to
    // 310 and the crop editor 310 to 610.
    half.right = half.left + (m_rcPage.right - half.left) / 2;
    m_panel.MoveWindow(&half);
    // The row area is narrowed before the first row is added, so that all six get the smaller
    // width.
    m_panel.m_rcNextRow.right -= 40;
    uint8_t* bytes = placement.Bytes();
    const struct {
        const char* label;
        int min, max, offset;
    } rows[] = {{"Rotate", 0, 360, 0},        {"Flip", 0, 2, 4},         {"Contrast", -100, 100, 8},
                {"Saturation", -100, 100, 12}, {"Brightness", -100, 100, 16}, {"Hues", -100, 100, 20}};
    // Each row is handed the address of its value inside the block, four bytes apart from 0 to 20.
    // The block must therefore stay where it is while the dialog is open.
    for (const auto& row : rows)
        m_panel.AddSliderRow(row.label, row.min, row.max, bytes + row.offset, kRowInteger, nullptr);
    const PercentRect crop = placement.CropRect();
    // A crop without width or height would show nothing, so it becomes the whole picture, in
    // percent.
    if (crop.width == 0.0f || crop.height == 0.0f)
        placement.SetCropRect({0, 0, 100, 100});
    const PercentRect fixed = placement.CropRect();
    m_rcCrop = Gdiplus::RectF(fixed.x, fixed.y, fixed.width, fixed.height);
    // The editor is given the address of m_rcCrop, a copy of the block's rectangle. Its changes
    // reach the clip only through StoreCrop.
    m_crop.AddItem(&m_rcCrop);
    m_crop.m_pImage = GdiplusImageOf(m_pictureB);
    m_crop.Create(IDD_CROPIMAGECONFIG, this);
    m_crop.ShowWindow(SW_SHOW);
    m_crop.MoveWindow(CRect(half.right, m_rcPage.top, m_rcPage.right, m_rcPage.bottom));
    ::SetWindowPos(m_crop.GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Only the panel is entered as a page; the crop editor has no tab of its own and is shown
    // along with this one.
    m_pages.push_back(&m_panel);
    CString name;
    name.LoadString(IDS_VIDEO_FRAME);
    m_names.Add(name);
}

// Adds the motion, blur and picture in picture pages, in that order. It needs a clip with an
// effect block, which the caller has tested.
void CVideoConfigDlg::BuildOverlayPages(int margin)
{
    ClipPipSettings& effect = *EffectBlock();
    CString name;
    // Motion.
    if (m_pMotions) {
        m_motionNames.Copy(m_pMotions->DisplayNames());
        // The names are copied but the pictures are only pointed to, so the motion manager must
        // outlive the dialog.
        for (const auto& picture : m_pMotions->Previews())
            m_motionImages.Add(picture.get());
    }
    m_motionNameLists.Add(&m_motionNames);
    m_motionPicker.m_clrBack1 = m_motionPicker.m_clrBack2 = Gdiplus::Color(255, 114, 114, 114);
    m_motionPicker.m_nCols = m_motionPicker.m_nRows = 3;
    m_motionPicker.m_pNameLists = &m_motionNameLists;
    m_motionPicker.m_pImages = &m_motionImages;
    m_motionPicker.m_nMode = 0;
    m_motionPicker.m_clrText = kPickerText;
    m_motionPicker.Create(IDD_SELECT, this);
    m_motionPicker.MoveWindow(&m_rcPage);
    m_pages.push_back(&m_motionPicker);
    name.LoadString(IDS_MOTION);
    m_names.Add(name);
    // Blur.
    if (!m_pClip->pipMask) {
        // The sliders below need a mask to write to, so a clip without one gets it here, with its
        // right and bottom edges at 100.
        m_pClip->pipMask = std::make_shared<PipMaskSettings>();
        m_pClip->pipMask->SetRight(100);
        m_pClip->pipMask->SetBottom(100);
    }
    if (m_pMasks) {
        m_maskNames.Copy(m_pMasks->SecondColumn());
        for (const auto& picture : m_pMasks->Thumbnails())
            m_maskImages.Add(picture.get());
    }
    m_maskNameLists.Add(&m_maskNames);
    m_blur.m_picker.m_nCols = 3;
    m_blur.m_picker.m_nRows = 2;
    m_blur.m_picker.m_pNameLists = &m_maskNameLists;
    m_blur.m_picker.m_pImages = &m_maskImages;
    m_blur.m_picker.m_nMode = 0;
    m_blur.m_picker.m_clrText = kPickerText;
    m_blur.m_panel.m_nMargin = margin;
    m_blur.Create(IDD_BLUR, this);
    m_blur.MoveWindow(&m_rcPage);
    uint8_t* mask = m_pClip->pipMask->Bytes();
    const UINT edges[] = {IDS_LEFT, IDS_TOP, IDS_RIGHT, IDS_BOTTOM};
    for (int i = 0; i < 4; ++i) {
        name.LoadString(edges[i]);
        // The edges lie one after the other from byte 48, so left is at 48, top at 52, right at 56
        // and bottom at 60. The order of the labels has to match.
        m_blur.m_panel.AddSliderRow(name, 0, 100, mask + 48 + 4 * i, kRowInteger, nullptr);
    }
    m_pages.push_back(&m_blur);
    name.LoadString(IDS_BLUR);
    m_names.Add(name);
    // Picture in picture.
    m_pip.SetPanelMargins(margin);
    m_pip.Create(IDD_PIPEFFECT, this);
    m_pip.MoveWindow(&m_rcPage);
    uint8_t* block = effect.Bytes();
    CPartsTransparentDlg& key = m_pip.m_pagePartsTransparent;
    if (CQorEditorApp* app = QorApp())
        key.m_panel.m_strPickCursor = app->m_strProgramFolder + "\\Datas\\Cursors\\Images\\pick.cur";
    key.m_panel.AddButtonRow("Color", block + 88, kRowColour);
    key.m_panel.AddSliderRow("Level", 0, 100, block + 92, kRowInteger, nullptr);
    // The key page gets the same two addresses as its rows above, so both work on one colour and
    // one level.
    key.m_pKeyColour = block + 88;
    key.m_pLevel = block + 92;
    // Without a placement block the key page's rectangle pointer is left as it was.
    if (ClipVideoSettings* placement = PlacementBlock())
        key.m_pRect = reinterpret_cast<const float*>(placement->Bytes() + 44);
    key.m_pPictureA = GdiplusImageOf(m_pictureA);
    key.m_pPictureB = GdiplusImageOf(m_pictureB);
    // Both pages share one layout from their base. Shade uses bytes 96 to 98 for the sliders, 100
    // for the colour and 108 for the direction; border uses 112 to 114, 116 and 120 for its two
    // colours, and 124.
    for (auto [panel, base, colourA, colourB, direction] :
         {std::tuple{&m_pip.m_pageShade, 96, "Shadow Color", "", "Shadow Direction"},
          std::tuple{&m_pip.m_pageBorder, 112, "Gradient-From-Color", "Gradient-To-Color", "Gradient Direction"}}) {
        // The first three values are single bytes side by side, hence kValueUInt8; a wider write
        // would run into the neighbouring value.
        panel->AddSliderRow("Distance", 0, 30, block + base, kRowInteger, nullptr, kValueUInt8);
        panel->AddSliderRow("Blur", 0, 10, block + base + 1, kRowInteger, nullptr, kValueUInt8);
        panel->AddSliderRow("Transparency", 0, 100, block + base + 2, kRowInteger, nullptr, kValueUInt8);
        panel->AddButtonRow(colourA, block + base + 4, kRowColour);
        // An empty second label means the page has one colour, and its row is left out.
        if (*colourB)
            panel->AddButtonRow(colourB, block + base + 8, kRowColour);
        panel->AddButtonRow(direction, block + base + 12, kRowAlignment);
    }
    // Both rotate buttons work on the same value at 128, each in its own direction.
    m_pip.m_pageRotate.AddButtonRow("Rotate Clockwise", block + 128, kRowRotateClockwise);
    m_pip.m_pageRotate.AddButtonRow("Rotate Anticlockwise", block + 128, kRowRotateAnticlockwise);
    m_pip.m_pageRotate.AddButtonRow("Flip Horizontal", block + 132, kRowYesNo);
    m_pip.m_pageRotate.AddButtonRow("Flip Vertical", block + 136, kRowYesNo);
    m_pages.push_back(&m_pip);
    name.LoadString(IDS_PIP);
    m_names.Add(name);
}

// Copies the contents of the motion and mask, not the pointers to them, since a copied pointer
// would show every later edit.
void CVideoConfigDlg::TakeCopies()
{
    if (ClipPipSettings* effect = EffectBlock())
        m_savedEffect = *effect;
    if (ClipVideoSettings* placement = PlacementBlock())
        m_savedPlacement = *placement;
    if (m_pClip && m_pClip->pipMotion)
        m_savedMotion = *m_pClip->pipMotion;
    if (m_pClip && m_pClip->pipMask)
        m_savedMask = *m_pClip->pipMask;
}

// Writes the values back into the existing objects, so pointers to them stay valid. A block is
// restored only if it is still there and a copy was taken.
void CVideoConfigDlg::RestoreCopies()
{
    if (ClipPipSettings* effect = EffectBlock(); effect && m_savedEffect)
        *effect = *m_savedEffect;
    if (ClipVideoSettings* placement = PlacementBlock(); placement && m_savedPlacement)
        *placement = *m_savedPlacement;
    if (m_pClip && m_pClip->pipMotion && m_savedMotion)
        *m_pClip->pipMotion = *m_savedMotion;
    if (m_pClip && m_pClip->pipMask && m_savedMask)
        *m_pClip->pipMask = *m_savedMask;
}

// Hidden pages are disabled as well, so only the current one takes input.
void CVideoConfigDlg::ShowCurrentTab()
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const bool current = static_cast<int>(i) == m_nCurrent;
        m_pages[i]->ShowWindow(current ? SW_SHOW : SW_HIDE);
        m_pages[i]->EnableWindow(current);
    }
    // The crop editor's window exists only if the frame page was built, and that page is then tab
    // 0.
    if (m_crop.GetSafeHwnd()) {
        m_crop.ShowWindow(m_nCurrent == 0 ? SW_SHOW : SW_HIDE);
        m_crop.EnableWindow(m_nCurrent == 0);
    }
}

void CVideoConfigDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
    CFont* old = dc.SelectObject(GetFont());
    for (size_t i = 0; i < m_rcTabs.size(); ++i)
        DrawSettingsTab(&dc, m_rcTabs[i], m_names[static_cast<INT_PTR>(i)], static_cast<int>(i) == m_nCurrent);
    // The old font goes back in before the DC is destroyed at the end of the function.
    dc.SelectObject(old);
}

void CVideoConfigDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // A click on the tab already shown changes nothing, and the base class gets the click in
    // either case.
    for (size_t i = 0; i < m_rcTabs.size(); ++i)
        if (m_rcTabs[i].PtInRect(point) && static_cast<int>(i) != m_nCurrent) {
            m_nCurrent = static_cast<int>(i);
            InvalidateRect(&m_rcTabStrip, FALSE);
            ShowCurrentTab();
            break;
        }
    CBaseSkinDlg::OnLButtonDown(flags, point);
}

LRESULT CVideoConfigDlg::OnPanelChanged(WPARAM wParam, LPARAM)
{
    // Only the slider notice commits the selection; other panel notices are just answered.
    if (wParam == kPanelSliderNotice && m_pProjManager)
        m_pProjManager->CommitSelection();
    return 1;
}

// Without the crop editor's window m_rcCrop was never filled from the clip, and storing it would
// overwrite the real crop.
void CVideoConfigDlg::StoreCrop()
{
    if (ClipVideoSettings* placement = PlacementBlock(); placement && m_crop.GetSafeHwnd())
        placement->SetCropRect({m_rcCrop.X, m_rcCrop.Y, m_rcCrop.Width, m_rcCrop.Height});
}

LRESULT CVideoConfigDlg::OnCropChanged(WPARAM, LPARAM)
{
    StoreCrop();
    if (m_pProjManager)
        m_pProjManager->CommitSelection();
    return 1;
}

void CVideoConfigDlg::OnOK()
{
    // Enter does what Ok does.
    OnOkButton();
}

void CVideoConfigDlg::OnOkButton()
{
    StoreCrop();
    if (ClipPipSettings* effect = EffectBlock(); effect && m_pClip) {
        // A picker whose page was not built counts as having no selection, and the range test
        // below then keeps the clip's mask as it is.
        const int mask = m_blur.GetSafeHwnd() ? m_blur.m_picker.m_nSelected : -1;
        if (mask >= 0 && mask < m_maskNames.GetSize()) {
            if (!m_pClip->pipMask)
                m_pClip->pipMask = std::make_shared<PipMaskSettings>();
            m_pClip->pipMask->SetMaskNumber(mask);
            // The name takes bytes 8 to 47 of the mask block and so ends just before the edges at
            // 48. The effect block gets the same name, so the two agree.
            CopyName(reinterpret_cast<char*>(m_pClip->pipMask->Bytes() + 8), m_maskNames[mask]);
            effect->SetMaskName(m_maskNames[mask]);
        }
        const int motion = m_motionPicker.GetSafeHwnd() ? m_motionPicker.m_nSelected : -1;
        if (motion >= 0 && motion < m_motionNames.GetSize()) {
            if (!m_pClip->pipMotion)
                m_pClip->pipMotion = std::make_shared<MotionState>();
            // The motion state keeps preset, index and name together, and all three must come from
            // the same row.
            m_pClip->pipMotion->preset = m_pMotions ? m_pMotions->GetPreset(motion) : nullptr;
            m_pClip->pipMotion->motionIndex = motion;
            CopyName(m_pClip->pipMotion->presetName, m_motionNames[motion]);
            effect->SetMotionName(m_motionNames[motion]);
        }
    }
    // Runs after the last change to the clip's blocks and before the timeline is saved.
    if (m_pClip)
        m_pClip->SyncSlots();
    // A timeline that could not be written keeps the dialog open.
    if (m_pProjManager && !NoticeWrite(m_pProjManager->SaveTimeline()))
        return;
    EndDialog(IDOK);
}

// Nothing is undone here; the result code makes DoModal restore the copies.
void CVideoConfigDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CVideoConfigDlg::OnCancelButton()
{
    EndDialog(IDCANCEL);
}
