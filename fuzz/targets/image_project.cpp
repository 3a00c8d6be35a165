// The image project file ".vmx" and the shape texts beside it (".vmxt"):
// the input up to the first "VMXTEXTS" is read as a project file, the bytes
// after it as its shape texts (none without the marker); the document they
// give is drawn into a small picture (shape layers with a shape library of
// one rectangle), written back with its texts and read again.
#include "fuzz/FuzzSupport.h"

#include <string_view>

#include "Vidmeld/ImageEditor/VidmeldProjMan.h"

#include "Platform/GdiPlus/GdiPlus.h"

namespace {

// Between the project and its shape texts in an input.
constexpr std::string_view kTextsMarker = "VMXTEXTS";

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
    const std::string_view whole(reinterpret_cast<const char*>(input), inputSize);
    const size_t marker = whole.find(kTextsMarker);
    const size_t projectSize = marker == std::string_view::npos ? inputSize : marker;
    const CString path(fuzzing::WriteScratchFile("project.vmx", input, projectSize).c_str());
    const std::string texts = fuzzing::ScratchFile("project.vmxt");
    if (marker == std::string_view::npos) {
        std::remove(texts.c_str());
    } else {
        const size_t from = marker + kTextsMarker.size();
        fuzzing::WriteScratchFile("project.vmxt", input + from, inputSize - from);
    }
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
