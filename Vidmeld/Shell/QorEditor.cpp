/*
 * Runs the application from start to exit and supplies the painting, menu, message box and popup
 * helpers its dialogs share. InitInstance starts COM and GDI+, lets PrepareProgram read settings,
 * skin images and language, shows the progress popup and then runs the main window as a modal
 * dialog. ExitInstance undoes the startup once that window is gone. The painting helpers work from
 * colours and images held in the application object, so LoadSkinImages has to run before a dialog
 * can show them.
 */
#include "Vidmeld/Shell/QorEditor.h"

#include "Vidmeld/ImageEditor/VidmeldProjMan.h"

#include "Platform/Gdi/TextCheck.h"
#include "Platform/Kernel/WinClock.h"
#include "Platform/Kernel/WinCom.h"
#include "ReUse/Audio/DXAudioRecord/AudioCapDlg.h"
#include "ReUse/AppMan/AppManager.h"
#include "ReUse/DateTimeManager.h"
#include "ReUse/FileManager.h"
#include "Vidmeld/Shell/AppServices.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiDrawing/GdiPainters.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/GdiplusDrawing/ResourceImage.h"
#include "ReUse/IniSettings.h"
#include "ReUse/ProcessManager.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/LangSelDlg.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Shell/TerminationSignals.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>

Gdiplus::GdiplusStartupInput g_GdiplusStartupInput;

namespace {

constexpr const char* kLogSection = "LogConfig";
// The three caption buttons of a skinned dialog at the band's right end.
constexpr LONG kCaptionButtonsWidth = 56;

// Keeps the low eight bits, so a setting outside 0 to 255 wraps rather than stopping at the limit:
// 300 becomes 44 and -1 becomes 255.
BYTE LowByte(int value) { return static_cast<BYTE>(value & 0xFF); }

// The caller owns the scaled copy. The full-size picture serves only the scaling and is freed
// here; null comes back when the resource does not load.
Gdiplus::Image* Thumbnail(UINT id, int width, int height)
{
    Gdiplus::Image* original = nullptr;
    if (!LoadResourceImage(id, "png", &original) || !original)
        return nullptr;
    Gdiplus::Image* thumb = original->GetThumbnailImage(width, height, nullptr, nullptr);
    delete original;
    return thumb;
}

// The caller owns the image. The pointer starts as null, and DrawStretched skips a null image.
Gdiplus::Image* Picture(UINT id)
{
    Gdiplus::Image* image = nullptr;
    LoadResourceImage(id, "png", &image);
    return image;
}

} // namespace

// Gives null when there is no application object or it is of another class, so callers test the
// result before using it.
CQorEditorApp* QorApp() { return dynamic_cast<CQorEditorApp*>(AfxGetApp()); }

// Fills the replaceable actions with the real ones. m_fnRunMainWindow is not set here; while it is
// empty, RunMainWindow opens the dialog itself.
CQorEditorApp::CQorEditorApp() : CWinApp("Vidmeld")
{
    m_fnProgramFolder = [] { return GetProgramFolder(); };
    m_fnOpenPage = [](const CString& address) { OpenProgramOrDocument(address, "", TRUE); };
    m_fnStartEngine = [](const CString& folder) { InitFFmpegOnce(folder); };
}

// The skin images live as long as the process in the program; the object
// frees them so that tests leave nothing behind.
CQorEditorApp::~CQorEditorApp()
{
    FreeSkinImages();
    if (m_hLabelGround)
        ::DeleteObject(m_hLabelGround);
}

// Each pointer is cleared after its delete, so LoadSkinImages can call this before loading and the
// destructor can call it again without freeing an image twice.
void CQorEditorApp::FreeSkinImages()
{
    for (Gdiplus::Image** image : {&m_pImgListIcon, &m_pImgListIconHot, &m_pImgLogo, &m_pImgCanvas, &m_pImgGallery,
                                   &m_pLibraryIcons[0], &m_pLibraryIcons[1]}) {
        delete *image;
        *image = nullptr;
    }
    for (Gdiplus::Image*& image : m_pSmallIcons) {
        delete image;
        image = nullptr;
    }
}

