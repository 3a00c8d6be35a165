// Names in the file system: path checks, attributes, deleting, moving and
// copying files, and folders.
#include "WinFilePrivate.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// Cuts at the last slash: "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", so the
// result is never empty.
std::string FolderOf(const std::string& hostPath)
{
    size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
}

// An inode number is unique only within its device, so both have to match.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// After a name went away: a file that has no other name keeps no openers
// that a later file of the same host identity could inherit.
void NameRemoved(const struct stat& status)
{
    // The status was read before the name was removed, so a link count of 1 means the name that
    // went was the last one. With more names left the file lives on and its openers must stay
    // listed.
    if (status.st_nlink <= 1)
        ForgetOpenFile(status);
}

DWORD ParseStored(const char* text, ssize_t length)
{
    // An extended attribute value has no terminator, so the length bounds the text before strtoul
    // reads it. "34" gives HIDDEN (2) and ARCHIVE (32); bits outside kStoredAttributes are
    // dropped.
    std::string value(text, length > 0 ? length : 0);
    return static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10)) & kStoredAttributes;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // write may take only part of the data, so the loop goes on from the first byte not yet
        // written.
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, otherwise the loop could spin without progress.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the contents of one descriptor to another from their starts; in the
// kernel where it can, through a buffer otherwise.
bool CopyContents(int from, int to)
{
    // Passing explicit offsets leaves the positions of both descriptors alone, which the fallback
    // below depends on.
    off_t in = 0, out = 0;
    for (;;) {
        // One call copies 1 GiB at most and may copy less; the kernel advances both offsets, and 0
        // means the end of the source.
        ssize_t n = copy_file_range(from, &in, to, &out, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
    }
    // The buffered copy is only for the case where nothing was copied yet and the kernel cannot do
    // it for this pair of files. After a partial copy the position of the target would still be at
    // its start, so writing on from there would put the data in the wrong place.
    if (in != 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
        return false;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        // Reads go by the offset, while WriteAll goes by the target's own position, which starts
        // at 0 for a freshly opened file.
        ssize_t n = pread(from, buffer.data(), buffer.size(), in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // errno is still the one from write here; CopyFileA turns it into the last error.
        if (!WriteAll(to, buffer.data(), static_cast<size_t>(n)))
            return false;
        in += n;
    }
}

} // namespace

bool ResolveForLayer(LPCSTR path, HostPath& resolved, bool allowWildcards)
{
    // Null and empty are answered before ResolveHostPath runs, with a different error than a
    // malformed name gets.
    if (!path || !*path)
        return Fail(ERROR_PATH_NOT_FOUND);
    resolved = ResolveHostPath(path, allowWildcards);
    if (!resolved.valid)
        return Fail(ERROR_INVALID_NAME);
    return true;
}

DWORD MissingPathError(const std::string& hostPath)
{
    struct stat status;
    // Only the direct parent is tested: for a missing "/x/y" the answer depends on whether "/x" is
    // a folder, or a link to one.
    return stat(FolderOf(hostPath).c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                                   : ERROR_PATH_NOT_FOUND;
}

// The drive folders are siblings, so the parent of the one for C: holds them all.
std::string DrivesFolder() { return FolderOf(DriveRootFolder('c')); }

bool IsRootFolder(const std::string& hostFolder)
{
    if (hostFolder == "/")
        return true;
    std::string name = HostLeafName(hostFolder);
    // A single letter alone is not enough, as an ordinary folder may be called "d" too; it must
    // also lie directly in the drives folder.
    return name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])) &&
           FolderOf(hostFolder) == DrivesFolder();
}

bool IsReadOnly(const struct stat& status) { return !(status.st_mode & S_IWUSR); }

