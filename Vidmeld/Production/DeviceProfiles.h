// Output profiles of the output wizard: each names an output kind (a device
// or a file format), the file format it writes and the encoder settings it
// allows with their defaults. Profile files are enciphered XML documents
// ("Product" holding "FormatInfo" elements), deciphered in memory; and the
// item texts the wizard's lists show and parse.
#pragma once

#include "Platform/Kernel/AfxString.h"

#include <cstddef>
#include <vector>

struct DeviceProfile {
    CString name;
    CString description;
    CString format; // appended to the output file name (".mp4")
    CString defaultSampleRate;
    CString defaultWidth;
    CString defaultHeight;
    CString defaultAudioEncoder;
    CString defaultVideoEncoder;
    CString defaultChannels;
    CString defaultFrameRate;    // thousandths of a frame per second
    CString defaultAudioBitRate; // bit/s
    CString defaultVideoBitRate; // bit/s
    // Comma-separated lists of items.
    CString videoEncoders;
    CString frameRates;
    CString resolutions;
    CString videoBitRates;
    CString audioEncoders;
    CString sampleRates;
    CString channels;
    CString audioBitRates;
    CString icon; // picture name: picture folder + "\" + icon + ".dat"
};

// Appends the profiles of a plain document in document order; a FormatInfo
// without a Format attribute or without a name is skipped. FALSE when the
// document does not parse.
BOOL ParseDeviceProfiles(const char* text, size_t size, std::vector<DeviceProfile>& profiles);
// The same from an enciphered profile file; FALSE when it cannot be read.
BOOL LoadDeviceProfiles(const CString& path, std::vector<DeviceProfile>& profiles);

// A list's items, each trimmed of blanks (appended).
void SplitProfileList(const CString& list, std::vector<CString>& items);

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
