// The application object: start-up and shut-down, the state every window
// shares (folders, settings paths, language module, skin colours, caption
// metrics, skin images, the hint and progress popups, the skin menu, the
// second project manager, the image documents), the shared painting and
// interaction helpers, and the program's message box.
#pragma once

#include "Platform/Afx/AfxWin.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/Control/SkinMenu/SkinMenu.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Shell/HelpTipDlg.h"
#include "Vidmeld/Shell/ProgressDlg.h"

#include <functional>
#include <vector>

class CVidmeldProjMan;

class CQorEditorApp : public CWinApp {
public:
    CQorEditorApp();
    ~CQorEditorApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int DoMessageBox(LPCTSTR prompt, UINT type, UINT helpId) override;

    // The start's steps before any window but the language chooser (shown
    // only when the settings ask for it): the program folder, the settings
    // (the defaults written when missing), the skin images, the language
    // module, the temporary folder and the settings paths.
    void PrepareProgram();
    // Start-up steps, each usable on its own by tests.
    void ReadLanguageChoice(const CString& settingsFile);
    void ReadSettings(const CString& settingsFile);
    // Loads the skin images, releasing any loaded before.
    void LoadSkinImages();
    // Writes "\LogConfig.dat" with the shipped defaults when it is missing.
    static void WriteDefaultSettings(const CString& settingsFile);

    // Opens the help page (built from the thank-you address; none when it
    // is empty).
    void OpenHelpPage(CWnd* window);
    // Opens a page address through the page opener; nothing for "".
    void OpenPage(const CString& address);

    // Shared painting.
    void FillDialogBackground(CWnd* window, CDC* dc);
    void FillPanelBackground(CWnd* window, CDC* dc);
    void FillGradient(CDC* dc, CRect rect);
    void DrawCaption(const CString& title, CRect rect, CDC* dc);
    HBRUSH CtlColorStatic(HBRUSH* defaultBrush, CDC* dc, UINT kind);
    // The dialog background, or a darker (lighter) shade of it where a text
    // of the given colour would not read on it: the ground of a label.
    COLORREF LabelGround(COLORREF text) const;
    // Where a text of colour `colour` would not read on the dialog
    // background, fills its label ground behind the place the text takes in
    // `room` (one line, placed as DT_LEFT, DT_CENTER or DT_RIGHT in
    // `format` say), 4 pixels beyond it at each side.
    void FillLabelGround(CDC* dc, const CString& text, const CRect& room, UINT format, COLORREF colour) const;
    void DrawListIcon(CDC* dc, CRect rect);
    void DrawListIconHot(CDC* dc, CRect rect);
    void DrawGradientDot(CDC* dc, CRect rect);
    void DrawGreenMarker(CDC* dc, CRect rect);

    // Interaction.
    void TrackSkinPopupMenu(int x, int y, UINT menuId, CWnd* owner);
    void DrawMenuItem(int controlId, LPDRAWITEMSTRUCT item);
    void MeasureMenuItem(int controlId, LPMEASUREITEMSTRUCT item);
    // The hover timer's tick for the hot spots of a window: the cursor read
    // again, the spots it entered or left redrawn, *lastPoint updated; once
    // the cursor was outside every spot at the last point, the timer ends
    // (*timerId -1) and the hint goes.
    void TrackHover(CWnd* window, const std::vector<const CRect*>& spots, CPoint* lastPoint, int* timerId);
    void TrackHover(CWnd* window, CRect hot, CPoint* lastPoint, int* timerId)
    {
        TrackHover(window, std::vector<const CRect*>{&hot}, lastPoint, timerId);
    }
    void ShowProgressPopup(BOOL reset, BOOL capture, BOOL topmost);
    void ShowMediaProperties(const CString& path);

