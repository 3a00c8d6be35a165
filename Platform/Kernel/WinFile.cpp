// File handles: opening with access, sharing and creation dispositions,
// reading, writing, positions, sizes and byte-range locks.
//
// Each handle owns its own host descriptor, so positions and locks are per
// handle as on Windows. Share modes are checked between the openers of this
// process. Byte-range locks are open-file-description locks, so they exclude
// other handles of this process and other processes alike; reads and writes
// through another handle are refused over a locked range, as Windows does.
#include "WinDevice.h"
#include "WinFilePrivate.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Turns Windows-style handle calls into POSIX descriptor calls and errno values into last-error
// codes. CreateFileA opens the host file, checks it against the openers already recorded for that
// file in one process-wide table, then joins its FileObject to their group and registers the
// handle; the destructor takes the object out again. The other handle calls look the object up
// first, and those that use the file position or the list of held ranges do so under its ioLock.
// The table's own lock guards the groups and their opener lists, whose raw pointers stay valid
// because each object removes itself before it dies.
struct ShareGroup {
    std::vector<const FileObject*> openers;
};

namespace {

using FileKey = std::pair<dev_t, ino_t>;

// The openers of every file open in this process, by host identity.
struct ShareTable {
    // Guards the map and also the opener list inside each group, so a group must not be changed
    // through a FileObject's own pointer without it.
    std::mutex lock;
    // Keyed by device and inode rather than by path, so two hard links or two spellings of a path
    // meet in the same group.
    std::map<FileKey, std::shared_ptr<ShareGroup>> groups;
};

// The table is built on first use, so an open made during static initialisation of another source
// file still finds it constructed.
ShareTable& Shares()
{
    static ShareTable table;
    return table;
}

FileKey KeyOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// Caller holds the table lock.
bool ConflictLocked(const struct stat& status, DWORD accessBits, DWORD shareBits)
{
    // Access and share bits are masked against each other directly, so the access constants must
    // have the same values as the matching FILE_SHARE_ bits. The test runs both ways: an earlier
    // opener sharing only reading refuses a new writer, and a new opener sharing only reading is
    // refused while a writer is open.
    ShareTable& table = Shares();
    auto it = table.groups.find(KeyOf(status));
    if (accessBits == 0 || it == table.groups.end())
        return false;
    for (const FileObject* opener : it->second->openers) {
        if ((accessBits & ~opener->share) != 0 || (opener->access & ~shareBits) != 0)
            return true;
    }
    return false;
}

// Reduces the generic rights to the two kinds of data access this layer checks; execute counts as
// reading. A request with none of these generic bits gives 0, which CreateFileA treats as an open
// without data access.
DWORD AccessBits(DWORD desiredAccess)
{
    DWORD bits = 0;
    if (desiredAccess & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE))
        bits |= kAccessRead;
    if (desiredAccess & (GENERIC_WRITE | GENERIC_ALL))
        bits |= kAccessWrite;
    return bits;
}

