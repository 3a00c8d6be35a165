/*
 * Fills a table of typed function pointers by exported name, then compares the major versions of
 * the loaded libraries with those of the headers. GetFFApi keeps one such table for the process
 * behind a mutex and hands out a pointer to it.
 */
#include "FFApi.h"

#include "DLLManager.h"

#include <mutex>

std::string ResolveFFApi(FFApi& api, void* (*resolver)(const char* name))
{
    if (!resolver)
        return "the FFmpeg libraries are not loaded";
// decltype takes each pointer's type from the header's declaration; the first missing name returns
// at once, leaving later members unset.
#define VM_FFAPI_RESOLVE(name) \
    api.name = reinterpret_cast<decltype(&::name)>(resolver(#name)); \
    if (!api.name) \
        return "the FFmpeg function " #name " was not found";
    VM_FFAPI_FUNCTIONS(VM_FFAPI_RESOLVE)
#undef VM_FFAPI_RESOLVE

    struct VersionCheck {
        const char* library;
        unsigned found;
        unsigned wanted;
    } checks[] = {
        {"libavutil", api.avutil_version() >> 16, LIBAVUTIL_VERSION_MAJOR},
        {"libavcodec", api.avcodec_version() >> 16, LIBAVCODEC_VERSION_MAJOR},
        {"libavformat", api.avformat_version() >> 16, LIBAVFORMAT_VERSION_MAJOR},
        {"libavfilter", api.avfilter_version() >> 16, LIBAVFILTER_VERSION_MAJOR},
        {"libavdevice", api.avdevice_version() >> 16, LIBAVDEVICE_VERSION_MAJOR},
        {"libswscale", api.swscale_version() >> 16, LIBSWSCALE_VERSION_MAJOR},
        {"libswresample", api.swresample_version() >> 16, LIBSWRESAMPLE_VERSION_MAJOR},
    };
    // The major number sits above the low 16 bits: version 57.28.100 is 3742820, and shifted right
    // by 16 gives 57.
    for (const VersionCheck& check : checks) {
        if (check.found != check.wanted)
            return std::string(check.library) + " has major version " + std::to_string(check.found) +
                   ", the engine needs " + std::to_string(check.wanted);
    }
    return "";
}

const FFApi* GetFFApi(std::string* whyNot)
{
    static std::mutex lock;
    static FFApi api;
    static bool resolved = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!resolved) {
        // Resolving into a local copy leaves the shared table untouched on failure, and the next
        // call tries again.
        FFApi candidate;
        std::string reason = ResolveFFApi(candidate, GetFFmpegResolver());
        if (!reason.empty()) {
            if (whyNot)
                *whyNot = reason;
            return nullptr;
        }
        api = candidate;
        resolved = true;
    }
    return &api;
}
