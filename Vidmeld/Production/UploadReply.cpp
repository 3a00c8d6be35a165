// The upload client's reading of a reply and its log-in token line.
#include "Vidmeld/Production/UploadReply.h"

#include <cstring>

// Walks the buffer line by line using size, so the body needs no terminating zero.
// "A=1\r\nAuth=xy\r\n" gives "Auth=xy"; a last line without '\n' runs to the end of the buffer.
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
        // sizeof counts the terminating zero, hence the minus one: 5 bytes are compared.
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

bool ReadUploadReply(HINTERNET request, std::string* body)
{
    body->clear();
    for (;;) {
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request, &available, 0, 0))
            return false;
        if (available == 0)
            return true;
        // Checked before growing, so the body never exceeds the cap and the subtraction can't
        // wrap. With 65000 bytes held, at most 536 more are accepted.
        if (available > kUploadReplyCap - body->size())
            return false;
        const size_t at = body->size();
        body->resize(at + available);
        DWORD read = 0;
        if (!InternetReadFile(request, body->data() + at, available, &read))
            return false;
        // A read may deliver fewer bytes than announced; the unused tail is cut off.
        body->resize(at + read);
    }
}
