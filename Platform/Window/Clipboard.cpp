// The clipboard: one per process, in memory. It holds one handle per
// format and owns it; CF_DIB and CF_BITMAP stand in for each other when
// only one of them was given. While the windows are presented on a
// display, text shares the display's clipboard both ways.
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/Presentation.h"
#include "Platform/Kernel/KernelHandle.h"
#include "Platform/Kernel/WinStream.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#define ERROR_CLIPBOARD_NOT_OPEN 1418L

namespace {

constexpr UINT kFirstRegisteredFormat = 0xC000;
constexpr UINT kFirstPrivateFormat = 0x0200;  // CF_PRIVATEFIRST: the owner frees them
constexpr UINT kFirstGdiObjectFormat = 0x0300; // CF_GDIOBJFIRST .. LAST: deleted as GDI objects
constexpr UINT kLastGdiObjectFormat = 0x03FF;

struct Entry {
    UINT format;
    HANDLE data; // null: the owner renders it on request
};

bool IsGlobalBlock(UINT format)
{
    return format != CF_BITMAP && (format < kFirstPrivateFormat || format >= kFirstRegisteredFormat);
}

struct ClipboardState {
    // At exit the blocks go back; GDI objects stay with the GDI, which may
    // be gone already.
    ~ClipboardState()
    {
        for (const Entry& e : entries)
            if (e.data && IsGlobalBlock(e.format))
                GlobalFree(e.data);
    }

    std::recursive_mutex lock;
    bool open = false;
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    UINT rendering = 0; // the format the owner is asked to render
    std::vector<Entry> entries;
    std::vector<std::string> registered;
    DWORD sequence = 1;
    std::string onDisplay; // the text last shared with the display's clipboard, lines ending in LF
    bool unshared = false;  // our text came from a thread that could not share it yet
};

ClipboardState& Board()
{
    static ClipboardState board;
    return board;
}

bool OpenedHere(const ClipboardState& b) { return b.open && b.openThread == GetCurrentThreadId(); }

void Release(const Entry& e)
{
    if (!e.data)
        return;
    if (e.format == CF_BITMAP || (e.format >= kFirstGdiObjectFormat && e.format <= kLastGdiObjectFormat))
        DeleteObject(e.data);
    else if (IsGlobalBlock(e.format))
        GlobalFree(e.data);
}

Entry* FindEntry(ClipboardState& b, UINT format)
{
    for (Entry& e : b.entries)
        if (e.format == format)
            return &e;
    return nullptr;
}

// A packed device-independent bitmap (32 bits per pixel, bottom-up) of a
// bitmap, in a global block.
HGLOBAL DibFromBitmap(HBITMAP bitmap)
{
    BITMAP info{};
    if (GetObjectA(bitmap, sizeof info, &info) != sizeof info || info.bmWidth <= 0 || info.bmHeight <= 0)
        return nullptr;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = info.bmWidth;
    header.bmiHeader.biHeight = info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    const size_t pixels = static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight) * 4;
    header.bmiHeader.biSizeImage = static_cast<DWORD>(pixels);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + pixels);
    if (!block)
        return nullptr;
    BYTE* bytes = static_cast<BYTE*>(GlobalLock(block));
    std::memcpy(bytes, &header.bmiHeader, sizeof(BITMAPINFOHEADER));
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), bytes + sizeof(BITMAPINFOHEADER),
                                &header, DIB_RGB_COLORS);
    DeleteDC(dc);
    GlobalUnlock(block);
    if (lines != info.bmHeight) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