void CQorEditorApp::WriteDefaultSettings(const CString& file)
{
    // An existing file is left as it is, even if it lacks some of the keys below; the defaults are
    // not merged into it.
    if (FileExists(file))
        return;
    WriteIniString(file, kLogSection, "ProductName", "Vidmeld");
    WriteIniInt(file, kLogSection, "LangSel", 0);
    // With 1 here, the first start asks for the language; ReadLanguageChoice sets it to 0
    // afterwards.
    WriteIniInt(file, kLogSection, "ShowLangSel", 1);
    WriteIniInt(file, kLogSection, "ppe", 0);
    WriteIniInt(file, kLogSection, "ShowThank_Install", 0);
    WriteIniString(file, kLogSection, "ThUrl", "");
    // Caption and status colours: a grey gradient.
    const struct {
        const char* key;
        int value;
    } colours[] = {{"TooFR", 150}, {"TooFG", 150}, {"TooFB", 150}, {"TooTR", 96}, {"TooTG", 96}, {"TooTB", 96},
                   {"StbFR", 140}, {"StbFG", 140}, {"StbFB", 140}, {"StbTR", 110}, {"StbTG", 110}, {"StbTB", 110}};
    for (const auto& c : colours)
        WriteIniInt(file, kLogSection, c.key, c.value);
}

void CQorEditorApp::ReadLanguageChoice(const CString& file)
{
    m_nLanguageIndex = GetIniInt(file, kLogSection, "LangSel");
    const int show = GetIniInt(file, kLogSection, "ShowLangSel");
    if (show == 1) {
        CLangSelDlg chooser(nullptr);
        chooser.DoModal();
        // The result of DoModal is not looked at: however the chooser closes, its m_nLanguage is
        // taken and stored, and later starts use the stored index without asking.
        m_nLanguageIndex = chooser.m_nLanguage;
        WriteIniInt(file, kLogSection, "LangSel", m_nLanguageIndex);
        WriteIniInt(file, kLogSection, "ShowLangSel", 0);
    }
    // show still holds the value read before the chooser reset it in the file. The index goes in
    // by address, so the loader can change it; such a change is not written back to the settings
    // here.
    m_hLanguageModule = LoadLanguagePack(m_strProgramFolder, show, &m_nLanguageIndex, &m_strLanguageName);
}

void CQorEditorApp::ReadSettings(const CString& file)
{
    m_strWindowTitle = GetIniString(file, kLogSection, "ProductName");
    m_strThankUrl = GetIniString(file, kLogSection, "ThUrl");
    m_nScreenshotOffer = GetIniInt(file, kLogSection, "ppe");
    // targets and keys run in parallel: entry i of one belongs to entry i of the other. A new
    // colour goes into both at the same place, and the loop limit of 12 grows with it.
    BYTE* targets[] = {&m_nTooFR, &m_nTooFG, &m_nTooFB, &m_nTooTR, &m_nTooTG, &m_nTooTB,
                       &m_nStbFR, &m_nStbFG, &m_nStbFB, &m_nStbTR, &m_nStbTG, &m_nStbTB};
    const char* keys[] = {"TooFR", "TooFG", "TooFB", "TooTR", "TooTG", "TooTB",
                          "StbFR", "StbFG", "StbFB", "StbTR", "StbTG", "StbTB"};
    for (int i = 0; i < 12; ++i)
        *targets[i] = LowByte(GetIniInt(file, kLogSection, keys[i]));
}