namespace {

// The attributes of a host path from the mode of what it names and whether
// the path itself is a link.
DWORD AttributesOf(const std::string& hostPath, mode_t named, bool link)
{
    DWORD attributes = 0;
    bool folder = S_ISDIR(named);
    if (folder)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // The four storable flags add up to 294 at most, so the decimal text fits easily. A longer
    // foreign value makes getxattr fail and is treated like a missing one.
    char stored[16];
    // getxattr follows links, so a link shows the stored flags of what it names.
    ssize_t length = getxattr(hostPath.c_str(), kAttributesXattr, stored, sizeof stored);
    // A stored "0" differs from no stored value: the first means that ARCHIVE was cleared, the
    // second makes a file report ARCHIVE by default. Folders get no such default.
    if (length >= 0)
        attributes |= ParseStored(stored, length);
    else if (!folder)
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    // A link never reports read-only, even when its target is, so DeleteFileA and RemoveDirectoryA
    // can still remove the link itself.
    if (!(named & S_IWUSR) && !link)
        attributes |= FILE_ATTRIBUTE_READONLY;
    std::string name = HostLeafName(hostPath);
    // The size test leaves out ".", the last test "..", as these are folder entries and not hidden
    // names.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (link)
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    // NORMAL is only valid on its own, so it stands in when no other bit is set, as for a writable
    // file with a stored "0".
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    return attributes;
}

} // namespace

DWORD HostAttributes(const std::string& hostPath, struct stat* status)
{
    struct stat own, target;
    // lstat makes a link that names nothing count as existing, so it can still be listed and
    // deleted.
    if (lstat(hostPath.c_str(), &own) != 0)
        return INVALID_FILE_ATTRIBUTES;
    bool link = S_ISLNK(own.st_mode);
    // The status handed out describes the target of a link, so share checks compare the identity
    // that openers of the file have. A dangling link falls back to its own status.
    const struct stat& named = link && stat(hostPath.c_str(), &target) == 0 ? target : own;
    if (status)
        *status = named;
    return AttributesOf(hostPath, named.st_mode, link);
}

DWORD HostAttributesOf(const std::string& hostPath, struct statx* status)
{
    constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;
    struct statx own, target;
    if (statx(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW, kWanted, &own) != 0)
        return INVALID_FILE_ATTRIBUTES;
    bool link = S_ISLNK(own.stx_mode);
    // Without AT_SYMLINK_NOFOLLOW the second call follows the link; when it fails, the link's own
    // data is used.
    bool named = link && statx(AT_FDCWD, hostPath.c_str(), 0, kWanted, &target) == 0;
    if (status) {
        *status = named ? target : own;
        if (link && !named)
            status->stx_mask &= ~unsigned(STATX_BTIME);
    }
    return AttributesOf(hostPath, named ? target.stx_mode : own.stx_mode, link);
}

namespace {

mode_t ModeWithReadOnly(mode_t mode, DWORD attributes)
{
    // Read-only clears write permission for everybody, but clearing it gives write back to the
    // owner alone: 0666 becomes 0444 and then 0644.
    return (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
}

std::string StoredText(DWORD attributes)
{
    // With none of the stored flags set the text is "0", which is still written so that the
    // default ARCHIVE no longer applies.
    return std::to_string((attributes == FILE_ATTRIBUTE_NORMAL ? 0 : attributes) & kStoredAttributes);
}

} // namespace

bool StoreAttributes(const std::string& hostPath, DWORD attributes)
{
    struct stat status;
    if (stat(hostPath.c_str(), &status) != 0)
        return Fail(ErrorFromErrno(errno));
    // The flags are written before the chmod, because turning read-only on takes away the write
    // permission that setting a user attribute needs.
    std::string text = StoredText(attributes);
    // File systems without extended attributes keep only read-only.
    setxattr(hostPath.c_str(), kAttributesXattr, text.data(), text.size(), 0);
    // The mask strips the file type bits, which chmod does not take, and keeps the set-id and
    // sticky bits.
    mode_t mode = ModeWithReadOnly(status.st_mode, attributes) & 07777;
    // An unchanged mode skips chmod, which would fail for a user who does not own the file.
    if (mode != (status.st_mode & 07777) && chmod(hostPath.c_str(), mode) != 0)
        return Fail(ErrorFromErrno(errno));
    return true;
}

// Unlike StoreAttributes this leaves the last error alone; a caller that needs one has to set it.
bool StoreAttributesOnDescriptor(int fd, DWORD attributes)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return false;
    std::string text = StoredText(attributes);
    fsetxattr(fd, kAttributesXattr, text.data(), text.size(), 0);
    mode_t mode = ModeWithReadOnly(status.st_mode, attributes) & 07777;
    return mode == (status.st_mode & 07777) || fchmod(fd, mode) == 0;
}

