/*
 * Reads output profiles from XML into a list of string views, and converts between numbers and the
 * item texts shown for them. Both loading functions end in ParseInPlace, which parses a buffer
 * where it lies, lets CollectProfiles fill the list and then hands the list shared ownership of
 * buffer and document. The views are valid only while some list holds that document, so a profile
 * copied out of its list must not outlive it. The functions from SplitProfileList on keep no
 * state.
 */
#include "Vidmeld/Production/DeviceProfiles.h"

#include "ReUse/AES/AesManager.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <strings.h>

namespace {

// The Format and icon attributes, their names matched case-insensitively,
// in one walk over the attributes; the first of a name wins.
void ReadProfileAttributes(const pugi::xml_node& node, DeviceProfile& profile)
{
    bool format = false, icon = false;
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute && !(format && icon);
         attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        if (!format && strcasecmp(name, "Format") == 0) {
            profile.format = attribute.value();
            format = true;
        } else if (!icon && strcasecmp(name, "icon") == 0) {
            profile.icon = attribute.value();
            icon = true;
        }
    }
}

// A profile's text fields and the names of the child elements they come
// from, in the order the documents list them.
struct ChildField {
    const char* name;
    std::string_view DeviceProfile::*member;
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

// Some names, such as FrameRate, also stand in kProfileFields: directly under FormatInfo they hold
// the choices, under EncParam the default. Each table therefore fits only its own node.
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

// Whether two element names are equal; most differ at their first letter.
bool SameElementName(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // True only if both strings ended together: "Channel" against "Channels" compares the
    // terminator with 's' and fails. Case counts here, unlike for the attributes.
    return *a == *b;
}

// Sets each field to the text of the node's first child of its name, in one
// walk over the children; fields without such a child are left as they are.
// The search for a child's field starts after the field found last, where
// the next child's usually is. Returns the first child named `other` (null
// without one, or without a name given).
template <size_t N>
pugi::xml_node FillFromChildren(const pugi::xml_node& node, const ChildField (&fields)[N], DeviceProfile& profile,
                                const char* other = nullptr)
{
    // A filled field is not matched again, so the first child of a name wins even when its text is
    // empty.
    bool filled[N] = {};
    size_t next = 0;
    pugi::xml_node found;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        const char* name = child.name();
        bool matched = false;
        // k limits the search to N tries while i starts at next and wraps round: with ten fields
        // and next at 9 it tries 9, 0, 1 and so on.
        for (size_t k = 0, i = next; k < N; ++k, i = i + 1 == N ? 0 : i + 1) {
            if (!filled[i] && SameElementName(name, fields[i].name)) {
                profile.*fields[i].member = child.text().get();
                filled[i] = matched = true;
                next = i + 1 == N ? 0 : i + 1;
                break;
            }
        }
        if (!matched && other && !found && SameElementName(name, other))
            found = child;
    }
    return found;
}

// The profiles of a parsed document (see ParseDeviceProfiles).
void CollectProfiles(const pugi::xml_document& document, std::vector<DeviceProfile>& profiles)
{
    for (const pugi::xml_node product : document.children("Product")) {
        const auto infos = product.children("FormatInfo");
        profiles.reserve(profiles.size() + static_cast<size_t>(std::distance(infos.begin(), infos.end())));
        for (const pugi::xml_node node : infos) {
            DeviceProfile& profile = profiles.emplace_back();
            ReadProfileAttributes(node, profile);
            const pugi::xml_node defaults = FillFromChildren(node, kProfileFields, profile, "EncParam");
            // The check needs attributes and child texts, so the profile is built at the list's
            // end and removed again if it fails; the reference is dead after pop_back.
            if (profile.format.empty() || profile.name.empty()) {
                profiles.pop_back();
                continue;
            }
            if (defaults)
                FillFromChildren(defaults, kDefaultFields, profile);
        }
    }
}

// A document parsed where its bytes lie, with the bytes: its texts point
// into them.
struct ParsedProfileDocument {
    // Declared before the document so that it is destroyed after it.
    std::unique_ptr<BYTE[]> bytes;
    pugi::xml_document document;
};