HANDLE FailHandle(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// True when another open file description holds a lock over the range that
// an access of the given kind (F_RDLCK for reading, F_WRLCK for writing)
// must respect.
bool LockedByOther(int fd, uint64_t start, uint64_t length, short kind)
{
    // An l_len of 0 means "to the end of the file" to the host, so an empty access must leave here
    // or it would be tested against everything after its start.
    if (length == 0)
        return false;
    // Zeroing the whole struct matters: open-file-description lock commands require l_pid to be 0.
    struct flock query = {};
    query.l_type = kind;
    query.l_whence = SEEK_SET;
    query.l_start = static_cast<off_t>(std::min<uint64_t>(start, LLONG_MAX));
    // The sum is tested for wrapping as well as for passing the host's largest offset; in either
    // case the query runs to the end.
    query.l_len = start + length > static_cast<uint64_t>(LLONG_MAX) || start + length < start
                      ? 0 : static_cast<off_t>(length);
    // The host reports the first lock that would block this one, or F_UNLCK if none would. Locks
    // taken through the same descriptor do not count, so a handle is not stopped by its own
    // ranges. A failed query counts as no lock.
    if (fcntl(fd, F_OFD_GETLK, &query) != 0)
        return false;
    return query.l_type != F_UNLCK;
}

// Places, converts or removes (F_UNLCK) a lock on the host only; the caller keeps the handle's own
// list in step. The range must not be empty, since length 0 would reach the host as "to the end".
// On failure errno is left for the caller.
bool SetHostLock(int fd, const FileObject::LockRange& range, short kind, bool wait)
{
    struct flock request = {};
    request.l_type = kind;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(std::min<uint64_t>(range.start, LLONG_MAX));
    // A range that reaches past what the host can address extends to the end.
    uint64_t end = range.start + range.length;
    request.l_len = end < range.start || end > static_cast<uint64_t>(LLONG_MAX) ? 0 : static_cast<off_t>(range.length);
    // A waiting request can be interrupted by a signal, which is no refusal, so it is simply made
    // again.
    while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &request) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool Overlap(const FileObject::LockRange& a, uint64_t start, uint64_t length)
{
    if (a.length == 0 || length == 0)
        return false;
    // Ends are exclusive and stick at the maximum instead of wrapping. Ranges that only touch do
    // not overlap: with a at 0 for 10 bytes and a start of 10, the test 10 < 10 fails.
    uint64_t aEnd = a.start + a.length < a.start ? UINT64_MAX : a.start + a.length;
    uint64_t bEnd = start + length < start ? UINT64_MAX : start + length;
    return a.start < bEnd && start < aEnd;
}

int64_t CurrentPosition(int fd) { return lseek(fd, 0, SEEK_CUR); }

} // namespace

// Takes the table lock, so the last reference to a file object must not be dropped by code that
// already holds it.
FileObject::~FileObject()
{
    if (group) {
        ShareTable& table = Shares();
        std::lock_guard<std::mutex> guard(table.lock);
        auto& openers = group->openers;
        openers.erase(std::remove(openers.begin(), openers.end(), this), openers.end());
        auto it = table.groups.find({device, inode});
        // ForgetOpenFile may have dropped this group and a later open may have put a new one under
        // the same key, so the entry is erased only if it is still this object's group.
        if (openers.empty() && it != table.groups.end() && it->second == group)
            table.groups.erase(it);
    }
    // Closing comes after leaving the table: while the descriptor is open the host cannot give the
    // inode number to another file. It also releases the byte-range locks the handle still held.
    if (fd >= 0)
        close(fd);
}