void CQorEditorApp::LoadSkinImages()
{
    // Drops the former set first, so a second call replaces the images instead of leaking them.
    FreeSkinImages();
    m_pLibraryIcons[0] = Thumbnail(IDP_LIBRARY_SOUND, m_nLargeIconWidth, m_nLargeIconHeight);
    m_pLibraryIcons[1] = Thumbnail(IDP_LIBRARY_ITEM, m_nLargeIconWidth, m_nLargeIconHeight);
    const UINT small[] = {IDP_SMALL_DARK, IDP_SMALL_LIGHT, IDP_SMALL_BLUE};
    for (int i = 0; i < 3; ++i)
        m_pSmallIcons[i] = Thumbnail(small[i], m_nSmallIconWidth, m_nSmallIconHeight);
    // The count stays three even if a thumbnail could not be made, so an entry of m_pSmallIcons
    // can be null.
    m_nSmallIconCount = 3;
    m_pImgListIcon = Picture(IDP_LIST_ICON);
    m_pImgListIconHot = Picture(IDP_LIST_ICON_HOT);
    m_pImgLogo = Picture(IDP_LOGO);
    m_pImgCanvas = Picture(IDP_CANVAS);
    m_pImgGallery = Picture(IDP_GALLERY);
}

BOOL CQorEditorApp::InitInstance()
{
    // 1. COM and GDI+.
    m_bComStarted = SUCCEEDED(CoInitialize(nullptr));
    // Has to come before PrepareProgram, which loads the skin pictures through GDI+. The token is
    // kept for the shutdown in ExitInstance.
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &g_GdiplusStartupInput, nullptr);
    InstallApplicationServices(m_projManager, m_frameEffects);
    // 2 to 8.
    PrepareProgram();
    // 9. The progress popup.
    m_dlgProgress.m_strStatus = "Initializing  ...";
    // Set before the popup is shown, because ShowProgressPopup formats the percentage from it.
    // With reset FALSE the value stays, and the popup starts at 5%.
    g_nProgress = 5;
    ShowProgressPopup(FALSE, FALSE, FALSE);
    // 10. A settling pump of about half a second.
    // Timed by the clock, so that slow dispatches do not lengthen it.
    const DWORD settleStart = GetTickCount();
    // The elapsed time is measured from settleStart after each round, and the unsigned subtraction
    // stays right even when the tick count wraps. One round takes at most one message from the
    // queue.
    for (DWORD waited = 0; waited < 500 && !TerminationRequested(); waited = GetTickCount() - settleStart) {
        MSG msg;
        // The upper limit leaves messages from WM_USER upwards in the queue for later loops.
        // WM_QUIT is delivered whatever the filter says.
        if (::PeekMessageA(&msg, nullptr, 0, WM_USER - 1, PM_REMOVE)) {
            // PM_REMOVE has already taken the quit message out, so it is posted again for the next
            // message loop to find.
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // Sleeps 30 ms or whatever is left of the 500: after 480 ms it sleeps 20, after 520 ms it
        // sleeps 0. The inner min keeps the unsigned subtraction from wrapping to a huge wait.
        Sleep(std::min<DWORD>(30, 500 - std::min<DWORD>(500, GetTickCount() - settleStart)));
    }
    // 11. The main window, modal (unless a signal ended the program).
    if (!TerminationRequested())
        RunMainWindow();
    // FALSE keeps the framework from starting its own message loop: the modal window has already
    // done its work, and the program goes on to ExitInstance.
    return FALSE;
}

void CQorEditorApp::PrepareProgram()
{
    // 2. Folders and settings.
    m_strProgramFolder = m_fnProgramFolder();
    const CString settings = m_strProgramFolder + "\\LogConfig.dat";
    // Runs before any setting is read, so that a first start finds the keys in place.
    WriteDefaultSettings(settings);
    // 7, 8 come first: the language chooser's caption shows the window
    // title and the logo like every skinned dialog. Neither depends on the
    // language.
    ReadSettings(settings);
    LoadSkinImages();
    // 3, 4. Language choice and module.
    ReadLanguageChoice(settings);
    // 5, 6.
    m_strTempFolder = m_strProgramFolder + "\\Temp";
    if (!FileExists(m_strTempFolder))
        CreateDirectoryA(m_strTempFolder, nullptr);
    m_strGlobalConfigPath = m_strProgramFolder + "\\globalconfig.dat";
    m_strProdConfigPath = m_strProgramFolder + "\\prodconfig.dat";
}

