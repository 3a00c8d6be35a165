/*
 * Supplies fallback implementations of the service interfaces: probing by tool fails, effect
 * queries give empty results, and window calls go straight to Win32. The accessors at the end each
 * hand out one object shared by all callers.
 */
#include "ProjectServices.h"

#include "GdiplusPictures.h"

#include "Platform/Window/WinUser.h"

namespace {

// No effect is known, so no effect has a parameter block; no presets either.
class NoFrameEffects : public FrameEffectServices {
public:
    std::vector<uint8_t> CreateDefaultEffectParams(int) override { return {}; }
    CString FirstMotionName() override { return CString(); }
    CString FirstMaskName() override { return CString(); }
};

// The windows of the window layer, in this process.
class LayerWindows : public ViewMessenger {
public:
    // The leading :: is needed: without it the member would call itself endlessly.
    BOOL IsWindow(HWND window) override { return ::IsWindow(window); }
    LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Returns only after the window procedure has handled the message.
        return ::SendMessageA(window, message, wParam, lParam);
    }
};

} // namespace

BOOL MediaServices::GetVideoFileInfoByTool(const CString&, const CString&, const CString&, MediaProbe&)
{
    // The probe stays as the caller passed it.
    return FALSE;
}

BOOL MediaServices::GetAudioFileInfoByTool(const CString&, const CString&, const CString&, MediaProbe&)
{
    return FALSE;
}

BOOL MediaServices::ExtractFrameToFile(const CString&, const CString&, const CString&, const CString&, int64_t)
{
    return FALSE;
}

FrameEffectServices& DefaultFrameEffectServices()
{
    // Built on the first call and kept until program exit, so callers must not delete it.
    static NoFrameEffects services;
    return services;
}

CursorPictureCodec& DefaultCursorPictureCodec()
{
    static GdiplusCursorPictureCodec codec;
    return codec;
}

ViewMessenger& DefaultViewMessenger()
{
    static LayerWindows messenger;
    return messenger;
}
