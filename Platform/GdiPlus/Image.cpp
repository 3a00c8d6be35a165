/*
 * Loads, saves, copies, converts and turns pictures whose pixels live in an ImageData owned by the
 * Image. Loading reads a file or stream into bytes and hands them to the decoder; saving encodes
 * into bytes first and writes them afterwards. Same-format copies keep the raw values, while
 * conversions go row by row through ARGB. LockBits and UnlockBits share the lock state kept in
 * ImageData, and saving, turning and setting pixels are refused while a lock is held. A failed
 * constructor leaves m_data empty and a status for GetLastStatus. Code that may bring in a
 * transparent pixel has to drop opaqueKnown.
 */
#include "Platform/GdiPlus/Image.h"

#include "Platform/Gdi/DibSection.h"

#include "Platform/GdiPlus/Codecs.h"
#include "Platform/GdiPlus/Graphics.h"
#include "Platform/GdiPlus/ImageData.h"
#include "Platform/GdiPlus/Render.h"
#include "Platform/Kernel/HostPath.h"
#include "Platform/Kernel/WinText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace Gdiplus {

namespace Internal {

// The pointer is borrowed: the image keeps ownership, and RotateFlip replaces the object, after
// which an earlier pointer is dead.
ImageData* ImageDataOf(Image* image) { return image ? image->m_data.get() : nullptr; }

// Takes over the data and gives the caller a Bitmap to delete. Null data still yields an object,
// with OutOfMemory as its status.
Bitmap* NewBitmap(std::unique_ptr<ImageData> data)
{
    auto* bitmap = new Bitmap();
    if (data)
        bitmap->m_data = std::move(data);
    else
        bitmap->m_lastStatus = OutOfMemory;
    return bitmap;
}

} // namespace Internal

namespace {

using Internal::ImageData;

// Turns a wide file name into a host path in UTF-8. A null, empty or unresolvable name gives an
// empty string, which the two file functions below answer with InvalidParameter.
std::string HostPathOf(const WCHAR* filename)
{
    if (!filename)
        return std::string();
    int bytes = WideCharToMultiByte(CP_UTF8, 0, filename, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminating zero, so 1 stands for an empty name and 0 for a failed
    // conversion.
    if (bytes <= 1)
        return std::string();
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, filename, -1, utf8.data(), bytes, nullptr, nullptr);
    // Cuts off the terminator that the conversion wrote: for "a.png" bytes is 6 and the string
    // ends up with 5 characters.
    utf8.resize(bytes - 1);
    HostPath host = ResolveHostPath(utf8.c_str());
    return host.valid ? host.path : std::string();
}

// Reads a whole file; FileNotFound or Win32Error on failure.
Status ReadWholeFile(const std::string& path, std::vector<BYTE>& out)
{
    if (path.empty())
        return InvalidParameter;
    FILE* file = std::fopen(path.c_str(), "rb");
    // ENOTDIR means that a part of the path is not a directory, so the file cannot exist either.
    // Other failures to open count as AccessDenied.
    if (!file)
        return errno == ENOENT || errno == ENOTDIR ? FileNotFound : AccessDenied;
    Status status = Ok;
    try {
        // The size it has now in one read, then whatever it grew by.
        std::error_code ignored;
        uintmax_t size = std::filesystem::file_size(path, ignored);
        // If the size cannot be had, or is 4 GiB or more, the single read is skipped and the loop
        // below reads the file from its start.
        if (!ignored && size < (uintmax_t(1) << 32)) {
            out.resize(static_cast<size_t>(size));
            // The second resize cuts the buffer to what was really read, so a file that shrank
            // meanwhile leaves no zero bytes at the end.
            out.resize(std::fread(out.data(), 1, out.size(), file));
        }
        BYTE chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            out.insert(out.end(), chunk, chunk + got);
    } catch (const std::bad_alloc&) {
        // The error is only noted here, so that control still reaches the fclose below.
        status = OutOfMemory;
    }
    // fread returns 0 at the end of the file as well as on an error; ferror tells them apart, and
    // a read error replaces the status set before.
    if (std::ferror(file))
        status = Win32Error;
    std::fclose(file);
    return status;
}

// Writes a whole file; a file that could not be written completely is removed.
Status WriteWholeFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    if (path.empty())
        return InvalidParameter;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return Win32Error;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // in the condition so that the file is closed even after a short write.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        unlink(path.c_str());
        return Win32Error;
    }
    return Ok;
}

// Raw pixel values, for the format-preserving operations.
DWORD RawPixel(const ImageData& d, UINT x, UINT y)
{
    const BYTE* row = d.Row(y);
    switch (GetPixelFormatSize(d.format)) {
    // The highest bit is the leftmost pixel: x = 10 reads byte 1 and shifts it right by 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // Two pixels share a byte, the even one in the high half: x = 4 is the upper half of byte 2
    // and x = 5 the lower half.
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    // The top byte is widened to DWORD before the shift, since shifting it as an int would reach
    // the sign bit.
    default: return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (DWORD(row[4 * x + 3]) << 24);
    }
}

