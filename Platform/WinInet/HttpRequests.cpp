// HTTP requests on a connection: opening, sending the headers and body,
// the reply's status and reading its body.
#include "Platform/WinInet/InternetObjects.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <limits>
#include <string>

namespace {

// These calls take a request from opening to the last byte of its reply, with the network work
// left to its transfer object. HttpOpenRequestA checks the arguments and fills in the setup
// without sending anything. The body then goes out in one HttpSendRequestA call, or in pieces
// through HttpSendRequestExA, InternetWriteFile and HttpEndRequestA, where the shared `streaming`
// flag marks the time in which pieces are accepted. Both ways begin in StartRequest, which refuses
// a transfer already started. The query and read calls go through AnsweredRequest and fail until
// the reply's headers have arrived.
bool RequestLoopbackServer(const std::string& server)
{
    return server == "localhost" || server == "[::1]" || server.rfind("127.", 0) == 0;
}

// Splits the caller's header text into lines ("Name: value"), leaving out
// empty ones; false for a line without a name.
bool RequestHeaderLines(LPCSTR text, DWORD length, std::vector<std::string>* lines)
{
    if (!text)
        return true;
    // A length of -1 means the text ends at its terminating null.
    const size_t size = length == static_cast<DWORD>(-1) ? std::strlen(text) : length;
    size_t at = 0;
    while (at < size) {
        const void* found = std::memchr(text + at, '\n', size - at);
        // The last line needs no line break: `end` is then the text's size, and `at` moves past it
        // and ends the loop.
        const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
        std::string line(text + at, end - at);
        // Lines may end in CR LF or in LF alone.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        at = end + 1;
        if (line.empty())
            continue;
        // A stray CR or null inside a line is refused as well, since it could split or cut the
        // header once sent. The set is built with an explicit length of 2 because a plain literal
        // would stop at its null.
        const size_t colon = line.find(':');
        if (colon == 0 || colon == std::string::npos ||
            line.find_first_of(std::string("\r\0", 2)) != std::string::npos)
            return false;
        lines->push_back(std::move(line));
    }
    return true;
}

// The value of a "Content-Length" line, -1 when there is none, -2 when it
// is not a number.
long long RequestContentLength(const std::vector<std::string>& lines)
{
    static constexpr char kName[] = "content-length:";
    for (const std::string& line : lines) {
        // sizeof counts the terminating null, so one is subtracted to compare just the name and
        // its colon.
        if (line.size() < sizeof kName - 1 || strncasecmp(line.c_str(), kName, sizeof kName - 1) != 0)
            continue;
        size_t at = sizeof kName - 1;
        while (at < line.size() && line[at] == ' ')
            ++at;
        // 18 digits are at most 999,999,999,999,999,999, which fits a long long, so the sum below
        // cannot overflow. A line without a value is an error, not a length of 0.
        if (at == line.size() || line.size() - at > 18)
            return -2;
        long long value = 0;
        for (; at < line.size(); ++at) {
            // Signs and trailing blanks count as errors too.
            if (!std::isdigit(static_cast<unsigned char>(line[at])))
                return -2;
            value = value * 10 + (line[at] - '0');
        }
        // The first such line decides; later ones are not looked at.
        return value;
    }
    return -1;
}

// Starts the request with the caller's headers and a body of `bodyLength`
// bytes unless a "Content-Length" line says otherwise.
DWORD StartRequest(InternetRequest& request, LPCSTR headers, DWORD headersLength, long long bodyLength)
{
    // Checked before anything else so that the setup of a running transfer is not changed.
    if (request.transfer.Started())
        return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    std::vector<std::string> lines;
    if (!RequestHeaderLines(headers, headersLength, &lines))
        return ERROR_HTTP_INVALID_HEADER;
    const long long announced = RequestContentLength(lines);
    if (announced == -2)
        return ERROR_HTTP_INVALID_HEADER;
    // An announced length wins over the size passed in, so a caller can announce 100 bytes while
    // handing over fewer. An announced 0 counts as well; only -1 falls back to `bodyLength`.
    request.setup.bodyLength = announced >= 0 ? announced : bodyLength;
    // The headers collected at opening follow the caller's. They are copied, not moved, so the
    // request keeps them.
    lines.insert(lines.end(), request.openHeaders.begin(), request.openHeaders.end());
    request.setup.headers = std::move(lines);
    return request.transfer.Start(request.setup);
}

// A request whose reply's headers arrived; null with the error set.
std::shared_ptr<InternetRequest> AnsweredRequest(HINTERNET handle)
{
    auto request = InternetObjectAs<InternetRequest>(handle);
    if (request && !request->transfer.Answered()) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return nullptr;
    }
    return request;
}

} // namespace

