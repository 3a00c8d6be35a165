/*
 * Plays projects, recordings and other media in one pane and draws its own seek bar, time box and
 * buttons. OpenMedia picks by file extension between the shared compositor, the recording player's
 * window and the in-process media player. The current time lives in the project manager: seeking
 * and stepping change it there and announce it, and the pane redraws knob and frame on
 * kMsgSelectionCommitted, while kMsgPlayPosition brings the time during playback. m_bStarted and
 * m_bPaused decide what the play button does next. LayoutControls sets the rectangles that both
 * painting and hit tests use.
 */
#include "Vidmeld/Players/PlayWinDlg.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include "ReUse/Audio/ADMixerManager.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiDrawing/BitmapPixels.h"
#include "ReUse/GdiDrawing/LevelBars.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/GdiplusDrawing/ButtonPicture.h"
#include "ReUse/GdiplusDrawing/ResourceImage.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/TextCheck.h"
#include "Platform/Kernel/HeldInt.h"
#include "Platform/Kernel/WinClock.h"

#include <algorithm>
#include <cmath>

BEGIN_MESSAGE_MAP(CPlayWinDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_MESSAGE(kMsgSelectionCommitted, OnSelectionCommitted)
    ON_MESSAGE(kMsgPlayPosition, OnPlayPosition)
    ON_MESSAGE(kMsgRepaintPositionBar, OnRepaintPositionBar)
END_MESSAGE_MAP()

namespace {

// A full-size 32-bit copy of a picture; null for none.
std::unique_ptr<Gdiplus::Bitmap> CopyPicture(Gdiplus::Image* image)
{
    if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0)
        return nullptr;
    // A bitmap of its own with an alpha channel, whatever format the source has, so opacity can be
    // changed and the source deleted.
    auto copy = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(image->GetWidth()),
                                                  static_cast<INT>(image->GetHeight()), PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(copy.get());
    // The explicit size copies pixel for pixel; without it GDI+ would scale by the picture's
    // resolution.
    graphics.DrawImage(image, 0, 0, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()));
    return copy;
}

void FillShape(CDC* dc, const CRect& rect, COLORREF colour, int shape = 0)
{
    // Drawing gets a copy, so the caller's rectangle stays as it is.
    CRect box = rect;
    DrawShape(dc, colour, colour, shape, &box);
}

bool Contains(const CRect& rect, CPoint point) { return rect.PtInRect(point) != FALSE; }

} // namespace

CPlayWinDlg::CPlayWinDlg(CWnd* parent) : CDialog(IDD_PLAYWIN, parent) {}

CPlayWinDlg::~CPlayWinDlg()
{
    // The compositor must not keep drawing into this pane's context.
    StopProjectPlayback();
    m_mediaPlayer.Stop();
    m_dlgPlayer.StopPlayback();
}

// The project manager and the program folder have to be set before the dialog is created: the pane
// registers as a view here, and icons and tips are read from below that folder.
BOOL CPlayWinDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_pProjManager)
        m_pProjManager->AddView(GetSafeHwnd());
    Gdiplus::Image* loaded = nullptr;
    if (LoadResourceImage(IDP_PLAY_BUTTON, "png", &loaded) && loaded) {
        // Two separate copies, since the normal one is made translucent and the one for hovering
        // brighter.
        m_pButtonImage = CopyPicture(loaded);
        m_pButtonImageHot = CopyPicture(loaded);
    }
    delete loaded;
    if (m_pButtonImage) {
        SetBitmapOpacity(m_pButtonImage.get(), m_nTransparency);
        AdjustBitmapBrightness(m_pButtonImageHot.get(), 5, 0, 255);
    }
    auto loadIcon = [this](const char* name) {
        std::unique_ptr<Gdiplus::Image> image(LoadEncryptedImage(m_strProgramFolder + name));
        std::unique_ptr<Gdiplus::Bitmap> icon = CopyPicture(image.get());
        if (icon) {
            SetBitmapOpacity(icon.get(), m_nTransparency);
            AdjustBitmapBrightness(icon.get(), 160, 0, 255);
        }
        return icon;
    };
    m_pFullScreenIcon = loadIcon("\\playdata\\fullscreen.dat");
    m_pExitFullScreenIcon = loadIcon("\\playdata\\fullscreen_exit.dat");
    m_pParent = GetParent();
    m_wndFFPlay.Create(IDD_FFPLAYWIN, this);
    m_wndFFPlay.ShowWindow(SW_HIDE);
    m_dlgPlayer.Create(IDD_PLAYERWIN, this);
    m_dlgPlayer.ShowWindow(SW_HIDE);
    // The lines are used by button index, so their order in the file must follow the order of the
    // buttons.
    m_arrTips.RemoveAll();
    ReadEncryptedTextLines(m_strProgramFolder + "\\Datas\\Tips\\playctrltips.dat", "\r\n", m_arrTips);
    // Needed once more here: a WM_SIZE that came before the two child windows existed could not
    // place them.
    LayoutControls();
    return TRUE;
}

void CPlayWinDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    LayoutControls();
}

// Places everything from the client size. With a button size of 30 the row is 30 high and ends 1
// pixel above the bottom, the left buttons begin 40 apart, and the time box takes 120 pixels
// ending 15 before the right edge. Full screen and volume are placed from the time box leftward,
// with 60 pixels left free between volume and time.
void CPlayWinDlg::LayoutControls()
{
    if (!GetSafeHwnd())
        return;
    CRect c;
    GetClientRect(&c);
    m_rcClient = c;
    const int s = m_nButtonSize, half = s / 2;
    m_rcTitle.SetRect(c.left, c.top, c.right, c.top + 20);
    m_rcVideo.SetRect(c.left + m_nVideoMargin, c.top + 20, c.right - m_nVideoMargin, c.bottom - 45);
    m_rcControlBar.SetRect(c.left + 1, c.bottom - 45, c.right, c.bottom);
    const CRect& bar = m_rcControlBar;
    m_rcSeekBar.SetRect(bar.left + half, bar.top + 6, bar.right - half, bar.top + 10);
    const int centreY = bar.bottom - 1 - half;
    const int rowTop = centreY - half, rowBottom = rowTop + s;
    m_rcTime.SetRect(bar.right - half - 120, rowTop, bar.right - half, rowBottom);
    // The last two buttons are left out here; they are placed from the right below.
    for (int i = 0; i < m_nButtonCount - 2; ++i) {
        const int left = bar.left + half + i * (s + 10);
        m_rcButtons[i].SetRect(left, rowTop, left + s, rowBottom);
    }
    const int fullRight = m_rcTime.left - 4 * 10 - 3 * s;
    m_rcButtons[m_nButtonCount - 2].SetRect(fullRight - s, rowTop, fullRight, rowBottom);
    const int volumeLeft = fullRight + 10;
    m_rcButtons[m_nButtonCount - 1].SetRect(volumeLeft, rowTop, volumeLeft + 2 * s, rowBottom);
    // The players' windows cover the video rectangle.
    if (m_wndFFPlay.GetSafeHwnd())
        m_wndFFPlay.MoveWindow(&m_rcVideo);
    // In full screen the recording player has its own size, which a layout of this pane must not
    // undo.
    if (m_dlgPlayer.GetSafeHwnd() && !m_dlgPlayer.m_bFullScreen)
        m_dlgPlayer.MoveWindow(&m_rcVideo);
}

// Gives 0 without a project or timeline; FormatTime then shows frame 0.
float CPlayWinDlg::FramesPerSecond()
{
    TimelineItem* timeline = m_pProjManager ? m_pProjManager->GetCurrentTimeline() : nullptr;
    return timeline ? timeline->record.FramesPerSecond() : 0.0f;
}

// Writes hours, minutes, seconds and the frame within the second, without leading zeros. 3725500
// ms at 25 frames per second: 1 hour leaves 125.5 s, 2 minutes leave 5.5 s, and half a second is
// 12.5 frames, cut to 12, so the text is "1:2:5;12".
CString CPlayWinDlg::FormatTime(int64_t ms, float fps)
{
    double v = ms / 1000.0;
    const int h = HeldInt32((v - static_cast<int64_t>(v) % 3600) / 3600);
    v -= 3600.0 * h;
    const int m = HeldInt32((v - static_cast<int64_t>(v) % 60) / 60);
    v -= 60.0 * m;
    const int sec = static_cast<int>(static_cast<int64_t>(v) % 60);
    const double frames = fps * (v - sec);
    // Converting a value that is not finite or does not fit an int is undefined, so such a frame
    // number becomes 0.
    const int f = std::isfinite(frames) && frames > -1e9 && frames < 1e9 ? static_cast<int>(frames) : 0;
    CString text;
    text.Format("%d:%d:%d;%d", h, m, sec, f);
    return text;
}

// Scales a time to a pixel on the seek bar: 15000 of 60000 on a bar 400 wide lies 100 pixels from
// its left. The product is formed in 64 bits because long times would overflow an int. Without a
// length the knob rests at the left end.
int CPlayWinDlg::KnobX(int64_t position, int64_t length) const
{
    if (length <= 0)
        return m_rcSeekBar.left;
    return m_rcSeekBar.left + static_cast<int>(static_cast<int64_t>(m_rcSeekBar.Width()) * position / length);
}

