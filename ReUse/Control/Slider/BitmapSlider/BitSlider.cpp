/*
 * Gives a trackbar its own look: painting fills the background and channel with GDI+ and places a
 * child window where the trackbar has its thumb. The thumb can be set only once the slider's
 * window exists, and until then DrawSlider draws nothing. The thumb window forwards its mouse
 * messages here, so the trackbar still does the dragging. Mouse and keyboard handlers report
 * through ReportPosition, which tells the parent, updates the buddy text and repaints.
 */
#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"

#include <cstdio>

using namespace Gdiplus;

BEGIN_MESSAGE_MAP(CBitSlider, CSliderCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CBitSlider::~CBitSlider()
{
    DeleteOwnedChannelItems();
}

void CBitSlider::DeleteOwnedChannelItems()
{
    // Clearing the pointers and the flag together makes a repeated call harmless, such as the
    // destructor's after a pair was replaced. Items passed in by a caller are left alone.
    if (m_bOwnsChannelItems) {
        delete m_pChannelItem1;
        delete m_pChannelItem2;
        m_pChannelItem1 = m_pChannelItem2 = nullptr;
        m_bOwnsChannelItems = 0;
    }
}

void CBitSlider::SetThumbBitmap(CBitItem* item)
{
    // CanTakeThumb demands a slider window and no thumb window yet, so after one thumb was created
    // later calls are ignored.
    if (!item || !CanTakeThumb())
        return;
    if (!m_wndThumb.Create(WS_CHILD | WS_VISIBLE, this, 0))
        return;
    m_wndThumb.SetBitItem(item);
    FinishThumbSetup();
}

void CBitSlider::SetThumbBitmapId(UINT resourceId, int frameWidth, int frameHeight)
{
    if (resourceId == 0 || !CanTakeThumb())
        return;
    if (!m_wndThumb.Create(WS_CHILD | WS_VISIBLE, this, 0))
        return;
    m_wndThumb.SetBitmap(resourceId, frameWidth, frameHeight);
    FinishThumbSetup();
}

void CBitSlider::FinishThumbSetup()
{
    m_wndThumb.SetForwardMouse(TRUE);
    m_wndThumb.SetHoverCursor(m_hCursor);
    if (m_tooltip.Create(this)) {
        // LPSTR_TEXTCALLBACK makes the tooltip ask for its text when it needs it. The thumb is
        // registered as a second tool because it is a window of its own lying over the slider.
        m_tooltip.AddTool(this, LPSTR_TEXTCALLBACK);
        m_tooltip.AddTool(&m_wndThumb, LPSTR_TEXTCALLBACK);
        m_tooltip.SetDelayTime(100);
    }
    UpdateBuddyText();
    Invalidate();
}

void CBitSlider::SetChannelBitmaps(CBitItem* first, CBitItem* second)
{
    if (!GetSafeHwnd() || !first || !second)
        return;
    // Frees a pair made from resource ids before the pointers are overwritten. The flag is 0
    // afterwards, so the caller's items are not deleted by the slider.
    DeleteOwnedChannelItems();
    m_pChannelItem1 = first;
    m_pChannelItem2 = second;
}

void CBitSlider::SetChannelBitmapIds(UINT first, UINT second)
{
    if (first == 0 || second == 0)
        return;
    DeleteOwnedChannelItems();
    m_pChannelItem1 = new CBitItem(first, 0, 0, 0);
    m_pChannelItem2 = new CBitItem(second, 0, 0, 0);
    m_bOwnsChannelItems = 1;
}

void CBitSlider::SetHoverCursor(HCURSOR cursor)
{
    m_hCursor = cursor;
    m_wndThumb.SetHoverCursor(cursor);
}

void CBitSlider::SetPosAndNotify(int position)
{
    // The parent hears the value the slider took: clamped to its range.
    SetPos(position);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_BITSLIDER_MOVED, static_cast<WPARAM>(m_nNotifyId), GetPos());
    UpdateBuddyText();
}

BOOL CBitSlider::LoadImageInto(const WCHAR* path, std::unique_ptr<Image>& loaded, Image*& shown)
{
    if (!path)
        return FALSE;
    std::unique_ptr<Image> image(Image::FromFile(path));
    if (!image || image->GetLastStatus() != Ok)
        return FALSE;
    // Reached only with a picture that loaded, so a failure leaves the old one in use. The move
    // frees the previously loaded picture, which is why the shown pointer has to be set anew
    // straight after it.
    loaded = std::move(image);
    shown = loaded.get();
    return TRUE;
}

BOOL CBitSlider::LoadExtraImage(const WCHAR* path) { return LoadImageInto(path, m_loadedExtra, m_pImgExtra); }
BOOL CBitSlider::LoadFilledImage(const WCHAR* path) { return LoadImageInto(path, m_loadedFilled, m_pImgFilled); }
BOOL CBitSlider::LoadChannelImage(const WCHAR* path) { return LoadImageInto(path, m_loadedChannel, m_pImgChannel); }

