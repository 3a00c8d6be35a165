// The shell's folder browser and its item-id lists, with the names of the
// Windows API.
//
// - An item-id list here holds one path: a single item (its size, the
//   zero-terminated path text) followed by the two-byte zero that ends a
//   list. Lists are allocated with CoTaskMemAlloc and freed with ILFree,
//   CoTaskMemFree or the shell allocator's Free.
// - CSIDL_DRIVES (the top of the computer) is the top of the file system.
// - SHBrowseForFolderA shows a modal dialog (template 1538): the title, a
//   list of the current folder (".." below the browsing root, then the
//   folders as "[name]" and, with BIF_BROWSEINCLUDEFILES, the files, each
//   group sorted without regard to case) and an edit with the chosen path.
//   Selecting an item puts its path into the edit, a double click opens a
//   folder, and OK chooses the path in the edit when it exists (a folder;
//   a file only with BIF_BROWSEINCLUDEFILES), otherwise a message box says
//   so and the dialog stays.
#pragma once

#include "Platform/Window/WinUserDefs.h"

#define SHBROWSEFOLDERORD 1538
// Controls of the folder browser.
#define IDC_BROWSE_TITLE 0x3742
#define IDC_BROWSE_LIST 0x3744
#define IDC_BROWSE_PATH 0x3745

typedef struct _SHITEMID {
    USHORT cb; // size of the item including cb
    BYTE abID[1];
} SHITEMID;

typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_DRIVES 0x0011

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_BROWSEINCLUDEFILES 0x00004000

typedef int(CALLBACK* BFFCALLBACK)(HWND, UINT, LPARAM, LPARAM);

typedef struct _browseinfoA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot; // null: the top of the file system
    LPSTR pszDisplayName;   // MAX_PATH bytes: the chosen item's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn; // not called
    LPARAM lParam;
    int iImage;
} BROWSEINFOA, *PBROWSEINFOA, *LPBROWSEINFOA, BROWSEINFO, *LPBROWSEINFO;

// The shell allocator: one shared object; Release does not free it.
struct IMalloc {
    virtual ~IMalloc() = default;
    virtual void* Alloc(SIZE_T size);
    virtual void* Realloc(void* block, SIZE_T size);
    virtual void Free(void* block);
    virtual ULONG AddRef();
    virtual ULONG Release();
};
typedef IMalloc* LPMALLOC;

void* CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(void* block);
HRESULT SHGetMalloc(LPMALLOC* allocator);

// A new list holding the path; null for a null path.
LPITEMIDLIST ILCreateFromPathA(LPCSTR path);
void ILFree(LPITEMIDLIST list);
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* list);
// Copies the list's path (at most MAX_PATH bytes with the zero); FALSE for
// a null or empty list.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);
#define SHGetPathFromIDList SHGetPathFromIDListA
// The chosen item's list (free it), or null when cancelled.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info);
#define SHBrowseForFolder SHBrowseForFolderA
