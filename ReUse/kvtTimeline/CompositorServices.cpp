// The defaults of the compositor's neighbours: the picture-in-picture
// overlay drawn plainly, the neutral motion key, transitions through the
// transition renderer, callout pictures as plain picture files and no quiz
// window until the application installs its own.
#include "ProjectModel.h"
#include "ProjectServices.h"

#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/ImageSpecial/ImageSpecial.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include <atomic>

// Stretches the whole picture over the placement rectangle; the clip settings, the mask settings,
// the mask pictures and the last bitmap are ignored here.
void FrameEffectServices::DrawPipOverlay(Gdiplus::Graphics* target, const CRect* placement, Gdiplus::Bitmap* picture,
                                         const ClipPipSettings*, const PipMaskSettings*, const MaskPictureList*,
                                         Gdiplus::Bitmap*)
{
    // An empty or inverted rectangle draws nothing, just as a null target, placement or picture
    // does.
    if (!target || !placement || !picture || placement->Width() <= 0 || placement->Height() <= 0)
        return;
    target->DrawImage(picture, Gdiplus::Rect(placement->left, placement->top, placement->Width(), placement->Height()));
}

// Looks at none of the keys passed in: the answer is a default key carrying the asked time and an
// opacity of -1, so a call with t = 0.5 gives time 0.5 whatever the keys hold.
MotionKey FrameEffectServices::InterpolateKeyframe(float t, int32_t*, int, const MotionKey*)
{
    MotionKey neutral;
    neutral.time = t;
    neutral.opacity = -1;
    return neutral;
}

namespace {

class ImageSpecialRenderer : public TransitionRenderer {
public:
    BOOL SetImages(HDC* target, Gdiplus::Image* incoming, const RECT& rect) override
    {
        return m_special.SetImages(target, incoming, rect);
    }
    void Init(int fitMode, int effect, int steps) override { m_special.Init(fitMode, effect, steps); }
    HBITMAP DrawStep(UINT total, UINT step) override
    {
        m_special.DrawStep(total, step);
        // The handle is moved out of m_special, which no longer refers to it afterwards; the
        // bitmap is then the caller's to delete.
        HBITMAP made = m_special.m_hMemBitmap;
        m_special.m_hMemBitmap = nullptr;
        return made;
    }

private:
    CImageSpecial m_special;
};

class ImageSpecialTransitions : public TransitionServices {
public:
    std::unique_ptr<TransitionRenderer> CreateRenderer() override { return std::make_unique<ImageSpecialRenderer>(); }
};

class PlainCalloutPictures : public CalloutPictureServices {
public:
    std::unique_ptr<Gdiplus::Image> LoadEncryptedImage(const CString& path) override
    {
        std::unique_ptr<Gdiplus::Image> image(LoadImageFile(path));
        // GDI+ can return an object whose loading failed, so its status is checked too; callers
        // get either null or a picture with a real size.
        if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0)
            return nullptr;
        return image;
    }
};

class NoQuizWindows : public QuizWindowServices {
public:
    std::unique_ptr<QuizWindow> CreateQuizWindow(HWND) override { return nullptr; }
};

// Null means that nothing is installed and the default is used. The pointers are not owned.
std::atomic<QuizWindowServices*> g_quizWindows{nullptr};
std::atomic<CalloutPictureServices*> g_calloutPictures{nullptr};

} // namespace

TransitionServices& DefaultTransitionServices()
{
    static ImageSpecialTransitions services;
    return services;
}

CalloutPictureServices& DefaultCalloutPictureServices()
{
    static PlainCalloutPictures plain;
    // Loaded once, so that the test and the dereference see the same pointer even when another
    // thread installs a different one in between.
    CalloutPictureServices* installed = g_calloutPictures.load();
    return installed ? *installed : plain;
}

QuizWindowServices& DefaultQuizWindowServices()
{
    static NoQuizWindows none;
    QuizWindowServices* installed = g_quizWindows.load();
    return installed ? *installed : none;
}

// Null puts the default back. The object must outlive its use, including through references handed
// out earlier.
void InstallQuizWindowServices(QuizWindowServices* services)
{
    g_quizWindows.store(services);
}

void InstallCalloutPictureServices(CalloutPictureServices* services)
{
    g_calloutPictures.store(services);
}
