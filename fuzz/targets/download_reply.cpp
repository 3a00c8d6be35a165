// The picture download's reply reader: header lines up to the first empty
// line, then the body in chunks of 1024 bytes, under a cap of 4096 bytes.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/CxImageDlg/DownloadReply.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    DownloadReply reply(4096);
    size_t at = 0;
    while (at < size) {
        const void* end = std::memchr(text + at, '\n', size - at);
        const size_t next = end ? static_cast<size_t>(static_cast<const char*>(end) - text) + 1 : size;
        reply.HeaderLine(text + at, next - at);
        const bool blank = next - at <= 2 && (text[at] == '\r' || text[at] == '\n');
        at = next;
        if (blank)
            break;
    }
    for (; at < size; at += 1024)
        reply.Append(text + at, size - at < 1024 ? size - at : 1024);
    reply.Status();
    return reply.Data().back() == '\0' ? 0 : -1;
}
