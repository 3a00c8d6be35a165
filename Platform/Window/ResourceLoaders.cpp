/*
 * Turns bitmap, icon and cursor data from module resources or files into handles. LoadImageA is
 * the main entry: it fills in default sizes, then branches on LR_LOADFROMFILE and on the image
 * type. Bitmaps are decoded into an ImageData and copied to a 32-bit DIB section. For icons and
 * cursors the directory is parsed, one entry is chosen by size and depth, and its bits go to
 * CreateIconFromResourceEx. A module's image is then found by resource id, a file's by its offset
 * in the bytes read.
 */
#include "Platform/Window/ResourceLoaders.h"

#include "Platform/Gdi/DibSection.h"
#include "Platform/GdiPlus/Codecs.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Resource/ResourceModules.h"
#include "Platform/Window/Cursors.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using Gdiplus::Internal::ImageData;

constexpr int kSystemIconSize = 32;

// The bytes of a found resource, or nullopt.
std::optional<std::pair<const BYTE*, DWORD>> ResourceBytes(HINSTANCE instance, LPCSTR name, LPCSTR type)
{
    HRSRC found = FindResourceA(instance, name, type);
    if (!found)
        return std::nullopt;
    // Callers read through this pointer and do not free it. The size travels with it because
    // ReadDirectory checks the entry table against it.
    auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    if (!data)
        return std::nullopt;
    return std::make_pair(data, SizeofResource(instance, found));
}

// A 32-bit top-down DIB section holding the decoded picture.
HBITMAP SectionOf(const ImageData& image)
{
    const BITMAPINFO info = TopDownDibInfo32(static_cast<LONG>(image.width), static_cast<LONG>(image.height));
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    // At 32 bits a DIB row needs no padding, so row y starts exactly y * width pixels in. The
    // size_t cast keeps that product from wrapping in 32 bits.
    for (UINT y = 0; y < image.height; ++y)
        Gdiplus::Internal::RowToArgb(image.format, image.Row(y), 0, image.width, image.palette,
                                     static_cast<Gdiplus::ARGB*>(bits) + static_cast<size_t>(y) * image.width);
    return bitmap;
}

// Takes a bitmap as a resource stores it, starting at the info header with no file header in
// front, which is why it uses DecodeDib where BitmapFromFile uses DecodeBmp.
HBITMAP BitmapFromDib(const BYTE* dib, size_t size)
{
    ImageData image;
    if (!dib || Gdiplus::Internal::DecodeDib(dib, size, 0, false, image) != Gdiplus::Ok) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return SectionOf(image);
}

HBITMAP BitmapFromFile(LPCSTR path)
{
    res::Bytes file;
    DWORD error = 0;
    if (!res::ReadProgramFile(path, file, error)) {
        // A file that cannot be read passes on the reader's own error; one that is read but cannot
        // be decoded reports ERROR_INVALID_DATA.
        SetLastError(error);
        return nullptr;
    }
    ImageData image;
    if (Gdiplus::Internal::DecodeBmp(file.data(), file.size(), image) != Gdiplus::Ok) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return SectionOf(image);
}

// One image of an icon or cursor directory (file or group resource; both
// have a 6-byte header and 16-byte entries: width, height, colours,
// reserved, planes or hotspot x, bit count or hotspot y, size, then the
// file offset or, in a group, the image's resource id).
struct DirectoryEntry {
    int width = 0, height = 0, bitCount = 0;
    // Kept as the raw four bytes, x then y, because IconFromBytes puts them unchanged in front of
    // a cursor's image.
    BYTE hotspot[4] = {};
    DWORD size = 0;
    // An offset into the file for IconFromBytes, a resource id for LoadIconFromModule.
    DWORD locator = 0;
};

// Little-endian reads put together byte by byte, so the pointer needs no alignment: the bytes 20
// 01 in hex give 0x0120. The caller must have checked that the bytes exist.
uint32_t U16(const BYTE* p) { return p[0] | p[1] << 8; }
uint32_t U32(const BYTE* p) { return U16(p) | U16(p + 2) << 16; }

