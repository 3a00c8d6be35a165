// What a picture download receives: the reply's header lines, of which the
// content length gives the expected total, and the body's chunks, kept
// zero-terminated up to a cap.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class DownloadReply {
public:
    explicit DownloadReply(size_t cap) : m_cap(cap) { m_data.push_back('\0'); }

    // One header line (its line end included or not). A status line
    // ("HTTP/...") starts a new reply, as after a redirection: the total is
    // forgotten.
    void HeaderLine(const char* line, size_t size);
    // Appends a chunk of the body; false (and nothing kept of it) when the
    // body would grow beyond the cap.
    bool Append(const char* chunk, size_t size);

    // The content length announced, 0 without a readable one.
    long long Total() const { return m_total; }
    size_t Received() const { return m_data.size() - 1; }
    // The body followed by a terminating zero byte.
    const std::vector<char>& Data() const { return m_data; }
    // "received/total".
    std::string Status() const;

private:
    size_t m_cap;
    long long m_total = 0;
    std::vector<char> m_data;
};