// The reverse of KnobX: 100 pixels into a bar 400 wide with a length of 60000 gives 15000. It does
// not limit x, so callers must pass a point within the bar to get a time between 0 and the length.
int64_t CPlayWinDlg::PositionAtX(int x, int64_t length) const
{
    const int width = m_rcSeekBar.Width();
    if (width <= 0 || length <= 0)
        return 0;
    return static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(x - m_rcSeekBar.left) * length) / width);
}

// ------------------------------------------------------------------ paint

void CPlayWinDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Painted from back to front, the later areas over the earlier ones; the knob and buttons need
    // the bar beneath them.
    FillShape(&dc, client, m_clrBack);
    FillShape(&dc, m_rcTitle, RGB(122, 122, 122));
    CRect lower = m_rcTitle;
    lower.top += m_rcTitle.Height() / 2;
    FillShape(&dc, lower, RGB(31, 31, 31));
    FillShape(&dc, m_rcControlBar, RGB(130, 130, 130));
    CRect strip = m_rcControlBar;
    strip.top = strip.bottom - m_nButtonSize / 2;
    FillShape(&dc, strip, RGB(38, 38, 38));
    FillShape(&dc, m_rcSeekBar, RGB(112, 112, 112));
    PaintKnob(&dc, KnobX(m_nPosition, m_nLength));
    DrawTimeText(&dc);
    DrawButtons(&dc);
    // Without a cached frame there is nothing to show, so the video area is black.
    if (!m_pProjManager || !m_pProjManager->m_cachedFrame)
        FillVideoBlack(&dc);
    else if (m_pPlayer && !MediaPlayerActive())
        m_pPlayer->RenderFrame(&dc, &m_rcVideo); // draws nothing while the compositor plays
}

void CPlayWinDlg::FillVideoBlack(CDC* dc)
{
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    graphics.FillRectangle(&black, m_rcVideo.left, m_rcVideo.top, m_rcVideo.Width(), m_rcVideo.Height());
}

// Moves the knob outside of WM_PAINT: it paints the upper band of the control bar and the seek bar
// again to wipe out the old knob, then draws the new one. With the seek bar 4 high the band ends
// 14 pixels below the bar's top, one pixel past the knob, which covers its smoothed edge.
void CPlayWinDlg::DrawSeekKnob(CDC* dc, int x)
{
    const float y = m_rcSeekBar.top + m_rcSeekBar.Height() / 2.0f;
    CRect band = m_rcControlBar;
    band.bottom = static_cast<int>(y + 5) + 1;
    FillShape(dc, band, RGB(130, 130, 130));
    FillShape(dc, m_rcSeekBar, RGB(112, 112, 112));
    PaintKnob(dc, x);
}

void CPlayWinDlg::PaintKnob(CDC* dc, int x)
{
    const float y = m_rcSeekBar.top + m_rcSeekBar.Height() / 2.0f;
    // Recorded as well as drawn, since OnLButtonDown uses this rectangle to tell whether a drag
    // begins.
    m_rcKnob.SetRect(x - 5, static_cast<int>(y - 5), x + 5, static_cast<int>(y + 5));
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, 20, 20, 20));
    graphics.FillEllipse(&brush, m_rcKnob.left, m_rcKnob.top, m_rcKnob.Width(), m_rcKnob.Height());
}

CString CPlayWinDlg::TimeText()
{
    // Asks the project directly, as m_nLength is refreshed just when playing starts or a selection
    // is committed.
    const int64_t length = m_pProjManager ? m_pProjManager->GetTimelineDuration() : m_nLength;
    const float fps = FramesPerSecond();
    return FormatTime(m_nPosition, fps) + "/" + FormatTime(length, fps);
}

