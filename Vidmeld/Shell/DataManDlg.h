// The task-page container of the left-hand column: a painted header with
// the current page's name and a drop-down arrow over exactly one task page
// (0 clip bin, 1 media library, 2 tools, 3 image filters). A click on the
// header opens the page chooser, a small painted list of the page names.
// The markers page (with a hidden window), the storyboard and the
// decoration pages (without windows) live here too, so that they last as
// long as the main window.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Vidmeld/ImageEditor/ImageFilterDlg.h"
#include "Vidmeld/ImageEditor/Vidmeld_Tools.h"
#include "Vidmeld/Panels/CallOutDlg.h"
#include "Vidmeld/Panels/CaptionsDlg.h"
#include "Vidmeld/Panels/CursorEffectDlg.h"
#include "Vidmeld/Panels/SurveyDlg.h"
#include "Vidmeld/Panels/TitleClip_NewDlg.h"
#include "Vidmeld/Panels/ZoomNPanDlg.h"
#include "Vidmeld/Views/ClipBinDlg.h"
#include "Vidmeld/Views/MarkersDlg.h"
#include "Vidmeld/Views/MediaLib.h"
#include "Vidmeld/Views/StoryBoardDlg.h"

class CQorProjManager;
class CPreviewMediaDlg;
class CTimelineDlg;
class CVidmeldProjMan;
struct PendingFileRecord;

// Page switching (lParam the page index) and the request to show page 0.
constexpr UINT WM_SWITCH_TASKPAGE = WM_USER + 3003;
constexpr UINT WM_SHOW_FIRST_TASKPAGE = WM_USER + 686;

// Adds a rectangle with its corners cut by quarter ellipses of the
// diameter to a path (the painted buttons and items of the pages).
void AddRoundedRectPath(Gdiplus::GraphicsPath& path, const CRect& rect, int diameter);


// The page chooser: one painted item per page name; a release on an item
// sends WM_USER+3003 with its index to the notify window.
class CDataManFuncDlg : public CDialog {
public:
    explicit CDataManFuncDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    // Empties the names and reads them from "\DataManFunc.dat".
    void LoadNames(const CString& programFolder);

    CArray<CRect> m_arrItems;
    CRect m_rcClose;
    CRect m_rcFrame;
    CRect m_rcInner;
    Gdiplus::Color m_clrItemTop{255, 185, 235, 235};
    Gdiplus::Color m_clrItemBottom{255, 105, 155, 155};
    Gdiplus::Color m_clrHotTop{255, 224, 255, 255};
    Gdiplus::Color m_clrHotBottom{255, 115, 250, 115};
    Gdiplus::Color m_clrBackTop{255, 172, 168, 168};
    Gdiplus::Color m_clrBackBottom{255, 94, 91, 91};
    CRect m_rcHot;
    HWND m_hNotifyWnd = nullptr;
    CStringArray m_arrNames;

protected:
    // Releases the capture and hides the chooser with the result.
    void Close(int result);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CDataManDlg : public CDialog {
public:
    explicit CDataManDlg(CWnd* parent = nullptr);
    ~CDataManDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    // Shows page index (0..3); the current one again only when forced.
    void ShowPage(int index, BOOL force);
    void LayoutRects();
    HWND GetPreviewWindowHandle() const;
    void ClearClipBinList();
    // Opens the chooser under the header's anchor.
    void OpenChooser();
    // The page window of an index, null when not created or out of range.
    CDialog* PageAt(int index) const;

    CString m_strClipBinFile;
    CString m_strLibraryFile;
    CString m_strProgramFolder;
    CString m_strTempFolder;
    PendingFileRecord* m_pPending = nullptr;
    CQorProjManager* m_pProjManager = nullptr;
    CPreviewMediaDlg* m_pPreviewDlg = nullptr;
    CTimelineDlg* m_pTimeline = nullptr;
    CWnd* m_pPlayWin = nullptr; // the preview pane
    CRect m_rcClient;
    CRect m_rcAnchor;
    CRect m_rcHeader;
    CRect m_rcPage;
    int m_nAnchorWidth = 160;
    int m_nHeaderHeight = 30;
    int m_nLeftMargin = 8;
    int m_nGap = 8;
    Gdiplus::Image* m_pHeaderBack = nullptr;
    Gdiplus::Image* m_pHeaderBackHot = nullptr;
    Gdiplus::Image* m_pArrow = nullptr;
    Gdiplus::Image* m_pArrowHot = nullptr;
    CPoint m_ptLast{-1, -1};
    COLORREF m_clrBack = RGB(113, 113, 113);
    int m_nHoverTimer = -1;
    CDialog** m_pPages = nullptr; // four pages, owned table
    int m_nCurrent = -1;
    CClipBinDlg m_dlgClipBin;
    CMediaLib m_dlgMediaLib;
    CVidmeld_Tools m_dlgTools;
    CImageFilterDlg m_dlgImageFilter;
    CMarkersDlg m_dlgMarkers;
    CTitleClip_NewDlg m_dlgTitleClip;
    CCaptionsDlg m_dlgCaptions;
    CZoomNPanDlg m_dlgZoomNPan;
    CCallOutDlg m_dlgCallOut;
    CCursorEffectDlg m_dlgCursorEffect;
    CStoryBoardDlg m_dlgStoryBoard;
    CSurveyDlg m_dlgSurvey;
    CDataManFuncDlg m_dlgFunc;

protected:
    void LoadHeaderPictures();
    void HandLinks();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnSwitchPage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowFirstPage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
