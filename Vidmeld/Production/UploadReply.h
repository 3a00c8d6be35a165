// What the upload client reads from the service: a reply's body kept whole
// up to a cap (through the picture download's reply reader), and the log-in
// reply's token line.
#pragma once

#include "Vidmeld/CxImageDlg/DownloadReply.h"

#include <cstddef>
#include <string>

// The longest token line taken (the token buffer less its terminating zero).
constexpr size_t kUploadTokenMax = 1023;
// The largest reply body read from either service.
constexpr size_t kUploadReplyCap = 64 * 1024;

// The log-in reply's token line: the first line that begins with "Auth=",
// without its line end. Empty when there is none, or when that line is
// longer than kUploadTokenMax bytes or holds a byte outside printable ASCII
// (the line becomes a request header).
std::string LoginTokenLine(const char* body, size_t size);

// libcurl's header and body callbacks, filling the DownloadReply given as
// their user data; a body beyond the reply's cap ends the transfer.
size_t TakeUploadReplyHeader(char* line, size_t unit, size_t count, void* reply);
size_t TakeUploadReplyChunk(char* chunk, size_t unit, size_t count, void* reply);
