// The Open, Save As and folder dialogs as stateless free functions, so
// that every window asks for files and folders the same way. Each fills
// the platform's structure, runs the dialog modally on the calling thread
// and hands back paths; nothing else is shown.
//
// - A filter is the platform's list of zero-terminated pairs (description,
//   pattern) ended by an extra zero; the first pair is selected at first.
// - Single-file callers pass their own buffer (MAX_PATH bytes) and its size.
// - Cancelling gives FALSE and leaves arrays as they were.
#pragma once

#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Window/WinUserDefs.h"

// Open: one existing file (the buffer receives its full path), or with
// `multiSelect` several names the dialog does not check (the buffer holds
// the folder and the names, each zero-terminated, then an extra zero; a
// single file gives its full path).
BOOL ShowOpenFileDialog(HWND owner, LPCSTR filter, LPSTR path, DWORD pathSize, BOOL multiSelect);
// Several files: their full paths are appended to the array.
BOOL ShowOpenFilesDialog(HWND owner, LPCSTR filter, CStringArray& paths);
// Save As in an existing folder. A new name without an extension gets the
// selected pattern without its first character appended ("*.bmp" gives
// ".bmp") when that fits in the buffer; a name with an extension and an
// existing file's path are returned unchanged.
BOOL ShowSaveFileDialog(HWND owner, LPCSTR filter, LPSTR path, DWORD pathSize);
// A file-system folder below the top of the computer; `path` holds at
// least MAX_PATH bytes.
BOOL BrowseForFolder(HWND owner, LPCSTR title, LPSTR path);
// As BrowseForFolder; with `includeFiles` files are listed and may be chosen.
BOOL BrowseForPath(HWND owner, LPCSTR title, LPSTR path, BOOL includeFiles);
// Files from the initial folder, one with `single`, otherwise several; the
// full paths are appended to the array.
BOOL BrowseForFiles(const CString& filter, const CString& initialFolder, BOOL single, CStringArray& paths);
