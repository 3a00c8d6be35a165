/*
 * Builds and reads item-id lists that hold one path each, and runs a modal dialog for picking a
 * folder or file. SHBrowseForFolderA reads the starting folder from the caller's list, keeps a
 * BrowseState on its stack and passes its address to BrowseProc, which stores it at WM_INITDIALOG
 * before any command can use it. OpenBrowseFolder refills the entries and the list box together,
 * so a list index also indexes the entries. OK puts the checked path in chosen, which becomes a
 * new list that the caller must free.
 */
#include "Platform/Window/ShellBrowse.h"

#include "Platform/Window/BasicControls.h"
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/Dialog.h"
#include "Platform/Window/ListControls.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace commdlg;

// ------------------------------------------------------------- allocation

void* CoTaskMemAlloc(SIZE_T size) { return malloc(size ? size : 1); }

void CoTaskMemFree(void* block) { free(block); }

void* IMalloc::Alloc(SIZE_T size) { return CoTaskMemAlloc(size); }
// Asks for at least one byte, since realloc with size 0 may free the block and return null.
void* IMalloc::Realloc(void* block, SIZE_T size) { return realloc(block, size ? size : 1); }
void IMalloc::Free(void* block) { CoTaskMemFree(block); }
// The count stays at 1 because SHGetMalloc hands out a static object that lives until the program
// ends.
ULONG IMalloc::AddRef() { return 1; }
ULONG IMalloc::Release() { return 1; }

HRESULT SHGetMalloc(LPMALLOC* allocator)
{
    static IMalloc shared;
    if (!allocator)
        return E_FAIL;
    *allocator = &shared;
    return S_OK;
}

// ----------------------------------------------------------- item-id lists

LPITEMIDLIST ILCreateFromPathA(LPCSTR path)
{
    if (!path)
        return nullptr;
    const size_t length = strlen(path);
    // The size counts its own two bytes, the text and the zero. For "/a" that is 2 + 2 + 1 = 5,
    // and the block takes 7 bytes with the end marker at offsets 5 and 6.
    const size_t itemSize = sizeof(USHORT) + length + 1;
    // The size field has 16 bits, so the longest path that fits has 65532 characters.
    if (itemSize > 0xFFFF)
        return nullptr;
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(itemSize + sizeof(USHORT)));
    const USHORT cb = static_cast<USHORT>(itemSize);
    memcpy(bytes, &cb, sizeof cb);
    memcpy(bytes + sizeof cb, path, length + 1);
    memset(bytes + itemSize, 0, sizeof(USHORT));
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

void ILFree(LPITEMIDLIST list) { CoTaskMemFree(list); }

HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* list)
{
    if (!list)
        return E_FAIL;
    *list = nullptr;
    // Other folder ids, CSIDL_PERSONAL among them, fail and leave the caller's list null.
    if (folder != CSIDL_DRIVES && folder != CSIDL_DESKTOP)
        return E_FAIL;
    *list = ILCreateFromPathA("/");
    return S_OK;
}

namespace {

// Gives the path in the first item, or an empty string for a null list or an item without text.
std::string PathOf(LPCITEMIDLIST list)
{
    if (!list)
        return std::string();
    // Copied out bytewise, so the list needs no particular alignment.
    USHORT cb;
    memcpy(&cb, list, sizeof cb);
    // A size of 0 is the end marker and 2 is an item with no data. Stopping here also keeps the
    // subtraction below from wrapping.
    if (cb <= sizeof(USHORT))
        return std::string();
    const char* text = reinterpret_cast<const char*>(list) + sizeof(USHORT);
    // The item's size bounds the search for the zero. With cb 5 at most 3 bytes are read, and "/a"
    // gives 2 characters.
    return std::string(text, strnlen(text, cb - sizeof(USHORT)));
}

} // namespace

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path)
{
    if (!path)
        return FALSE;
    // Cleared first, so the caller gets an empty string whenever the result is FALSE.
    path[0] = '\0';
    const std::string text = PathOf(list);
    // A path of MAX_PATH characters is already refused, because the zero needs a byte too. It is
    // never cut short.
    if (text.empty() || text.size() >= MAX_PATH)
        return FALSE;
    memcpy(path, text.c_str(), text.size() + 1);
    return TRUE;
}

// ---------------------------------------------------------- folder browser

namespace {

// Lives for one SHBrowseForFolderA call. An empty chosen means that nothing was accepted.
struct BrowseState {
    LPBROWSEINFOA info = nullptr;
    std::string root; // browsing stays below it
    std::string folder;
    std::vector<FolderEntry> entries;
    std::string chosen;
};

BrowseState* BrowseStateOf(HWND dialog)
{
    return reinterpret_cast<BrowseState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

bool IncludesFiles(const BrowseState& state) { return (state.info->ulFlags & BIF_BROWSEINCLUDEFILES) != 0; }

void OpenBrowseFolder(HWND dialog, BrowseState& state, const std::string& folder)
{
    state.folder = NormalFolder(folder);
    state.entries = ListFolderEntries(state.folder, IncludesFiles(state), {"*"});
    // At the root the ".." entry goes before the list box is filled, so the user can't climb out
    // through the list and the indexes still match.
    if (state.folder == state.root && !state.entries.empty() && state.entries.front().kind == EntryKind::Up)
        state.entries.erase(state.entries.begin());
    HWND list = GetDlgItem(dialog, IDC_BROWSE_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const FolderEntry& entry : state.entries)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EntryText(entry).c_str()));
    SetDlgItemTextA(dialog, IDC_BROWSE_PATH, state.folder.c_str());
}