void CQorEditorApp::RunMainWindow()
{
    // A function set here replaces the window completely: no dialog is built, m_pMainWnd is not
    // touched and CloseDown is not called.
    if (m_fnRunMainWindow) {
        m_fnRunMainWindow();
        return;
    }
    CQorEditorDlg dialog(nullptr);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // A signal ended the loops: the exit steps the question would have led to.
    if (TerminationRequested())
        dialog.CloseDown();
    // The dialog is a local object and ends with this function, so the pointer to it must not
    // outlive it.
    m_pMainWnd = nullptr;
}

// The order matters: the documents go while GDI+ still runs, then GDI+ itself, then COM and the
// language module. Each token, flag or handle is reset after its release, so a second call does
// not release it again.
int CQorEditorApp::ExitInstance()
{
    // Voice recordings whose input did not answer Stop in time.
    CAudioCapDlg::JoinHandedOverRuns(CAudioCapDlg::kStopWait);
    // The image documents of the run (before the picture library ends).
    for (INT_PTR i = 0; i < g_arrVidmeldProjMans.GetSize(); ++i)
        delete static_cast<CVidmeldProjMan*>(g_arrVidmeldProjMans[i]);
    // The list holds raw pointers that MakeCurrent handed over, so the loop above is what frees
    // them. Emptying the list and clearing the current document leaves no pointer to a freed one.
    g_arrVidmeldProjMans.RemoveAll();
    g_pCurVidmeldProjMan = nullptr;
    if (m_gdiplusToken) {
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
        m_gdiplusToken = 0;
    }
    // Only a successful CoInitialize may be matched by CoUninitialize. S_FALSE, COM already
    // started on this thread, counts as success and needs the match too.
    if (m_bComStarted) {
        CoUninitialize();
        m_bComStarted = FALSE;
    }
    if (m_hLanguageModule) {
        FreeLibrary(m_hLanguageModule);
        m_hLanguageModule = nullptr;
    }
    return CWinApp::ExitInstance();
}

// AfxMessageBox arrives at this override, which shows the text in a CTipDlg instead of the system
// box. The help context is ignored, and a null prompt becomes an empty line.
int CQorEditorApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT)
{
    CTipDlg box(nullptr);
    box.m_bFixedWidth = TRUE;
    box.m_arrLines.Add(prompt ? prompt : "");
    box.m_strOkText.LoadString(IDS_BOX_OK);
    // The buttons come from the button kind alone: icon and default-button
    // flags never take a choice away.
    const UINT buttons = type & MB_TYPEMASK;
    // MB_YESNO with MB_ICONQUESTION is 0x24; the mask leaves 4, which is MB_YESNO, so the question
    // still gets both buttons.
    const bool yesNo = buttons == MB_YESNO || buttons == MB_YESNOCANCEL;
    // A kind that is not handled here, such as MB_RETRYCANCEL, keeps the single OK button.
    if (buttons == MB_OKCANCEL) {
        box.m_bTwoButtons = TRUE;
        box.m_strCancelText.LoadString(IDS_BOX_CANCEL);
    } else if (yesNo) {
        box.m_strOkText.LoadString(IDS_BOX_YES);
        box.m_strCancelText.LoadString(IDS_BOX_NO);
        box.m_bTwoButtons = TRUE;
    }
    int result = static_cast<int>(box.DoModal());
    // The box answers IDOK or IDCANCEL, but yes/no callers such as AskProjectSavePath test for
    // IDNO. With MB_YESNO every IDCANCEL becomes IDNO; with MB_YESNOCANCEL only one with
    // m_bSecondButton set does, and otherwise IDCANCEL remains as the third answer.
    if (yesNo) {
        if (result == IDOK)
            result = IDYES;
        else if (result == IDCANCEL && (buttons == MB_YESNO || box.m_bSecondButton))
            result = IDNO;
    }
    return result;
}

void CQorEditorApp::OpenPage(const CString& address)
{
    if (!address.IsEmpty() && m_fnOpenPage)
        m_fnOpenPage(address);
}

void CQorEditorApp::OpenHelpPage(CWnd*)
{
    // The page name is appended without a separator, so the setting has to bring its own closing
    // slash. An empty setting opens nothing.
    if (!m_strThankUrl.IsEmpty())
        OpenPage(m_strThankUrl + "help.html");
}

