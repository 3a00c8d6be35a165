/*
 * Builds the Open, Save As, Color and Font dialogs from in-memory templates and runs them modally.
 * A run function checks the caller's structure, fills a state object on its own stack and passes
 * it through lParam; the dialog procedure stores that pointer in DWLP_USER and finds it there for
 * later messages. Handlers read the controls back into the state, and accepting the dialog writes
 * the result into the caller's structure before EndDialog. Failures leave a code in a per-thread
 * variable that CommDlgExtendedError returns. The path and listing helpers in commdlg carry the
 * file dialog's navigation.
 */
#include "Platform/Window/CommonDialogs.h"

#include "Platform/Kernel/HostPath.h"
#include "Platform/Kernel/WinFile.h"
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/Dialog.h"
#include "Platform/Gdi/FontMap.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/WinMath.h"
#include "Platform/Window/ListControls.h"
#include "Platform/Window/WinUser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

namespace commdlg {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Follows the style the folder already has: "/home" gets '/', while "C:\Docs", a relative folder
// and an empty text get a backslash.
char SeparatorOf(const std::string& folder) { return !folder.empty() && folder[0] == '/' ? '/' : '\\'; }

// A drive letter is enough, so "C:notes.txt" counts as absolute and OnFileOk will not put the
// current folder in front of it.
bool IsAbsolute(const std::string& path)
{
    return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == ':');
}

// Accepts "/", "\", "C:" and "C:\". NormalFolder and ParentOf stop at these, and ListFolderEntries
// leaves out the ".." row for them.
bool IsRoot(const std::string& folder)
{
    return folder == "/" || folder == "\\" || (folder.size() == 2 && folder[1] == ':') ||
           (folder.size() == 3 && folder[1] == ':' && IsSeparator(folder[2]));
}

// A folder without its trailing separator, roots with theirs ("C:\", "/").
std::string NormalFolder(std::string folder)
{
    // The root test ends the loop before a root loses its separator: "C:\Docs\\" shrinks to
    // "C:\Docs", but "C:\\" stops at "C:\".
    while (folder.size() > 1 && IsSeparator(folder.back()) && !IsRoot(folder))
        folder.pop_back();
    // A bare "C:" gets its separator, so that joining a name to it gives "C:\name" and not the
    // drive-relative "C:name".
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    return folder;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    // Roots keep their trailing separator, so a second one must not be added: "C:\" and "a.txt"
    // give "C:\a.txt".
    if (IsSeparator(folder.back()))
        return folder + name;
    return folder + SeparatorOf(folder) + name;
}

// Works on the text alone, without looking at the disk. "C:\Docs\a.txt" gives "C:\Docs", a root
// gives itself, and a bare name without a separator gives an empty string.
std::string ParentOf(const std::string& path)
{
    const std::string folder = NormalFolder(path);
    if (IsRoot(folder))
        return folder;
    const size_t cut = folder.find_last_of("/\\");
    if (cut == std::string::npos)
        return std::string();
    // The one separator found is the leading one, so the parent is the root: "/usr" gives "/".
    if (cut == 0)
        return folder.substr(0, 1);
    // Keeps the separator after the drive: "C:\Docs" has its cut at 2 and gives "C:\", where the
    // plain cut below would give "C:".
    if (cut == 2 && folder[1] == ':')
        return folder.substr(0, 3);
    return folder.substr(0, cut);
}

// Index of the first character after the last separator, or 0 for a bare name. "C:\Docs\a.txt"
// gives 8. A path ending in a separator gives its own length, so the name part is then empty.
size_t NameOffset(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? 0 : cut + 1;
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has its bits all set, the directory bit included, so it must be
    // ruled out first or a missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Not the opposite of IsFolder: a path whose attributes cannot be read is neither a file nor a
// folder.
bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

static bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Cuts a filter text at its semicolons, trims the pieces and drops blank ones: "*.bmp; *.dib;"
// gives "*.bmp" and "*.dib". A text with no pattern in it gives an empty list, which matches no
// file.
static std::vector<std::string> SplitPatterns(const std::string& patterns)
{
    std::vector<std::string> out;
    size_t start = 0;
    // The test is <= because the last piece ends at patterns.size(); start then becomes size + 1
    // and ends the loop.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        const std::string one = Trim(patterns.substr(start, end - start));
        if (!one.empty())
            out.push_back(one);
        start = end + 1;
    }
    return out;
}


// Returns the ".." row first, then the folders, then the files, the last two groups sorted without
// regard to case. Patterns apply to files alone, so a filter does not hide a folder that could be
// opened. With files false the patterns are not consulted.
std::vector<FolderEntry> ListFolderEntries(const std::string& folder, bool files,
                                           const std::vector<std::string>& patterns)
{
    std::vector<std::string> folderNames, fileNames;
    // Names and kinds alone: a list needs no entry's sizes, times or attributes.
    std::vector<FoundName> found;
    FindNamesA(JoinPath(folder, "*").c_str(), found);
    for (const FoundName& entry : found) {
        const std::string& name = entry.name;
        if (name == "." || name == "..")
            continue;
        if (entry.folder)
            folderNames.push_back(name);
        else if (files && std::any_of(patterns.begin(), patterns.end(),
                                      [&](const std::string& p) { return MatchesPattern(name, p); }))
            fileNames.push_back(name);
    }
    auto lessNoCase = [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; };
    std::sort(folderNames.begin(), folderNames.end(), lessNoCase);
    std::sort(fileNames.begin(), fileNames.end(), lessNoCase);

    std::vector<FolderEntry> entries;
    // ParentOf a root is the root itself, so a ".." row there would lead nowhere.
    if (!IsRoot(folder))
        entries.push_back({EntryKind::Up, ".."});
    for (const std::string& f : folderNames)
        entries.push_back({EntryKind::Folder, f});
    for (const std::string& f : fileNames)
        entries.push_back({EntryKind::File, f});
    return entries;
}

// Text for display only: folders and the up row are shown as "[Docs]" and "[..]". Selections are
// mapped back by index to the entry, whose name has no brackets.
std::string EntryText(const FolderEntry& entry)
{
    return entry.kind == EntryKind::File ? entry.name : "[" + entry.name + "]";
}

// Adds the child and visible styles that the dialogs' controls share, so callers pass only what
// differs. Position and size are in dialog units, not pixels.
DialogItemTemplate DialogItem(const char* cls, const char* text, int id, DWORD style, short x, short y, short cx,
                              short cy)
{
    DialogItemTemplate item;
    item.className = cls;
    item.text = text;
    // An id of -1 becomes 0xFFFF here; the templates use it for labels and group boxes that no
    // code looks up.
    item.id = static_cast<WORD>(id);
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// Gives an empty dialog to which the callers add items. The font set here matters for the layout
// too, since dialog units are derived from the dialog's font.
DialogTemplate DialogFrame(WORD id, const char* caption, short cx, short cy)
{
    DialogTemplate t;
    t.id = id;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.cx = cx;
    t.cy = cy;
    t.caption = caption;
    t.fontFace = "MS Shell Dlg";
    t.fontPointSize = 8;
    return t;
}

} // namespace commdlg

