// The value slider of the parameter dialogs: a trackbar that paints its own
// background and channel with GDI+, shows its thumb as a bitmap-strip
// window and reports its value to its parent with WM_BITSLIDER_MOVED.
#pragma once

#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Afx/AfxListControls.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/Control/Slider/BitmapSlider/BitItem.h"
#include "ReUse/Control/Slider/BitmapSlider/BitWnd.h"

#include <memory>

// To the parent, sent: wParam the notify id, lParam the position.
#define WM_BITSLIDER_MOVED (WM_USER + 6296)

class CBitSlider : public CSliderCtrl {
public:
    CBitSlider() = default;
    ~CBitSlider() override;

    void SetThumbBitmap(CBitItem* item);
    void SetThumbBitmapId(UINT resourceId, int frameWidth, int frameHeight);
    void SetChannelBitmaps(CBitItem* first, CBitItem* second);
    void SetChannelBitmapIds(UINT first, UINT second);
    void SetHoverCursor(HCURSOR cursor);
    void SetMargin(int margin) { m_nThumbOffset = margin; }
    void SetNotifyId(int id) { m_nNotifyId = id; }
    void SetPosAndNotify(int position);
    void SetBuddyWindow(HWND buddy) { m_hWndBuddy = buddy; }
    void SetExtraImage(Gdiplus::Image* image) { m_pImgExtra = image; }
    void SetFilledImage(Gdiplus::Image* image) { m_pImgFilled = image; }
    void SetChannelImage(Gdiplus::Image* image) { m_pImgChannel = image; }
    // Pictures loaded from files belong to the slider; FALSE when the file
    // gives no picture (the previous one stays).
    BOOL LoadExtraImage(const WCHAR* path);
    BOOL LoadFilledImage(const WCHAR* path);
    BOOL LoadChannelImage(const WCHAR* path);
    void UpdateBuddyText();
    // Where the thumb window goes: its own size at the trackbar's thumb.
    void GetThumbWindowRect(RECT* out);

    BOOL PreTranslateMessage(MSG* msg) override;

    Gdiplus::Color m_clrChannel{255, 157, 157, 157};
    Gdiplus::Color m_clrFilled{255, 144, 238, 144};
    Gdiplus::Color m_clrBack{255, 117, 117, 117};
    CBitWnd m_wndThumb;
    CBitItem* m_pChannelItem1 = nullptr;
    CBitItem* m_pChannelItem2 = nullptr;
    HCURSOR m_hCursor = nullptr;
    Gdiplus::Image* m_pImgExtra = nullptr;
    Gdiplus::Image* m_pImgFilled = nullptr;
    Gdiplus::Image* m_pImgChannel = nullptr;
    int m_bOwnsChannelItems = 0;
    int m_nThumbOffset = 0;
    CToolTipCtrl m_tooltip;
    HWND m_hWndBuddy = nullptr;
    int m_nNotifyId = 0;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    void DrawSlider(CDC* dc, BOOL moveThumb);

private:
    bool CanTakeThumb() const { return GetSafeHwnd() && !m_wndThumb.GetSafeHwnd(); }
    void FinishThumbSetup();
    void DeleteOwnedChannelItems();
    void ReportPosition();
    BOOL LoadImageInto(const WCHAR* path, std::unique_ptr<Gdiplus::Image>& loaded, Gdiplus::Image*& shown);
    void FillRounded(Gdiplus::Graphics& graphics, const Gdiplus::RectF& rect, const Gdiplus::Color& colour);

    std::unique_ptr<Gdiplus::Image> m_loadedExtra;
    std::unique_ptr<Gdiplus::Image> m_loadedFilled;
    std::unique_ptr<Gdiplus::Image> m_loadedChannel;
};
