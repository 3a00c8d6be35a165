// Internals shared by the sources of the file layer (WinFile*.cpp): the open
// file object behind a file handle, the in-process share-mode table, the
// attribute rules and the path checks.
#pragma once

#include "HostPath.h"
#include "WinFile.h"

#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

// Access and share bits as the share-mode check compares them: read, write
// and delete, in the bit positions of FILE_SHARE_READ/WRITE/DELETE.
constexpr DWORD kAccessRead = FILE_SHARE_READ;
constexpr DWORD kAccessWrite = FILE_SHARE_WRITE;
constexpr DWORD kAccessDelete = FILE_SHARE_DELETE;

// Sets the thread's last error and returns false, for the calls that fail.
inline bool Fail(DWORD error)
{
    SetLastError(error);
    return false;
}

struct ShareGroup;

// One successful CreateFileA: its own host descriptor (so its own position
// and its own byte-range locks), the access it was granted and the sharing
// it allows to others.
class FileObject : public KernelObject {
public:
    ~FileObject() override;

    int fd = -1;
    DWORD access = 0;   // kAccess* bits granted
    DWORD share = 0;    // FILE_SHARE_* bits allowed to others
    std::shared_ptr<ShareGroup> group;
    dev_t device = 0;   // host identity of the file, the key of its group
    ino_t inode = 0;

    // Byte-range locks taken through this handle.
    struct LockRange {
        uint64_t start;
        uint64_t length;
        bool exclusive;
    };
    std::mutex ioLock;  // serialises position moves, reads and writes
    std::vector<LockRange> locks;
};

std::shared_ptr<FileObject> LookupFile(HANDLE handle);

// TRUE when an opener of the file (identified by its host status) in this
// process would refuse an access of the given kAccess* bits that shares
// shareBits with others; sets ERROR_SHARING_VIOLATION when it would.
bool ShareConflict(const struct stat& status, DWORD accessBits, DWORD shareBits);
// Detaches the openers of a file whose name went away (deleted or replaced)
// so that a new file that reuses the host identity starts with no openers.
void ForgetOpenFile(const struct stat& status);

// Resolves a path for the file layer: false with ERROR_INVALID_NAME (or
// ERROR_PATH_NOT_FOUND for an empty path) when it cannot name anything.
bool ResolveForLayer(LPCSTR path, HostPath& resolved, bool allowWildcards = false);
// ERROR_FILE_NOT_FOUND when the folder of path exists, ERROR_PATH_NOT_FOUND
// otherwise.
DWORD MissingPathError(const std::string& hostPath);
// The folder holding the drive-letter folders, and whether a host folder is
// a root (the host root or a drive-letter root) that lists no "." and "..".
std::string DrivesFolder();
bool IsRootFolder(const std::string& hostFolder);

// Attribute rules:
// - read-only is the absence of the owner's write permission;
// - hidden, system, archive and temporary live in the user extended
//   attribute "user.vidmeld.attrs" (decimal text) where the file system
//   keeps extended attributes; without it a file reports ARCHIVE;
// - a name starting with "." is hidden as well;
// - symbolic links add REPARSE_POINT to the attributes of what they name.
constexpr const char* kAttributesXattr = "user.vidmeld.attrs";
constexpr DWORD kStoredAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;
bool IsReadOnly(const struct stat& status);
// Attributes of an existing host path; INVALID_FILE_ATTRIBUTES when missing.
DWORD HostAttributes(const std::string& hostPath, struct stat* status = nullptr);
// The same attributes with what one statx reports of what the path names
// (sizes, times and the birth time where the file system keeps it); a link
// that names nothing reports itself, without a birth time.
DWORD HostAttributesOf(const std::string& hostPath, struct statx* status);
// Stores the kStoredAttributes part (failures of file systems without
// extended attributes are ignored) and the read-only bit.
bool StoreAttributes(const std::string& hostPath, DWORD attributes);
bool StoreAttributesOnDescriptor(int fd, DWORD attributes);

FILETIME FileTimeFromTimespec(const struct timespec& time);
struct timespec TimespecFromFileTime(const FILETIME& time);
