// The media library file: records read past malformed ones and a cut tail,
// the check that decides whether a file may be merged, and where each
// record hangs in the tree. A record's parent must be an earlier folder
// of the identifier it names, so the tree is built in one pass.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/Views/MediaLibraryFile.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<MediaLibItem> records = ReadLibraryImage(data, size);
    if (records.size() > size / MediaLibItem::kSize)
        __builtin_trap();
    for (const MediaLibItem& record : records)
        if (!IsWellFormedLibraryRecord(record))
            __builtin_trap();
    // A file that may be merged loses no record on reading.
    if (IsMergeableLibraryImage(data, size) && records.size() != size / MediaLibItem::kSize)
        __builtin_trap();
    const std::vector<int> parents = FindLibraryParents(records);
    if (parents.size() != records.size())
        __builtin_trap();
    for (size_t i = 0; i < records.size(); ++i) {
        const int parent = parents[i];
        if (parent < 0)
            continue;
        const MediaLibItem& folder = records[static_cast<size_t>(parent)];
        if (static_cast<size_t>(parent) >= i || folder.FolderFlag() != 1 ||
            std::memcmp(folder.Bytes(), records[i].Bytes() + 32, 32) != 0)
            __builtin_trap();
    }
    return 0;
}
