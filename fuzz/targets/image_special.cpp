// The transition module's readers: the typed item list's chain buffers and
// record payloads, and the bitmap holder's ".bmp" files. The first byte
// selects: 0 a chain buffer, 1 to 14 a payload of that kind's record type,
// anything else a ".bmp" file for CImgCenterDib::LoadBmp.
#include "fuzz/FuzzSupport.h"

#include "ReUse/ImageSpecial/AssertReport.h"
#include "ReUse/ImageSpecial/DataList.h"
#include "ReUse/ImageSpecial/ImgCenterDib.h"

#include <vector>

namespace {

DataRecord* ReadRecord(int kind, const BYTE* payload, int length)
{
    switch (kind) {
    case 1:
    case 2: return AudioItem::Read(payload, length);
    case 3: return CDataList::Read(payload, length);
    case 4: return TextItem::Read(payload, length);
    case 5:
    case 6:
    case 7: return VideoItem::Read(payload, length);
    case 8: return DocumentItem::Read(payload, length);
    case 9: return RichTextItem::Read(payload, length);
    case 10: return DataItem10::Read(payload, length);
    case 11: return DataItem11::Read(payload, length);
    case 12: return DataItem12::Read(payload, length);
    case 13: return DataItem13::Read(payload, length);
    default: return DataItem14::Read(payload, length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        RegisterDataNodeKinds();
        SetAssertionReportsQuiet(true);
        CImgCenterDib::SetErrorReporter([](const char*) {}); // no message box
        return true;
    }();
    (void)ready;
    const fuzzing::Selected input = fuzzing::Select(data, size);
    if (size == 0 || input.size > (1u << 24))
        return 0;
    // A copy of exactly the input's bytes, so that any read past them shows.
    std::vector<BYTE> bytes(input.data, input.data + input.size);
    const int length = int(bytes.size());
    if (input.selector == 0) {
        if (CDataNode* head = ReadDataNodes(bytes.data(), length)) {
            BYTE* again = nullptr;
            int againLength = 0;
            WriteDataNodes(head, &again, &againLength);
            delete[] again;
            FreeDataNodes(head);
        }
    } else if (input.selector <= 14) {
        delete ReadRecord(input.selector, bytes.data(), length);
    } else {
        const std::string path = fuzzing::WriteScratchFile("input.bmp", bytes.data(), bytes.size());
        CImgCenterDib dib;
        if (dib.LoadBmp(path.c_str()))
            dib.SaveBmp(fuzzing::ScratchFile("output.bmp").c_str());
    }
    return 0;
}
