// The storyboard page: the clips of one video track of the current
// timeline as a strip of squares with a transition slot after each clip,
// a square preview area above it, scroll buttons below it and a menu
// button; a slot's transition is set through the transition chooser,
// previewed and removed. The page paints itself; its own controls stay
// hidden. The task-page container holds it without a window.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Afx/AfxListControls.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Views/Transition_SelDlg.h"

#include <vector>

class CStoryBoardDlg : public CDialog {
public:
    explicit CStoryBoardDlg(CWnd* parent = nullptr);
    ~CStoryBoardDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

    // The track the strip shows, its clip at the selected slot.
    TrackItem* ShownTrack() const;
    ClipItem* SelectedClip() const;
    // Squares and slots of the shown track's clips, in strip coordinates.
    void LayoutClips();
    void OnSettings();
    void OnPreview();
    void OnRemove();
    // Scroll button i: first, previous, next, last page.
    void ScrollBy(int button);
    // A rectangle of the strip as the window shows it (scrolled).
    CRect Shifted(const Gdiplus::RectF& rect) const;
    // The squares' band of the window.
    CRect StripBand() const;

    CComboBox m_cbTrack; // hidden
    int m_nTrackSel = -1;
    CQorProjManager* m_pProjManager = nullptr;
    CString m_strProgramFolder;
    std::vector<int> m_trackMap; // combo position -> track index
    std::vector<Gdiplus::RectF> m_slots;
    std::vector<Gdiplus::RectF> m_squares;
    CRect m_rcHit;
    int m_nSelSquare = -1;
    int m_nSelSlot = 0;
    int m_nSlotHeight = 40;
    int m_nSlotWidth = 50; // a square's side is twice this
    int m_nGap = 15;       // also the scroll buttons' size
    CRect m_rcStrip;
    CRect m_rcButtonBand;
    int m_nHoverTimer = -1;
    CRect m_rcButtons[4];
    CStringArray m_arrTips;
    int m_nScroll = 0; // pixels, never positive
    BOOL m_bLButtonDown = FALSE;
    PicturePtr m_pFromPicture; // the selected record's pictures
    PicturePtr m_pToPicture;
    CRect m_rcPreview;
    CTransitionPreview m_preview;
    CPoint m_ptLast{-1, -1};
    CRect m_rcMenuButton;

    static constexpr UINT_PTR kHoverTimer = 200;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void LayoutPage();
    void PaintStrip(CDC* dc);
    void PaintScrollButtons(CDC* dc);
    void HitTestStrip(CPoint point);
    void ShowHint(const CString& text, CPoint client);
    void ShowMenu(CPoint client);
    // The lowest scroll offset: the last square stays in view.
    int LowestScroll() const;

    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnSelchangeTrack();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    afx_msg LRESULT OnFirstTrackEdited(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTrackItemOpened(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