namespace {

using namespace commdlg;

// One value per thread. The run functions reset it to 0 on entry, so after a FALSE result a value
// of 0 means that the user cancelled.
thread_local DWORD g_lastError = 0;

// Structure sizes of the 32-bit platform, accepted beside our own.
constexpr DWORD kChooseColorSize32 = 36;
constexpr DWORD kChooseFontSize32 = 60;

// Reads the text of a control at its full length. The buffer has one byte more than the reported
// length for the terminating zero, and the final resize cuts the string at the first zero, so the
// result holds no padding.
std::string ItemText(HWND dialog, int id)
{
    const int length = GetWindowTextLengthA(GetDlgItem(dialog, id));
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    GetDlgItemTextA(dialog, id, text.data(), static_cast<int>(text.size()));
    text.resize(strlen(text.c_str()));
    return text;
}

// ------------------------------------------------------------ file dialogs

struct FileDialogState {
    // The caller's structure; the handlers write the results straight into it.
    LPOPENFILENAMEA ofn = nullptr;
    bool save = false;
    // Must agree with the list's LBS_EXTENDEDSEL style, because SelectedEntries picks its list box
    // messages by it. Both come from OFN_ALLOWMULTISELECT.
    bool multi = false;
    // Kept in the form NormalFolder gives, which IsRoot and JoinPath rely on.
    std::string folder;
    // Runs parallel to the items of cmb1, so the selected index of the combo box picks the
    // patterns directly.
    std::vector<std::string> filterPatterns; // one text per filter pair
    std::string typedPattern;                // a pattern typed in the name edit
    std::vector<FolderEntry> entries;         // the listing, in list order
    // Set by EndWithFilterIndex and returned by RunFileDialog, in place of the button id that ends
    // the dialog.
    BOOL accepted = FALSE;
};

// Null until WM_INITDIALOG has stored the pointer, so messages that come earlier must be left
// unhandled.
FileDialogState* FileStateOf(HWND dialog)
{
    return reinterpret_cast<FileDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// A pattern typed by the user goes before the selected filter. Without filters the combo box has
// no selection and reports a negative index, and "*" then lists every file.
std::vector<std::string> CurrentPatterns(HWND dialog, const FileDialogState& state)
{
    if (!state.typedPattern.empty())
        return SplitPatterns(state.typedPattern);
    const LRESULT index = SendDlgItemMessageA(dialog, cmb1, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= state.filterPatterns.size())
        return {"*"};
    return SplitPatterns(state.filterPatterns[static_cast<size_t>(index)]);
}

// Refills state.entries and the list box together, in the same order. That shared order is what
// lets a list index be used as an index into entries, so neither may be changed without the other.
void ListFolder(HWND dialog, FileDialogState& state)
{
    state.entries = ListFolderEntries(state.folder, true, CurrentPatterns(dialog, state));
    HWND list = GetDlgItem(dialog, lst1);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const FolderEntry& entry : state.entries)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EntryText(entry).c_str()));
    SetDlgItemTextA(dialog, edt2, state.folder.c_str());
}

// Moves to another folder and drops a typed pattern, so the selected filter applies again. The
// pattern has to be cleared before ListFolder, which reads it through CurrentPatterns. The name
// edit is emptied because its text belonged to the folder left behind.
void OpenFolder(HWND dialog, FileDialogState& state, const std::string& folder)
{
    state.folder = NormalFolder(folder);
    state.typedPattern.clear();
    ListFolder(dialog, state);
    SetDlgItemTextA(dialog, edt1, "");
}

std::vector<int> SelectedEntries(HWND dialog, const FileDialogState& state)
{
    HWND list = GetDlgItem(dialog, lst1);
    std::vector<int> out;
    if (state.multi) {
        // LB_GETSELCOUNT and LB_GETSELITEMS work on multiple-selection lists only; on a
        // single-selection list they return an error, hence the separate branch with LB_GETCURSEL.
        const LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
        if (count > 0) {
            out.resize(static_cast<size_t>(count));
            SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(out.data()));
        }
    } else {
        const LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (index >= 0)
            out.push_back(static_cast<int>(index));
    }
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](int i) { return i < 0 || static_cast<size_t>(i) >= state.entries.size(); }),
              out.end());
    return out;
}

// The selected files go to the name edit, several in double quotes.
void OnListSelection(HWND dialog, const FileDialogState& state)
{
    std::vector<std::string> names;
    for (int i : SelectedEntries(dialog, state))
        if (state.entries[static_cast<size_t>(i)].kind == EntryKind::File)
            names.push_back(state.entries[static_cast<size_t>(i)].name);
    // Selecting only folders leaves the name edit as it was, so a name typed for saving survives a
    // look through the folders.
    if (names.empty())
        return;
    std::string text;
    // One name stays unquoted, which TypedNames hands back whole. Several become "a.txt" "b.txt",
    // the form it takes apart again.
    if (names.size() == 1) {
        text = names[0];
    } else {
        for (const std::string& n : names)
            text += (text.empty() ? "\"" : " \"") + n + "\"";
    }
    SetDlgItemTextA(dialog, edt1, text.c_str());
}

// Names in double quotes (multi-selection), otherwise the whole text.
std::vector<std::string> TypedNames(const std::string& text, bool multi)
{
    // Without multi-selection quotes get no special treatment, and the text is returned as one
    // name, spaces included.
    if (!multi || text.find('"') == std::string::npos)
        return {text};
    std::vector<std::string> names;
    size_t pos = 0;
    while ((pos = text.find('"', pos)) != std::string::npos) {
        const size_t end = text.find('"', pos + 1);
        // A missing closing quote takes the rest of the text as the last name. Text between quoted
        // names is skipped: "a.txt" x "b.txt" gives a.txt and b.txt.
        const std::string name = text.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        if (!name.empty())
            names.push_back(name);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return names;
}

// Common way out for accepting, cancelling and a buffer that is too small, so the caller gets the
// filter in use back in each of these cases.
void EndWithFilterIndex(HWND dialog, FileDialogState& state, BOOL accepted)
{
    // nFilterIndex counts from 1 while the combo box counts from 0: the second filter has index 1
    // and is reported as 2. Without filters the caller's value is left alone.
    if (!state.filterPatterns.empty())
        state.ofn->nFilterIndex = static_cast<DWORD>(SendDlgItemMessageA(dialog, cmb1, CB_GETCURSEL, 0, 0) + 1);
    state.accepted = accepted;
    EndDialog(dialog, accepted ? IDOK : IDCANCEL);
}

// Writes the result when it fits; otherwise the dialog fails with the size
// needed in the first two bytes.
bool StoreResult(HWND dialog, FileDialogState& state, const std::string& result)
{
    LPOPENFILENAMEA ofn = state.ofn;
    // The result already includes its ending zeros, so a size equal to nMaxFile still fits.
    if (result.size() > ofn->nMaxFile) {
        g_lastError = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= 2) {
            // The size goes out low byte first and is capped at 65535 to fit in two bytes: 300 is
            // 0x012C and is stored as 0x2C, 0x01.
            const WORD needed = static_cast<WORD>(std::min<size_t>(result.size(), 0xFFFF));
            ofn->lpstrFile[0] = static_cast<char>(needed & 0xFF);
            ofn->lpstrFile[1] = static_cast<char>(needed >> 8);
        }
        // The dialog is already ended here, so a caller that gets false must return without
        // touching the other result fields.
        EndWithFilterIndex(dialog, state, FALSE);
        return false;
    }
    memcpy(ofn->lpstrFile, result.data(), result.size());
    return true;
}

