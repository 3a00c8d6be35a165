// A whole project folder and its still frames: the input holds the files of
// the folder one after another, each behind its int32 length (little-endian)
// in this order: timeline, callouts, callout texts, captions, zoom-and-pan,
// cursor effects, transitions, the callout shape table; a missing file is
// empty. The project is loaded as the application loads it (with its frame
// effects) and still frames are composed at several times with their
// callouts and captions.
#include "fuzz/FuzzSupport.h"

#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/DibSection.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include <cstring>
#include <string>

namespace {

const char* const kFiles[] = {"p.vdproj", "p.cot", "", "p.cap", "p.spe", "p.cse", "p.tsn", "shapes.txt"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ULONG_PTR token = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR started = 0;
        Gdiplus::GdiplusStartup(&started, &input, nullptr);
        return started;
    }();
    (void)token;
    // The folder's files.
    size_t at = 0;
    CString paths[8];
    for (int i = 0; i < 8; ++i) {
        uint32_t length = 0;
        if (at + 4 <= size) {
            std::memcpy(&length, data + at, 4);
            at += 4;
        }
        const size_t taken = std::min<size_t>(length, size - std::min(at, size));
        const std::string name = i == 2 ? std::string(CalloutTextsPath("p.cot").GetString()) : kFiles[i];
        paths[i] = fuzzing::WriteScratchFile(name, data + std::min(at, size), taken).c_str();
        at += taken;
    }
    CFrameEffects effects;
    CQorProjManager manager;
    manager.SetFrameEffects(&effects);
    manager.m_tempFolder = fuzzing::ScratchFolder().c_str();
    if (!manager.LoadTimeline(paths[0]))
        manager.CreateDefaultTimeline();
    manager.LoadCallouts(paths[1], manager.m_callouts);
    manager.LoadCaptions(paths[3], manager.m_captions);
    manager.LoadZoomPan(paths[4], manager.m_zoomPans);
    manager.LoadCursorEffects(paths[5], fuzzing::ScratchFile("cursor.tmp").c_str(), manager.m_cursorEffects);
    manager.LoadTransitions(paths[6], manager.m_transitions);
    manager.LoadShapeTable(paths[7]);

    // Still frames of a small picture, as the current-frame export draws them.
    CProjPlayer player;
    player.m_project = &manager;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    const BITMAPINFO info = TopDownDibInfo32(64, 48);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), bitmap);
        const CRect rect(0, 0, 64, 48);
        const int64_t length = manager.GetTimelineDuration();
        for (int64_t time : {int64_t(0), int64_t(500), length / 2, length > 0 ? length - 1 : 0}) {
            manager.m_currentTime = time;
            player.ComposeFrame(time, &dc, &rect, 1);
            player.DrawCalloutsAt(&dc, 0, time);
            player.DrawCaptionsAt(time, &dc, &rect);
        }
        ::SelectObject(dc.GetSafeHdc(), old);
        ::DeleteObject(bitmap);
    }
    manager.CloseProject();
    return 0;
}