namespace {

void FillClient(CWnd* window, CDC* dc, const Gdiplus::Color& colour)
{
    CRect client;
    window->GetClientRect(&client);
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::SolidBrush brush(colour);
    graphics.FillRectangle(&brush, Gdiplus::Rect(client.left, client.top, client.Width(), client.Height()));
}

// The picture is stretched to the rectangle without keeping its proportions. A null image draws
// nothing and leaves the background showing.
void DrawStretched(CDC* dc, Gdiplus::Image* image, const CRect& rect)
{
    if (!image)
        return;
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    graphics.DrawImage(image, rect.left, rect.top, rect.Width(), rect.Height());
}

} // namespace

void CQorEditorApp::FillDialogBackground(CWnd* window, CDC* dc) { FillClient(window, dc, m_clrDialogBack); }

void CQorEditorApp::FillPanelBackground(CWnd* window, CDC* dc) { FillClient(window, dc, m_clrPanelBack); }

void CQorEditorApp::FillGradient(CDC* dc, CRect rect)
{
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::Color start(255, GetRValue(m_clrGradientStart), GetGValue(m_clrGradientStart), GetBValue(m_clrGradientStart));
    Gdiplus::Color end(255, GetRValue(m_clrGradientEnd), GetGValue(m_clrGradientEnd), GetBValue(m_clrGradientEnd));
    // The two corner points make the colours run along the diagonal of the rectangle, opaque at
    // both ends.
    Gdiplus::LinearGradientBrush brush(Gdiplus::Point(rect.left, rect.top), Gdiplus::Point(rect.right, rect.bottom),
                                       start, end);
    graphics.FillRectangle(&brush, Gdiplus::Rect(rect.left, rect.top, rect.Width(), rect.Height()));
}

void CQorEditorApp::DrawCaption(const CString& title, CRect rect, CDC* dc)
{
    CRect band = rect;
    // Only the band's height comes from m_rcCaptionTitle; its top and sides are the caller's. The
    // title itself is placed by m_rcCaptionTitle alone.
    band.bottom = m_rcCaptionTitle.bottom + 1;
    FillGradientRect(dc, &band, 2, GetRValue(m_clrCaption), GetGValue(m_clrCaption), GetBValue(m_clrCaption), 3, 0, 0, 0);
    if (title.IsEmpty())
        return;
    TEXTMETRICA tm{};
    dc->GetTextMetrics(&tm);
    CRect text = m_rcCaptionTitle;
    // First estimate by average width, with one character to spare: 10 letters of 7 pixels give 11
    // * 7 + 2 = 79.
    text.right = text.left + (title.GetLength() + 1) * tm.tmAveCharWidth + 2;
    // Wide letters can take more than the average width: the title keeps
    // the room it needs, up to the caption buttons.
    const LONG needed = text.left + dc->GetTextExtent(title).cx + 2;
    // The estimate is only ever widened. In a caption ending at 400 the limit is 400 - 56 = 344:
    // from an estimate of 250, a title needing 300 gets 300 and one needing 360 is cut at 344.
    text.right = std::max(text.right, std::min(needed, rect.right - kCaptionButtonsWidth));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_clrTitleText);
    CString copy = title;
    dc->DrawText(copy, &text, 0);
}

// Both callers compare the result with the plain dialog colour; when they are equal, the label
// needs no ground of its own.
COLORREF CQorEditorApp::LabelGround(COLORREF text) const
{
    return textcheck::ReadableGround(RGB(m_clrDialogBack.GetR(), m_clrDialogBack.GetG(), m_clrDialogBack.GetB()),
                                     text);
}

