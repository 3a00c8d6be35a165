/*
 * Keeps the zoom-and-pan keys of the current track in step with the list control, the key dialogs,
 * the parameter panel and the mouse-driven frame editor. A command finds its entry through
 * CurrentEntry, changes the keys held by the project manager, writes them out with SaveList and in
 * most cases ends in Commit, which tells the project and rebuilds the rows. The selection is set
 * again after that rebuild, because the row numbers belong to the new list. Gallery and panel
 * share the area below the header strip: OnTrackSelected brings up the panel, OnPanelReturn and
 * OnShowWindow bring back the gallery. The row methods work from the keys alone while the list
 * control has no window.
 */
#include "Vidmeld/Panels/ZoomNPanDlg.h"

#include "ReUse/Guid.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Panels/EffectParameterRows.h"
#include "Vidmeld/Panels/SpecialEffectPropertyDlg.h"
#include "Vidmeld/Panels/ZoomNPan_SmartZoomDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/GraphicDesignerBaseDlg.h"

#include "ReUse/GdiDrawing/GdiPainters.h"

#include <cstring>

namespace {

// The item kind of a zoom-and-pan item among the timeline's track items.
constexpr WPARAM kZoomPanItemKind = 6;
// The header's menu icon, at the page's top left corner.
constexpr int kHeaderSize = 24;

// The panel's ground: the page's own (a clear ground would show whatever
// lay there before).
Gdiplus::Color PanelGround()
{
    // Without an application object a mid grey stands in, so a caller gets an opaque colour either
    // way.
    CQorEditorApp* app = QorApp();
    return app ? app->m_clrPanelBack : Gdiplus::Color(255, 162, 162, 162);
}

// The edges each handle moves (0x10 top, 0x1 left, 0x100 right, 0x1000
// bottom) and the cursor shown over it.
constexpr int kHandleEdges[8] = {0x11, 0x10, 0x110, 0x1, 0x100, 0x1001, 0x1000, 0x1100};
// Same handle order as kHandleEdges, so the two tables must change together. Opposite corners and
// sides share a cursor, which makes the list read the same from both ends: handle 0 (top and left)
// and handle 7 (bottom and right) both give 1.
constexpr int kHandleCursor[8] = {1, 2, 3, 4, 4, 3, 2, 1};
constexpr int kMoveCursor = 5, kArrowCursor = 6;

// State 0, the value before the mouse has moved over the editor, falls to the arrow just as
// kArrowCursor does.
LPCSTR CursorResource(int state)
{
    switch (state) {
    case 1: return IDC_SIZENWSE;
    case 2: return IDC_SIZENS;
    case 3: return IDC_SIZENESW;
    case 4: return IDC_SIZEWE;
    case kMoveCursor: return IDC_SIZEALL;
    default: return IDC_ARROW;
    }
}

// A page coordinate as a percentage of the picture, the unit of a key's
// rectangle, held inside the picture.
int ToPercent(int at, int origin, int extent)
{
    // A picture without width or height would otherwise divide by zero.
    if (extent <= 0)
        return 0;
    // Multiplying in 64 bits keeps large coordinates from overflowing. With at 150, origin 50 and
    // extent 400 the result is 100 * 100 / 400 = 25; a point left of the origin comes out negative
    // and is held at 0.
    const int64_t scaled = static_cast<int64_t>(at - origin) * 100 / extent;
    return static_cast<int>(std::clamp<int64_t>(scaled, 0, 100));
}

// The format must take exactly one double: 2500 ms gives "2.5" with "%.1f" and "2.50" with "%.2f".
CString Seconds(int64_t ms, const char* format)
{
    CString text;
    text.Format(format, static_cast<double>(ms) / 1000.0);
    return text;
}

} // namespace

// The commands of the header's popup menu are not listed here; OnCommand handles them.
BEGIN_MESSAGE_MAP(CZoomNPanDlg, CTaskPageBase)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_ZOOMNPAN_PROPERTIES, OnProperties)
    ON_BN_CLICKED(IDC_ZOOMNPAN_SMARTER, OnSmarter)
    ON_BN_CLICKED(IDC_ZOOMNPAN_ADD, OnAdd)
    ON_BN_CLICKED(IDC_ZOOMNPAN_NEW, RemoveSelected)
    ON_NOTIFY(NM_CLICK, IDC_ZOOMNPAN_LIST, OnListClick)
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SHOWWINDOW()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_MESSAGE(kMsgSelectionCommitted, OnSelectionCommitted)
    ON_MESSAGE(kMsgTrackItemOpened, OnTrackSelected)
    ON_MESSAGE(kMsgPanelReturn, OnPanelReturn)
    ON_MESSAGE(kPanelSliderNotice, OnPanelNotice)
    ON_MESSAGE(kMsgPanelChanged, OnPanelChanged)
