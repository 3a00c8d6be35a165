// The cursor settings dialog: its controls, the cursor preview and the
// values to and from a cursor decoration.
#include "Vidmeld/Panels/CursorSettingDlg.h"

#include "ReUse/FileDialogs.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include "Platform/Gdi/DibSection.h"
#include "Platform/Kernel/WinMath.h"
#include "Platform/Window/Cursors.h"
#include "Platform/Window/ResourceLoaders.h"

#include <algorithm>
#include <memory>

namespace {

// The position in this table is the shape number kept in the record, so the order must not change.
// Entry 0 means no shape; OnPaint passes the others to DrawShape less one. LoadFrom clamps to 23,
// the last entry, and has to follow if entries are added.
const char* const kShapes[] = {"无",       "正方形",     "圆角正方形", "长方形",   "圆角长方形", "向左三角形",
                               "向右三角形", "向上三角形", "向下三角形", "八边形",   "菱形",       "五边形",
                               "六边形",   "圆",         "椭圆",       "环",       "星形",       "十字形",
                               "向左箭头", "向右箭头",   "向上箭头",   "向下箭头", "左上箭头",   "花形"};
// The record stores the index, 0 to 2, so these entries must keep their order as well.
const char* const kCursorTransparencies[] = {"不透明", "半透明", "全透明"};

constexpr int kShapeCombos[] = {IDC_CURSORSET_DECOSHAPE, IDC_CURSORSET_LEFTSHAPE, IDC_CURSORSET_RIGHTSHAPE};

// A 32-bit bitmap of the pixels, each blended over the ground colour.
BitmapPtr BitmapOver(int width, int height, const std::vector<DWORD>& argb, COLORREF ground)
{
    // Rows run from the top down, so element i of the input is pixel i of the bitmap. The caller
    // must pass exactly width times height pixels, because the loop below follows the input's
    // size.
    const BITMAPINFO info = TopDownDibInfo32(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    auto* out = static_cast<DWORD*>(bits);
    // Blue comes first, matching the lowest byte of a 32-bit pixel, so that index k picks the same
    // channel in the ground and in the pixel.
    const DWORD g[] = {GetBValue(ground), GetGValue(ground), GetRValue(ground)};
    for (size_t i = 0; i < argb.size(); ++i) {
        const DWORD p = argb[i], a = p >> 24;
        DWORD c = 0xFF000000;
        for (int k = 0; k < 3; ++k) {
            const DWORD channel = (p >> (8 * k)) & 0xFF;
            // Weighted mean by alpha: a channel of 200 with alpha 128 over 255 gives (200 * 128 +
            // 255 * 127) / 255 = 227. The result's own alpha stays at 255.
            c |= ((channel * a + g[k] * (255 - a)) / 255) << (8 * k);
        }
        out[i] = c;
    }
    // The deleter frees the bitmap when its last holder lets go, so the preview and a decoration
    // can share one.
    return BitmapPtr(bitmap, [](HBITMAP b) { DeleteObject(b); });
}

// The picture of a file on white.
BitmapPtr PictureOnWhite(const CString& path)
{
    std::unique_ptr<Gdiplus::Image> image(LoadImageFile(path));
    // An unreadable or empty image ends here, before a canvas of size zero could be made.
    if (!image || image->GetWidth() == 0 || image->GetHeight() == 0)
        return nullptr;
    const int width = static_cast<int>(image->GetWidth()), height = static_cast<int>(image->GetHeight());
    Gdiplus::Bitmap canvas(width, height, PixelFormat32bppARGB);
    {
        // The inner block ends the Graphics object before the pixels are read, so that all drawing
        // has reached the canvas.
        Gdiplus::Graphics graphics(&canvas);
        graphics.Clear(Gdiplus::Color(255, 255, 255, 255));
        // Width and height are given explicitly; without them GDI+ would scale the image by its
        // stored resolution.
        graphics.DrawImage(image.get(), 0, 0, width, height);
    }
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Gdiplus::Color c;
            canvas.GetPixel(x, y, &c);
            pixels[static_cast<size_t>(y) * width + x] = c.GetValue();
        }
    return BitmapOver(width, height, pixels, RGB(255, 255, 255));
}

// The side of the square from a cursor's top left corner (where pointers
// keep their hotspot) that holds every drawn pixel: the part of the cursor
// a user sees, without the clear margin of its canvas.
int DrawnSide(const CursorPicture& picture)
{
    // On a 32 by 32 canvas whose drawn pixels reach x = 11 and y = 18, the side is 19. A pixel
    // counts as drawn when its alpha is above 0.
    int side = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.argb[static_cast<size_t>(y) * picture.width + x] >> 24)
                side = std::max({side, x + 1, y + 1});
    // A wholly clear cursor has no drawn part, so the larger canvas dimension is used and the side
    // does not become 0 for a canvas that has a size.
    return side > 0 ? side : std::max(picture.width, picture.height);
}

