// A camera's APP1 "Exif" block built by hand (a little-endian TIFF header,
// IFD0 with make, model and the pointer to the Exif IFD), and JPEG data
// with such a block and a comment put in after its start marker: for the
// kit's EXIF tests and the seeds of the EXIF fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exiffix {

using Bytes = std::vector<uint8_t>;

struct Camera {
    std::string make = "Lumen";
    std::string model = "Pocket 7";
    uint32_t exposureNumerator = 1, exposureDenominator = 100;
    uint32_t focalNumerator = 7, focalDenominator = 1;
    uint16_t iso = 200;
    uint32_t pixelWidth = 2048;
    // FocalPlaneXResolution in pixels per inch: 2048 pixels over 5.27 mm.
    uint32_t planeNumerator = 98706, planeDenominator = 10;
};

namespace detail {

struct Entry {
    uint16_t tag, type;
    uint32_t count;
    Bytes value;
};

inline void Put16(Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
inline void Put32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }

inline Entry Ascii(uint16_t tag, const std::string& s)
{
    Bytes v(s.begin(), s.end());
    v.push_back(0);
    return {tag, 2, uint32_t(v.size()), v};
}
inline Entry Short(uint16_t tag, uint16_t value)
{
    Bytes v;
    Put16(v, value);
    return {tag, 3, 1, v};
}
inline Entry Long(uint16_t tag, uint32_t value)
{
    Bytes v;
    Put32(v, value);
    return {tag, 4, 1, v};
}
inline Entry Rational(uint16_t tag, uint32_t n, uint32_t d)
{
    Bytes v;
    Put32(v, n);
    Put32(v, d);
    return {tag, 5, 1, v};
}

// An IFD at offset `at` of the TIFF data, its long values right after it.
inline Bytes Ifd(const std::vector<Entry>& entries, uint32_t at)
{
    Bytes ifd, data;
    Put16(ifd, uint16_t(entries.size()));
    const uint32_t dataAt = at + 2 + uint32_t(entries.size()) * 12 + 4;
    for (const Entry& e : entries) {
        Put16(ifd, e.tag);
        Put16(ifd, e.type);
        Put32(ifd, e.count);
        if (e.value.size() <= 4) {
            Bytes inline4 = e.value;
            inline4.resize(4, 0);
            ifd.insert(ifd.end(), inline4.begin(), inline4.end());
        } else {
            Put32(ifd, dataAt + uint32_t(data.size()));
            data.insert(data.end(), e.value.begin(), e.value.end());
            if (data.size() % 2)
                data.push_back(0);
        }
    }
    Put32(ifd, 0); // no next IFD
    ifd.insert(ifd.end(), data.begin(), data.end());
    return ifd;
}

} // namespace detail

// The block's bytes after its length: "Exif\0\0" and the TIFF data.
inline Bytes ExifBlock(const Camera& camera)
{
    using namespace detail;
    const std::vector<Entry> exif = {
        Rational(0x829A, camera.exposureNumerator, camera.exposureDenominator), // ExposureTime
        Short(0x8827, camera.iso),                                              // ISOSpeedRatings
        {0x9000, 7, 4, Bytes{'0', '2', '2', '0'}},                              // ExifVersion
        Rational(0x920A, camera.focalNumerator, camera.focalDenominator),       // FocalLength
        Long(0xA002, camera.pixelWidth),                                        // PixelXDimension
        Rational(0xA20E, camera.planeNumerator, camera.planeDenominator),       // FocalPlaneXResolution
        Short(0xA210, 2),                                                       // FocalPlaneResolutionUnit: inch
    };
    // IFD0 at 8: Make, Model, ExifIFDPointer; the Exif IFD after it.
    std::vector<Entry> first = {Ascii(0x010F, camera.make), Ascii(0x0110, camera.model), Long(0x8769, 0)};
    const uint32_t exifAt = 8 + uint32_t(Ifd(first, 8).size());
    first.back() = Long(0x8769, exifAt);
    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const Bytes ifd0 = Ifd(first, 8), ifdExif = Ifd(exif, exifAt);
    tiff.insert(tiff.end(), ifd0.begin(), ifd0.end());
    tiff.insert(tiff.end(), ifdExif.begin(), ifdExif.end());
    Bytes block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

// A marker segment: FF, marker, big-endian length (itself included), body.
inline Bytes Segment(uint8_t marker, const Bytes& body)
{
    const size_t length = body.size() + 2;
    Bytes s = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

// JPEG data with an APP1 block and a comment after its start marker.
inline Bytes WithExif(const Bytes& jpeg, const Camera& camera, const std::string& comment)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    const Bytes app1 = Segment(0xE1, ExifBlock(camera));
    const Bytes com = Segment(0xFE, Bytes(comment.begin(), comment.end()));
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), com.begin(), com.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace exiffix
