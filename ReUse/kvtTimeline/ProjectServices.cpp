#include "ProjectServices.h"

#include "GdiplusPictures.h"

namespace {

// A reader that holds no open file: what a clip keeps when its media cannot
// be opened.
class ClosedReader : public ClipReader {
public:
    explicit ClosedReader(bool ownRecording) : m_ownRecording(ownRecording) {}
    bool IsOwnRecording() const override { return m_ownRecording; }
    void Close() override {}
    void Seek(int64_t) override {}
    PicturePtr NextFrame(int) override { return nullptr; }

private:
    bool m_ownRecording;
};

class NoMediaServices : public MediaServices {
public:
    ReaderPtr OpenReader(const CString&, bool ownRecording, const CString&) override
    {
        return std::make_shared<ClosedReader>(ownRecording);
    }
    BOOL ReadRecordingStreams(const CString&, MediaProbe&) override { return FALSE; }
    BOOL GetVideoFileInfo(const CString&, MediaProbe&) override { return FALSE; }
    BOOL GetAudioFileInfo(const CString&, MediaProbe&) override { return FALSE; }
    PicturePtr GrabFrame(const CString&, ClipReader*, int, int64_t) override { return nullptr; }
    PicturePtr SeekAndGrab(ClipReader*, int, int64_t) override { return nullptr; }
};

// Every effect gets a zero-filled block of the zoom-and-pan effect's size
// (an int32 and a float); no presets are known.
class NoFrameEffects : public FrameEffectServices {
public:
    std::vector<uint8_t> CreateDefaultEffectParams(int) override { return std::vector<uint8_t>(8, 0); }
    CString FirstMotionName() override { return CString(); }
    CString FirstMaskName() override { return CString(); }
};

class NoWindows : public ViewMessenger {
public:
    BOOL IsWindow(HWND) override { return FALSE; }
    LRESULT Send(HWND, UINT, WPARAM, LPARAM) override { return 0; }
};

} // namespace

BOOL MediaServices::GetVideoFileInfoByTool(const CString&, MediaProbe&)
{
    return FALSE;
}

BOOL MediaServices::GetAudioFileInfoByTool(const CString&, MediaProbe&)
{
    return FALSE;
}

BOOL MediaServices::ExtractFrameToFile(const CString&, const CString&, int64_t)
{
    return FALSE;
}

MediaServices& DefaultMediaServices()
{
    static NoMediaServices services;
    return services;
}

FrameEffectServices& DefaultFrameEffectServices()
{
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
    static NoWindows messenger;
    return messenger;
}
