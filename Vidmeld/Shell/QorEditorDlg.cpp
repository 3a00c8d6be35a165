#include "Vidmeld/Shell/QorEditorDlg.h"

#include "Platform/Gdi/TextCheck.h"
#include "Platform/Kernel/WinClock.h"
#include "Platform/Kernel/WinSync.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/FileDialogs.h"
#include "ReUse/FileManager.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiDrawing/GdiPainters.h"
#include "ReUse/GdiDrawing/ShapeMaker.h"
#include "ReUse/GdiplusDrawing/ButtonPicture.h"
#include "ReUse/GdiplusDrawing/ResourceImage.h"
#include "ReUse/IniSettings.h"
#include "ReUse/TextFiles.h"
#include "Vidmeld/Shell/AppServices.h"
#include "Vidmeld/Shell/ProgressDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TerminationSignals.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <ctime>
#include <thread>

namespace {

// A colour moved `step` twentieths toward black or white (the text check's
// shade for a ground that a text must read on).
Gdiplus::Color Shaded(const Gdiplus::Color& c, int step)
{
    const COLORREF s = textcheck::Shade(c.ToCOLORREF(), step);
    return Gdiplus::Color(c.GetA(), GetRValue(s), GetGValue(s), GetBValue(s));
}

constexpr UINT kAboutItem = 16;
constexpr UINT_PTR kCaptionHoverTimer = 200;
constexpr UINT kRecentFirstId = 40000;
constexpr const char* kFirstRunNotice =
    "If you are using this software for the first time, we strongly recommend you to read Starting Guide on our "
    "web site.";

// The pictures of the large caption buttons by index.
constexpr UINT kButtonPictures[9] = {0, 0, 0, IDP_CAPTION_NEW, IDP_CAPTION_OPEN, IDP_CAPTION_SAVE,
                                     IDP_CAPTION_HELP, IDP_CAPTION_MENU, IDP_CAPTION_WEB};

Gdiplus::Rect ToRect(const CRect& r) { return Gdiplus::Rect(r.left, r.top, r.Width(), r.Height()); }

// A rounded clip of 6 x 6 corners.
void AddRounded(Gdiplus::GraphicsPath& path, const CRect& r)
{
    const int d = 6;
    path.AddArc(r.left, r.top, d, d, 180, 90);
    path.AddArc(r.right - d, r.top, d, d, 270, 90);
    path.AddArc(r.right - d, r.bottom - d, d, d, 0, 90);
    path.AddArc(r.left, r.bottom - d, d, d, 90, 90);
    path.CloseFigure();
}

} // namespace

BEGIN_MESSAGE_MAP(CQorEditorDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_LBUTTONUP()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_USER + 3000, OnRestoreItemCanvas)
    ON_MESSAGE(WM_USER + 4101, OnNewLayerProject)
END_MESSAGE_MAP()

CQorEditorDlg::CQorEditorDlg(CWnd* parent) : CDialog(IDD_QOREDITOR_DIALOG, parent)
{
    m_hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
    CQorEditorApp* app = QorApp();
    if (app) {
        m_strProgramFolder = app->m_strProgramFolder;
        m_strTempFolder = app->m_strTempFolder;
    }
    InstallApplicationServices(m_projManager, m_frameEffects);
    m_projManager.m_tempFramePath = m_strTempFolder + "\\tmpvfrm.jpg";
    m_projManager.m_programFolder = m_strProgramFolder;
    m_projManager.m_tempFolder = m_strTempFolder;
    // The current timeline is the project's default one.
    m_projManager.CreateDefaultTimeline();
    if (app) {
        m_clrCaptionStart = Gdiplus::Color(255, app->m_nTooFR, app->m_nTooFG, app->m_nTooFB);
        m_clrCaptionEnd = Gdiplus::Color(255, app->m_nTooTR, app->m_nTooTG, app->m_nTooTB);
        m_dlgStatus.m_clrFill = RGB(app->m_nStbFR, app->m_nStbFG, app->m_nStbFB);
    }
    NewUntitledProject();
    m_strMediaLibrary = m_strProgramFolder + "\\Medias.mlb";
    m_dlgItemPos.m_pProjManager = &m_projManager;
    m_dlgItemPos.m_pPending = &m_pending;
    m_dlgItemPos.m_strProgramFolder = m_strProgramFolder;
    m_dlgItemPos.m_strTempFolder = m_strTempFolder;
}

CQorEditorDlg::~CQorEditorDlg()
{
    for (Gdiplus::Image* image : m_pCaptionImages)
        delete image;
    delete m_pLogo;
    delete[] m_pending.text;
}

