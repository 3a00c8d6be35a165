// Searches: FindFirstFileA, FindNextFileA and FindClose with Windows pattern
// semantics, and FindNamesA for the names and kinds alone. A search takes
// its snapshot of the folder when it starts and reports it sorted ("." and
// ".." first, then by name without regard to case). Host names that no
// Windows name can spell (holding "\", ":" or another refused character)
// are left out, since no path could reach them.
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
    struct statx status;
    DWORD attributes = HostAttributesOf(folder + "/" + name, &status);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((name == "." || name == "..") && (attributes & FILE_ATTRIBUTE_HIDDEN))
        attributes &= ~FILE_ATTRIBUTE_HIDDEN;
    auto time = [](const struct statx_timestamp& t) { return FileTimeFromTimespec({t.tv_sec, t.tv_nsec}); };
    data = {};
    data.dwFileAttributes = attributes;
    data.ftCreationTime = time((status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_mtime);
    data.ftLastAccessTime = time(status.stx_atime);
    data.ftLastWriteTime = time(status.stx_mtime);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        data.nFileSizeHigh = static_cast<DWORD>(status.stx_size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(status.stx_size);
    }
    std::strncpy(data.cFileName, name.c_str(), MAX_PATH - 1);
    return true;
}

bool NameLess(const char* a, const char* b)
{
    auto rank = [](const char* name) { return !std::strcmp(name, ".") ? 0 : !std::strcmp(name, "..") ? 1 : 2; };
    int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb;
    int folded = strcasecmp(a, b);
    return folded != 0 ? folded < 0 : std::strcmp(a, b) < 0;
}

// Where a search looks: the pattern's host path, the folder and the last
// part of the pattern.
struct SearchPlace {
    std::string path, folder, name;
};

bool SplitSearch(LPCSTR pattern, SearchPlace& place)
{
    HostPath resolved;
    if (!ResolveForLayer(pattern, resolved, true))
        return false;
    if (resolved.trailingSeparator)
        return Fail(ERROR_FILE_NOT_FOUND);
    size_t slash = resolved.path.rfind('/');
    place.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : resolved.path.substr(0, slash);
    place.name = slash == std::string::npos ? resolved.path : resolved.path.substr(slash + 1);
    place.path = std::move(resolved.path);
    return true;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Calls `take` with each name of a host folder that a pattern matches and
// the kind the folder's listing gives it (DT_UNKNOWN where it gives none).
template <class Take>
bool EachMatch(const std::string& folder, const std::string& pattern, const Take& take)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return Fail(ERROR_PATH_NOT_FOUND);
    bool root = IsRootFolder(folder);
    while (dirent* hostEntry = readdir(dir)) {
        std::string entryName = hostEntry->d_name;
        bool dots = entryName == "." || entryName == "..";
        if ((dots && root) || !SpellableName(entryName) || !MatchesPattern(entryName, pattern))
            continue;
        take(entryName, hostEntry->d_type);
    }
    closedir(dir);
    return true;
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    SearchPlace place;
    if (!SplitSearch(pattern, place))
        return INVALID_HANDLE_VALUE;
    const std::string &folder = place.folder, &name = place.name;
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FindObject>();
    if (!HasWildcard(name)) {
        WIN32_FIND_DATAA entry;
        if (!FillEntry(folder, name, entry)) {
            SetLastError(MissingPathError(place.path));
            return INVALID_HANDLE_VALUE;
        }
        search->entries.push_back(entry);
    } else {
        const bool listed = EachMatch(folder, name, [&](const std::string& entryName, unsigned char) {
            WIN32_FIND_DATAA entry;
            if (FillEntry(folder, entryName, entry))
                search->entries.push_back(entry);
        });
        if (!listed)
            return INVALID_HANDLE_VALUE;
        if (search->entries.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        std::sort(search->entries.begin(), search->entries.end(),
                  [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) { return NameLess(a.cFileName, b.cFileName); });
    }
    *data = search->entries[0];
    search->next = 1;
    SetLastError(ERROR_SUCCESS);
    return RegisterKernelObject(search);
}

BOOL FindNamesA(LPCSTR pattern, std::vector<FoundName>& names)
{
    names.clear();
    SearchPlace place;
    if (!SplitSearch(pattern, place))
        return FALSE;
    const std::string &folder = place.folder, &name = place.name;
    if (!HasWildcard(name)) {
        const DWORD attributes = HostAttributes(folder + "/" + name);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return Fail(MissingPathError(place.path));
        names.push_back({name, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    // The listing's kinds stand for what a look at each entry would say,
    // links and kinds it leaves open aside; in a folder that cannot be
    // searched no entry can be looked at, and the full search lists none.
    struct stat probe;
    const bool searchable = lstat((folder + "/.").c_str(), &probe) == 0;
    const bool listed = EachMatch(folder, name, [&](const std::string& entryName, unsigned char kind) {
        if (!searchable)
            return;
        if (kind != DT_LNK && kind != DT_UNKNOWN) {
            names.push_back({entryName, kind == DT_DIR});
            return;
        }
        const DWORD attributes = HostAttributes(folder + "/" + entryName);
        if (attributes != INVALID_FILE_ATTRIBUTES)
            names.push_back({entryName, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    });
    if (!listed)
        return FALSE;
    if (names.empty())
        return Fail(ERROR_FILE_NOT_FOUND);
    std::sort(names.begin(), names.end(),
              [](const FoundName& a, const FoundName& b) { return NameLess(a.name.c_str(), b.name.c_str()); });
    SetLastError(ERROR_SUCCESS);
    return TRUE;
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
