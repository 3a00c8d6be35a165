// The process's places and the volumes: current folder, temporary files, the
// executable's path, free space and drive letters.
//
// Drive letters: the drives are the one-letter folders of the drives folder
// (see HostPath.h); C: always exists (created on first use). A drive is a
// CD-ROM when its folder lies on an ISO 9660 or UDF file system (a mounted
// disc, or a link to one), remote on a network file system, fixed otherwise.
#include "WinFilePrivate.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

DWORD FailZero(DWORD error)
{
    SetLastError(error);
    return 0;
}

// Copies text into a caller's buffer the Windows way: the length without the
// terminator when it fits, otherwise the size needed with the terminator.
DWORD CopyOut(const std::string& text, DWORD bufferLength, LPSTR buffer)
{
    if (!buffer || bufferLength < text.size() + 1)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

bool IsFolder(const std::string& hostPath)
{
    struct stat status;
    return stat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The host folder of a drive root text ("C:", "C:\", "c:/"), or "" when the
// text is no drive root.
std::string DriveRootOf(LPCSTR root)
{
    size_t length = std::strlen(root);
    if ((length != 2 && length != 3) || !std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':' ||
        (length == 3 && root[2] != '\\' && root[2] != '/'))
        return "";
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(root[0])));
    return letter == 'c' ? DriveRootFolder('c') : DrivesFolder() + "/" + letter;
}

std::string LettersOfDrives()
{
    DriveRootFolder('c');
    std::string drives = DrivesFolder(), letters;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (IsFolder(drives + "/" + letter))
            letters += letter;
    }
    return letters;
}

} // namespace

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    return CopyOut(folder, bufferLength, buffer);
}

BOOL SetCurrentDirectoryA(LPCSTR pathName)
{
    HostPath resolved;
    if (!ResolveForLayer(pathName, resolved))
        return FALSE;
    if (chdir(resolved.path.c_str()) != 0) {
        int error = errno;
        return Fail(error == ENOENT ? MissingPathError(resolved.path)
                    : error == ENOTDIR ? ERROR_DIRECTORY : ErrorFromErrno(error));
    }
    return TRUE;
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer)
{
    const char* configured = std::getenv("TMPDIR");
    std::string folder = configured && *configured ? configured : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return CopyOut(folder, bufferLength, buffer);
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName)
{
    if (!tempFileName)
        return FailZero(ERROR_INVALID_PARAMETER);
    HostPath resolved;
    if (!ResolveForLayer(pathName, resolved))
        return 0;
    if (!IsFolder(resolved.path))
        return FailZero(ERROR_DIRECTORY);
    // The name keeps the caller's spelling of the folder.
    std::string base = pathName;
    if (base.back() != '\\' && base.back() != '/')
        base += base.find('\\') != std::string::npos && base.find('/') == std::string::npos ? '\\' : '/';
    base += std::string(prefix ? prefix : "").substr(0, 3);
    auto nameFor = [&](UINT number) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", number);
        return base + hex + ".TMP";
    };
    auto store = [&](const std::string& name) {
        if (name.size() >= MAX_PATH)
            return false;
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return true;
    };
    unique &= 0xFFFF;
    if (unique != 0)
        return store(nameFor(unique)) ? unique : FailZero(ERROR_INVALID_PARAMETER);
    UINT start = (static_cast<UINT>(getpid()) ^ static_cast<UINT>(time(nullptr))) & 0xFFFF;
    for (UINT step = 0; step < 0xFFFF; ++step) {
        UINT number = (start + step) % 0xFFFF + 1;
        std::string name = nameFor(number);
        if (name.size() >= MAX_PATH)
            return FailZero(ERROR_INVALID_PARAMETER);
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            store(name);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return 0;
    }
    return FailZero(ERROR_FILE_EXISTS);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (module && module != ProgramModuleHandle())
        return FailZero(ERROR_MOD_NOT_FOUND);
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length < 0)
        return FailZero(ErrorFromErrno(errno));
    if (!fileName || size == 0)
        return FailZero(ERROR_INSUFFICIENT_BUFFER);
    if (static_cast<DWORD>(length) >= size) {
        // Truncated to the buffer, terminated, with the buffer's size returned.
        std::memcpy(fileName, path, size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path, length);
    fileName[length] = '\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(length);
}

BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailable,
                         PULARGE_INTEGER totalBytes, PULARGE_INTEGER totalFreeBytes)
{
    std::string folder = ".";
    if (directoryName) {
        HostPath resolved;
        if (!ResolveForLayer(directoryName, resolved))
            return FALSE;
        struct stat status;
        if (stat(resolved.path.c_str(), &status) != 0)
            return Fail(MissingPathError(resolved.path));
        if (!S_ISDIR(status.st_mode))
            return Fail(ERROR_DIRECTORY);
        folder = resolved.path;
    }
    struct statvfs volume;
    if (statvfs(folder.c_str(), &volume) != 0)
        return Fail(ErrorFromErrno(errno));
    if (freeBytesAvailable)
        freeBytesAvailable->QuadPart = static_cast<ULONGLONG>(volume.f_bavail) * volume.f_frsize;
    if (totalBytes)
        totalBytes->QuadPart = static_cast<ULONGLONG>(volume.f_blocks) * volume.f_frsize;
    if (totalFreeBytes)
        totalFreeBytes->QuadPart = static_cast<ULONGLONG>(volume.f_bfree) * volume.f_frsize;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

UINT GetDriveTypeA(LPCSTR rootPathName)
{
    std::string folder = ".";
    if (rootPathName) {
        folder = DriveRootOf(rootPathName);
        if (folder.empty()) {
            HostPath resolved = ResolveHostPath(rootPathName);
            folder = resolved.valid ? resolved.path : "";
        }
    }
    struct statfs volume;
    if (folder.empty() || !IsFolder(folder) || statfs(folder.c_str(), &volume) != 0)
        return DRIVE_NO_ROOT_DIR;
    switch (static_cast<unsigned long>(volume.f_type)) {
    case 0x9660:       // ISO 9660
    case 0x15013346:   // UDF
        return DRIVE_CDROM;
    case 0x6969:       // NFS
    case 0x517B:       // SMB
    case 0xFF534D42:   // CIFS
    case 0xFE534D42:   // SMB2
        return DRIVE_REMOTE;
    default:
        return DRIVE_FIXED;
    }
}

DWORD GetLogicalDrives()
{
    DWORD mask = 0;
    for (char letter : LettersOfDrives())
        mask |= 1u << (letter - 'a');
    return mask;
}

DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer)
{
    std::string strings;
    for (char letter : LettersOfDrives()) {
        strings += static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        strings += ":\\";
        strings += '\0';
    }
    // The list ends with a second terminator, which the result does not count.
    return CopyOut(strings, bufferLength, buffer);
}