void CQorEditorDlg::NewUntitledProject()
{
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H%M%S", &local);
    CString untitled;
    untitled.LoadString(IDS_UNTITLED);
    m_strProjectName = untitled + stamp;
    m_projManager.m_projectName = m_strProjectName;
    m_strProjectFolder = m_strProgramFolder + "\\Proj";
    if (!FileExists(m_strProjectFolder))
        CreateDirectoryA(m_strProjectFolder, nullptr);
    m_strProjectFolder += "\\" + m_strProjectName;
    m_projManager.m_projectFolder = m_strProjectFolder;
    if (!FileExists(m_strProjectFolder))
        CreateDirectoryA(m_strProjectFolder, nullptr);
    m_strProjectFile = m_strProjectFolder + "\\" + m_strProjectName + ".vdproj";
    SetProjectSidePaths();
    m_projManager.m_timelinePath = m_strProjectFile;
    m_strClipBinFile = m_strProjectFile;
    m_strClipBinFile.Replace(".vdproj", ".clx");
    delete[] m_pending.text;
    m_pending = PendingFileRecord{};
    m_pending.kind = 4;
}

void CQorEditorDlg::SetProjectSidePaths()
{
    // The decoration pages take their paths when they land; the project
    // manager's list paths follow the folder and the name.
    m_projManager.SetProjectPaths(m_strProjectFolder, m_projManager.m_projectName);
    m_dlgDataMan.m_dlgMarkers.m_strMarkerFile = m_projManager.m_markerPath;
}

BOOL CQorEditorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CQorEditorApp* app = QorApp();
    if (CMenu* system = GetSystemMenu(FALSE)) {
        CString about;
        about.LoadString(IDS_ABOUT_MENU);
        if (!about.IsEmpty()) {
            system->AppendMenu(MF_SEPARATOR);
            system->AppendMenu(MF_STRING, kAboutItem, about);
        }
    }
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    if (!app)
        return TRUE;
    // The window carries the program's name, for window managers, task bars
    // and whatever looks for it by name; the caption bar paints its own.
    SetWindowText(app->m_strWindowTitle);
    app->m_projManager.AddView(m_hWnd);
    if (!app->m_dlgHelpTip.GetSafeHwnd())
        app->m_dlgHelpTip.Create(IDD_HELPTIP, this);

    const CString settings = m_strProgramFolder + "\\LogConfig.dat";
    if (GetIniInt(settings, "LogConfig", "ShowThank_Install") != 0) {
        CTipDlg notice(this);
        notice.m_bShowCheck = TRUE;
        notice.m_arrLines.Add(kFirstRunNotice);
        notice.DoModal();
        if (notice.m_bNoTips)
            WriteIniInt(settings, "LogConfig", "ShowThank_Install", 0);
        app->OpenPage(app->m_strThankUrl.IsEmpty() ? CString() : app->m_strThankUrl + "thanks.html");
    } else {
        app->OpenPage(app->m_strThankUrl.IsEmpty() ? CString() : app->m_strThankUrl + "learning.html");
    }

    app->m_dlgProgress.m_strStatus = "Loading Modules  ...";
    app->ShowProgressPopup(FALSE, TRUE, TRUE);
    DWORD threadId = 0;
    if (HANDLE thread = CreateThread(nullptr, 0, LoaderThreadProc, this, 0, &threadId))
        CloseHandle(thread);
    else
        g_nProgress = 100;
    // The media engine (step 10) starts beside the wait rather than after
    // it: loading its libraries takes most of a second that the loader's
    // pauses leave idle. It is done when the wait is over.
    std::thread engine;
    if (app->m_fnStartEngine)
        engine = std::thread([app, folder = app->m_strProgramFolder] { app->m_fnStartEngine(folder); });
    WaitForLoader();
    if (engine.joinable())
        engine.join();
    if (TerminationRequested())
        return TRUE; // the modal loop ends at once
    delete app->m_dlgProgress.m_pBackImage;
    app->m_dlgProgress.m_pBackImage = nullptr;
    app->m_dlgProgress.m_bEnlarge = FALSE;
    app->m_dlgProgress.m_strStatus = "Loading  ...";

    LoadCaptionImagesAndTips();
    ShowWindow(SW_SHOWMAXIMIZED);
    // 14. The clip bin's start-up samples.
    CClipBinDlg& clipBin = m_dlgDataMan.m_dlgClipBin;
    if (clipBin.GetSafeHwnd())
        clipBin.LoadSamples();
    // 15. The screenshot offer.
    if (app->m_nScreenshotOffer == 1 && AfxMessageBox("Do you want to catch screen now?", MB_YESNO) == IDYES &&
        clipBin.GetSafeHwnd())
        clipBin.OnCatchScreen();
    return TRUE;
}

