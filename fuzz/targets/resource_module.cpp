// Resource and language modules: the resource file reader with the typed
// entries it holds (dialogs, menus, string blocks), then the same bytes
// loaded as a module and looked up through the platform functions.
#include "fuzz/FuzzSupport.h"

#include "Platform/Resource/ResourceFormat.h"
#include "Platform/Resource/ResourceModules.h"
#include "Platform/Resource/WinResource.h"

#include <string>

// Takes the same bytes down two independent paths. The first parses them in memory, decodes the
// typed entries and encodes again what decoded, then writes the whole file back. The second loads
// them from disk as a module and looks up strings and resources by number, whether or not the
// first path succeeded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    res::ResourceFile file;
    std::string error;
    res::LooksLikeResourceFile(data, size);
    if (res::ParseResourceFile(data, size, file, error)) {
        for (const res::ResourceEntry& entry : file.entries) {
            // Types given by name have no number to switch on, so these entries are passed over.
            if (!entry.type.numeric)
                continue;
            std::string why;
            switch (entry.type.number) {
            case res::kTypeDialog: {
                DialogTemplate dialog;
                // Only a dialog that decoded fully is encoded; the menu and string cases keep the
                // same rule.
                if (res::DecodeDialog(entry.data, dialog, why))
                    res::EncodeDialog(dialog);
                break;
            }
            case res::kTypeMenu: {
                MenuTemplate menu;
                if (res::DecodeMenu(entry.data, menu, why))
                    res::EncodeMenu(menu);
                break;
            }
            case res::kTypeString: {
                std::vector<std::string> strings;
                if (res::DecodeStringBlock(entry.data, strings, why))
                    res::EncodeStringBlock(strings);
                break;
            }
            default:
                break;
            }
        }
        res::WriteResourceFile(file);
    }

    const std::string path = fuzzing::WriteScratchFile("module.dat", data, size);
    if (HMODULE module = LoadLibraryA(path.c_str())) {
        char text[64];
        // Strings are stored in blocks of 16, block number id / 16 + 1. Ids 0, 1 and 15 fall in
        // block 1, 16 opens block 2, and 65535 is the last slot of block 4096.
        for (UINT id : {0u, 1u, 15u, 16u, 100u, 1000u, 65535u})
            LoadStringA(module, id, text, sizeof(text));
        for (WORD type : {res::kTypeBitmap, res::kTypeIcon, res::kTypeDialog, res::kTypeMenu, res::kTypeRawData,
                          res::kTypeGroupIcon, res::kTypeToolBar})
            for (WORD name : {1, 100, 101})
                if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(name), MAKEINTRESOURCEA(type))) {
                    // The handle and its data belong to the module, so they are used before
                    // FreeLibrary.
                    HGLOBAL bytes = LoadResource(module, found);
                    LockResource(bytes);
                    SizeofResource(module, found);
                    FreeResource(bytes);
                }
        FreeLibrary(module);
    }
    return 0;
}