void CPlayWinDlg::DrawTimeText(CDC* dc)
{
    const CString text = TimeText();
    // The box grows to the left into the free space before the volume
    // button when the text needs more than its 120 pixels.
    CRect box = m_rcTime;
    // 4 pixels of room on each side of the text. A text of 140 needs 148, so the box reaches 28
    // pixels further left than usual, unless the volume button stops it.
    const int needed = dc->GetTextExtent(text).cx + 8;
    if (needed > box.Width())
        box.left = std::max<LONG>(box.right - needed, m_rcButtons[kVolume].right + 4);
    // A shorter text than the last leaves part of the wider box uncovered:
    // the bar is painted there again.
    if (m_rcTimeShown.left < box.left && m_rcTimeShown.Height() > 0) {
        const CRect uncovered(m_rcTimeShown.left, m_rcTimeShown.top, box.left, m_rcTimeShown.bottom);
        InvalidateRect(&uncovered, FALSE);
    }
    // Remembered so that the next call can find what a narrower box no longer covers, and so that
    // others invalidate the area really drawn.
    m_rcTimeShown = box;
    // Turns a transparency in percent into an alpha value: 0 gives 255, 40 gives 153.
    const BYTE alpha = static_cast<BYTE>((100 - m_nTransparency) * 255 / 100);
    {
        Gdiplus::Graphics graphics(dc->GetSafeHdc());
        Gdiplus::SolidBrush brush(Gdiplus::Color(alpha, 156, 156, 156));
        graphics.FillRectangle(&brush, box.left, box.top, box.Width(), box.Height());
    }
    // The light grey text does not read on the box's grey: it lies on a
    // darker shade of that grey, a little wider than the text.
    constexpr COLORREF kTextColour = RGB(200, 200, 200);
    const COLORREF ground = textcheck::ReadableGround(RGB(156, 156, 156), kTextColour);
    const int width = std::min(needed, box.Width());
    dc->FillSolidRect(box.left + (box.Width() - width) / 2, box.top + 1, width, box.Height() - 2, ground);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kTextColour);
    dc->DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CPlayWinDlg::DrawButtons(CDC* dc)
{
    const HDC hdc = dc->GetSafeHdc();
    const COLORREF glyph = RGB(80, 80, 80);
    for (int i = 0; i < m_nButtonCount; ++i) {
        const CRect r = m_rcButtons[i];
        const bool hot = Contains(r, m_ptLast);
        {
            // The block ends this Graphics object before FillShape draws on the same context.
            Gdiplus::Graphics graphics(hdc);
            graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
            Gdiplus::SolidBrush hover(Gdiplus::Color(200, 180, 180, 180));
            // All but the last two buttons have a picture; full screen and volume get a background
            // under the cursor alone.
            if (i < m_nButtonCount - 2) {
                DrawButtonPicture(graphics, hot ? m_pButtonImageHot.get() : m_pButtonImage.get(),
                                  Gdiplus::Rect(r.left + 2, r.top + 2, r.Width() - 4, r.Height() - 4), GetSafeHwnd(),
                                  "play button " + std::to_string(i));
            } else if (hot && i == kFullScreen) {
                graphics.FillEllipse(&hover, r.left, r.top, r.Width(), r.Height());
            } else if (hot && i == kVolume) {
                graphics.FillRectangle(&hover, r.left, r.top, r.Width(), r.Height());
            }
        }
        CRect g = r;
        g.DeflateRect(4, 4);
        // Shrinks the glyph to about the middle half: a button of 30 becomes 22 after the 4 pixel
        // border, a quarter is 5, and 12 remain.
        const int quarter = g.Width() / 4;
        g.DeflateRect(quarter, quarter);
        switch (i) {
        case kPlayPause:
            // The glyph shows what a click will do: the play shape while paused, two bars 3 pixels
            // wide while playing.
            if (m_bPaused) {
                FillShape(dc, g, glyph, 5);
            } else {
                FillShape(dc, CRect(g.left, g.top, g.left + 3, g.bottom), glyph);
                FillShape(dc, CRect(g.right - 3, g.top, g.right, g.bottom), glyph);
            }
            break;
        case kStop:
            FillShape(dc, g, glyph);
            break;
        case kBack:
            FillShape(dc, g, glyph, 23);
            break;
        case kForward:
            FillShape(dc, g, glyph, 24);
            break;
        case kFullScreen: {
            Gdiplus::Bitmap* icon = m_bFullScreen ? m_pExitFullScreenIcon.get() : m_pFullScreenIcon.get();
            if (icon) {
                Gdiplus::Graphics graphics(hdc);
                graphics.DrawImage(icon, r.left + 4, r.top + 4, r.Width() - 8, r.Height() - 8);
            }
            break;
        }
        case kVolume: {
            CRect v = r;
            v.bottom -= 2;
            v.right -= 4;
            // The dim bars are drawn over the full width, then the bright ones over the share
            // given by the volume: 28 of 56 pixels at 0.5.
            DrawLevelBars(hdc, v, 3, 1, 2, Gdiplus::Color(153, 160, 160, 160), Gdiplus::Color(153, 100, 100, 100));
            v.right = v.left + static_cast<int>(v.Width() * m_fVolume);
            DrawLevelBars(hdc, v, 3, 1, 2, Gdiplus::Color(153, 230, 230, 230), Gdiplus::Color(153, 170, 170, 170));
            break;
        }
        default:
            break;
        }
    }
}

