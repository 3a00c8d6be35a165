#include "Vidmeld/Production/UploadReply.h"

#include <cstring>

std::string LoginTokenLine(const char* body, size_t size)
{
    static constexpr char kToken[] = "Auth=";
    size_t at = 0;
    while (at < size) {
        const void* found = std::memchr(body + at, '\n', size - at);
        const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - body) : size;
        size_t length = end - at;
        if (length > 0 && body[at + length - 1] == '\r')
            --length;
        if (length >= sizeof kToken - 1 && std::memcmp(body + at, kToken, sizeof kToken - 1) == 0) {
            if (length > kUploadTokenMax)
                return {};
            for (size_t i = 0; i < length; ++i) {
                const unsigned char c = static_cast<unsigned char>(body[at + i]);
                if (c < 0x20 || c > 0x7E)
                    return {};
            }
            return std::string(body + at, length);
        }
        at = end + 1;
    }
    return {};
}

size_t TakeUploadReplyHeader(char* line, size_t unit, size_t count, void* reply)
{
    static_cast<DownloadReply*>(reply)->HeaderLine(line, unit * count);
    return unit * count;
}

size_t TakeUploadReplyChunk(char* chunk, size_t unit, size_t count, void* reply)
{
    return static_cast<DownloadReply*>(reply)->Append(chunk, unit * count) ? unit * count : 0;
}