END_MESSAGE_MAP()

CZoomNPanDlg::CZoomNPanDlg(CWnd* parent) : CTaskPageBase(IDD_ZOOMNPAN, parent), m_gallery(nullptr)
{
    if (CQorEditorApp* app = QorApp())
        m_strProgramFolder = app->m_strProgramFolder;
    // The picker is a member of this page, so the captured pointer stays good for as long as the
    // picker can call back.
    m_particlePicker.m_onChosen = [this](CSelectParticleDlg& picker) { OnParticleChosen(picker); };
}

CZoomNPanDlg::~CZoomNPanDlg() = default;

// Filled names serve as the sign that the lists are loaded. When the manager, its effects or the
// application is missing, the lists stay empty and a later call tries again.
void CZoomNPanDlg::LoadGalleryEffects()
{
    if (!m_effectNames.IsEmpty() || !m_pProjManager)
        return;
    auto* effects = dynamic_cast<CFrameEffects*>(&m_pProjManager->GetFrameEffects());
    const CQorEditorApp* app = QorApp();
    if (!effects || !app)
        return;
    CVideoEffectManager& manager = effects->VideoEffects();
    manager.LoadEffectGallery(app->m_strProgramFolder);
    m_effectNames.Copy(manager.FsNames());
    m_effectIdentifiers.Copy(manager.FsSecondColumn());
    m_effectThumbnails = manager.FsPictures();
}

