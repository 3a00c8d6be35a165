/*
 * Collects a download as it arrives: header lines set m_total, body chunks grow m_data, and Status
 * prints both counts. A later readable length replaces an earlier one.
 */
#include "Vidmeld/CxImageDlg/DownloadReply.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

void DownloadReply::HeaderLine(const char* line, size_t size)
{
    static constexpr char kStatus[] = "HTTP/";
    static constexpr char kLength[] = "content-length:";
    if (size >= sizeof kStatus - 1 && std::memcmp(line, kStatus, sizeof kStatus - 1) == 0) {
        m_total = 0;
        return;
    }
    if (size < sizeof kLength - 1 || strncasecmp(line, kLength, sizeof kLength - 1) != 0)
        return;
    size_t i = sizeof kLength - 1;
    while (i < size && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    long long total = 0;
    size_t digits = 0;
    for (; i < size && std::isdigit(static_cast<unsigned char>(line[i])); ++i, ++digits) {
        if (digits == 18)
            return; // beyond any length a reply can carry: not readable
        total = total * 10 + (line[i] - '0');
    }
    while (i < size && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n'))
        ++i;
    // Other text after the digits, as in "12 34", stops i short of size, and the total stays as it
    // was.
    if (digits > 0 && i == size)
        m_total = total;
}

bool DownloadReply::Append(const char* chunk, size_t size)
{
    // Received() never exceeds m_cap, so this cannot wrap: with a cap of 10 and 8 bytes held, a
    // chunk of 3 is refused.
    if (size > m_cap - Received())
        return false;
    // Inserting before the last element keeps the closing zero last.
    m_data.insert(m_data.end() - 1, chunk, chunk + size);
    return true;
}

std::string DownloadReply::Status() const
{
    char text[48];
    std::snprintf(text, sizeof text, "%lld/%lld", static_cast<long long>(Received()), m_total);
    return text;
}