void CBitSlider::UpdateBuddyText()
{
    if (!m_hWndBuddy)
        return;
    char text[16];
    // The longest int, -2147483648, takes 11 characters and a terminator, so 16 are enough.
    std::snprintf(text, sizeof(text), "%d", GetPos());
    ::SetWindowTextA(m_hWndBuddy, text);
}

BOOL CBitSlider::PreTranslateMessage(MSG* msg)
{
    // The tooltip learns of mouse movement from the messages relayed here; before the thumb is set
    // up it has no window to relay to.
    if (m_tooltip.GetSafeHwnd())
        m_tooltip.RelayEvent(msg);
    return CSliderCtrl::PreTranslateMessage(msg);
}

void CBitSlider::GetThumbWindowRect(RECT* out)
{
    CRect own;
    m_wndThumb.GetClientRect(&own);
    CRect thumb;
    GetThumbRect(&thumb);
    const bool vertical = (GetStyle() & TBS_VERT) != 0;
    // The trackbar supplies only the coordinate along its length. Across it m_nThumbOffset
    // applies, and the size is the thumb window's own, which may differ from the native thumb's.
    const int left = vertical ? m_nThumbOffset : thumb.left;
    const int top = vertical ? thumb.top : m_nThumbOffset;
    *out = RECT{left, top, left + own.Width(), top + own.Height()};
}

void CBitSlider::FillRounded(Graphics& graphics, const RectF& rect, const Color& colour)
{
    HRGN round = ::CreateRoundRectRgn(static_cast<int>(rect.X), static_cast<int>(rect.Y),
                                      static_cast<int>(rect.X + rect.Width), static_cast<int>(rect.Y + rect.Height), 5,
                                      5);
    graphics.SetClip(round);
    SolidBrush brush(colour);
    graphics.FillRectangle(&brush, rect);
    // Without the reset, whatever is drawn next on the same graphics would stay cut to this
    // rounded shape.
    graphics.ResetClip();
    ::DeleteObject(round);
}

void CBitSlider::DrawSlider(CDC* dc, BOOL moveThumb)
{
    if (!m_wndThumb.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    RECT thumb;
    GetThumbWindowRect(&thumb);

    Graphics graphics(dc->GetSafeHdc());
    SolidBrush back(m_clrBack);
    graphics.FillRectangle(&back, client.left, client.top, client.Width(), client.Height());

    // A client area of 200 x 40 gives X 3, Y 10, width 194 and height 20, so the channel ends at
    // 197, 3 short of the right edge.
    RectF channel(static_cast<REAL>(client.left + 3), static_cast<REAL>(client.top + client.Height() / 4.0),
                  static_cast<REAL>(client.right - 6), static_cast<REAL>(client.Height() / 2.0));
    // A vertical slider gets only the background and the thumb.
    if (!(GetStyle() & TBS_VERT)) {
        if (m_pImgChannel)
            graphics.DrawImage(m_pImgChannel, channel);
        else
            FillRounded(graphics, channel, m_clrChannel);
        // The filled part is painted over the channel, from its left end to the thumb's left edge:
        // a thumb at 53 gives 53 - 3 = 50. A thumb left of the channel's start gives 0 instead of
        // a negative width.
        const REAL filled = static_cast<REAL>(thumb.left) - channel.X;
        channel.Width = filled > 0 ? filled : 0;
        if (m_pImgFilled)
            graphics.DrawImage(m_pImgFilled, channel);
        else
            FillRounded(graphics, channel, m_clrFilled);
    }

    if (moveThumb)
        m_wndThumb.MoveWindow(&thumb, TRUE);
    m_wndThumb.Invalidate();
}

void CBitSlider::OnPaint()
{
    CPaintDC dc(this);
    DrawSlider(&dc, TRUE);
}

BOOL CBitSlider::OnEraseBkgnd(CDC*)
{
    // DrawSlider fills the whole client area itself, so erasing beforehand would only add flicker.
    return TRUE;
}

void CBitSlider::ReportPosition()
{
    const int position = GetPos();
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_BITSLIDER_MOVED, static_cast<WPARAM>(m_nNotifyId), position);
    UpdateBuddyText();
    Invalidate();
}

void CBitSlider::OnMouseMove(UINT flags, CPoint)
{
    // Moves without the left button are no drag, so the parent gets no message for them.
    if (flags & MK_LBUTTON)
        ReportPosition();
    Default();
}

void CBitSlider::OnLButtonUp(UINT, CPoint)
{
    ReportPosition();
    Default();
}

BOOL CBitSlider::OnMouseWheel(UINT, short, CPoint)
{
    // The message is not passed to Default(), so the wheel does not change the trackbar's value.
    return TRUE;
}

void CBitSlider::OnKeyDown(UINT, UINT, UINT)
{
    // A value changed from the keyboard is reported like one changed with the mouse.
    const int before = GetPos();
    // The trackbar moves while it handles the key, so Default() has to run between the two
    // readings. Keys that leave the value as it was, such as an arrow at the end of the range, are
    // not reported.
    Default();
    if (GetPos() != before)
        ReportPosition();
}

BOOL CBitSlider::OnSetCursor(CWnd*, UINT, UINT)
{
    if (!m_hCursor)
        return FALSE;
    ::SetCursor(m_hCursor);
    return TRUE;
}
