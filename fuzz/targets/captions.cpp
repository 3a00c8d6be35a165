// Captions and callouts: the motion preset list (as lines and as a file,
// UTF-16 with a byte-order mark included), the text style list, SVG path
// data and SVG files drawn into a small picture. The presets read are evaluated
// across the item's lifetime. The first input byte picks the reader.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/Effects/MotionManager.h"
#include "Vidmeld/Effects/SvgManager.h"
#include "Vidmeld/Effects/TextEffectManager.h"

#include "ReUse/StringManager.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <vector>

namespace {

// Runs both interpolators over every preset the manager holds. The results are dropped, since what
// matters is that the calls finish on presets built from arbitrary bytes. With no presets read,
// the loop does nothing.
void Evaluate(const CMotionManager& manager)
{
    const RECT frame = {0, 0, 640, 360};
    for (int i = 0; i < manager.GetPresetCount(); ++i) {
        const MotionPreset* preset = manager.GetPreset(i);
        // Both ends of the lifetime, points between them and a value just short of 1, where the
        // last segment or key is about to end.
        for (float t : {0.0f, 0.25f, 0.5f, 0.999999f, 1.0f}) {
            int32_t cursor = 0;
            CMotionManager::GetMotionPosition(t, &cursor, int(preset->segments.size()), preset->segments.data(),
                                              frame, POINT{320, 180});
            // Both calls take the cursor by pointer, so it goes back to 0 here; a position left by
            // the segments must not carry over to the keys, a separate list that may be shorter.
            cursor = 0;
            CMotionManager::InterpolateKeyframe(t, &cursor, int(preset->keys.size()), preset->keys.data());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    const fuzzing::Selected in = fuzzing::Select(input, inputSize);
    // The length is passed because the bytes have no terminating zero and may hold zeros inside.
    const CString text(reinterpret_cast<const char*>(in.data), static_cast<int>(in.size));
    switch (in.selector % 5) {
    case 0: {
        CStringArray lines;
        SplitString(text, "\r\n", lines);
        CMotionManager manager;
        manager.LoadPresets(lines, "");
        Evaluate(manager);
        break;
    }
    case 1: {
        const CString path(fuzzing::WriteScratchFile("motion.txt", in.data, in.size).c_str());
        CMotionManager manager;
        manager.LoadPresetFile(path);
        Evaluate(manager);
        break;
    }
    case 2: {
        CTextEffectManager manager;
        manager.LoadStyles(text, "");
        break;
    }
    case 3: {
        Gdiplus::Bitmap picture(64, 48, PixelFormat32bppARGB);
        SvgShapeStyle style;
        style.borderWidth = 1;
        // The input's length varies the style without using up its bytes: 9 bytes give fill kind 1
        // and rotation 30, 10 bytes give 0 and 0, an empty input gives 0 and 30.
        style.fillKind = in.size % 2;
        style.rotation = in.size % 3 == 0 ? 30 : 0;
        std::vector<POINT> points;
        Gdiplus::RectF bounds;
        DrawSvgShape(nullptr, Gdiplus::RectF(2, 2, 60, 44), &bounds, 0, text, style, &points, &picture);
        break;
    }
    case 4: {
        const CString path(fuzzing::WriteScratchFile("shape.svg", in.data, in.size).c_str());
        CStringArray elements;
        SplitSvgElements(LoadSvgFile(path), elements);
        Gdiplus::Bitmap picture(64, 48, PixelFormat32bppARGB);
        std::vector<POINT> points;
        Gdiplus::RectF bounds;
        // The rectangle ends at 62 and 46, which leaves a margin of two pixels on each side of the
        // picture.
        DrawSvgElements(nullptr, Gdiplus::RectF(2, 2, 60, 44), &bounds, 0, elements, SvgShapeStyle(), &points,
                        &picture);
        break;
    }
    }
    return 0;
}