// The counterpart of RawPixel: it takes the low bits of v that the format has room for and leaves
// the neighbours in a shared byte as they are.
void SetRawPixel(ImageData& d, UINT x, UINT y, DWORD v)
{
    BYTE* row = d.Row(y);
    switch (GetPixelFormatSize(d.format)) {
    case 1: {
        BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    case 4:
        row[x >> 1] = (x & 1) ? static_cast<BYTE>((row[x >> 1] & 0xF0) | (v & 0x0F))
                              : static_cast<BYTE>((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
        break;
    case 8: row[x] = static_cast<BYTE>(v); break;
    default: {
        UINT bytes = GetPixelFormatSize(d.format) / 8;
        // Lowest byte first, the order in which RawPixel puts the value together again.
        for (UINT i = 0; i < bytes; ++i)
            row[bytes * x + i] = static_cast<BYTE>(v >> (8 * i));
        break;
    }
    }
}

// RotateFlip for formats of whole bytes per pixel: the same mapping as the
// pixel-by-pixel loop (destination x, y from source sx, sy), walked in
// square tiles so that quarter turns read the source near where they last
// did. False for formats of fewer bits.
template <size_t Bytes>
void TurnTiles(const ImageData& from, ImageData& to, int turns, bool flipX)
{
    constexpr UINT kTile = 32;
    const UINT w = from.width, h = from.height, nw = to.width, nh = to.height;
    const ptrdiff_t s = flipX ? -1 : 1;
    const ptrdiff_t stride = from.stride;
    ptrdiff_t step = 0; // source bytes per destination pixel to the right
    switch (turns) {
    // After a clockwise quarter turn, one pixel to the right in the destination is one row up in
    // the source, hence the minus. A flip reverses the direction through s. The arithmetic is
    // signed because steps can be negative.
    case 1: step = -s * stride; break;
    case 2: step = -s * static_cast<ptrdiff_t>(Bytes); break;
    case 3: step = s * stride; break;
    default: step = s * static_cast<ptrdiff_t>(Bytes); break;
    }
    for (UINT ty = 0; ty < nh; ty += kTile)
        for (UINT tx = 0; tx < nw; tx += kTile) {
            const UINT xEnd = std::min(nw, tx + kTile), yEnd = std::min(nh, ty + kTile);
            for (UINT y = ty; y < yEnd; ++y) {
                // The source position is worked out only for the first pixel of a tile's row; step
                // leads on from there. With nw = 100, tx = 32 and a flip, dx starts at 67 and the
                // following pixels stand for 66, 65 and so on.
                UINT dx = flipX ? nw - 1 - tx : tx;
                UINT sx, sy;
                switch (turns) {
                case 1: sx = y, sy = h - 1 - dx; break;
                case 2: sx = w - 1 - dx, sy = h - 1 - y; break;
                case 3: sx = w - 1 - y, sy = dx; break;
                default: sx = dx, sy = y; break;
                }
                const BYTE* src = from.Row(sy) + static_cast<size_t>(sx) * Bytes;
                BYTE* dst = to.Row(y) + static_cast<size_t>(tx) * Bytes;
                for (UINT x = tx; x < xEnd; ++x, src += step, dst += Bytes)
                    std::memcpy(dst, src, Bytes);
            }
        }
}

// Fixes the pixel size at compile time, so that each memcpy in TurnTiles has a constant length. On
// false nothing has been written to the target, and RotateFlip runs its own loop.
bool TurnWholeBytePixels(const ImageData& from, ImageData& to, int turns, bool flipX)
{
    switch (GetPixelFormatSize(from.format)) {
    case 8: TurnTiles<1>(from, to, turns, flipX); return true;
    case 16: TurnTiles<2>(from, to, turns, flipX); return true;
    case 24: TurnTiles<3>(from, to, turns, flipX); return true;
    case 32: TurnTiles<4>(from, to, turns, flipX); return true;
    default: return false;
    }
}

// Copies a rectangle between two pictures of one format without touching
// the values (bit-exact, palette indices kept).
void CopySameFormat(const ImageData& from, const Rect& area, BYTE* to, INT toStride)
{
    UINT bits = GetPixelFormatSize(from.format);
    for (INT y = 0; y < area.Height; ++y) {
        const BYTE* src = from.Row(area.Y + y);
        // The row offset is computed signed, so a buffer with a negative stride is walked towards
        // lower addresses.
        BYTE* dst = to + static_cast<ptrdiff_t>(y) * toStride;
        if (bits >= 8) {
            std::memcpy(dst, src + static_cast<size_t>(area.X) * bits / 8, static_cast<size_t>(area.Width) * bits / 8);
            continue;
        }
        // Below 8 bits the area may begin inside a byte, so pixels move one at a time. The
        // destination starts at its own first bit: with area.X = 3 in a 1-bit picture, source bit
        // 3 lands in the top bit of dst[0].
        for (INT x = 0; x < area.Width; ++x) {
            DWORD v = RawPixel(from, area.X + x, area.Y + y);
            if (bits == 1) {
                BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
                dst[x >> 3] = v ? (dst[x >> 3] | bit) : (dst[x >> 3] & ~bit);
            } else {
                dst[x >> 1] = (x & 1) ? static_cast<BYTE>((dst[x >> 1] & 0xF0) | v)
                                      : static_cast<BYTE>((dst[x >> 1] & 0x0F) | (v << 4));
            }
        }
    }
}

// The way back from CopySameFormat, used by UnlockBits: here the buffer starts at its first bit
// and the picture at area.X, and SetRawPixel keeps the pixels beside the area.
void CopyIntoSameFormat(ImageData& to, const Rect& area, const BYTE* from, INT fromStride)
{
    UINT bits = GetPixelFormatSize(to.format);
    for (INT y = 0; y < area.Height; ++y) {
        const BYTE* src = from + static_cast<ptrdiff_t>(y) * fromStride;
        if (bits >= 8) {
            std::memcpy(to.Row(area.Y + y) + static_cast<size_t>(area.X) * bits / 8, src,
                        static_cast<size_t>(area.Width) * bits / 8);
            continue;
        }
        for (INT x = 0; x < area.Width; ++x) {
            DWORD v = bits == 1 ? (src[x >> 3] >> (7 - (x & 7))) & 1 : ((x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4);
            SetRawPixel(to, area.X + x, area.Y + y, v);
        }
    }
}

} // namespace

// ------------------------------------------------------------------- Image

Image::Image() = default;

// On failure m_data stays empty; methods that need pixels then answer InvalidParameter, and the
// getters for the sides give 0.
Image::Image(const WCHAR* filename, BOOL)
{
    std::vector<BYTE> bytes;
    Status status = ReadWholeFile(HostPathOf(filename), bytes);
    if (status != Ok) {
        m_lastStatus = status;
        return;
    }
    LoadFromBytes(bytes.data(), bytes.size());
}

Image::Image(IStream* stream, BOOL) { LoadFromStream(stream); }

Image::~Image() = default;

// Decodes into a separate object and hands it over only on success, so a picture decoded halfway
// never becomes m_data.
void Image::LoadFromBytes(const BYTE* data, size_t size)
{
    auto decoded = std::make_unique<ImageData>();
    Status status = Internal::DecodeImage(data, size, *decoded);
    if (status != Ok) {
        m_lastStatus = status;
        return;
    }
    m_data = std::move(decoded);
}

void Image::LoadFromStream(IStream* stream)
{
    if (!stream) {
        m_lastStatus = InvalidParameter;
        return;
    }
    // Read from the stream's position to its end.
    std::vector<BYTE> bytes;
    BYTE chunk[65536];
    ULONG got = 0;
    do {
        // FAILED lets success codes such as S_FALSE pass, which a stream may return when it
        // delivers less than asked; got says how much arrived. The first chunk that is not full
        // ends the loop.
        if (FAILED(stream->Read(chunk, sizeof(chunk), &got))) {
            m_lastStatus = Win32Error;
            return;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    } while (got == sizeof(chunk));
    LoadFromBytes(bytes.data(), bytes.size());
}

Image* Image::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement)
{
    return Bitmap::FromFile(filename, useEmbeddedColorManagement);
}

Image* Image::FromStream(IStream* stream, BOOL useEmbeddedColorManagement)
{
    return Bitmap::FromStream(stream, useEmbeddedColorManagement);
}

// A deep copy with pixels of its own, returned as a Bitmap that the caller deletes. On failure it
// returns null, and the reason is left in this object's status.
Image* Image::Clone()
{
    if (!m_data) {
        SetStatus(InvalidParameter);
        return nullptr;
    }
    std::unique_ptr<ImageData> copy = m_data->Copy();
    if (!copy) {
        SetStatus(OutOfMemory);
        return nullptr;
    }
    return Internal::NewBitmap(std::move(copy));
}

Status Image::Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* encoderParams)
{
    if (!filename || !clsidEncoder || !m_data)
        return SetStatus(InvalidParameter);
    // While a lock is held, changed pixels may still sit in the lock buffer, and the encoder would
    // see the old ones.
    if (m_data->locked)
        return SetStatus(WrongState);
    std::vector<BYTE> bytes;
    // Encoding comes before the file is opened, because opening it for writing empties it: a
    // failing encoder leaves an existing file as it was.
    Status status = Internal::EncodeWith(*clsidEncoder, encoderParams, *m_data, bytes);
    if (status != Ok)
        return SetStatus(status);
    return SetStatus(WriteWholeFile(HostPathOf(filename), bytes));
}

Status Image::Save(IStream* stream, const CLSID* clsidEncoder, const EncoderParameters* encoderParams)
{
    if (!stream || !clsidEncoder || !m_data)
        return SetStatus(InvalidParameter);
    if (m_data->locked)
        return SetStatus(WrongState);
    std::vector<BYTE> bytes;
    Status status = Internal::EncodeWith(*clsidEncoder, encoderParams, *m_data, bytes);
    if (status != Ok)
        return SetStatus(status);
    size_t done = 0;
    while (done < bytes.size()) {
        // Write takes its length as a ULONG, so bytes are offered in pieces of at most 1 GiB.
        ULONG chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1u << 30));
        ULONG written = 0;
        // A stream may take fewer bytes than offered, and the loop then goes on from done. Taking
        // none counts as a failure, as the loop would otherwise not end.
        if (FAILED(stream->Write(bytes.data() + done, chunk, &written)) || written == 0)
            return SetStatus(Win32Error);
        done += written;
    }
    return Ok;
}