// The returned shared pointer keeps the object and its descriptor alive for the length of a call,
// even if another thread closes the handle meanwhile.
std::shared_ptr<FileObject> LookupFile(HANDLE handle)
{
    auto file = LookupKernelObjectAs<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// The same test for callers that do not hold the table lock; calling it with the lock held would
// deadlock. The last error is touched only when there is a conflict.
bool ShareConflict(const struct stat& status, DWORD accessBits, DWORD shareBits)
{
    std::lock_guard<std::mutex> guard(Shares().lock);
    if (!ConflictLocked(status, accessBits, shareBits))
        return false;
    SetLastError(ERROR_SHARING_VIOLATION);
    return true;
}

// Open handles keep their group through their own pointers, but later opens of the same identity
// start an empty group and no longer conflict with them.
void ForgetOpenFile(const struct stat& status)
{
    std::lock_guard<std::mutex> guard(Shares().lock);
    Shares().groups.erase(KeyOf(status));
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile)
{
    if (IsDeviceName(fileName))   // "\\.\X:", "\\.\PhysicalDriveN"
        return CreateDeviceFileA(fileName, desiredAccess, shareMode, security, creationDisposition,
                                 flagsAndAttributes, templateFile);
    HostPath resolved;
    if (!ResolveForLayer(fileName, resolved))
        return INVALID_HANDLE_VALUE;
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING)
        return FailHandle(ERROR_INVALID_PARAMETER);
    DWORD accessBits = AccessBits(desiredAccess);
    // Truncating needs write access, so a read-only request is refused before anything is opened.
    if (creationDisposition == TRUNCATE_EXISTING && !(accessBits & kAccessWrite))
        return FailHandle(ERROR_INVALID_PARAMETER);

    const std::string& path = resolved.path;
    // Opening only what exists needs no look first: the status comes from
    // the opened file, and a failed open looks to tell why.
    const bool openOnly = !resolved.trailingSeparator &&
                          (creationDisposition == OPEN_EXISTING || creationDisposition == TRUNCATE_EXISTING);
    struct stat status;
    // For the open-only case existence is assumed here and corrected after a failed open; status
    // is not filled in yet, so the checks on it below are skipped.
    bool existed = openOnly || stat(path.c_str(), &status) == 0;
    if (!openOnly) {
        if (existed && S_ISDIR(status.st_mode))
            return FailHandle(ERROR_ACCESS_DENIED);
        if (resolved.trailingSeparator)   // a separator at the end names a folder only
            return FailHandle(ERROR_INVALID_NAME);
        if (existed && creationDisposition == CREATE_NEW)
            return FailHandle(ERROR_FILE_EXISTS);
    }
    bool truncate = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING);
    if (!openOnly && existed && IsReadOnly(status) && ((accessBits & kAccessWrite) || truncate))
        return FailHandle(ERROR_ACCESS_DENIED);

    int flags = O_CLOEXEC;
    // O_EXCL makes the host refuse a file that appeared after the look above, so CREATE_NEW cannot
    // take over someone else's file.
    if (creationDisposition == CREATE_NEW)
        flags |= O_CREAT | O_EXCL;
    else if (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS)
        flags |= O_CREAT;
    // The mode governs later opens only, so a new file marked read-only can still be written
    // through the handle that creates it.
    mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    // Held from the open until the object is in its group, so two threads opening one file cannot
    // both pass the sharing check before either is recorded.
    std::lock_guard<std::mutex> guard(Shares().lock);
    // Read and write where the host allows it, whatever was asked, so that
    // any handle can take either kind of byte-range lock; the access granted
    // is checked by this layer.
    int fd = open(path.c_str(), flags | O_RDWR, mode);
    // The wider open failed for lack of permission, a read-only file system or a running program,
    // so only what was asked is tried. Reading a 0444 file fails with O_RDWR and then succeeds
    // with O_RDONLY; asking for both kinds of access fails again.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
        int fallback = (accessBits & kAccessWrite) && !(accessBits & kAccessRead) ? O_WRONLY : O_RDONLY;
        if ((accessBits & kAccessWrite) && (accessBits & kAccessRead))
            fallback = O_RDWR;
        fd = open(path.c_str(), flags | fallback, mode);
    }
    if (fd < 0) {
        // Saved at once because the stat below may overwrite errno.
        int error = errno;
        if (openOnly && error != EISDIR)
            existed = stat(path.c_str(), &status) == 0;
        if (openOnly && (error == EISDIR || (existed && S_ISDIR(status.st_mode))))
            return FailHandle(ERROR_ACCESS_DENIED);
        if (error == ENOENT || (openOnly && !existed))
            return FailHandle(MissingPathError(path));
        if (error == EEXIST)
            return FailHandle(ERROR_FILE_EXISTS);
        return FailHandle(ErrorFromErrno(error));
    }
    struct stat opened;
    fstat(fd, &opened);
    // The open-only path had no earlier look, so the folder and read-only checks are made here on
    // the opened file itself, before anything is changed.
    if (openOnly && (S_ISDIR(opened.st_mode) || (IsReadOnly(opened) && ((accessBits & kAccessWrite) || truncate)))) {
        close(fd);
        return FailHandle(ERROR_ACCESS_DENIED);
    }
    if (ConflictLocked(opened, accessBits, shareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))) {
        close(fd);
        return FailHandle(ERROR_SHARING_VIOLATION);
    }
    // Truncation is a separate step instead of O_TRUNC in the open, so a request refused for
    // sharing leaves the contents intact.
    if (truncate && ftruncate(fd, 0) != 0) {
        int error = errno;
        close(fd);
        return FailHandle(ErrorFromErrno(error));
    }
    if (!existed || creationDisposition == CREATE_ALWAYS) {
        // A new or overwritten file takes the attributes asked for, plus
        // ARCHIVE, which is also what a file without stored attributes reports.
        DWORD attributes = (flagsAndAttributes & (kStoredAttributes | FILE_ATTRIBUTE_READONLY)) | FILE_ATTRIBUTE_ARCHIVE;
        // Plain ARCHIVE needs no stored value. An overwritten file may still carry attributes from
        // before, so that stored value is removed instead.
        if (attributes != FILE_ATTRIBUTE_ARCHIVE)
            StoreAttributesOnDescriptor(fd, attributes);
        else if (existed)
            fremovexattr(fd, kAttributesXattr);
    }

    auto file = std::make_shared<FileObject>();
    file->fd = fd;
    file->access = accessBits;
    // An open without data access restricts nobody.
    file->share = accessBits ? shareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
                             : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    auto& group = Shares().groups[KeyOf(opened)];
    if (!group)
        group = std::make_shared<ShareGroup>();
    // Only the raw pointer is listed, so the group does not keep the object alive; the destructor
    // takes it out.
    group->openers.push_back(file.get());
    file->group = group;
    file->device = opened.st_dev;
    file->inode = opened.st_ino;
    HANDLE handle = RegisterKernelObject(file);
    // The last error carries news even on success: callers of OPEN_ALWAYS and CREATE_ALWAYS learn
    // from it whether the file was already there. It is set last so that no earlier step can
    // overwrite it.
    bool reportExisting = existed && (creationDisposition == OPEN_ALWAYS || creationDisposition == CREATE_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// Reaching the end of the file is a success with a smaller count, possibly 0. After a host error
// the bytes already read are still reported.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped)
{
    if (bytesRead)
        *bytesRead = 0;
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    if (!(file->access & kAccessRead))
        return Fail(ERROR_ACCESS_DENIED);
    if (!buffer && bytesToRead > 0)
        return Fail(ERROR_INVALID_PARAMETER);
    // Keeps the position, the lock check and the transfer together, so two threads reading through
    // one handle do not get the same bytes.
    std::lock_guard<std::mutex> guard(file->ioLock);
    // An overlapped request brings its own offset in two halves: OffsetHigh 1 and Offset 16 give
    // 4294967312. Otherwise the handle's position is used.
    int64_t start = overlapped ? (static_cast<int64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset
                               : CurrentPosition(file->fd);
    if (LockedByOther(file->fd, start, bytesToRead, F_RDLCK))
        return Fail(ERROR_LOCK_VIOLATION);
    DWORD done = 0;
    bool ok = true;
    while (done < bytesToRead) {
        // A read at the file pointer moves it on by itself.
        char* into = static_cast<char*>(buffer) + done;
        ssize_t n = overlapped ? pread(file->fd, into, bytesToRead - done, start + done)
                               : read(file->fd, into, bytesToRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastError(ErrorFromErrno(errno));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    // pread leaves the position alone, so it is moved past the bytes read to match an ordinary
    // read.
    if (overlapped)
        lseek(file->fd, start + done, SEEK_SET);
    if (bytesRead)
        *bytesRead = done;
    if (overlapped)
        overlapped->InternalHigh = done;
    if (ok)
        SetLastError(ERROR_SUCCESS);
    return ok;
}

// Copies from one handle's position to the other's inside the host, without a user buffer. FALSE
// means nothing was copied; a failure after some bytes returns TRUE with a short count, so callers
// must compare bytesCopied with what they asked for.
BOOL CopyFileData(HANDLE source, HANDLE target, DWORD bytesToCopy, LPDWORD bytesCopied)
{
    DWORD copied = 0;
    if (bytesCopied)
        *bytesCopied = 0;
    auto from = LookupFile(source), to = LookupFile(target);
    // The same object twice is refused because the lock below would take one mutex twice.
    if (!from || !to || from == to || !(from->access & kAccessRead) || !(to->access & kAccessWrite))
        return FALSE;
    // Locks both without deadlock, even if another thread copies in the opposite direction.
    std::scoped_lock guard(from->ioLock, to->ioLock);
    off_t in = lseek(from->fd, 0, SEEK_CUR), out = lseek(to->fd, 0, SEEK_CUR);
    if (in < 0 || out < 0 || LockedByOther(from->fd, in, bytesToCopy, F_RDLCK) ||
        LockedByOther(to->fd, out, bytesToCopy, F_WRLCK))
        return FALSE;
    while (copied < bytesToCopy) {
        ssize_t n = copy_file_range(from->fd, &in, to->fd, &out, bytesToCopy - copied, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && copied == 0)
            return FALSE;
        if (n <= 0)
            break;
        copied += static_cast<DWORD>(n);
    }
    // With explicit offsets the host advances in and out but not the descriptors' positions, so
    // both are set here.
    lseek(from->fd, in, SEEK_SET);
    lseek(to->fd, out, SEEK_SET);
    if (bytesCopied)
        *bytesCopied = copied;
    return TRUE;
}

// Short writes are continued until all bytes are out or the host fails. On failure the count and
// the position still cover the part that was written.
BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped)
{
    if (bytesWritten)
        *bytesWritten = 0;
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    if (!(file->access & kAccessWrite))
        return Fail(ERROR_ACCESS_DENIED);
    if (!buffer && bytesToWrite > 0)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(file->ioLock);
    int64_t start = overlapped ? (static_cast<int64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset
                               : CurrentPosition(file->fd);
    if (LockedByOther(file->fd, start, bytesToWrite, F_WRLCK))
        return Fail(ERROR_LOCK_VIOLATION);
    DWORD done = 0;
    bool ok = true;
    while (done < bytesToWrite) {
        ssize_t n = pwrite(file->fd, static_cast<const char*>(buffer) + done, bytesToWrite - done, start + done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes would loop for ever, so it is reported as a full disk.
        if (n <= 0) {
            SetLastError(n == 0 ? ERROR_DISK_FULL : ErrorFromErrno(errno));
            ok = false;
            break;
        }
        done += static_cast<DWORD>(n);
    }
    // pwrite does not move the position, so this is needed with and without an overlapped offset.
    lseek(file->fd, start + done, SEEK_SET);
    if (bytesWritten)
        *bytesWritten = done;
    if (overlapped)
        overlapped->InternalHigh = done;
    if (ok)
        SetLastError(ERROR_SUCCESS);
    return ok;
}

namespace {

// Moves the position of a handle; false with the error set when refused.
bool MovePosition(FileObject& file, int64_t distance, DWORD moveMethod, int64_t& newPosition)
{
    int64_t base = 0;
    if (moveMethod == FILE_CURRENT) {
        base = CurrentPosition(file.fd);
    } else if (moveMethod == FILE_END) {
        struct stat status;
        if (fstat(file.fd, &status) != 0)
            return Fail(ErrorFromErrno(errno));
        base = status.st_size;
    } else if (moveMethod != FILE_BEGIN) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (base + distance < 0)
        return Fail(ERROR_NEGATIVE_SEEK);
    newPosition = base + distance;
    if (lseek(file.fd, newPosition, SEEK_SET) < 0)
        return Fail(ErrorFromErrno(errno));
    // Needed by SetFilePointer callers: a valid low half can equal INVALID_SET_FILE_POINTER, and
    // only the last error tells that from a failure.
    SetLastError(ERROR_SUCCESS);
    return true;
}

} // namespace

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD moveMethod)
{
    auto file = LookupFile(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // The low half goes through an unsigned type so its sign does not spill into the high half:
    // high 0 with low -1 is 4294967295, and high -1 with low -16 is -16. Without a high part the
    // distance is an ordinary signed 32-bit value.
    int64_t move = distanceHigh
                       ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                              static_cast<uint32_t>(distance))
                       : distance;
    std::lock_guard<std::mutex> guard(file->ioLock);
    int64_t previous = CurrentPosition(file->fd);
    int64_t position = 0;
    if (!MovePosition(*file, move, moveMethod, position))
        return INVALID_SET_FILE_POINTER;
    // The limit is one below the largest 32-bit value because that value is the failure result.
    // The move has already happened, so the old position is put back.
    if (!distanceHigh && position > static_cast<int64_t>(0xFFFFFFFEu)) {
        // Without the high part the new position must fit in 32 bits.
        lseek(file->fd, previous, SEEK_SET);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(position >> 32);
    return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    std::lock_guard<std::mutex> guard(file->ioLock);
    int64_t position = 0;
    if (!MovePosition(*file, distance.QuadPart, moveMethod, position))
        return FALSE;
    if (newPosition)
        newPosition->QuadPart = position;
    return TRUE;
}

// A low half of 0xFFFFFFFF looks like INVALID_FILE_SIZE; the last error, cleared on success, tells
// the two apart.
DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    struct stat status;
    if (fstat(file->fd, &status) != 0)
        return Fail(ErrorFromErrno(errno));
    if (size)
        size->QuadPart = status.st_size;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Cuts or extends the file to the handle's current position; an extended part reads as zeros. The
// position itself stays.
BOOL SetEndOfFile(HANDLE handle)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    if (!(file->access & kAccessWrite))
        return Fail(ERROR_ACCESS_DENIED);
    std::lock_guard<std::mutex> guard(file->ioLock);
    if (ftruncate(file->fd, CurrentPosition(file->fd)) != 0)
        return Fail(ErrorFromErrno(errno));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    if (!(file->access & kAccessWrite))
        return Fail(ERROR_ACCESS_DENIED);
    if (fsync(file->fd) != 0)
        return Fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    struct statx status;
    if (statx(file->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return Fail(ErrorFromErrno(errno));
    auto toTimespec = [](const struct statx_timestamp& t) { return timespec{t.tv_sec, t.tv_nsec}; };
    // Not every file system records a creation time; the mask says whether it was supplied, and
    // the last write time stands in when it was not.
    if (creation)
        *creation = FileTimeFromTimespec(toTimespec((status.stx_mask & STATX_BTIME) ? status.stx_btime
                                                                                     : status.stx_mtime));
    if (lastAccess)
        *lastAccess = FileTimeFromTimespec(toTimespec(status.stx_atime));
    if (lastWrite)
        *lastWrite = FileTimeFromTimespec(toTimespec(status.stx_mtime));
    return TRUE;
}

BOOL LockFileEx(HANDLE handle, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    if (!overlapped)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!(file->access & (kAccessRead | kAccessWrite)))
        return Fail(ERROR_ACCESS_DENIED);
    FileObject::LockRange range{(static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset,
                                (static_cast<uint64_t>(bytesHigh) << 32) | bytesLow,
                                (flags & LOCKFILE_EXCLUSIVE_LOCK) != 0};
    {
        // The host sees one descriptor and would convert an overlapping lock rather than refuse
        // it, so clashes within the handle are found in its own list. The scope ends before the
        // host call, which may wait: holding ioLock there would block reads, writes and unlocks
        // through this handle.
        std::lock_guard<std::mutex> guard(file->ioLock);
        // Through one handle an exclusive lock overlaps nothing, and a shared
        // lock overlaps no exclusive one.
        for (const auto& held : file->locks) {
            if (Overlap(held, range.start, range.length) && (range.exclusive || held.exclusive))
                return Fail(ERROR_LOCK_VIOLATION);
        }
    }
    // An empty range excludes nobody; it is only remembered for UnlockFile.
    if (range.length > 0 &&
        !SetHostLock(file->fd, range, range.exclusive ? F_WRLCK : F_RDLCK, !(flags & LOCKFILE_FAIL_IMMEDIATELY))) {
        int error = errno;
        // EAGAIN and EACCES mean another holder has the range. EBADF means the descriptor lacks
        // the mode the lock needs, such as an exclusive lock on a file that could only be opened
        // for reading.
        return Fail(error == EAGAIN || error == EACCES ? ERROR_LOCK_VIOLATION
                    : error == EBADF                   ? ERROR_ACCESS_DENIED
                                                       : ErrorFromErrno(error));
    }
    std::lock_guard<std::mutex> guard(file->ioLock);
    file->locks.push_back(range);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL UnlockFile(HANDLE handle, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    uint64_t start = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    uint64_t length = (static_cast<uint64_t>(bytesHigh) << 32) | bytesLow;
    std::lock_guard<std::mutex> guard(file->ioLock);
    auto& locks = file->locks;
    auto it = std::find_if(locks.begin(), locks.end(),
                           [&](const FileObject::LockRange& r) { return r.start == start && r.length == length; });
    // Only an exact match releases a lock: after locking 100 bytes at 0, unlocking 50 bytes at 0
    // fails. A range locked twice has two entries and needs two unlocks.
    if (it == locks.end())
        return Fail(ERROR_NOT_LOCKED);
    // Copied because erasing the entry invalidates the iterator, and the range is still needed for
    // the host.
    FileObject::LockRange released = *it;
    locks.erase(it);
    if (released.length > 0) {
        SetHostLock(file->fd, released, F_UNLCK, false);
        // The host merges overlapping shared ranges of one handle; put back
        // what the other ranges still hold.
        for (const auto& held : locks) {
            // With shared ranges 0 to 9 and 5 to 14, releasing the first also frees 5 to 9 on the
            // host, so the second is locked again in full.
            if (Overlap(held, released.start, released.length))
                SetHostLock(file->fd, held, held.exclusive ? F_WRLCK : F_RDLCK, false);
        }
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