DWORD WINAPI CQorEditorDlg::LoaderThreadProc(LPVOID parameter)
{
    static_cast<CQorEditorDlg*>(parameter)->LoadModules();
    return 1;
}

void CQorEditorDlg::LoadModules()
{
    // Each stage wakes the waiting main thread with a message.
    HWND window = m_hWnd;
    auto stage = [window](int value) {
        g_nProgress = value;
        ::PostMessageA(window, WM_NULL, 0, 0);
    };
    stage(10);
    Sleep(1000);
    stage(23);
    Sleep(1300);
    stage(38);
    LoadCalloutShapes();
    Sleep(2000);
    stage(62);
    Sleep(1500);
    stage(85);
    Sleep(1000);
    stage(100);
}

void CQorEditorDlg::LoadCalloutShapes()
{
    CQorEditorApp* app = QorApp();
    if (!app)
        return;
    CStringArray lines;
    ReadEncryptedTextLines(m_strProgramFolder + "\\Datas\\cltShapes.dat", "\r\n", lines);
    SplitTabTable(lines, app->m_projManager.m_shapeColumns);
}

void CQorEditorDlg::LoadCaptionImagesAndTips()
{
    LoadCaptionImages();
    m_arrTips.RemoveAll();
    ReadEncryptedTextLines(m_strProgramFolder + "\\Datas\\Tips\\maintips.dat", "\r\n", m_arrTips);
}