UINT Image::GetWidth() { return m_data ? m_data->width : 0; }
UINT Image::GetHeight() { return m_data ? m_data->height : 0; }
PixelFormat Image::GetPixelFormat() { return m_data ? m_data->format : PixelFormatUndefined; }
ImageType Image::GetType() { return m_data ? ImageTypeBitmap : ImageTypeUnknown; }

Status Image::GetRawFormat(GUID* format)
{
    if (!format || !m_data)
        return SetStatus(InvalidParameter);
    const GUID none{};
    bool known = std::memcmp(&m_data->rawFormat, &none, sizeof(GUID)) != 0;
    *format = known ? m_data->rawFormat : ImageFormatMemoryBMP;
    return Ok;
}

REAL Image::GetHorizontalResolution() { return m_data ? m_data->dpiX : 0; }
REAL Image::GetVerticalResolution() { return m_data ? m_data->dpiY : 0; }

// Without a picture this gives a rectangle of 0 by 0 and still returns Ok, because the two getters
// answer 0.
Status Image::GetBounds(RectF* srcRect, Unit* srcUnit)
{
    if (!srcRect || !srcUnit)
        return SetStatus(InvalidParameter);
    *srcRect = RectF(0, 0, REAL(GetWidth()), REAL(GetHeight()));
    *srcUnit = UnitPixel;
    return Ok;
}

Status Image::GetPhysicalDimension(SizeF* size)
{
    if (!size)
        return SetStatus(InvalidParameter);
    *size = SizeF(REAL(GetWidth()), REAL(GetHeight()));
    return Ok;
}

UINT Image::GetFlags()
{
    if (!m_data)
        return 0;
    UINT flags = 0;
    // An indexed format has no alpha of its own; its transparency shows in the palette's flags, so
    // both are asked.
    if (IsAlphaPixelFormat(m_data->format) || (m_data->paletteFlags & PaletteFlagsHasAlpha))
        flags |= 0x0002; // ImageFlagsHasAlpha
    return flags;
}

