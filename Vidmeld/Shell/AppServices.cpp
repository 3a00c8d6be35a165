/*
 * Connects the project manager and the process-wide service hooks to the application's
 * implementations, and supplies the adapter that loads callout pictures.
 */
#include "Vidmeld/Shell/AppServices.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/MediaManager.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Players/PlaySurveyDlg.h"

#include <memory>

namespace {

// Callout pictures of the program's data: enciphered, or plain picture files.
class EncipheredCalloutPictures : public CalloutPictureServices {
public:
    std::unique_ptr<Gdiplus::Image> LoadEncryptedImage(const CString& path) override
    {
        std::unique_ptr<Gdiplus::Image> image(::LoadEncryptedImage(path));
        // The raw pointer is owned from here on; a picture that failed to decode becomes null, so
        // callers need only one test.
        if (image && image->GetLastStatus() != Gdiplus::Ok)
            image.reset();
        return image;
    }
};

} // namespace

void InstallApplicationServices(CQorProjManager& manager, CFrameEffects& effects)
{
    // Static, because the installed pointer stays in use after this function returns.
    static EncipheredCalloutPictures calloutPictures;
    InstallCalloutPictureServices(&calloutPictures);
    InstallQuizWindowServices(&PlaySurveyQuizWindows());
    InstallMediaEngineServices(manager);
    manager.SetFrameEffects(&effects);
}