void CQorEditorDlg::WaitForLoader()
{
    // Waits for messages rather than spinning; the loader posts one at
    // every stage.
    while (g_nProgress < 100) {
        MSG msg;
        if (::PeekMessageA(&msg, nullptr, 0, WM_USER - 1, PM_REMOVE)) {
            if (msg.message == WM_QUIT) { // the program is ending: for the loops outside too
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
            continue;
        }
        if (g_nProgress >= 100)
            break;
        ::WaitMessage();
    }
}

void CQorEditorDlg::LoadCaptionImages()
{
    for (int i = 3; i <= 8; ++i) {
        delete m_pCaptionImages[i];
        m_pCaptionImages[i] = nullptr;
        Gdiplus::Image* picture = nullptr;
        if (LoadResourceImage(kButtonPictures[i], "png", &picture) && picture) {
            m_pCaptionImages[i] = picture->GetThumbnailImage(24, 24, nullptr, nullptr);
            delete picture;
        }
    }
    delete m_pLogo;
    m_pLogo = nullptr;
    Gdiplus::Image* logo = nullptr;
    if (LoadResourceImage(IDP_LOGO, "png", &logo) && logo) {
        m_pLogo = logo->GetThumbnailImage(m_rcLogo.Width(), m_rcLogo.Height(), nullptr, nullptr);
        delete logo;
    }
}

void CQorEditorDlg::OnSysCommand(UINT id, LPARAM)
{
    if ((id & 0xFFF0) == kAboutItem)
        return;
    // A close request from outside (a window manager's, Alt+F4) goes the
    // way of the caption's close button.
    if ((id & 0xFFF0) == SC_CLOSE) {
        ConfirmExit();
        return;
    }
    Default();
}

HCURSOR CQorEditorDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

void CQorEditorDlg::OnSize(UINT, int, int)
{
    Default();
    if (m_hWnd)
        LayoutPanes();
}

void CQorEditorDlg::LayoutPanes()
{
    CRect client;
    GetClientRect(&client);
    const int L = client.left, T = client.top, R = client.right, B = client.bottom;
    // 1. The caption's hot rectangles and the title.
    const int gap = 4, small = m_szSmallButton.cx, large = m_szLargeButton.cx;
    m_rcHit[0].SetRect(R - gap - small, T + gap, R - gap, T + gap + small);
    m_rcHit[2] = m_rcHit[0];
    m_rcHit[2].OffsetRect(-(small + gap), 0);
    m_rcHit[1] = m_rcHit[2];
    m_rcHit[1].OffsetRect(-(small + gap), 0);
    m_rcCreate.SetRect(R - 244, T + 4, R - 180, T + 36);
    const int order[6] = {3, 4, 5, 7, 6, 8};
    int x = m_rcLogo.right + gap + 32;
    for (int i : order) {
        m_rcHit[i].SetRect(x, T + 4, x + large, T + 4 + large);
        x += large + gap;
    }
    const int titleWidth = m_rcTitle.Width();
    m_rcTitle.left = m_rcHit[8].right + 32;
    m_rcTitle.right = m_rcTitle.left + titleWidth;

    // 2. The timeline pane.
    m_rcCaptionBand.SetRect(L, T, R, T + m_nCaptionHeight);
    if (!m_dlgTimeline.GetSafeHwnd()) {
        m_dlgTimeline.m_pProjManager = &m_projManager;
        m_dlgTimeline.m_pPending = &m_pending;
        m_dlgTimeline.m_strProgramFolder = m_strProgramFolder;
        m_dlgTimeline.m_strTempFolder = m_strTempFolder;
        m_dlgTimeline.Create(IDD_TIMELINE, this);
        m_dlgTimeline.ShowWindow(SW_SHOW);
    }
    m_rcTimeline.SetRect(R - 200, m_rcCaptionBand.bottom + 1, R, B - 21);
    m_dlgTimeline.MoveWindow(&m_rcTimeline, TRUE);
    // 3. The task-page container.
    if (!m_dlgDataMan.GetSafeHwnd()) {
        m_dlgDataMan.m_pTimeline = &m_dlgTimeline;
        m_dlgDataMan.m_pPlayWin = &m_dlgPlayWin;
        m_dlgDataMan.m_pPreviewDlg = &m_dlgPreviewMedia;
        m_dlgDataMan.m_pPending = &m_pending;
        m_dlgDataMan.m_pProjManager = &m_projManager;
        m_dlgDataMan.m_strClipBinFile = m_strClipBinFile;
        m_dlgDataMan.m_strLibraryFile = m_strMediaLibrary;
        m_dlgDataMan.m_strProgramFolder = m_strProgramFolder;
        m_dlgDataMan.m_strTempFolder = m_strTempFolder;
        m_dlgDataMan.Create(IDD_DATAMAN, this);
        m_dlgDataMan.ShowWindow(SW_SHOW);
    }
    m_rcDataMan.SetRect(L, m_rcCaptionBand.bottom + 1, L + 200, B - 21);
    m_dlgDataMan.MoveWindow(&m_rcDataMan, TRUE);
    // 4. The left strip.
    m_rcLeftStrip.SetRect(m_rcDataMan.right + 1, m_rcCaptionBand.bottom + 1, m_rcDataMan.right + 1 + m_nStripWidth - 1,
                          m_rcDataMan.bottom);
    // 5. The preview pane, created hidden.
    if (!m_dlgPlayWin.GetSafeHwnd()) {
        m_dlgPlayWin.m_pProjManager = &m_projManager;
        m_dlgPlayWin.m_pPlayer = &m_projPlayer;
        m_dlgPlayWin.m_strProgramFolder = m_strProgramFolder;
        m_dlgPlayWin.m_strPlayerFolder = m_strProgramFolder;
        m_dlgPlayWin.m_strTempFolder = m_strTempFolder;
        m_dlgPlayWin.Create(IDD_PLAYWIN, this);
        m_dlgPlayWin.ShowWindow(SW_HIDE);
    }
    // 6. The centre, also the preview pane's place.
    m_rcCentre.SetRect(m_rcLeftStrip.right + 1, m_rcCaptionBand.bottom + 1, m_rcTimeline.left - m_nStripWidth,
                       m_rcLeftStrip.bottom);
    m_dlgPlayWin.m_rcNormal = m_rcCentre;
    // 7. The object canvas.
    if (!m_dlgDrawingObj.GetSafeHwnd()) {
        m_dlgDrawingObj.Create(IDD_DRAWINGOBJ, this);
        m_dlgDrawingObj.ShowWindow(SW_SHOW);
    }
    m_dlgDrawingObj.MoveWindow(&m_rcCentre, TRUE);
    // 8. The right strip.
    m_rcRightStrip.SetRect(m_rcCentre.right + 1, m_rcLeftStrip.top, m_rcTimeline.left - 1, m_rcLeftStrip.bottom);
    // 9. The item-position canvas's rectangle.
    if (!m_dlgItemPos.GetSafeHwnd())
        m_dlgItemPos.m_pProjManager = &m_projManager;
    m_rcItemPos = m_rcCentre;
    // 10. The status pane.
    if (!m_dlgStatus.GetSafeHwnd()) {
        m_dlgStatus.Create(IDD_STATUS, this);
        m_dlgStatus.ShowWindow(SW_SHOW);
    }
    m_dlgStatus.MoveWindow(L, m_rcCentre.bottom + 1, R - L, B - m_rcCentre.bottom - 1, TRUE);
    // 11.
    CRect top(0, 0, client.Width(), m_nLogoSize + 20);
    InvalidateRect(&top, TRUE);
}

int CQorEditorDlg::TitleRight(CDC* dc) const
{
    CQorEditorApp* app = QorApp();
    TEXTMETRICA tm{};
    dc->GetTextMetrics(&tm);
    return m_rcTitle.left + (app ? app->m_strWindowTitle.GetLength() : 0) * tm.tmAveCharWidth + 4;
}

void CQorEditorDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(0x0027 /* WM_ICONERASEBKGND */, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        CRect client;
        GetClientRect(&client);
        const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
        ::DrawIcon(dc.GetSafeHdc(), (client.Width() - cx + 1) / 2, (client.Height() - cy + 1) / 2, m_hIcon);
        return;
    }
    CPaintDC dc(this);
    CQorEditorApp* app = QorApp();
    {
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        // a. The caption band; where the white title would not read on it,
        // the whole gradient moves to a shade that does.
        const int step = textcheck::ReadableGradientStep(m_clrCaptionStart.ToCOLORREF(), m_clrCaptionEnd.ToCOLORREF(),
                                                         RGB(255, 255, 255));
        Gdiplus::LinearGradientBrush band(Gdiplus::Point(0, m_rcCaptionBand.top),
                                          Gdiplus::Point(0, m_rcCaptionBand.bottom), Shaded(m_clrCaptionStart, step),
                                          Shaded(m_clrCaptionEnd, step));
        graphics.FillRectangle(&band, ToRect(m_rcCaptionBand));
        // b. The logo.
        if (m_rcLogo.PtInRect(m_ptLast)) {
            Gdiplus::SolidBrush glow(Gdiplus::Color(200, 180, 180, 180));
            CRect grown = m_rcLogo;
            grown.InflateRect(1, 1);
            graphics.FillEllipse(&glow, ToRect(grown));
        }
        if (m_pLogo)
            graphics.DrawImage(m_pLogo, ToRect(m_rcLogo));
    }
    // c. The splitter strips.
    FillGradientRect(&dc, &m_rcLeftStrip, 4, 174, 174, 174, 20, 134, 134, 134);
    FillGradientRect(&dc, &m_rcRightStrip, 4, 174, 174, 174, 20, 134, 134, 134);
    // d. The window title.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    const int titleRight = TitleRight(&dc);
    if (app) {
        CRect title = m_rcTitle;
        title.right = titleRight;
        dc.DrawText(app->m_strWindowTitle, &title, DT_NOCLIP);
    }
    // e. The project's name.
    CString prefix;
    prefix.LoadString(IDS_PROJECT_PREFIX);
    CString project = prefix + GetFileTitleOfPath(m_strProjectFile);
    TEXTMETRICA tm{};
    dc.GetTextMetrics(&tm);
    const int w = std::max<int>(project.GetLength() * tm.tmAveCharWidth + 2, dc.GetTextExtent(project).cx + 2);
    int left = m_rcCaptionBand.left + m_rcCaptionBand.Width() / 2 - w / 2;
    if (left < titleRight + 30)
        left = titleRight + 30;
    // In a narrow window the name ends in "..." before the "Create" button.
    CRect projectRect(left, m_rcTitle.top, std::min<int>(left + w, m_rcCreate.left - 8), m_rcTitle.bottom);
    dc.DrawText(project, &projectRect, DT_NOPREFIX | DT_END_ELLIPSIS);
    // f. The buttons.
    DrawCaptionButtons(&dc);
}