Image* Image::GetThumbnailImage(UINT thumbWidth, UINT thumbHeight, GetThumbnailImageAbort, VOID*)
{
    if (!m_data) {
        SetStatus(InvalidParameter);
        return nullptr;
    }
    // Both sides 0 asks for the picture's own size. A single 0 is kept, and the allocation failure
    // below is then reported as InvalidParameter instead of OutOfMemory.
    if (thumbWidth == 0 && thumbHeight == 0) {
        thumbWidth = m_data->width;
        thumbHeight = m_data->height;
    }
    auto thumb = std::make_unique<ImageData>();
    if (!thumb->Allocate(thumbWidth, thumbHeight, PixelFormat32bppARGB)) {
        SetStatus(thumbWidth == 0 || thumbHeight == 0 ? InvalidParameter : OutOfMemory);
        return nullptr;
    }
    thumb->dpiX = m_data->dpiX;
    thumb->dpiY = m_data->dpiY;
    std::vector<ARGB> row(m_data->width);
    // At equal size the rows are only converted to ARGB, which avoids the trip through cairo and
    // its filter.
    if (thumbWidth == m_data->width && thumbHeight == m_data->height) {
        for (UINT y = 0; y < thumbHeight; ++y) {
            Internal::ReadArgbRow(*m_data, y, row.data());
            Internal::RowFromArgb(PixelFormat32bppARGB, thumb->Row(y), 0, thumbWidth, thumb->palette, row.data());
        }
        return Internal::NewBitmap(std::move(thumb));
    }
    Rect whole(0, 0, static_cast<INT>(m_data->width), static_cast<INT>(m_data->height));
    Internal::SurfacePtr source = Internal::SourceSurface(*m_data, whole, nullptr);
    Internal::SurfacePtr target = Internal::NewSurface(CAIRO_FORMAT_ARGB32, thumbWidth, thumbHeight, true);
    if (!source || !target) {
        SetStatus(OutOfMemory);
        return nullptr;
    }
    Internal::ContextPtr cr(cairo_create(target.get()));
    // The scale maps source to target pixels: a picture 200 wide for a thumbnail of 50 is drawn at
    // 0.25.
    cairo_scale(cr.get(), double(thumbWidth) / m_data->width, double(thumbHeight) / m_data->height);
    cairo_set_source_surface(cr.get(), source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    // At the border the filter samples beyond the source. Padding repeats the edge pixels there;
    // without it, transparent ones would be mixed in and the edges would fade.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_paint(cr.get());
    cr.reset();
    Internal::StoreFromSurface(target.get(), *thumb);
    return Internal::NewBitmap(std::move(thumb));
}

Status Image::RotateFlip(RotateFlipType type)
{
    if (!m_data)
        return SetStatus(InvalidParameter);
    // The masks below depend on this range of 0 to 7: the low two bits are quarter turns and bit 2
    // is the flip.
    if (type < RotateNoneFlipNone || type > Rotate270FlipX)
        return SetStatus(InvalidParameter);
    // A lock holds pointers into the current ImageData, which is replaced at the end of this
    // method.
    if (m_data->locked)
        return SetStatus(WrongState);
    if (type == RotateNoneFlipNone)
        return Ok;
    // Turns of 90 and 270 degrees swap the sides; X flips mirror after turning.
    int turns = type & 3;
    bool flipX = (type & 4) != 0;
    UINT w = m_data->width, h = m_data->height;
    // For a picture 3 wide and 2 high, one quarter turn gives 2 by 3. Destination (0, 0) then
    // reads sx = 0, sy = 1: the lower left corner moves to the upper left.
    UINT nw = (turns & 1) ? h : w, nh = (turns & 1) ? w : h;
    auto turned = std::make_unique<ImageData>();
    if (!turned->Allocate(nw, nh, m_data->format))
        return SetStatus(OutOfMemory);
    turned->palette = m_data->palette;
    turned->paletteFlags = m_data->paletteFlags;
    // The resolution belongs to the sides, so it is swapped along with them on a quarter turn.
    turned->dpiX = (turns & 1) ? m_data->dpiY : m_data->dpiX;
    turned->dpiY = (turns & 1) ? m_data->dpiX : m_data->dpiY;
    turned->rawFormat = m_data->rawFormat;
    // Both ways give the same pixels. The loop below serves formats with less than a byte per
    // pixel, and all formats when the fast paths are off.
    if (!(Internal::FastPaths() && TurnWholeBytePixels(*m_data, *turned, turns, flipX))) {
        for (UINT y = 0; y < nh; ++y) {
            for (UINT x = 0; x < nw; ++x) {
                UINT dx = flipX ? nw - 1 - x : x;
                UINT sx, sy;
                switch (turns) {
                case 1: sx = y, sy = h - 1 - dx; break;            // clockwise quarter turn
                case 2: sx = w - 1 - dx, sy = h - 1 - y; break;
                case 3: sx = w - 1 - y, sy = dx; break;
                default: sx = dx, sy = y; break;
                }
                SetRawPixel(*turned, x, y, RawPixel(*m_data, sx, sy));
            }
        }
    }
    // Turning only moves pixels, so what was known about their opacity still holds.
    turned->opaqueKnown = m_data->opaqueKnown;
    m_data = std::move(turned);
    return Ok;
}

INT Image::GetPaletteSize()
{
    if (!m_data)
        return 0;
    size_t count = m_data->palette.size();
    // ColorPalette already contains one entry, so only the others are added: with 4-byte entries,
    // 256 colours take 12 + 255 * 4 = 1032 bytes.
    return static_cast<INT>(sizeof(ColorPalette) + (count ? count - 1 : 0) * sizeof(ARGB));
}

Status Image::GetPalette(ColorPalette* palette, INT size)
{
    // The caller's buffer must hold the full palette, as the entries are written past the end of
    // the declared struct.
    if (!palette || !m_data || size < GetPaletteSize())
        return SetStatus(InvalidParameter);
    palette->Flags = m_data->paletteFlags;
    palette->Count = static_cast<UINT>(m_data->palette.size());
    for (size_t i = 0; i < m_data->palette.size(); ++i)
        palette->Entries[i] = m_data->palette[i];
    return Ok;
}

Status Image::SetPalette(const ColorPalette* palette)
{
    if (!palette || !m_data || palette->Count > 256)
        return SetStatus(InvalidParameter);
    // The entries are copied, so the caller's palette need not outlive the call.
    m_data->palette.assign(palette->Entries, palette->Entries + palette->Count);
    m_data->paletteFlags = palette->Flags;
    return Ok;
}

// Reading the status resets it to Ok even though the method is const, so a caller who needs it
// twice has to keep it.
Status Image::GetLastStatus() const
{
    Status status = m_lastStatus;
    m_lastStatus = Ok;
    return status;
}

// ------------------------------------------------------------------ Bitmap

Bitmap::Bitmap(const WCHAR* filename, BOOL useIcm) : Image(filename, useIcm) {}
Bitmap::Bitmap(IStream* stream, BOOL useIcm) : Image(stream, useIcm) {}

namespace {

// Zeroed pixels of a new bitmap, or null with the reason.
std::unique_ptr<ImageData> NewPixels(INT width, INT height, PixelFormat format, Status& status)
{
    auto data = std::make_unique<ImageData>();
    if (width <= 0 || height <= 0 || !data->Allocate(width, height, format)) {
        // Allocate only says that it failed. The arguments are checked again to tell a bad size or
        // format from a lack of memory.
        status = width <= 0 || height <= 0 || !Internal::StorableFormat(format) ||
                         !Internal::ValidImageSize(width, height)
                     ? InvalidParameter
                     : OutOfMemory;
        return nullptr;
    }
    return data;
}

} // namespace

Bitmap::Bitmap(INT width, INT height, PixelFormat format) { m_data = NewPixels(width, height, format, m_lastStatus); }

Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0)
{
    if (!scan0) {
        m_data = NewPixels(width, height, format, m_lastStatus);
        return;
    }
    // The stride may be negative, for rows stored bottom-up, so its absolute value is compared
    // with the least a row needs. It must also be a multiple of 4.
    if (!Internal::ValidImageSize(width, height) || !Internal::StorableFormat(format) ||
        std::abs(stride) < Internal::StrideFor(width, format) || stride % 4 != 0) {
        m_lastStatus = InvalidParameter;
        return;
    }
    auto data = std::make_unique<ImageData>();
    data->width = width;
    data->height = height;
    data->format = format;
    data->stride = stride;
    // No pixels are copied: the bitmap works in the caller's memory, which must stay valid as long
    // as this ImageData uses it.
    data->scan0 = scan0;
    if (IsIndexedPixelFormat(format))
        data->palette = Internal::DefaultPalette(format);
    m_data = std::move(data);
}