// The pointer goes into state.entries and is good only until OpenBrowseFolder replaces them. With
// no selection LB_GETCURSEL gives a negative index, hence null.
const FolderEntry* SelectedEntry(HWND dialog, const BrowseState& state)
{
    const LRESULT index = SendDlgItemMessageA(dialog, IDC_BROWSE_LIST, LB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= state.entries.size())
        return nullptr;
    return &state.entries[static_cast<size_t>(index)];
}

std::string EntryPath(const BrowseState& state, const FolderEntry& entry)
{
    return entry.kind == EntryKind::Up ? ParentOf(state.folder) : JoinPath(state.folder, entry.name);
}

void OnBrowseOk(HWND dialog, BrowseState& state)
{
    char text[MAX_PATH * 4] = "";
    GetDlgItemTextA(dialog, IDC_BROWSE_PATH, text, sizeof text);
    const std::string path = text;
    // With an empty edit, OK does nothing and the dialog stays open.
    if (path.empty())
        return;
    // Takes the text of the edit, not the list selection, so a typed path works as well as a
    // clicked one.
    if (IsFolder(path) || (IncludesFiles(state) && IsFile(path))) {
        state.chosen = IsFolder(path) ? NormalFolder(path) : path;
        EndDialog(dialog, IDOK);
        return;
    }
    MessageBoxA(dialog, (path + "\nThe path does not exist.").c_str(), "Browse", MB_OK | MB_ICONWARNING);
}

INT_PTR CALLBACK BrowseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        BrowseState& state = *reinterpret_cast<BrowseState*>(lParam);
        OpenBrowseFolder(dialog, state, state.folder);
        return TRUE;
    }
    case WM_COMMAND: {
        BrowseState* state = BrowseStateOf(dialog);
        // Commands that arrive before WM_INITDIALOG has stored the state are left unhandled.
        if (!state)
            return FALSE;
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK && code == BN_CLICKED) {
            OnBrowseOk(dialog, *state);
        } else if (id == IDCANCEL && code == BN_CLICKED) {
            EndDialog(dialog, IDCANCEL);
        } else if (id == IDC_BROWSE_LIST && code == LBN_SELCHANGE) {
            if (const FolderEntry* entry = SelectedEntry(dialog, *state))
                SetDlgItemTextA(dialog, IDC_BROWSE_PATH, EntryPath(*state, *entry).c_str());
        } else if (id == IDC_BROWSE_LIST && code == LBN_DBLCLK) {
            const FolderEntry* entry = SelectedEntry(dialog, *state);
            // EntryPath builds its own string before the call, so the path survives when
            // OpenBrowseFolder replaces the entries that entry points into.
            if (entry && entry->kind != EntryKind::File)
                OpenBrowseFolder(dialog, *state, EntryPath(*state, *entry));
        } else {
            return FALSE;
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

DialogTemplate BrowseTemplate(const BROWSEINFOA& info)
{
    DialogTemplate t = DialogFrame(SHBROWSEFOLDERORD, "Browse for Folder", 212, 188);
    // The list box must not get LBS_SORT: it would reorder the rows, and SelectedEntry would pick
    // the wrong entry.
    t.items = {
        DialogItem("Static", info.lpszTitle ? info.lpszTitle : "", IDC_BROWSE_TITLE, SS_LEFT, 7, 6, 198, 18),
        DialogItem("ListBox", "", IDC_BROWSE_LIST,
                   LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 26, 198, 118),
        DialogItem("Edit", "", IDC_BROWSE_PATH, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 150, 198, 12),
        DialogItem("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 101, 168, 50, 14),
        DialogItem("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 155, 168, 50, 14),
    };
    return t;
}

} // namespace

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info)
{
    if (!info)
        return nullptr;
    BrowseState state;
    state.info = info;
    state.folder = PathOf(info->pidlRoot);
    // A missing or empty root list, or one whose path is not a folder, falls back to the top of
    // the file system.
    if (state.folder.empty() || !IsFolder(state.folder))
        state.folder = std::string(1, '/');
    // Normalised like state.folder in OpenBrowseFolder, since the two are compared as strings
    // there.
    state.root = NormalFolder(state.folder);
    const DialogTemplate tmpl = BrowseTemplate(*info);
    if (DialogBoxIndirectParamA(nullptr, tmpl, info->hwndOwner, BrowseProc, reinterpret_cast<LPARAM>(&state)) !=
            IDOK ||
        state.chosen.empty())
        return nullptr;
    if (info->pszDisplayName) {
        std::string name = state.chosen.substr(NameOffset(state.chosen));
        // A path with no name after its last separator is shown whole.
        if (name.empty())
            name = state.chosen;
        // Leaves room for the zero in the caller's MAX_PATH bytes.
        name = name.substr(0, MAX_PATH - 1);
        memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
    }
    return ILCreateFromPathA(state.chosen.c_str());
}
