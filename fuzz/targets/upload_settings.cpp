// The upload client's settings: the input is the settings file, read as the
// client reads it before every upload, and each of its lines is parsed as a
// service address. An address taken names a host without a path, a user
// name or a space.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/Production/YoutubeManager.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = fuzzing::WriteScratchFile("upload.ini", data, size);
    ReadUploadServiceSettings(file.c_str());
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        UploadEndpoint endpoint;
        if (ParseUploadEndpoint(line.c_str(), &endpoint) &&
            (endpoint.server.empty() || endpoint.host.find_first_of("/@ \t\r\n") != std::string::npos))
            std::abort();
        at = end + 1;
    }
    return 0;
}
