#include "ReUse/FileManager.h"

#include <string>

#include "Platform/Kernel/WinClock.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr DWORD kCopyChunk = 0x1400000;       // 20 MB per pass of a copy
constexpr DWORD kWaitLimitMs = 20000;
constexpr DWORD kWaitStepMs = 300;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The process-wide kept write handle of WriteToKeptFile.
HANDLE g_keptWriteHandle = nullptr;

// Positions a fresh handle by the offset convention; false when a move to a
// positive offset is refused.
bool PositionByOffset(HANDLE file, LONG offset)
{
    if (offset > 0)
        return SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    if (offset == 0)
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    else if (offset == -1)
        SetFilePointer(file, 0, nullptr, FILE_END);
    return true;
}

HANDLE Positioned(HANDLE file, LONG offset)
{
    if (!PositionByOffset(file, offset)) {
        CloseHandle(file);
        return nullptr;
    }
    return file;
}

DWORD CurrentPosition(HANDLE file) { return SetFilePointer(file, 0, nullptr, FILE_CURRENT); }

BYTE* AllocateBuffer(size_t size) { return new (std::nothrow) BYTE[size]; }

struct LockedRange {
    DWORD offset;
    DWORD length;
};

bool LockExclusive(HANDLE file, LockedRange range)
{
    OVERLAPPED where = {};
    where.Offset = range.offset;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, range.length, 0, &where) != FALSE;
}

void Unlock(HANDLE file, LockedRange range) { UnlockFile(file, range.offset, 0, range.length, 0); }

// What one pass of a copy did.
struct Pass {
    DWORD read = 0;
    DWORD written = 0;
    bool readFailed = false;
};

// The bytes left in a file from where its handle stands (-1 when unknown).
int64_t BytesAhead(HANDLE file)
{
    LARGE_INTEGER size{}, at{}, none{};
    if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, none, &at, FILE_CURRENT))
        return -1;
    return std::max<int64_t>(0, size.QuadPart - at.QuadPart);
}

// The loop shared by the two copies: reads up to a chunk from the source and
// writes what was read to the target, pass after pass, the first pass at the
// offsets given and the later ones where the handles stand. limit < 0 copies
// to the end of the source. The target is ended after the copied bytes when
// any byte was written, also when the source ends exactly at a chunk
// boundary and the last pass reads nothing. Each pass copies in the kernel
// where it can and through one chunk buffer where it cannot.
//
// A read error ends the copy with FALSE, and the partial copy is taken back:
// a target the copy created is removed, any other is ended where the copy
// began, so nothing is left that looks like a complete copy.
BOOL CopyChunks(const CString& target, LONG targetOffset, const CString& source, LONG sourceOffset, int64_t limit)
{
    HANDLE reader = OpenFileForRead(source, sourceOffset);
    if (!reader)
        return TRUE; // nothing could be read: nothing copied, as for a missing source
    std::unique_ptr<BYTE[]> chunk;
    const bool targetExisted = FileExists(target) != FALSE;
    HANDLE writer = nullptr;
    DWORD writerStart = 0;
    BOOL result = TRUE;
    bool readFailed = false;
    int64_t done = 0;
    bool anyWritten = false;
    for (;;) {
        const DWORD want = limit < 0 ? kCopyChunk : static_cast<DWORD>(std::min<int64_t>(kCopyChunk, limit - done));
        Pass pass;
        const int64_t ahead = BytesAhead(reader);
        // The writer opens at the target offset when there is something to write.
        if (!writer && ahead != 0) {
            writer = OpenFileForWrite(target, targetOffset);
            if (writer)
                writerStart = CurrentPosition(writer);
        }
        DWORD copied = 0;
        if (ahead == 0) {
            // The end of the source: a read of nothing.
        } else if (writer && CopyFileData(reader, writer, want, &copied)) {
            pass.read = pass.written = copied;
            targetOffset += static_cast<LONG>(copied);
        }
        // What the kernel left of the pass (all of it when it could not
        // copy) goes through the buffer.
        const int64_t available = ahead < 0 ? want : std::min<int64_t>(want, ahead);
        if (ahead != 0 && (pass.read == 0 || pass.read < available)) {
            if (!chunk)
                chunk.reset(AllocateBuffer(kCopyChunk));
            if (!chunk) {
                result = FALSE;
                break;
            }
            DWORD bytesRead = 0, bytesWritten = 0;
            reader = ReadFromOpenFile(reader, source, chunk.get(), -1, want - pass.read, &bytesRead);
            pass.readFailed = reader == nullptr;
            if (bytesRead > 0)
                writer = WriteToOpenFile(writer, target, chunk.get(), targetOffset, bytesRead, &bytesWritten);
            pass.read += bytesRead;
            pass.written += bytesWritten;
        }
        anyWritten = anyWritten || pass.written > 0;
        if (pass.written < pass.read) {
            result = FALSE;
            break;
        }
        if (pass.readFailed) {
            result = FALSE;
            readFailed = true;
            break;
        }
        done += pass.read;
        if (pass.read < kCopyChunk || (limit >= 0 && done >= limit))
            break;
    }
    CloseFileHandle(reader);
    if (readFailed && writer) {
        if (anyWritten) {
            SetFilePointer(writer, static_cast<LONG>(writerStart), nullptr, FILE_BEGIN);
            SetEndOfFile(writer);
        }
        CloseFileHandle(writer);
        if (!targetExisted)
            DeleteFileA(target);
        return result;
    }
    if (writer && anyWritten)
        SetEndOfFile(writer);
    CloseFileHandle(writer);
    return result;
}

} // namespace

