/*
 * Drives a media player for a host window through one process-wide backend, with a stub that
 * refuses every request when none is installed. A start asks the backend for an idle handle and
 * keeps it in the binding; forwarded operations then carry that handle to say which instance they
 * mean. So the backend has to be installed before a start, and a start has to come before
 * operations on an instance. The picture helpers take the backend's current frame or a caller's
 * bitmap and turn it into a file or a drawing on a device context.
 */
#include "FFPlayLib.h"

#include "EngineStartup.h"
#include "FrameConversion.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/GdiDrawing/ScreenCapture.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include <atomic>
#include <memory>
#include <sstream>

namespace {

// The player of a build without one: nothing is loaded.
class AbsentPlayer : public IMediaPlayerBackend {
public:
    bool IsLoaded() override { return false; }
    int FindIdleHandle() override { return -1; }
    int StartPlay(const std::vector<std::string>&, HWND, int, int, int, int, int) override { return 0; }
    bool Call(const char*, const std::vector<int64_t>&, int, int*) override { return false; }
    AVFrame* CurrentFrame(int) override { return nullptr; }
};

// The function-local static is built on first use, so a backend can be installed even from another
// file's static initialiser. The slot holds a plain pointer and never deletes the object, which
// must outlive its use here.
std::atomic<IMediaPlayerBackend*>& InstalledBackend()
{
    static std::atomic<IMediaPlayerBackend*> backend{nullptr};
    return backend;
}

} // namespace

void SetMediaPlayerBackend(IMediaPlayerBackend* backend)
{
    InstalledBackend() = backend;
}

IMediaPlayerBackend& MediaPlayerBackend()
{
    static AbsentPlayer absent;
    // Reads the slot once, so the null test and the dereference see the same pointer even if
    // another thread swaps the backend in between.
    IMediaPlayerBackend* backend = InstalledBackend();
    return backend ? *backend : absent;
}

int CFFPlayLib::Load(const char* folder)
{
    // InitFFmpegOnce reports success as 0, which is turned round here into 1 for success and 0 for
    // failure.
    return InitFFmpegOnce(folder ? folder : "") == 0 ? 1 : 0;
}

int CFFPlayLib::Unload()
{
    FreeNameTable();
    return 0;
}

int CFFPlayLib::StartPlayArgs(const std::vector<std::string>& arguments, HWND window)
{
    IMediaPlayerBackend& player = MediaPlayerBackend();
    if (!player.IsLoaded())
        return 0;
    m_nHandle = player.FindIdleHandle();
    // The player's result is dropped, unlike in StartPlayFile; Handle() tells which instance was
    // picked.
    player.StartPlay(arguments, window, m_nSetting4, m_nHandle, m_nSetting6, m_nSetting7, m_nLastSetting);
    return 0;
}

int CFFPlayLib::StartPlayFile(const char* file, HWND window)
{
    IMediaPlayerBackend& player = MediaPlayerBackend();
    if (!player.IsLoaded() || !file)
        return 0;
    m_nHandle = player.FindIdleHandle();
    return player.StartPlay({"cc", file}, window, m_nSetting4, m_nHandle, m_nSetting6, m_nSetting7, m_nLastSetting);
}