// ------------------------------------------------------------ playing

void CPlayWinDlg::PlayFile(const CString& path)
{
    // Kept because the play button opens this path again after a stop.
    m_strMediaPath = path;
    m_bStarted = 1;
    m_bPaused = 0;
    InvalidateButton(kPlayPause);
    m_nPosition = 0;
    if (!OpenMedia(path, 0)) {
        m_bStarted = 0;
        m_bPaused = 1;
        InvalidateButton(kPlayPause);
    }
}

int CPlayWinDlg::OpenMedia(const CString& path, int64_t startTime)
{
    // A new file ends what the in-process player played.
    m_mediaPlayer.Stop();
    CString ext = GetFileExtension(GetFileNameOfPath(path));
    ext.Remove('.');
    // A path without an extension, an empty one included, stands for the project already loaded in
    // the project manager.
    if (ext.IsEmpty() || ext.CompareNoCase("vdprj") == 0 || ext.CompareNoCase("vdproj") == 0) {
        if (m_pPlayer && m_pProjManager) {
            m_pPlayer->m_texts[3] = m_strProgramFolder;
            m_pPlayer->m_texts[4] = m_strTempFolder;
            m_pPlayer->m_project = m_pProjManager;
            m_pPlayer->m_frameCallback = nullptr;
            m_pPlayer->m_soundCallback = nullptr;
            // The knob follows the clock against the length of the project played.
            m_nLength = m_pProjManager->GetTimelineDuration();
            // A member, since the compositor draws through it after this method has returned.
            m_playDC = std::make_unique<CClientDC>(this);
            m_pPlayer->PlayToDC(m_playDC.get(), &m_rcVideo, nullptr);
        }
    } else if (ext == "qor") {
        m_wndFFPlay.ShowWindow(SW_HIDE);
        m_dlgPlayer.ShowWindow(SW_SHOW);
        m_dlgPlayer.m_strMediaPath = path;
        m_dlgPlayer.m_strDataFolder = m_strTempFolder;
        m_dlgPlayer.Start();
    } else if (ext == "bmp" || ext == "png" || ext == "jpg" || ext == "gif") {
        // Pictures play nothing.
    } else if (ext == "cot") {
        if (m_pPlayer && m_pProjManager) {
            m_pPlayer->m_project = m_pProjManager;
            // Draws the callouts at the given time and starts no playback.
            CClientDC dc(this);
            m_pPlayer->DrawCalloutsAt(&dc, 0, startTime);
        }
    } else {
        // Both windows cover the video rectangle, so the recording player is stopped and hidden
        // before the other one appears.
        m_dlgPlayer.StopPlayback();
        m_dlgPlayer.ShowWindow(SW_HIDE);
        m_wndFFPlay.ShowWindow(SW_SHOW);
        // Starts at 0, 0 because the host window itself already lies at the video rectangle.
        CRect host(0, 0, m_rcVideo.Width(), m_rcVideo.Height());
        m_mediaPlayer.Start(path, &m_wndFFPlay, host, m_strProgramFolder, m_strTempFolder);
    }
    return 1;
}

void CPlayWinDlg::StopProjectPlayback()
{
    // Works while m_bStarted is still set, so callers clear that flag afterwards.
    if (m_pPlayer && m_bStarted)
        m_pPlayer->Stop();
}

// Starts the project anew at a given time. The compositor and the project manager are used without
// a test, so the caller has to make sure of both.
void CPlayWinDlg::PlayProjectFrom(int64_t from)
{
    // The stop notice sets the time to 0 and the controls to stopped.
    m_pPlayer->Stop();
    // Time and flags are set after the stop, because its notice would overwrite them.
    m_pProjManager->m_currentTime = from;
    m_bStarted = 1;
    m_bPaused = 0;
    InvalidateButton(kPlayPause);
    OpenMedia(m_strMediaPath, from);
}

