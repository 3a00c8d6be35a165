/*
 * Shows a column of labelled sliders and buttons, each editing one value in the caller's memory
 * through a raw pointer. The caller adds rows one by one; each takes the next place and id,
 * remembers the starting value and creates its control. Slider notices and button clicks find
 * their row by id and write straight through the pointer, and several of these changes are also
 * sent to the parent as messages. The pointers must therefore stay valid until ClearRows drops the
 * rows. RestoreDefaults writes the remembered values back, and OnPaint draws labels and numbers
 * beside the controls.
 */
#include "Vidmeld/Panels/ImageEffectConfigDlg.h"

#include "Platform/Kernel/HeldInt.h"
#include "ReUse/FileDialogs.h"
#include "ReUse/SystemInfo.h"
#include "Vidmeld/Views/SelectColorDlg.h"
#include "Vidmeld/Views/SelectDirectionDlg.h"
#include "Vidmeld/res/resource.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Platform/Gdi/TextCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// The index is the stored alignment value, counted row by row from the top left: 5 is the middle
// row's third place, "Right Center". Code that uses it keeps the value within 0 to 8.
const char* const CImageEffectConfigDlg::kAlignmentNames[9] = {
    "Left Top", "Center Top", "Right Top", "Left Center", "Center", "Right Center",
    "Left Bottom", "Center Bottom", "Right Bottom"};

namespace {

constexpr COLORREF kButtonText = RGB(220, 220, 220);
constexpr COLORREF kButtonFill = RGB(100, 100, 100);
// Room right of a slider for its number.
constexpr int kNumberRoom = 50;

// All the fills get one colour, so a colour row's button shows its colour whichever fill it draws
// with.
void SetFills(CxSkinButton_VideoEditor& button, COLORREF colour)
{
    button.SetFillColors(colour, colour, colour, colour, colour);
}

// Takes the raw bits of a value, without conversion, so that WriteWord can put back exactly the
// same ones. A byte field is read as one byte only, since the bytes behind it may belong to other
// fields. A null value gives 0.
uint32_t FirstWord(const void* value, PanelValueType storage)
{
    if (!value)
        return 0;
    if (storage == kValueUInt8)
        return *static_cast<const uint8_t*>(value);
    uint32_t word = 0;
    std::memcpy(&word, value, sizeof word);
    return word;
}

// The counterpart of FirstWord: a byte field gets only the low byte, so its neighbours stay
// untouched.
void WriteWord(void* value, PanelValueType storage, uint32_t word)
{
    if (!value)
        return;
    if (storage == kValueUInt8)
        *static_cast<uint8_t*>(value) = static_cast<uint8_t>(word);
    else
        std::memcpy(value, &word, sizeof word);
}

// The face name of a font from a stored block: at most its field, ended or not.
CString FaceName(const LOGFONTA& font)
{
    return CString(font.lfFaceName, static_cast<int>(strnlen(font.lfFaceName, LF_FACESIZE)));
}

// An angle outside its turning range is shown as 0, so 400 reads "0" for clockwise. Only the
// caption changes; the stored value stays until the next click.
CString AngleCaption(int value, bool clockwise)
{
    const bool inRange = clockwise ? (value >= 0 && value <= 359) : (value >= -359 && value <= 0);
    CString text;
    text.Format("%d", inRange ? value : 0);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CImageEffectConfigDlg, CDialog)
    ON_MESSAGE(WM_BITSLIDER_MOVED, OnSliderMoved)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CImageEffectConfigDlg::CImageEffectConfigDlg() : CDialog(IDD_IMAGEEFFECTCONFIG, nullptr) {}

CImageEffectConfigDlg::~CImageEffectConfigDlg() = default;

// Turns a stored value into a slider position. kValueFloat is scaled by 100, so 2.5 gives 250,
// while kValueFloatWhole is taken in whole units. The copy through memcpy makes no demand on the
// pointer's alignment.
int CImageEffectConfigDlg::ReadValue(const void* value, PanelValueType storage)
{
    if (!value)
        return 0;
    switch (storage) {
    case kValueUInt8:
        return *static_cast<const uint8_t*>(value);
    case kValueFloat:
    case kValueFloatWhole: {
        float f = 0;
        std::memcpy(&f, value, sizeof f);
        if (storage == kValueFloat)
            f *= 100.0f;
        return HeldInt32(f);
    }
    default: {
        int32_t v = 0;
        std::memcpy(&v, value, sizeof v);
        return v;
    }
    }
}

// The reverse of ReadValue: position 250 is stored as 2.5 for kValueFloat and as 250.0 for
// kValueFloatWhole. A byte keeps only the low eight bits, so 300 would end up as 44; ranges of
// byte rows have to stay within 0 to 255.
void CImageEffectConfigDlg::WriteValue(void* value, PanelValueType storage, int position)
{
    if (!value)
        return;
    switch (storage) {
    case kValueUInt8:
        *static_cast<uint8_t*>(value) = static_cast<uint8_t>(position);
        break;
    case kValueFloat:
    case kValueFloatWhole: {
        const float f = storage == kValueFloat ? static_cast<float>(position) / 100.0f : static_cast<float>(position);
        std::memcpy(value, &f, sizeof f);
        break;
    }
    default: {
        const int32_t v = position;
        std::memcpy(value, &v, sizeof v);
    }
    }
}

BOOL CImageEffectConfigDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // m_bShowButtons is read only here, so it has to be set before the dialog is created. The
    // buttons are disabled as well as hidden so that the keyboard cannot reach them.
    if (!m_bShowButtons) {
        for (int id : {IDC_PANEL_RETURN, IDC_PANEL_DEFAULT})
            if (CWnd* button = GetDlgItem(id)) {
                button->ShowWindow(SW_HIDE);
                button->EnableWindow(FALSE);
            }
    }
    // The panel owns these bitmaps and every slider borrows them by pointer, so they have to exist
    // before the first row is added.
    m_pThumb = std::make_unique<CBitItem>(IDB_SLIDER_THUMB, 6, 12, 0);
    m_pChannel = std::make_unique<CBitItem>(IDB_SLIDER_CHANNEL, 0, 0, 0);
    m_pChannelFilled = std::make_unique<CBitItem>(IDB_SLIDER_FILLED, 0, 0, 0);
    for (auto [button, id] : {std::pair{&m_btnDefault, IDC_PANEL_DEFAULT}, std::pair{&m_btnReturn, IDC_PANEL_RETURN}})
        if (button->SubclassDlgItem(id, this)) {
            button->SetTextColor(kButtonText);
            SetFills(*button, kButtonFill);
        }
    TakeWorkRect();
    ResetNextRow();
    return TRUE;
}