void CQorEditorDlg::DrawCaptionButtons(CDC* dc)
{
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    bool createDrawn = false;
    for (int i = 0; i < m_nHitCount; ++i) {
        if (i == 1)
            continue;
        const CRect& r = m_rcHit[i];
        {
            Gdiplus::GraphicsPath clip;
            AddRounded(clip, r);
            graphics.SetClip(&clip);
            if (r.PtInRect(m_ptLast)) {
                Gdiplus::LinearGradientBrush hot(Gdiplus::Point(0, r.top), Gdiplus::Point(0, r.bottom + 1),
                                                 Gdiplus::Color(255, 80, 80, 80), Gdiplus::Color(255, 200, 200, 200));
                graphics.FillRectangle(&hot, ToRect(r));
            }
            graphics.ResetClip();
        }
        if (!createDrawn) {
            createDrawn = true;
            Gdiplus::GraphicsPath clip;
            AddRounded(clip, m_rcCreate);
            graphics.SetClip(&clip);
            const bool hot = m_rcCreate.PtInRect(m_ptLast);
            // Its light text reads on the whole gradient, moved to a shade
            // of itself where it would not.
            const Gdiplus::Color from = hot ? Gdiplus::Color(255, 40, 40, 40) : Gdiplus::Color(255, 80, 80, 80);
            const Gdiplus::Color to = hot ? Gdiplus::Color(255, 166, 166, 166) : Gdiplus::Color(255, 200, 200, 200);
            const int step = textcheck::ReadableGradientStep(from.ToCOLORREF(), to.ToCOLORREF(), RGB(240, 240, 240));
            Gdiplus::LinearGradientBrush fill(Gdiplus::Point(0, m_rcCreate.top),
                                              Gdiplus::Point(0, m_rcCreate.bottom + 1), Shaded(from, step),
                                              Shaded(to, step));
            graphics.FillRectangle(&fill, ToRect(m_rcCreate));
            graphics.ResetClip();
            dc->SetBkMode(TRANSPARENT);
            dc->SetTextColor(RGB(240, 240, 240));
            CRect text = m_rcCreate;
            dc->DrawText("Create", &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        DrawCaptionButton(dc->GetSafeHdc(), ToRect(r), Gdiplus::Color(255, 0, 0, 0), Gdiplus::Color(255, 0, 0, 0), i);
    }
}

void CQorEditorDlg::DrawCaptionButton(HDC dc, const Gdiplus::Rect& rect, Gdiplus::Color, Gdiplus::Color, int index)
{
    CCaptionGlyph glyph;
    glyph.m_clrGlyph = Gdiplus::Color(255, 176, 196, 222);
    const RECT r{rect.X, rect.Y, rect.X + rect.Width, rect.Y + rect.Height};
    if (index == 0)
        glyph.DrawCloseGlyph(&dc, r);
    else if (index == 2)
        glyph.DrawMinimizeGlyph(&dc, r);
    const bool pictured = index >= 0 && index < 9 && kButtonPictures[index] != 0;
    if (pictured || (index >= 0 && index < 30 && m_pCaptionImages[index])) {
        Gdiplus::Graphics graphics(dc);
        DrawButtonPicture(graphics, m_pCaptionImages[index],
                          Gdiplus::Rect(rect.X + 4, rect.Y + 4, rect.Width - 8, rect.Height - 8), GetSafeHwnd(),
                          "caption button " + std::to_string(index));
    }
}

void CQorEditorDlg::OnLButtonDown(UINT, CPoint point)
{
    OnCaptionButtonDown(point);
    if (m_rcLogo.PtInRect(point))
        ShowMainMenu();
    if (m_rcCreate.PtInRect(point))
        OnProduceAndShare();
    Default();
}

void CQorEditorDlg::OnCaptionButtonDown(CPoint point)
{
    for (int i = 0; i < m_nHitCount; ++i) {
        if (!m_rcHit[i].PtInRect(point))
            continue;
        CQorEditorApp* app = QorApp();
        switch (i) {
        case 1:
            ShowWindow(m_bMaximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
            m_bMaximised = !m_bMaximised;
            break;
        case 2:
            ShowWindow(SW_MINIMIZE);
            break;
        case 6:
        case 8:
            if (app && !app->m_strThankUrl.IsEmpty())
                app->OpenPage(app->m_strThankUrl + (i == 6 ? "support.html" : "home.html"));
            break;
        case 3:
            NewLayerProject();
            break;
        case 4:
            OnOpenProject();
            break;
        case 5:
            OnSaveProject();
            break;
        case 7:
            ShowButtonMenu();
            break;
        default: // 0 acts on release
            break;
        }
        return;
    }
}

void CQorEditorDlg::OnLButtonUp(UINT, CPoint point)
{
    if (m_rcHit[0].PtInRect(point))
        ConfirmExit();
    Default();
}

void CQorEditorDlg::LoadRecentProjects()
{
    m_arrRecent.RemoveAll();
    m_arrRecentIds.RemoveAll();
    ReadTextFileLines(&m_arrRecent, m_strProgramFolder + "\\Proj\\lstprj.dat", "\r\n");
    for (INT_PTR i = m_arrRecent.GetSize() - 1; i >= 0; --i)
        if (m_arrRecent[i].IsEmpty())
            m_arrRecent.RemoveAt(i);
}

void CQorEditorDlg::ShowMainMenu()
{
    CPoint at(m_rcLogo.right, m_rcLogo.bottom);
    ClientToScreen(&at);
    TrackMainMenu(at, -1);
}

void CQorEditorDlg::ShowButtonMenu()
{
    // Placed at the screen point of its client point.
    CPoint at(m_rcHit[7].left + 2, m_rcHit[7].bottom + 1);
    ClientToScreen(&at);
    TrackMainMenu(at, 3);
}

void CQorEditorDlg::TrackMainMenu(CPoint screen, int position)
{
    m_skinMenu.InstallHook(AfxGetInstanceHandle(), TRUE);
    if (m_skinMenu.LoadMenu(IDR_MAINMENU)) {
        m_skinMenu.MakeOwnerDraw(m_skinMenu.GetSafeHmenu(), FALSE);
        LoadRecentProjects();
        CMenu recent;
        recent.CreatePopupMenu();
        for (INT_PTR i = 0; i < m_arrRecent.GetSize(); ++i) {
            const UINT id = kRecentFirstId + static_cast<UINT>(i);
            recent.AppendMenu(MF_STRING, id, m_arrRecent[i]);
            m_arrRecentIds.Add(id);
        }
        CString text;
        m_skinMenu.GetMenuString(ID_PROJECT_RECENT, text, MF_BYCOMMAND);
        m_skinMenu.ModifyMenu(ID_PROJECT_RECENT, MF_BYCOMMAND | MF_POPUP,
                              reinterpret_cast<UINT_PTR>(recent.GetSafeHmenu()), text);
        m_skinMenu.MakeOwnerDraw(m_skinMenu.GetSafeHmenu(), FALSE);
        // The "Main menu" popup, or the submenu at `position` of it. The
        // module's menu has a separator at the caption button's position:
        // the button then shows the whole main menu rather than nothing.
        CMenu* main = m_skinMenu.GetSubMenu(0);
        CMenu* shown = main && position >= 0 ? main->GetSubMenu(position) : nullptr;
        if (!shown)
            shown = main;
        if (shown)
            shown->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, screen.x, screen.y, this);
        recent.Detach(); // destroyed with the menu that holds it
        m_skinMenu.DestroyMenu();
    }
    m_skinMenu.RemoveHook();
}

CMenu* CQorEditorDlg::FindSubMenuById(CMenu* menu, UINT id)
{
    if (!menu)
        return nullptr;
    const UINT count = menu->GetMenuItemCount();
    for (UINT i = 0; i < count; ++i)
        if (menu->GetMenuItemID(static_cast<int>(i)) == id)
            return menu->GetSubMenu(static_cast<int>(i));
    return nullptr;
}

void CQorEditorDlg::ShowHint(const CString& text, CPoint client)
{
    CQorEditorApp* app = QorApp();
    if (!app || !app->m_dlgHelpTip.GetSafeHwnd())
        return;
    ClientToScreen(&client);
    app->m_dlgHelpTip.SetTipText(text);
    app->m_dlgHelpTip.ShowAt(client.x, client.y, 2000);
}

void CQorEditorDlg::OnMouseMove(UINT, CPoint point)
{
    const CPoint before = m_ptLast;
    m_ptLast = point;
    bool hot = false;
    auto armTimer = [this] {
        if (m_nHoverTimer == -1)
            m_nHoverTimer = static_cast<int>(SetTimer(kCaptionHoverTimer, 80, nullptr));
    };
    for (int i = 0; i < m_nHitCount; ++i) {
        const CRect& r = m_rcHit[i];
        if (r.PtInRect(before) != r.PtInRect(point))
            InvalidateRect(&r, TRUE);
        if (r.PtInRect(point)) {
            hot = true;
            if (m_nHoverTimer == -1) {
                armTimer();
                ShowHint(i < m_arrTips.GetSize() ? m_arrTips[i] : CString(), CPoint(r.left, r.bottom + 1));
            }
        }
    }
    CRect logo = m_rcLogo;
    logo.InflateRect(2, 2);
    if (m_rcLogo.PtInRect(before) != m_rcLogo.PtInRect(point))
        InvalidateRect(&logo, TRUE);
    if (m_rcLogo.PtInRect(point)) {
        hot = true;
        if (m_nHoverTimer == -1) {
            armTimer();
            CString text;
            text.LoadString(IDS_MAIN_MENU);
            ShowHint(text, CPoint(m_rcLogo.left, m_rcLogo.bottom + 1));
        }
    }
    if (m_rcCreate.PtInRect(before) != m_rcCreate.PtInRect(point))
        InvalidateRect(&m_rcCreate, TRUE);
    if (m_rcCreate.PtInRect(point)) {
        hot = true;
        armTimer();
    }
    if (!hot)
        if (CQorEditorApp* app = QorApp())
            app->m_dlgHelpTip.HideTip();
    Default();
}

void CQorEditorDlg::OnTimer(UINT_PTR id)
{
    if (id == 1) {
        KillTimer(1);
        m_projManager.m_currentTime += 1000;
        m_projManager.CommitSelection();
        m_nTickTimer = static_cast<int>(SetTimer(1, 1000, nullptr));
    } else if (id == kCaptionHoverTimer) {
        CPoint now;
        ::GetCursorPos(&now);
        ScreenToClient(&now);
        const CPoint before = m_ptLast;
        m_ptLast = now;
        bool keep = false;
        auto check = [&](const CRect& r, const CRect& invalid) {
            if (r.PtInRect(before) != r.PtInRect(now))
                InvalidateRect(&invalid, TRUE);
            if (r.PtInRect(before))
                keep = true;
        };
        for (int i = 0; i < m_nHitCount; ++i)
            check(m_rcHit[i], m_rcHit[i]);
        CRect logo = m_rcLogo;
        logo.InflateRect(2, 2);
        check(m_rcLogo, logo);
        check(m_rcCreate, m_rcCreate);
        if (!keep) {
            KillTimer(kCaptionHoverTimer);
            m_nHoverTimer = -1;
            if (CQorEditorApp* app = QorApp())
                app->m_dlgHelpTip.HideTip();
        }
    }
    Default();
}

void CQorEditorDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    if (id == 0 && item && item->CtlType == ODT_MENU && item->hDC)
        m_skinMenu.DrawItem(item);
    CDialog::OnDrawItem(id, item);
}

void CQorEditorDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (id == 0 && item && item->CtlType == ODT_MENU)
        m_skinMenu.MeasureItem(item);
    CDialog::OnMeasureItem(id, item);
}

