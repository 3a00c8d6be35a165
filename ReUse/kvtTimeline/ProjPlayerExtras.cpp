// Less-used compositor operations: the media kind of a file, the callout
// thread, cropping and fading the last frame.
#include "ProjPlayer.h"

#include "GdiplusPictures.h"
#include "ProjectTime.h"

#include "ReUse/FolderPaths.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/WinClock.h"

#include <algorithm>

namespace {

constexpr DWORD kCalloutPollMs = 20;
constexpr int kFadeSteps = 30;
constexpr DWORD kFadeStepMs = 10;

} // namespace

// The kind is a number: 1 for sounds, 2 for recordings, 0 for pictures. An unknown or missing
// extension leaves the earlier value in place.
void CProjPlayer::SetMediaKindFromPath(const CString& path)
{
    CString extension = GetFileExtension(path);
    if (extension.GetLength() < 2)
        return;
    // Drops the first character, so ".WAV" becomes "WAV" and matches "wav" without regard to case.
    extension = extension.Mid(1);
    for (const char* sound : {"wav", "mp3", "wma", "aac", "mpa"})
        if (extension.CompareNoCase(sound) == 0) {
            m_mediaKind = 1;
            return;
        }
    for (const char* recording : {"trc", "tav", "exe"})
        if (extension.CompareNoCase(recording) == 0) {
            m_mediaKind = 2;
            return;
        }
    for (const char* picture : {"bmp", "png", "jpg", "gif"})
        if (extension.CompareNoCase(picture) == 0) {
            m_mediaKind = 0;
            return;
        }
    // "cot" (a callout file) and anything else keep the kind.
}

void CProjPlayer::SetMediaKindFromFile(const CString& path)
{
    SetMediaKindFromPath(path);
}

BOOL CProjPlayer::StartCalloutThread(CDC* dc, const CRect* rect, int64_t fromTime)
{
    // The old thread is joined before the target fields change. This happens even when the
    // arguments are then refused, so a failed start also ends the earlier run.
    StopCalloutThread();
    if (!m_project || !dc || !dc->GetSafeHdc() || !rect)
        return FALSE;
    m_target = dc;
    m_targetRect = *rect;
    m_calloutRunning = true;
    // The thread keeps the raw handle, so the device context must stay valid until the thread has
    // ended or StopCalloutThread has returned.
    m_calloutThread = std::jthread([this, hdc = dc->GetSafeHdc(), fromTime](std::stop_token stop) {
        RunCalloutThread(stop, hdc, fromTime);
    });
    return TRUE;
}

void CProjPlayer::StopCalloutThread()
{
    // A thread that ran to its end by itself is still joinable, and its join returns at once. A
    // running one notices the request only between polls, so the wait can include a sleep.
    if (m_calloutThread.joinable()) {
        m_calloutThread.request_stop();
        m_calloutThread.join();
    }
    m_calloutRunning = false;
}

// Walks the callouts once with an index that never goes back, so each is drawn at most once per
// run. From 5000, a callout at 1000 lasting 2000 is passed over, while one at 4000 lasting 3000 is
// drawn at once.
void CProjPlayer::RunCalloutThread(std::stop_token stop, HDC dc, int64_t fromTime)
{
    PlatformClock& clock = CurrentClock();
    const uint64_t began = clock.NowMs();
    const std::vector<CalloutItem>& callouts = m_project->m_callouts;
    size_t next = 0;
    while (!stop.stop_requested()) {
        // The elapsed time is capped before the cast, since a larger unsigned value would turn
        // negative.
        int64_t now = AddTimes(fromTime, static_cast<int64_t>(std::min<uint64_t>(clock.NowMs() - began, INT64_MAX)));
        // The list is sorted by start: draw every callout whose time has
        // come and that has not ended yet.
        for (; next < callouts.size(); ++next) {
            const CalloutRecord& record = callouts[next].record;
            if (record.Start() > now)
                break;
            if (now < AddTimes(record.Start(), record.Duration()))
                DrawCalloutByIndex(&dc, static_cast<int>(next));
        }
        // The run ends when the last callout has been drawn or passed over, without waiting for
        // its duration.
        if (next >= callouts.size())
            break;
        clock.SleepMs(kCalloutPollMs);
    }
    m_calloutRunning = false;
}

BOOL CProjPlayer::CropLastFrame(const CRect& part)
{
    auto* picture = dynamic_cast<GdiplusClipPicture*>(m_lastFrame.get());
    auto* bitmap = picture ? dynamic_cast<Gdiplus::Bitmap*>(picture->Image()) : nullptr;
    if (!bitmap)
        return FALSE;
    const int w = static_cast<int>(bitmap->GetWidth());
    const int h = static_cast<int>(bitmap->GetHeight());
    // Limits the part to the picture: (-10, 0, 50, 40) on a 40 by 30 picture becomes (0, 0, 40,
    // 30). A part wholly outside ends up empty and is refused.
    CRect clamped(std::clamp<LONG>(part.left, 0, w), std::clamp<LONG>(part.top, 0, h),
                  std::clamp<LONG>(part.right, 0, w), std::clamp<LONG>(part.bottom, 0, h));
    if (clamped.IsRectEmpty())
        return FALSE;
    std::unique_ptr<Gdiplus::Bitmap> cropped(bitmap->Clone(clamped.left, clamped.top, clamped.Width(),
                                                           clamped.Height(), bitmap->GetPixelFormat()));
    if (!cropped || cropped->GetLastStatus() != Gdiplus::Ok)
        return FALSE;
    PicturePtr replaced = std::make_shared<GdiplusClipPicture>(std::unique_ptr<Gdiplus::Image>(std::move(cropped)));
    // When the project's cache holds this same picture it must follow the crop. The comparison has
    // to come before m_lastFrame is replaced.
    if (m_project && m_project->m_cachedFrame == m_lastFrame)
        m_project->m_cachedFrame = replaced;
    m_lastFrame = std::move(replaced);
    return TRUE;
}

// Blocks the caller for about 290 ms: 30 blends with a 10 ms sleep between them.
void CProjPlayer::FadeFrame(CDC* dc, const CRect* rect)
{
    auto* picture = dynamic_cast<GdiplusClipPicture*>(m_lastFrame.get());
    auto* bitmap = picture ? dynamic_cast<Gdiplus::Bitmap*>(picture->Image()) : nullptr;
    if (!bitmap || !dc || !dc->GetSafeHdc() || !rect || rect->IsRectEmpty())
        return;
    HBITMAP source = nullptr;
    // The bitmap handle belongs to this method and is deleted at the end, after it is selected out
    // of the memory context.
    if (bitmap->GetHBITMAP(Gdiplus::Color(0, 0, 0), &source) != Gdiplus::Ok || !source)
        return;
    HDC memory = ::CreateCompatibleDC(dc->GetSafeHdc());
    HGDIOBJ old = ::SelectObject(memory, source);
    const int w = static_cast<int>(bitmap->GetWidth());
    const int h = static_cast<int>(bitmap->GetHeight());
    for (int i = 0; i < kFadeSteps; ++i) {
        // Opacity rises from 8 (1 * 255 / 30) to 255, so the last step fully covers the target.
        // Each blend lands on the result of the one before.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>((i + 1) * 255 / kFadeSteps), 0};
        ::AlphaBlend(dc->GetSafeHdc(), rect->left, rect->top, rect->Width(), rect->Height(), memory, 0, 0, w, h,
                     blend);
        if (i + 1 < kFadeSteps)
            CurrentClock().SleepMs(kFadeStepMs);
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(source);
}
