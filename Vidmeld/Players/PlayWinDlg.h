// The preview pane: a video rectangle with a transport bar painted below it
// (seek bar with its knob, play/pause, stop, back, forward, full screen,
// volume, and the time text). It plays a project through the compositor it
// is given, a recording of the program's own ".qor" form through its
// recording player window, and other media through its in-process media
// player; pictures show nothing and a callout list draws its callouts once.
// It is a view of its project manager: it follows the current time and
// moves it when the user seeks. The owner's project manager and compositor
// must outlive the pane.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"
#include "Vidmeld/Players/FFPlayWin.h"
#include "Vidmeld/Players/PlayerWinDlg.h"

#include <cstdint>
#include <memory>

class CPlayWinDlg : public CDialog {
public:
    static constexpr UINT_PTR kDragTimer = 1;
    static constexpr UINT_PTR kHoverTimer = 200;
    static constexpr UINT kMsgFullScreen = WM_USER + 3000;
    enum Button { kPlayPause = 0, kStop, kBack, kForward, kFullScreen, kVolume };

    explicit CPlayWinDlg(CWnd* parent = nullptr);
    ~CPlayWinDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    // The owners' entry point: plays the file (an empty path: the project).
    void PlayFile(const CString& path);
    // Transport command 0-5; others do nothing.
    void OnPlayControl(int index);
    void StopProjectPlayback();
    // The project played anew from `from` (a seek made while the play clock
    // was paused: the clock itself goes on only from where it paused).
    void PlayProjectFrom(int64_t from);
    // Opens a file by its extension; 1.
    int OpenMedia(const CString& path, int64_t startTime);
    void LayoutControls();
    void ApplyVolume();
    void SetVolumeFromPoint(int x, int y);
    void ToggleFullScreen();
    // -1 outside the row of buttons, else the first button holding the point.
    int HitTestButton(CPoint point) const;
    // A time in ms as "h:m:s;frames" at the frame rate.
    static CString FormatTime(int64_t ms, float fps);
    // The seek knob's x for a position (the bar's left for a length of 0).
    int KnobX(int64_t position, int64_t length) const;
    // The position of an x on the seek bar (0 for a bar or length of 0).
    int64_t PositionAtX(int x, int64_t length) const;
    // The text of the time box: position "/" length.
    CString TimeText();
    void DrawTimeText(CDC* dc);
    void DrawButtons(CDC* dc);
    void DrawSeekKnob(CDC* dc, int x);
    void FillVideoBlack(CDC* dc);
    // The in-process player of media other than projects and recordings.
    CMediaWindowPlayer& MediaPlayer() { return m_mediaPlayer; }

    CString m_strMediaPath;
    int m_bStarted = 0;
    CRect m_rcClient;
    COLORREF m_clrBack = RGB(64, 64, 64);
    CRect m_rcTitle;
    CRect m_rcControlBar;
    CRect m_rcSeekBar;
    CRect m_rcTime;
    CRect m_rcTimeShown; // the time's box as last painted: wider than m_rcTime for a long text
    CRect m_rcButtons[6];
    int m_nButtonCount = 6;
    int m_nButtonSize = 24;
    int m_nTransparency = 40;
    CStringArray m_arrTips;
    CFFPlayWin m_wndFFPlay;
    CPlayerWinDlg m_dlgPlayer;
    CPoint m_ptLast{-1, -1};
    int m_nDragTimer = -1;
    int m_nHoverTimer = -1;
    int64_t m_nLength = 120000;
    int64_t m_nPosition = 0;
    // The project's time when this pane paused the compositor.
    int64_t m_nPausedAt = 0;
    int m_bMouseDown = 0;
    int m_bDragging = 0;
    CRect m_rcKnob{0, 0, 0, 0};
    std::unique_ptr<Gdiplus::Bitmap> m_pButtonImage;
    std::unique_ptr<Gdiplus::Bitmap> m_pButtonImageHot;
    float m_fVolume = 0.5f;
    std::unique_ptr<Gdiplus::Bitmap> m_pFullScreenIcon;
    std::unique_ptr<Gdiplus::Bitmap> m_pExitFullScreenIcon;
    CQorProjManager* m_pProjManager = nullptr;
    CString m_strProgramFolder;
    CString m_strTempFolder;
    CString m_strPlayerFolder;
    int m_nVideoMargin = 20;
    CProjPlayer* m_pPlayer = nullptr;
    int m_bPaused = 1;
    int m_bFullScreen = 0;
    CRect m_rcNormal;
    CRect m_rcVideo;
    CWnd* m_pParent = nullptr;

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnSelectionCommitted(WPARAM, LPARAM);
    afx_msg LRESULT OnPlayPosition(WPARAM, LPARAM);
    afx_msg LRESULT OnRepaintPositionBar(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void PaintKnob(CDC* dc, int x);
    void ShowTip(int index);
    void HideTip();
    void InvalidateButton(int index);
    float FramesPerSecond();
    // Whether the media player (not the compositor) plays the media path.
    bool MediaPlayerActive() const { return m_mediaPlayer.IsPlaying(); }

    CMediaWindowPlayer m_mediaPlayer;
    // The context the compositor draws a playing project into.
    std::unique_ptr<CClientDC> m_playDC;
};
