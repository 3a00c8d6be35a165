// Sessions and connections: opening, options, and closing a handle with
// everything opened under it.
#include "Platform/WinInet/InternetObjects.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// One lock serves all handle trees; it is created on first use. It is not recursive, so
// CloseInternetTree, which calls itself, leaves locking to its caller.
std::mutex& InternetTreeLock()
{
    static std::mutex lock;
    return lock;
}

// Closes a handle and those under it; the tree's lock is held.
bool CloseInternetTree(HINTERNET handle)
{
    // This shared pointer keeps the object alive until the function returns, even after its handle
    // is closed below.
    const auto object = LookupKernelObjectAs<InternetObject>(handle);
    if (!object)
        return false;
    // Taken out first: each child leaves its parent's list as it closes.
    const std::vector<HINTERNET> children = std::move(object->children);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. The children
    // then erase themselves from this list while the loop walks the local one.
    object->children.clear();
    for (HINTERNET child : children)
        CloseInternetTree(child);
    // A session has no parent, and a parent object may already be gone; both give null here.
    if (const auto parent = object->parent.lock())
        std::erase(parent->children, handle);
    return CloseHandle(handle) != FALSE;
}

// A server name as it stands in a URL: a host name, an IPv4 address or an
// IPv6 address (bracketed); empty for anything else.
std::string InternetServerForUrl(const char* name)
{
    std::string text = name ? name : "";
    // Brackets are stripped before the check and put back at the end, so "::1" and "[::1]" both
    // give "[::1]".
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    if (text.empty() || text.size() > 253)
        return {};
    // A colon selects the IPv6 character set, so "host:80" is refused for its letters outside the
    // hexadecimal digits; the port has to come separately.
    const bool ipv6 = text.find(':') != std::string::npos;
    for (const char c : text) {
        // The character tests are undefined for negative values, which a plain char above 127 can
        // have.
        const unsigned char u = static_cast<unsigned char>(c);
        const bool allowed = ipv6 ? std::isxdigit(u) || c == ':' || c == '.' : std::isalnum(u) || c == '-' || c == '.';
        if (!allowed)
            return {};
    }
    if (!ipv6 && (text.front() == '-' || text.front() == '.'))
        return {};
    return ipv6 ? "[" + text + "]" : text;
}

} // namespace

HINTERNET RegisterInternetObject(const std::shared_ptr<InternetObject>& object,
                                 const std::shared_ptr<InternetObject>& parent)
{
    // Held from the parent check until the child is listed; otherwise a close in between would
    // miss the new handle and leave it open under a closed parent.
    std::lock_guard<std::mutex> guard(InternetTreeLock());
    // A parent closed meanwhile takes no more children.
    if (parent && !LookupKernelObject(parent->handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    object->handle = RegisterKernelObject(object);
    // The back reference is weak: a connection already owns its session, and a strong link along
    // the tree should not keep closed objects alive.
    object->parent = parent;
    if (parent) {
        parent->children.push_back(object->handle);
        // Copied once at opening, so a callback set on the parent later does not reach this
        // handle.
        object->statusCallback = parent->statusCallback;
    }
    return object->handle;
}

HINTERNET InternetOpenA(LPCSTR lpszAgent, DWORD dwAccessType, LPCSTR lpszProxy, LPCSTR lpszProxyBypass,
                        DWORD dwFlags)
{
    // Only the two access types without a named proxy are accepted; the proxy and bypass arguments
    // are not read.
    if ((dwAccessType != INTERNET_OPEN_TYPE_PRECONFIG && dwAccessType != INTERNET_OPEN_TYPE_DIRECT) ||
        dwFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto session = std::make_shared<InternetSession>();
    session->agent = lpszAgent ? lpszAgent : "";
    session->proxy = dwAccessType == INTERNET_OPEN_TYPE_PRECONFIG;
    return RegisterInternetObject(session, nullptr);
}

HINTERNET InternetConnectA(HINTERNET hInternet, LPCSTR lpszServerName, INTERNET_PORT nServerPort,
                           LPCSTR lpszUserName, LPCSTR lpszPassword, DWORD dwService, DWORD dwFlags,
                           DWORD_PTR dwContext)
{
    // InternetObjectAs has already set the error, either for a bad handle or for one of another
    // kind.
    const auto session = InternetObjectAs<InternetSession>(hInternet);
    if (!session)
        return nullptr;
    // Null and empty credentials both count as none; anything else is refused rather than silently
    // dropped.
    if (dwService != INTERNET_SERVICE_HTTP || (lpszUserName && *lpszUserName) || (lpszPassword && *lpszPassword)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto connection = std::make_shared<InternetConnection>();
    // Owning the session keeps its settings readable for as long as the connection object lives,
    // even if the session's handle is closed.
    connection->session = session;
    connection->server = InternetServerForUrl(lpszServerName);
    connection->port = nServerPort;
    if (connection->server.empty()) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    return RegisterInternetObject(connection, session);
}

BOOL InternetCloseHandle(HINTERNET hInternet)
{
    std::lock_guard<std::mutex> guard(InternetTreeLock());
    // The lookup comes first so that a handle which is not an internet object is turned away
    // before anything is closed. Lookup and closing share one lock, so two threads cannot both
    // close the same tree.
    if (!LookupKernelObjectAs<InternetObject>(hInternet) || !CloseInternetTree(hInternet)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength)
{
    const auto session = InternetObjectAs<InternetSession>(hInternet);
    if (!session)
        return FALSE;
    if (dwOption != INTERNET_OPTION_CONNECT_TIMEOUT && dwOption != INTERNET_OPTION_RECEIVE_TIMEOUT)
        return InternetResult(ERROR_INTERNET_INVALID_OPTION);
    // The length must match exactly; a larger buffer is refused too.
    if (!lpBuffer || dwBufferLength != sizeof(DWORD))
        return InternetResult(ERROR_INTERNET_BAD_OPTION_LENGTH);
    // Copied bytewise, so the caller's buffer needs no particular alignment. The value is capped
    // at 0x7FFFFFFF because long may have 32 bits: 0xFFFFFFFF would otherwise turn negative and
    // fail the "greater than 0" tests in HttpTransfer::Start.
    DWORD milliseconds = 0;
    std::memcpy(&milliseconds, lpBuffer, sizeof milliseconds);
    (dwOption == INTERNET_OPTION_CONNECT_TIMEOUT ? session->connectTimeoutMs : session->stallTimeoutMs) =
        static_cast<long>(std::min<DWORD>(milliseconds, 0x7FFFFFFF));
    return TRUE;
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET hInternet, INTERNET_STATUS_CALLBACK lpfnInternetCallback)
{
    std::lock_guard<std::mutex> guard(InternetTreeLock());
    const auto object = LookupKernelObjectAs<InternetObject>(hInternet);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        // Null cannot signal the failure, since it is a valid previous value meaning that no
        // callback was set.
        return INTERNET_INVALID_STATUS_CALLBACK;
    }
    return std::exchange(object->statusCallback, lpfnInternetCallback);
}

BOOL InternetSetTrustedAuthoritiesA(HINTERNET hInternet, LPCSTR lpszAuthorityFile)
{
    const auto session = InternetObjectAs<InternetSession>(hInternet);
    if (!session)
        return FALSE;
    // Null drops an earlier choice. Only the name is stored; the file is not opened here, so a
    // wrong path goes unnoticed in this call.
    session->authorityFile = lpszAuthorityFile ? lpszAuthorityFile : "";
    return TRUE;
}
