#include "Vidmeld/Views/MediaLibraryFile.h"

#include "ReUse/FileManager.h"
#include "ReUse/Guid.h"

#include <cctype>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace {

constexpr size_t kIdentifierSize = 32;

bool EndsInside(const uint8_t* field, size_t width) { return std::memchr(field, 0, width) != nullptr; }

std::string IdentifierKey(const uint8_t* field) { return std::string(reinterpret_cast<const char*>(field), kIdentifierSize); }

} // namespace

bool IsWellFormedLibraryRecord(const MediaLibItem& record)
{
    const uint8_t* bytes = record.Bytes();
    for (size_t i = 0; i < kIdentifierSize; ++i)
        if (!std::isxdigit(bytes[i]))
            return false;
    const int32_t flag = record.FolderFlag();
    return (flag == 0 || flag == 1) && EndsInside(bytes + 64, 260) && EndsInside(bytes + 324, 260);
}

std::vector<MediaLibItem> ReadLibraryImage(const uint8_t* data, size_t size)
{
    std::vector<MediaLibItem> records;
    if (!data)
        return records;
    const size_t count = size / MediaLibItem::kSize;
    records.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        MediaLibItem record;
        record.LoadFrom(data + i * MediaLibItem::kSize);
        if (IsWellFormedLibraryRecord(record))
            records.push_back(record);
    }
    return records;
}

bool IsMergeableLibraryImage(const uint8_t* data, size_t size)
{
    if (size % MediaLibItem::kSize != 0 || (size > 0 && !data))
        return false;
    for (size_t offset = 0; offset < size; offset += MediaLibItem::kSize) {
        MediaLibItem record;
        record.LoadFrom(data + offset);
        if (!IsWellFormedLibraryRecord(record))
            return false;
    }
    return true;
}

std::vector<int> FindLibraryParents(const std::vector<MediaLibItem>& records)
{
    std::vector<int> parents(records.size(), -1);
    // The latest folder of each identifier seen so far.
    std::unordered_map<std::string, int> folders;
    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t* bytes = records[i].Bytes();
        if (bytes[kIdentifierSize] != 0) {
            auto found = folders.find(IdentifierKey(bytes + kIdentifierSize));
            if (found != folders.end())
                parents[i] = found->second;
        }
        if (records[i].FolderFlag() == 1)
            folders[IdentifierKey(bytes)] = static_cast<int>(i);
    }
    return parents;
}

bool WriteLibraryFile(const CString& path, const std::vector<MediaLibItem>& records)
{
    // A record holds nothing but its own little-endian byte image, so the
    // list's storage is the file's image and is written as it lies.
    static_assert(sizeof(MediaLibItem) == MediaLibItem::kSize && alignof(MediaLibItem) == 1);
    static_assert(std::is_trivially_copyable_v<MediaLibItem> && std::is_standard_layout_v<MediaLibItem>);
    const size_t size = records.size() * MediaLibItem::kSize;
    if (size > 0x7FFFFFFFu)
        return false;
    const void* image = records.data();
    return RewriteFileSafely(path, FALSE, [&](LPCSTR temporary) {
        DWORD written = 0;
        return size == 0 ||
               (WriteFileAt(temporary, image, 0, static_cast<DWORD>(size), &written) != -1 && written == size);
    }) != FALSE;
}

CString NewLibraryIdentifier()
{
    CString identifier = NewGuidString();
    identifier.Remove('-');
    return identifier;
}

CString CutAtWholeCharacter(const CString& text, int room)
{
    if (text.GetLength() <= room)
        return text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.GetString());
    int length = room;
    // Back over the continuation bytes of a character the cut would split.
    while (length > 0 && (bytes[length] & 0xC0) == 0x80)
        --length;
    return text.Left(length);
}
