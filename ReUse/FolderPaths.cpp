/*
 * Takes paths apart as text, lists, deletes and copies what folders hold, and answers questions
 * about drives, free space and optical devices. Most folder work runs through ForEachEntry, which
 * hands each found name and its attributes to a callback. The public delete and copy functions
 * first ask IsProtectedFolder, which compares link-resolved host paths, and touch entries only
 * after it has let the folder through. Inside a tree, links are removed as links when deleting and
 * passed over when copying. The only state kept between calls is the replaceable burner lister,
 * which ListOpticalBurners prefers to its own device scan.
 */
#include "ReUse/FolderPaths.h"

#include "Platform/Kernel/HostPath.h"
#include "Platform/Kernel/WinFile.h"
#include "Platform/Kernel/WinSystemFolders.h"
#include "ReUse/DateTimeManager.h"
#include "ReUse/FileManager.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Index of the last separator, or -1.
int LastSeparator(const CString& path)
{
    for (int i = path.GetLength() - 1; i >= 0; --i) {
        if (IsPathSeparator(path[i]))
            return i;
    }
    return -1;
}

// Adds the separator unconditionally, so folder is expected without one at its end.
CString JoinPath(const CString& folder, const CString& name)
{
    return folder + "\\" + name;
}

// Without this filter the recursive delete and copy would enter the folder itself and its parent.
bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Calls visit with the name and attributes of every entry a search of the
// pattern delivers, "." and ".." left out.
void ForEachEntry(const CString& searchPath, const std::function<void(const CString&, DWORD)>& visit)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(searchPath, &data);
    // A search that cannot start visits nothing, so callers cannot tell a missing folder from a
    // pattern without matches.
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!IsDotEntry(data.cFileName))
            visit(CString(data.cFileName), data.dwFileAttributes);
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

// A null pattern stands for "*.*"; an empty one is used as it is, so callers that accept empty
// patterns deal with them first.
CString SearchPath(const CString& folder, LPCTSTR pattern)
{
    return JoinPath(folder, pattern ? pattern : "*.*");
}