// Stores one full path, then the offsets and the title that describe it. For "C:\Docs\a.txt"
// nFileOffset is 8 and nFileExtension is 10, the character after the dot.
void AcceptSingle(HWND dialog, FileDialogState& state, const std::string& path)
{
    std::string result = path;
    result.push_back('\0');
    // Multi-selection results end with a double zero.
    if (state.multi && result.size() < state.ofn->nMaxFile)
        result.push_back('\0');
    if (!StoreResult(dialog, state, result))
        return;
    const size_t offset = NameOffset(path);
    const size_t dot = path.find_last_of('.');
    state.ofn->nFileOffset = static_cast<WORD>(offset);
    // A dot before the name belongs to a folder: "C:\v1.2\readme" has no extension and reports 0.
    state.ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= offset ? dot + 1 : 0);
    if (state.ofn->lpstrFileTitle && state.ofn->nMaxFileTitle > 0) {
        const std::string title = path.substr(offset);
        // A title that is too long is cut to nMaxFileTitle - 1 characters, which leaves room for
        // the zero; unlike the path, this is not an error.
        const size_t n = std::min<size_t>(title.size(), state.ofn->nMaxFileTitle - 1);
        memcpy(state.ofn->lpstrFileTitle, title.data(), n);
        state.ofn->lpstrFileTitle[n] = '\0';
    }
    EndWithFilterIndex(dialog, state, TRUE);
}

// Stores the folder, then the bare names, each ended by a zero, with one more zero at the end. For
// C:\Docs with a.txt and b.txt that is 7+1+5+1+5+1+1 = 21 bytes.
void AcceptMany(HWND dialog, FileDialogState& state, const std::vector<std::string>& names)
{
    std::string result = state.folder;
    result.push_back('\0');
    for (const std::string& name : names) {
        result += name;
        result.push_back('\0');
    }
    result.push_back('\0');
    if (!StoreResult(dialog, state, result))
        return;
    // Points at the first name, just past the zero that ends the folder: 8 for C:\Docs. It is one
    // past the folder's length even for a root, as no separator is written between them.
    state.ofn->nFileOffset = static_cast<WORD>(state.folder.size() + 1);
    state.ofn->nFileExtension = 0;
    EndWithFilterIndex(dialog, state, TRUE);
}

void Complain(HWND dialog, const FileDialogState& state, const std::string& text)
{
    MessageBoxA(dialog, text.c_str(), state.save ? "Save As" : "Open", MB_OK | MB_ICONWARNING);
}