LRESULT CQorEditorDlg::OnRestoreItemCanvas(WPARAM, LPARAM)
{
    m_rcItemPos = m_rcCentre;
    if (m_dlgItemPos.GetSafeHwnd())
        m_dlgItemPos.MoveWindow(&m_rcItemPos, TRUE);
    return 1;
}

LRESULT CQorEditorDlg::OnNewLayerProject(WPARAM, LPARAM)
{
    NewLayerProject();
    return 1;
}

void CQorEditorDlg::PauseServingMessages(DWORD milliseconds)
{
    // Serves messages sent by other threads while it waits, so that a
    // thread that sends to this one cannot deadlock the pause.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(10);
    }
}

void CQorEditorDlg::ConfirmExit()
{
    if (AfxMessageBox("Are you sure to exit this software?", MB_YESNO) == IDNO)
        return;
    CloseDown();
    CDialog::OnCancel();
}

void CQorEditorDlg::CloseDown()
{
    if (m_bClosedDown)
        return;
    m_bClosedDown = TRUE;
    if (m_dlgItemPos.GetSafeHwnd())
        m_dlgItemPos.DestroyWindow();
    m_dlgPlayWin.StopProjectPlayback();
    PauseServingMessages(200);
    if (m_dlgTimeline.GetSafeHwnd())
        m_dlgTimeline.DestroyWindow();
    m_projManager.CloseProject();
    CQorEditorApp* app = QorApp();
    if (app && FileExists(app->m_strTempFolder))
        DeleteFolder(app->m_strTempFolder);
    CleanProjectFolder();
}