void CImageEffectConfigDlg::TakeWorkRect()
{
    GetClientRect(&m_rcWork);
    m_rcWork.left += m_nMargin;
    m_rcWork.top += m_nGap;
    m_rcWork.bottom -= m_nGap;
    m_rcWork.right -= m_nGap;
    m_rcWork.right += m_nMargin;
}

// Sets a place above the first row, which TakeRowRect then steps down from. Columns start 5 pixels
// right of the labels and leave room for the number. The row ids are not restarted here.
void CImageEffectConfigDlg::ResetNextRow()
{
    m_rcNextRow = m_rcWork;
    m_rcNextRow.left = m_rcWork.left + m_nLabelWidth + 5;
    m_rcNextRow.right = m_rcWork.right - kNumberRoom;
    m_rcNextRow.top = 0;
    m_rcNextRow.bottom = m_nGap;
}

// Each row lies two gaps below the one before: with a gap of 10, the first row spans 20 to 30 and
// the second 40 to 50. The caller must store the result in m_rcNextRow, or the next row would land
// on the same place.
CRect CImageEffectConfigDlg::TakeRowRect()
{
    CRect row = m_rcNextRow;
    row.OffsetRect(0, 2 * m_nGap);
    return row;
}

// Returns the new row's id, or 0 when the list is full. Sliders and buttons are counted
// separately, so each list can hold kMaxRows.
int CImageEffectConfigDlg::AddSliderRow(const CString& name, int min, int max, void* value, int kind, void* reserved,
                                        PanelValueType storage)
{
    if (m_sliders.size() >= kMaxRows)
        return 0;
    if (kind != kRowFloat)
        kind = kRowInteger;
    // Kind and storage are made to agree, because reading, writing and painting look only at the
    // storage. A float row always scales by 100, so a range of 0 to 10 becomes 0 to 1000; any
    // other row that asks for kValueFloat gets the unscaled form.
    if (kind == kRowFloat) {
        storage = kValueFloat;
        min *= 100;
        max *= 100;
    } else if (storage == kValueFloat) {
        storage = kValueFloatWhole;
    }
    SliderRow row;
    row.label = name;
    row.value = value;
    row.storage = storage;
    row.kind = kind;
    // Kept as raw bits for RestoreDefaults, taken before the slider can change the value.
    row.initial = FirstWord(value, storage);
    row.reserved = reserved;
    const int id = m_nNextId;
    const CRect rect = TakeRowRect();
    // The control lives on the heap, so its address stays the same when the row is moved into the
    // vector or the vector grows; the window remains tied to that object.
    row.control = std::make_unique<CBitSlider>();
    CBitSlider& slider = *row.control;
    if (GetSafeHwnd() && slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_NOTICKS, rect, this, id)) {
        slider.SetNotifyId(id);
        slider.SetHoverCursor(LoadHandCursor());
        slider.SetThumbBitmap(m_pThumb.get());
        slider.SetChannelBitmaps(m_pChannel.get(), m_pChannelFilled.get());
        slider.SetMargin(3);
        slider.SetRange(min, max, FALSE);
        slider.SetLineSize(0);
        // The notice reaches the panel before the row is registered: ignored.
        slider.SetPosAndNotify(ReadValue(value, storage));
        slider.ShowWindow(SW_SHOW);
        slider.MoveWindow(&rect);
    }
    row.id = id;
    // The row is registered even when no window could be made, and it still uses up an id and a
    // place.
    m_sliders.push_back(std::move(row));
    m_rcNextRow = rect;
    ++m_nNextId;
    return id;
}

