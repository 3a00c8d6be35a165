// The upload client's log-in reply: its body as read, under the client's
// cap, and the token line taken from it. A token line is empty or a single
// printable line that begins with "Auth=" and fits the token buffer.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/Production/UploadReply.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kUploadReplyCap)
        return 0;
    const std::string token = LoginTokenLine(reinterpret_cast<const char*>(data), size);
    if (token.empty())
        return 0;
    if (token.size() > kUploadTokenMax || token.compare(0, 5, "Auth=") != 0)
        std::abort();
    for (const char c : token)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            std::abort();
    return 0;
}
