// The caption style dialog: text box, tab pages and the restore on Cancel.
#include "Vidmeld/Panels/TextEffectDlg.h"

#include "Vidmeld/Effects/MotionManager.h"
#include "Vidmeld/Effects/TextEffectManager.h"
#include "Vidmeld/res/resource.h"

#include <cstring>

namespace {

// Edits a caption's look on three tab pages: a panel of rows, an animation picker and a style
// picker. The choices go into the live caption while the dialog is open, whereas the text box is
// copied into it only on OK. OnInitDialog therefore takes a backup first, and Cancel or closing
// puts it back. The caption, the motion manager and the style manager are used through pointers
// set beforehand, and the handlers check them for null.
constexpr size_t kTextEffect = CaptionRecord::kTextEffectOffset;
constexpr int kTabWidth = 100;
constexpr int kTabHeight = 30;

// The offset counts from the start of the text effect part, not of the whole record. The result
// points into the caption's own bytes, so it is good only while the caption stays in place.
void* Field(CaptionItem* caption, size_t offset) { return caption->record.Bytes() + kTextEffect + offset; }

void FillVertical(Gdiplus::Graphics& graphics, const CRect& r, Gdiplus::Color top, Gdiplus::Color bottom)
{
    if (r.Height() <= 0)
        return;
    // The gradient runs one pixel past each end, because a GDI+ linear gradient repeats beyond its
    // two points and could show the opposite colour at an edge. A rectangle from 10 to 25 gets a
    // gradient from 9 to 26.
    Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, r.top - 1), Gdiplus::Point(0, r.bottom + 1), top, bottom);
    graphics.FillRectangle(&brush, Gdiplus::Rect(r.left, r.top, r.Width(), r.Height()));
}

// A tab head: two halves with vertical gradients, light when current.
void DrawTabHead(Gdiplus::Graphics& graphics, const CRect& r, bool current)
{
    // With the tab height of 30 each half is 15 pixels. An odd height gives the extra pixel to the
    // lower half.
    const int middle = r.top + r.Height() / 2;
    if (current) {
        FillVertical(graphics, CRect(r.left, r.top, r.right, middle), {255, 125, 65, 65}, {255, 69, 33, 33});
        FillVertical(graphics, CRect(r.left, middle, r.right, r.bottom), {255, 57, 12, 12}, {255, 83, 12, 12});
    } else {
        FillVertical(graphics, CRect(r.left, r.top, r.right, middle), {255, 79, 68, 68}, {255, 62, 51, 51});
        FillVertical(graphics, CRect(r.left, middle, r.right, r.bottom), {255, 21, 7, 7}, {255, 28, 15, 15});
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CTextEffectDlg, CBaseSkinDlg)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CTextEffectDlg::CTextEffectDlg(CWnd* parent) : CBaseSkinDlg(IDD_TEXTEFFECT, parent) {}

void CTextEffectDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Text(dx, IDC_TEXTEFFECT_TEXT, m_strText);
}

BOOL CTextEffectDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_TEXTEFFECT_TITLE);
    if (m_pCaption) {
        // The copy must be made before any page can change the caption. Copying the item copies
        // only the shared pointer to its motion, and ChooseAnimation writes through that pointer,
        // so the backup gets its own MotionState. A caption without motion keeps a null one, and
        // Cancel then removes any motion added meanwhile.
        m_backup = *m_pCaption;
        if (m_backup.motion)
            m_backup.motion = std::make_shared<MotionState>(*m_backup.motion);
        m_strText = m_pCaption->text;
    }
    CBaseSkinDlg::OnInitDialog();
    // Must come before the pages are created, since the panel and both pickers are moved to
    // m_rcPages.
    Layout();

    m_panel.m_clrBackground = Gdiplus::Color(255, 114, 114, 114);
    m_panel.Create(IDD_IMAGEEFFECTCONFIG, this);
    for (int id : {IDC_PANEL_DEFAULT, IDC_PANEL_RETURN})
        if (CWnd* button = m_panel.GetDlgItem(id)) {
            button->ShowWindow(SW_HIDE);
            button->EnableWindow(FALSE);
        }
    m_panel.MoveWindow(&m_rcPages);
    AddPanelRows();

    if (m_pMotions) {
        // The array holds the address of the manager's own name list, not a copy, so the manager
        // must outlive the pickers. The const_cast is needed because CPtrArray stores plain void
        // pointers.
        m_animationNames.Add(const_cast<CStringArray*>(&m_pMotions->DisplayNames()));
        for (const auto& picture : m_pMotions->Previews())
            m_animationPictures.Add(picture.get());
    }
    if (m_pTextStyles) {
        m_styleNames.Add(const_cast<CStringArray*>(&m_pTextStyles->StyleNames()));
        for (const auto& picture : m_pTextStyles->Pictures())
            m_stylePictures.Add(picture.get());
    }
    // The callback captures nothing and gets the dialog back from the user data that CreatePicker
    // sets to this. The picker is created even without a motion manager, just with empty lists.
    CreatePicker(m_animations, m_animationNames, m_animationPictures, [](void* self) {
        auto* dialog = static_cast<CTextEffectDlg*>(self);
        dialog->ChooseAnimation(dialog->m_animations.m_nSelected);
    });
    CreatePicker(m_styles, m_styleNames, m_stylePictures, [](void* self) {
        auto* dialog = static_cast<CTextEffectDlg*>(self);
        dialog->ChooseStyle(dialog->m_styles.m_nSelected);
    });
    ShowTab(0);
    return TRUE;
}

