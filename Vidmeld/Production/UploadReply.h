// What the upload client reads from the service: a reply's body, whole up
// to a cap, and the log-in reply's token line.
#pragma once

#include "Platform/WinInet/WinInet.h"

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

// Reads the body of an answered request to its end; false when reading
// failed or the body is longer than kUploadReplyCap.
bool ReadUploadReply(HINTERNET request, std::string* body);
