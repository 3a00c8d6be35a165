#include "Vidmeld/Production/DeviceProfiles.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/StringManager.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace {

// The attribute whose name matches case-insensitively; "" when none.
CString AttributeText(const pugi::xml_node& node, const char* name)
{
    for (const pugi::xml_attribute& attribute : node.attributes())
        if (strcasecmp(attribute.name(), name) == 0)
            return attribute.value();
    return CString();
}

CString ChildText(const pugi::xml_node& node, const char* name) { return node.child(name).text().get(); }

} // namespace

BOOL ParseDeviceProfiles(const char* text, size_t size, std::vector<DeviceProfile>& profiles)
{
    pugi::xml_document document;
    if (!document.load_buffer(text, size))
        return FALSE;
    for (const pugi::xpath_node& found : document.select_nodes("Product/FormatInfo")) {
        const pugi::xml_node node = found.node();
        const CString format = AttributeText(node, "Format");
        const CString name = ChildText(node, "name");
        if (format.IsEmpty() || name.IsEmpty())
            continue;
        DeviceProfile& profile = profiles.emplace_back();
        profile.icon = AttributeText(node, "icon");
        profile.format = format;
        profile.name = name;
        profile.description = ChildText(node, "description");
        profile.videoEncoders = ChildText(node, "VideoEnclist");
        profile.frameRates = ChildText(node, "FrameRate");
        profile.resolutions = ChildText(node, "Resolution");
        profile.videoBitRates = ChildText(node, "VideoBitrate");
        profile.audioEncoders = ChildText(node, "AudioEnclist");
        profile.sampleRates = ChildText(node, "SampleRate");
        profile.channels = ChildText(node, "Channel");
        profile.audioBitRates = ChildText(node, "AudioBitrate");
        if (const pugi::xml_node defaults = node.child("EncParam")) {
            profile.defaultSampleRate = ChildText(defaults, "SampleRate");
            profile.defaultWidth = ChildText(defaults, "Width");
            profile.defaultHeight = ChildText(defaults, "Height");
            profile.defaultAudioEncoder = ChildText(defaults, "AudioEncoder");
            profile.defaultVideoEncoder = ChildText(defaults, "VideoEncoder");
            profile.defaultChannels = ChildText(defaults, "Channels");
            profile.defaultFrameRate = ChildText(defaults, "FrameRate");
            profile.defaultAudioBitRate = ChildText(defaults, "AudioBitrate");
            profile.defaultVideoBitRate = ChildText(defaults, "VideoBitrate");
        }
    }
    return TRUE;
}

BOOL LoadDeviceProfiles(const CString& path, std::vector<DeviceProfile>& profiles)
{
    CString text;
    if (!ReadEncryptedText(path, text))
        return FALSE;
    return ParseDeviceProfiles(text.GetString(), static_cast<size_t>(text.GetLength()), profiles);
}

void SplitProfileList(const CString& list, std::vector<CString>& items)
{
    CStringArray parts;
    SplitString(list, ",", parts);
    for (int i = 0; i < parts.GetSize(); ++i) {
        CString item = parts[i];
        item.Trim(" \t");
        items.push_back(item);
    }
}

CString FrameRateItem(int thousandths)
{
    const double rate = thousandths / 1000.0;
    CString text;
    if (rate - std::floor(rate) > 1e-7)
        text.Format("%.2f fps", rate);
    else
        text.Format("%d fps", static_cast<int>(rate));
    return text;
}

CString BitRateItem(int bitsPerSecond)
{
    CString text;
    text.Format("%d kbps", bitsPerSecond / 1000);
    return text;
}

float LeadingFloat(const CString& text) { return static_cast<float>(std::strtod(text.GetString(), nullptr)); }

int LeadingInt(const CString& text) { return static_cast<int>(std::strtol(text.GetString(), nullptr, 10)); }

BOOL ParseResolution(const CString& text, int& width, int& height)
{
    const int star = text.Find('*');
    if (star < 0)
        return FALSE;
    CString left = text.Left(star);
    CString right = text.Mid(star + 1);
    left.Trim();
    right.Trim();
    width = LeadingInt(left);
    height = LeadingInt(right);
    return TRUE;
}

int ChannelCount(const CString& text)
{
    const int blank = text.Find(' ');
    return blank < 0 ? 0 : LeadingInt(text.Left(blank));
}

float EstimateDiscSizeMB(int quality, float seconds)
{
    static const int kVideoRates[] = {9800, 8000, 6000};
    const int video = quality >= 0 && quality < 3 ? kVideoRates[quality] : 0;
    return static_cast<float>((video + 128) * static_cast<double>(seconds) / 8.0 / 1000.0);
}

int DiscCapacityMB(int discType) { return discType == 1 ? 8500 : 4700; }

CString FreeSpaceText(float megabytes)
{
    CString text;
    if (megabytes < 1024)
        text.Format("%.1fMB", megabytes);
    else
        text.Format("%.1fGB", megabytes / 1024);
    return text;
}