// Adds a row whose value is changed by a click. What value points to depends on the kind: a
// LOGFONTA for a font, a CString for a picture file, a CPanelPicturePicker for a picture picker,
// and a plain number for the rest. Returns the id, or 0 when the list is full.
int CImageEffectConfigDlg::AddButtonRow(const CString& name, void* value, int kind, PanelValueType storage)
{
    if (m_buttons.size() >= kMaxRows)
        return 0;
    // Button values are whole numbers, so float storage is replaced by a 32-bit integer.
    if (storage == kValueFloat || storage == kValueFloatWhole)
        storage = kValueInt32;
    ButtonRow row;
    row.label = name;
    row.value = value;
    row.kind = kind;
    // For these three kinds the pointer leads to an object, not a number, so no starting word is
    // taken and RestoreDefaults passes them over.
    const bool wordValue = kind != kRowFont && kind != kRowPictureFile && kind != kRowPicturePicker;
    row.storage = wordValue ? storage : kValueInt32;
    row.initial = wordValue ? FirstWord(value, row.storage) : 0;
    const int id = m_nNextId;
    const CRect rect = TakeRowRect();
    // Other kinds, and a panel without a window, get a row with no control.
    if (kind >= kRowYesNo && kind <= kRowPicturePicker && kind != 8 && kind != 9 && GetSafeHwnd()) {
        row.control = std::make_unique<CxSkinButton_VideoEditor>();
        CxSkinButton_VideoEditor& button = *row.control;
        button.SetTextColor(kButtonText);
        SetFills(button, kButtonFill);
        const int current = wordValue ? ReadValue(value, row.storage) : 0;
        CString caption;
        DWORD style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        switch (kind) {
        case kRowYesNo:
            style = WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX;
            caption = current == 1 ? "Yes" : "No";
            break;
        case kRowClick:
            style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
            caption = "Click";
            break;
        case kRowRotateClockwise:
            caption = AngleCaption(current, true);
            break;
        case kRowRotateAnticlockwise:
            caption = AngleCaption(current, false);
            break;
        case kRowColour:
            SetFills(button, static_cast<COLORREF>(current));
            break;
        case kRowAlignment:
            // The value comes from the caller's block, so one outside 0 to 8 shows the first name
            // instead of reading past the array.
            caption = kAlignmentNames[current >= 0 && current <= 8 ? current : 0];
            break;
        case kRowFont:
            if (value)
                caption = FaceName(*static_cast<const LOGFONTA*>(value));
            break;
        case kRowPictureFile:
            if (value)
                caption = *static_cast<const CString*>(value);
            break;
        default:
            break;
        }
        if (button.Create(caption, style, rect, this, id)) {
            // The tick can only be set once the window exists, so it follows Create.
            if (kind == kRowYesNo || kind == kRowClick)
                button.SetCheckState(current);
            if (kind == kRowPicturePicker && value) {
                button.SetIconImage(static_cast<CPanelPicturePicker*>(value)->CurrentPicture());
                button.m_nGlyph = XSKIN_GLYPH_DROP_TRIANGLE;
            }
            button.ShowWindow(SW_SHOW);
            button.MoveWindow(&rect);
        }
    }
    row.id = id;
    m_buttons.push_back(std::move(row));
    m_rcNextRow = rect;
    ++m_nNextId;
    return id;
}