bool IsLink(DWORD attributes)
{
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass for a link; IsDirectory needs the same guard.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsDirectory(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The host form of a path with every link in it resolved; nothing for a
// path that names nothing.
std::optional<std::string> CanonicalHostPath(const std::string& path)
{
    std::string canonical = ResolveHostPathLinks(path.c_str());
    if (canonical.empty())
        return std::nullopt;
    return canonical;
}

// The folder that holds a canonical path; the root holds itself.
std::string ParentOf(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    // "/a/b" gives "/a" and "/a" gives "/". Because the root is its own parent, IsProtectedFolder
    // can recognise it by comparing a path with its parent.
    return cut == 0 || cut == std::string::npos ? std::string("/") : path.substr(0, cut);
}

// True when inner is outer or lies somewhere below it.
bool IsSameOrInside(const std::string& inner, std::string outer)
{
    if (inner == outer)
        return true;
    // The closing slash makes the prefix end at a whole name: "/a/bc" starts with "/a/b" but not
    // with "/a/b/", so it does not count as inside.
    if (outer.empty() || outer.back() != '/')
        outer += '/';
    return inner.compare(0, outer.size(), outer) == 0;
}

// Folders that the tree functions refuse: the host root, drive roots, the
// folder of the drives, the home folder, the program folder, and any folder
// that holds one of them. Unresolvable paths are refused as well.
bool IsProtectedFolder(LPCTSTR folder)
{
    const std::optional<std::string> candidate = CanonicalHostPath(folder);
    if (!candidate || ParentOf(*candidate) == *candidate)
        return true;
    std::vector<std::string> guarded;
    if (auto drives = CanonicalHostPath(ParentOf(DriveRootFolder('c')))) {
        // Drive roots are direct children of the folder of the drives, so comparing the parent
        // refuses each of them while leaving folders deeper in a drive usable.
        if (ParentOf(*candidate) == *drives)
            return true;
        guarded.push_back(*drives);
    }
    if (const std::string home = UserHomeFolder(); !home.empty()) {
        if (auto canonical = CanonicalHostPath(home))
            guarded.push_back(*canonical);
    }
    if (auto program = CanonicalHostPath(GetProgramFolder().str()))
        guarded.push_back(*program);
    for (const std::string& kept : guarded) {
        // The guarded path is the inner one here. With a home of /home/u, both /home/u and /home
        // are refused, but /home/u/data passes unless it holds another guarded folder.
        if (IsSameOrInside(kept, *candidate))
            return true;
    }
    return false;
}

// Declared ahead because DeleteEntry and DeleteEntries call each other to descend the tree.
void DeleteEntries(const CString& folder, LPCTSTR pattern);

// Deletes one entry: a link as a link (never what it names), a folder with
// its contents, read-only entries after clearing the attribute.
void DeleteEntry(const CString& path, DWORD attributes)
{
    // Links must be handled before the folder branch below, which would otherwise search through
    // the link and delete the contents of its target.
    if (IsLink(attributes)) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveDirectoryA(path);
        else
            DeleteFileA(path);
        return;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // The contents go first because RemoveDirectoryA removes only empty folders; if an entry
        // inside could not be deleted, the folder stays too. The null pattern takes everything,
        // whatever pattern selected the folder itself.
        DeleteEntries(path, nullptr);
        RemoveDirectoryA(path);
    } else {
        DeleteFileA(path);
    }
}

// Deletes the entries of a search.
void DeleteEntries(const CString& folder, LPCTSTR pattern)
{
    ForEachEntry(SearchPath(folder, pattern),
                 [&](const CString& name, DWORD attributes) { DeleteEntry(JoinPath(folder, name), attributes); });
}

// Copies or moves the files of one level, then recurses into its subfolders, creating each target
// folder as needed. A failed entry makes the result false but does not stop the rest, so a false
// result can leave a partly filled target. With move set only files are moved; the source folders
// remain.
bool CopyTree(const CString& source, const CString& target, BOOL move)
{
    if (!FileExists(target) && !CreateDirectoryA(target, nullptr))
        return false;
    // FileExists also accepts a plain file, so a target of that name gets past the line above and
    // has to be stopped here.
    if (!IsDirectory(GetFileAttributesA(target)))
        return false;
    bool ok = true;
    ForEachEntry(SearchPath(source, nullptr), [&](const CString& name, DWORD attributes) {
        if (IsLink(attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
        const CString from = JoinPath(source, name);
        const CString to = JoinPath(target, name);
        // The FALSE passed to CopyFileA lets a copy replace an existing target file.
        if (!(move ? MoveFileA(from, to) : CopyFileA(from, to, FALSE)))
            ok = false;
    });
    ForEachEntry(SearchPath(source, nullptr), [&](const CString& name, DWORD attributes) {
        if (IsLink(attributes) || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
        if (!CopyTree(JoinPath(source, name), JoinPath(target, name), move))
            ok = false;
    });
    return ok;
}

// The drive roots the platform lists ("X:\" each).
std::vector<CString> LogicalDriveRoots()
{
    std::vector<CString> roots;
    // The first call only asks for the buffer size; the second fills the buffer.
    const DWORD needed = GetLogicalDriveStringsA(0, nullptr);
    if (needed == 0)
        return roots;
    std::vector<char> buffer(needed + 1, 0);
    const DWORD length = GetLogicalDriveStringsA(static_cast<DWORD>(buffer.size()), buffer.data());
    // A result as large as the buffer is a required size, not a filled length, so the list did not
    // fit and is dropped.
    if (length == 0 || length >= buffer.size())
        return roots;
    // The roots lie one after another, each zero-terminated, with an empty string closing the
    // list. For "C:\" the step is 3 + 1 characters.
    for (const char* root = buffer.data(); *root; root += std::strlen(root) + 1)
        roots.emplace_back(root);
    return roots;
}

const char* DriveTypeText(UINT type)
{
    switch (type) {
    case DRIVE_FIXED: return "硬盘";
    case DRIVE_CDROM: return "光驱";
    case DRIVE_REMOVABLE: return "可移动式磁盘";
    case DRIVE_REMOTE: return "网络磁盘";
    case DRIVE_RAMDISK: return "虚拟RAM磁盘";
    case DRIVE_UNKNOWN: return "未知设备";
    default: return "";
    }
}

} // namespace

// "C:\a\b.txt" gives "C:\a", without the separator; a text that has no separator comes back whole.
CString GetFolderOfPath(LPCTSTR path)
{
    const CString text(path);
    const int separator = LastSeparator(text);
    return separator < 0 ? text : text.Left(separator);
}

CString GetFileNameOfPath(LPCTSTR path)
{
    const CString text(path);
    return text.Mid(LastSeparator(text) + 1);
}

// Cuts at the last point of the name only: "a.tar.gz" gives "a.tar".
CString GetFileTitleOfPath(LPCTSTR path)
{
    const CString name = GetFileNameOfPath(path);
    const int point = name.ReverseFind('.');
    return point < 0 ? name : name.Left(point);
}

// The point is part of the result: "a.tar.gz" gives ".gz". Without any point the result is empty.
CString GetFileExtension(LPCTSTR path)
{
    const CString text(path);
    const int point = text.ReverseFind('.');
    return point < 0 ? CString() : text.Mid(point);
}

CString GetContainingFolder(LPCTSTR path)
{
    const CString text(path);
    const int separator = LastSeparator(text);
    if (separator < 0)
        return CString();
    // An index of 3 or more lies beyond the separator of a drive root: "C:\dir\f" is cut at 6 to
    // "C:\dir". In "C:\f" the last separator is at 2, so the text itself is returned if FileExists
    // accepts it, else an empty string.
    if (separator >= 3)
        return text.Left(separator);
    return FileExists(text) ? text : CString();
}

CString GetProgramFolder()
{
    char path[4096] = {};
    // A null module means the running executable. The zeroed buffer leaves an empty path if the
    // call writes nothing.
    GetModuleFileNameA(nullptr, path, sizeof(path));
    return GetFolderOfPath(path);
}

CString GetProgramTitle()
{
    char path[4096] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    return GetFileTitleOfPath(path);
}

// Gives the zero character when the system folder could not be read, because the buffer starts
// zeroed.
char GetSystemDriveLetter()
{
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return folder[0];
}

// Appends to names without clearing it. A null pattern lists every file, while an empty one lists
// none; the result is 1 either way.
int ListFiles(LPCTSTR folder, LPCTSTR pattern, CStringArray& names)
{
    if (pattern && !*pattern)
        return 1;
    ForEachEntry(SearchPath(folder, pattern), [&](const CString& name, DWORD attributes) {
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            names.Add(name);
    });
    return 1;
}

// Unlike ListFiles, this treats an empty pattern like a null one and lists all subfolders.
int ListSubfolders(LPCTSTR folder, LPCTSTR pattern, CStringArray& names)
{
    ForEachEntry(SearchPath(folder, pattern && *pattern ? pattern : nullptr),
                 [&](const CString& name, DWORD attributes) {
                     if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                         names.Add(name);
                 });
    return 1;
}

// Runs its own search instead of ForEachEntry, so folders and the "." and ".." entries count
// whenever the search delivers them. The pattern includes the folder path.
int CountMatchingFiles(LPCTSTR pattern)
{
    int count = 0;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        ++count;
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return count;
}

// TRUE means that no entry was seen, which also holds for a null or empty path and for a folder
// that cannot be searched.
BOOL IsFolderEmpty(LPCTSTR folder)
{
    if (!folder || !*folder)
        return TRUE;
    bool empty = true;
    ForEachEntry(SearchPath(folder, nullptr), [&](const CString&, DWORD) { empty = false; });
    return empty;
}

// Judges by the first entry the search delivers, so a path with wildcards is answered for its
// first match.
BOOL IsFolder(LPCTSTR path)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path, &data);
    if (search == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(search);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
}

BOOL DeleteFolder(LPCTSTR folder)
{
    if (!folder || !*folder || IsProtectedFolder(folder))
        return FALSE;
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    // Given a link to a folder, this removes only the link. DeleteEntry reports nothing, so the
    // next line looks the path up again to learn whether it is gone.
    DeleteEntry(folder, attributes);
    return GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES;
}

BOOL EmptyFolder(LPCTSTR folder, LPCTSTR pattern)
{
    // A link is refused here because a search through it would delete the entries of the folder it
    // names.
    if (!folder || !*folder || IsProtectedFolder(folder) || IsLink(GetFileAttributesA(folder)))
        return FALSE;
    // The pattern selects entries of the top level only; a matching subfolder goes with all it
    // holds. Individual failures are not reported, so TRUE means only that the deletion ran.
    DeleteEntries(folder, pattern);
    return TRUE;
}

// Deletes at this level only and leaves subfolders alone. It does not clear the read-only
// attribute as DeleteEntry does, and 1 does not promise that each file went.
int DeleteFilesInFolder(LPCTSTR folder, LPCTSTR pattern)
{
    if (!folder || !*folder || IsProtectedFolder(folder) || IsLink(GetFileAttributesA(folder)))
        return 0;
    ForEachEntry(SearchPath(folder, pattern), [&](const CString& name, DWORD attributes) {
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileA(JoinPath(folder, name));
    });
    return 1;
}

BOOL CopyFolder(LPCTSTR source, LPCTSTR target, BOOL move)
{
    if (!source || !*source || !target || !*target)
        return FALSE;
    const DWORD sourceAttributes = GetFileAttributesA(source);
    if (!IsDirectory(sourceAttributes) || IsLink(sourceAttributes) || IsLink(GetFileAttributesA(target)))
        return FALSE;
    if (IsProtectedFolder(source) || IsProtectedFolder(target))
        return FALSE;
    const std::optional<std::string> from = CanonicalHostPath(source);
    const std::optional<std::string> to = CanonicalHostPath(target);
    // A target equal to or below the source is refused, since copying /a into /a/b would make
    // CopyTree walk into its own output. Both paths have to resolve for this comparison.
    if (!from || !to || IsSameOrInside(*to, *from))
        return FALSE;
    return CopyTree(source, target, move) ? TRUE : FALSE;
}

// The three strings are written only when the times could be read; otherwise they keep their old
// values.
BOOL GetFileTimes(LPCTSTR path, CString& creation, CString& lastAccess, CString& lastWrite)
{
    HANDLE file = OpenFileForRead(path, 0);
    if (!file)
        return FALSE;
    FILETIME created;
    FILETIME accessed;
    FILETIME written;
    const BOOL read = GetFileTime(file, &created, &accessed, &written);
    if (read) {
        FormatFileTimeLocal(&created, creation);
        FormatFileTimeLocal(&accessed, lastAccess);
        FormatFileTimeLocal(&written, lastWrite);
    }
    // CloseHandle stands first so that it runs even when reading failed; with the operands
    // swapped, the short circuit would leave the handle open.
    return CloseHandle(file) && read;
}

float GetFreeDiskSpaceMB(LPCTSTR path)
{
    ULARGE_INTEGER available;
    ULARGE_INTEGER total;
    ULARGE_INTEGER free;
    if (!GetDiskFreeSpaceExA(path, &available, &total, &free))
        return 0.0f;
    // Uses the volume's total free bytes, not the share available to the caller. 1048576 bytes
    // make one MB, so 1572864 gives 1.5; 0 is also the failure result.
    return static_cast<float>(static_cast<double>(free.QuadPart) / 1048576.0);
}

int ListCdromDrives(CStringArray& drives)
{
    for (const CString& root : LogicalDriveRoots()) {
        if (GetDriveTypeA(root) == DRIVE_CDROM)
            drives.Add(CString(root[0]) + ":\\    ");
    }
    return 1;
}

namespace {

// Returns a reference to the one process-wide function object, so SetOpticalBurnerLister can
// assign through it.
std::function<std::vector<CString>()>& BurnerLister()
{
    static std::function<std::vector<CString>()> lister;
    return lister;
}

// The system's optical drives: /dev/sr0 to /dev/sr15 where they exist.
std::vector<CString> SystemBurners()
{
    std::vector<CString> devices;
    for (int i = 0; i < 16; ++i) {
        const std::string path = "/dev/sr" + std::to_string(i);
        std::error_code error;
        // The overload with an error code does not throw; a device that cannot be examined counts
        // as absent.
        if (std::filesystem::exists(path, error))
            devices.push_back(path.c_str());
    }
    return devices;
}

} // namespace

int ListOpticalBurners(CStringArray& devices)
{
    // An empty lister selects the device scan, so setting an empty function brings the scan back.
    const std::vector<CString> found = BurnerLister() ? BurnerLister()() : SystemBurners();
    for (const CString& device : found)
        devices.Add(device);
    // Returns the number of devices added, where the drive listings return a constant 1.
    return static_cast<int>(found.size());
}

void SetOpticalBurnerLister(std::function<std::vector<CString>()> lister) { BurnerLister() = std::move(lister); }

int ListDrivesWithTypes(CStringArray& drives)
{
    for (const CString& root : LogicalDriveRoots())
        drives.Add(root + "    " + DriveTypeText(GetDriveTypeA(root)));
    return 1;
}

// Fills letters with one letter per wanted drive: a fixed C and an optical D give "CD" when both
// kinds are asked for. The buffer needs room for 27 characters, 26 letters and the terminator. The
// result is 0 for a null buffer or when no drives are listed, and 1 otherwise, even if none
// matched.
int GetDriveLettersByType(char* letters, BOOL fixed, BOOL ramDisk, BOOL cdrom, BOOL remote, BOOL removable)
{
    if (!letters)
        return 0;
    letters[0] = '\0';
    const std::vector<CString> roots = LogicalDriveRoots();
    if (roots.empty())
        return 0;
    int count = 0;
    for (const CString& root : roots) {
        const UINT type = GetDriveTypeA(root);
        const bool wanted = (type == DRIVE_FIXED && fixed) || (type == DRIVE_RAMDISK && ramDisk) ||
                            (type == DRIVE_CDROM && cdrom) || (type == DRIVE_REMOTE && remote) ||
                            (type == DRIVE_REMOVABLE && removable);
        if (wanted && count < 26)
            letters[count++] = root[0];
    }
    letters[count] = '\0';
    return 1;
}

BOOL IsDriveOfType(const CString& path, UINT driveType)
{
    // Reduces the path to its drive root: "C:\dir" becomes "C:\", and "C:" gets the missing
    // separator added.
    CString root = path.Left(3);
    if (root.IsEmpty() || !IsPathSeparator(root[root.GetLength() - 1]))
        root += "\\";
    return GetDriveTypeA(root) == driveType ? TRUE : FALSE;
}
