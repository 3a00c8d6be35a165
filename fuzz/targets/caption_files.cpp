// The caption import readers: plain text, SubRip, SAMI and the caption list
// file, through a file of each kind (UTF-16 texts with a byte-order mark
// included) and from the text itself. The first input byte picks the kind.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/Panels/CaptionReaders.h"
#include "Vidmeld/Panels/CaptionWriters.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kNames[] = {"in.txt", "in.srt", "in.smi", "in.cap"};
    const fuzzing::Selected input = fuzzing::Select(data, size);
    const char* name = kNames[input.selector % 4];
    std::vector<CaptionItem> captions;
    ReadCaptionFile(fuzzing::WriteScratchFile(name, input.data, input.size).c_str(), captions);

    const CString text(std::string(reinterpret_cast<const char*>(input.data), input.size));
    ReadTextCaptions(text, captions);
    ReadSubRipCaptions(text, captions);
    ReadSamiCaptions(text, captions);
    WriteSubRipCaptions(captions);
    WriteTextCaptions(captions);
    return 0;
}
