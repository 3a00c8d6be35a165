// The core file readers: text files (plain, UTF-16, ranges, lines, number
// lists, sections, line counts), tab tables, array files, record arrays and
// length-prefixed blocks.
#include "fuzz/FuzzSupport.h"

#include "ReUse/ArrayFiles.h"
#include "ReUse/FileManager.h"
#include "ReUse/TextFiles.h"

// The input goes into one scratch file before the switch, and the readers of the chosen group all
// work on that path. A first byte of 9 gives 9 % 5 = 4, which lands in the default group.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    const fuzzing::Selected in = fuzzing::Select(input, inputSize);
    const std::string file = fuzzing::WriteScratchFile("in.txt", in.data, in.size);
    const char* path = file.c_str();
    const CString name(path);
    switch (in.selector % 5) {
    case 0: {
        ReadTextFile(path);
        ReadUnicodeTextFile(path);
        BOOL unicode = FALSE;
        ReadTextFileAuto(path, &unicode);
        ReadTextFileRange(path, 3, 17);
        // A negative number and one far beyond a short file try the limits from both sides.
        ReadTextFileRange(path, -5, 100000);
        ReadTextFileFrom(path, static_cast<LONG>(in.size / 2));
        ReadTextFileLocked(path);
        CountTextFileLines(name);
        FindTextInFile(name, "ab", TRUE);
        FindTextInFile(name, "AB", FALSE);
        break;
    }
    case 1: {
        CStringArray lines;
        ReadTextFileLines(&lines, path);
        // The array still holds whatever the first call left in it.
        ReadTextFileLines(&lines, path, "\t");
        CUIntArray values;
        LoadIntListFile(&values, path);
        CStringArray section;
        ReadTextSection(name, "[", "]", section);
        ReadTextSection(name, "", "\n", section);
        break;
    }
    case 2: {
        CPtrArray columns;
        CStringArray a, b, c;
        // The table gets bare pointers to these local arrays, so they must stay alive until
        // LoadTabTable returns.
        columns.Add(&a);
        columns.Add(&b);
        columns.Add(&c);
        LoadTabTable(name, columns);
        break;
    }
    case 3: {
        CByteArray bytes;
        LoadByteArrayFile(bytes, path);
        CUIntArray words;
        LoadInt16ArrayFile(words, path);
        LoadInt32ArrayFile(words, path);
        size_t seen = 0;
        // Index 6 is the last byte of a 7-byte record, so reading it touches the far end of the
        // record handed over.
        ReadRecordArrayFile(path, 7, [&](const BYTE* record) { seen += record[6]; });
        ReadRecordArrayFile(path, 1, [&](const BYTE* record) { seen += record[0]; });
        break;
    }
    default: {
        for (int width = 1; width <= 4; ++width) {
            HANDLE kept = nullptr;
            LONG offset = 0;
            for (int block = 0; block < 16; ++block) {
                int length = 0;
                BYTE* buffer = nullptr;
                // The handle returned by one round is passed to the next; each width starts again
                // with a null handle and offset 0.
                kept = ReadLengthPrefixedBlock(kept, name, offset, width, length, buffer);
                // The caller owns the block. It is freed before the stop test so that the last
                // round's block is released too.
                delete[] buffer;
                if (!kept || length == 0)
                    break;
            }
            CloseFileHandle(kept);
        }
        break;
    }
    }
    return 0;
}