// Places everything between the caption band and the text box. With the band's bottom at 30 and
// the box's left at 10, the tab row spans 35 to 65 and the tabs start at 10, 111 and 212, each 100
// wide with a 1 pixel gap. The pages fill the space from 65 down to 5 pixels above the box.
void CTextEffectDlg::Layout()
{
    CRect client, text;
    GetClientRect(&client);
    if (CWnd* box = GetDlgItem(IDC_TEXTEFFECT_TEXT)) {
        box->GetWindowRect(&text);
        ScreenToClient(&text);
    }
    m_rcDragBand = CRect(client.left, client.top, client.right, m_rcCaption.bottom);
    m_rcTabRow = CRect(text.left, m_rcCaption.bottom + 5, text.right, m_rcCaption.bottom + 5 + kTabHeight);
    m_rcPages = CRect(text.left, m_rcTabRow.bottom, text.right, text.top - 5);
    for (int i = 0; i < 3; ++i) {
        const int left = m_rcTabRow.left + i * (kTabWidth + 1);
        m_rcTabs[i] = CRect(left, m_rcTabRow.top, left + kTabWidth, m_rcTabRow.bottom);
    }
}

void CTextEffectDlg::AddPanelRows()
{
    if (!m_pCaption)
        return;
    auto label = [](UINT id) {
        CString text;
        text.LoadString(id);
        return text;
    };
    // Each row is tied to an address inside the caption's record, and the row type must suit the
    // data at that offset.
    m_panel.AddButtonRow(label(IDS_TEXTEFFECT_FONT), Field(m_pCaption, 12), kRowFont);
    m_panel.AddButtonRow(label(IDS_TEXTEFFECT_ALIGN), Field(m_pCaption, 320), kRowAlignment);
    m_panel.AddButtonRow(label(IDS_TEXTEFFECT_TEXTCOLOUR), Field(m_pCaption, 152), kRowColour);
    m_panel.AddButtonRow(label(IDS_TEXTEFFECT_BACKCOLOUR), Field(m_pCaption, 252), kRowColour);
    m_panel.AddButtonRow(label(IDS_TEXTEFFECT_OUTLINECOLOUR), Field(m_pCaption, 92), kRowColour);
    m_panel.AddSliderRow(label(IDS_TEXTEFFECT_TRANSPARENT), 0, 100, Field(m_pCaption, 160), kRowInteger, nullptr);
}

// The picker is given the addresses of the two arrays, so they must live as long as it does; the
// dialog passes its own members. The picker's settings are all in place before Create.
void CTextEffectDlg::CreatePicker(CSelectDlg& picker, CPtrArray& names, CPtrArray& pictures, PickerCallback click)
{
    picker.m_nCols = 3;
    picker.m_nRows = 3;
    picker.m_pNameLists = &names;
    picker.m_pImages = &pictures;
    picker.m_pUserData = this;
    picker.m_pfnClick = click;
    picker.Create(IDD_SELECT, this);
    picker.MoveWindow(&m_rcPages);
}