BOOL ParseInPlace(std::unique_ptr<BYTE[]> bytes, size_t size, DeviceProfileList& profiles)
{
    // The old views go before the document they point into is released.
    profiles.clear();
    profiles.document.reset();
    auto parsed = std::make_shared<ParsedProfileDocument>();
    parsed->bytes = std::move(bytes);
    // A parse error leaves the list empty; a well-formed document without a Product still gives
    // TRUE with no profiles.
    if (size < 1 || !parsed->document.load_buffer_inplace(parsed->bytes.get(), size))
        return FALSE;
    CollectProfiles(parsed->document, profiles);
    // The pointer to const void keeps the deleter of the real type, so the last list to let go
    // frees document and bytes together.
    profiles.document = std::move(parsed);
    return TRUE;
}

} // namespace

BOOL ParseDeviceProfiles(const char* text, size_t size, DeviceProfileList& profiles)
{
    // Parsing in place writes into its buffer, so the caller's text is copied first. With size 0
    // the text is not read, and ParseInPlace returns FALSE.
    std::unique_ptr<BYTE[]> bytes(new BYTE[size + 1]);
    if (size > 0)
        std::memcpy(bytes.get(), text, size);
    bytes[size] = '\0';
    return ParseInPlace(std::move(bytes), size, profiles);
}

BOOL LoadDeviceProfiles(const CString& path, DeviceProfileList& profiles)
{
    // The deciphered bytes are parsed where they lie (no copy).
    void* buffer = nullptr;
    int length = 0;
    if (!DecryptFileData(path, GetDataFileKey(), 0, 0, &buffer, &length)) {
        profiles.clear();
        profiles.document.reset();
        return FALSE;
    }
    // From here on the buffer is released with delete[], so it has to come from an array new.
    return ParseInPlace(std::unique_ptr<BYTE[]>(static_cast<BYTE*>(buffer)), static_cast<size_t>(length), profiles);
}

std::string_view GetChildNodeText(const pugi::xml_node& node, const char* childName)
{
    // A missing child is a null node, whose text is "" and not a null pointer, so the view can be
    // built without a check.
    return node.child(childName).text().get();
}

// "24 fps, 30 fps" gives "24 fps" and "30 fps". An empty text adds nothing, but an empty part does
// add an empty item: "a,,b" gives three.
void SplitProfileList(std::string_view text, std::vector<CString>& items)
{
    if (text.empty())
        return;
    static constexpr const char* kBlanks = " \t";
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string_view::npos ? text.size() : comma;
        const size_t first = std::min(text.find_first_not_of(kBlanks, start), end);
        size_t last = end;
        while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
            --last;
        items.emplace_back(text.data() + first, static_cast<int>(last - first));
        if (comma == std::string_view::npos)
            return;
        start = comma + 1;
    }
}

CString FrameRateItem(int thousandths)
{
    const double rate = thousandths / 1000.0;
    CString text;
    // The smallest real fraction is 0.001, so the threshold only absorbs rounding. 23976 gives
    // 23.976 and prints as "23.98 fps".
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

// Reading stops at the first character that does not fit the number; a text that starts with none
// gives 0.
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
    // Only the star is required: a side without a number becomes 0 and the result is still TRUE.
    // Without a star both outputs keep their values.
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
    // Kilobits become kilobytes (/ 8), then megabytes (/ 1000). Quality 1 for 3600 s: 8128 x 3600
    // / 8 / 1000 = 3657.6. An unknown quality counts the 128 alone.
    return static_cast<float>((video + 128) * static_cast<double>(seconds) / 8.0 / 1000.0);
}

int DiscCapacityMB(int discType) { return discType == 1 ? 8500 : 4700; }

CString FreeSpaceText(float megabytes)
{
    CString text;
    // The unit is chosen before rounding, and a gigabyte is 1024 MB here: 1536 gives "1.5GB".
    if (megabytes < 1024)
        text.Format("%.1fMB", megabytes);
    else
        text.Format("%.1fGB", megabytes / 1024);
    return text;
}
