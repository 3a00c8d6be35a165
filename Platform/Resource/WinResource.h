// Resource modules: files of our resource format loaded as data-only
// libraries, and the program's own built-in resources. The functions keep
// the platform's names and semantics. A null module in a lookup searches
// the current resource module (AfxSetResourceHandle) first, then the
// built-in resources, so a language module overrides the program's texts,
// dialogs and menus and whatever it lacks comes from the program.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinTypes.h"
#include "Platform/Resource/ResourceTemplates.h"

#include <cstddef>

DECLARE_HANDLE(HRSRC);

#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#endif

#ifndef RT_CURSOR
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#endif

#ifndef LOAD_WITH_ALTERED_SEARCH_PATH
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#endif

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif
#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif
#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6L
#endif
#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif

// Loads a resource file as a module (its data only; nothing in it runs).
// Loading the same file again gives the same handle and counts one more
// reference. Null with ERROR_FILE_NOT_FOUND for a missing file and
// ERROR_BAD_EXE_FORMAT for any other file, a damaged resource file too.
HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryA(LPCSTR path);
// Drops one reference; the module and everything found in it go with the
// last one. The program module cannot be freed.
BOOL FreeLibrary(HMODULE module);
// Null name: the program module. Otherwise a loaded module by file name or
// path (case-insensitive), null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleA(LPCSTR name);

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// The entry of that language when the module has one, else any language.
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
// The bytes of a found resource stay where they are while the module is
// loaded: LoadResource hands out their address, LockResource returns it.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// Copies the string into buffer (bufferMax bytes with the terminator),
// cut short to fit without splitting a character; returns the bytes
// copied, 0 when there is no such string (buffer then empty).
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);

void AfxSetResourceHandle(HINSTANCE module);
// The current resource module; the program module until one is set.
HINSTANCE AfxGetResourceHandle();

// Adds resources to the program's built-in ones (the bytes of a resource
// file, as the resource compiler embeds them in an executable). Entries
// registered later win over earlier ones of the same type and name. FALSE
// for a damaged file, which adds nothing.
BOOL RegisterBuiltInResources(const unsigned char* bytes, size_t size);

namespace res {
// The reason the last resource file in this thread was refused (empty when
// the last load succeeded).
const CString& LastLoadError();
} // namespace res