// The drawn part of a cursor or icon, over black.
BitmapPtr CursorBitmap(HCURSOR cursor)
{
    auto picture = GetCursorPicture(cursor);
    if (!picture || picture->width <= 0 || picture->height <= 0)
        return nullptr;
    const int side = DrawnSide(*picture);
    // The square can be larger than the canvas in one direction: a 32 by 16 cursor drawn out to x
    // = 30 needs a side of 31. Pixels outside the canvas stay clear and turn black in the blend,
    // and the loop bounds keep reads inside the picture.
    std::vector<DWORD> square(static_cast<size_t>(side) * side, 0);
    for (int y = 0; y < std::min(side, picture->height); ++y)
        for (int x = 0; x < std::min(side, picture->width); ++x)
            square[static_cast<size_t>(y) * side + x] = picture->argb[static_cast<size_t>(y) * picture->width + x];
    return BitmapOver(side, side, square, RGB(0, 0, 0));
}

} // namespace

// The shape combos send both notifications to the same handler, so one choice can run it twice.
// These handlers must therefore be harmless to repeat.
BEGIN_MESSAGE_MAP(CCursorSettingDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_CURSORSET_SHOW, OnShowCursorToggled)
    ON_BN_CLICKED(IDC_CURSORSET_SELECTED, OnCursorSource)
    ON_BN_CLICKED(IDC_CURSORSET_IMPORTED, OnCursorSource)
    ON_BN_CLICKED(IDC_CURSORSET_BROWSE, OnImportCursor)
    ON_BN_CLICKED(IDC_CURSORSET_DECOCOLOUR, UpdateDecoration)
    ON_CONTROL(CBN_SELENDOK, IDC_CURSORSET_LIST, SelectListCursor)
    ON_CONTROL(CBN_SELENDOK, IDC_CURSORSET_DECOSHAPE, UpdateDecoration)
    ON_CONTROL(CBN_SELENDOK, IDC_CURSORSET_TRANSPARENCY, UpdateDecoration)
    ON_CONTROL(CBN_SELENDOK, IDC_CURSORSET_LEFTSHAPE, UpdateLeftClick)
    ON_CONTROL(CBN_SELENDOK, IDC_CURSORSET_RIGHTSHAPE, UpdateRightClick)
    ON_CONTROL(CBN_SELCHANGE, IDC_CURSORSET_DECOSHAPE, UpdateDecoration)
    ON_CONTROL(CBN_SELCHANGE, IDC_CURSORSET_LEFTSHAPE, UpdateLeftClick)
    ON_CONTROL(CBN_SELCHANGE, IDC_CURSORSET_RIGHTSHAPE, UpdateRightClick)
    ON_WM_HSCROLL()
    ON_MESSAGE(WM_COLOURPICKER_PICKED, OnColourChosen)
END_MESSAGE_MAP()

CCursorSettingDlg::CCursorSettingDlg(CWnd* parent) : CBaseSkinDlg(IDD_CURSORSETTING, parent) {}

CCursorSettingDlg::~CCursorSettingDlg() { ReleasePreview(); }

void CCursorSettingDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_CURSORSET_DECOCOLOUR, m_btnDecorationColour);
    DDX_Control(dx, IDC_CURSORSET_LEFTCOLOUR, m_btnLeftColour);
    DDX_Control(dx, IDC_CURSORSET_RIGHTCOLOUR, m_btnRightColour);
    DDX_Check(dx, IDC_CURSORSET_SHOW, m_values.showCursor);
    DDX_CBIndex(dx, IDC_CURSORSET_LIST, m_nCursorIndex);
    DDX_CBIndex(dx, IDC_CURSORSET_DECOSHAPE, m_values.decorationShape);
    DDX_CBIndex(dx, IDC_CURSORSET_LEFTSHAPE, m_values.leftShape);
    DDX_CBIndex(dx, IDC_CURSORSET_RIGHTSHAPE, m_values.rightShape);
    DDX_CBIndex(dx, IDC_CURSORSET_TRANSPARENCY, m_values.transparency);
    // The sliders are exchanged by message in both directions. The colours are not exchanged here:
    // OnInitDialog sets them on the pickers and TakeValues reads them back.
    struct Slider {
        int id;
        int* value;
    } sliders[] = {{IDC_CURSORSET_CURSORSIZE, &m_values.cursorSize},
                   {IDC_CURSORSET_DECOSIZE, &m_values.decorationSize},
                   {IDC_CURSORSET_LEFTSIZE, &m_values.leftSize},
                   {IDC_CURSORSET_RIGHTSIZE, &m_values.rightSize}};
    for (const Slider& s : sliders) {
        if (dx->m_bSaveAndValidate)
            *s.value = static_cast<int>(SendDlgItemMessage(s.id, TBM_GETPOS));
        else
            SendDlgItemMessage(s.id, TBM_SETPOS, TRUE, *s.value);
    }
}

CString CCursorSettingDlg::CursorFolder() const
{
    CQorEditorApp* app = QorApp();
    return (app ? app->m_strProgramFolder : CString()) + "\\Datas\\Cursors\\Images";
}

BOOL CCursorSettingDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_CURSORSET_TITLE);
    // The combos are filled before the base OnInitDialog, whose exchange selects entries by index.
    // All three shape combos get the same table, so one numbering serves them all.
    for (int id : kShapeCombos)
        for (const char* shape : kShapes)
            SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shape));
    for (const char* item : kCursorTransparencies)
        SendDlgItemMessage(IDC_CURSORSET_TRANSPARENCY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // The ranges also have to be set before the exchange, because a trackbar clamps its position
    // to its range. With the default range of 0 to 100, a cursor size of 150 would end up as 100.
    // LoadFrom clamps to the same limits.
    SendDlgItemMessage(IDC_CURSORSET_CURSORSIZE, TBM_SETRANGE, FALSE, MAKELPARAM(1, 180));
    for (int id : {IDC_CURSORSET_DECOSIZE, IDC_CURSORSET_LEFTSIZE, IDC_CURSORSET_RIGHTSIZE})
        SendDlgItemMessage(id, TBM_SETRANGE, FALSE, MAKELPARAM(1, 32));
    // Combo row i must be file i, since SelectListCursor uses the combo's index in this array. The
    // array is emptied first so that no earlier names shift that match.
    m_cursorFiles.RemoveAll();
    ListFiles(CursorFolder(), "*.*", m_cursorFiles);
    for (INT_PTR i = 0; i < m_cursorFiles.GetSize(); ++i)
        SendDlgItemMessage(IDC_CURSORSET_LIST, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(GetFileTitleOfPath(CursorFolder() + "\\" + m_cursorFiles[i]).GetString()));
    // An index outside the list falls back to the first file, or to -1 when the folder gave no
    // files.
    if (m_nCursorIndex < 0 || m_nCursorIndex >= m_cursorFiles.GetSize())
        m_nCursorIndex = m_cursorFiles.IsEmpty() ? -1 : 0;
    CBaseSkinDlg::OnInitDialog();
    // The colour buttons are attached to their controls during the base call, so their colours are
    // set after it.
    m_btnDecorationColour.SetColor(m_values.decorationColour);
    m_btnLeftColour.SetColor(m_values.leftColour);
    m_btnRightColour.SetColor(m_values.rightColour);
    CheckRadioButton(IDC_CURSORSET_SELECTED, IDC_CURSORSET_IMPORTED, IDC_CURSORSET_SELECTED);
    // A path set before the dialog opened takes precedence over the list's entry.
    if (m_strCursorPath.IsEmpty() && m_nCursorIndex >= 0)
        m_strCursorPath = CursorFolder() + "\\" + m_cursorFiles[m_nCursorIndex];
    if (!m_strCursorPath.IsEmpty())
        LoadPreviewCursor(m_strCursorPath);
    // Runs last because it reads the check box and the source buttons, which have their starting
    // state only now.
    OnShowCursorToggled();
    return TRUE;
}