// The target lends only its resolution; the pixels are new and independent of it.
Bitmap::Bitmap(INT width, INT height, Graphics* target) : Bitmap(width, height, PixelFormat32bppPARGB)
{
    if (m_data && target) {
        m_data->dpiX = target->GetDpiX();
        m_data->dpiY = target->GetDpiY();
    }
}

Bitmap::Bitmap(HBITMAP hbm, HPALETTE hpal)
{
    BITMAP bm{};
    if (!hbm || GetObjectA(hbm, sizeof(bm), &bm) == 0 || !Internal::ValidImageSize(bm.bmWidth, std::abs(bm.bmHeight))) {
        m_lastStatus = InvalidParameter;
        return;
    }
    // Read the pixels as a top-down DIB of a depth that keeps them.
    int depth = bm.bmBitsPixel <= 8 ? 8 : bm.bmBitsPixel == 32 ? 32 : 24;
    // Room for 256 colours follows the header because GetDIBits writes the colour table there when
    // asked for 8 bits.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* header = reinterpret_cast<BITMAPINFO*>(info.data());
    header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header->bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks for rows from top to bottom, the order in which they are stored here.
    header->bmiHeader.biHeight = -std::abs(bm.bmHeight);
    header->bmiHeader.biPlanes = 1;
    header->bmiHeader.biBitCount = static_cast<WORD>(depth);
    UINT h = static_cast<UINT>(std::abs(bm.bmHeight));
    auto data = std::make_unique<ImageData>();
    // 32-bit pixels are labelled RGB without alpha, so that whatever a GDI bitmap has in the
    // fourth byte is not taken for transparency.
    PixelFormat format = depth == 8 ? PixelFormat8bppIndexed : depth == 32 ? PixelFormat32bppRGB : PixelFormat24bppRGB;
    if (!data->Allocate(bm.bmWidth, h, format)) {
        m_lastStatus = OutOfMemory;
        return;
    }
    // The stored rows have the DIB's layout (top-down, DWORD-aligned): the
    // pixels go straight into them.
    HDC screen = GetDC(nullptr);
    int got = GetDIBits(screen, hbm, 0, h, data->scan0, header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (got == 0) {
        m_lastStatus = InvalidParameter;
        return;
    }
    if (depth == 8) {
        // The colours GDI reports for the pixels (a DIB section's own table,
        // or the palette a device-dependent bitmap is shown with).
        for (UINT i = 0; i < 256; ++i) {
            const RGBQUAD& q = header->bmiColors[i];
            // The fourth byte of an RGBQUAD is reserved and not an alpha value, hence the fixed
            // 255.
            data->palette[i] = Color::MakeARGB(255, q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
    }
    m_data = std::move(data);
}

Bitmap::Bitmap(const BITMAPINFO* info, VOID* bits)
{
    if (!info || !bits || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        m_lastStatus = InvalidParameter;
        return;
    }
    // Put the header, masks and colour table and the rows side by side for
    // the DIB reader.
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The height is widened before abs, since the lowest LONG has no positive counterpart.
    // Negative heights are valid and mean top-down rows.
    if (!Internal::ValidImageSize(h.biWidth, std::abs(static_cast<long long>(h.biHeight)))) {
        m_lastStatus = InvalidParameter;
        return;
    }
    // With a plain 40-byte header the three colour masks follow it as 12 extra bytes; longer
    // headers contain them.
    size_t masks = (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) ? 12 : 0;
    // A biClrUsed of 0 means the full table, 2 to the power of the depth. An 8-bit DIB with a
    // 40-byte header then has 40 + 1024 = 1064 bytes before its rows.
    size_t colors = h.biBitCount <= 8 ? (h.biClrUsed && h.biClrUsed <= 256u ? h.biClrUsed : 1u << h.biBitCount) : 0;
    size_t headerBytes = h.biSize + masks + colors * 4;
    // Run-length encoded rows have no fixed length, so their size must come from biSizeImage.
    // Otherwise it is stride times height; the shift by 8 puts the depth where a PixelFormat keeps
    // its bits per pixel.
    size_t rowsBytes = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4
                           ? h.biSizeImage
                           : static_cast<size_t>(Internal::StrideFor(h.biWidth, h.biBitCount << 8)) *
                                 std::abs(static_cast<long long>(h.biHeight));
    std::vector<BYTE> packed(headerBytes + rowsBytes);
    // The caller's block must really contain the masks and colours counted above, and bits the
    // rowsBytes copied next.
    std::memcpy(packed.data(), info, headerBytes);
    std::memcpy(packed.data() + headerBytes, bits, rowsBytes);
    auto data = std::make_unique<ImageData>();
    Status status = Internal::DecodeDib(packed.data(), packed.size(), headerBytes, false, *data);
    if (status != Ok) {
        m_lastStatus = InvalidParameter;
        return;
    }
    m_data = std::move(data);
}

// These factories return an object even when loading fails, so callers have to ask GetLastStatus
// and delete the object in either case.
Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL useIcm) { return new Bitmap(filename, useIcm); }
Bitmap* Bitmap::FromStream(IStream* stream, BOOL useIcm) { return new Bitmap(stream, useIcm); }
Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, HPALETTE hpal) { return new Bitmap(hbm, hpal); }
Bitmap* Bitmap::FromBITMAPINFO(const BITMAPINFO* info, VOID* bits) { return new Bitmap(info, bits); }

// Copies a part of the bitmap, in another format if asked. The part must lie wholly inside; it is
// not clipped. On failure the result is null and the reason is in this bitmap's status.
Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format)
{
    if (!m_data) {
        SetStatus(InvalidParameter);
        return nullptr;
    }
    Rect whole(0, 0, static_cast<INT>(m_data->width), static_cast<INT>(m_data->height));
    if (rect.Width <= 0 || rect.Height <= 0 || !whole.Contains(rect)) {
        SetStatus(OutOfMemory); // what GDI+ reports for a part outside the bitmap
        return nullptr;
    }
    if (format == PixelFormatDontCare)
        format = m_data->format;
    auto copy = std::make_unique<ImageData>();
    // Pixels of a byte or more are each written whole below; smaller ones
    // are set bit by bit into zeroed rows.
    const bool wholeBytes = GetPixelFormatSize(format) >= 8;
    if (!copy->Allocate(rect.Width, rect.Height, format, !wholeBytes)) {
        SetStatus(Internal::StorableFormat(format) ? OutOfMemory : InvalidParameter);
        return nullptr;
    }
    // Rows were not zeroed in this case, and the copying below does not reach the bytes behind a
    // row's last pixel.
    if (wholeBytes)
        copy->ClearRowEnds();
    copy->dpiX = m_data->dpiX;
    copy->dpiY = m_data->dpiY;
    copy->rawFormat = m_data->rawFormat;
    if (format == m_data->format) {
        copy->palette = m_data->palette;
        copy->paletteFlags = m_data->paletteFlags;
        CopySameFormat(*m_data, rect, copy->scan0, copy->stride);
        // Any part of an opaque picture is opaque too, so the flag can be taken over for a smaller
        // rectangle.
        copy->opaqueKnown = m_data->opaqueKnown;
        if (format == PixelFormat32bppARGB && !copy->opaqueKnown) {
            // Whether the copy is opaque, while its rows are at hand: drawing
            // it, or on it, need not look again.
            bool opaque = true;
            for (INT y = 0; y < rect.Height && opaque; ++y)
                opaque = Internal::RowOpaque(reinterpret_cast<const ARGB*>(copy->Row(y)), rect.Width);
            copy->opaqueKnown = opaque;
            // If the whole picture was looked at, the finding holds for the source as well. It is
            // kept only for rows the bitmap owns, because a caller's buffer can change without any
            // call here.
            if (opaque && rect.Equals(whole) && m_data->OwnsRows())
                m_data->opaqueKnown = true;
        }
    } else {
        // Between different formats each row passes through ARGB, read with the source's palette
        // and written with the copy's.
        std::vector<ARGB> row(rect.Width);
        for (INT y = 0; y < rect.Height; ++y) {
            Internal::RowToArgb(m_data->format, m_data->Row(rect.Y + y), rect.X, rect.Width, m_data->palette,
                                row.data());
            Internal::RowFromArgb(format, copy->Row(y), 0, rect.Width, copy->palette, row.data());
        }
    }
    return Internal::NewBitmap(std::move(copy));
}

