/*
 * Starts FFmpeg once for the process and keeps a list of names read from a text file. The two
 * parts share nothing and have a lock each. An entry's value is its position in the list, so only
 * the strings are stored, and loading fills the list just when it is empty; FreeNameTable has to
 * run before another file can replace it.
 */
#include "EngineStartup.h"

#include "DLLManager.h"
#include "FFApi.h"

#include "Platform/Kernel/HostPath.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace {

std::mutex g_startLock;
bool g_started = false;

constexpr size_t kNameTableCapacity = 500;
constexpr int kNameTableValues = 171;
std::mutex g_nameLock;
std::vector<std::string> g_names;

} // namespace

int InitFFmpegOnce(const char* folder)
{
    std::lock_guard<std::mutex> guard(g_startLock);
    if (g_started)
        return 0;
    g_started = true; // set before loading: a failed load is not retried
    LoadFFmpegLibraries(folder ? folder : "");
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    // FFmpeg 5.1 registers its codecs, filters and formats itself; devices
    // and the network layer still need their calls.
    if (const FFApi* api = GetFFApi()) {
        api->avdevice_register_all();
        api->avformat_network_init();
    }
    return 0;
}

void LoadNameTable(const char* path)
{
    std::lock_guard<std::mutex> guard(g_nameLock);
    // A file that gave no entries leaves the list empty, so the next call reads again.
    if (!g_names.empty() || !path)
        return;
    HostPath host = ResolveHostPath(path);
    if (!host.valid)
        return;
    std::ifstream in(host.path, std::ios::binary);
    if (!in) {
        std::ofstream create(host.path, std::ios::binary); // a missing file is created empty
        return;
    }
    std::stringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    size_t start = 0;
    while (start < text.size() && g_names.size() < kNameTableCapacity) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (line.size() <= 2)
            continue;
        // A line "{abc}" ending in CRLF arrives here with its "\r"; dropping that leaves "{abc}",
        // and the entry stored is "abc".
        line.pop_back(); // the last character (the "\r" of a CRLF line)
        if (line.find("/*") != std::string::npos || line.find("*/") != std::string::npos)
            continue;
        size_t open = line.find('{');
        if (open == std::string::npos)
            continue;
        size_t close = line.find('}', open + 1);
        // Skipped lines take no position: if the second of three lines is "{}", the third gets
        // value 1.
        if (close == std::string::npos || close == open + 1)
            continue;
        g_names.push_back(line.substr(open + 1, close - open - 1));
    }
}

int LookupNameTable(const char* name)
{
    if (!name)
        return 0;
    std::lock_guard<std::mutex> guard(g_nameLock);
    for (size_t i = 0; i < g_names.size(); ++i) {
        // A match at position 171 or later gives 0, the same answer as no match and as the first
        // entry.
        if (strcasecmp(g_names[i].c_str(), name) == 0)
            return i < static_cast<size_t>(kNameTableValues) ? static_cast<int>(i) : 0;
    }
    return 0;
}

int FreeNameTable()
{
    std::lock_guard<std::mutex> guard(g_nameLock);
    g_names.clear();
    return 0;
}

int GetNameTableValue(int position)
{
    return position >= 0 && position < kNameTableValues ? position : -1;
}