void CQorEditorApp::FillLabelGround(CDC* dc, const CString& text, const CRect& room, UINT format,
                                    COLORREF colour) const
{
    const COLORREF ground = LabelGround(colour);
    if (text.IsEmpty() || ground == RGB(m_clrDialogBack.GetR(), m_clrDialogBack.GetG(), m_clrDialogBack.GetB()))
        return;
    // The ground reaches 4 pixels past the text on either side, and at most 4 past the room: a
    // text of 50 in a room of 100 gives min(58, 108) = 58.
    const int width = std::min(dc->GetTextExtent(text).cx + 8, room.Width() + 8);
    int left = room.left - 4;
    // The ground follows the text's alignment. For a room from 20 to 120 and a width of 58, left
    // is 16 by default, 20 + 21 = 41 when centred and 124 - 58 = 66 at the right.
    if (format & DT_CENTER)
        left = room.left + (room.Width() - width) / 2;
    else if (format & DT_RIGHT)
        left = room.right + 4 - width;
    dc->FillSolidRect(left, room.top, width, room.Height(), ground);
}

HBRUSH CQorEditorApp::CtlColorStatic(HBRUSH* defaultBrush, CDC* dc, UINT kind)
{
    if (kind != CTLCOLOR_STATIC)
        return *defaultBrush;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_clrText);
    // The labels keep their white and the dialogs their light grey; where
    // the one does not read on the other, a label lies on a darker shade of
    // the grey.
    const COLORREF ground = LabelGround(m_clrText);
    // A null brush paints nothing, so the dialog's own background stays visible behind the label.
    if (ground == RGB(m_clrDialogBack.GetR(), m_clrDialogBack.GetG(), m_clrDialogBack.GetB()))
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    // The brush is kept between calls and made anew only when the ground colour changes. It stays
    // the property of this object, so a caller must not delete it.
    if (!m_hLabelGround || m_clrLabelGround != ground) {
        if (m_hLabelGround)
            ::DeleteObject(m_hLabelGround);
        m_hLabelGround = ::CreateSolidBrush(ground);
        m_clrLabelGround = ground;
    }
    return m_hLabelGround;
}

void CQorEditorApp::DrawListIcon(CDC* dc, CRect rect) { DrawStretched(dc, m_pImgListIcon, rect); }

void CQorEditorApp::DrawListIconHot(CDC* dc, CRect rect) { DrawStretched(dc, m_pImgListIconHot, rect); }

void CQorEditorApp::DrawGradientDot(CDC* dc, CRect rect)
{
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::GraphicsPath path;
    path.AddEllipse(rect.left, rect.top, rect.Width(), rect.Height());
    // The ellipse serves twice, as the shape of the gradient and as the area filled: green in the
    // middle, fading to light grey at the rim.
    Gdiplus::PathGradientBrush brush(&path);
    brush.SetCenterColor(Gdiplus::Color(255, 0, 128, 0));
    Gdiplus::Color edge(255, 245, 245, 245);
    // SetSurroundColors takes the count by address because it writes back how many colours it
    // used; one colour covers the whole rim.
    int count = 1;
    brush.SetSurroundColors(&edge, &count);
    graphics.FillPath(&brush, &path);
}

void CQorEditorApp::DrawGreenMarker(CDC* dc, CRect rect) { DrawShape(dc, RGB(0, 255, 0), RGB(0, 255, 0), 12, &rect); }

// TrackPopupMenu returns only once the menu has closed, so the hook and the loaded menu last
// exactly as long as they are needed. The hook is removed even when the menu does not load. x and
// y are screen coordinates.
void CQorEditorApp::TrackSkinPopupMenu(int x, int y, UINT menuId, CWnd* owner)
{
    m_skinMenu.InstallHook(AfxGetInstanceHandle(), TRUE);
    if (m_skinMenu.LoadMenu(menuId)) {
        m_skinMenu.MakeOwnerDraw(m_skinMenu.GetSafeHmenu(), FALSE);
        if (CMenu* popup = m_skinMenu.GetSubMenu(0))
            popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, x, y, owner);
        m_skinMenu.DestroyMenu();
    }
    m_skinMenu.RemoveHook();
}

void CQorEditorApp::DrawMenuItem(int controlId, LPDRAWITEMSTRUCT item)
{
    // Owner-draw messages for menus carry control id 0; those of real controls are left alone.
    if (controlId == 0 && item && item->hDC && item->CtlType == ODT_MENU)
        m_skinMenu.DrawItem(item);
}

