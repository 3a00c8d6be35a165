// TIFF files through libtiff, read from and written to memory. 8-bit RGB and
// RGBA strips (what the writer makes) are read row by row exactly; any other
// layout goes through libtiff's RGBA reader. The first picture of the file
// is read. Writing makes LZW-compressed RGB, or RGB with unassociated alpha.
#include "Platform/GdiPlus/Codecs.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Gdiplus::Internal {

namespace {

// A growing byte buffer that libtiff reads and writes through.
struct MemoryFile {
    const BYTE* data = nullptr; // reading
    std::vector<BYTE>* out = nullptr; // writing
    // The end of the valid bytes; WriteProc keeps it equal to the length of the output vector.
    size_t size = 0;
    // A seek may put this past the end: a read there returns 0, and a write fills the gap with
    // zeros.
    size_t pos = 0;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (length < 0 || file->pos >= file->size)
        return 0;
    // A request that runs over the end is shortened to what is left, and the returned count tells
    // libtiff so.
    size_t count = std::min<size_t>(static_cast<size_t>(length), file->size - file->pos);
    // libtiff may read back what it has just written, so in write mode the bytes come from the
    // output vector.
    const BYTE* source = file->out ? file->out->data() : file->data;
    std::memcpy(buffer, source + file->pos, count);
    file->pos += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (!file->out || length < 0)
        return 0;
    size_t end = file->pos + static_cast<size_t>(length);
    // The vector only grows. Writing 4 bytes at 8 into 10 makes it 12, while rewriting an earlier
    // header leaves the length alone.
    if (end > file->out->size())
        file->out->resize(end);
    std::memcpy(file->out->data() + file->pos, buffer, static_cast<size_t>(length));
    file->pos = end;
    file->size = file->out->size();
    return length;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    long long base = whence == SEEK_CUR ? static_cast<long long>(file->pos)
                     : whence == SEEK_END ? static_cast<long long>(file->size)
                                          : 0;
    // The offset type is unsigned, so a step backwards arrives as a huge number; the signed cast
    // makes it negative again.
    long long target = base + static_cast<long long>(offset);
    if (target < 0)
        return static_cast<toff_t>(-1);
    file->pos = static_cast<size_t>(target);
    return file->pos;
}

// There is nothing to close, as the bytes belong to the caller.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }
// Returning 0 says that no mapping is available, so libtiff goes through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff reports problems on the standard error stream unless told not to.
void SilenceLibtiff()
{
    // The handlers are global to the process, so setting them once is enough, and it silences
    // other users of libtiff's default handlers too.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// Closes the file on every way out of DecodeTiff. It must be declared after the MemoryFile, so
// that it is destroyed first and libtiff still has its buffer while closing.
struct TiffCloser {
    TIFF* tiff;
    ~TiffCloser()
    {
        if (tiff)
            TIFFClose(tiff);
    }
};

// On false the resolution in the image data is left as it was.
bool ReadResolution(TIFF* tiff, ImageData& out)
{
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y))
        return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Without a physical unit the two numbers give only an aspect ratio, not a resolution.
    if (x <= 0 || y <= 0 || unit == RESUNIT_NONE || x > 100000 || y > 100000)
        return false;
    // Dots per centimetre become dots per inch: 118.11 gives about 300.
    double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    out.dpiX = static_cast<REAL>(x * scale);
    out.dpiY = static_cast<REAL>(y * scale);
    return true;
}

} // namespace

