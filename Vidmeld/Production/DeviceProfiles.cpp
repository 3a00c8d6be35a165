#include "Vidmeld/Production/DeviceProfiles.h"

#include "ReUse/AES/AesManager.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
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

// A profile's text fields and the names of the child elements they come
// from.
struct ChildField {
    const char* name;
    CString DeviceProfile::*member;
};

constexpr ChildField kProfileFields[] = {
    {"name", &DeviceProfile::name},
    {"description", &DeviceProfile::description},
    {"VideoEnclist", &DeviceProfile::videoEncoders},
    {"FrameRate", &DeviceProfile::frameRates},
    {"Resolution", &DeviceProfile::resolutions},
    {"VideoBitrate", &DeviceProfile::videoBitRates},
    {"AudioEnclist", &DeviceProfile::audioEncoders},
    {"SampleRate", &DeviceProfile::sampleRates},
    {"Channel", &DeviceProfile::channels},
    {"AudioBitrate", &DeviceProfile::audioBitRates},
};

constexpr ChildField kDefaultFields[] = {
    {"SampleRate", &DeviceProfile::defaultSampleRate},
    {"Width", &DeviceProfile::defaultWidth},
    {"Height", &DeviceProfile::defaultHeight},
    {"AudioEncoder", &DeviceProfile::defaultAudioEncoder},
    {"VideoEncoder", &DeviceProfile::defaultVideoEncoder},
    {"Channels", &DeviceProfile::defaultChannels},
    {"FrameRate", &DeviceProfile::defaultFrameRate},
    {"AudioBitrate", &DeviceProfile::defaultAudioBitRate},
    {"VideoBitrate", &DeviceProfile::defaultVideoBitRate},
};

// Sets each field to the text of the node's first child of its name, in one
// walk over the children; fields without such a child are left as they are.
template <size_t N>
void FillFromChildren(const pugi::xml_node& node, const ChildField (&fields)[N], DeviceProfile& profile)
{
    bool filled[N] = {};
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        const char* name = child.name();
        for (size_t i = 0; i < N; ++i) {
            if (!filled[i] && std::strcmp(name, fields[i].name) == 0) {
                profile.*fields[i].member = child.text().get();
                filled[i] = true;
                break;
            }
        }
    }
}

// Appends the profiles of a parsed document (see ParseDeviceProfiles).
void CollectProfiles(const pugi::xml_document& document, std::vector<DeviceProfile>& profiles)
{
    for (const pugi::xml_node product : document.children("Product")) {
        for (const pugi::xml_node node : product.children("FormatInfo")) {
            DeviceProfile& profile = profiles.emplace_back();
            profile.format = AttributeText(node, "Format");
            FillFromChildren(node, kProfileFields, profile);
            if (profile.format.IsEmpty() || profile.name.IsEmpty()) {
                profiles.pop_back();
                continue;
            }
            profile.icon = AttributeText(node, "icon");
            if (const pugi::xml_node defaults = node.child("EncParam"))
                FillFromChildren(defaults, kDefaultFields, profile);
        }
    }
}

} // namespace

BOOL ParseDeviceProfiles(const char* text, size_t size, std::vector<DeviceProfile>& profiles)
{
    pugi::xml_document document;
    if (!document.load_buffer(text, size))
        return FALSE;
    CollectProfiles(document, profiles);
    return TRUE;
}

BOOL LoadDeviceProfiles(const CString& path, std::vector<DeviceProfile>& profiles)
{
    // The deciphered bytes are parsed where they lie (no copy); the
    // document keeps pointing into them, so they live as long as it.
    void* buffer = nullptr;
    int length = 0;
    if (!DecryptFileData(path, GetDataFileKey(), 0, 0, &buffer, &length))
        return FALSE;
    std::unique_ptr<BYTE[]> plain(static_cast<BYTE*>(buffer));
    pugi::xml_document document;
    if (length < 1 || !document.load_buffer_inplace(plain.get(), static_cast<size_t>(length)))
        return FALSE;
    CollectProfiles(document, profiles);
    return TRUE;
}

void SplitProfileList(const CString& list, std::vector<CString>& items)
{
    const std::string& text = list.str();
    if (text.empty())
        return;
    static constexpr const char* kBlanks = " \t";
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        const size_t first = std::min(text.find_first_not_of(kBlanks, start), end);
        size_t last = end;
        while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
            --last;
        items.emplace_back(text.substr(first, last - first));
        if (comma == std::string::npos)
            return;
        start = comma + 1;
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
