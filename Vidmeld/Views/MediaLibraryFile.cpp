#include "Vidmeld/Views/MediaLibraryFile.h"

#include "Platform/Kernel/HostPath.h"
#include "ReUse/Guid.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace {

constexpr size_t kIdentifierSize = 32;

bool EndsInside(const uint8_t* field, size_t width) { return std::memchr(field, 0, width) != nullptr; }

std::string IdentifierKey(const uint8_t* field) { return std::string(reinterpret_cast<const char*>(field), kIdentifierSize); }

// Writes all bytes to a descriptor; false on an error or a short write.
bool WriteAllTo(int fd, const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Replaces the file with the bytes: a new temporary file beside it
// ("tmp<hex>.TMP", made and written through one descriptor), then a rename
// over it, so that a failure keeps the old file. The path is resolved as
// every file path of the program is (case-insensitively) once.
bool ReplaceLibraryFile(const CString& path, const void* image, size_t size)
{
    const HostPath target = ResolveHostPath(path);
    if (!target.valid || target.trailingSeparator)
        return false;
    const size_t slash = target.path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.path.substr(0, slash + 1);
    static std::atomic<unsigned> counter{0};
    const unsigned start = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr));
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char name[24];
        std::snprintf(name, sizeof name, "tmp%X.TMP", (start + counter++) & 0xFFFF);
        temporary = folder + name;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = WriteAllTo(fd, static_cast<const uint8_t*>(image), size);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.path.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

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
    return ReplaceLibraryFile(path, records.data(), size);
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
