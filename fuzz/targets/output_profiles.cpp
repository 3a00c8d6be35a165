// Output profiles: a profile document parsed, and every profile's lists
// split and its defaults turned into the items the wizard selects and the
// numbers it reads back.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/Production/DeviceProfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    DeviceProfileList profiles;
    ParseDeviceProfiles(reinterpret_cast<const char*>(input), inputSize, profiles);
    for (const DeviceProfile& profile : profiles) {
        std::vector<CString> items;
        for (std::string_view list : {profile.videoEncoders, profile.frameRates, profile.resolutions,
                                      profile.videoBitRates, profile.audioEncoders, profile.sampleRates,
                                      profile.channels, profile.audioBitRates})
            SplitProfileList(list, items);
        FrameRateItem(LeadingInt(ProfileString(profile.defaultFrameRate)));
        BitRateItem(LeadingInt(ProfileString(profile.defaultVideoBitRate)));
        for (const CString& item : items) {
            int width = 0, height = 0;
            ParseResolution(item, width, height);
            ChannelCount(item);
            LeadingFloat(item);
        }
    }
    return 0;
}
