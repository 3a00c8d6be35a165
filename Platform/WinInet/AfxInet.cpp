// The framework's URL parser.
#include "Platform/WinInet/AfxInet.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <strings.h>

namespace {

// The URL is taken apart from the left: the scheme is looked up in a small table, then the
// fragment, the object and the port are cut off, and what remains is the server. The work is done
// on local copies. The outputs are cleared first and assigned only after the last check, so a
// rejected URL leaves no partial result.
struct UrlScheme {
    const char* name;
    DWORD service;
    INTERNET_PORT port;
};

constexpr UrlScheme kUrlSchemes[] = {
    {"http", AFX_INET_SERVICE_HTTP, INTERNET_DEFAULT_HTTP_PORT},
    {"https", AFX_INET_SERVICE_HTTPS, INTERNET_DEFAULT_HTTPS_PORT},
    {"ftp", AFX_INET_SERVICE_FTP, 21},
};

} // namespace

BOOL AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject,
                 INTERNET_PORT& nPort)
{
    dwServiceType = AFX_INET_SERVICE_UNK;
    strServer.Empty();
    strObject.Empty();
    nPort = INTERNET_INVALID_PORT_NUMBER;
    std::string rest = pstrURL ? pstrURL : "";
    DWORD service = AFX_INET_SERVICE_HTTP;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
    if (const size_t scheme = rest.find("://"); scheme != std::string::npos) {
        const std::string name = rest.substr(0, scheme);
        service = AFX_INET_SERVICE_UNK;
        port = INTERNET_INVALID_PORT_NUMBER;
        for (const UrlScheme& known : kUrlSchemes)
            if (strcasecmp(name.c_str(), known.name) == 0) {
                service = known.service;
                port = known.port;
            }
        rest.erase(0, scheme + 3);
    }
    // This comes before the search for the object, or "host#a/b" would yield the server "host#a".
    if (const size_t fragment = rest.find('#'); fragment != std::string::npos)
        rest.erase(fragment);
    // A query may follow the server directly: "host?q=1" gives "host" and "/?q=1".
    const size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    std::string object = slash == std::string::npos ? "/" : rest.substr(slash);
    if (object.front() == '?')
        object.insert(0, "/");
    if (authority.find('@') != std::string::npos)
        return FALSE;
    // The port follows the last colon outside an IPv6 address's brackets.
    const size_t close = authority.rfind(']');
    // In "[::1]" the last colon lies inside the brackets and is no port; in "[::1]:8080" it lies
    // behind them.
    const size_t colon = authority.rfind(':');
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        const std::string digits = authority.substr(colon + 1);
        // At most five digits keeps std::stoi from overflowing; 99999 gets through here and fails
        // the range check.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            return FALSE;
        const int value = std::stoi(digits);
        if (value < 1 || value > 65535)
            return FALSE;
        port = static_cast<INTERNET_PORT>(value);
        authority.erase(colon);
    }
    if (authority.empty())
        return FALSE;
    dwServiceType = service;
    strServer = authority.c_str();
    strObject = object.c_str();
    nPort = port;
    return TRUE;
}