// Returns an empty list when the header or the table length does not fit; Choose then returns null
// and the callers report the failure.
std::vector<DirectoryEntry> ReadDirectory(const BYTE* data, size_t size, bool cursor)
{
    std::vector<DirectoryEntry> entries;
    // The type word is 1 for icons and 2 for cursors. Refusing a mismatch is what lets
    // IconFromBytes notice an icon file that was opened as a cursor.
    if (!data || size < 6 || U16(data) != 0 || U16(data + 2) != (cursor ? 2u : 1u))
        return entries;
    size_t count = U16(data + 4);
    // The whole table has to be present before an entry is read: three entries need 6 + 48 = 54
    // bytes.
    if (size < 6 + 16 * count)
        return entries;
    for (size_t i = 0; i < count; ++i) {
        const BYTE* e = data + 6 + 16 * i;
        DirectoryEntry entry;
        // A size byte cannot hold 256, so 0 stands for it.
        entry.width = e[0] ? e[0] : 256;
        entry.height = e[1] ? e[1] : 256;
        // In a cursor entry these bytes hold the hotspot's y, not a depth. With 0 for all cursors,
        // Choose keeps the earlier of two equally close ones.
        entry.bitCount = cursor ? 0 : static_cast<int>(U16(e + 6));
        std::memcpy(entry.hotspot, e + 4, 4);
        entry.size = U32(e + 8);
        entry.locator = U32(e + 12);
        entries.push_back(entry);
    }
    return entries;
}

// The image closest in size to cx x cy, the deepest colours among equals;
// with no size wanted, the first.
const DirectoryEntry* Choose(const std::vector<DirectoryEntry>& entries, int cx, int cy)
{
    if (entries.empty())
        return nullptr;
    if (cx <= 0 && cy <= 0)
        return &entries.front();
    const DirectoryEntry* best = nullptr;
    long bestDistance = 0;
    for (const DirectoryEntry& entry : entries) {
        // When one dimension is not given, the other stands in for it, so the wanted image is
        // square. For 40 x 40, entries of 32 and 48 are both 16 away; the deeper one wins, and at
        // equal depth the earlier one stays.
        long distance = std::labs(entry.width - (cx > 0 ? cx : cy)) + std::labs(entry.height - (cy > 0 ? cy : cx));
        if (!best || distance < bestDistance || (distance == bestDistance && entry.bitCount > best->bitCount)) {
            best = &entry;
            bestDistance = distance;
        }
    }
    return best;
}

// Fills in just the dimensions left at 0, and only with LR_DEFAULTSIZE. Without the flag two zeros
// pass through, and Choose takes the first image.
void WantedSize(UINT flags, int& cx, int& cy)
{
    if ((flags & LR_DEFAULTSIZE) && cx == 0)
        cx = kSystemIconSize;
    if ((flags & LR_DEFAULTSIZE) && cy == 0)
        cy = kSystemIconSize;
}

// The first frame of an animated cursor file (RIFF "ACON": an "anih" header
// whose flags mark its frames as icon or cursor images, and a "LIST" "fram"
// of "icon" chunks, each a whole icon or cursor file). Every chunk is read
// within the one that holds it; false when there is no such frame.
bool FirstAnimatedFrame(const res::Bytes& file, res::Bytes& frame)
{
    constexpr uint32_t kIconFrames = 1;
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "ACON", 4) != 0)
        return false;
    // The RIFF size counts from byte 8. Capping it at the bytes present means a claim of 1000 in a
    // 500-byte file ends the walk at 500.
    const size_t riffEnd = 8 + std::min<size_t>(U32(file.data() + 4), file.size() - 8);
    bool iconFrames = false;
    for (size_t pos = 12; pos + 8 <= riffEnd;) {
        const BYTE* chunk = file.data() + pos;
        const size_t size = U32(chunk + 4);
        // Compared by subtraction so that a huge size cannot overflow a sum; the loop condition
        // has already ensured that the 8 header bytes fit.
        if (size > riffEnd - pos - 8)
            return false;
        const BYTE* body = chunk + 8;
        // The flags lie at byte 32 of the body, hence the minimum of 36. This chunk must come
        // before the frame list, because the list is refused while iconFrames is still false.
        if (std::memcmp(chunk, "anih", 4) == 0 && size >= 36)
            iconFrames = (U32(body + 32) & kIconFrames) != 0;
        if (std::memcmp(chunk, "LIST", 4) == 0 && size >= 4 && std::memcmp(body, "fram", 4) == 0) {
            if (!iconFrames)
                return false;
            // Starts at 4 to pass over the "fram" tag at the head of the list.
            for (size_t at = 4; at + 8 <= size;) {
                const size_t frameSize = U32(body + at + 4);
                if (frameSize > size - at - 8)
                    return false;
                if (std::memcmp(body + at, "icon", 4) == 0) {
                    frame.assign(body + at + 8, body + at + 8 + frameSize);
                    return true;
                }
                // Chunks are padded to an even length: a 5-byte frame moves on by 8 + 5 + 1 = 14.
                at += 8 + frameSize + (frameSize & 1);
            }
            return false;
        }
        pos += 8 + size + (size & 1);
    }
    return false;
}

