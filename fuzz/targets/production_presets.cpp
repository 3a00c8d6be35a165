// Production presets: the user preset file read from disk, its records
// split into fields, and every field kept through escaping and back; the
// "wg" format field read as an index.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/Production/ProductionPresets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    const std::string path = fuzzing::WriteScratchFile("produse01.dat", input, inputSize);
    CStringArray records;
    ReadUserPresets(path.c_str(), records);
    for (int i = 0; i < records.GetSize(); ++i) {
        CStringArray fields;
        SplitPresetFields(records[i], fields);
        for (int f = 0; f < fields.GetSize(); ++f)
            if (UnescapeSettingText(EscapeSettingText(fields[f])) != fields[f])
                std::abort();
        if (fields.GetSize() > 2)
            PresetFormatIndex(fields[2]);
        CStringArray again;
        SplitPresetFields(JoinPresetFields(fields), again);
        if (again.GetSize() != fields.GetSize())
            std::abort();
    }
    FormatPresetRecords(records, 0);
    return 0;
}