Bitmap* Bitmap::Clone(INT x, INT y, INT width, INT height, PixelFormat format)
{
    return Clone(Rect(x, y, width, height), format);
}

Bitmap* Bitmap::Clone(const RectF& rect, PixelFormat format)
{
    // Fractions are cut off, not rounded: a width of 10.9 becomes 10.
    return Clone(Rect(static_cast<INT>(rect.X), static_cast<INT>(rect.Y), static_cast<INT>(rect.Width),
                      static_cast<INT>(rect.Height)),
                 format);
}

Bitmap* Bitmap::Clone(REAL x, REAL y, REAL width, REAL height, PixelFormat format)
{
    return Clone(RectF(x, y, width, height), format);
}

// Gives the caller access to an area in one of three ways: directly in the bitmap's rows, in the
// caller's own buffer, or in lockBuffer. For the last two, pixels are copied in here if reading
// was asked for, and copied back by UnlockBits if writing was. One lock at a time is possible.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* locked)
{
    if (!m_data || !locked)
        return SetStatus(InvalidParameter);
    if (m_data->locked)
        return SetStatus(WrongState);
    Rect whole(0, 0, static_cast<INT>(m_data->width), static_cast<INT>(m_data->height));
    Rect area = rect ? *rect : whole;
    if (area.Width <= 0 || area.Height <= 0 || !whole.Contains(area))
        return SetStatus(InvalidParameter);
    if (format == PixelFormatDontCare)
        format = m_data->format;
    if (!Internal::StorableFormat(format))
        return SetStatus(InvalidParameter);
    // Indexed results only in the bitmap's own format: there is no palette to map to.
    if (IsIndexedPixelFormat(format) && format != m_data->format)
        return SetStatus(InvalidParameter);
    if (!(flags & (ImageLockModeRead | ImageLockModeWrite)))
        return SetStatus(InvalidParameter);

    UINT bits = GetPixelFormatSize(format);
    bool userBuffer = (flags & ImageLockModeUserInputBuf) != 0;
    INT minStride = Internal::StrideFor(area.Width, format);
    // For a caller's buffer, Scan0 and Stride are inputs and must be set beforehand; a negative
    // stride is accepted if a row fits.
    if (userBuffer && (!locked->Scan0 || std::abs(locked->Stride) < minStride))
        return SetStatus(InvalidParameter);
    // Direct access needs the same format and an area that starts on a byte boundary. In a 1-bit
    // picture x = 8 qualifies, while x = 3 starts inside a byte and goes through a buffer.
    bool direct = !userBuffer && format == m_data->format && (static_cast<UINT>(area.X) * bits) % 8 == 0;

    BYTE* scan0;
    INT stride;
    if (direct) {
        scan0 = m_data->Row(area.Y) + static_cast<size_t>(area.X) * bits / 8;
        stride = m_data->stride;
    } else if (userBuffer) {
        scan0 = static_cast<BYTE*>(locked->Scan0);
        stride = locked->Stride;
    } else {
        try {
            // The buffer lives in ImageData until UnlockBits clears it, so Scan0 must not be used
            // after that.
            m_data->lockBuffer.assign(static_cast<size_t>(minStride) * area.Height, 0);
        } catch (const std::bad_alloc&) {
            return SetStatus(OutOfMemory);
        }
        scan0 = m_data->lockBuffer.data();
        stride = minStride;
    }
    // With a write-only lock the buffer does not receive the present pixels. UnlockBits still
    // stores the whole area, so the caller has to fill all of it.
    if (!direct && (flags & ImageLockModeRead)) {
        if (format == m_data->format) {
            CopySameFormat(*m_data, area, scan0, stride);
        } else {
            std::vector<ARGB> row(area.Width);
            // An empty palette will do: a differing format that reaches this point cannot be
            // indexed, as that was refused above.
            std::vector<ARGB> none;
            for (INT y = 0; y < area.Height; ++y) {
                Internal::RowToArgb(m_data->format, m_data->Row(area.Y + y), area.X, area.Width, m_data->palette,
                                    row.data());
                Internal::RowFromArgb(format, scan0 + static_cast<ptrdiff_t>(y) * stride, 0, area.Width, none,
                                      row.data());
            }
        }
    }
    m_data->locked = true;
    m_data->opaqueKnown = false; // the caller may change the pixels
    // UnlockBits works from this record and not from the caller's struct for the area, format and
    // flags.
    m_data->lockRect = area;
    m_data->lockFlags = flags;
    m_data->lockFormat = format;
    m_data->lockDirect = direct;
    locked->Width = area.Width;
    locked->Height = area.Height;
    locked->Stride = stride;
    locked->PixelFormat = format;
    locked->Scan0 = scan0;
    // Marks the struct as belonging to this bitmap, which UnlockBits checks before it writes
    // anything.
    locked->Reserved = reinterpret_cast<UINT_PTR>(m_data.get());
    return Ok;
}

