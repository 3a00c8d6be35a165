// The upload client's reply reader: header lines up to the first empty line,
// then the body in chunks of 1024 bytes under the client's cap, and the
// log-in reply's token line taken from it. A token line is empty or a single
// printable line that begins with "Auth=" and fits the token buffer.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/Production/UploadReply.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    DownloadReply reply(kUploadReplyCap);
    size_t at = 0;
    while (at < size) {
        const void* end = std::memchr(text + at, '\n', size - at);
        const size_t next = end ? static_cast<size_t>(static_cast<const char*>(end) - text) + 1 : size;
        TakeUploadReplyHeader(const_cast<char*>(text + at), 1, next - at, &reply);
        const bool blank = next - at <= 2 && (text[at] == '\r' || text[at] == '\n');
        at = next;
        if (blank)
            break;
    }
    for (; at < size; at += 1024)
        if (TakeUploadReplyChunk(const_cast<char*>(text + at), 1, size - at < 1024 ? size - at : 1024, &reply) == 0)
            break;
    const std::string token = LoginTokenLine(reply.Data().data(), reply.Received());
    if (token.empty())
        return 0;
    if (token.size() > kUploadTokenMax || token.compare(0, 5, "Auth=") != 0)
        std::abort();
    for (const char c : token)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            std::abort();
    return 0;
}
