// The program data lists of the frame effects and the code that indexes
// them: the FS table, the texture table (then effects drawn with a block of
// the input, whose numbers pick textures and sprites) and the mask list
// (then a mask drawn by a number of the input). The first input byte picks
// the list; the pictures the lists name are not there.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/Effects/MaskManager.h"
#include "Vidmeld/Effects/VideoEffectManager.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    static ULONG_PTR token = [] {
        Gdiplus::GdiplusStartupInput start;
        ULONG_PTR started = 0;
        Gdiplus::GdiplusStartup(&started, &start, nullptr);
        return started;
    }();
    (void)token;
    const fuzzing::Selected in = fuzzing::Select(input, inputSize);
    const CString table(fuzzing::WriteScratchFile("list.txt", in.data, in.size).c_str());
    const CString folder(fuzzing::ScratchFolder().c_str());
    Gdiplus::Bitmap frame(16, 12, PixelFormat32bppARGB);
    switch (in.selector % 3) {
    case 0: {
        CVideoEffectManager manager;
        manager.LoadFsList(table);
        if (static_cast<size_t>(manager.FsNames().GetSize()) != manager.FsPictures().size())
            std::abort();
        break;
    }
    case 1: {
        CVideoEffectManager manager;
        manager.LoadTextureList(folder, table);
        if (static_cast<size_t>(manager.TextureNames().GetSize()) != manager.Textures().size())
            std::abort();
        // Every effect with the input as its block (indices of textures and
        // sprites included).
        const std::vector<uint8_t> block(in.data, in.data + std::min<size_t>(in.size, 256));
        for (int id = 0; id < kVideoEffectCount; ++id) {
            CRect rect(0, 0, 16, 12);
            Gdiplus::Bitmap* pointer = &frame;
            manager.RenderEffect(id, nullptr, &rect, &pointer, &block);
            if (pointer != &frame)
                std::abort(); // the effects draw into the frame they are given
        }
        break;
    }
    case 2: {
        CMaskManager masks;
        masks.LoadMaskList(table);
        PipMaskSettings mask;
        int32_t number = 0;
        if (in.size >= 4)
            std::memcpy(&number, in.data, 4);
        mask.SetMaskNumber(number);
        Gdiplus::Graphics graphics(&frame);
        const CRect target(0, 0, 16, 12);
        masks.DrawMask(&graphics, &target, &frame, &mask);
        break;
    }
    }
    return 0;
}