int CImageEffectConfigDlg::AddChoiceRow(const CString&, const CStringArray&, int*, int)
{
    return 0;
}

// Drops the rows and with them the pointers into the caller's values; the values keep their last
// state. The windows are destroyed while their control objects still exist, before the lists are
// cleared. Ids go on counting, so a later row does not reuse an old one's.
void CImageEffectConfigDlg::ClearRows()
{
    for (SliderRow& row : m_sliders)
        if (row.control && row.control->GetSafeHwnd())
            row.control->DestroyWindow();
    for (ButtonRow& row : m_buttons)
        if (row.control && row.control->GetSafeHwnd())
            row.control->DestroyWindow();
    m_sliders.clear();
    m_buttons.clear();
    ResetNextRow();
    if (GetSafeHwnd())
        Invalidate();
}

// Stores the new position in the row with this id and then tells the parent, which therefore finds
// the value already changed. Returns 1 when a row took the notice and 0 for an unknown id, such as
// that of a slider still being added.
LRESULT CImageEffectConfigDlg::OnSliderMoved(WPARAM wParam, LPARAM lParam)
{
    for (SliderRow& row : m_sliders) {
        if (row.id != static_cast<int>(wParam))
            continue;
        WriteValue(row.value, row.storage, static_cast<int>(lParam));
        if (row.control && row.control->GetSafeHwnd()) {
            CRect slider, client;
            row.control->GetWindowRect(&slider);
            ScreenToClient(&slider);
            GetClientRect(&client);
            // The number is painted on the panel, not by the slider, so the strip from the
            // slider's right edge to the panel's edge has to be redrawn.
            CRect strip(slider.right, slider.top, client.right, slider.bottom);
            InvalidateRect(&strip, TRUE);
        }
        if (CWnd* parent = GetParent())
            parent->SendMessage(kMsgPanelChanged, kPanelSliderNotice, row.id);
        return 1;
    }
    return 0;
}

// The two fixed buttons are handled completely here. A click on a row's button changes its value
// first and then still goes on to the base class.
BOOL CImageEffectConfigDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (id == IDC_PANEL_DEFAULT) {
        RestoreDefaults();
        return TRUE;
    }
    if (id == IDC_PANEL_RETURN) {
        // The rows go before the parent is told, so by then the panel no longer points into the
        // values it was editing.
        ClearRows();
        if (CWnd* parent = GetParent())
            parent->SendMessage(kMsgPanelReturn, 0, 0);
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    for (ButtonRow& row : m_buttons)
        if (row.id == id && row.control) {
            ClickButtonRow(row);
            break;
        }
    return CDialog::OnCommand(wParam, lParam);
}

