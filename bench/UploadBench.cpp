// The upload client against "curl -T": a 200 MB file sent to a loopback
// server of this process (which reads and drops the body), the client's
// whole Upload (log-in and upload) against curl's PUT of the same file,
// curl's start-up taken out (its run with an empty file subtracted);
// interleaved rounds with the median ratio (bench/Paired.h), wall clock on
// both sides. Checked in the run: the server received both bodies whole.
// The file and the settings are made untimed.
#include "ReUse/IniSettings.h"
#include "Vidmeld/Production/YoutubeManager.h"

#include "bench/Paired.h"
#include "tests/support/LoopbackHttpServer.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr long long kUploadBenchBytes = 200ll << 20;

// The last large body each side's request brought (ours posts to the
// upload path, curl puts to /put): its length, and whether it arrived whole
// (the server keeps no more of it).
struct UploadBenchBody {
    long long length = 0;
    bool complete = false;
};
std::mutex g_uploadBenchBodiesLock;
UploadBenchBody g_uploadBenchBodies[2];

paired::Likeness SameBodiesReceived()
{
    std::lock_guard<std::mutex> lock(g_uploadBenchBodiesLock);
    const UploadBenchBody& ours = g_uploadBenchBodies[0];
    const UploadBenchBody& tool = g_uploadBenchBodies[1];
    const auto whole = [](const UploadBenchBody& body) {
        return body.complete && body.length == kUploadBenchBytes ? body.length : 0;
    };
    return paired::SameCount(whole(ours), whole(tool), "body bytes received whole");
}

loopback::Reply UploadBenchAnswer(const loopback::Request& request)
{
    if (request.bodyLength > (1 << 20)) {
        std::lock_guard<std::mutex> lock(g_uploadBenchBodiesLock);
        g_uploadBenchBodies[request.target == "/put" ? 1 : 0] = {request.bodyLength, request.complete};
    }
    if (request.target == "/accounts/ClientLogin")
        return {200, "SID=1\nAuth=bench-token\n"};
    return {200, "<entry/>"};
}

struct UploadBenchInputs {
    UploadBenchInputs()
    {
        folder = fs::temp_directory_path() / ("vmbench_upload_" + std::to_string(getpid()));
        fs::create_directories(folder);
        std::ofstream out(folder / "large.mp4", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (long long at = 0; at < kUploadBenchBytes; at += static_cast<long long>(block.size())) {
            block[0] = static_cast<char>(at >> 20);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        std::ofstream(folder / "empty.mp4", std::ios::binary);
        const std::string settings = (folder / "globalconfig.dat").string();
        WriteIniString(settings.c_str(), "UploadService", "AccountServer", ("http://" + server.HostPort()).c_str());
        WriteIniString(settings.c_str(), "UploadService", "UploadServer", ("http://" + server.HostPort()).c_str());
        WriteIniString(settings.c_str(), "UploadService", "DeveloperToken", "bench123");
        WriteIniString(settings.c_str(), "UploadService", "DeveloperKey", "bench-key_0123456789");
        ready = out.good() && server.Ready();
    }
    ~UploadBenchInputs() { fs::remove_all(folder); }
    std::vector<std::string> Curl(const char* file) const
    {
        return {"curl", "-s", "-S", "-f", "-o", "/dev/null", "-H", "Expect:", "-T", (folder / file).string(),
                "http://" + server.HostPort() + "/put"};
    }
    fs::path folder;
    loopback::Server server{&UploadBenchAnswer, {}, {}, 0};
    bool ready = false;
};

void BM_UploadVsCurl(benchmark::State& state)
{
    static UploadBenchInputs in;
    paired::ToolOperation curl(in.Curl("large.mp4"), in.Curl("empty.mp4"));
    if (!in.ready || !curl.Works()) {
        state.SkipWithError("the file, the server or curl is not ready");
        return;
    }
    const std::string video = (in.folder / "large.mp4").string();
    auto ours = [&]() {
        CYoutubeManager client;
        client.m_strSettingsFile = (in.folder / "globalconfig.dat").c_str();
        return paired::Time([&]() {
            if (client.Upload(video.c_str(), "", "bench@example.net", "secret") != kUploadDone)
                std::abort();
        });
    };
    paired::Report(state, ours, curl, SameBodiesReceived, 9);
    state.counters["MB"] = static_cast<double>(kUploadBenchBytes >> 20);
}

} // namespace

BENCHMARK(BM_UploadVsCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