// Files that cannot be opened, measured or decoded are reported as OutOfMemory, like a failed
// allocation.
Status DecodeTiff(const BYTE* data, size_t size, ImageData& out)
{
    SilenceLibtiff();
    MemoryFile file;
    file.data = data;
    file.size = size;
    TiffCloser closer{TIFFClientOpen("memory", "rm", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                     MapProc, UnmapProc)};
    TIFF* tiff = closer.tiff;
    if (!tiff)
        return OutOfMemory;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) ||
        !ValidImageSize(width, height))
        return OutOfMemory;
    uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // The decoded samples that the file's (possibly compressed) data must
    // expand to; at least a bit per pixel.
    const unsigned long long sampleBits =
        std::max<unsigned long long>(1, static_cast<unsigned long long>(bits) * samples);
    // Rows are rounded up to whole bytes, so 10 pixels of one bit take 2. The test comes before
    // any pixel memory is allocated for the claimed size.
    if (!DataCanHold((static_cast<unsigned long long>(width) * sampleBits + 7) / 8 * height, size))
        return OutOfMemory;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    // This tag has no default; if it is missing the value stays 0, which is not RGB, and the
    // general reader is used.
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // The first extra sample decides. One of unspecified meaning is not taken as alpha.
    bool alpha = extraCount > 0 && extra && (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    bool associated = alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;

    // The scanline size has to match exactly, because TIFFReadScanline writes a full scanline into
    // a buffer of width times samples bytes.
    bool plainRows = photometric == PHOTOMETRIC_RGB && bits == 8 && planar == PLANARCONFIG_CONTIG &&
                     !TIFFIsTiled(tiff) && (samples == 3 ? !alpha : samples == 4 && alpha) &&
                     TIFFScanlineSize64(tiff) == static_cast<uint64_t>(width) * samples;
    if (!out.Allocate(width, height, alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB))
        return OutOfMemory;
    std::vector<ARGB> argb(width);
    if (plainRows) {
        std::vector<BYTE> line(static_cast<size_t>(width) * samples);
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, line.data(), y, 0) < 0)
                return OutOfMemory;
            for (uint32_t x = 0; x < width; ++x) {
                const BYTE* p = &line[static_cast<size_t>(x) * samples];
                ARGB c = Color::MakeARGB(alpha ? p[3] : 255, p[0], p[1], p[2]);
                // The image data holds plain colour, so alpha that the file multiplied in is
                // divided out.
                argb[x] = associated ? Unpremultiply(c) : c;
            }
            RowFromArgb(out.format, out.Row(y), 0, width, out.palette, argb.data());
        }
    } else {
        char message[1024] = "";
        // Asks first whether libtiff can convert this layout at all.
        if (!TIFFRGBAImageOK(tiff, message))
            return OutOfMemory;
        std::vector<uint32_t> raster;
        // The raster takes four bytes a pixel on top of the image itself, so a failed allocation
        // is turned into a status here.
        try {
            raster.resize(static_cast<size_t>(width) * height);
        } catch (const std::bad_alloc&) {
            return OutOfMemory;
        }
        // The orientation puts the top row first in the raster. The final 0 lets libtiff carry on
        // after a read error instead of stopping at the first.
        if (!TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
            return OutOfMemory;
        // libtiff hands the pixels back with associated (premultiplied) alpha.
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t v = raster[static_cast<size_t>(y) * width + x];
                ARGB c = Color::MakeARGB(alpha ? static_cast<BYTE>(TIFFGetA(v)) : 255, static_cast<BYTE>(TIFFGetR(v)),
                                         static_cast<BYTE>(TIFFGetG(v)), static_cast<BYTE>(TIFFGetB(v)));
                argb[x] = alpha ? Unpremultiply(c) : c;
            }
            RowFromArgb(out.format, out.Row(y), 0, width, out.palette, argb.data());
        }
    }
    // The result is not needed: a file without a usable resolution keeps the values already in the
    // image data.
    ReadResolution(tiff, out);
    out.rawFormat = ImageFormatTIFF;
    return Ok;
}

// The vector is emptied first and filled through WriteProc as libtiff writes; after a failure it
// is empty again.
Status EncodeTiff(const ImageData& image, std::vector<BYTE>& out)
{
    SilenceLibtiff();
    out.clear();
    MemoryFile file;
    file.out = &out;
    TIFF* tiff = TIFFClientOpen("memory", "wm", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc);
    if (!tiff)
        return GenericError;
    // An indexed image needs the fourth sample as soon as one palette entry is not fully opaque.
    bool alpha = IsAlphaPixelFormat(image.format) ||
                 (IsIndexedPixelFormat(image.format) &&
                  std::any_of(image.palette.begin(), image.palette.end(), [](ARGB c) { return (c >> 24) != 255; }));
    uint16_t samples = alpha ? 4 : 3;
    UINT w = image.width, h = image.height;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Stores differences between neighbouring pixels, which LZW packs better in smooth areas. The
    // tag belongs to the codec, so the compression must be set before it.
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<double>(image.dpiX));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<double>(image.dpiY));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (alpha) {
        // ReadArgbRow supplies colours that are not multiplied by alpha, and the tag tells readers
        // so.
        uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // The default strip size is worked out from the width, depth and samples, so those fields must
    // be set before this.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<ARGB> argb(w);
    std::vector<BYTE> line(static_cast<size_t>(w) * samples);
    bool ok = true;
    for (UINT y = 0; ok && y < h; ++y) {
        ReadArgbRow(image, y, argb.data());
        for (UINT x = 0; x < w; ++x) {
            BYTE* p = &line[static_cast<size_t>(x) * samples];
            // The file wants the bytes as red, green, blue: 0xFF102030 is written as 10 20 30 in
            // hexadecimal, then FF if there is alpha.
            p[0] = static_cast<BYTE>(argb[x] >> 16);
            p[1] = static_cast<BYTE>(argb[x] >> 8);
            p[2] = static_cast<BYTE>(argb[x]);
            if (alpha)
                p[3] = static_cast<BYTE>(argb[x] >> 24);
        }
        ok = TIFFWriteScanline(tiff, line.data(), y, 0) >= 0;
    }
    // The call stands on the left so that it runs even after a failed row, and that failure still
    // counts.
    ok = TIFFWriteDirectory(tiff) && ok;
    // Closed before the return because libtiff holds a pointer to the local MemoryFile.
    TIFFClose(tiff);
    if (!ok) {
        out.clear();
        return GenericError;
    }
    return Ok;
}

} // namespace Gdiplus::Internal