    CProgressDlg m_dlgProgress;
    COLORREF m_clrGradientStart = RGB(114, 114, 114);
    COLORREF m_clrGradientEnd = RGB(114, 114, 114);
    CString m_strGlobalConfigPath;
    CString m_strProdConfigPath;
    CString m_strWindowTitle;
    CString m_strThankUrl;
    int m_nScreenshotOffer = 0;
    BYTE m_nTooFR = 0, m_nTooFG = 0, m_nTooFB = 0, m_nTooTR = 0, m_nTooTG = 0, m_nTooTB = 0;
    BYTE m_nStbFR = 0, m_nStbFG = 0, m_nStbFB = 0, m_nStbTR = 0, m_nStbTG = 0, m_nStbTB = 0;
    CString m_strProgramFolder;
    CString m_strTempFolder;
    int m_nCurrentPage = 0;
    int m_nLanguageIndex = 0;
    HINSTANCE m_hLanguageModule = nullptr;
    CString m_strLanguageName;
    CHelpTipDlg m_dlgHelpTip;
    Gdiplus::Color m_clrTint{255, 140, 140, 140};
    CRect m_rcCaptionLogo{1, 1, 20, 20};
    COLORREF m_clrTitleText = RGB(255, 255, 255);
    CRect m_rcCaptionTitle{30, 1, 241, 33};
    COLORREF m_clrCaption = RGB(122, 122, 122);
    Gdiplus::Color m_clrLightGrey{255, 220, 220, 220};
    Gdiplus::Color m_clrMidGrey{255, 180, 180, 180};
    Gdiplus::Image* m_pImgListIcon = nullptr;    // 348
    Gdiplus::Image* m_pImgListIconHot = nullptr; // 347
    Gdiplus::Image* m_pImgLogo = nullptr;        // 362
    Gdiplus::Image* m_pImgCanvas = nullptr;      // 367
    Gdiplus::Image* m_pImgGallery = nullptr;     // 376
    Gdiplus::Image* m_pLibraryIcons[2] = {};
    int m_nLargeIconWidth = 20, m_nLargeIconHeight = 20;
    int m_nSmallIconWidth = 16, m_nSmallIconHeight = 16;
    int m_nSmallIconCount = 0;
    Gdiplus::Image* m_pSmallIcons[50] = {};
    Gdiplus::Color m_clrDialogBack{255, 180, 180, 180};
    COLORREF m_clrText = RGB(255, 255, 255);
    // The ground of static labels where the text colour does not read on
    // the dialog background (white on its light grey): that grey darkened
    // until it does. Made on first use.
    HBRUSH m_hLabelGround = nullptr;
    COLORREF m_clrLabelGround = CLR_INVALID;
    Gdiplus::Color m_clrPanelBack{255, 162, 162, 162};
    CSkinMenu m_skinMenu;
    CFrameEffects m_frameEffects; // behind m_projManager, so declared before it
    CQorProjManager m_projManager;
    CVidmeldProjMan* m_pCurrentDoc = nullptr;
    CPtrArray m_arrDocs;
    Gdiplus::Color m_clrCustomBack{255, 255, 255, 255};
    int m_nCurrentTool = 0;
    int m_nToolValue2 = 0;

    // Seams: where the program folder is (the program file's folder by
    // default), how a web page opens (the default browser), how the media
    // engine starts (InitFFmpegOnce), and what runs the main window (the
    // real one unless replaced).
    std::function<CString()> m_fnProgramFolder;
    std::function<void(const CString& address)> m_fnOpenPage;
    std::function<void(const CString& folder)> m_fnStartEngine;
    std::function<void()> m_fnRunMainWindow;

private:
    void RunMainWindow();
    void FreeSkinImages();
    ULONG_PTR m_gdiplusToken = 0;
    BOOL m_bComStarted = FALSE;
};

// The application object, for windows that reach it.
CQorEditorApp* QorApp();

// The GDI+ start-up record.
extern Gdiplus::GdiplusStartupInput g_GdiplusStartupInput;