BOOL CZoomNPanDlg::OnInitDialog()
{
    CTaskPageBase::OnInitDialog();
    if (m_pProjManager)
        m_pProjManager->AddView(GetSafeHwnd());
    m_list.SubclassDlgItem(IDC_ZOOMNPAN_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const char* columns[] = {"Name", "Start", "", "Duration"};
    for (int i = 0; i < 4; ++i)
        m_list.InsertColumn(i, columns[i], LVCFMT_LEFT, i == 2 ? 20 : 70);
    // The gallery is given pointers to these three lists, not copies, so they are filled before
    // its window is created and have to live as long as it does.
    LoadGalleryEffects();
    m_gallery.m_pOwner = this;
    m_gallery.m_pNames = &m_effectNames;
    m_gallery.m_pIdentifiers = &m_effectIdentifiers;
    m_gallery.m_pThumbnails = &m_effectThumbnails;
    m_gallery.Create(IDD_SELECTEFFECT, this);
    m_gallery.ShowWindow(SW_SHOW);
    m_panel.m_bShowButtons = 1;
    m_panel.m_clrBackground = PanelGround();
    m_panel.m_clrText = RGB(20, 20, 20); // readable on the page's light ground
    m_panel.Create(IDD_IMAGEEFFECTCONFIG, this);
    // Comes after the columns exist, since the rows set the text of columns 1 to 3.
    RefreshRows();
    return TRUE;
}

// A path set on the page wins over the project's own. The result is empty when neither is there,
// and SaveList then writes nothing.
CString CZoomNPanDlg::ListPath() const
{
    if (!m_strListPath.IsEmpty() || !m_pProjManager)
        return m_strListPath;
    return m_pProjManager->m_zoomPanPath;
}

void CZoomNPanDlg::SaveList()
{
    const CString path = ListPath();
    // The order of the tests matters: a missing manager or an empty path ends quietly, and only a
    // save that was tried and failed reaches the message.
    if (!m_pProjManager || path.IsEmpty() || m_pProjManager->SaveZoomPan(path, m_pProjManager->m_zoomPans))
        return;
    // The old file stays; the keys in the project are kept for the next save.
    CString text;
    text.LoadString(IDS_ZOOMPAN_WRITE_FAILED);
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

// Callers that want a certain row selected call SelectRow afterwards, because the refresh here
// deletes and reinserts the rows.
void CZoomNPanDlg::Commit()
{
    if (m_pProjManager)
        m_pProjManager->CommitSelection();
    RefreshRows();
}

// Looking up the entry also stores its index in the project manager, so the call has a side effect
// even when the result is dropped. The pointer leads into the m_zoomPans vector and must not be
// kept across an insertion there. An index below 0 or past the end gives null.
ZoomPanItem* CZoomNPanDlg::CurrentEntry()
{
    if (!m_pProjManager)
        return nullptr;
    const int index = m_pProjManager->GetCurrentZoomPanIndex();
    m_pProjManager->m_currentZoomPan = index;
    if (index < 0 || static_cast<size_t>(index) >= m_pProjManager->m_zoomPans.size())
        return nullptr;
    return &m_pProjManager->m_zoomPans[static_cast<size_t>(index)];
}

int CZoomNPanDlg::RowCount() const
{
    if (m_list.GetSafeHwnd())
        return m_list.GetItemCount();
    // The cast is needed because CurrentEntry updates the manager's index and so cannot be const.
    ZoomPanItem* entry = const_cast<CZoomNPanDlg*>(this)->CurrentEntry();
    return entry ? static_cast<int>(entry->keys.size()) : 0;
}

// Without a list window the text is built from the key with the same formats RefreshRows uses, so
// both ways agree. Column 2 is blank in both, and a row out of range gives an empty string.
CString CZoomNPanDlg::RowText(int row, int column) const
{
    if (m_list.GetSafeHwnd())
        return m_list.GetItemText(row, column);
    ZoomPanItem* entry = const_cast<CZoomNPanDlg*>(this)->CurrentEntry();
    if (!entry || row < 0 || static_cast<size_t>(row) >= entry->keys.size())
        return CString();
    const ZoomPanKeyItem& key = entry->keys[static_cast<size_t>(row)];
    switch (column) {
    case 0: return key.name;
    case 1: return Seconds(key.record.Start(), "%.2f");
    case 3: return Seconds(key.record.Duration(), "%.1f");
    default: return CString();
    }
}

void CZoomNPanDlg::RefreshRows()
{
    // Read before the rows are deleted, because the control loses its selection with them.
    const int selected = SelectedRow();
    ZoomPanItem* entry = CurrentEntry();
    const int count = entry ? static_cast<int>(entry->keys.size()) : 0;
    if (m_list.GetSafeHwnd()) {
        m_list.DeleteAllItems();
        for (int i = 0; i < count; ++i) {
            const ZoomPanKeyItem& key = entry->keys[static_cast<size_t>(i)];
            m_list.InsertItem(i, key.name);
            m_list.SetItemText(i, 1, Seconds(key.record.Start(), "%.2f"));
            m_list.SetItemText(i, 2, "");
            m_list.SetItemText(i, 3, Seconds(key.record.Duration(), "%.1f"));
        }
    }
    // The old row stays selected if it still exists. With row 2 selected and only two keys left, 2
    // < 2 fails and nothing is selected.
    SelectRow(selected < count ? selected : -1);
}

int CZoomNPanDlg::SelectedRow() const
{
    // Searching from -1 starts at the top, so the first selected row is returned, or -1 if there
    // is none.
    if (m_list.GetSafeHwnd())
        return m_list.GetNextItem(-1, LVNI_SELECTED);
    return m_nSelectedRow;
}

// The row is stored first, so that SelectedRow can answer without a window. The loop clears each
// other row as it goes, and -1 therefore clears the whole selection.
void CZoomNPanDlg::SelectRow(int row)
{
    m_nSelectedRow = row;
    if (!m_list.GetSafeHwnd())
        return;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        m_list.SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// The dialog works on a local key, which joins the project only after OK; a cancel leaves the
// entries untouched.
void CZoomNPanDlg::OnAdd()
{
    if (!m_pProjManager)
        return;
    ZoomPanKeyItem key;
    key.record.SetStart(m_pProjManager->m_currentTime);
    // The block starts as eight zero bytes with 100 in the first four. The size put in the record
    // has to match the length of this block.
    key.params = std::make_shared<std::vector<uint8_t>>(8, 0);
    const int32_t rate = 100;
    std::memcpy(key.params->data(), &rate, 4);
    key.record.SetParamSize(8);
    CSpecialEffectPropertyDlg dialog(GetSafeHwnd() ? this : nullptr);
    dialog.m_pKey = &key;
    if (dialog.DoModal() != IDOK) {
        Commit();
        return;
    }
    ZoomPanItem* entry = CurrentEntry();
    if (!entry) {
        // A track without an entry gets a new one. The fresh GUID text is stored in both the entry
        // and the track, and the track also receives the entry's index.
        const CString link(NewGuidString());
        ZoomPanItem fresh;
        fresh.record.SetLink(link);
        m_pProjManager->m_zoomPans.push_back(std::move(fresh));
        m_pProjManager->m_currentZoomPan = static_cast<int>(m_pProjManager->m_zoomPans.size()) - 1;
        if (TrackItem* track = m_pProjManager->GetCurrentTrack()) {
            track->record.SetZoomPanLink("");
            track->record.SetZoomPanLink(link);
            track->record.SetZoomPanIndex(m_pProjManager->m_currentZoomPan);
        }
        // Taken after the push_back, which may have moved the vector's elements.
        entry = &m_pProjManager->m_zoomPans.back();
    }
    const int at = m_pProjManager->InsertZoomPanKey(key, key.record.Start(), entry);
    SaveList();
    Commit();
    // Selected last, since Commit rebuilds the rows and would keep the earlier selection instead
    // of the new key.
    SelectRow(at);
}

void CZoomNPanDlg::AddEffect(int effectId, const CString& identifier)
{
    if (!m_pProjManager)
        return;
    // Called only for its side effect: it brings m_currentZoomPan up to date before AddZoomPanKey,
    // which is handed no entry.
    CurrentEntry();
    const int at = m_pProjManager->AddZoomPanKey(effectId, identifier);
    SaveList();
    Commit();
    SelectRow(at);
}

void CZoomNPanDlg::RemoveSelected()
{
    const int row = SelectedRow();
    if (row < 0 || row >= RowCount()) {
        CString text;
        text.LoadString(IDS_SELECT_ITEM);
        AfxMessageBox(text, MB_OK);
        return;
    }
    RemoveKeyAt(row);
    // Cleared before Commit, so that its refresh finds no old row number to select among the keys
    // that moved up.
    SelectRow(-1);
    SaveList();
    Commit();
}

// Removes the key and its row but neither saves nor commits. That is left to the callers, which
// lets RemoveAll write the file once rather than once per key.
void CZoomNPanDlg::RemoveKeyAt(int index)
{
    if (m_pProjManager)
        m_pProjManager->DeleteZoomPanKey(index, CurrentEntry());
    if (m_list.GetSafeHwnd())
        m_list.DeleteItem(index);
    if (m_nSelectedRow == index)
        m_nSelectedRow = -1;
}

void CZoomNPanDlg::RemoveAll()
{
    ZoomPanItem* entry = CurrentEntry();
    // Removes from the front until nothing is left, so the loop depends on DeleteZoomPanKey
    // shrinking this same entry with each call.
    while (entry && !entry->keys.empty())
        RemoveKeyAt(0);
    SaveList();
    Commit();
}

void CZoomNPanDlg::OnProperties()
{
    const int row = SelectedRow();
    if (row < 0 || row >= RowCount()) {
        CString text;
        text.LoadString(IDS_SELECT_ITEM);
        AfxMessageBox(text, MB_OK);
        return;
    }
    EditKeyProperties(row);
}

void CZoomNPanDlg::EditKeyProperties(int row)
{
    ZoomPanItem* entry = CurrentEntry();
    if (!entry || row < 0 || static_cast<size_t>(row) >= entry->keys.size())
        return;
    ZoomPanKeyItem& key = entry->keys[static_cast<size_t>(row)];
    // The dialog receives the address of the key in the project itself, unlike in OnAdd, where it
    // gets a local one.
    CSpecialEffectPropertyDlg dialog(GetSafeHwnd() ? this : nullptr);
    dialog.m_nType = key.record.EffectId();
    dialog.m_pKey = &key;
    dialog.m_strName = key.name;
    dialog.m_strDuration = Seconds(key.record.Duration(), "%.1f");
    // The record holds edges while the dialog takes a corner and a size: edges 10, 20, 60, 90
    // become X 10, Y 20, width 50, height 70.
    const RECT frame = key.record.FrameRect();
    dialog.m_nX = frame.left;
    dialog.m_nY = frame.top;
    dialog.m_nWidth = frame.right - frame.left;
    dialog.m_nHeight = frame.bottom - frame.top;
    if (dialog.DoModal() != IDOK)
        return;
    SaveList();
    RefreshRows();
    SelectRow(row);
}

void CZoomNPanDlg::OnSmarter()
{
    CZoomNPan_SmartZoomDlg dialog(GetSafeHwnd() ? this : nullptr);
    dialog.DoModal();
}

// Only appends rows, so the caller clears the panel first, as OnTrackSelected does. The key is the
// manager's m_currentZoomPanKey, not the row selected in the list. A key without a parameter block
// gets no rows, not even the duration.
void CZoomNPanDlg::ShowEffectRows()
{
    ZoomPanItem* entry = CurrentEntry();
    if (!entry || !m_pProjManager)
        return;
    const int index = m_pProjManager->m_currentZoomPanKey;
    if (index < 0 || static_cast<size_t>(index) >= entry->keys.size())
        return;
    ZoomPanKeyItem& key = entry->keys[static_cast<size_t>(index)];
    if (!key.params || key.params->empty())
        return;
    std::vector<uint8_t>& block = *key.params;
    const int id = key.record.EffectId();
    // Rows only for a block laid out as the effect's own.
    if (EffectRowsBlockSize(id) == static_cast<int>(block.size())) {
        if (id == 0)
            std::fill(block.begin(), block.end(), 0);
        if (id == 66 || id == 67) {
            const int32_t zero = 0, level = 200;
            std::memcpy(block.data(), &zero, 4);
            std::memcpy(block.data() + 4, &level, 4);
        }
        for (const EffectRowSpec& row : EffectRowsOf(id)) {
            // The panel gets addresses inside the key's own block. The block must therefore not be
            // resized or replaced while the rows are shown.
            uint8_t* field = block.data() + row.offset;
            if (row.kind == kRowInteger || row.kind == kRowFloat) {
                m_panel.AddSliderRow(row.label, row.min, row.max, field, row.kind, nullptr, row.storage);
            } else if (row.kind == kRowPicturePicker) {
                m_particleNames.RemoveAll();
                m_particlePictures.RemoveAll();
                if (auto* effects = dynamic_cast<CFrameEffects*>(&m_pProjManager->GetFrameEffects())) {
                    m_particleNames.Copy(effects->VideoEffects().SpriteNames());
                    for (const auto& picture : effects->VideoEffects().Sprites())
                        m_particlePictures.Add(picture.get());
                }
                m_particleNameLists.RemoveAll();
                m_particleNameLists.Add(&m_particleNames);
                m_particleNameLists.Add(&m_particleNames);
                m_particlePicker.m_pNameLists = &m_particleNameLists;
                m_particlePicker.m_pPictures = &m_particlePictures;
                // Each time the rows are built the picker starts at the first picture, whatever
                // was chosen before.
                m_particlePicker.m_nChosen = 0;
                m_pParticleKey = &key;
                // The cast hands over the CPanelPicturePicker part of the picker, whose address
                // may differ from that of the whole object.
                m_panel.AddButtonRow(row.label, static_cast<CPanelPicturePicker*>(&m_particlePicker), row.kind);
            } else {
                m_panel.AddButtonRow(row.label, field, row.kind, row.storage);
            }
        }
    }
    // This row stands outside the size check, so a key whose block does not match its effect still
    // gets it. The timeline length is capped before the cast: 3000000000 ms would not fit an int
    // and becomes 2147483647.
    const int64_t length = m_pProjManager->GetTimelineDuration();
    m_panel.AddSliderRow("Duration", 5000, static_cast<int>(std::min<int64_t>(length, INT32_MAX)),
                         key.record.Bytes() + 16, kRowInteger, nullptr);
}

void CZoomNPanDlg::OnParticleChosen(CSelectParticleDlg& picker)
{
    // The two writes below cover bytes 8 to 15, so a block of fewer than 16 bytes is refused.
    if (!m_pParticleKey || !m_pParticleKey->params || m_pParticleKey->params->size() < 16)
        return;
    const int chosen = picker.m_nChosen;
    // A choice outside the name list counts as none: the key's name becomes empty and both tokens
    // are written as 0.
    const bool valid = chosen >= 0 && chosen < m_particleNames.GetSize();
    m_pParticleKey->particleName = valid ? m_particleNames[chosen] : CString();
    // Presence tokens: the picture and the name are kept beside the key.
    const uint32_t picture = valid && picker.CurrentPicture() ? 1 : 0, name = valid ? 1 : 0;
    std::memcpy(m_pParticleKey->params->data() + 8, &picture, 4);
    std::memcpy(m_pParticleKey->params->data() + 12, &name, 4);
    SaveList();
    if (m_pProjManager)
        m_pProjManager->NotifyDecorChanged();
}

CRect CZoomNPanDlg::ClientArea()
{
    // The gallery and the panel leave the header strip free, so that its
    // menu icon shows and takes clicks.
    CRect client;
    GetClientRect(&client);
    // The strip can't push the top past the bottom: a page only 10 pixels high gives an empty
    // area, not an inverted one.
    client.top = std::min(client.bottom, client.top + kHeaderSize);
    return client;
}

void CZoomNPanDlg::OnSize(UINT type, int cx, int cy)
{
    // The size message can arrive before OnInitDialog has created the gallery and the panel, hence
    // the handle checks below.
    CTaskPageBase::OnSize(type, cx, cy);
    CRect page;
    GetClientRect(&page);
    m_rcHeader = CRect(page.left, page.top, page.left + kHeaderSize, page.top + kHeaderSize);
    const CRect client = ClientArea();
    if (m_gallery.GetSafeHwnd() && m_gallery.IsWindowVisible())
        m_gallery.MoveWindow(&client);
    else if (m_panel.GetSafeHwnd() && !m_gallery.IsWindowVisible()) {
        m_panel.ShowWindow(SW_SHOW);
        m_panel.MoveWindow(&client);
    }
}

void CZoomNPanDlg::OnPaint()
{
    // Built before the application check, because it is what marks the window as painted;
    // returning without it would make Windows send WM_PAINT again and again.
    CPaintDC dc(this);
    CQorEditorApp* app = QorApp();
    if (!app)
        return;
    app->FillPanelBackground(this, &dc);
    if (EditorActive()) {
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        graphics.DrawImage(m_pPicture.get(), m_rcPicture.left, m_rcPicture.top, m_rcPicture.Width(),
                           m_rcPicture.Height());
        DrawZoomFrame(&dc, m_rcZoom);
    }
    // The icon's look depends on the last mouse position, which starts at -1, -1 and so outside
    // the header.
    if (m_rcHeader.PtInRect(m_ptLast))
        app->DrawListIconHot(&dc, m_rcHeader);
    else
        app->DrawListIcon(&dc, m_rcHeader);
}

void CZoomNPanDlg::OnMouseMove(UINT flags, CPoint point)
{
    // Compares the new point with the old one before m_ptLast is replaced, so the icon is redrawn
    // only when the mouse enters or leaves it.
    if (m_rcHeader.PtInRect(point) != m_rcHeader.PtInRect(m_ptLast))
        InvalidateRect(&m_rcHeader, FALSE);
    m_ptLast = point;
    if (EditorActive() && m_bDragging) {
        // The step is measured from the previous move, not from the start of the drag. With mask
        // 0x110, dx 5 and dy -3, the right edge goes 5 right and the top edge 3 up, while the left
        // and bottom edges stay.
        const int dx = point.x - m_ptDrag.x, dy = point.y - m_ptDrag.y;
        if (m_nDragMask & 0x10)
            m_rcZoom.top += dy;
        if (m_nDragMask & 0x1)
            m_rcZoom.left += dx;
        if (m_nDragMask & 0x100)
            m_rcZoom.right += dx;
        if (m_nDragMask & 0x1000)
            m_rcZoom.bottom += dy;
        CClientDC dc(this);
        // In this mode drawing the same outline a second time restores the pixels beneath it. Each
        // move therefore draws the previous frame again to erase it, then draws the new one. A
        // null previous rectangle means there is nothing to erase yet.
        const int mode = dc.SetROP2(R2_NOTXORPEN);
        if (!m_rcPrevZoom.IsRectNull())
            DrawZoomFrame(&dc, m_rcPrevZoom);
        DrawZoomFrame(&dc, m_rcZoom);
        dc.SetROP2(mode);
        m_rcPrevZoom = m_rcZoom;
        // Moves the reference point along; without this, each step would add the whole distance
        // again.
        m_ptDrag = point;
    } else if (EditorActive()) {
        const int state = CursorStateAt(point);
        if (state != m_nCursorState) {
            m_nCursorState = state;
            ::SetCursor(::LoadCursor(nullptr, CursorResource(state)));
        }
    }
    CTaskPageBase::OnMouseMove(flags, point);
}

// Ends any drag and forgets the last drawn outline, which belonged to the old picture. A null
// picture or an empty zoom rectangle switches the editor off, because EditorActive needs both.
void CZoomNPanDlg::SetZoomPicture(std::shared_ptr<Gdiplus::Image> picture, const CRect& placement, const CRect& zoom)
{
    m_pPicture = std::move(picture);
    m_rcPicture = placement;
    m_rcZoom = zoom;
    m_rcPrevZoom.SetRectEmpty();
    m_bDragging = 0;
    m_nDragMask = 0;
    ComputeHandles();
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// The stored handles serve the hit tests, so they are worked out anew whenever m_rcZoom has
// changed.
void CZoomNPanDlg::ComputeHandles()
{
    CGraphicDesignerBaseDlg::ComputeHandleRects(m_rcZoom, m_rcHandles);
}

void CZoomNPanDlg::DrawZoomFrame(CDC* dc, const CRect& frame)
{
    // Worked out locally because the frame may be the previous one being erased; m_rcHandles is
    // refreshed only when the frame equals the current rectangle.
    CRect handles[8];
    CGraphicDesignerBaseDlg::ComputeHandleRects(frame, handles);
    if (frame == m_rcZoom)
        ComputeHandles();
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* old = dc->SelectObject(&red);
    CRect outline = frame;
    DrawRectFrame(dc, &outline);
    for (CRect& handle : handles)
        DrawRectFrame(dc, &handle);
    // The old pen goes back before the red one is destroyed, as a GDI object must not be deleted
    // while selected into a device context.
    dc->SelectObject(old);
}

// Handles are tested before the inside, so where the two overlap the resize cursor wins, matching
// the choice OnLButtonDown makes.
int CZoomNPanDlg::CursorStateAt(CPoint point) const
{
    for (int i = 0; i < 8; ++i)
        if (m_rcHandles[i].PtInRect(point))
            return kHandleCursor[i];
    return m_rcZoom.PtInRect(point) ? kMoveCursor : kArrowCursor;
}

void CZoomNPanDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_rcHeader.PtInRect(point)) {
        CQorEditorApp* app = QorApp();
        if (app) {
            if (app->m_dlgHelpTip.GetSafeHwnd())
                app->m_dlgHelpTip.HideTip();
            // The menu opens at the header's lower right corner, which has to be turned into
            // screen coordinates first. The click ends here and never reaches the frame editor.
            CPoint corner(m_rcHeader.right, m_rcHeader.bottom);
            ClientToScreen(&corner);
            app->TrackSkinPopupMenu(corner.x, corner.y, IDR_EFFECT_MAN_MENU, this);
        }
        return;
    }
    if (EditorActive()) {
        ComputeHandles();
        m_nDragMask = 0;
        // Stops at the first handle under the mouse, so overlapping handles go to the lower index.
        for (int i = 0; i < 8 && !m_nDragMask; ++i)
            if (m_rcHandles[i].PtInRect(point))
                m_nDragMask = kHandleEdges[i];
        // Grabbed inside, away from the handles, the frame moves whole.
        if (!m_nDragMask && m_rcZoom.PtInRect(point))
            m_nDragMask = 0x1111;
        if (m_nDragMask) {
            m_ptDrag = point;
            m_bDragging = 1;
            // With the mouse captured, moves and the button release still arrive when the pointer
            // leaves the page.
            SetCapture();
        }
    }
    CTaskPageBase::OnLButtonDown(flags, point);
}

void CZoomNPanDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bDragging) {
        ::ReleaseCapture();
        // Erases the last outline with the same inverting mode that drew it.
        if (!m_rcPrevZoom.IsRectNull()) {
            CClientDC dc(this);
            const int mode = dc.SetROP2(R2_NOTXORPEN);
            DrawZoomFrame(&dc, m_rcPrevZoom);
            dc.SetROP2(mode);
        }
        // An edge dragged past its opposite leaves the rectangle inverted, such as left 120 and
        // right 80. The two are swapped before the handles and percentages are taken from it.
        m_rcZoom.NormalizeRect();
        ComputeHandles();
        const int row = SelectedRow();
        ZoomPanItem* entry = CurrentEntry();
        // Without a selected key the frame stays as dragged on the page, but nothing is stored or
        // saved.
        if (entry && row >= 0 && static_cast<size_t>(row) < entry->keys.size()) {
            RECT frame;
            // With the picture at left 40 and 400 wide, a frame edge at 140 is stored as 25. Parts
            // dragged outside the picture are cut to 0 or 100.
            frame.left = ToPercent(m_rcZoom.left, m_rcPicture.left, m_rcPicture.Width());
            frame.top = ToPercent(m_rcZoom.top, m_rcPicture.top, m_rcPicture.Height());
            frame.right = ToPercent(m_rcZoom.right, m_rcPicture.left, m_rcPicture.Width());
            frame.bottom = ToPercent(m_rcZoom.bottom, m_rcPicture.top, m_rcPicture.Height());
            entry->keys[static_cast<size_t>(row)].record.SetFrameRect(frame);
            SaveList();
            Commit();
            SelectRow(row);
        }
        Invalidate(FALSE);
    }
    // Reset on each button release, drag or not, so no old mask or outline carries over into the
    // next drag.
    m_nDragMask = 0;
    m_bDragging = 0;
    m_rcPrevZoom.SetRectEmpty();
    CTaskPageBase::OnLButtonUp(flags, point);
}

