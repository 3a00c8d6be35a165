/*
 * Runs the system's open, save and folder dialogs and turns their raw results into paths. The file
 * dialogs start from OpenStructure and differ in flags and in how they unpack the buffer; both
 * folder functions are Browse with different flags. The multi-file functions use large buffers of
 * their own and append to the caller's array only after the dialog has succeeded, while the others
 * write straight into the caller's buffer.
 */
#include "ReUse/FileDialogs.h"

#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/ShellBrowse.h"
#include "ReUse/FileManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kOpenFilesBufferSize = 102400;
constexpr DWORD kBrowseFilesBufferSize = 260000; // 1000 paths of MAX_PATH

OPENFILENAMEA OpenStructure(HWND owner, LPCSTR filter, LPSTR buffer, DWORD size)
{
    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = OPENFILENAME_SIZE_WIN32;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = size;
    // The dialog takes the buffer's content as the initial file name, so old text in it would show
    // up as a suggestion.
    if (buffer && size > 0)
        buffer[0] = '\0';
    return ofn;
}

// The pattern of filter pair `index` (1-based): the text ending at the
// filter's zero number 2 * index; null when the list ends before it.
const char* FilterPattern(LPCSTR filter, DWORD index)
{
    if (!filter || index == 0)
        return nullptr;
    const char* text = filter;
    // Strings are counted from 1, so descriptions are odd and patterns even. For "Bitmap",
    // "*.bmp", "All", "*.*" and index 2, the fourth string, "*.*", is returned. An empty string
    // ends the list.
    for (DWORD zero = 1; *text; ++zero) {
        if (zero == 2 * index)
            return text;
        text += strlen(text) + 1;
    }
    return nullptr;
}

// Whether the file name of a path has an extension of its own ("x.bmp").
bool HasExtension(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    // Searching only after the last separator keeps a dot in a folder name from counting. A
    // leading dot (".bmp") or a trailing one ("x.") is not an extension either.
    const char* dot = strrchr(name, '.');
    return dot && dot != name && dot[1] != '\0';
}

// The folder joined with a name, the separator always added (a root folder
// keeps its own, giving two).
CString FolderAndName(const char* folder, const char* name)
{
    CString path = folder;
    path += commdlg::SeparatorOf(folder);
    path += name;
    return path;
}

BOOL Browse(HWND owner, LPCSTR title, LPSTR path, UINT flags)
{
    LPITEMIDLIST root = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &root)) || !root)
        return FALSE;
    char displayName[MAX_PATH] = "";
    BROWSEINFOA info;
    memset(&info, 0, sizeof info);
    info.hwndOwner = owner;
    info.pidlRoot = root;
    info.pszDisplayName = displayName;
    info.lpszTitle = title;
    info.ulFlags = flags;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    // Cancelling gives a null item and leaves path untouched. An item without a file-system path
    // makes the conversion fail, so that also ends as FALSE.
    const BOOL result = chosen ? SHGetPathFromIDListA(chosen, path) : FALSE;
    LPMALLOC allocator = nullptr;
    // Item lists belong to the shell's allocator and must be freed through it, not with delete.
    // Its Free ignores null, which covers a cancelled dialog.
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
        allocator->Free(root);
        allocator->Free(chosen);
        allocator->Release();
    }
    return result;
}

} // namespace

BOOL ShowOpenFileDialog(HWND owner, LPCSTR filter, LPSTR path, DWORD pathSize, BOOL multiSelect)
{
    OPENFILENAMEA ofn = OpenStructure(owner, filter, path, pathSize);
    // Multiple selection needs OFN_EXPLORER as well: without it the old-style dialog separates the
    // names with spaces, and the callers' walk over zero-terminated strings would not work.
    ofn.Flags = multiSelect ? (OFN_EXPLORER | OFN_ALLOWMULTISELECT)
                            : (OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    return GetOpenFileNameA(&ofn);
}

BOOL ShowOpenFilesDialog(HWND owner, LPCSTR filter, CStringArray& paths)
{
    std::vector<char> buffer(kOpenFilesBufferSize, '\0');
    if (!ShowOpenFileDialog(owner, filter, buffer.data(), kOpenFilesBufferSize, TRUE))
        return FALSE;
    const char* folder = buffer.data();
    const char* name = folder + strlen(folder) + 1;
    bool appended = false;
    // For several files the buffer holds the folder, then each name, then an empty string. For a
    // single file the full path is followed directly by the empty string, so the loop adds nothing
    // and the path itself is added below.
    for (; *name; name += strlen(name) + 1) {
        paths.Add(FolderAndName(folder, name));
        appended = true;
    }
    if (!appended)
        paths.Add(CString(folder));
    return TRUE;
}

BOOL ShowSaveFileDialog(HWND owner, LPCSTR filter, LPSTR path, DWORD pathSize)
{
    OPENFILENAMEA ofn = OpenStructure(owner, filter, path, pathSize);
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameA(&ofn))
        return FALSE;
    if (FileExists(path) || HasExtension(path))
        return TRUE;
    // The dialog has updated nFilterIndex to the pair the user selected, so this is read after the
    // call.
    const char* pattern = FilterPattern(filter, ofn.nFilterIndex);
    if (pattern && *pattern) {
        const size_t length = strnlen(path, pathSize);
        const size_t extension = strlen(pattern + 1);
        // The strict comparison leaves room for the ending zero, which the copy includes: 10
        // characters plus ".bmp" need a buffer of at least 15.
        if (length + extension < pathSize) // the extension is left off when it does not fit
            memcpy(path + length, pattern + 1, extension + 1);
    }
    return TRUE;
}

BOOL BrowseForFolder(HWND owner, LPCSTR title, LPSTR path)
{
    return Browse(owner, title, path, BIF_RETURNFSANCESTORS | BIF_RETURNONLYFSDIRS);
}

BOOL BrowseForPath(HWND owner, LPCSTR title, LPSTR path, BOOL includeFiles)
{
    return Browse(owner, title, path, includeFiles ? BIF_BROWSEINCLUDEFILES : BIF_RETURNONLYFSDIRS);
}

BOOL BrowseForFiles(const CString& filter, const CString& initialFolder, BOOL single, CStringArray& paths)
{
    std::vector<char> buffer(kBrowseFilesBufferSize, '\0');
    OPENFILENAMEA ofn = OpenStructure(nullptr, filter, buffer.data(), kBrowseFilesBufferSize);
    // Index 0 stands for a custom filter; as none is set, the dialog falls back to the first pair.
    ofn.nFilterIndex = 0;
    ofn.lpstrInitialDir = initialFolder;
    ofn.Flags = single ? OFN_EXPLORER : (OFN_EXPLORER | OFN_ALLOWMULTISELECT);
    if (!GetOpenFileNameA(&ofn))
        return FALSE;
    // nFileOffset is where the first name starts. A single "C:\pics\a.bmp" has offset 8, so the
    // folder is "C:\pics\" with its separator. With several files a zero follows "C:\pics", the
    // length stops at 7, and the separator is added below.
    std::string folder(buffer.data(), strnlen(buffer.data(), std::min<size_t>(ofn.nFileOffset, MAX_PATH)));
    if (folder.empty() || !commdlg::IsSeparator(folder.back()))
        folder += commdlg::SeparatorOf(folder);
    for (const char* name = buffer.data() + ofn.nFileOffset; *name; name += strlen(name) + 1) {
        paths.Add(CString((folder + name).c_str()));
        if (single)
            break;
    }
    return TRUE;
}
