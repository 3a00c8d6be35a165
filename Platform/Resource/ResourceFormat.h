// The resource file: the bytes of a resource module or of the program's
// built-in resources, and the encodings of the typed entries inside it.
// The reader checks every length and count; a damaged file is refused with
// a message that says what is wrong and where.
#pragma once

#include "Platform/Resource/ResourceTemplates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace res {

using Bytes = std::vector<uint8_t>;

// A resource type or name: a 16-bit number or a text. Texts compare without
// regard to case and "#123" is the number 123, as MAKEINTRESOURCE names are.
struct ResourceId {
    bool numeric = true;
    WORD number = 0;
    std::string text; // upper case

    static ResourceId Number(WORD number);
    static ResourceId Text(const std::string& text); // "#digits" becomes a number
    // From a type or name argument: MAKEINTRESOURCE or a text; nullopt for null.
    static std::optional<ResourceId> FromArgument(LPCSTR argument);
    // One key per id: "#<number>" or the upper-case text.
    std::string Key() const;
    friend bool operator==(const ResourceId& a, const ResourceId& b) { return a.Key() == b.Key(); }
};

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    WORD language = 0;
    Bytes data;
};

struct ResourceFile {
    std::vector<ResourceEntry> entries;
};

// Resource type numbers (the platform's values).
inline constexpr WORD kTypeCursor = 1;
inline constexpr WORD kTypeBitmap = 2;
inline constexpr WORD kTypeIcon = 3;
inline constexpr WORD kTypeMenu = 4;
inline constexpr WORD kTypeDialog = 5;
inline constexpr WORD kTypeString = 6;
inline constexpr WORD kTypeRawData = 10;
inline constexpr WORD kTypeGroupCursor = 12;
inline constexpr WORD kTypeGroupIcon = 14;
inline constexpr WORD kTypeToolBar = 241; // version 1, width, height, count, then the button ids (16 bits each)
inline constexpr WORD kStringsPerBlock = 16;

// True when the bytes begin like a resource file (the signature only).
bool LooksLikeResourceFile(const uint8_t* bytes, size_t size);
// Reads a whole resource file, checking each dialog, menu and string block
// too. False with a message in error for anything damaged.
bool ParseResourceFile(const uint8_t* bytes, size_t size, ResourceFile& out, std::string& error);
Bytes WriteResourceFile(const ResourceFile& file);
// The check ParseResourceFile makes of each entry: a dialog, menu or string
// block decodes whole. False with a message in problem otherwise.
bool CheckEntryData(const ResourceEntry& entry, std::string& problem);

// Typed entries.
Bytes EncodeDialog(const DialogTemplate& dialog);
bool DecodeDialog(const Bytes& data, DialogTemplate& out, std::string& error);
Bytes EncodeMenu(const MenuTemplate& menu);
bool DecodeMenu(const Bytes& data, MenuTemplate& out, std::string& error);
// A string block holds the strings of ids (block - 1) * 16 to block * 16 - 1;
// an empty string is a missing one.
Bytes EncodeStringBlock(const std::vector<std::string>& strings);
bool DecodeStringBlock(const Bytes& data, std::vector<std::string>& out, std::string& error);
inline WORD StringBlockOf(UINT id) { return static_cast<WORD>(id / kStringsPerBlock + 1); }

} // namespace res