// Takes the commands of the header menu, which OnLButtonDown opens with this page as its window.
// The message goes on to the base class in each case, where the message map still serves the
// page's buttons.
BOOL CZoomNPanDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case ID_EFFECTMAN_ADD: OnAdd(); break;
    case ID_EFFECTMAN_DEL: RemoveSelected(); break;
    case ID_EFFECTMAN_SMART: OnSmarter(); break;
    case ID_EFFECTMAN_PROPERTIES: OnProperties(); break;
    default: break;
    }
    return CTaskPageBase::OnCommand(wParam, lParam);
}

// Also runs when the page is hidden. The panel is put away both times, so the page comes back
// showing the gallery.
void CZoomNPanDlg::OnShowWindow(BOOL show, UINT status)
{
    CTaskPageBase::OnShowWindow(show, status);
    if (m_panel.GetSafeHwnd())
        m_panel.ShowWindow(SW_HIDE);
    if (m_gallery.GetSafeHwnd() && show) {
        m_gallery.ShowWindow(SW_SHOW);
        m_gallery.MoveWindow(ClientArea());
    }
    m_bRefreshPending = 0;
    if (show)
        RefreshRows();
}

// A click on a key moves the project's time to the key's start and commits it. A click on the
// empty part of the list gives row -1 and leaves the time alone.
void CZoomNPanDlg::OnListClick(NMHDR*, LRESULT* result)
{
    const int row = SelectedRow();
    m_nSelectedRow = row;
    ZoomPanItem* entry = CurrentEntry();
    if (entry && row >= 0 && static_cast<size_t>(row) < entry->keys.size() && m_pProjManager) {
        m_pProjManager->m_currentTime = entry->keys[static_cast<size_t>(row)].record.Start();
        m_pProjManager->CommitSelection();
    }
    *result = 0;
}