// The handles are set to null after they are destroyed, so a second call, such as the
// destructor's, does nothing. Resetting the picture only drops this dialog's share; a bitmap
// handed to a decoration by StoreInto lives on.
void CCursorSettingDlg::ReleasePreview()
{
    if (m_hCursor)
        DestroyCursor(m_hCursor);
    if (m_hIcon)
        DestroyIcon(m_hIcon);
    m_hCursor = nullptr;
    m_hIcon = nullptr;
    m_picture.reset();
}

void CCursorSettingDlg::LoadPreviewCursor(const CString& path)
{
    // At most one of cursor, icon and picture is held at a time, which OnPaint and StoreInto rely
    // on. The path may be m_strCursorPath itself, as in OnInitDialog; the release does not touch
    // it.
    ReleasePreview();
    m_strCursorPath = path;
    // The last three characters choose the loader in any letter case, and whatever is not a cursor
    // or icon is tried as a picture.
    CString ext = path.Right(3);
    ext.MakeLower();
    if (ext == "cur" || ext == "ani")
        m_hCursor = LoadCursorFromFileA(path);
    else if (ext == "ico")
        m_hIcon = static_cast<HICON>(LoadImageA(nullptr, path, IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    else
        m_picture = PictureOnWhite(path);
    // Cleared before measuring, so that after a failed load the drawn side is 0 and OnPaint draws
    // no cursor. Pictures need no drawn side, as they are scaled by their whole width.
    m_szCursorCanvas = CSize(0, 0);
    m_nCursorDrawnSide = 0;
    if (HICON shown = m_hCursor ? m_hCursor : m_hIcon)
        if (auto picture = GetCursorPicture(shown); picture && picture->width > 0 && picture->height > 0) {
            m_szCursorCanvas = CSize(picture->width, picture->height);
            m_nCursorDrawnSide = DrawnSide(*picture);
        }
    // Without a window there is nothing to repaint, and the preview is simply kept for later.
    if (GetSafeHwnd())
        InvalidateRect(&m_rcCursorArea, FALSE);
}

void CCursorSettingDlg::LoadFrom(const CursorEffectItem& item)
{
    // Only widths are read, because the dialog has one size per item. A width of 0 or less leaves
    // the dialog's present value, while a cursor width of 200 becomes 180. Shapes and transparency
    // are clamped to entries their combos have.
    const CursorEffectRecord& r = item.record;
    if (r.CursorWidth() > 0)
        m_values.cursorSize = std::clamp(r.CursorWidth(), 1, 180);
    m_values.decorationShape = std::clamp(r.DecorationShape(), 0, 23);
    m_values.decorationColour = r.DecorationColour();
    if (r.DecorationWidth() > 0)
        m_values.decorationSize = std::clamp(r.DecorationWidth(), 1, 32);
    m_values.transparency = std::clamp(r.Transparency(), 0, 2);
    m_values.leftShape = std::clamp(r.LeftClickShape(), 0, 23);
    m_values.leftColour = r.LeftClickColour();
    if (r.LeftClickWidth() > 0)
        m_values.leftSize = std::clamp(r.LeftClickWidth(), 1, 32);
    m_values.rightShape = std::clamp(r.RightClickShape(), 0, 23);
    m_values.rightColour = r.RightClickColour();
    if (r.RightClickWidth() > 0)
        m_values.rightSize = std::clamp(r.RightClickWidth(), 1, 32);
}

void CCursorSettingDlg::StoreInto(CursorEffectItem& item) const
{
    CursorEffectRecord& r = item.record;
    // Each size goes out as both width and height, so a record that was not square becomes square
    // here. The start time is not written.
    r.SetCursorWidth(m_values.cursorSize);
    r.SetCursorHeight(m_values.cursorSize);
    r.SetDecorationShape(m_values.decorationShape);
    r.SetDecorationColour(m_values.decorationColour);
    r.SetDecorationWidth(m_values.decorationSize);
    r.SetDecorationHeight(m_values.decorationSize);
    r.SetTransparency(m_values.transparency);
    r.SetLeftClickShape(m_values.leftShape);
    r.SetLeftClickColour(m_values.leftColour);
    r.SetLeftClickWidth(m_values.leftSize);
    r.SetLeftClickHeight(m_values.leftSize);
    r.SetRightClickShape(m_values.rightShape);
    r.SetRightClickColour(m_values.rightColour);
    r.SetRightClickWidth(m_values.rightSize);
    r.SetRightClickHeight(m_values.rightSize);
    // A picture file's bitmap is shared with the preview, while a cursor or icon is rendered anew
    // from its handle. This works after the dialog has closed, because the handles last until the
    // destructor.
    BitmapPtr bitmap = m_picture;
    if (m_hCursor)
        bitmap = CursorBitmap(m_hCursor);
    else if (m_hIcon)
        bitmap = CursorBitmap(m_hIcon);
    if (bitmap) {
        // A new object replaces the old one instead of changing it, so other holders of the
        // earlier picture are not affected.
        item.picture = std::make_shared<DecorationCursorPicture>();
        item.picture->bitmap = bitmap;
    } else {
        // With nothing loaded in the preview, the decoration loses the picture it had.
        item.picture.reset();
    }
}

void CCursorSettingDlg::TakeValues()
{
    // The exchange comes first, because the tests below need the shapes as they are chosen now.
    UpdateData(TRUE);
    // A colour counts only while its shape is drawn.
    if (m_values.decorationShape != 0)
        m_values.decorationColour = m_btnDecorationColour.GetColor();
    if (m_values.leftShape != 0)
        m_values.leftColour = m_btnLeftColour.GetColor();
    if (m_values.rightShape != 0)
        m_values.rightColour = m_btnRightColour.GetColor();
}

void CCursorSettingDlg::OnShowCursorToggled()
{
    // A checked box disables every other control except OK, Cancel and the caption buttons, so the
    // user can still clear the box or leave.
    const BOOL others = IsDlgButtonChecked(IDC_CURSORSET_SHOW) ? FALSE : TRUE;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        const int id = child->GetDlgCtrlID();
        if (id != IDC_CURSORSET_SHOW && id != IDOK && id != IDCANCEL && id != kCaptionCloseId &&
            id != kCaptionMinimizeId && id != kCaptionHelpId)
            child->EnableWindow(others);
    }
    // The loop has just enabled everything, so the file list and the browse button are set again:
    // the list works for a listed cursor, the button for an imported one.
    if (others) {
        const bool imported = IsDlgButtonChecked(IDC_CURSORSET_IMPORTED) != 0;
        GetDlgItem(IDC_CURSORSET_LIST)->EnableWindow(!imported);
        GetDlgItem(IDC_CURSORSET_BROWSE)->EnableWindow(imported);
    }
}

void CCursorSettingDlg::OnCursorSource()
{
    // The old preview goes first, so that choosing the imported source before any file was picked
    // shows an empty area. The repaint at the end covers that case, where nothing is loaded.
    ReleasePreview();
    const bool imported = IsDlgButtonChecked(IDC_CURSORSET_IMPORTED) != 0;
    GetDlgItem(IDC_CURSORSET_LIST)->EnableWindow(!imported);
    GetDlgItem(IDC_CURSORSET_BROWSE)->EnableWindow(imported);
    if (!imported)
        SelectListCursor();
    else if (!m_strImportedPath.IsEmpty())
        LoadPreviewCursor(m_strImportedPath);
    InvalidateRect(&m_rcCursorArea, FALSE);
}

void CCursorSettingDlg::SelectListCursor()
{
    // The exchange brings the combo's new choice into m_nCursorIndex, which the next test reads.
    // An index of -1 leaves the preview as it is.
    TakeValues();
    if (m_nCursorIndex >= 0 && m_nCursorIndex < m_cursorFiles.GetSize())
        LoadPreviewCursor(CursorFolder() + "\\" + m_cursorFiles[m_nCursorIndex]);
}

void CCursorSettingDlg::OnImportCursor()
{
    // The filter is a list of null-separated pairs, and the literal's own terminator supplies the
    // second null that ends it. When the user cancels, the present cursor stays.
    char path[MAX_PATH] = "";
    if (!ShowOpenFileDialog(GetSafeHwnd(), "Cur(*.cur;*.ani;*.ico;*.png)\0*.cur;*.ani;*.ico;*.png\0", path, sizeof path,
                            FALSE))
        return;
    // Kept apart from the shown path, so that OnCursorSource can bring the imported cursor back
    // after a listed one was shown.
    m_strImportedPath = path;
    LoadPreviewCursor(m_strImportedPath);
}

void CCursorSettingDlg::UpdateDecoration()
{
    // The values are taken first because the size passed on must be the slider's new one.
    TakeValues();
    RepaintShape(IDC_CURSORSET_DECOSHAPE, m_values.decorationSize);
}

void CCursorSettingDlg::UpdateLeftClick()
{
    TakeValues();
    RepaintShape(IDC_CURSORSET_LEFTSHAPE, m_values.leftSize);
}

void CCursorSettingDlg::UpdateRightClick()
{
    TakeValues();
    RepaintShape(IDC_CURSORSET_RIGHTSHAPE, m_values.rightSize);
}

void CCursorSettingDlg::RepaintShape(int comboId, int size)
{
    // The shape grows from the square's top left corner and may reach
    // beyond the square.
    CRect area = ShapeSquare(comboId);
    area.right = std::max<int>(area.right, area.left + size);
    area.bottom = std::max<int>(area.bottom, area.top + size);
    // No erase is asked for, since OnPaint fills the square with white before it draws the shape.
    InvalidateRect(&area, FALSE);
}

void CCursorSettingDlg::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    // The cursor size slider has no case of its own and ends in the default, as does a message
    // without a bar, which counts as id 0. Both repaint the cursor area instead of a shape.
    switch (bar ? bar->GetDlgCtrlID() : 0) {
    case IDC_CURSORSET_DECOSIZE: UpdateDecoration(); break;
    case IDC_CURSORSET_LEFTSIZE: UpdateLeftClick(); break;
    case IDC_CURSORSET_RIGHTSIZE: UpdateRightClick(); break;
    default:
        TakeValues();
        InvalidateRect(&m_rcCursorArea, FALSE);
        break;
    }
}