void CTextEffectDlg::ChooseAnimation(int index)
{
    if (!m_pCaption || !m_pMotions || index < 0 || index >= m_pMotions->GetPresetCount())
        return;
    // The text effect is changed in a local record and takes hold only with SetTextEffect. Index
    // and name are stored together there, and the motion state below gets the same pair.
    TextEffectRecord text = m_pCaption->record.TextEffect();
    const CString name = m_pMotions->DisplayNames()[index];
    text.SetMotionIndex(index);
    text.SetMotionName(name.GetString());
    m_pCaption->record.SetTextEffect(text);
    // An existing state is changed in place, which is why the backup needs its own copy.
    if (!m_pCaption->motion)
        m_pCaption->motion = std::make_shared<MotionState>();
    MotionState& state = *m_pCaption->motion;
    state.preset = m_pMotions->GetPreset(index);
    state.motionIndex = index;
    std::strncpy(state.presetName, name.GetString(), sizeof state.presetName - 1);
}

void CTextEffectDlg::ChooseStyle(int index)
{
    if (!m_pCaption || !m_pTextStyles || index < 0 || index >= m_pTextStyles->GetStyleCount())
        return;
    TextEffectRecord text = m_pCaption->record.TextEffect();
    text.SetStyleIndex(index);
    // The name list may be shorter than the style count. With 5 names and 7 styles, index 5 is a
    // valid style stored with an empty name.
    text.SetStyleName(index < m_pTextStyles->StyleNames().GetSize() ? m_pTextStyles->StyleNames()[index].GetString()
                                                                    : "");
    m_pCaption->record.SetTextEffect(text);
    // Style 0 stands for no style object, though its index and name are still recorded. The
    // pointer is replaced and not written through, so the backup can share the old style.
    m_pCaption->style = index == 0 ? nullptr : m_pTextStyles->GetStyle(index);
}

void CTextEffectDlg::ShowTab(int tab)
{
    m_nCurTab = tab;
    // The order must match m_rcTabs and the names in DrawSkin, since one index serves all three.
    CWnd* pages[] = {&m_panel, &m_animations, &m_styles};
    for (int i = 0; i < 3; ++i) {
        if (!pages[i]->GetSafeHwnd())
            continue;
        pages[i]->ShowWindow(i == tab ? SW_SHOW : SW_HIDE);
        // Hidden pages are disabled too, so that only the current one takes input.
        pages[i]->EnableWindow(i == tab);
    }
    InvalidateRect(&m_rcTabRow, FALSE);
}

// Tabs are tested before the drag band. A click on the current tab is swallowed, and a click in
// the gap between tabs goes on to the later tests.
void CTextEffectDlg::OnLButtonDown(UINT flags, CPoint point)
{
    for (int i = 0; i < 3; ++i)
        if (m_rcTabs[i].PtInRect(point)) {
            if (i != m_nCurTab)
                ShowTab(i);
            return;
        }
    if (m_rcDragBand.PtInRect(point)) {
        // Passing the press on as one on a title bar lets Windows run its own window move.
        SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
        return;
    }
    CBaseSkinDlg::OnLButtonDown(flags, point);
}

void CTextEffectDlg::DrawSkin(CDC* dc)
{
    // The base skin is painted first, so that the tab heads lie on top of it.
    CBaseSkinDlg::DrawSkin(dc);
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    const UINT names[] = {IDS_TEXTEFFECT_TAB_FONT, IDS_TEXTEFFECT_TAB_ANIMATION, IDS_TEXTEFFECT_TAB_STYLE};
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(220, 220, 220));
    for (int i = 0; i < 3; ++i) {
        DrawTabHead(graphics, m_rcTabs[i], i == m_nCurTab);
        CString name;
        name.LoadString(names[i]);
        CRect r = m_rcTabs[i];
        dc->DrawText(name, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CTextEffectDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_pCaption)
        m_pCaption->text = m_strText;
    EndDialog(IDOK);
}

void CTextEffectDlg::OnCancel()
{
    // Assigning the contents back undoes record, text, motion and style at once while the caption
    // object keeps its address.
    if (m_pCaption)
        *m_pCaption = m_backup;
    EndDialog(IDCANCEL);
}

// The caption band's close button puts the caption back as Cancel does.
void CTextEffectDlg::OnClose() { OnCancel(); }
