// The image codecs behind Image::FromFile and Image::Save: a decoder per
// file format that fills an ImageData from a file's bytes, and an encoder
// per format that turns an ImageData into a file's bytes. Decoders check
// every size and offset against the data they are given and refuse
// pictures beyond the limits of ImageData.h. Internal to the GDI+ layer.
#pragma once

#include "Platform/GdiPlus/ImageData.h"

#include <vector>

namespace Gdiplus::Internal {

// Whether compressed data of dataSize bytes can expand to decodedBytes:
// no coder of our formats gets more than kMaxExpansionPerByte bytes (or
// pixels) out of one byte of data (deflate at most 1032, LZW about 2731,
// fax codes about 1728, run-length codes 128). Decoders refuse a picture
// that declares more than its data can hold before allocating its rows, so
// a small file cannot cost a large allocation or a long decode.
constexpr unsigned long long kMaxExpansionPerByte = 4096;
bool DataCanHold(unsigned long long decodedBytes, size_t dataSize);

// Picks the decoder by the file's signature; UnknownImageFormat when none
// knows it, OutOfMemory for a file its decoder cannot read (as GDI+ does).
Status DecodeImage(const BYTE* data, size_t size, ImageData& out);

Status DecodeBmp(const BYTE* data, size_t size, ImageData& out);
Status DecodePng(const BYTE* data, size_t size, ImageData& out);
Status DecodeJpeg(const BYTE* data, size_t size, ImageData& out);
Status DecodeGif(const BYTE* data, size_t size, ImageData& out);
Status DecodeTiff(const BYTE* data, size_t size, ImageData& out);
Status DecodeIcon(const BYTE* data, size_t size, ImageData& out);

// A device-independent bitmap that starts at its information header, as
// BMP files, icons, cursors and packed DIBs hold it. `pixels` is the
// offset of the pixel rows from the header, or 0 to take them right after
// the header, masks and colour table. An icon's DIB holds the picture and
// its 1-bit mask, twice the picture's height.
Status DecodeDib(const BYTE* dib, size_t size, size_t pixels, bool iconMask, ImageData& out);

Status EncodeBmp(const ImageData& image, std::vector<BYTE>& out);
Status EncodePng(const ImageData& image, std::vector<BYTE>& out);
// quality 0..100
Status EncodeJpeg(const ImageData& image, int quality, std::vector<BYTE>& out);
Status EncodeGif(const ImageData& image, std::vector<BYTE>& out);
Status EncodeTiff(const ImageData& image, std::vector<BYTE>& out);

// Encodes with the encoder whose class id is given (from the encoder list),
// honouring the JPEG quality parameter; UnknownImageFormat for an id that
// names no encoder.
Status EncodeWith(const CLSID& encoder, const EncoderParameters* parameters, const ImageData& image,
                  std::vector<BYTE>& out);

// One row of an image as straight ARGB values.
void ReadArgbRow(const ImageData& image, UINT y, ARGB* out);

} // namespace Gdiplus::Internal