void CQorEditorApp::MeasureMenuItem(int controlId, LPMEASUREITEMSTRUCT item)
{
    if (controlId == 0 && item && item->CtlType == ODT_MENU)
        m_skinMenu.MeasureItem(item);
}

void CQorEditorApp::TrackHover(CWnd* window, const std::vector<const CRect*>& spots, CPoint* lastPoint, int* timerId)
{
    CPoint now;
    ::GetCursorPos(&now);
    window->ScreenToClient(&now);
    const CPoint before = *lastPoint;
    *lastPoint = now;
    bool wasInside = false;
    for (const CRect* spot : spots) {
        // A spot is repainted only when the pointer crossed its edge since the last call, which
        // avoids flicker while it rests.
        if (spot->PtInRect(before) != spot->PtInRect(now))
            window->InvalidateRect(spot, TRUE);
        wasInside = wasInside || spot->PtInRect(before);
    }
    // This looks at the previous point, not the present one: the call that sees the pointer leave
    // repaints the spot, and the next one stops the timer. lastPoint must therefore lie inside a
    // spot when the timer starts, or the first call ends it.
    if (!wasInside) {
        window->KillTimer(*timerId);
        *timerId = -1;
        m_dlgHelpTip.HideTip();
    }
}

void CQorEditorApp::ShowProgressPopup(BOOL reset, BOOL capture, BOOL topmost)
{
    // The window is created on first use and reused while it exists. It is modeless, so the caller
    // carries on with its work.
    if (!m_dlgProgress.GetSafeHwnd())
        m_dlgProgress.Create(IDD_PROGRESS, nullptr);
    if (reset)
        g_nProgress = 0;
    m_dlgProgress.Show(reset, capture);
    // Format is variadic, so it gets the plain number from load(), not the object. UpdateData then
    // moves the text to its control.
    m_dlgProgress.m_strPercent.Format("%d%%", g_nProgress.load());
    m_dlgProgress.UpdateData(FALSE);
    if (topmost)
        ::SetWindowPos(m_dlgProgress.GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CQorEditorApp::ShowMediaProperties(const CString& path)
{
    CTipDlg box(nullptr);
    box.m_strBoxTitle = "Properties";
    box.m_nWidth = 400;
    // Lines and their kinds are parallel arrays; adding both in one place keeps them the same
    // length.
    auto add = [&box](const CString& line, UINT kind) {
        box.m_arrLines.Add(line);
        box.m_arrLineKinds.Add(kind);
    };
    add("FileName: " + path, 0);
    CString size;
    // Bytes divided by 1024 * 1024: a file of 1572864 bytes shows as 1.500 M.
    size.Format("File size: %-.3f M", GetFileLength(path) / 1048576.0);
    add(size, 0);
    // 2 leads to the picture lines, 0 and 1 to a video or audio type; any other value leaves just
    // the name and size.
    const int kind = CQorProjManager::GetMediaType(path);
    CString type;
    if (kind == 2) {
        type.LoadString(IDS_KIND_IMAGE);
        add("Type: " + type, 0);
        // An undecodable picture shows the lines above only.
        if (Gdiplus::Image* image = LoadImageFile(path)) {
            // An image object can exist although decoding failed, so its status and width are
            // tested before its figures are shown. It is freed in either case.
            if (image->GetLastStatus() == Gdiplus::Ok && image->GetWidth() > 0) {
                CString line;
                line.Format("Width: %d", static_cast<int>(image->GetWidth()));
                add(line, 0);
                line.Format("Height: %d", static_cast<int>(image->GetHeight()));
                add(line, 0);
                // This is the number of bits per pixel, not the format constant: a 24-bit RGB
                // picture shows 24.
                line.Format("PixFormat: %d", static_cast<int>(Gdiplus::GetPixelFormatSize(image->GetPixelFormat())));
                add(line, 0);
            }
            delete image;
        }
    } else if (kind == 0 || kind == 1) {
        type.LoadString(kind == 0 ? IDS_KIND_VIDEO : IDS_KIND_AUDIO);
        add("Type: " + type, 0);
    }
    box.DoModal();
}