DWORD GetFileAttributesA(LPCSTR fileName)
{
    HostPath resolved;
    if (!ResolveForLayer(fileName, resolved))
        return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = HostAttributes(resolved.path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SetLastError(MissingPathError(resolved.path));
        return INVALID_FILE_ATTRIBUTES;
    }
    // A trailing separator promises a folder, so "file.txt\" is refused even though the file
    // exists.
    if (resolved.trailingSeparator && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributes;
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes)
{
    // Called for its checks alone: it sets the last error for a bad or missing name. The
    // attributes given then replace the stored set and are not merged with the current one.
    DWORD current = GetFileAttributesA(fileName);
    if (current == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    HostPath resolved = ResolveHostPath(fileName);
    if (!StoreAttributes(resolved.path, attributes))
        return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName)
{
    HostPath resolved;
    if (!ResolveForLayer(fileName, resolved))
        return FALSE;
    struct stat status;
    DWORD attributes = HostAttributes(resolved.path, &status);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Fail(MissingPathError(resolved.path));
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return Fail(ERROR_ACCESS_DENIED);
    if (resolved.trailingSeparator)
        return Fail(ERROR_INVALID_NAME);
    // Deleting asks for delete access and shares everything, so only an opener that does not share
    // delete refuses it. ShareConflict has set the last error already.
    if (ShareConflict(status, kAccessDelete, kAccessRead | kAccessWrite | kAccessDelete))
        return FALSE;
    if (unlink(resolved.path.c_str()) != 0)
        return Fail(ErrorFromErrno(errno));
    // For a link, status describes the target, which still exists; forgetting its openers here
    // would drop their share modes.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        NameRemoved(status);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL MoveFileA(LPCSTR existing, LPCSTR newName)
{
    return MoveFileExA(existing, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags)
{
    HostPath from, to;
    if (!ResolveForLayer(existing, from) || !ResolveForLayer(newName, to))
        return FALSE;
    struct stat source;
    DWORD sourceAttributes = HostAttributes(from.path, &source);
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES)
        return Fail(MissingPathError(from.path));
    bool folder = sourceAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if ((from.trailingSeparator && !folder) || (to.trailingSeparator && !folder))
        return Fail(ERROR_INVALID_NAME);
    if (!folder && ShareConflict(source, kAccessDelete, kAccessRead | kAccessWrite | kAccessDelete))
        return FALSE;

    std::string targetPath = to.path;
    struct stat target;
    bool replacing = false;
    // lstat also finds a dangling link under the new name, which stat would miss.
    if (lstat(to.path.c_str(), &target) == 0) {
        struct stat named;
        if (stat(to.path.c_str(), &named) == 0 && SameFile(named, source)) {
            // The new name spells the same entry in another case: rename to
            // the spelling given.
            std::string given = newName;
            size_t cut = given.find_last_of("\\/");
            // Takes the last part of the name as the caller typed it, because the resolved path
            // carries the spelling on disk. Moving "a.txt" to "A.TXT" thus renames to "A.TXT" in
            // the same folder.
            targetPath = FolderOf(to.path) + "/" + (cut == std::string::npos ? given : given.substr(cut + 1));
            if (targetPath == from.path) {
                SetLastError(ERROR_SUCCESS);
                return TRUE;
            }
        } else {
            // Fills named again, since the stat above fails on a dangling link and leaves it
            // unset.
            DWORD targetAttributes = HostAttributes(to.path, &named);
            if (!(flags & MOVEFILE_REPLACE_EXISTING))
                return Fail(ERROR_ALREADY_EXISTS);
            // A folder can neither replace something nor be replaced, and a read-only file is
            // protected from it.
            if (folder || (targetAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
                return Fail(ERROR_ACCESS_DENIED);
            if (ShareConflict(named, kAccessDelete, kAccessRead | kAccessWrite | kAccessDelete))
                return FALSE;
            replacing = true;
            target = named;
        }
    }

    // RENAME_NOREPLACE lets the kernel check and rename in one step, so a name that appears after
    // the lstat above gives EEXIST and is not overwritten.
    int result = replacing ? rename(from.path.c_str(), targetPath.c_str())
                           : renameat2(AT_FDCWD, from.path.c_str(), AT_FDCWD, targetPath.c_str(), RENAME_NOREPLACE);
    // rename cannot cross file systems. A file is then copied and its old name removed, if the
    // flags allow it; a folder is refused.
    if (result != 0 && errno == EXDEV) {
        if (folder || !(flags & MOVEFILE_COPY_ALLOWED))
            return Fail(ERROR_NOT_SAME_DEVICE);
        if (!CopyFileA(existing, newName, !(flags & MOVEFILE_REPLACE_EXISTING)))
            return FALSE;
        unlink(from.path.c_str());
        NameRemoved(source);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (result != 0) {
        int error = errno;
        if (error == EEXIST)
            return Fail(ERROR_ALREADY_EXISTS);
        // The source was found above, so ENOENT here is taken as a missing target folder.
        if (error == ENOENT)
            return Fail(ERROR_PATH_NOT_FOUND);
        return Fail(ErrorFromErrno(error));
    }
    if (replacing)
        NameRemoved(target);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CopyFileA(LPCSTR existing, LPCSTR newName, BOOL failIfExists)
{
    HostPath to;
    if (!ResolveForLayer(newName, to))
        return FALSE;
    HANDLE source = CreateFileA(existing, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    auto from = LookupFile(source);
    struct stat sourceStatus, targetStatus;
    fstat(from->fd, &sourceStatus);
    // This must come before the target is opened: CREATE_ALWAYS would empty the file that is about
    // to be read.
    if (stat(to.path.c_str(), &targetStatus) == 0 && SameFile(sourceStatus, targetStatus)) {
        CloseHandle(source);
        return Fail(ERROR_SHARING_VIOLATION);
    }
    HANDLE target = CreateFileA(newName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                                0, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        // The error is saved first because CloseHandle may change it.
        DWORD error = GetLastError();
        CloseHandle(source);
        return Fail(error);
    }
    auto into = LookupFile(target);
    bool copied = CopyContents(from->fd, into->fd);
    // errno is turned into an error code at once, before the calls below can overwrite it.
    DWORD error = copied ? ERROR_SUCCESS : ErrorFromErrno(errno);
    if (copied) {
        // The copy keeps the attributes and the last write time.
        char stored[16];
        ssize_t length = fgetxattr(from->fd, kAttributesXattr, stored, sizeof stored);
        if (length >= 0)
            fsetxattr(into->fd, kAttributesXattr, stored, length, 0);
        // Set after the contents, since every write moves the last write time. The values come
        // from the status taken before the copy read the source.
        struct timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
        futimens(into->fd, times);
        // The mode comes last, because a read-only source takes away the write permission that
        // storing the attribute above needs.
        fchmod(into->fd, sourceStatus.st_mode & 07777);
    }
    // The references are dropped before the handles close, so this function does not keep the file
    // objects alive past CloseHandle.
    from.reset();
    into.reset();
    CloseHandle(source);
    CloseHandle(target);
    if (!copied) {
        // Leaves no half-written copy behind. With CREATE_ALWAYS the former contents of the target
        // are gone as well.
        unlink(to.path.c_str());
        return Fail(error);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security)
{
    HostPath resolved;
    if (!ResolveForLayer(pathName, resolved))
        return FALSE;
    // The umask of the process reduces 0777.
    if (mkdir(resolved.path.c_str(), 0777) != 0) {
        int error = errno;
        // mkdir creates one level only, so ENOENT points to a missing parent folder.
        return Fail(error == EEXIST ? ERROR_ALREADY_EXISTS : error == ENOENT ? ERROR_PATH_NOT_FOUND
                                                                            : ErrorFromErrno(error));
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName)
{
    HostPath resolved;
    if (!ResolveForLayer(pathName, resolved))
        return FALSE;
    struct stat status;
    DWORD attributes = HostAttributes(resolved.path, &status);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Fail(MissingPathError(resolved.path));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(ERROR_DIRECTORY);
    // rmdir does not work on a link, so it is unlinked, and this has to happen before the rmdir
    // below.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link to a folder goes, never what it names.
        if (unlink(resolved.path.c_str()) != 0)
            return Fail(ErrorFromErrno(errno));
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return Fail(ERROR_ACCESS_DENIED);
    if (rmdir(resolved.path.c_str()) != 0) {
        int error = errno;
        // POSIX allows either ENOTEMPTY or EEXIST for a folder that still has entries.
        return Fail(error == ENOTEMPTY || error == EEXIST ? ERROR_DIR_NOT_EMPTY
                    : error == EBUSY                     ? ERROR_SHARING_VIOLATION
                                                         : ErrorFromErrno(error));
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