LRESULT CCursorSettingDlg::OnColourChosen(WPARAM, LPARAM lParam)
{
    // The low part of lParam is taken as the id of the colour button, which tells which shape to
    // repaint.
    switch (static_cast<int>(lParam)) {
    case IDC_CURSORSET_DECOCOLOUR: UpdateDecoration(); break;
    case IDC_CURSORSET_LEFTCOLOUR: UpdateLeftClick(); break;
    case IDC_CURSORSET_RIGHTCOLOUR: UpdateRightClick(); break;
    default: break;
    }
    return 0;
}

// The square is worked out from the combo's present position, so it follows the layout. A combo
// with its right edge at 200 and top at 100 gives 208, 92 to 240, 124, which is 32 by 32. The
// combo must exist.
CRect CCursorSettingDlg::ShapeSquare(int comboId) const
{
    CRect combo;
    GetDlgItem(comboId)->GetWindowRect(&combo);
    ScreenToClient(&combo);
    return CRect(combo.right + 8, combo.top - 8, combo.right + 40, combo.top + 24);
}

void CCursorSettingDlg::OnPaint()
{
    CPaintDC paint(this);
    CDC* dc = &paint;
    // The skin goes down first because the preview and the shapes are painted over it.
    CBaseSkinDlg::DrawSkin(dc);
    dc->FillSolidRect(&m_rcCursorArea, RGB(255, 255, 255));
    // The whole canvas is enlarged until its drawn side matches this size: for a canvas of 32, a
    // drawn side of 19 and a size of 48, it is drawn at 32 * 48 / 19, rounded to 81.
    const int size = m_values.cursorSize;
    // The drawn part of a cursor or icon fills the cursor size; its clear
    // margin lies beyond.
    if (HICON shown = m_hCursor ? m_hCursor : m_hIcon; shown && m_nCursorDrawnSide > 0)
        DrawIconEx(dc->GetSafeHdc(), m_rcCursorArea.left, m_rcCursorArea.top, shown,
                   MulDiv(m_szCursorCanvas.cx, size, m_nCursorDrawnSide),
                   MulDiv(m_szCursorCanvas.cy, size, m_nCursorDrawnSide), 0, nullptr, DI_NORMAL);
    if (m_picture) {
        CDC memory;
        memory.CreateCompatibleDC(dc);
        // The former bitmap is selected back after the copy, since a bitmap can be in only one
        // device context at a time and should not be deleted while selected.
        HGDIOBJ old = ::SelectObject(memory.GetSafeHdc(), m_picture.get());
        BITMAP info{};
        ::GetObject(m_picture.get(), sizeof info, &info);
        // The height follows the picture's proportions: 64 by 32 at size 48 is drawn 48 by 24. The
        // lower bound of 1 prevents a division by zero when the bitmap's data could not be read.
        dc->StretchBlt(m_rcCursorArea.left, m_rcCursorArea.top, size, size * info.bmHeight / std::max(1L, static_cast<long>(info.bmWidth)),
                       &memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        ::SelectObject(memory.GetSafeHdc(), old);
    }
    const struct {
        int combo, shape, size;
        COLORREF colour;
    } shapes[] = {{IDC_CURSORSET_DECOSHAPE, m_values.decorationShape, m_values.decorationSize, m_values.decorationColour},
                  {IDC_CURSORSET_LEFTSHAPE, m_values.leftShape, m_values.leftSize, m_values.leftColour},
                  {IDC_CURSORSET_RIGHTSHAPE, m_values.rightShape, m_values.rightSize, m_values.rightColour}};
    for (const auto& s : shapes) {
        const CRect square = ShapeSquare(s.combo);
        // The square is cleared even for shape 0, which wipes the shape drawn there before.
        dc->FillSolidRect(&square, RGB(255, 255, 255));
        if (s.shape == 0)
            continue;
        CRect box(square.left, square.top, square.left + s.size, square.top + s.size);
        // The table's entry 0 is no shape, so DrawShape's numbering starts one lower: entry 1 is
        // drawn as 0.
        DrawShape(dc, s.colour, s.colour, s.shape - 1, &box);
    }
}

void CCursorSettingDlg::OnOK()
{
    // The caller runs StoreInto after DoModal has returned, when the controls are gone, so their
    // last values must be taken now.
    TakeValues();
    EndDialog(IDOK);
}

// The update handlers may already have changed m_values, but the record is untouched as long as
// the caller stores only after OK.
void CCursorSettingDlg::OnCancel() { EndDialog(IDCANCEL); }
