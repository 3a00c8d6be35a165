// The transition chooser: the list of transition names, the duration
// slider with its text, the two "apply to all" boxes and a preview area
// that shows a transition's sample picture on a click and plays the
// transition on a double-click or the Preview button. The storyboard fills
// its inputs, runs it modally and takes its results and pictures.
#pragma once

#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"
#include "ReUse/ImageSpecial/ImageSpecial.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/SkinListCtrlEx_VideoEditor.h"

#include <memory>

// The animated preview of a transition over a rectangle of a window (the
// chooser's and the storyboard's): the renderer draws the steps on a
// picture of the rectangle's size that starts as the from-picture, and
// each step is copied into the window's context, held only while the
// preview runs. 100 steps at 20 ms, then 30 ticks that hold the last one.
class CTransitionPreview {
public:
    CTransitionPreview() = default;
    ~CTransitionPreview();
    CTransitionPreview(const CTransitionPreview&) = delete;
    CTransitionPreview& operator=(const CTransitionPreview&) = delete;

    // Starts (again) with effect number `effect`; a null from-picture
    // starts from black. FALSE, with nothing taken, without a to-picture
    // or an empty rectangle.
    BOOL Start(CWnd* window, const CRect& rect, Gdiplus::Image* from, Gdiplus::Image* to, int effect);
    // One timer tick; FALSE once the preview has ended and let go.
    BOOL Tick();
    // Kills the timer, lets the context go and frees the pictures.
    void Stop();
    BOOL Running() const { return m_hWindowDC != nullptr; }

    CImageSpecial m_renderer;
    HDC m_hWindowDC = nullptr;
    int m_nTimer = -1;

    static constexpr UINT_PTR kTimer = 111;
    static constexpr UINT kDelay = 20;

private:
    void Show();

    HWND m_hWnd = nullptr;
    CRect m_rect;
    HDC m_hStepDC = nullptr;
    HBITMAP m_hStepBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> m_pTo; // the to-picture at the rectangle's size
};

class CTransition_SelDlg : public CBaseSkinDlg {
public:
    explicit CTransition_SelDlg(CWnd* parent = nullptr);
    ~CTransition_SelDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind) override;

    void FillList();
    // Plays the transition of a row over the preview area from its first
    // step; nothing without a picture to animate.
    void StartPreview(int row);
    // "00:00:%02d.12" of the slider position.
    void FormatDuration();

    // Inputs, set by the creator.
    CString m_strProgramFolder;
    const CStringArray* m_pDisplayNames = nullptr;
    const CStringArray* m_pRecordNames = nullptr;
    int m_nSelRow = -1;
    int m_nSeconds = 4;

    // Results besides the row and the seconds: give every transition of the
    // track this duration (1188) or this type (1189).
    int m_bAllDuration = 0;
    int m_bAllType = 0;
    // The preview's to-picture and the picture shown in the area; the
    // creator takes them over after Ok, else the dialog frees them.
    std::unique_ptr<Gdiplus::Image> m_pHoldPicture;
    std::unique_ptr<Gdiplus::Image> m_pShownPicture;

    CString m_strDuration = "4";
    CRect m_rcPreview;
    CTransitionPreview m_preview;
    int m_nButtonGap = 20;

    CSkinListCtrlEx_VideoEditor m_list;
    CBitSlider m_slider;
    CxSkinButton_VideoEditor m_btnPreview;
    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void LayoutPreviewAndButtons();
    afx_msg void OnClickList(NMHDR* header, LRESULT* result);
    afx_msg void OnDblclkList(NMHDR* header, LRESULT* result);
    afx_msg void OnPreview();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnSliderChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
