// The common dialogs: Open and Save As, the colour dialog and the font
// dialog, with the structures, flags and error codes of the Windows API.
// Each is a modal dialog drawn by the window system from a template built
// in code, with the platform's usual control ids, so tests answer them
// through the dialog driver by template id.
//
// - File dialogs list the current folder: ".." (outside a root), then the
//   folders as "[name]", then the files matching the selected filter's
//   ';'-separated patterns, each group sorted without regard to case. A
//   host folder ("/...") joins names with '/', a drive path ("C:\...")
//   with '\'. Selecting files in the list puts their names into the name
//   edit (in double quotes when there are several); OK reads the edit: a
//   folder or ".." opens it, a pattern filters the listing, names choose.
// - Results, flags and the extended error follow the platform: a buffer
//   too small ends the dialog with FALSE, FNERR_BUFFERTOOSMALL and the size
//   needed in the buffer's first two bytes; Cancel gives FALSE and error 0.
#pragma once

#include "Platform/Kernel/WinFont.h"
#include "Platform/Resource/ResourceTemplates.h"
#include "Platform/Window/WinUserDefs.h"

#include <string>
#include <vector>

// Template ids of the dialogs.
#define FILEOPENORD 1536
#define COLORDLGORD 10
#define FORMATDLGORD31 1543

// Control ids of the file dialogs.
#define lst1 0x0460
#define cmb1 0x0470
#define edt1 0x0480
#define edt2 0x0481 // the current folder (read only)
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442

// Control ids of the font dialog: face, style ("Regular", "Italic",
// "Bold", "Bold Italic"), size (an edit), colour; strikeout, underline.
#define cmb2 0x0471
#define cmb3 0x0472
#define cmb4 0x0473
#define chx1 0x0410
#define chx2 0x0411
#define stc5 0x0444 // the sample

// Control ids of the colour dialog.
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_CURRENT 709
#define COLOR_ADD 712
#define COLOR_MIX 719
#define COLOR_BASIC_FIRST 800 // 48 basic swatches, 800..847
#define COLOR_CUSTOM_FIRST 860 // 16 custom swatches, 860..875

// Extended errors (CommDlgExtendedError).
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_DIALOGFAILURE 0xFFFF
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003
#define CFERR_NOFONTS 0x2001
#define CFERR_MAXLESSTHANMIN 0x2002

// ------------------------------------------------------------ file dialogs

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLEINCLUDENOTIFY 0x00400000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000
#define OFN_FORCESHOWHIDDEN 0x10000000

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter; // pairs of description and pattern, ended by an extra zero
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex; // 1-based; 0 takes the first pair
    LPSTR lpstrFile;    // in: a proposed name or path; out: the result
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook; // not called
    LPCSTR lpTemplateName;  // not used
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEA, *LPOPENFILENAMEA, OPENFILENAME, *LPOPENFILENAME;

// Sizes accepted in lStructSize: this structure's, and the 32-bit
// platform's 76 (without the reserved fields) and 88.
#define OPENFILENAME_SIZE_VERSION_400A 76
#define OPENFILENAME_SIZE_WIN32 88

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA
// The error of the last common dialog of the calling thread; 0 after
// success or a cancel.
DWORD CommDlgExtendedError();

// ------------------------------------------------------------ colour dialog

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;     // in with CC_RGBINIT; out: the chosen colour
    COLORREF* lpCustColors; // 16 entries, kept by the caller, updated by "Add"
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook; // not called
    LPCSTR lpTemplateName; // not used
} CHOOSECOLORA, *LPCHOOSECOLORA, CHOOSECOLOR, *LPCHOOSECOLOR;

// The 48 basic colours, in swatch order (6 rows of 8).
extern const COLORREF kBasicColors[48];

// Without CC_FULLOPEN the R/G/B edits show after "Define Custom Colors
// >>"; CC_PREVENTFULLOPEN disables that button.
BOOL ChooseColorA(LPCHOOSECOLORA cc);
#define ChooseColor ChooseColorA

// ------------------------------------------------------------- font dialog

#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004
#define CF_ENABLEHOOK 0x00000008
#define CF_ENABLETEMPLATE 0x00000010
#define CF_ENABLETEMPLATEHANDLE 0x00000020
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_USESTYLE 0x00000080
#define CF_EFFECTS 0x00000100
#define CF_APPLY 0x00000200
#define CF_ANSIONLY 0x00000400
#define CF_SCRIPTSONLY CF_ANSIONLY
#define CF_NOVECTORFONTS 0x00000800
#define CF_NOSIMULATIONS 0x00001000
#define CF_LIMITSIZE 0x00002000
#define CF_FIXEDPITCHONLY 0x00004000
#define CF_WYSIWYG 0x00008000
#define CF_FORCEFONTEXIST 0x00010000
#define CF_SCALABLEONLY 0x00020000
#define CF_TTONLY 0x00040000
#define CF_NOFACESEL 0x00080000
#define CF_NOSTYLESEL 0x00100000
#define CF_NOSIZESEL 0x00200000

#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200
#define REGULAR_FONTTYPE 0x0400
#define SCREEN_FONTTYPE 0x2000

typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSEFONTA {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LPLOGFONTA lpLogFont; // in with CF_INITTOLOGFONTSTRUCT; out: the chosen font
    INT iPointSize;       // out: tenths of a point
    DWORD Flags;
    COLORREF rgbColors; // in and out with CF_EFFECTS
    LPARAM lCustData;
    LPCFHOOKPROC lpfnHook; // not called
    LPCSTR lpTemplateName; // not used
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    WORD ___MISSING_ALIGNMENT__;
    INT nSizeMin; // with CF_LIMITSIZE
    INT nSizeMax;
} CHOOSEFONTA, *LPCHOOSEFONTA, CHOOSEFONT, *LPCHOOSEFONT;

// Faces are the known faces of the font map; the size edit takes whole
// points (CF_LIMITSIZE bounds it; a size out of bounds keeps the dialog
// open with a message box).
BOOL ChooseFontA(LPCHOOSEFONTA cf);
#define ChooseFont ChooseFontA

// ------------------------------------- folder listing shared with the shell

namespace commdlg {

enum class EntryKind { Up, Folder, File };

struct FolderEntry {
    EntryKind kind;
    std::string name;
};

// Host folders ("/...") join with '/', drive and relative paths with '\'.
char SeparatorOf(const std::string& folder);
std::string JoinPath(const std::string& folder, const std::string& name);
// A folder without its trailing separator; roots keep theirs ("C:\", "/").
std::string NormalFolder(std::string folder);
// The folder holding a path; a root is its own parent.
std::string ParentOf(const std::string& path);
bool IsRoot(const std::string& folder);
bool IsSeparator(char c);
// Starts with a separator or a drive letter.
bool IsAbsolute(const std::string& path);
// Where the last component of a path starts.
size_t NameOffset(const std::string& path);
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
// ".." outside a root, then the folders, then (with files) the files
// matching any of the patterns, each group sorted without regard to case.
std::vector<FolderEntry> ListFolderEntries(const std::string& folder, bool files,
                                           const std::vector<std::string>& patterns);
// The list box text of an entry: folders and ".." in brackets.
std::string EntryText(const FolderEntry& entry);

// Template building blocks: a visible child control, and a modal frame in
// 8-point "MS Shell Dlg" (sizes in dialog units).
DialogItemTemplate DialogItem(const char* cls, const char* text, int id, DWORD style, short x, short y, short cx,
                              short cy);
DialogTemplate DialogFrame(WORD id, const char* caption, short cx, short cy);

} // namespace commdlg
