// Searches: FindFirstFileA, FindNextFileA and FindClose with Windows pattern
// semantics. A search takes its snapshot of the folder when it starts and
// reports it sorted ("." and ".." first, then by name without regard to
// case). Host names that no Windows name can spell (holding "\", ":" or
// another refused character) are left out, since no path could reach them.
#include "WinFilePrivate.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <dirent.h>
#include <fcntl.h>

namespace {

class FindObject : public KernelObject {
public:
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

bool SpellableName(const std::string& name)
{
    for (unsigned char c : name) {
        if (c < 0x20 || std::strchr("\\:*?\"<>|", c))
            return false;
    }
    return true;
}

bool FillEntry(const std::string& folder, const std::string& name, WIN32_FIND_DATAA& data)
{
    struct stat status;
    DWORD attributes = HostAttributes(folder + "/" + name, &status);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((name == "." || name == "..") && (attributes & FILE_ATTRIBUTE_HIDDEN))
        attributes &= ~FILE_ATTRIBUTE_HIDDEN;
    data = {};
    data.dwFileAttributes = attributes;
    struct statx birth;
    bool born = statx(AT_FDCWD, (folder + "/" + name).c_str(), 0, STATX_BTIME, &birth) == 0 &&
                (birth.stx_mask & STATX_BTIME);
    data.ftCreationTime = born ? FileTimeFromTimespec({birth.stx_btime.tv_sec, birth.stx_btime.tv_nsec})
                               : FileTimeFromTimespec(status.st_mtim);
    data.ftLastAccessTime = FileTimeFromTimespec(status.st_atim);
    data.ftLastWriteTime = FileTimeFromTimespec(status.st_mtim);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        data.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(status.st_size) >> 32);
        data.nFileSizeLow = static_cast<DWORD>(status.st_size);
    }
    std::strncpy(data.cFileName, name.c_str(), MAX_PATH - 1);
    return true;
}

bool NameLess(const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b)
{
    auto rank = [](const char* name) { return !std::strcmp(name, ".") ? 0 : !std::strcmp(name, "..") ? 1 : 2; };
    int ra = rank(a.cFileName), rb = rank(b.cFileName);
    if (ra != rb)
        return ra < rb;
    int folded = strcasecmp(a.cFileName, b.cFileName);
    return folded != 0 ? folded < 0 : std::strcmp(a.cFileName, b.cFileName) < 0;
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    HostPath resolved;
    if (!ResolveForLayer(pattern, resolved, true))
        return INVALID_HANDLE_VALUE;
    if (resolved.trailingSeparator || !data) {
        SetLastError(resolved.trailingSeparator ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    size_t slash = resolved.path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : resolved.path.substr(0, slash);
    std::string name = slash == std::string::npos ? resolved.path : resolved.path.substr(slash + 1);

    auto search = std::make_shared<FindObject>();
    if (name.find_first_of("*?") == std::string::npos) {
        WIN32_FIND_DATAA entry;
        if (!FillEntry(folder, name, entry)) {
            SetLastError(MissingPathError(resolved.path));
            return INVALID_HANDLE_VALUE;
        }
        search->entries.push_back(entry);
    } else {
        DIR* dir = opendir(folder.c_str());
        if (!dir) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        bool root = IsRootFolder(folder);
        while (dirent* hostEntry = readdir(dir)) {
            std::string entryName = hostEntry->d_name;
            bool dots = entryName == "." || entryName == "..";
            if ((dots && root) || !SpellableName(entryName) || !MatchesPattern(entryName, name))
                continue;
            WIN32_FIND_DATAA entry;
            if (FillEntry(folder, entryName, entry))
                search->entries.push_back(entry);
        }
        closedir(dir);
        if (search->entries.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        std::sort(search->entries.begin(), search->entries.end(), NameLess);
    }
    *data = search->entries[0];
    search->next = 1;
    SetLastError(ERROR_SUCCESS);
    return RegisterKernelObject(search);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data)
{
    auto search = LookupKernelObjectAs<FindObject>(handle);
    if (!search || !data) {
        SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    if (!LookupKernelObjectAs<FindObject>(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(handle);
}