// A bitmap made from a packed device-independent bitmap.
HBITMAP BitmapFromDib(HGLOBAL block)
{
    const SIZE_T size = GlobalSize(block);
    if (size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
    BITMAPINFOHEADER header{};
    std::memcpy(&header, bytes, sizeof header);
    HBITMAP bitmap = nullptr;
    size_t colours = 0;
    if (header.biBitCount <= 8)
        colours = header.biClrUsed ? header.biClrUsed : (1u << header.biBitCount);
    const size_t offset = header.biSize + colours * sizeof(RGBQUAD);
    const size_t stride = ((static_cast<size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    const size_t height = static_cast<size_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    if (header.biSize >= sizeof header && header.biWidth > 0 && offset + stride * height <= size) {
        HDC screen = GetDC(nullptr);
        bitmap = CreateDIBitmap(screen, &header, CBM_INIT, bytes + offset, reinterpret_cast<const BITMAPINFO*>(bytes),
                                DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
    }
    GlobalUnlock(block);
    return bitmap;
}

// The formats on offer, with the one that can be made from another.
std::vector<UINT> Offered(ClipboardState& b)
{
    std::vector<UINT> formats;
    for (const Entry& e : b.entries)
        formats.push_back(e.format);
    const bool dib = FindEntry(b, CF_DIB) != nullptr, bitmap = FindEntry(b, CF_BITMAP) != nullptr;
    if (dib && !bitmap)
        formats.push_back(CF_BITMAP);
    if (bitmap && !dib)
        formats.push_back(CF_DIB);
    return formats;
}

// The data of an entry, asking the owner to render it first when it was
// promised (without the lock, so that the owner may run on another thread).
HANDLE Rendered(ClipboardState& b, std::unique_lock<std::recursive_mutex>& guard, Entry* e, UINT format)
{
    if (e->data || !IsWindow(b.owner))
        return e->data;
    const HWND owner = b.owner;
    b.rendering = format;
    guard.unlock();
    SendMessageA(owner, WM_RENDERFORMAT, format, 0);
    guard.lock();
    b.rendering = 0;
    e = FindEntry(b, format);
    return e ? e->data : nullptr;
}

// ------------------------------------------------- the display's clipboard

// The text of a CF_TEXT block, up to its terminator or its end.
std::string TextOfBlock(HANDLE block)
{
    std::string text;
    if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
        text.assign(bytes, strnlen(bytes, GlobalSize(block)));
        GlobalUnlock(block);
    }
    return text;
}

// Lines end in CR LF here and in LF on the display.
std::string ToDisplayLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

std::string FromDisplayLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// Text given to the clipboard goes to the display's too.
void ShareWithDisplay(ClipboardState& b, HANDLE block)
{
    if (!IsPresenting())
        return;
    std::string text = ToDisplayLines(TextOfBlock(block));
    b.unshared = !SetDisplayClipboardText(text);
    if (!b.unshared)
        b.onDisplay = std::move(text);
}

// Text that another program put on the display's clipboard since we last
// shared ours replaces our text; our text set where it could not be shared
// is shared now instead.
void TakeFromDisplay(ClipboardState& b)
{
    if (!IsPresenting())
        return;
    if (b.unshared) {
        if (Entry* e = FindEntry(b, CF_TEXT); e && e->data)
            ShareWithDisplay(b, e->data);
        return;
    }
    std::string text;
    if (!GetDisplayClipboardText(&text) || text == b.onDisplay)
        return;
    const std::string ours = FromDisplayLines(text);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, ours.size() + 1);
    if (!block)
        return;
    std::memcpy(GlobalLock(block), ours.c_str(), ours.size() + 1);
    GlobalUnlock(block);
    if (Entry* e = FindEntry(b, CF_TEXT)) {
        Release(*e);
        e->data = block;
    } else {
        b.entries.push_back(Entry{CF_TEXT, block});
    }
    b.onDisplay = std::move(text);
    ++b.sequence;
}

} // namespace

BOOL OpenClipboard(HWND newOwner)
{
    ClipboardState& b = Board();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    if (b.open && b.openThread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    b.open = true;
    b.openThread = GetCurrentThreadId();
    b.openWindow = newOwner;
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& b = Board();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    if (!OpenedHere(b)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    b.open = false;
    b.openThread = 0;
    b.openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& b = Board();
    std::unique_lock<std::recursive_mutex> guard(b.lock);
    if (!OpenedHere(b)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    const HWND previousOwner = b.owner;
    if (previousOwner && IsWindow(previousOwner)) {
        guard.unlock();
        SendMessageA(previousOwner, WM_DESTROYCLIPBOARD, 0, 0);
        guard.lock();
    }
    for (const Entry& e : b.entries)
        Release(e);
    b.entries.clear();
    b.owner = b.openWindow;
    ++b.sequence;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState& b = Board();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    const bool rendering = b.rendering == format && format != 0;
    if (!OpenedHere(b) && !rendering) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format == 0 || (!data && !b.owner)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (Entry* e = FindEntry(b, format)) {
        if (e->data != data)
            Release(*e);
        e->data = data;
    } else {
        b.entries.push_back(Entry{format, data});
    }
    ++b.sequence;
    if (format == CF_TEXT && data)
        ShareWithDisplay(b, data);
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    ClipboardState& b = Board();
    std::unique_lock<std::recursive_mutex> guard(b.lock);
    if (!OpenedHere(b)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format == CF_TEXT)
        TakeFromDisplay(b);
    if (Entry* e = FindEntry(b, format))
        return Rendered(b, guard, e, format);
    // Made from the other picture format, and kept with the rest.
    HANDLE made = nullptr;
    if (format == CF_DIB) {
        if (Entry* e = FindEntry(b, CF_BITMAP))
            if (HANDLE bitmap = Rendered(b, guard, e, CF_BITMAP))
                made = DibFromBitmap(static_cast<HBITMAP>(bitmap));
    } else if (format == CF_BITMAP) {
        if (Entry* e = FindEntry(b, CF_DIB))
            if (HANDLE dib = Rendered(b, guard, e, CF_DIB))
                made = BitmapFromDib(dib);
    }
    if (made)
        b.entries.push_back(Entry{format, made});
    return made;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    ClipboardState& b = Board();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    if (format == CF_TEXT)
        TakeFromDisplay(b);
    const std::vector<UINT> formats = Offered(b);
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

int CountClipboardFormats()
{
    ClipboardState& b = Board();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    return static_cast<int>(Offered(b).size());
}

UINT EnumClipboardFormats(UINT format)
{
    ClipboardState& b = Board();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    if (!OpenedHere(b)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    SetLastError(0);
    const std::vector<UINT> formats = Offered(b);
    if (format == 0)
        return formats.empty() ? 0 : formats.front();
    auto it = std::find(formats.begin(), formats.end(), format);
    if (it == formats.end() || ++it == formats.end())
        return 0;
    return *it;
}

UINT RegisterClipboardFormatA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ClipboardState& b = Board();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    for (size_t i = 0; i < b.registered.size(); ++i)
        if (strcasecmp(b.registered[i].c_str(), name) == 0)
            return kFirstRegisteredFormat + static_cast<UINT>(i);
    if (b.registered.size() >= 0x3FFF)
        return 0;
    b.registered.emplace_back(name);
    return kFirstRegisteredFormat + static_cast<UINT>(b.registered.size() - 1);
}

int GetClipboardFormatNameA(UINT format, LPSTR name, int maxCount)
{
    if (!name || maxCount <= 0)
        return 0;
    ClipboardState& b = Board();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= b.registered.size()) {
        name[0] = '\0';
        return 0;
    }
    const std::string& text = b.registered[format - kFirstRegisteredFormat];
    const size_t count = std::min(text.size(), static_cast<size_t>(maxCount) - 1);
    std::memcpy(name, text.data(), count);
    name[count] = '\0';
    return static_cast<int>(count);
}

HWND GetClipboardOwner()
{
    ClipboardState& b = Board();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    return IsWindow(b.owner) ? b.owner : nullptr;
}

HWND GetOpenClipboardWindow()
{
    ClipboardState& b = Board();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    return b.open ? b.openWindow : nullptr;
}

DWORD GetClipboardSequenceNumber()
{
    ClipboardState& b = Board();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    return b.sequence;
}