// Runs the action of a button row. The row must have a control, which OnCommand checks before the
// call.
void CImageEffectConfigDlg::ClickButtonRow(ButtonRow& row)
{
    CxSkinButton_VideoEditor& button = *row.control;
    CString caption;
    switch (row.kind) {
    case kRowYesNo:
    case kRowClick: {
        // Automatic check and radio buttons change their state before they report the click, so
        // this reads the new state. It is stored as 1 or 0.
        const int ticked = button.SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
        WriteValue(row.value, row.storage, ticked);
        if (row.kind == kRowYesNo)
            button.SetWindowText(ticked ? "Yes" : "No");
        break;
    }
    // Steps by 90 degrees and starts again at 0 past 359: 270 goes to 360 and so to 0, and 300
    // would reach 390 and also gives 0. A stored value that is already too large counts as 0, so
    // 400 becomes 90.
    case kRowRotateClockwise: {
        int value = ReadValue(row.value, row.storage);
        if (value > 359)
            value = 0;
        value += 90;
        if (value > 359)
            value = 0;
        WriteValue(row.value, row.storage, value);
        caption.Format("%d", value);
        button.SetWindowText(caption);
        break;
    }
    // The mirror image with negative angles: 0 goes to -90, and -270 reaches -360 and so returns
    // to 0.
    case kRowRotateAnticlockwise: {
        int value = ReadValue(row.value, row.storage);
        if (value < -359)
            value = 0;
        value -= 90;
        if (value < -359)
            value = 0;
        WriteValue(row.value, row.storage, value);
        caption.Format("%d", value);
        button.SetWindowText(caption);
        break;
    }
    case kRowColour: {
        CSelectColorDlg chooser(this);
        chooser.m_bShowBottomBand = FALSE;
        chooser.m_strCursorFile = m_strPickCursor;
        chooser.m_hHostWnd = GetParent() ? GetParent()->GetSafeHwnd() : nullptr;
        // The value, the button and the parent change only on OK. This message carries the
        // button's window handle, unlike the slider notice, which carries the row id.
        if (chooser.DoModal() == IDOK) {
            WriteValue(row.value, row.storage, static_cast<int>(chooser.m_clrResult));
            SetFills(button, chooser.m_clrResult);
            button.Redraw();
            if (CWnd* parent = GetParent())
                parent->SendMessage(kMsgPanelColourChanged, 0, reinterpret_cast<LPARAM>(button.GetSafeHwnd()));
        }
        break;
    }
    case kRowAlignment: {
        CRect place;
        button.GetWindowRect(&place);
        CSelectDirectionDlg chooser(this);
        // The chooser opens one pixel below the button, in screen coordinates, as a square of 100
        // pixels.
        chooser.m_rcPlace = CRect(place.left, place.bottom + 1, place.left + 100, place.bottom + 101);
        const int current = ReadValue(row.value, row.storage);
        chooser.m_nSelected = current;
        if (chooser.DoModal() == IDOK) {
            // The choice is limited to 0 to 8 before it is stored, as it also picks the caption.
            const int chosen = chooser.m_nSelected >= 0 && chooser.m_nSelected <= 8 ? chooser.m_nSelected : 0;
            WriteValue(row.value, row.storage, chosen);
            button.SetWindowText(kAlignmentNames[chosen]);
        }
        break;
    }
    case kRowFont: {
        // The dialog starts from the caller's font and on OK writes the chosen one back into the
        // same structure.
        auto* font = static_cast<LOGFONTA*>(row.value);
        if (!font)
            break;
        CFontDialog dialog(font, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
        if (dialog.DoModal() == IDOK)
            dialog.GetCurrentFont(font);
        button.SetWindowText(FaceName(*font));
        break;
    }
    case kRowPictureFile: {
        char path[260] = {};
        // An empty path counts as no choice, so the stored path and the caption stay as they were.
        if (ShowOpenFileDialog(GetSafeHwnd(), "Bmp(*.Bmp)", path, sizeof path, FALSE) && path[0]) {
            if (row.value)
                *static_cast<CString*>(row.value) = path;
            button.SetWindowText(path);
        }
        break;
    }
    case kRowPicturePicker: {
        auto* picker = static_cast<CPanelPicturePicker*>(row.value);
        // The picker object keeps the choice itself. OnChosen is called only after OK, once the
        // button already shows the new picture.
        if (picker && picker->RunPicker(this) == IDOK) {
            button.SetIconImage(picker->CurrentPicture());
            button.Redraw();
            picker->OnChosen();
        }
        break;
    }
    default:
        break;
    }
}

// Puts back the values the rows had when they were added, not fixed factory settings. Rows whose
// value is a font, a file path or a picker object keep their current state.
void CImageEffectConfigDlg::RestoreDefaults()
{
    for (size_t i = 0; i < m_sliders.size(); ++i) {
        SliderRow& row = m_sliders[i];
        int initial = 0;
        uint32_t word = row.initial;
        // The byte is taken from the word by value, not through its address, so the result does
        // not depend on the machine's byte order.
        if (row.storage == kValueUInt8)
            initial = static_cast<int>(word & 0xFF);
        else
            initial = ReadValue(&word, row.storage);
        if (row.control && row.control->GetSafeHwnd())
            row.control->SetPosAndNotify(initial);
        // Moving the slider stores a value rounded to its steps, so the remembered bits are
        // written afterwards: a starting 0.123 puts the slider at 12, which stands for 0.12, and
        // this line brings back 0.123. The order must stay this way round.
        WriteWord(m_sliders[i].value, m_sliders[i].storage, m_sliders[i].initial);
    }
    for (ButtonRow& row : m_buttons) {
        if (row.kind == kRowFont || row.kind == kRowPictureFile || row.kind == kRowPicturePicker)
            continue;
        if (row.control && row.control->GetSafeHwnd())
            row.control->SetCheckState(static_cast<int>(row.initial));
        WriteWord(row.value, row.storage, row.initial);
    }
    // One closing notice, sent when all the values are back. It has 0 in place of a row id because
    // it concerns no single row.
    if (CWnd* parent = GetParent())
        parent->SendMessage(kMsgPanelChanged, kPanelSliderNotice, 0);
}

// Keeps both buttons 15 pixels above the panel's lower edge. Only their vertical place changes;
// height, width and horizontal place stay. Without a return button nothing is moved.
void CImageEffectConfigDlg::PlaceButtons()
{
    CWnd* back = GetDlgItem(IDC_PANEL_RETURN);
    if (!back)
        return;
    CRect client;
    GetClientRect(&client);
    for (int id : {IDC_PANEL_DEFAULT, IDC_PANEL_RETURN}) {
        CWnd* button = GetDlgItem(id);
        if (!button)
            continue;
        CRect rect;
        button->GetWindowRect(&rect);
        ScreenToClient(&rect);
        const int height = rect.Height();
        rect.bottom = client.bottom - 15;
        rect.top = rect.bottom - height;
        button->MoveWindow(&rect);
    }
}

void CImageEffectConfigDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // Rows added from now on span the new width.
    TakeWorkRect();
    // Only left and right are renewed. Top and bottom hold the place of the last row, and
    // resetting them would put the next row over existing ones.
    m_rcNextRow.left = m_rcWork.left + m_nLabelWidth + 5;
    m_rcNextRow.right = m_rcWork.right - kNumberRoom;
    PlaceButtons();
}