HANDLE OpenFileForRead(LPCSTR path, LONG offset)
{
    if (!path || !FileExists(path))
        return nullptr;
    HANDLE file = CreateFileA(path, GENERIC_READ, kShareReadWrite, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    return Positioned(file, offset);
}

HANDLE OpenFileForWrite(LPCSTR path, LONG offset)
{
    if (!path)
        return nullptr;
    DWORD disposition = FileExists(path) ? OPEN_ALWAYS : CREATE_ALWAYS;
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, kShareReadWrite, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    return Positioned(file, offset);
}

BOOL FileExists(LPCSTR path)
{
    if (!path)
        return FALSE;
    // A scheme of two or more letters before the first colon: a web address
    // or the like, not looked up. A drive letter has its colon at index 1.
    const char* colon = std::strchr(path, ':');
    if (colon && colon - path >= 2)
        return TRUE;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(search);
    return TRUE;
}

DWORD GetFileLength(LPCSTR path)
{
    if (!FileExists(path))
        return 0;
    HANDLE file = OpenFileForWrite(path, 0);
    if (!file)
        return 0;
    DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

BOOL ReadFileAt(LPCSTR path, LPVOID buffer, LONG offset, DWORD size, DWORD* bytesRead)
{
    HANDLE file = OpenFileForRead(path, offset);
    if (!file)
        return FALSE;
    DWORD fileSize = GetFileSize(file, nullptr);
    if (!buffer) {
        if (bytesRead)
            *bytesRead = fileSize;
        CloseHandle(file);
        return TRUE;
    }
    if (size == 0)
        size = fileSize;
    DWORD got = 0;
    BOOL ok = ReadFile(file, buffer, size, &got, nullptr);
    if (bytesRead)
        *bytesRead = got;
    CloseHandle(file);
    return ok;
}

LONG WriteFileAt(LPCSTR path, LPCVOID buffer, LONG offset, DWORD size, DWORD* bytesWritten)
{
    if (!buffer)
        return -1;
    HANDLE file = OpenFileForWrite(path, offset);
    if (!file)
        return -1;
    DWORD written = 0;
    WriteFile(file, buffer, size, &written, nullptr);   // the byte count tells what was written
    CloseHandle(file);
    if (bytesWritten)
        *bytesWritten = written;
    return offset + static_cast<LONG>(written);
}

BOOL ReadFileFromOffset(LPCSTR path, BYTE** buffer, LONG offset, DWORD* bytesRead)
{
    DWORD length = GetFileLength(path);
    if (!buffer || length == 0 || offset < 0 || static_cast<int64_t>(length) - offset <= 0)
        return FALSE;
    DWORD size = length - static_cast<DWORD>(offset);
    BYTE* block = AllocateBuffer(size);
    if (!block)
        return FALSE;
    DWORD got = 0;
    if (!ReadFileAt(path, block, offset, size, &got)) {
        delete[] block;
        return FALSE;
    }
    *buffer = block;
    if (bytesRead)
        *bytesRead = got;
    return TRUE;
}

BOOL ReadWholeFile(const CString& path, DWORD* size, BYTE** buffer)
{
    if (size)
        *size = 0;
    BYTE* block = nullptr;
    DWORD got = 0;
    if (!ReadFileFromOffset(path, &block, 0, &got))
        return FALSE;
    if (buffer)
        *buffer = block;
    else
        delete[] block;
    if (size)
        *size = got;
    return TRUE;
}

int AppendBlockToFile(const CString& path, DWORD size, LPCVOID buffer)
{
    WriteFileAt(path, buffer, -1, size, nullptr);
    return 1;
}

DWORD AppendStringToFile(LPCSTR path, const CString& text)
{
    DWORD written = 0;
    WriteFileAt(path, text.GetString(), -1, static_cast<DWORD>(text.GetLength()), &written);
    return written;
}

DWORD WriteStringToFile(LPCSTR path, const CString& text)
{
    DWORD written = 0;
    WriteFileAt(path, text.GetString(), 0, static_cast<DWORD>(text.GetLength()), &written);
    return written;
}

BOOL CreateEmptyFile(LPCSTR path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, kShareReadWrite, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    CloseHandle(file);
    return TRUE;
}

int ClearFile(LPCSTR path)
{
    HANDLE file = OpenFileForWrite(path, 0);
    if (!file)
        return -1;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
    return 1;
}

BOOL WaitForFile(LPCSTR path)
{
    for (DWORD waited = 0;; waited += kWaitStepMs) {
        if (FileExists(path))
            return TRUE;
        if (waited >= kWaitLimitMs)
            return FALSE;
        Sleep(kWaitStepMs);
    }
}

BOOL ForceDeleteFile(LPCSTR path)
{
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path);
}

namespace {

// A new empty file beside path, so that replacing the file with it is a
// rename within one file system; empty when none could be made.
std::string TemporaryBeside(LPCSTR path, LPCSTR prefix)
{
    std::string folder = path;
    const size_t cut = folder.find_last_of("\\/");
    folder = cut == std::string::npos ? "." : folder.substr(0, cut + 1);
    char temporary[MAX_PATH] = {};
    if (!GetTempFileNameA(folder.c_str(), prefix, 0, temporary))
        return {};
    return temporary;
}

} // namespace

BOOL RewriteFileSafely(LPCSTR path, BOOL keepContents, const std::function<BOOL(LPCSTR temporary)>& write)
{
    if (!path || !*path)
        return FALSE;
    const std::string temporary = TemporaryBeside(path, "tmp");
    if (temporary.empty())
        return FALSE;
    bool ok = !keepContents || !FileExists(path) || CopyFileA(path, temporary.c_str(), FALSE);
    ok = ok && write(temporary.c_str()) && MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING);
    if (!ok)
        DeleteFileA(temporary.c_str());
    return ok;
}

