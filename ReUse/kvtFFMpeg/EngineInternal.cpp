/*
 * Gives error codes a readable text, falling back to the system's wording when FFmpeg has none,
 * and maps Windows-style file names to host paths; a name that cannot be mapped is returned
 * unchanged.
 */
#include "EngineInternal.h"

#include "FFApi.h"

#include "Platform/Kernel/HostPath.h"

#include <cctype>
#include <cstring>

std::string ErrorText(const FFApi& api, int error)
{
    char text[128];
    if (api.av_strerror(error, text, sizeof(text)) < 0)
        std::snprintf(text, sizeof(text), "%s", std::strerror(AVUNERROR(error)));
    return text;
}

std::string EngineFilePath(const char* name)
{
    const bool drive = std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
    if (!drive && !std::strchr(name, '\\'))
        return name;
    const char* colon = std::strchr(name, ':');
    if (colon && !drive)
        return name; // a protocol ("http://", "pipe:")
    HostPath host = ResolveHostPath(name);
    return host.valid ? host.path : name;
}
