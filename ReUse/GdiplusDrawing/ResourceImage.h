// Pictures from the program's own resources as GDI+ images (the skin
// images): PNG and other picture resources by type name, and bitmap
// resources (RT_BITMAP). The image handed back belongs to the caller.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Resource/WinResource.h"

// Clears *result, then stores a new image of the resource with the id (low
// 16 bits) and type ("png" finds type "PNG": type names ignore case).
// FALSE with a null result when there is no such resource or it cannot be
// loaded.
BOOL LoadResourceImage(UINT id, LPCSTR type, Gdiplus::Image** result);
// The same, but *result is left alone on failure; a resource that cannot
// be locked gives TRUE without a result.
BOOL LoadResourceImageStream(UINT id, LPCSTR type, Gdiplus::Image** result);
