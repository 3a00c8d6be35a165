// The main window: a borderless, self-painted dialog that owns the open
// video project's manager and the panes (task pages on the left, the
// object canvas in the centre, the timeline pane on the right, the status
// pane along the bottom), paints its caption bar with its buttons, logo
// menu and hints, starts the program's modules while a progress popup
// runs, and ends the program through its exit confirmation.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/Control/SkinMenu/SkinMenu.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/ImageEditor/LayerManDlg.h"
#include "Vidmeld/Panels/DrawingObjDlg.h"
#include "Vidmeld/Players/PlayWinDlg.h"
#include "Vidmeld/Players/PreviewMediaDlg.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/StatusDlg.h"
#include "Vidmeld/Views/EditPos_Item_TimelineFrameDlg.h"
#include "Vidmeld/Views/TimelineDlg.h"

#include <functional>

// The main window's pending media-library entry.
struct PendingFileRecord {
    signed char kind = 0;
    int32_t length = 0;
    char* text = nullptr;
};

class CQorEditorDlg : public CDialog {
public:
    explicit CQorEditorDlg(CWnd* parent = nullptr);
    ~CQorEditorDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Ctrl+Z and Ctrl+Y take the current picture's last filter back and
    // make it again; Esc stops a running image filter (ImageUndoKeys.cpp).
    BOOL PreTranslateMessage(MSG* msg) override;

    void NewUntitledProject();
    void SetProjectSidePaths();
    void LayoutPanes();
    void ConfirmExit();
    // The exit steps after the question (playback stopped, timeline pane
    // closed, project closed, temporary folder and empty projects removed),
    // once; also when a signal ends the program.
    void CloseDown();
    void CleanProjectFolder();
    void LoadCaptionImages();
    // The recent projects: the lines of the program folder's
    // "\Proj\lstprj.dat" without the empty ones.
    void LoadRecentProjects();
    // The start's data files that need no window: the callout shape list
    // (read by the loader between its pauses), and the caption buttons'
    // pictures with the main tips (read once the loader is done).
    void LoadCalloutShapes();
    void LoadCaptionImagesAndTips();
    void LoadModules();
    void WaitForLoader();
    static DWORD WINAPI LoaderThreadProc(LPVOID parameter);
    CMenu* FindSubMenuById(CMenu* menu, UINT id);
    // Produce and share > Special production: ask for the file, then the
    // ...To steps (the audio export shows the progress popup until done).
    void OnExportAudio();
    void OnExportFrame();
    // Both tell a failed write with the program's failure text.
    void ExportAudioTo(const CString& path);
    BOOL ExportFrameTo(const CString& path);
    void ReportWriteFailure();

    // The image project commands: a new document from the new-image
    // dialog, open, save, save as, export compressed (nothing written), and
    // produce and share (the document drawn into a picture file).
    void NewLayerProject();
    // The main menu's "New project": the same new document.
    void OnNewProject();
    void OnOpenProject();
    void OnSaveProject();
    void OnSaveProjectAs();
    void OnExportCompressed();
    void OnProduceAndShare();
    // A project of the recent list, by the command id the last opening of
    // the main menu gave it; other ids do nothing.
    void RecentProjectCommand(UINT id);
    // Opens an image project file as the current document; false (said to
    // the user) when the file is refused.
    BOOL OpenImageProject(const CString& path);
    // Puts a project saved or opened at the head of the recent list
    // ("\Proj\lstprj.dat", at most 10, each once).
    void RememberRecentProject(const CString& path);
    // Task-page requests of the command table.
    void ShowMediaLibraryPage();
    void RequestMarkersPage();
    void RequestZoomPanPage();
    void RequestTaskPage(int index);
    // The decoration lists of the open project, reloaded from (or saved to)
    // the project's side files.
    void ReloadCallouts();
    void ReloadCaptions();
    void ReloadZoomPan();
    void ReloadCursorEffects();
    void SaveZoomPan();
    void ReloadQuizzes();
    void SaveQuizzes();
    void ReloadMarkers();
    void SaveMarkers();
    void ReloadTransitions();
    void SaveTransitions();

