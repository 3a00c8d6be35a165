// The image project file ".vmx": the input is read as a project file, the
// document it gives is drawn into a small picture (shape layers with a
// shape library of one rectangle), written back and read again.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/ImageEditor/VidmeldProjMan.h"

#include "Platform/GdiPlus/GdiPlus.h"

namespace {

struct ShapeLibrary {
    ShapeLibrary()
    {
        ids.Add("7A1C0001_5DE4_4116_B854_BF0950FD0007");
        paths.Add("path=\"M0 0;L100 0;L100 100;L0 100Z\"");
        ids.Add("8E9DD123_5DE4_4116_B854_BF0950FD0026");
        paths.Add("path=\"M0 0;L100 0;L100 100;L0 100Z\"");
    }
    CStringArray ids, paths;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    static const ShapeLibrary library;
    const CString path(fuzzing::WriteScratchFile("project.vmx", input, inputSize).c_str());
    CVidmeldProjMan document;
    document.m_pShapeKindIds = &library.ids;
    document.m_pShapePaths = &library.paths;
    if (document.LoadProject(path) != 0 && document.LayerCount() == 0)
        return 0;
    Gdiplus::Bitmap picture(64, 48, PixelFormat32bppARGB);
    document.DrawLayers(nullptr, &picture, 0, 0, 0, Gdiplus::RectF(0, 0, 64, 48), -1, 0);
    document.DrawLayers(nullptr, &picture, 0, 0, 0, Gdiplus::RectF(0, 0, 16, 12), 0, 1);
    const CString again(fuzzing::ScratchFile("again.vmx").c_str());
    if (document.SaveProject(again) == 0) {
        CVidmeldProjMan reread;
        reread.LoadProject(again);
    }
    return 0;
}
