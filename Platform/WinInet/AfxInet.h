// The framework's URL parser for internet clients: a URL split into the
// service, server, object path and port that a connection and a request
// are opened with.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/WinInet/WinInet.h"

#define AFX_INET_SERVICE_FTP 1
#define AFX_INET_SERVICE_HTTP INTERNET_SERVICE_HTTP
#define AFX_INET_SERVICE_UNK 0x1000
#define AFX_INET_SERVICE_HTTPS 0x1007

// "scheme://server[:port][/object]": HTTP, HTTPS and FTP are known (any
// other scheme gives AFX_INET_SERVICE_UNK), a URL without a scheme is
// HTTP; the port is the scheme's own unless given; the object starts with
// "/" (just "/" when the URL has none) and keeps its query, not its
// fragment. FALSE, with the outputs cleared, for a URL without a server,
// with a user name, or with a port that is not a number from 1 to 65535.
BOOL AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject,
                 INTERNET_PORT& nPort);