// The header's popup menu has this page as its window, so its owner-draw requests arrive here and
// are passed to the application.
void CZoomNPanDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    if (CQorEditorApp* app = QorApp())
        app->DrawMenuItem(id, item);
    CTaskPageBase::OnDrawItem(id, item);
}

void CZoomNPanDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (CQorEditorApp* app = QorApp())
        app->MeasureMenuItem(id, item);
    CTaskPageBase::OnMeasureItem(id, item);
}

LRESULT CZoomNPanDlg::OnSelectionCommitted(WPARAM, LPARAM)
{
    // Refreshes without committing, so the answer to a commit does not start another one.
    RefreshRows();
    return 0;
}

LRESULT CZoomNPanDlg::OnTrackSelected(WPARAM wParam, LPARAM)
{
    RefreshRows();
    // The rows follow the newly opened item whatever its kind, but only a zoom-and-pan item swaps
    // the gallery for the panel and returns 1.
    if (wParam != kZoomPanItemKind)
        return 0;
    m_gallery.ShowWindow(SW_HIDE);
    m_panel.m_clrBackground = PanelGround();
    if (!m_panel.GetSafeHwnd())
        m_panel.Create(IDD_IMAGEEFFECTCONFIG, this);
    // Has to come before ShowEffectRows, which only appends: the rows of the earlier key would
    // stay, with addresses into that key's block.
    m_panel.ClearRows();
    m_panel.m_bShowButtons = 1;
    for (int id : {IDC_PANEL_DEFAULT, IDC_PANEL_RETURN})
        if (CWnd* button = m_panel.GetDlgItem(id)) {
            button->ShowWindow(SW_SHOW);
            button->EnableWindow(TRUE);
        }
    m_panel.ShowWindow(SW_SHOW);
    m_panel.MoveWindow(ClientArea());
    ShowEffectRows();
    // Done after the panel has its new size and its rows.
    m_panel.PlaceButtons();
    return 1;
}

LRESULT CZoomNPanDlg::OnPanelReturn(WPARAM, LPARAM)
{
    // The gallery comes back in every case: the page has nothing else to
    // show once the panel hides.
    m_gallery.ShowWindow(SW_SHOW);
    m_gallery.MoveWindow(ClientArea());
    return 1;
}

// Only acknowledges the slider's notice; saving waits for OnPanelChanged.
LRESULT CZoomNPanDlg::OnPanelNotice(WPARAM, LPARAM)
{
    return 1;
}

// Nothing is copied back here, because the rows were given addresses inside the key. The list is
// written first, then wParam and lParam are passed on to the project's views.
LRESULT CZoomNPanDlg::OnPanelChanged(WPARAM wParam, LPARAM lParam)
{
    SaveList();
    if (m_pProjManager)
        m_pProjManager->NotifyViews(static_cast<UINT>(wParam), 0, lParam);
    return 1;
}
