// The output wizard's profile loading: two enciphered profile files of 40
// profiles each deciphered, parsed and every profile's lists split into the
// items its page shows, against pugixml parsing the same plain documents
// alone. The sides take turns; the run ends with the median ratio (goal:
// within 2x).
#include "bench/Paired.h"

#include "ReUse/AES/AesManager.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "Vidmeld/Production/DeviceProfiles.h"

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Document(int file)
{
    std::string text = "<?xml version=\"1.0\"?>\r\n<Product>\r\n";
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(file * 100 + i);
        text += "<FormatInfo icon=\"p" + n + "\" Format=\".mp4\"><name>Profile " + n +
                "</name><description>A profile for the benchmark.</description>"
                "<VideoEnclist>H.264, MPEG-4</VideoEnclist><FrameRate>10 fps, 15 fps, 25 fps, 29.97 fps, 30 fps"
                "</FrameRate><Resolution>320 * 240, 640 * 480, 1280 * 720, 1920 * 1080</Resolution>"
                "<VideoBitrate>500 kbps, 800 kbps, 1500 kbps, 4000 kbps</VideoBitrate><AudioEnclist>AAC, MP3"
                "</AudioEnclist><SampleRate>22050 Hz, 44100 Hz, 48000 Hz</SampleRate><Channel>1 channel, 2 channels"
                "</Channel><AudioBitrate>96 kbps, 128 kbps, 192 kbps</AudioBitrate><EncParam><Width>640</Width>"
                "<Height>480</Height><FrameRate>29970</FrameRate><VideoBitrate>800000</VideoBitrate>"
                "<SampleRate>44100</SampleRate><Channels>2</Channels><AudioBitrate>128000</AudioBitrate></EncParam>"
                "</FormatInfo>\r\n";
    }
    return text + "</Product>\r\n";
}

struct Fixture {
    fs::path folder = fs::temp_directory_path() / ("vidmeld-outputbench-" + std::to_string(::getpid()));
    std::vector<std::string> plain;
    std::vector<CString> files;

    Fixture()
    {
        fs::create_directories(folder);
        for (int f = 0; f < 2; ++f) {
            plain.push_back(Document(f));
            const fs::path source = folder / ("plain" + std::to_string(f) + ".xml");
            const fs::path target = folder / ("format0" + std::to_string(f + 1) + ".dat");
            std::ofstream(source, std::ios::binary) << plain.back();
            EncryptFileData(source.string().c_str(), target.string().c_str(), GetDataFileKey(), 0, 0, 0);
            files.push_back(target.string().c_str());
        }
    }
    ~Fixture() { fs::remove_all(folder); }
};

void BM_LoadProfilesAgainstParsingAlone(benchmark::State& state)
{
    Fixture fixture;
    size_t shown = 0;
    auto load = [&] {
        const auto start = paired::Clock::now();
        for (const CString& file : fixture.files) {
            std::vector<DeviceProfile> profiles;
            LoadDeviceProfiles(file, profiles);
            for (const DeviceProfile& p : profiles) {
                std::vector<CString> items;
                for (const CString* list : {&p.videoEncoders, &p.frameRates, &p.resolutions, &p.videoBitRates,
                                            &p.audioEncoders, &p.sampleRates, &p.channels, &p.audioBitRates})
                    SplitProfileList(*list, items);
                items.push_back(FrameRateItem(LeadingInt(p.defaultFrameRate)));
                items.push_back(BitRateItem(LeadingInt(p.defaultVideoBitRate)));
                shown += items.size();
            }
        }
        return paired::Since(start);
    };
    auto parse = [&] {
        const auto start = paired::Clock::now();
        for (const std::string& text : fixture.plain) {
            pugi::xml_document document;
            document.load_buffer(text.data(), text.size());
            shown += document.select_nodes("Product/FormatInfo").size();
        }
        return paired::Since(start);
    };
    paired::Report(state, load, parse, 15);
    benchmark::DoNotOptimize(shown);
}

void BM_DecipherOnly(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
        for (const CString& file : fixture.files) {
            CString text;
            ReadEncryptedText(file, text);
            benchmark::DoNotOptimize(text.GetLength());
        }
}

} // namespace

BENCHMARK(BM_DecipherOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProfilesAgainstParsingAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