BOOL MoveFileIntoPlace(LPCSTR from, LPCSTR to)
{
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING))
        return TRUE;
    if (GetLastError() != ERROR_NOT_SAME_DEVICE)
        return FALSE;
    if (!RewriteFileSafely(to, FALSE, [from](LPCSTR temporary) { return CopyFileA(from, temporary, FALSE); }))
        return FALSE;
    // The copy has taken the target's place: the move is done, even when
    // the source cannot be removed after it (it is then left where it was).
    DeleteFileA(from);
    return TRUE;
}

BOOL RewriteFilesTogether(const std::vector<FileReplacement>& files)
{
    const size_t count = files.size();
    // The new contents, each beside its file; the old contents of every
    // file but the last, aside until the last has taken its place.
    std::vector<std::string> written(count), kept(count);
    // The file's name holds something other than before (the new contents,
    // or nothing for a file removed).
    std::vector<bool> changed(count, false);
    auto finish = [&](bool ok) {
        for (size_t i = 0; i < count; ++i) {
            // An old file that cannot take its place again stays beside it:
            // it is the only copy of the old contents.
            bool keepAside = false;
            if (!ok && changed[i]) {
                if (kept[i].empty())
                    DeleteFileA(files[i].path);
                else if (MoveFileExA(kept[i].c_str(), files[i].path, MOVEFILE_REPLACE_EXISTING))
                    kept[i].clear();
                else
                    keepAside = true;
            }
            if (!written[i].empty())
                DeleteFileA(written[i].c_str());
            // A copy keeps the file's attributes, read-only among them.
            if (!kept[i].empty() && !keepAside)
                ForceDeleteFile(kept[i].c_str());
        }
        return ok ? TRUE : FALSE;
    };
    for (size_t i = 0; i < count; ++i) {
        if (files[i].path.IsEmpty())
            return finish(false);
        if (!files[i].write)
            continue;
        written[i] = TemporaryBeside(files[i].path, "tmp");
        if (written[i].empty() || !files[i].write(written[i].c_str()))
            return finish(false);
    }
    for (size_t i = 0; i < count; ++i) {
        const CString& path = files[i].path;
        const bool last = i + 1 == count;
        const bool existed = FileExists(path) != FALSE;
        if (existed && !last) {
            // A file to be removed is moved aside, one to be replaced copied.
            kept[i] = TemporaryBeside(path, "old");
            if (kept[i].empty())
                return finish(false);
            if (!files[i].write) {
                if (!MoveFileExA(path, kept[i].c_str(), MOVEFILE_REPLACE_EXISTING))
                    return finish(false);
                changed[i] = true;
                continue;
            }
            if (!CopyFileA(path, kept[i].c_str(), FALSE))
                return finish(false);
        }
        if (files[i].write) {
            if (!MoveFileExA(written[i].c_str(), path, MOVEFILE_REPLACE_EXISTING))
                return finish(false);
            written[i].clear();
            changed[i] = true;
        } else if (existed) {
            if (!DeleteFileA(path))
                return finish(false);
            changed[i] = true;
        }
    }
    return finish(true);
}