void CQorEditorDlg::CleanProjectFolder()
{
    const CString proj = m_strProgramFolder + "\\Proj";
    CStringArray names;
    ListSubfolders(proj, "*.*", names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        const CString folder = proj + "\\" + names[i];
        if (IsFolderEmpty(folder))
            DeleteFolder(folder);
    }
}

void CQorEditorDlg::OnExportAudio()
{
    char path[MAX_PATH] = {};
    if (!ShowSaveFileDialog(m_hWnd, "mp3(*.mp3)\0*.mp3\0\0", path, MAX_PATH))
        return;
    ExportAudioTo(path);
}

void CQorEditorDlg::ExportAudioTo(const CString& path)
{
    m_producer.m_strProgramFolder = m_strProgramFolder;
    m_producer.m_strTempFolder = m_strTempFolder;
    m_producer.m_project = &m_projManager;
    // The popup follows g_nProgress: the export's progress is copied there
    // (a failure is told by the result once the export has ended).
    g_nProgress = 0;
    m_producer.m_progressSink = [](int value) {
        if (value >= 0)
            g_nProgress = value;
    };
    m_producer.StartAudioExport(0, path, m_strProjectFile);
    CProgressDlg progress(nullptr);
    progress.m_strStatus = "Dealing audio...";
    progress.DoModal();
    m_producer.EndAudioExport();
    m_producer.m_progressSink = nullptr;
    if (m_producer.LastResult() != 1)
        ReportWriteFailure();
}

void CQorEditorDlg::ReportWriteFailure()
{
    CString text;
    text.LoadString(IDS_WRITE_FAILED);
    AfxMessageBox(text, MB_OK);
}

void CQorEditorDlg::OnExportFrame()
{
    char path[MAX_PATH] = {};
    if (!ShowSaveFileDialog(m_hWnd, "Bmp(*.bmp)\0*.bmp\0\0", path, MAX_PATH))
        return;
    ExportFrameTo(path);
}

BOOL CQorEditorDlg::ExportFrameTo(const CString& path)
{
    m_producer.m_strProgramFolder = m_strProgramFolder;
    m_producer.m_strTempFolder = m_strTempFolder;
    m_producer.m_project = &m_projManager;
    const BOOL saved = m_producer.SaveCurrentFrame(path);
    if (!saved)
        ReportWriteFailure();
    return saved;
}
