// The decoration list files of a project (callouts and their texts,
// transitions, pairs, cursor effects, captions, markers, clip bin,
// zoom-and-pan), each read from memory and through the manager's load, then
// written back. The first input byte picks the list.
#include "fuzz/FuzzSupport.h"

#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "ReUse/kvtTimeline/QorProjManager.h"

namespace {

// The list read from the bytes and written again, then the same bytes as a
// file through the manager's load and save of the list it keeps.
template <class Item, class Read, class Write, class Load, class Save>
void RoundTrip(const fuzzing::Selected& in, Read read, Write write, CQorProjManager& m, std::vector<Item>& kept,
               Load load, Save save, const char* name)
{
    std::vector<Item> list;
    read(in.data, in.size, list);
    write(list);
    (m.*load)(CString(fuzzing::WriteScratchFile(name, in.data, in.size).c_str()), kept);
    (m.*save)(CString(fuzzing::ScratchFile("out.lst").c_str()), kept);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    const fuzzing::Selected in = fuzzing::Select(input, size);
    CQorProjManager m;
    using M = CQorProjManager;
    switch (in.selector % 9) {
    case 0:
        RoundTrip(in, ReadCalloutList, WriteCalloutList, m, m.m_callouts, &M::LoadCallouts, &M::SaveCallouts, "in.cot");
        break;
    case 1: {
        std::vector<CalloutItem> list(3);
        ReadCalloutTexts(in.data, in.size, list, 0);
        ReadCalloutTexts(in.data, in.size, list, 2);
        WriteCalloutTexts(list);
        break;
    }
    case 2:
        RoundTrip(in, ReadTransitionList, WriteTransitionList, m, m.m_transitions, &M::LoadTransitions,
                  &M::SaveTransitions, "in.tsn");
        break;
    case 3:
        RoundTrip(in, ReadPairList, WritePairList, m, m.m_pairs, &M::LoadPairList, &M::SavePairList, "in.pair");
        break;
    case 4: {
        std::vector<CursorEffectItem> list;
        ReadCursorEffectList(in.data, in.size, list);
        WriteCursorEffectList(list);
        const CString out(fuzzing::ScratchFile("out.cse").c_str());
        m.LoadCursorEffects(CString(fuzzing::WriteScratchFile("in.cse", in.data, in.size).c_str()), out + ".tmp",
                            m.m_cursorEffects);
        m.SaveCursorEffects(out, "", m.m_cursorEffects);
        break;
    }
    case 5:
        RoundTrip(in, ReadCaptionList, WriteCaptionList, m, m.m_captions, &M::LoadCaptions, &M::SaveCaptions, "in.cap");
        break;
    case 6:
        RoundTrip(in, ReadMarkerList, WriteMarkerList, m, m.m_markers, &M::LoadMarkers, &M::SaveMarkers, "in.mrk");
        break;
    case 7:
        RoundTrip(in, ReadClipBinList, WriteClipBinList, m, m.m_clipBinItems, &M::LoadClipBin, &M::SaveClipBin,
                  "in.clx");
        break;
    default:
        RoundTrip(in, ReadZoomPanList, WriteZoomPanList, m, m.m_zoomPans, &M::LoadZoomPan, &M::SaveZoomPan, "in.spe");
        break;
    }
    return 0;
}