HINTERNET HttpOpenRequestA(HINTERNET hConnect, LPCSTR lpszVerb, LPCSTR lpszObjectName, LPCSTR lpszVersion,
                           LPCSTR lpszReferrer, LPCSTR* lplpszAcceptTypes, DWORD dwFlags, DWORD_PTR dwContext)
{
    const auto connection = InternetObjectAs<InternetConnection>(hConnect);
    if (!connection)
        return nullptr;
    const std::string verb = lpszVerb && *lpszVerb ? lpszVerb : "GET";
    const std::string object = lpszObjectName && *lpszObjectName ? lpszObjectName : "/";
    const auto printable = [](const std::string& text) {
        // This admits visible ASCII only. Bytes from 0x80 up fail whether char is signed
        // (negative) or not (too large), and blanks or line breaks cannot get into the request
        // line or a header.
        return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    };
    const bool verbValid = std::all_of(verb.begin(), verb.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    // Verbs are upper case only, so "get" is refused. The version may be left out but otherwise
    // has to be exactly HTTP/1.1.
    if (!verbValid || (lpszVersion && std::strcmp(lpszVersion, "HTTP/1.1") != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An empty name was replaced by "/" above, so front() has a character to look at.
    if (object.front() != '/' || !printable(object)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto request = std::make_shared<InternetRequest>();
    request->connection = connection;
    const InternetSession& session = *connection->session;
    HttpTransferSetup& setup = request->setup;
    setup.secure = (dwFlags & INTERNET_FLAG_SECURE) != 0;
    // The connection's own port comes first; without one the secure flag chooses between the HTTPS
    // and HTTP defaults.
    const INTERNET_PORT port = connection->port != INTERNET_INVALID_PORT_NUMBER ? connection->port
                               : setup.secure                                 ? INTERNET_DEFAULT_HTTPS_PORT
                                                                              : INTERNET_DEFAULT_HTTP_PORT;
    setup.url = (setup.secure ? "https://" : "http://") + connection->server + ":" + std::to_string(port) + object;
    setup.verb = verb;
    // Redirects are followed for GET only; with other verbs the caller sees the redirect reply
    // itself.
    setup.followRedirects = verb == "GET" && !(dwFlags & INTERNET_FLAG_NO_AUTO_REDIRECT);
    setup.agent = session.agent;
    // A server on this machine is reached directly even when the session uses a proxy.
    setup.proxy = session.proxy && !RequestLoopbackServer(connection->server);
    setup.connectTimeoutMs = session.connectTimeoutMs;
    setup.stallTimeoutMs = session.stallTimeoutMs;
    setup.authorityFile = session.authorityFile;
    if (lpszReferrer && *lpszReferrer) {
        if (!printable(lpszReferrer)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        request->openHeaders.push_back(std::string("Referer: ") + lpszReferrer);
    }
    std::string accepted;
    // The list ends with a null pointer and may itself be null. Two types are joined as
    // "text/html, image/png" in a single header.
    for (LPCSTR* type = lplpszAcceptTypes; type && *type; ++type)
        accepted += (accepted.empty() ? "" : ", ") + std::string(*type);
    if (!accepted.empty())
        request->openHeaders.push_back("Accept: " + accepted);
    // Registration comes after the checks, so a refused open leaves no handle behind.
    HINTERNET handle = RegisterInternetObject(request, connection);
    if (handle && dwContext != 0 && request->statusCallback) {
        // The callback may close the request: the waiting call then ends.
        const INTERNET_STATUS_CALLBACK callback = request->statusCallback;
        // The hook is stored in the request's own transfer, so capturing the shared pointer would
        // make the request keep itself alive. The raw pointer is only compared, never followed.
        const InternetObject* opened = request.get();
        request->transfer.SetWaitHook([handle, opened, callback, dwContext] {
            callback(handle, dwContext, INTERNET_STATUS_RECEIVING_RESPONSE, nullptr, 0);
            // Looked up anew after each callback: a closed handle, or one that now names another
            // object, no longer matches, and the hook returns false.
            return LookupKernelObjectAs<InternetObject>(handle).get() == opened;
        });
    }
    return handle;
}

BOOL HttpSendRequestA(HINTERNET hRequest, LPCSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                      DWORD dwOptionalLength)
{
    // This shared pointer keeps the request alive for the whole call, even if a status callback
    // closes its handle meanwhile.
    const auto request = InternetObjectAs<InternetRequest>(hRequest);
    if (!request)
        return FALSE;
    // A length without a buffer counts as no body.
    const DWORD bodyLength = lpOptional ? dwOptionalLength : 0;
    DWORD error = StartRequest(*request, lpszHeaders, dwHeadersLength, bodyLength);
    if (error == 0 && bodyLength > 0)
        error = request->transfer.Write(static_cast<const char*>(lpOptional), bodyLength);
    // Each step runs only if those before it succeeded, so the first error is the one reported.
    if (error == 0)
        error = request->transfer.FinishSending();
    return InternetResult(error);
}

BOOL HttpSendRequestExA(HINTERNET hRequest, LPINTERNET_BUFFERSA lpBuffersIn, LPINTERNET_BUFFERSA lpBuffersOut,
                        DWORD dwFlags, DWORD_PTR dwContext)
{
    const auto request = InternetObjectAs<InternetRequest>(hRequest);
    if (!request)
        return FALSE;
    // Only a single buffer is accepted; a chained one is refused before anything starts.
    if (lpBuffersIn && (lpBuffersIn->dwStructSize != sizeof(INTERNET_BUFFERSA) || lpBuffersIn->Next))
        return InternetResult(ERROR_INVALID_PARAMETER);
    // The announced length is the total, not the size of this first piece: with a total of 100 and
    // 40 bytes here, InternetWriteFile has to supply the other 60.
    DWORD error = lpBuffersIn ? StartRequest(*request, lpBuffersIn->lpcszHeader, lpBuffersIn->dwHeadersLength,
                                             lpBuffersIn->dwBufferTotal)
                              : StartRequest(*request, nullptr, 0, 0);
    if (error == 0 && lpBuffersIn && lpBuffersIn->lpvBuffer && lpBuffersIn->dwBufferLength > 0)
        error = request->transfer.Write(static_cast<const char*>(lpBuffersIn->lpvBuffer), lpBuffersIn->dwBufferLength);
    // A failed start or first write also clears the flag, so InternetWriteFile and HttpEndRequestA
    // then refuse the request.
    request->streaming = error == 0;
    return InternetResult(error);
}

BOOL InternetWriteFile(HINTERNET hFile, LPCVOID lpBuffer, DWORD dwNumberOfBytesToWrite,
                       LPDWORD lpdwNumberOfBytesWritten)
{
    // Cleared ahead of the checks, so a failing call reports 0 bytes.
    if (lpdwNumberOfBytesWritten)
        *lpdwNumberOfBytesWritten = 0;
    const auto request = InternetObjectAs<InternetRequest>(hFile);
    if (!request)
        return FALSE;
    if (!lpBuffer || !lpdwNumberOfBytesWritten)
        return InternetResult(ERROR_INVALID_PARAMETER);
    if (!request->streaming)
        return InternetResult(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    const DWORD error = request->transfer.Write(static_cast<const char*>(lpBuffer), dwNumberOfBytesToWrite);
    // The count is all or nothing; a failed write leaves it at 0.
    if (error == 0)
        *lpdwNumberOfBytesWritten = dwNumberOfBytesToWrite;
    return InternetResult(error);
}

BOOL HttpEndRequestA(HINTERNET hRequest, LPINTERNET_BUFFERSA lpBuffersOut, DWORD dwFlags, DWORD_PTR dwContext)
{
    const auto request = InternetObjectAs<InternetRequest>(hRequest);
    if (!request)
        return FALSE;
    if (!request->streaming)
        return InternetResult(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // A body not yet whole can still be completed.
    const DWORD error = request->transfer.FinishSending();
    // Only the wrong-state error keeps the request open for more writes and another
    // HttpEndRequestA. Success or any other error ends the streaming.
    request->streaming = error == ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    return InternetResult(error);
}

BOOL HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                    LPDWORD lpdwIndex)
{
    const auto request = AnsweredRequest(hRequest);
    if (!request)
        return FALSE;
    if (!lpdwBufferLength)
        return InternetResult(ERROR_HTTP_INVALID_QUERY_REQUEST);
    if (dwInfoLevel == HTTP_QUERY_CONTENT_LENGTH) {
        const long long length = request->transfer.ContentLength();
        // A negative length stands for a reply that did not state one.
        if (length < 0)
            return InternetResult(ERROR_HTTP_HEADER_NOT_FOUND);
        const std::string text = std::to_string(length);
        // The size needed includes the terminating null, the size reported on success does not:
        // for 1234 a short buffer is answered with 5, a filled one with 4.
        if (!lpBuffer || *lpdwBufferLength < text.size() + 1) {
            *lpdwBufferLength = static_cast<DWORD>(text.size() + 1);
            return InternetResult(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(lpBuffer, text.c_str(), text.size() + 1);
        *lpdwBufferLength = static_cast<DWORD>(text.size());
        return TRUE;
    }
    // The status is given only as a number; asking for it without the number flag is refused.
    if (dwInfoLevel != (HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER))
        return InternetResult(ERROR_HTTP_INVALID_QUERY_REQUEST);
    if (!lpBuffer || *lpdwBufferLength < sizeof(DWORD)) {
        *lpdwBufferLength = sizeof(DWORD);
        return InternetResult(ERROR_INSUFFICIENT_BUFFER);
    }
    // Copied bytewise below because the caller's buffer need not be aligned for a DWORD.
    const DWORD status = static_cast<DWORD>(request->transfer.Status());
    std::memcpy(lpBuffer, &status, sizeof status);
    *lpdwBufferLength = sizeof(DWORD);
    return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET hFile, LPDWORD lpdwNumberOfBytesAvailable, DWORD dwFlags,
                                DWORD_PTR dwContext)
{
    const auto request = AnsweredRequest(hFile);
    if (!request)
        return FALSE;
    if (!lpdwNumberOfBytesAvailable)
        return InternetResult(ERROR_INVALID_PARAMETER);
    size_t held = 0;
    // Asking for a single byte avoids waiting for a full buffer. The amount held is capped at the
    // largest DWORD and is stored even when an error is returned.
    const DWORD error = request->transfer.Await(1, &held);
    *lpdwNumberOfBytesAvailable = static_cast<DWORD>(std::min<size_t>(held, std::numeric_limits<DWORD>::max()));
    return InternetResult(error);
}

BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead)
{
    if (lpdwNumberOfBytesRead)
        *lpdwNumberOfBytesRead = 0;
    const auto request = AnsweredRequest(hFile);
    if (!request)
        return FALSE;
    // A null buffer is allowed when no bytes are asked for.
    if (!lpdwNumberOfBytesRead || (!lpBuffer && dwNumberOfBytesToRead > 0))
        return InternetResult(ERROR_INVALID_PARAMETER);
    size_t held = 0;
    const DWORD error = request->transfer.Await(dwNumberOfBytesToRead, &held);
    // Nothing is taken from the transfer after an error, so the count stays at 0. Otherwise it is
    // what Take returns, not the size asked for.
    if (error != 0)
        return InternetResult(error);
    *lpdwNumberOfBytesRead = static_cast<DWORD>(request->transfer.Take(static_cast<char*>(lpBuffer), dwNumberOfBytesToRead));
    return TRUE;
}