// Ends the lock, first storing buffered pixels if the lock was for writing. Scan0 and Stride are
// taken from the struct, so the caller has to hand it back as LockBits filled it in.
Status Bitmap::UnlockBits(BitmapData* locked)
{
    if (!m_data || !locked)
        return SetStatus(InvalidParameter);
    if (!m_data->locked || locked->Reserved != reinterpret_cast<UINT_PTR>(m_data.get()))
        return SetStatus(WrongState);
    const Rect& area = m_data->lockRect;
    // A direct lock has already changed the rows themselves, and a read-only one has nothing to
    // store.
    if (!m_data->lockDirect && (m_data->lockFlags & ImageLockModeWrite)) {
        const BYTE* scan0 = static_cast<const BYTE*>(locked->Scan0);
        if (m_data->lockFormat == m_data->format) {
            CopyIntoSameFormat(*m_data, area, scan0, locked->Stride);
        } else {
            std::vector<ARGB> row(area.Width);
            std::vector<ARGB> none;
            for (INT y = 0; y < area.Height; ++y) {
                // The same conversion as in LockBits in the other direction: the buffer starts at
                // pixel 0, the picture's row at area.X, and a palette matters only on the
                // picture's side.
                Internal::RowToArgb(m_data->lockFormat, scan0 + static_cast<ptrdiff_t>(y) * locked->Stride, 0,
                                    area.Width, none, row.data());
                Internal::RowFromArgb(m_data->format, m_data->Row(area.Y + y), area.X, area.Width, m_data->palette,
                                      row.data());
            }
        }
    }
    // A picture written whole is looked at once, while its rows are fresh,
    // so that drawing on it or with it need not look again.
    const bool whole = area.X == 0 && area.Y == 0 && UINT(area.Width) == m_data->width && UINT(area.Height) == m_data->height;
    // LockBits has set opaqueKnown to false, and it stays so after a read-only or partial lock.
    // Rows in a caller's memory are left out because they can change later without notice.
    if ((m_data->lockFlags & ImageLockModeWrite) && whole && m_data->format == PixelFormat32bppARGB &&
        m_data->OwnsRows()) {
        bool opaque = true;
        for (UINT y = 0; opaque && y < m_data->height; ++y)
            opaque = Internal::RowOpaque(reinterpret_cast<const ARGB*>(m_data->Row(y)), m_data->width);
        m_data->opaqueKnown = opaque;
    }
    m_data->locked = false;
    m_data->lockBuffer.clear();
    // A second UnlockBits with the same struct then fails with WrongState, even if another lock
    // has been taken meanwhile.
    locked->Reserved = 0;
    return Ok;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color)
{
    // The signs are tested first, since a negative coordinate cast to UINT would become a huge
    // number.
    if (!m_data || !color || x < 0 || y < 0 || static_cast<UINT>(x) >= m_data->width ||
        static_cast<UINT>(y) >= m_data->height)
        return SetStatus(InvalidParameter);
    ARGB value;
    Internal::RowToArgb(m_data->format, m_data->Row(y), x, 1, m_data->palette, &value);
    color->SetValue(value);
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color)
{
    if (!m_data || x < 0 || y < 0 || static_cast<UINT>(x) >= m_data->width || static_cast<UINT>(y) >= m_data->height)
        return SetStatus(InvalidParameter);
    if (IsIndexedPixelFormat(m_data->format))
        return SetStatus(InvalidParameter); // as GDI+: indexed bitmaps take no single pixels
    // With a buffered lock, UnlockBits would overwrite the new pixel with the buffer's old one.
    if (m_data->locked)
        return SetStatus(WrongState);
    ARGB value = color.GetValue();
    // One pixel that is not fully opaque ends the flag. An opaque one proves nothing about the
    // others, so the flag is never raised here.
    if (value >> 24 != 0xFF)
        m_data->opaqueKnown = false;
    Internal::RowFromArgb(m_data->format, m_data->Row(y), x, 1, m_data->palette, &value);
    return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi)
{
    if (!m_data || xdpi <= 0 || ydpi <= 0)
        return SetStatus(InvalidParameter);
    m_data->dpiX = xdpi;
    m_data->dpiY = ydpi;
    return Ok;
}