std::vector<std::string> CFFPlayLib::RectArguments(const char* file, const std::vector<std::string>& extra,
                                                   const RECT& rect)
{
    std::vector<std::string> arguments = {"cc.exe"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Only the size is passed on, not the position: left 10, top 20, right 650, bottom 500 gives
    // "-x" "640" "-y" "480". The file stays the last word, after all options.
    arguments.insert(arguments.end(), {"-x", std::to_string(rect.right - rect.left), "-y",
                                       std::to_string(rect.bottom - rect.top), file ? file : ""});
    return arguments;
}

std::vector<std::string> CFFPlayLib::OptionArguments(const char* file, const char* options, const RECT& rect)
{
    std::vector<std::string> words;
    std::istringstream text(options ? options : "");
    // Splits at any run of whitespace, and quotes have no meaning: "-ss  5" gives two words, and a
    // value containing a space is broken up.
    for (std::string word; text >> word;)
        words.push_back(word);
    return RectArguments(file, words, rect);
}

int CFFPlayLib::Forward(const char* name, const std::vector<int64_t>& arguments)
{
    int result = -1;
    if (!MediaPlayerBackend().Call(name, arguments, m_nHandle, &result))
        return -1;
    return result;
}

BOOL CFFPlayLib::ForwardFlag(const char* name, const std::vector<int64_t>& arguments)
{
    int result = 0;
    if (!MediaPlayerBackend().Call(name, arguments, m_nHandle, &result))
        return FALSE;
    // Only the low byte counts as the flag: 0x101 gives TRUE, 0x100 gives FALSE.
    return (result & 0xFF) ? TRUE : FALSE;
}

void CFFPlayLib::Stop(bool flag)
{
    if (MediaPlayerBackend().IsLoaded())
        Forward("Stop", {flag ? 1 : 0});
}

int CFFPlayLib::LocateAt(int32_t low, int32_t high)
{
    if (m_nHandle < 0)
        return -1;
    return Forward("LocateAt", {low, high});
}

int CFFPlayLib::Quit()
{
    return Forward("Quit");
}

int CFFPlayLib::SaveCurrentFrameBmp(const char* path)
{
    AVFrame* frame = MediaPlayerBackend().CurrentFrame(m_nHandle);
    HBITMAP bitmap = nullptr;
    // Frame and path are checked before the conversion, so no bitmap is created that nobody would
    // delete.
    if (!frame || !path || FrameToDDB(frame, &bitmap) < 0 || !bitmap)
        return 0;
    SaveBitmapFile(bitmap, path);
    DeleteObject(bitmap);
    return 1;
}

int CFFPlayLib::SaveCurrentFrameJpg(const char* path)
{
    AVFrame* frame = MediaPlayerBackend().CurrentFrame(m_nHandle);
    Gdiplus::Bitmap* bitmap = nullptr;
    if (!frame || !path || FrameToGdiBitmap(frame, &bitmap) < 0 || !bitmap)
        return 0;
    // The converted bitmap belongs to this function and is freed on return, after the save.
    std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
    SaveImageFile(bitmap, "image/jpg", CString(path));
    return 1;
}

int CFFPlayLib::DrawBitmapToDC(HBITMAP bitmap, HDC dc, int x, int y, int width, int height, int fit)
{
    if (!bitmap)
        return 0;
    std::unique_ptr<Gdiplus::Image> picture(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
    if (fit == 1 && (static_cast<int>(picture->GetWidth()) != width || static_cast<int>(picture->GetHeight()) != height)) {
        Gdiplus::Image* resized = nullptr;
        ResizeImage(picture.get(), width, height, &resized);
        // Without a resized picture the original is kept, and DrawImage below scales it into the
        // rectangle anyway.
        if (resized)
            picture.reset(resized);
    }
    Gdiplus::Graphics graphics(dc);
    graphics.DrawImage(picture.get(), x, y, width, height);
    return 1;
}

int CFFPlayLib::SaveBitmapHandleBmp(HBITMAP bitmap, const char* path)
{
    if (!bitmap || !path)
        return 0;
    // The bitmap stays the caller's and is not deleted, unlike the one SaveCurrentFrameBmp
    // creates.
    SaveBitmapFile(bitmap, path);
    return 1;
}

int CFFPlayLib::SaveBitmapHandleJpg(HBITMAP bitmap, const char* path)
{
    if (!bitmap || !path)
        return 0;
    std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
    SaveImageFile(picture.get(), "image/jpg", CString(path));
    return 1;
}

int StartPlayWithRect(const char* file, HWND window, const std::vector<std::string>& extra, int left, int top,
                      int right, int bottom, CFFPlayLib& binding)
{
    RECT rect{left, top, right, bottom};
    return binding.StartPlayArgs(CFFPlayLib::RectArguments(file, extra, rect), window);
}

int StartPlayWithOptions(const char* file, HWND window, const char* options, const RECT& rect, CFFPlayLib& binding)
{
    return binding.StartPlayArgs(CFFPlayLib::OptionArguments(file, options, rect), window);
}