    // The caption's hot rectangles by index (0 close, 1 maximise, 2
    // minimise, 3 to 8 the large buttons).
    CRect HitRect(int index) const { return m_rcHit[index]; }

    HICON m_hIcon = nullptr;
    CFrameEffects m_frameEffects; // behind m_projManager, so declared before it
    CQorProjManager m_projManager;
    // Renders the project into files (declared after the manager it reads).
    CAVProducer m_producer;
    // Plays the project in the preview pane.
    CProjPlayer m_projPlayer;
    PendingFileRecord m_pending;
    Gdiplus::Image* m_pCaptionImages[30] = {};
    Gdiplus::Image* m_pSecondImages[30] = {};
    Gdiplus::Image* m_pLogo = nullptr;
    CSkinMenu m_skinMenu;
    CRect m_rcLogo{1, 1, 36, 36};
    int m_nLogoSize = 36;
    CRect m_rcTitle{54, 10, 237, 36};
    CSize m_szSmallButton{16, 16};
    CSize m_szLargeButton{32, 32};
    CRect m_rcCreate;
    CRect m_rcHit[20];
    int m_nHitCount = 9;
    CStringArray m_arrTips;
    CRect m_rcCaptionBand;
    CPoint m_ptLast{-1, -1};
    int m_nHoverTimer = -1;
    Gdiplus::Color m_clrCaptionStart;
    Gdiplus::Color m_clrCaptionEnd;
    int m_nCaptionHeight = 48;
    int m_bMaximised = 0;
    BOOL m_bClosedDown = FALSE;
    CTimelineDlg m_dlgTimeline;
    CRect m_rcTimeline;
    CPlayWinDlg m_dlgPlayWin; // created hidden
    CEditPos_Item_TimelineFrameDlg m_dlgItemPos; // linked, never given a window here
    CRect m_rcCentre;
    CRect m_rcItemPos;
    CDataManDlg m_dlgDataMan;
    CRect m_rcDataMan;
    CPreviewMediaDlg m_dlgPreviewMedia; // constructed only
    CRect m_rcLeftStrip;
    CRect m_rcSecondStrip;
    int m_nStripWidth = 6;
    CRect m_rcRightStrip;
    CStringArray m_arrRecent;
    CUIntArray m_arrRecentIds;
    CString m_strProjectName;
    CString m_strProjectFolder;
    CString m_strProjectFile;
    CString m_strClipBinFile;
    CString m_strMediaLibrary;
    CString m_strSpare;
    CString m_strProgramFolder;
    CString m_strTempFolder;
    CDrawingObjDlg m_dlgDrawingObj;
    CLayerManDlg m_dlgLayerMan; // constructed only
    CStatusDlg m_dlgStatus;
    int m_nTickTimer = -1;

protected:
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    afx_msg LRESULT OnRestoreItemCanvas(WPARAM, LPARAM);
    afx_msg LRESULT OnNewLayerProject(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void OnCaptionButtonDown(CPoint point);
    void DrawCaptionButtons(CDC* dc);
    void DrawCaptionButton(HDC dc, const Gdiplus::Rect& rect, Gdiplus::Color a, Gdiplus::Color b, int index);
    void ShowMainMenu();
    void ShowButtonMenu();
    // Tracks the skinned "Main menu" popup of menu 297 with the recent
    // projects, or its submenu at `position` when there is one.
    void TrackMainMenu(CPoint screen, int position);
    // The hint at a client point of this window.
    void ShowHint(const CString& text, CPoint client);
    // Asks for the path a document is saved under; FALSE when cancelled or
    // when the user keeps an existing file.
    BOOL AskProjectSavePath(CString* path);
    void SaveDocumentTo(const CString& path, BOOL tellSuccess);
    void PauseServingMessages(DWORD milliseconds);
    int TitleRight(CDC* dc) const;
};