namespace {

// One pixel (straight alpha) over the background, premultiplied, as the
// original composes it.
ARGB OverBackground(ARGB c, ARGB back, double backAlpha)
{
    double a = (c >> 24) / 255.0;
    // The background shows through the part that the pixel leaves open. For 0x80FF0000 over opaque
    // white, a is 128/255 and the rest 127/255: red stays 255, green and blue become 127, and the
    // result is 0xFFFF7F7F.
    double outAlpha = a + backAlpha * (1 - a);
    auto channel = [&](int shift) {
        // Each colour is multiplied by its own alpha here, so c and back must both come in
        // straight, not premultiplied.
        double v = ((c >> shift) & 0xFF) * a + ((back >> shift) & 0xFF) * backAlpha * (1 - a);
        return static_cast<ARGB>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    return (static_cast<ARGB>(std::lround(outAlpha * 255)) << 24) | (channel(16) << 16) | (channel(8) << 8) |
           channel(0);
}

} // namespace

// Creates a new 32-bit DIB section holding the picture over the background; the caller owns the
// handle and frees it with DeleteObject. The bitmap itself is not changed. On failure after the
// argument check the handle is null.
Status Bitmap::GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn)
{
    if (!hbmReturn || !m_data)
        return SetStatus(InvalidParameter);
    *hbmReturn = nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(m_data->width);
    // Negative height makes the section top-down, so its row y matches row y of the bitmap.
    info.bmiHeader.biHeight = -static_cast<LONG>(m_data->height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // Every row is written below.
    HBITMAP section = CreateDIBSectionForOverwrite(&info, &bits);
    if (!section || !bits)
        return SetStatus(OutOfMemory);
    // Source over background, premultiplied. An opaque pixel stays as it is
    // and a clear one becomes the background; only the pixels in between
    // are blended.
    const ARGB back = colorBackground.GetValue();
    const double backAlpha = (back >> 24) / 255.0;
    // The result for a fully clear pixel depends on the background alone, so it is computed once:
    // a background of 0x80FF0000 gives the premultiplied 0x80800000.
    const ARGB clear = OverBackground(0, back, backAlpha);
    const UINT width = m_data->width;
    const PixelFormat format = m_data->format;
    std::vector<ARGB> row(width);
    for (UINT y = 0; y < m_data->height; ++y) {
        // Rows of 4-byte pixels are DWORD-aligned by nature, so width * 4 is the full stride of
        // the section.
        ARGB* out = reinterpret_cast<ARGB*>(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * width * 4);
        const BYTE* in = m_data->Row(y);
        if (format == PixelFormat32bppRGB) {
            for (UINT x = 0; x < width; ++x) {
                ARGB c;
                std::memcpy(&c, in + 4 * x, 4);
                // The fourth byte carries no meaning in this format and is replaced by full alpha.
                out[x] = c | 0xFF000000u;
            }
            continue;
        }
        if (format == PixelFormat24bppRGB) {
            // The bytes lie in the order blue, green, red, so the third one goes to the red
            // position.
            for (UINT x = 0; x < width; ++x)
                out[x] = 0xFF000000u | ARGB(in[3 * x + 2]) << 16 | ARGB(in[3 * x + 1]) << 8 | in[3 * x];
            continue;
        }
        const bool straight32 = format == PixelFormat32bppARGB, premultiplied32 = format == PixelFormat32bppPARGB;
        if (straight32 || premultiplied32)
            std::memcpy(row.data(), in, size_t(width) * 4); // the caller's rows need not be aligned
        else
            Internal::ReadArgbRow(*m_data, y, row.data());
        // At alpha 255 straight and premultiplied values are the same, so those pixels pass
        // unchanged from either format. In between, a premultiplied pixel is first turned back to
        // straight, or OverBackground would apply its alpha twice.
        for (UINT x = 0; x < width; ++x) {
            const ARGB c = row[x];
            const UINT a = c >> 24;
            if (a == 255)
                out[x] = c;
            else if (a == 0)
                out[x] = clear;
            else
                out[x] = OverBackground(premultiplied32 ? Internal::Unpremultiply(c) : c, back, backAlpha);
        }
    }
    *hbmReturn = section;
    return Ok;
}

} // namespace Gdiplus