// Reports the background as erased without drawing, since OnPaint fills the whole client area;
// erasing first would only cause flicker.
BOOL CImageEffectConfigDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CImageEffectConfigDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    {
        // The rows' labels and values read on the panel: where the text
        // colour would not, the panel takes a shade of its colour that does.
        const COLORREF ground = textcheck::ReadableGround(m_clrBackground.ToCOLORREF(), m_clrText);
        // The GDI+ object ends with this block, so its drawing is finished before plain GDI writes
        // text to the same device context.
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        Gdiplus::SolidBrush brush(
            Gdiplus::Color(m_clrBackground.GetA(), GetRValue(ground), GetGValue(ground), GetBValue(ground)));
        graphics.FillRectangle(&brush, client.left, client.top, client.Width(), client.Height());
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_clrText);
    CFont* oldFont = dc.SelectObject(GetFont());
    TEXTMETRIC metric{};
    dc.GetTextMetrics(&metric);
    for (const SliderRow& row : m_sliders) {
        if (!row.control || !row.control->GetSafeHwnd())
            break;
        CRect slider;
        row.control->GetWindowRect(&slider);
        ScreenToClient(&slider);
        // Labels are drawn at their control's current height and end at the label column's right
        // edge, so the colons line up.
        CRect label(m_nMargin, slider.top, m_nMargin + m_nLabelWidth, slider.bottom);
        dc.DrawText(row.label + ":", &label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        CString text;
        // Shows the real value, not the slider position: a slider at 250 reads "2.50". Other
        // storages are shown as whole numbers.
        if (row.storage == kValueFloat) {
            float f = 0;
            std::memcpy(&f, row.value, sizeof f);
            text.Format("%.2f", static_cast<double>(f));
        } else {
            text.Format("%d", ReadValue(row.value, row.storage));
        }
        // Digits run wider than the font's average character: the room
        // holds the value's own width at least.
        const int average = text.GetLength() * static_cast<int>(metric.tmAveCharWidth);
        // With an average width of 6, "100" would get 18 pixels; if it measures 21, the box
        // becomes 21 + 2 = 23 wide and no digit is cut off.
        const int width = std::max(average, static_cast<int>(dc.GetTextExtent(text).cx)) + 2;
        CRect number(slider.right + 2, slider.top, slider.right + 2 + width, slider.bottom);
        dc.DrawText(text, &number, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    for (const ButtonRow& row : m_buttons) {
        if (!row.control || !row.control->GetSafeHwnd())
            break;
        CRect button;
        row.control->GetWindowRect(&button);
        ScreenToClient(&button);
        CRect label(m_nMargin, button.top, m_nMargin + m_nLabelWidth, button.bottom);
        dc.DrawText(row.label + ":", &label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    // The panel's font is not owned by the device context, so the former font is selected again
    // before the context is released.
    dc.SelectObject(oldFont);
}
