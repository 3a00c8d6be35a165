#include "ReUse/GdiplusDrawing/ResourceImage.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Window/ResourceLoaders.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

using namespace Gdiplus;

namespace {

// A copy of a bitmap resource of the program module, or null.
Image* BitmapResource(HMODULE program, UINT id)
{
    HBITMAP handle = LoadBitmapA(program, MAKEINTRESOURCE(id));
    if (!handle)
        return nullptr;
    Bitmap* loaded = Bitmap::FromHBITMAP(handle, nullptr);
    Image* copy = nullptr;
    if (loaded && loaded->GetLastStatus() == Ok)
        copy = loaded->Clone(RectF(0, 0, static_cast<REAL>(loaded->GetWidth()), static_cast<REAL>(loaded->GetHeight())),
                             PixelFormatDontCare);
    delete loaded;
    DeleteObject(handle);
    return copy;
}

// Loads the resource of the program module into *result; clearFirst is
// LoadResourceImage's form, which starts from a null result.
BOOL Load(UINT id, LPCSTR type, Image** result, bool clearFirst)
{
    if (!result)
        return FALSE;
    if (clearFirst)
        *result = nullptr;
    HMODULE program = GetModuleHandleA(nullptr);
    LPCSTR name = MAKEINTRESOURCE(id & 0xFFFF);
    HRSRC resource = FindResourceA(program, name, type);
    if (!resource)
        return FALSE;
    if (IS_INTRESOURCE(type) && type == RT_BITMAP) {
        Image* copy = BitmapResource(program, id & 0xFFFF);
        if (!copy)
            return FALSE;
        *result = copy;
        return TRUE;
    }
    DWORD size = SizeofResource(program, resource);
    HGLOBAL data = LoadResource(program, resource);
    if (!data)
        return FALSE;
    const void* bytes = LockResource(data);
    if (!bytes)
        return !clearFirst; // the stream form reports success without an image
    Image* image = LoadImageFromMemory(bytes, size);
    if (!image)
        return FALSE;
    *result = image;
    return TRUE;
}

} // namespace

BOOL LoadResourceImage(UINT id, LPCSTR type, Image** result) { return Load(id, type, result, true); }

BOOL LoadResourceImageStream(UINT id, LPCSTR type, Image** result) { return Load(id, type, result, false); }