HANDLE ReadFromOpenFile(HANDLE handle, LPCSTR path, LPVOID buffer, LONG offset, DWORD size, DWORD* bytesRead)
{
    if (!path)
        return nullptr;
    if (!handle) {
        handle = OpenFileForRead(path, offset);
        if (!handle)
            return nullptr;
    } else if (offset > 0) {
        SetFilePointer(handle, offset, nullptr, FILE_BEGIN);
    }
    DWORD fileSize = GetFileSize(handle, nullptr);
    if (!buffer) {
        if (bytesRead)
            *bytesRead = fileSize;
        return handle;
    }
    if (size == 0)
        size = fileSize;
    DWORD got = 0;
    BOOL ok = ReadFile(handle, buffer, size, &got, nullptr);
    if (bytesRead)
        *bytesRead = got;
    if (!ok) {
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

HANDLE WriteToOpenFile(HANDLE handle, LPCSTR path, LPCVOID buffer, LONG& offset, DWORD size, DWORD* bytesWritten)
{
    if (!buffer || !path)
        return nullptr;
    if (!handle) {
        handle = OpenFileForWrite(path, offset);
        if (!handle)
            return nullptr;
    }
    DWORD written = 0;
    WriteFile(handle, buffer, size, &written, nullptr);
    offset += static_cast<LONG>(written);
    if (bytesWritten)
        *bytesWritten = written;
    return handle;
}

HANDLE ReadLengthPrefixedBlock(HANDLE& keptHandle, const CString& path, LONG& offset, int fieldWidth,
                               int& length, BYTE*& buffer)
{
    buffer = nullptr;
    if (fieldWidth < 1 || fieldWidth > 4) {
        length = 0;
        return keptHandle;
    }
    BYTE field[4] = {};
    DWORD got = 0;
    keptHandle = ReadFromOpenFile(keptHandle, path, field, offset, static_cast<DWORD>(fieldWidth), &got);
    offset += static_cast<LONG>(got);
    // The field replaces only the low bytes of the length (little-endian).
    uint32_t value = static_cast<uint32_t>(length);
    for (DWORD i = 0; i < got; ++i)
        value = (value & ~(0xFFu << (8 * i))) | (static_cast<uint32_t>(field[i]) << (8 * i));
    length = keptHandle ? static_cast<int>(value) : 0;
    if (length == 0)
        return keptHandle;
    // A length longer than what remains of the file is corrupt: nothing is
    // allocated for it.
    DWORD start = offset > 0 ? static_cast<DWORD>(offset) : CurrentPosition(keptHandle);
    DWORD fileSize = GetFileSize(keptHandle, nullptr);
    if (length < 0 || start > fileSize || static_cast<DWORD>(length) > fileSize - start) {
        length = 0;
        return keptHandle;
    }
    BYTE* block = AllocateBuffer(static_cast<size_t>(length) + 1);
    if (!block) {
        length = 0;
        return keptHandle;
    }
    std::memset(block, 0, static_cast<size_t>(length) + 1);
    got = 0;
    keptHandle = ReadFromOpenFile(keptHandle, path, block, offset, static_cast<DWORD>(length), &got);
    offset += static_cast<LONG>(got);
    buffer = block;
    return keptHandle;
}

BOOL CloseFileHandle(HANDLE handle)
{
    return handle ? CloseHandle(handle) : FALSE;
}

LONG WriteToKeptFile(LPCSTR path, LPCVOID buffer, LONG offset, DWORD size, DWORD* bytesWritten)
{
    if (!path || !buffer)
        return 0;
    if (!g_keptWriteHandle) {
        g_keptWriteHandle = OpenFileForWrite(path, offset);
        if (!g_keptWriteHandle)
            return 0;
    }
    DWORD written = 0;
    WriteFile(g_keptWriteHandle, buffer, size, &written, nullptr);
    if (bytesWritten)
        *bytesWritten = written;
    return offset + static_cast<LONG>(written);
}

BOOL CloseKeptFile()
{
    return g_keptWriteHandle ? CloseHandle(g_keptWriteHandle) : FALSE;
}

int ResetKeptFile()
{
    g_keptWriteHandle = nullptr;
    return 1;
}

BOOL CopyFileRange(const CString& target, LONG targetOffset, const CString& source, LONG sourceOffset, LONG length)
{
    if (GetFileLength(source) == 0 || length <= 0)
        return TRUE;
    return CopyChunks(target, targetOffset, source, sourceOffset, length);
}

BOOL CopyFileTail(const CString& target, const CString& source, LONG targetOffset, LONG sourceOffset)
{
    if (GetFileLength(source) == 0 || sourceOffset < 0)
        return FALSE;
    if (targetOffset < 0)
        targetOffset = static_cast<LONG>(GetFileLength(target));
    return CopyChunks(target, targetOffset, source, sourceOffset, -1);
}

int ReadFileAtLocked(LPCSTR path, LPVOID buffer, LONG offset, DWORD size, DWORD* bytesRead)
{
    // A read never creates the file that the write open would create.
    if (bytesRead)
        *bytesRead = 0;
    if (!path || !FileExists(path))
        return 0;
    HANDLE file = OpenFileForWrite(path, offset);
    if (!file)
        return 0;
    DWORD fileSize = GetFileSize(file, nullptr);
    LockedRange whole{0, fileSize};
    if (!LockExclusive(file, whole)) {
        CloseHandle(file);
        return -2;
    }
    BOOL ok = TRUE;
    if (!buffer) {
        if (bytesRead)
            *bytesRead = fileSize;
    } else {
        DWORD got = 0;
        ok = ReadFile(file, buffer, size == 0 ? fileSize : size, &got, nullptr);
        if (bytesRead)
            *bytesRead = got;
    }
    Unlock(file, whole);
    CloseHandle(file);
    return ok ? 1 : 0;
}

LONG WriteFileAtLocked(LPCSTR path, LPCVOID buffer, LONG offset, DWORD size, DWORD* bytesWritten, BOOL endFile)
{
    if (!buffer)
        return -1;
    HANDLE file = OpenFileForWrite(path, offset);
    if (!file)
        return -1;
    LockedRange range{CurrentPosition(file), size};
    if (!LockExclusive(file, range)) {
        CloseHandle(file);
        return -2;
    }
    DWORD written = 0;
    WriteFile(file, buffer, size, &written, nullptr);
    if (endFile)
        SetEndOfFile(file);
    Unlock(file, range);
    CloseHandle(file);
    if (bytesWritten)
        *bytesWritten = written;
    return offset + static_cast<LONG>(written);
}

int ClearFileLocked(LPCSTR path)
{
    HANDLE file = OpenFileForWrite(path, 0);
    if (!file)
        return -1;
    LockedRange whole{0, GetFileSize(file, nullptr)};
    if (!LockExclusive(file, whole)) {
        CloseHandle(file);
        return -2;
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    Unlock(file, whole);
    CloseHandle(file);
    return 1;
}
