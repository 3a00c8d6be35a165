#include "Platform/ImageKit/KitExif.h"

#include <libexif/exif-data.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace ImageKit {

namespace {

constexpr size_t kMaxText = 255;

struct ExifDataFree {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

class Tags {
public:
    explicit Tags(ExifData* data) : m_data(data), m_order(exif_data_get_byte_order(data)) {}

    // The tag's first value as a number; false when it is missing or not a number.
    bool Number(ExifTag tag, double& value) const
    {
        ExifEntry* e = Entry(tag);
        if (!e || e->components < 1)
            return false;
        const size_t unit = exif_format_get_size(e->format);
        if (unit == 0 || e->size < unit)
            return false;
        switch (e->format) {
        case EXIF_FORMAT_BYTE: value = e->data[0]; return true;
        case EXIF_FORMAT_SHORT: value = exif_get_short(e->data, m_order); return true;
        case EXIF_FORMAT_SSHORT: value = exif_get_sshort(e->data, m_order); return true;
        case EXIF_FORMAT_LONG: value = exif_get_long(e->data, m_order); return true;
        case EXIF_FORMAT_SLONG: value = exif_get_slong(e->data, m_order); return true;
        case EXIF_FORMAT_RATIONAL: {
            const ExifRational r = exif_get_rational(e->data, m_order);
            value = r.denominator ? double(r.numerator) / r.denominator : 0;
            return true;
        }
        case EXIF_FORMAT_SRATIONAL: {
            const ExifSRational r = exif_get_srational(e->data, m_order);
            value = r.denominator ? double(r.numerator) / r.denominator : 0;
            return true;
        }
        default: return false;
        }
    }

    float Float(ExifTag tag, float otherwise = 0) const
    {
        double v;
        return Number(tag, v) && std::isfinite(v) ? float(v) : otherwise;
    }

    int Int(ExifTag tag, int otherwise = 0) const
    {
        double v;
        return Number(tag, v) && std::isfinite(v) && std::fabs(v) < 2e9 ? int(v) : otherwise;
    }

    // An ASCII or undefined value as text, up to a NUL or kMaxText characters.
    std::string Text(ExifTag tag) const
    {
        ExifEntry* e = Entry(tag);
        if (!e || !e->data || (e->format != EXIF_FORMAT_ASCII && e->format != EXIF_FORMAT_UNDEFINED))
            return {};
        const size_t n = std::min<size_t>(e->size, kMaxText);
        const char* text = reinterpret_cast<const char*>(e->data);
        return std::string(text, strnlen(text, n));
    }

    // The raw first rational's numerator (for the infinite distance).
    bool Numerator(ExifTag tag, uint32_t& numerator) const
    {
        ExifEntry* e = Entry(tag);
        if (!e || e->format != EXIF_FORMAT_RATIONAL || e->size < 8)
            return false;
        numerator = exif_get_rational(e->data, m_order).numerator;
        return true;
    }

private:
    ExifEntry* Entry(ExifTag tag) const { return exif_data_get_entry(m_data, tag); }