// Decides what the text in the name edit asks for: a pattern relists, a folder is opened, and
// other names are checked against the caller's flags and accepted. The double-click handler also
// comes here after it has put the file's name in the edit. Returning without an Accept call leaves
// the dialog open for another try.
void OnFileOk(HWND dialog, FileDialogState& state)
{
    LPOPENFILENAMEA ofn = state.ofn;
    const std::string text = Trim(ItemText(dialog, edt1));
    if (text.empty()) {
        const std::vector<int> selected = SelectedEntries(dialog, state);
        if (selected.size() == 1) {
            // The entry lives in state.entries, which OpenFolder refills. The new folder's text is
            // built before that call, and the entry must not be used after it.
            const FolderEntry& entry = state.entries[static_cast<size_t>(selected[0])];
            if (entry.kind == EntryKind::Up)
                OpenFolder(dialog, state, ParentOf(state.folder));
            else if (entry.kind == EntryKind::Folder)
                OpenFolder(dialog, state, JoinPath(state.folder, entry.name));
        }
        return;
    }
    const std::vector<std::string> names = TypedNames(text, state.multi);
    if (names.size() == 1) {
        const std::string& name = names[0];
        // A pattern with a separator in it is not taken as a filter and goes on as a path.
        if (HasWildcard(name) && name.find_first_of("/\\") == std::string::npos) {
            state.typedPattern = name;
            ListFolder(dialog, state);
            return;
        }
        // Resolved on the text, so the folder shown becomes the parent and does not grow a ".." at
        // its end.
        if (name == "..") {
            OpenFolder(dialog, state, ParentOf(state.folder));
            return;
        }
        std::string path = IsAbsolute(name) ? name : JoinPath(state.folder, name);
        DWORD attributes = GetFileAttributesA(path.c_str());
        // Typing the name of a folder opens it, in the Save As dialog as well.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            OpenFolder(dialog, state, path);
            return;
        }
        const size_t offset = NameOffset(path);
        // The search for a dot starts at the name, so dots in folder names do not count: with
        // "txt" as default, "C:\v1.2\report" becomes "C:\v1.2\report.txt". The attributes belonged
        // to the old path and have to be read again.
        if (ofn->lpstrDefExt && *ofn->lpstrDefExt && path.find('.', offset) == std::string::npos) {
            path += std::string(".") + ofn->lpstrDefExt;
            attributes = GetFileAttributesA(path.c_str());
        }
        const std::string shownName = path.substr(offset);
        // A file that is there lies in a folder that is there: only a path
        // that names no file has its folder looked up.
        const bool exists = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !exists && !IsFolder(ParentOf(path))) {
            Complain(dialog, state, path + "\nPath does not exist.\nCheck the path and try again.");
            return;
        }
        // Comes after the folder test, so a wrong folder is reported as such and not as a missing
        // file.
        if ((ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
            Complain(dialog, state, shownName + "\nFile not found.\nCheck the file name and try again.");
            return;
        }
        // Any answer but Yes returns to the open dialog, with the typed name still in the edit.
        if (state.save && (ofn->Flags & OFN_OVERWRITEPROMPT) && exists &&
            MessageBoxA(dialog, (shownName + " already exists.\nDo you want to replace it?").c_str(), "Confirm Save As",
                        MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        AcceptSingle(dialog, state, path);
        return;
    }
    for (const std::string& name : names) {
        // Several names share the one folder at the head of the result, so a name with its own
        // path cannot be expressed there.
        if (name.find_first_of("/\\") != std::string::npos) {
            Complain(dialog, state, name + "\nThe file name is not valid.");
            return;
        }
        if ((ofn->Flags & OFN_FILEMUSTEXIST) && !IsFile(JoinPath(state.folder, name))) {
            Complain(dialog, state, name + "\nFile not found.\nCheck the file name and try again.");
            return;
        }
    }
    AcceptMany(dialog, state, names);
}

// Fills the filters first, then settles the folder, then lists it. The filter has to be selected
// before ListFolder runs, because CurrentPatterns reads it from the combo box.
void InitFileDialog(HWND dialog, FileDialogState& state)
{
    LPOPENFILENAMEA ofn = state.ofn;
    HWND types = GetDlgItem(dialog, cmb1);
    if (ofn->lpstrFilter) {
        // The filter is a run of zero-terminated pairs closed by an empty text:
        // "Text\0*.txt\0All\0*.*\0\0" gives two items with the patterns "*.txt" and "*.*".
        for (const char* p = ofn->lpstrFilter; *p;) {
            const char* pattern = p + strlen(p) + 1;
            SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
            state.filterPatterns.emplace_back(pattern);
            // An empty pattern can be the zero that closes the whole list; stepping over it would
            // read past the caller's text.
            if (!*pattern)
                break;
            p = pattern + strlen(pattern) + 1;
        }
    }
    if (!state.filterPatterns.empty()) {
        // Counts from 1. Zero and numbers beyond the last filter fall back to the first.
        DWORD index = ofn->nFilterIndex == 0 ? 1 : ofn->nFilterIndex;
        if (index > state.filterPatterns.size())
            index = 1;
        SendMessageA(types, CB_SETCURSEL, index - 1, 0);
    }

    // strnlen keeps the read inside the caller's buffer when no zero ends the text within
    // nMaxFile.
    std::string proposed(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    std::string folder;
    // The starting folder is the first that applies: an existing lpstrInitialDir, the existing
    // folder of the proposed file, the current directory, and finally "/".
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir && IsFolder(ofn->lpstrInitialDir))
        folder = ofn->lpstrInitialDir;
    const size_t offset = NameOffset(proposed);
    if (offset > 0) {
        const std::string proposedFolder = NormalFolder(proposed.substr(0, offset));
        if (folder.empty() && IsFolder(proposedFolder))
            folder = proposedFolder;
        // The folder part is removed even when another folder was chosen, so the edit shows a bare
        // name.
        proposed = proposed.substr(offset);
    }
    if (folder.empty()) {
        char current[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof current, current);
        folder = current[0] ? current : "/";
    }
    state.folder = NormalFolder(folder);
    ListFolder(dialog, state);
    SetDlgItemTextA(dialog, edt1, proposed.c_str());
}

INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Stored before the controls are filled, since filling them can send notifications back to
        // this procedure.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        InitFileDialog(dialog, *reinterpret_cast<FileDialogState*>(lParam));
        return TRUE;
    case WM_COMMAND: {
        FileDialogState* state = FileStateOf(dialog);
        if (!state)
            return FALSE;
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK && code == BN_CLICKED) {
            OnFileOk(dialog, *state);
        } else if (id == IDCANCEL && code == BN_CLICKED) {
            EndWithFilterIndex(dialog, *state, FALSE);
        } else if (id == cmb1 && code == CBN_SELCHANGE) {
            // Choosing a filter replaces a typed pattern, which would otherwise still win in
            // CurrentPatterns.
            state->typedPattern.clear();
            ListFolder(dialog, *state);
        } else if (id == lst1 && code == LBN_SELCHANGE) {
            OnListSelection(dialog, *state);
        } else if (id == lst1 && code == LBN_DBLCLK) {
            const std::vector<int> selected = SelectedEntries(dialog, *state);
            // A double-click acts on one row; with several rows selected it is taken as handled
            // and does nothing.
            if (selected.size() != 1)
                return TRUE;
            const FolderEntry& entry = state->entries[static_cast<size_t>(selected[0])];
            if (entry.kind == EntryKind::File) {
                SetDlgItemTextA(dialog, edt1, entry.name.c_str());
                // OnFileOk reads the name back from the edit, so a double-clicked file passes the
                // same checks as a typed one.
                OnFileOk(dialog, *state);
            } else {
                OpenFolder(dialog, *state,
                           entry.kind == EntryKind::Up ? ParentOf(state->folder) : JoinPath(state->folder, entry.name));
            }
        } else {
            return FALSE;
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

DialogTemplate FileDialogTemplate(const OPENFILENAMEA& ofn, bool save)
{
    const char* caption = ofn.lpstrTitle && *ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open");
    DialogTemplate t = DialogFrame(FILEOPENORD, caption, 280, 178);
    // The list shows whole rows only: a name is never cut at its bottom edge.
    const DWORD listStyle = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP |
                            ((ofn.Flags & OFN_ALLOWMULTISELECT) ? LBS_EXTENDEDSEL : 0);
    // Labels stand directly before their controls, because the mnemonic of a static text moves the
    // focus to the next control in this order. The height of the combo box, 100, includes its
    // dropped list, which is why it reaches beyond the dialog's 178.
    t.items = {
        DialogItem("Static", "Look &in:", stc1, SS_LEFT, 7, 8, 45, 8),
        DialogItem("Edit", "", edt2, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER, 55, 6, 218, 12),
        DialogItem("ListBox", "", lst1, listStyle, 7, 24, 266, 110),
        DialogItem("Static", "File &name:", stc3, SS_LEFT, 7, 142, 50, 8),
        DialogItem("Edit", "", edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 140, 160, 12),
        DialogItem("Static", "Files of &type:", stc2, SS_LEFT, 7, 160, 50, 8),
        DialogItem("ComboBox", "", cmb1, CBS_DROPDOWNLIST | WS_TABSTOP, 60, 158, 160, 100),
        DialogItem("Button", save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 226, 139, 47, 14),
        DialogItem("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 226, 157, 47, 14),
    };
    return t;
}

// The return value comes from state.accepted, not from the dialog's result, which is compared with
// -1 only to detect that the dialog could not be created.
BOOL RunFileDialog(LPOPENFILENAMEA ofn, bool save)
{
    g_lastError = 0;
    if (!ofn) {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // The size of the structure depends on the pointer width, so the 32-bit and the shorter older
    // layout are accepted beside the native one.
    if (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_WIN32 &&
        ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // Can live on the stack because the dialog is modal: the call below returns after the dialog
    // has ended.
    FileDialogState state;
    state.ofn = ofn;
    state.save = save;
    state.multi = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0;
    const DialogTemplate tmpl = FileDialogTemplate(*ofn, save);
    if (DialogBoxIndirectParamA(nullptr, tmpl, ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&state)) ==
        -1) {
        g_lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    return state.accepted;
}


// ------------------------------------------------------------ colour dialog

constexpr COLORREF Hex(DWORD rrggbb) { return RGB(rrggbb >> 16, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

constexpr int kCustomColors = 16;

struct ColorDialogState {
    LPCHOOSECOLORA cc = nullptr;
    // "Add to Custom Colors" writes through this pointer at once, so colours added to the caller's
    // array stay there even when the dialog is cancelled.
    COLORREF* custom = nullptr; // the caller's 16 entries (or our own)
    COLORREF current = 0;
    // The cell that the next added colour goes to, within 0 to 15. Clicking a custom cell selects
    // it, and adding a colour moves on by one.
    int nextCustom = 0;
    bool updating = false; // the edits are being set from `current`
};

ColorDialogState* ColorStateOf(HWND dialog)
{
    return reinterpret_cast<ColorDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

constexpr int kColorLabelFirst = 726; // the R/G/B labels
// The controls of the mixing part. The template hides them by this list and ShowColorEdits shows
// them by it, so a new control there belongs here too.
const int kMixIds[] = {COLOR_CURRENT, COLOR_RED,        COLOR_GREEN,          COLOR_BLUE,
                       COLOR_ADD,     kColorLabelFirst, kColorLabelFirst + 1, kColorLabelFirst + 2};
// In dialog units. The mixing controls start at x = 152, outside the narrow width.
constexpr short kColorNarrow = 150, kColorWide = 296, kColorHeight = 184;

// Shows the mixing part and widens the window for it. The button is disabled because the dialog
// does not fold back.
void ShowColorEdits(HWND dialog)
{
    for (int id : kMixIds)
        ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
    EnableWindow(GetDlgItem(dialog, COLOR_MIX), FALSE);
    RECT size{0, 0, kColorWide, kColorHeight};
    MapDialogRect(dialog, &size);
    RECT window, client;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // SetWindowPos takes the outer width, while the mapped size is that of the client area, so the
    // borders are added: a window 310 wide with a client width of 304 adds 6 pixels.
    const int frame = (window.right - window.left) - client.right;
    SetWindowPos(dialog, nullptr, 0, 0, size.right + frame, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Puts the current colour into the three edits. Setting an edit sends EN_CHANGE, and the flag
// keeps the handler from reading a half-updated set: going from (0,128,0) to (255,0,0), the edits
// hold (255,128,0) after the first call, and that would overwrite state.current.
void ShowCurrentColor(HWND dialog, ColorDialogState& state)
{
    state.updating = true;
    SetDlgItemInt(dialog, COLOR_RED, GetRValue(state.current), FALSE);
    SetDlgItemInt(dialog, COLOR_GREEN, GetGValue(state.current), FALSE);
    SetDlgItemInt(dialog, COLOR_BLUE, GetBValue(state.current), FALSE);
    state.updating = false;
    InvalidateRect(GetDlgItem(dialog, COLOR_CURRENT), nullptr, TRUE);
}

// An empty or unreadable edit counts as 0 and larger numbers are capped, so 300 gives 255. The
// text in the edit itself is not corrected.
BYTE ColorPart(HWND dialog, int id)
{
    BOOL valid = FALSE;
    const UINT value = GetDlgItemInt(dialog, id, &valid, FALSE);
    return static_cast<BYTE>(valid ? std::min<UINT>(value, 255) : 0);
}

// The custom colours are read through state.custom at the time of drawing, so a changed cell needs
// just a repaint. Ids outside both ranges, such as COLOR_CURRENT, give the current colour.
COLORREF ColorOfSwatch(const ColorDialogState& state, int id)
{
    if (id >= COLOR_BASIC_FIRST && id < COLOR_BASIC_FIRST + 48)
        return kBasicColors[id - COLOR_BASIC_FIRST];
    if (id >= COLOR_CUSTOM_FIRST && id < COLOR_CUSTOM_FIRST + kCustomColors)
        return state.custom[id - COLOR_CUSTOM_FIRST];
    return state.current;
}

void DrawSwatch(const ColorDialogState& state, const DRAWITEMSTRUCT& item)
{
    RECT box = item.rcItem;
    // BF_ADJUST shrinks the box to the area inside the edge, so the fill below does not paint over
    // it.
    DrawEdge(item.hDC, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    HBRUSH brush = CreateSolidBrush(ColorOfSwatch(state, static_cast<int>(item.CtlID)));
    FillRect(item.hDC, &box, brush);
    DeleteObject(brush);
    // A black frame marks the current colour. Basic swatches need only match it; a custom cell
    // must also be the one at nextCustom, as several cells often hold the same colour. With
    // sixteen black cells and black current, one custom cell is framed and not all sixteen.
    if (item.CtlID != COLOR_CURRENT && ColorOfSwatch(state, static_cast<int>(item.CtlID)) == state.current &&
        (item.CtlID < COLOR_CUSTOM_FIRST || item.CtlID == static_cast<UINT>(COLOR_CUSTOM_FIRST + state.nextCustom)))
        FrameRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// Repaints both groups, because a change of colour or of nextCustom can take the frame from one
// swatch and give it to another.
void InvalidateSwatches(HWND dialog)
{
    for (int id = COLOR_BASIC_FIRST; id < COLOR_BASIC_FIRST + 48; ++id)
        InvalidateRect(GetDlgItem(dialog, id), nullptr, FALSE);
    for (int id = COLOR_CUSTOM_FIRST; id < COLOR_CUSTOM_FIRST + kCustomColors; ++id)
        InvalidateRect(GetDlgItem(dialog, id), nullptr, FALSE);
}

INT_PTR CALLBACK ColorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        ColorDialogState& state = *reinterpret_cast<ColorDialogState*>(lParam);
        ShowCurrentColor(dialog, state);
        // CC_FULLOPEN is tested first and wins when both flags are set.
        if (state.cc->Flags & CC_FULLOPEN)
            ShowColorEdits(dialog);
        else if (state.cc->Flags & CC_PREVENTFULLOPEN)
            EnableWindow(GetDlgItem(dialog, COLOR_MIX), FALSE);
        return TRUE;
    }
    ColorDialogState* state = ColorStateOf(dialog);
    if (!state)
        return FALSE;
    if (message == WM_DRAWITEM) {
        DrawSwatch(*state, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if ((id == COLOR_RED || id == COLOR_GREEN || id == COLOR_BLUE) && code == EN_CHANGE) {
        // The edits are not written back here through ShowCurrentColor, which would replace the
        // text while the user is typing.
        if (!state->updating) {
            state->current = RGB(ColorPart(dialog, COLOR_RED), ColorPart(dialog, COLOR_GREEN),
                                 ColorPart(dialog, COLOR_BLUE));
            InvalidateRect(GetDlgItem(dialog, COLOR_CURRENT), nullptr, TRUE);
            InvalidateSwatches(dialog);
        }
        return TRUE;
    }
    if (code != BN_CLICKED)
        return FALSE;
    // Runs before the shared swatch branch, so the repaint there already frames the newly chosen
    // cell.
    if (id >= COLOR_CUSTOM_FIRST && id < COLOR_CUSTOM_FIRST + kCustomColors)
        state->nextCustom = id - COLOR_CUSTOM_FIRST;
    if ((id >= COLOR_BASIC_FIRST && id < COLOR_BASIC_FIRST + 48) ||
        (id >= COLOR_CUSTOM_FIRST && id < COLOR_CUSTOM_FIRST + kCustomColors)) {
        state->current = ColorOfSwatch(*state, id);
        ShowCurrentColor(dialog, *state);
        InvalidateSwatches(dialog);
    } else if (id == COLOR_MIX) {
        ShowColorEdits(dialog);
    } else if (id == COLOR_ADD) {
        state->custom[state->nextCustom] = state->current;
        // Wraps round after the last cell: 15 is followed by 0.
        state->nextCustom = (state->nextCustom + 1) % kCustomColors;
        InvalidateSwatches(dialog);
    } else if (id == IDOK) {
        // The caller's rgbResult changes on OK alone; cancelling leaves it as it was.
        state->cc->rgbResult = state->current;
        EndDialog(dialog, IDOK);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
    } else {
        return FALSE;
    }
    return TRUE;
}

DialogTemplate ColorDialogTemplate()
{
    DialogTemplate t = DialogFrame(COLORDLGORD, "Color", kColorNarrow, kColorHeight);
    t.items.push_back(DialogItem("Static", "&Basic colors:", -1, SS_LEFT, 4, 4, 140, 8));
    // Six rows of eight, 18 units apart across and 14 down: i = 13 is column 5 in row 1, at x = 94
    // and y = 28.
    for (int i = 0; i < 48; ++i)
        t.items.push_back(DialogItem("Button", "", COLOR_BASIC_FIRST + i, BS_OWNERDRAW | WS_TABSTOP,
                                     static_cast<short>(4 + (i % 8) * 18), static_cast<short>(14 + (i / 8) * 14), 14,
                                     11));
    t.items.push_back(DialogItem("Static", "&Custom colors:", -1, SS_LEFT, 4, 102, 140, 8));
    for (int i = 0; i < kCustomColors; ++i)
        t.items.push_back(DialogItem("Button", "", COLOR_CUSTOM_FIRST + i, BS_OWNERDRAW | WS_TABSTOP,
                                     static_cast<short>(4 + (i % 8) * 18), static_cast<short>(112 + (i / 8) * 14), 14,
                                     11));
    t.items.push_back(DialogItem("Button", "&Define Custom Colors >>", COLOR_MIX, BS_PUSHBUTTON | WS_TABSTOP, 4, 144,
                                 140, 14));
    t.items.push_back(DialogItem("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 164, 44, 14));
    t.items.push_back(DialogItem("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 52, 164, 44, 14));
    // The mixing part, shown when the dialog opens fully.
    const char* labels[] = {"&Red:", "&Green:", "Bl&ue:"};
    t.items.push_back(DialogItem("Static", "", COLOR_CURRENT, SS_OWNERDRAW, 152, 14, 136, 60));
    // Relies on the ids of the red, green and blue edits being consecutive, like those of their
    // labels. The rows lie at y = 84, 100 and 116, with the labels 2 units lower to line up with
    // the text in the edits.
    for (int i = 0; i < 3; ++i) {
        const short y = static_cast<short>(84 + i * 16);
        t.items.push_back(DialogItem("Static", labels[i], kColorLabelFirst + i, SS_LEFT, 152, y + 2, 40, 8));
        t.items.push_back(DialogItem("Edit", "", COLOR_RED + i, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
                                     196, y, 32, 12));
    }
    t.items.push_back(DialogItem("Button", "&Add to Custom Colors", COLOR_ADD, BS_PUSHBUTTON | WS_TABSTOP, 152, 144,
                                 136, 14));
    for (DialogItemTemplate& item : t.items)
        if (std::find(std::begin(kMixIds), std::end(kMixIds), item.id) != std::end(kMixIds))
            item.style &= ~WS_VISIBLE;
    return t;
}

BOOL RunColorDialog(LPCHOOSECOLORA cc)
{
    g_lastError = 0;
    if (!cc || (cc->lStructSize != sizeof(CHOOSECOLORA) && cc->lStructSize != kChooseColorSize32)) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    // Stands in when the caller gives no array: sixteen black cells, whose changes end with this
    // call.
    COLORREF ownCustom[kCustomColors] = {};
    ColorDialogState state;
    state.cc = cc;
    state.custom = cc->lpCustColors ? cc->lpCustColors : ownCustom;
    // The mask clears the top byte, which would keep the colour from comparing equal to the
    // swatches.
    state.current = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : 0;
    const DialogTemplate tmpl = ColorDialogTemplate();
    const INT_PTR result =
        DialogBoxIndirectParamA(nullptr, tmpl, cc->hwndOwner, ColorDialogProc, reinterpret_cast<LPARAM>(&state));
    if (result == -1)
        g_lastError = CDERR_DIALOGFAILURE;
    return result == IDOK;
}

// -------------------------------------------------------------- font dialog

struct NamedColor {
    const char* name;
    COLORREF color;
};

// In the order of the cmb4 items, so a selected index leads straight to its colour here.
const NamedColor kFontColors[] = {
    {"Black", Hex(0x000000)}, {"Maroon", Hex(0x800000)}, {"Green", Hex(0x008000)},  {"Olive", Hex(0x808000)},
    {"Navy", Hex(0x000080)},  {"Purple", Hex(0x800080)}, {"Teal", Hex(0x008080)},   {"Gray", Hex(0x808080)},
    {"Silver", Hex(0xC0C0C0)}, {"Red", Hex(0xFF0000)},   {"Lime", Hex(0x00FF00)},   {"Yellow", Hex(0xFFFF00)},
    {"Blue", Hex(0x0000FF)},  {"Fuchsia", Hex(0xFF00FF)}, {"Aqua", Hex(0x00FFFF)},  {"White", Hex(0xFFFFFF)},
};

// The position carries the meaning: bit 0 is italic and bit 1 is bold, so 3 is "Bold Italic".
// InitFontDialog builds the index and FontOfControls takes it apart by these bits.
const char* const kFontStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};

struct FontDialogState {
    LPCHOOSEFONTA cf = nullptr;
    // Sorted before the dialog opens and added to cmb1 in that order; the combo box index is used
    // as an index here.
    std::vector<std::string> faces;
    // Owned by the dialog: UpdateSample replaces it and RunFontDialog deletes the last one.
    HFONT sample = nullptr;
    COLORREF color = 0;
};

FontDialogState* FontStateOf(HWND dialog)
{
    return reinterpret_cast<FontDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Vertical pixels per inch of the screen, with 96 when no usable value is available. Points and
// font heights are converted with it in both directions, so its result must stay above zero.
int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// The font the controls describe; the size is taken as given.
LOGFONTA FontOfControls(HWND dialog, const FontDialogState& state, int points)
{
    // With CF_INITTOLOGFONTSTRUCT the caller's font is the base, so fields that have no control
    // here keep their values. Otherwise the font starts out as zeros.
    LOGFONTA font = *state.cf->lpLogFont;
    if (!(state.cf->Flags & CF_INITTOLOGFONTSTRUCT))
        memset(&font, 0, sizeof font);
    const LRESULT face = SendDlgItemMessageA(dialog, cmb1, CB_GETCURSEL, 0, 0);
    // Clearing the name first and copying at most LF_FACESIZE - 1 characters leaves a zero at the
    // end. Without a selected face the name of the base font stays.
    if (face >= 0 && static_cast<size_t>(face) < state.faces.size()) {
        memset(font.lfFaceName, 0, sizeof font.lfFaceName);
        strncpy(font.lfFaceName, state.faces[static_cast<size_t>(face)].c_str(), LF_FACESIZE - 1);
    }
    // No selection is reported as -1, which has both bits set and would read as bold italic; the
    // lower limit of 0 makes it regular.
    const LRESULT style = std::max<LRESULT>(SendDlgItemMessageA(dialog, cmb2, CB_GETCURSEL, 0, 0), 0);
    font.lfWeight = (style & 2) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (style & 1) ? TRUE : FALSE;
    // A negative height asks for the character height without internal leading, which is what a
    // point size measures: 12 points at 96 dpi give -16.
    font.lfHeight = -MulDiv(points, ScreenDpi(), 72);
    font.lfWidth = 0;
    if (state.cf->Flags & CF_EFFECTS) {
        font.lfStrikeOut = IsDlgButtonChecked(dialog, chx1) == BST_CHECKED;
        font.lfUnderline = IsDlgButtonChecked(dialog, chx2) == BST_CHECKED;
    }
    // Zero is ANSI_CHARSET. When it is just the result of clearing the structure, the default set
    // is asked for instead.
    if (font.lfCharSet == 0 && !(state.cf->Flags & CF_INITTOLOGFONTSTRUCT))
        font.lfCharSet = DEFAULT_CHARSET;
    return font;
}

// The value is stored even when it is rejected, so callers must go by the return value. An empty
// edit, zero and negative numbers are refused.
bool SizeOfControls(HWND dialog, int* points)
{
    BOOL valid = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, cmb3, &valid, TRUE));
    *points = value;
    return valid && value > 0;
}

// Rebuilds the sample font from the controls, and brings state.color up to date on the way. While
// the size edit is empty or zero, as it can be during typing, the last sample stays.
void UpdateSample(HWND dialog, FontDialogState& state)
{
    int points = 0;
    if (!SizeOfControls(dialog, &points))
        return;
    const LRESULT color = SendDlgItemMessageA(dialog, cmb4, CB_GETCURSEL, 0, 0);
    // With no colour selected, state.color keeps the caller's own colour, which need not be in the
    // table.
    if ((state.cf->Flags & CF_EFFECTS) && color >= 0 && static_cast<size_t>(color) < std::size(kFontColors))
        state.color = kFontColors[color].color;
    const LOGFONTA font = FontOfControls(dialog, state, points);
    HFONT previous = state.sample;
    state.sample = CreateFontIndirectA(&font);
    // The new font is set before the old one is deleted, since the control goes on using the
    // handle it was given. The redraw asked for with TRUE also brings in a new colour through
    // WM_CTLCOLORSTATIC.
    SendDlgItemMessageA(dialog, stc5, WM_SETFONT, reinterpret_cast<WPARAM>(state.sample), TRUE);
    if (previous)
        DeleteObject(previous);
}

void InitFontDialog(HWND dialog, FontDialogState& state)
{
    LPCHOOSEFONTA cf = state.cf;
    const LOGFONTA& given = *cf->lpLogFont;
    const bool fromFont = (cf->Flags & CF_INITTOLOGFONTSTRUCT) != 0;
    int selectedFace = 0;
    for (size_t i = 0; i < state.faces.size(); ++i) {
        SendDlgItemMessageA(dialog, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state.faces[i].c_str()));
        // Compared without regard to case; if no face matches, the first in the list is selected.
        if (fromFont && strcasecmp(state.faces[i].c_str(), given.lfFaceName) == 0)
            selectedFace = static_cast<int>(i);
    }
    SendDlgItemMessageA(dialog, cmb1, CB_SETCURSEL, static_cast<WPARAM>(selectedFace), 0);
    for (const char* style : kFontStyles)
        SendDlgItemMessageA(dialog, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style));
    // The same bits as in kFontStyles: an italic font of weight 700 gives 1 | 2 = 3.
    const int style = fromFont ? ((given.lfItalic ? 1 : 0) | (given.lfWeight >= FW_BOLD ? 2 : 0)) : 0;
    SendDlgItemMessageA(dialog, cmb2, CB_SETCURSEL, static_cast<WPARAM>(style), 0);
    // iPointSize is in tenths of a point and is rounded: 105 gives 11. Without a size the dialog
    // starts at 10 points.
    int points = cf->iPointSize > 0 ? (cf->iPointSize + 5) / 10 : 10;
    // The height of a given font goes before iPointSize. Its sign is dropped and the conversion of
    // FontOfControls reversed: -16 at 96 dpi gives 12 points.
    if (fromFont && given.lfHeight != 0)
        points = MulDiv(given.lfHeight < 0 ? -given.lfHeight : given.lfHeight, 72, ScreenDpi());
    SetDlgItemInt(dialog, cmb3, static_cast<UINT>(points), FALSE);
    if (cf->Flags & CF_EFFECTS) {
        CheckDlgButton(dialog, chx1, fromFont && given.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, chx2, fromFont && given.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
        state.color = cf->rgbColors & 0xFFFFFF;
        int selectedColor = -1;
        for (size_t i = 0; i < std::size(kFontColors); ++i) {
            SendDlgItemMessageA(dialog, cmb4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFontColors[i].name));
            if (kFontColors[i].color == state.color)
                selectedColor = static_cast<int>(i);
        }
        // An index of -1 leaves the list without a selection for a colour outside the table, so
        // UpdateSample does not replace that colour.
        SendDlgItemMessageA(dialog, cmb4, CB_SETCURSEL, static_cast<WPARAM>(selectedColor), 0);
    } else {
        // cmb4 + 100 is the id the template gives to the "Color:" label.
        for (int id : {chx1, chx2, cmb4, cmb4 + 100})
            ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    }
    UpdateSample(dialog, state);
}

// Checks the size before it writes anything to the caller's structure, so a refused size leaves
// that structure unchanged and the dialog open. The limits themselves are allowed sizes.
void OnFontOk(HWND dialog, FontDialogState& state)
{
    LPCHOOSEFONTA cf = state.cf;
    int points = 0;
    if (!SizeOfControls(dialog, &points)) {
        MessageBoxA(dialog, "Size must be a number.", "Font", MB_OK | MB_ICONWARNING);
        return;
    }
    if ((cf->Flags & CF_LIMITSIZE) && (points < cf->nSizeMin || points > cf->nSizeMax)) {
        char text[96];
        snprintf(text, sizeof text, "Size must be between %d and %d points.", cf->nSizeMin, cf->nSizeMax);
        MessageBoxA(dialog, text, "Font", MB_OK | MB_ICONWARNING);
        return;
    }
    // Run once more so that state.color matches the controls before it is stored below.
    UpdateSample(dialog, state);
    *cf->lpLogFont = FontOfControls(dialog, state, points);
    // Back to tenths of a point: 12 points are reported as 120.
    cf->iPointSize = points * 10;
    if (cf->Flags & CF_EFFECTS)
        cf->rgbColors = state.color;
    // Derived from the font just stored. REGULAR_FONTTYPE is added below when the font is neither
    // bold nor italic.
    cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (cf->lpLogFont->lfWeight >= FW_BOLD ? BOLD_FONTTYPE : 0) |
                                      (cf->lpLogFont->lfItalic ? ITALIC_FONTTYPE : 0));
    if (cf->lpLogFont->lfWeight < FW_BOLD && !cf->lpLogFont->lfItalic)
        cf->nFontType |= REGULAR_FONTTYPE;
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK FontDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        InitFontDialog(dialog, *reinterpret_cast<FontDialogState*>(lParam));
        return TRUE;
    }
    FontDialogState* state = FontStateOf(dialog);
    if (!state)
        return FALSE;
    // Colours the sample text alone; the transparent mode lets the returned brush show behind the
    // letters. The brush belongs to the system and must not be deleted.
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, stc5)) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, state->color);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    if (message != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDOK && code == BN_CLICKED) {
        OnFontOk(dialog, *state);
    } else if (id == IDCANCEL && code == BN_CLICKED) {
        EndDialog(dialog, IDCANCEL);
    } else if (((id == cmb1 || id == cmb2 || id == cmb4) && code == CBN_SELCHANGE) ||
               ((id == chx1 || id == chx2) && code == BN_CLICKED) || (id == cmb3 && code == EN_CHANGE)) {
        UpdateSample(dialog, *state);
    } else {
        return FALSE;
    }
    return TRUE;
}

DialogTemplate FontDialogTemplate()
{
    DialogTemplate t = DialogFrame(FORMATDLGORD31, "Font", 264, 140);
    // As in the file dialog, labels come directly before the controls their mnemonics lead to, and
    // combo box heights include the dropped list.
    t.items = {
        DialogItem("Static", "&Font:", stc1, SS_LEFT, 7, 7, 98, 9),
        DialogItem("ComboBox", "", cmb1, CBS_DROPDOWNLIST | WS_TABSTOP, 7, 18, 98, 120),
        DialogItem("Static", "Font st&yle:", stc2, SS_LEFT, 112, 7, 74, 9),
        DialogItem("ComboBox", "", cmb2, CBS_DROPDOWNLIST | WS_TABSTOP, 112, 18, 74, 80),
        DialogItem("Static", "&Size:", stc3, SS_LEFT, 193, 7, 30, 9),
        DialogItem("Edit", "", cmb3, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 193, 18, 30, 12),
        DialogItem("Button", "Effects", -1, BS_GROUPBOX, 7, 40, 98, 72),
        DialogItem("Button", "Stri&keout", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 13, 52, 80, 10),
        DialogItem("Button", "&Underline", chx2, BS_AUTOCHECKBOX | WS_TABSTOP, 13, 66, 80, 10),
        DialogItem("Static", "&Color:", cmb4 + 100, SS_LEFT, 13, 81, 40, 9),
        DialogItem("ComboBox", "", cmb4, CBS_DROPDOWNLIST | WS_TABSTOP, 13, 92, 82, 100),
        DialogItem("Button", "Sample", -1, BS_GROUPBOX, 112, 40, 145, 72),
        DialogItem("Static", "AaBbYyZz", stc5, SS_CENTER | SS_CENTERIMAGE, 118, 52, 133, 54),
        DialogItem("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 153, 120, 50, 14),
        DialogItem("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 207, 120, 50, 14),
    };
    return t;
}

BOOL RunFontDialog(LPCHOOSEFONTA cf)
{
    g_lastError = 0;
    if (!cf || (cf->lStructSize != sizeof(CHOOSEFONTA) && cf->lStructSize != kChooseFontSize32)) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!cf->lpLogFont) {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
        g_lastError = CFERR_MAXLESSTHANMIN;
        return FALSE;
    }
    FontDialogState state;
    state.cf = cf;
    // Sorted before the dialog fills its list, so that list positions and positions in faces
    // agree.
    state.faces = KnownFontFaces();
    std::sort(state.faces.begin(), state.faces.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    const DialogTemplate tmpl = FontDialogTemplate();
    const INT_PTR result =
        DialogBoxIndirectParamA(nullptr, tmpl, cf->hwndOwner, FontDialogProc, reinterpret_cast<LPARAM>(&state));
    // The dialog and its sample control are gone by now, so nothing uses the font any longer. It
    // stays null if the dialog was not created.
    if (state.sample)
        DeleteObject(state.sample);
    if (result == -1)
        g_lastError = CDERR_DIALOGFAILURE;
    return result == IDOK;
}

} // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, false); }

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, true); }

DWORD CommDlgExtendedError() { return g_lastError; }

// Eight colours to a row of the dialog, as entry i belongs to the button COLOR_BASIC_FIRST + i.
// Entry 8, pure red, is the first swatch of the second row.
const COLORREF kBasicColors[48] = {
    Hex(0xFF8080), Hex(0xFFFF80), Hex(0x80FF80), Hex(0x00FF80),
    Hex(0x80FFFF), Hex(0x0080FF), Hex(0xFF80C0), Hex(0xFF80FF),
    Hex(0xFF0000), Hex(0xFFFF00), Hex(0x80FF00), Hex(0x00FF40),
    Hex(0x00FFFF), Hex(0x0080C0), Hex(0x8080C0), Hex(0xFF00FF),
    Hex(0x804040), Hex(0xFF8040), Hex(0x00FF00), Hex(0x008080),
    Hex(0x004080), Hex(0x8080FF), Hex(0x800040), Hex(0xFF0080),
    Hex(0x800000), Hex(0xFF8000), Hex(0x008000), Hex(0x008040),
    Hex(0x0000FF), Hex(0x0000A0), Hex(0x800080), Hex(0x8000FF),
    Hex(0x400000), Hex(0x804000), Hex(0x004000), Hex(0x004040),
    Hex(0x000080), Hex(0x000040), Hex(0x400040), Hex(0x400080),
    Hex(0x000000), Hex(0x808000), Hex(0x808040), Hex(0x808080),
    Hex(0x408080), Hex(0xC0C0C0), Hex(0x404040), Hex(0xFFFFFF),
};

BOOL ChooseColorA(LPCHOOSECOLORA cc) { return RunColorDialog(cc); }

BOOL ChooseFontA(LPCHOOSEFONTA cf) { return RunFontDialog(cf); }