// Carries out a button by its index and repaints it. Play and pause go to whichever player is
// playing: first the media player, then the recording player, and otherwise the compositor.
void CPlayWinDlg::OnPlayControl(int index)
{
    if (index < 0 || index > 5)
        return;
    HideTip();
    switch (index) {
    case kPlayPause:
        if (!m_bStarted) {
            m_bStarted = 1;
            m_bPaused = 0;
            ApplyVolume();
            // After a stop, playing begins at the position the knob shows.
            OpenMedia(m_strMediaPath, m_nPosition);
        } else {
            if (m_mediaPlayer.IsPlaying()) {
                if (m_bPaused)
                    m_mediaPlayer.Resume();
                else
                    m_mediaPlayer.Pause();
            } else if (m_dlgPlayer.IsPlaying()) {
                if (m_bPaused)
                    m_dlgPlayer.Resume();
                else
                    m_dlgPlayer.Pause();
            } else if (m_pPlayer) {
                if (!m_bPaused) {
                    m_pPlayer->Pause();
                    // Remembers where the compositor stands. If the project's time differs at the
                    // next click, the user has moved it meanwhile, and resuming would go on from
                    // the old place; playing then starts afresh from the new time.
                    m_nPausedAt = m_pProjManager ? m_pProjManager->m_currentTime : 0;
                } else if (m_pProjManager && m_pProjManager->m_currentTime != m_nPausedAt) {
                    PlayProjectFrom(m_pProjManager->m_currentTime);
                    // Leaves before the toggle below, as PlayProjectFrom has already set m_bPaused
                    // to 0.
                    break;
                } else {
                    m_pPlayer->Resume();
                }
            }
            m_bPaused = !m_bPaused;
        }
        break;
    case kStop:
        // Comes before m_bStarted is cleared, or the compositor would not be stopped.
        StopProjectPlayback();
        m_mediaPlayer.Stop();
        m_dlgPlayer.StopPlayback();
        m_bStarted = 0;
        m_bPaused = 1;
        break;
    case kBack:
        if (m_pProjManager) {
            // Steps back 40 ms, one frame at 25 frames per second, and stops at the start: 20
            // becomes 0.
            m_pProjManager->m_currentTime = std::max<int64_t>(0, m_pProjManager->m_currentTime - 40);
            m_pProjManager->CommitSelection();
        }
        break;
    case kForward:
        if (m_pProjManager) {
            m_pProjManager->m_currentTime =
                std::min<int64_t>(m_pProjManager->m_currentTime + 40, m_pProjManager->GetTimelineDuration());
            m_pProjManager->CommitSelection();
        }
        break;
    case kFullScreen:
        ToggleFullScreen();
        break;
    case kVolume:
        ApplyVolume();
        break;
    default:
        break;
    }
    InvalidateButton(index);
}

// Sets the mixer's master volume and not a level inside one of the players. The share from 0 to 1
// becomes a percentage, so 0.75 is passed as 75.
void CPlayWinDlg::ApplyVolume()
{
    CADMixerManager mixer;
    mixer.Init();
    mixer.OpenMixer(0);
    mixer.FindMasterVolume();
    mixer.SetVolume(static_cast<int>(m_fVolume * 100));
    mixer.CloseMixer();
}

// Turns the click's place in the volume button into a share: 15 pixels into a width of 60 give
// 0.25. Points outside change nothing. The mixer is not touched until ApplyVolume.
void CPlayWinDlg::SetVolumeFromPoint(int x, int y)
{
    const CRect& r = m_rcButtons[kVolume];
    if (!Contains(r, CPoint(x, y)) || r.Width() <= 0)
        return;
    m_fVolume = static_cast<float>(x - r.left) / static_cast<float>(r.Width());
    InvalidateButton(kVolume);
}

