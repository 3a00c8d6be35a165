// The EXIF record of a JPEG picture: what the kit's JPEG decoder finds in
// the camera's APP1 block (read through libexif), in the start-of-frame
// marker and in the comment of a picture, by a walk over the marker
// segments that never reads past the data it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ImageKit {

struct ExifInfo {
    bool isExif = false;        // an APP1 "Exif" block was found and read
    std::string cameraMake;     // Make
    std::string cameraModel;    // Model
    std::string dateTime;       // DateTimeOriginal, else DateTime
    std::string version;        // ExifVersion, four characters ("0220")
    int width = 0;              // PixelXDimension, else the frame's width
    int height = 0;             // PixelYDimension, else the frame's height
    int orientation = 0;        // Orientation
    int isColor = 1;            // 0 when the frame has one component
    int process = 0;            // the start-of-frame marker (0xC0 .. 0xCF), 0 without one
    int flashUsed = -1;         // bit 0 of Flash; -1 without the tag
    float focalLength = 0;      // FocalLength, mm
    float exposureTime = 0;     // ExposureTime, else 2^-ShutterSpeedValue, seconds
    float apertureFNumber = 0;  // FNumber, else 2^(ApertureValue / 2)
    float distance = 0;         // SubjectDistance, m; -1 for infinity (numerator 0xFFFFFFFF)
    float ccdWidth = 0;         // width x focal-plane units / FocalPlaneXResolution, mm
    float exposureBias = 0;     // ExposureBiasValue
    int whitebalance = 0;       // LightSource
    int meteringMode = 0;       // MeteringMode
    int exposureProgram = 0;    // ExposureProgram
    int isoEquivalent = 0;      // ISOSpeedRatings
    int compressionLevel = 0;   // CompressedBitsPerPixel, truncated
    float focalplaneXRes = 0;   // FocalPlaneXResolution
    float focalplaneYRes = 0;   // FocalPlaneYResolution
    float focalplaneUnits = 0;  // FocalPlaneResolutionUnit in mm: inch 25.4, cm 10, mm 1, um 0.001
    float xResolution = 0;      // XResolution
    float yResolution = 0;      // YResolution
    float resolutionUnit = 0;   // ResolutionUnit as the inches of one unit: inch 1, cm 1 / 2.54; 0 otherwise
    float brightness = 0;       // BrightnessValue
    std::string comments;       // the first COM segment, at most 255 characters, up to a NUL
};

// Walks the marker segments of JPEG data (SOI, then each marker with its
// length, up to the start of scan) and fills the record: the first APP1
// "Exif" block is read through libexif, the first COM segment gives the
// comment, the first start-of-frame marker gives process, colour and the
// frame's size. A segment whose length runs past the data ends the walk;
// what was found before stays. False when the data is not JPEG (no SOI).
bool ReadJpegExif(const uint8_t* data, size_t size, ExifInfo& info);

} // namespace ImageKit