    ExifData* m_data;
    ExifByteOrder m_order;
};

// Millimetres of the focal-plane resolution unit.
float UnitMillimetres(int unit)
{
    switch (unit) {
    case 2: return 25.4f;
    case 3: return 10.0f;
    case 4: return 1.0f;
    case 5: return 0.001f;
    default: return 0.0f;
    }
}

void ReadApp1(const uint8_t* segment, size_t length, ExifInfo& info)
{
    std::unique_ptr<ExifData, ExifDataFree> data(exif_data_new());
    if (!data)
        return;
    // Read the record as it stands: no tags added or corrected.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), segment, unsigned(length));
    const Tags tags(data.get());
    info.isExif = true;
    info.cameraMake = tags.Text(EXIF_TAG_MAKE);
    info.cameraModel = tags.Text(EXIF_TAG_MODEL);
    info.dateTime = tags.Text(EXIF_TAG_DATE_TIME_ORIGINAL);
    if (info.dateTime.empty())
        info.dateTime = tags.Text(EXIF_TAG_DATE_TIME);
    info.version = tags.Text(EXIF_TAG_EXIF_VERSION).substr(0, 4);
    info.width = tags.Int(EXIF_TAG_PIXEL_X_DIMENSION);
    info.height = tags.Int(EXIF_TAG_PIXEL_Y_DIMENSION);
    info.orientation = tags.Int(EXIF_TAG_ORIENTATION);
    double flash;
    if (tags.Number(EXIF_TAG_FLASH, flash) && std::isfinite(flash))
        info.flashUsed = int((long long)std::fmod(flash, 2.0) & 1);
    info.focalLength = tags.Float(EXIF_TAG_FOCAL_LENGTH);
    info.exposureTime = tags.Float(EXIF_TAG_EXPOSURE_TIME);
    double value;
    if (info.exposureTime == 0 && tags.Number(EXIF_TAG_SHUTTER_SPEED_VALUE, value) && std::fabs(value) < 64)
        info.exposureTime = float(std::exp2(-value));
    info.apertureFNumber = tags.Float(EXIF_TAG_FNUMBER);
    if (info.apertureFNumber == 0 && tags.Number(EXIF_TAG_APERTURE_VALUE, value) && std::fabs(value) < 64)
        info.apertureFNumber = float(std::exp2(value / 2));
    uint32_t numerator;
    if (tags.Numerator(EXIF_TAG_SUBJECT_DISTANCE, numerator) && numerator == 0xFFFFFFFFu)
        info.distance = -1;
    else
        info.distance = tags.Float(EXIF_TAG_SUBJECT_DISTANCE);
    info.exposureBias = tags.Float(EXIF_TAG_EXPOSURE_BIAS_VALUE);
    info.whitebalance = tags.Int(EXIF_TAG_LIGHT_SOURCE);
    info.meteringMode = tags.Int(EXIF_TAG_METERING_MODE);
    info.exposureProgram = tags.Int(EXIF_TAG_EXPOSURE_PROGRAM);
    info.isoEquivalent = tags.Int(EXIF_TAG_ISO_SPEED_RATINGS);
    info.compressionLevel = tags.Int(EXIF_TAG_COMPRESSED_BITS_PER_PIXEL);
    info.focalplaneXRes = tags.Float(EXIF_TAG_FOCAL_PLANE_X_RESOLUTION);
    info.focalplaneYRes = tags.Float(EXIF_TAG_FOCAL_PLANE_Y_RESOLUTION);
    info.focalplaneUnits = UnitMillimetres(tags.Int(EXIF_TAG_FOCAL_PLANE_RESOLUTION_UNIT, 2));
    info.xResolution = tags.Float(EXIF_TAG_X_RESOLUTION);
    info.yResolution = tags.Float(EXIF_TAG_Y_RESOLUTION);
    const int unit = tags.Int(EXIF_TAG_RESOLUTION_UNIT);
    info.resolutionUnit = unit == 2 ? 1.0f : unit == 3 ? float(1 / 2.54) : 0.0f;
    info.brightness = tags.Float(EXIF_TAG_BRIGHTNESS_VALUE);
}

bool IsStartOfFrame(int marker) { return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC; }

} // namespace

bool ReadJpegExif(const uint8_t* data, size_t size, ExifInfo& info)
{
    info = ExifInfo{};
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    static const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    bool haveComment = false;
    int frameWidth = 0, frameHeight = 0;
    size_t at = 2;
    while (at + 4 <= size && data[at] == 0xFF) {
        const int marker = data[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // no length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            break; // end of picture, or start of scan: no more headers
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || length > size - at - 2)
            break;
        const uint8_t* segment = data + at + 4;
        const size_t body = length - 2;
        if (marker == 0xE1 && !info.isExif && body > sizeof(kExifHeader) &&
            std::memcmp(segment, kExifHeader, sizeof(kExifHeader)) == 0) {
            ReadApp1(segment, body, info);
        } else if (marker == 0xFE && !haveComment) {
            const char* text = reinterpret_cast<const char*>(segment);
            info.comments.assign(text, strnlen(text, std::min(body, kMaxText)));
            haveComment = true;
        } else if (IsStartOfFrame(marker) && info.process == 0 && body >= 6) {
            info.process = marker;
            frameHeight = segment[1] << 8 | segment[2];
            frameWidth = segment[3] << 8 | segment[4];
            info.isColor = segment[5] == 1 ? 0 : 1;
        }
        at += 2 + length;
    }
    if (info.width <= 0)
        info.width = frameWidth;
    if (info.height <= 0)
        info.height = frameHeight;
    if (info.focalplaneXRes > 0 && info.focalplaneUnits > 0 && info.width > 0)
        info.ccdWidth = float(info.width) * info.focalplaneUnits / info.focalplaneXRes;
    return true;
}

} // namespace ImageKit