void CPlayWinDlg::ToggleFullScreen()
{
    m_bFullScreen = !m_bFullScreen;
    InvalidateButton(kFullScreen);
    if (m_bFullScreen) {
        // Without a parent the coordinates that follow are those of the screen.
        SetParent(nullptr);
        MoveWindow(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        ::SetWindowPos(GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else {
        ::SetWindowPos(GetSafeHwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // The parent comes back first, as the normal rectangle is given in its coordinates.
        SetParent(m_pParent);
        MoveWindow(&m_rcNormal);
    }
    if (m_pParent && m_pParent->GetSafeHwnd())
        m_pParent->SendMessage(kMsgFullScreen, static_cast<WPARAM>(m_bFullScreen), 0);
    if (m_pPlayer) {
        // By now the video rectangle is the new one: MoveWindow sends WM_SIZE, and OnSize lays out
        // the pane again. The compositor and its clock each hold a rectangle of their own, so both
        // are updated.
        m_pPlayer->m_targetRect = m_rcVideo;
        m_pPlayer->m_clock.m_targetRect = m_rcVideo;
    }
}

// ------------------------------------------------------------ mouse

int CPlayWinDlg::HitTestButton(CPoint point) const
{
    // A quick test against the whole row. It relies on button 0 being leftmost, the last one
    // rightmost and all having the same top and bottom. A point in a gap between buttons passes it
    // and still ends at -1.
    const CRect& first = m_rcButtons[0];
    if (point.x < first.left || point.x >= m_rcButtons[m_nButtonCount - 1].right || point.y < first.top ||
        point.y >= first.bottom)
        return -1;
    for (int i = 0; i < m_nButtonCount; ++i)
        if (Contains(m_rcButtons[i], point))
            return i;
    return -1;
}

void CPlayWinDlg::OnLButtonDown(UINT flags, CPoint point)
{
    m_ptLast = point;
    m_bMouseDown = 1;
    // True just for the left button alone; with Shift, Ctrl or another mouse button held, the
    // click does nothing here.
    if (flags == MK_LBUTTON) {
        const int i = HitTestButton(point);
        // The share has to be set before OnPlayControl, which applies it.
        if (i == kVolume)
            SetVolumeFromPoint(point.x, point.y);
        if (i >= 0)
            OnPlayControl(i);
        if (Contains(m_rcKnob, point))
            m_bDragging = 1;
    }
}

void CPlayWinDlg::OnMouseMove(UINT, CPoint point)
{
    const CPoint previous = m_ptLast;
    m_ptLast = point;
    for (int i = 0; i < m_nButtonCount; ++i) {
        const bool now = Contains(m_rcButtons[i], point);
        // Setting a timer with the same id replaces it, so repeated moves restart the interval and
        // do not pile up timers.
        if (now)
            m_nHoverTimer = static_cast<int>(SetTimer(kHoverTimer, 80, nullptr));
        if (now != Contains(m_rcButtons[i], previous)) {
            InvalidateButton(i);
            if (now)
                ShowTip(i);
        }
    }
    // The seek itself happens in the timer, which reads the last mouse position; a move just keeps
    // that position current.
    if (m_bMouseDown && Contains(m_rcSeekBar, point))
        m_nDragTimer = static_cast<int>(SetTimer(kDragTimer, 30, nullptr));
}

void CPlayWinDlg::OnTimer(UINT_PTR id)
{
    if (id == kHoverTimer) {
        CPoint point;
        ::GetCursorPos(&point);
        ScreenToClient(&point);
        const CPoint previous = m_ptLast;
        m_ptLast = point;
        bool previousInButton = false;
        for (int i = 0; i < m_nButtonCount; ++i) {
            if (Contains(m_rcButtons[i], point) != Contains(m_rcButtons[i], previous))
                InvalidateButton(i);
            previousInButton = previousInButton || Contains(m_rcButtons[i], previous);
        }
        // Judged by the position before this tick, so the button just left is repainted before the
        // timer ends. The tip goes at the same moment.
        if (!previousInButton) {
            KillTimer(kHoverTimer);
            m_nHoverTimer = -1;
            HideTip();
        }
    } else if (id == kDragTimer) {
        if (!m_bDragging || !m_pProjManager)
            return;
        // A drag may run past the bar's ends. Clamping x keeps the time between 0 at the left edge
        // and the full length at the right one.
        const int x = std::clamp<int>(m_ptLast.x, m_rcSeekBar.left, m_rcSeekBar.right);
        const int64_t length = m_pProjManager->GetTimelineDuration();
        m_pProjManager->m_currentTime = PositionAtX(x, length);
        m_pProjManager->CommitSelection();
    }
}

void CPlayWinDlg::OnLButtonUp(UINT, CPoint point)
{
    if (m_bDragging) {
        if (m_nDragTimer != -1)
            KillTimer(kDragTimer);
        m_nDragTimer = -1;
        m_bDragging = 0;
    } else {
        CRect seek = m_rcSeekBar;
        // Widens the target for a click from 4 to 8 pixels in height.
        seek.InflateRect(0, 2);
        if (Contains(seek, point) && m_pProjManager) {
            const int64_t position = PositionAtX(point.x, m_pProjManager->GetTimelineDuration());
            if (m_bStarted && !m_bPaused) {
                if (m_pPlayer)
                    m_pPlayer->Pause();
                // Taken before the time changes below, so the next click on play sees a difference
                // and starts from the new position instead of resuming at the old one.
                m_nPausedAt = m_pProjManager->m_currentTime;
                m_bPaused = 1;
                InvalidateButton(kPlayPause);
                ::Sleep(100);
            }
            m_pProjManager->m_currentTime = position;
            // Tells the registered views, this pane among them, which then draw the frame at the
            // new time.
            m_pProjManager->NotifyViews(kMsgSelectionCommitted, 0, static_cast<LPARAM>(position));
        }
    }
    m_bMouseDown = 0;
}

void CPlayWinDlg::ShowTip(int index)
{
    CQorEditorApp* app = QorApp();
    // There may be fewer tips than buttons; one without a tip shows none.
    if (!app || !app->m_dlgHelpTip.GetSafeHwnd() || index >= m_arrTips.GetSize())
        return;
    // Just below the button's left corner, turned into screen coordinates because the tip is a
    // window outside this pane.
    CPoint corner(m_rcButtons[index].left, m_rcButtons[index].bottom + 1);
    ClientToScreen(&corner);
    app->m_dlgHelpTip.SetTipText(m_arrTips[index]);
    app->m_dlgHelpTip.ShowAt(corner.x, corner.y, 2000);
}

void CPlayWinDlg::HideTip()
{
    CQorEditorApp* app = QorApp();
    if (app && app->m_dlgHelpTip.GetSafeHwnd())
        app->m_dlgHelpTip.HideTip();
}

void CPlayWinDlg::InvalidateButton(int index)
{
    if (GetSafeHwnd() && index >= 0 && index < m_nButtonCount)
        InvalidateRect(&m_rcButtons[index], TRUE);
}

// ------------------------------------------------------------ view messages

LRESULT CPlayWinDlg::OnSelectionCommitted(WPARAM, LPARAM)
{
    if (!m_pProjManager)
        return 0;
    // Position and length come from the project, not from the message's parameters.
    m_nPosition = m_pProjManager->m_currentTime;
    m_nLength = m_pProjManager->GetTimelineDuration();
    CClientDC dc(this);
    DrawSeekKnob(&dc, KnobX(m_nPosition, m_nLength));
    // With the flag at 0 the cached frame belongs to the former time and is dropped.
    if (m_pProjManager->m_playStateFlag == 0)
        m_pProjManager->m_cachedFrame.reset();
    // Past the end there is no frame to render, so the video area is left to the next paint.
    if (m_nPosition > m_nLength) {
        InvalidateRect(&m_rcVideo);
    } else if (m_pPlayer) {
        // Worked out at each commit, as the pane may have moved on the screen since the last one.
        CPoint origin(0, 0);
        ClientToScreen(&origin);
        m_pPlayer->m_screenOrigin = origin;
        m_pPlayer->m_texts[4] = m_strTempFolder;
        m_pPlayer->m_project = m_pProjManager;
        m_pPlayer->RenderFrameWithQuiz(&dc, &m_rcVideo);
    }
    InvalidateRect(&m_rcTime);
    // The box last drawn can reach further left than the standard one, so both are invalidated.
    InvalidateRect(&m_rcTimeShown);
    return 0;
}

// Takes the playback's notices: wParam tells whether it is playing or has stopped, lParam carries
// the time while playing. Notices are ignored while the compositor's m_notify is off.
LRESULT CPlayWinDlg::OnPlayPosition(WPARAM wParam, LPARAM lParam)
{
    if (!m_pPlayer || !m_pPlayer->m_notify)
        return 0;
    CClientDC dc(this);
    if (wParam == kPlayPositionPlaying) {
        if (!m_pProjManager)
            return 0;
        m_pProjManager->m_currentTime = static_cast<int64_t>(lParam);
        m_nPosition = static_cast<int64_t>(lParam);
        // Knob and time are drawn directly; invalidating the pane for each notice would repaint
        // the buttons and title too.
        DrawSeekKnob(&dc, KnobX(m_nPosition, m_nLength));
        DrawTimeText(&dc);
    } else if (wParam == kPlayPositionStopped) {
        m_bPaused = 1;
        m_bStarted = 0;
        InvalidateButton(kPlayPause);
        m_nPosition = 0;
        if (!m_pProjManager)
            return 0;
        m_pProjManager->m_currentTime = 0;
        DrawTimeText(&dc);
        // Set before the commit, because OnSelectionCommitted drops the cached frame when this
        // flag is 0.
        m_pProjManager->m_playStateFlag = 1;
        m_pPlayer->m_playing = 0;
        m_pProjManager->ReleaseFramesAt(0);
        m_pProjManager->CommitSelection();
    }
    return 0;
}

LRESULT CPlayWinDlg::OnRepaintPositionBar(WPARAM, LPARAM)
{
    CRect seek = m_rcSeekBar;
    // The knob is 10 pixels high on a bar of 4, so it stands out 3 above and 3 below; the added
    // height covers it.
    seek.InflateRect(0, 10);
    InvalidateRect(&seek);
    InvalidateRect(&m_rcTime);
    InvalidateRect(&m_rcTimeShown);
    return 0;
}
