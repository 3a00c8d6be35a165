/*
 * Turns Windows capture inputs into their Linux counterparts and lists the sound sources such an
 * input may name. Both jobs first consult a replaceable function kept in a file-wide variable; the
 * built-in mapping or listing runs when none is set or, for mapping, when the function declines.
 * Format and name are rewritten in place, so after a true result the caller opens whatever they
 * then hold.
 */
#include "DeviceInput.h"

#include "FFApi.h"

#include <cctype>

namespace {

std::string Unquoted(std::string text)
{
    // The length test keeps a lone quote from counting as both ends; only one surrounding pair is
    // removed.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::function<bool(std::string&, std::string&)> g_deviceHook;
std::function<std::vector<std::string>()> g_soundLister;

bool StartsWith(const std::string& text, const char* prefix)
{
    // compare clamps its range to the text's length, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

void SetDeviceInputHook(std::function<bool(std::string& format, std::string& name)> hook)
{
    g_deviceHook = std::move(hook);
}

bool MapDeviceInput(const FFApi& api, std::string& format, std::string& name, std::string& error)
{
    // After a false answer the mapping below goes on with the strings as the hook left them.
    if (g_deviceHook && (format == "dshow" || format == "vfwcap") && g_deviceHook(format, name))
        return true;
    if (format == "dshow") {
        const bool video = StartsWith(name, "video=");
        const bool audio = StartsWith(name, "audio=");
        if ((video && name.find(":audio=") != std::string::npos) ||
            (audio && name.find(":video=") != std::string::npos)) {
            error = "Input '" + name + "' names a video and an audio device; give them as two inputs.";
            return false;
        }
        if (video) {
            format = "video4linux2";
            name = Unquoted(name.substr(6));
            return true;
        }
        // For example, audio="Line In" loses its six-character prefix and then its quotes, giving
        // Line In.
        std::string device = Unquoted(audio ? name.substr(6) : name);
        format = api.av_find_input_format("pulse") ? "pulse" : "alsa";
        name = device.empty() ? "default" : device;
        return true;
    }
    if (format == "vfwcap") {
        std::string index = Unquoted(name);
        for (char c : index) {
            if (!std::isdigit(static_cast<unsigned char>(c))) {
                error = "Input '" + name + "' is not a capture device index.";
                return false;
            }
        }
        // Index 2 becomes /dev/video2; an empty index passes the digit loop and becomes
        // /dev/video0.
        format = "video4linux2";
        name = "/dev/video" + (index.empty() ? std::string("0") : index);
    }
    return true;
}

void SetSoundInputLister(std::function<std::vector<std::string>()> lister) { g_soundLister = std::move(lister); }

std::vector<std::string> ListSoundInputs(const FFApi& api)
{
    if (g_soundLister)
        return g_soundLister();
    std::vector<std::string> names;
    // The lookups below find only registered devices, so this comes first.
    api.avdevice_register_all();
    const AVInputFormat* format = api.av_find_input_format("pulse");
    if (!format)
        format = api.av_find_input_format("alsa");
    AVDeviceInfoList* list = nullptr;
    if (!format || api.avdevice_list_input_sources(format, nullptr, nullptr, &list) < 0 || !list)
        return names;
    // Sources that listen to an output (monitors) come after the real inputs.
    std::vector<std::string> monitors;
    for (int i = 0; i < list->nb_devices; ++i) {
        const AVDeviceInfo* device = list->devices[i];
        if (!device || !device->device_name)
            continue;
        const std::string name = device->device_name;
        (name.ends_with(".monitor") ? monitors : names).push_back(name);
    }
    api.avdevice_free_list_devices(&list);
    names.insert(names.end(), monitors.begin(), monitors.end());
    return names;
}