HICON IconFromBytes(const res::Bytes& file, bool cursor, int cx, int cy)
{
    std::vector<DirectoryEntry> entries = ReadDirectory(file.data(), file.size(), cursor);
    // An icon file read as a cursor: its hotspot is the image's centre.
    const bool iconAsCursor = cursor && entries.empty();
    if (iconAsCursor)
        entries = ReadDirectory(file.data(), file.size(), false);
    const DirectoryEntry* entry = Choose(entries, cx, cy);
    // The offset is tested first, so the subtraction in the size test cannot go below zero.
    if (!entry || entry->locator > file.size() || entry->size > file.size() - entry->locator) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    res::Bytes bits;
    if (iconAsCursor) {
        const int x = entry->width / 2;
        const int y = entry->height / 2;
        // The hotspot is written as two little-endian 16-bit numbers: a 32 x 32 icon gives 16, 0,
        // 16, 0.
        bits = {static_cast<BYTE>(x), static_cast<BYTE>(x >> 8), static_cast<BYTE>(y), static_cast<BYTE>(y >> 8)};
    } else if (cursor) {
        bits.assign(entry->hotspot, entry->hotspot + 4);
    }
    // A cursor image is expected to begin with its hotspot, which is already in bits at this
    // point; for an icon bits is still empty and the image goes in alone.
    bits.insert(bits.end(), file.begin() + entry->locator, file.begin() + entry->locator + entry->size);
    return CreateIconFromResourceEx(bits.data(), static_cast<DWORD>(bits.size()), !cursor, 0x00030000, cx, cy,
                                    LR_DEFAULTCOLOR);
}

HICON IconFromFile(LPCSTR path, bool cursor, int cx, int cy)
{
    res::Bytes file;
    DWORD error = 0;
    if (!res::ReadProgramFile(path, file, error)) {
        SetLastError(error);
        return nullptr;
    }
    res::Bytes frame;
    // The extracted frame is itself a cursor or icon file, so it takes the same path as a plain
    // one, including the centred hotspot for icon frames. Without a frame the file is parsed as it
    // is.
    if (cursor && FirstAnimatedFrame(file, frame))
        return IconFromBytes(frame, true, cx, cy);
    return IconFromBytes(file, cursor, cx, cy);
}

} // namespace

namespace winsys {

// Works in two lookups: the group resource lists the sizes on offer, and the chosen entry's id
// then names the image resource.
HICON LoadIconFromModule(HINSTANCE instance, LPCSTR name, bool cursor, int cx, int cy)
{
    auto group = ResourceBytes(instance, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
    if (!group)
        return nullptr;
    std::vector<DirectoryEntry> entries = ReadDirectory(group->first, group->second, cursor);
    const DirectoryEntry* entry = Choose(entries, cx, cy);
    if (!entry) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto image = ResourceBytes(instance, MAKEINTRESOURCE(entry->locator), cursor ? RT_CURSOR : RT_ICON);
    if (!image)
        return nullptr;
    // The image goes on as stored; unlike the file path, no hotspot is put in front of a cursor
    // here.
    return CreateIconFromResourceEx(const_cast<BYTE*>(image->first), image->second, !cursor, 0x00030000, cx, cy,
                                    LR_DEFAULTCOLOR);
}

} // namespace winsys

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    auto dib = ResourceBytes(instance, name, RT_BITMAP);
    return dib ? BitmapFromDib(dib->first, dib->second) : nullptr;
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    WantedSize(flags, cx, cy);
    if (flags & LR_LOADFROMFILE) {
        // A file load needs a path string, so an integer resource id is refused before it could be
        // read as one.
        if (!name || IS_INTRESOURCE(name)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        switch (type) {
        case IMAGE_BITMAP: return BitmapFromFile(name);
        case IMAGE_ICON: return IconFromFile(name, false, cx, cy);
        case IMAGE_CURSOR: return IconFromFile(name, true, cx, cy);
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (type) {
    // Without a module there are system icons and cursors to fall back on, but no system bitmaps,
    // so the result is null.
    case IMAGE_BITMAP: return instance ? LoadBitmapA(instance, name) : nullptr;
    case IMAGE_ICON: return instance ? winsys::LoadIconFromModule(instance, name, false, cx, cy) : LoadIconA(nullptr, name);
    case IMAGE_CURSOR:
        return instance ? winsys::LoadIconFromModule(instance, name, true, cx, cy) : LoadCursorA(nullptr, name);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

HCURSOR LoadCursorFromFileA(LPCSTR fileName)
{
    // The zero sizes together with LR_DEFAULTSIZE become 32 x 32 in WantedSize, which decides the
    // image taken from a file with several.
    return static_cast<HCURSOR>(LoadImageA(nullptr, fileName, IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
}
