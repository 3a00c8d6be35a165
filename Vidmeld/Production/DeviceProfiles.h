// Output profiles of the output wizard: each names an output kind (a device
// or a file format), the file format it writes and the encoder settings it
// allows with their defaults. Profile files are enciphered XML documents
// ("Product" holding "FormatInfo" elements), deciphered in memory; and the
// item texts the wizard's lists show and parse.
#pragma once

#include "Platform/Kernel/AfxString.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
}

// A profile's texts: views into the document of the list holding it.
struct DeviceProfile {
    std::string_view name;
    std::string_view description;
    std::string_view format; // appended to the output file name (".mp4")
    std::string_view defaultSampleRate;
    std::string_view defaultWidth;
    std::string_view defaultHeight;
    std::string_view defaultAudioEncoder;
    std::string_view defaultVideoEncoder;
    std::string_view defaultChannels;
    std::string_view defaultFrameRate;    // thousandths of a frame per second
    std::string_view defaultAudioBitRate; // bit/s
    std::string_view defaultVideoBitRate; // bit/s
    // Comma-separated lists of items.
    std::string_view videoEncoders;
    std::string_view frameRates;
    std::string_view resolutions;
    std::string_view videoBitRates;
    std::string_view audioEncoders;
    std::string_view sampleRates;
    std::string_view channels;
    std::string_view audioBitRates;
    std::string_view icon; // picture name: picture folder + "\" + icon + ".dat"
};

// The profiles of one document in document order, and the parsed document
// their texts point into (copies of the list share it).
struct DeviceProfileList : std::vector<DeviceProfile> {
    std::shared_ptr<const void> document;
};

// A profile text as a CString.
inline CString ProfileString(std::string_view text) { return CString(text.data(), static_cast<int>(text.size())); }

// The profiles of a plain document (replacing the list's); a FormatInfo
// without a Format attribute or without a name is skipped. FALSE, with the
// list emptied, when the document does not parse.
BOOL ParseDeviceProfiles(const char* text, size_t size, DeviceProfileList& profiles);
// The same from an enciphered profile file; FALSE when it cannot be read.
BOOL LoadDeviceProfiles(const CString& path, DeviceProfileList& profiles);

// The text of a node's first child of the given name; "" without one. The
// profile readers above fill every field in one walk over a node's
// children, which gives each field this text.
std::string_view GetChildNodeText(const pugi::xml_node& node, const char* childName);

// A list's items, each trimmed of blanks (appended).
void SplitProfileList(std::string_view list, std::vector<CString>& items);

// The item a default selects: "29.97 fps" for 29970, "25 fps" for 25000.
CString FrameRateItem(int thousandths);
// "800 kbps" for 800000 bit/s.
CString BitRateItem(int bitsPerSecond);

// What the wizard reads back from an item: the number at its start, the
// two sides of "640 * 480", and the count before the first blank of
// "2 channels" (0 without a blank).
float LeadingFloat(const CString& text);
int LeadingInt(const CString& text);
BOOL ParseResolution(const CString& text, int& width, int& height);
int ChannelCount(const CString& text);

// The disc page's size estimate in MB for a quality (0 high, 1 medium,
// 2 low, else none) and a length in seconds: (video + 128 kbit/s) x length.
float EstimateDiscSizeMB(int quality, float seconds);
// A disc's capacity in MB: 4700 (D5), or 8500 for type 1 (D9).
int DiscCapacityMB(int discType);
// "1023.5MB" below 1024 MB, else "1.5GB".
CString FreeSpaceText(float megabytes);
