// One HTTP request's transfer over libcurl's multi interface, run inside
// the caller's calls, and libcurl's results as internet error codes.
#include "Platform/WinInet/HttpTransfer.h"

#include "Platform/WinInet/WinInet.h"

#include "Platform/WinInet/CurlLibrary.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// The reply held ahead of the reads, and the longest wait between two
// looks at the transfer.
constexpr size_t kTransferReadAhead = 64 * 1024;
constexpr int kTransferPollMs = 1000;
// Used only when a wait hook is set. The hook is asked between polls, so this bounds how long a
// quiet connection can delay a cancellation.
constexpr int kTransferHookPollMs = 50;
// The send buffer: large enough that a big body goes in few writes.
constexpr long kTransferSendBuffer = 512 * 1024;

// libcurl, loaded by the first Start.
const CurlLibrary& TransferCurl() { return *LoadedCurl(); }

CURL* Easy(void* easy) { return static_cast<CURL*>(easy); }
CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

// The name must be followed directly by a colon, in any letter case: "Accept" matches "accept:
// text/html" but not "Accept-Language: en", where a hyphen stands at index 6. The size test keeps
// that index within the line.
bool TransferHasHeader(const std::vector<std::string>& headers, const char* name)
{
    const size_t length = std::strlen(name);
    for (const std::string& line : headers)
        if (line.size() > length && line[length] == ':' && strncasecmp(line.c_str(), name, length) == 0)
            return true;
    return false;
}

} // namespace

HttpTransfer::~HttpTransfer()
{
    // The easy handle leaves the multi handle before either is cleaned up, and the header list
    // goes last because libcurl uses it without copying. Each member is tested, since Start may
    // have failed partway or never run.
    if (m_easy) {
        TransferCurl().multi_remove_handle(Multi(m_multi), Easy(m_easy));
        TransferCurl().easy_cleanup(Easy(m_easy));
    }
    if (m_multi)
        TransferCurl().multi_cleanup(Multi(m_multi));
    if (m_headerList)
        TransferCurl().slist_free_all(static_cast<curl_slist*>(m_headerList));
}

// Builds the request, then drives it until ReadBody pauses for lack of bytes or TakeHeader sees
// the final headers. Meant for one call per object: the handles are overwritten, not released, and
// the flags are not reset. On an early return, whatever was created stays in the members for the
// destructor.
DWORD HttpTransfer::Start(const HttpTransferSetup& setup)
{
    if (!LoadedCurl())
        return ERROR_INTERNET_INTERNAL_ERROR; // libcurl cannot be loaded
    m_multi = TransferCurl().multi_init();
    m_easy = TransferCurl().easy_init();
    if (!m_multi || !m_easy)
        return ERROR_NOT_ENOUGH_MEMORY;
    // The caller's headers in order, then the accepted types; libcurl adds
    // none of its own ("Expect", a form "Content-Type", "Accept: */*").
    std::vector<std::string> lines = setup.headers;
    // A name with nothing after its colon tells libcurl to leave out its own header of that name.
    // For the next two this is done only when the caller gave no such header, which would
    // otherwise be joined by a contradicting line.
    lines.push_back("Expect:");
    if (!TransferHasHeader(setup.headers, "Content-Type"))
        lines.push_back("Content-Type:");
    if (!TransferHasHeader(setup.headers, "Accept"))
        lines.push_back("Accept:");
    curl_slist* list = nullptr;
    for (const std::string& line : lines) {
        // A failed append returns null and leaves the old list intact, so the list must not be
        // overwritten before the check. Until m_headerList is set, this function alone can free
        // it.
        curl_slist* grown = TransferCurl().slist_append(list, line.c_str());
        if (!grown) {
            TransferCurl().slist_free_all(list);
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        list = grown;
    }
    m_headerList = list;

    CURL* curl = Easy(m_easy);
    TransferCurl().easy_setopt(curl, CURLOPT_URL, setup.url.c_str());
    m_followRedirects = setup.followRedirects;
    if (m_followRedirects) {
        // A redirection may change the scheme, so both are allowed here. Beyond ten redirections
        // libcurl ends the transfer with a code that Failure reports as
        // ERROR_INTERNET_INTERNAL_ERROR.
        TransferCurl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        TransferCurl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        TransferCurl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        TransferCurl().easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    } else {
        TransferCurl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, setup.secure ? "https" : "http");
        TransferCurl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    }
    // No signal: writes to a connection the peer closed fail without SIGPIPE.
    TransferCurl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    TransferCurl().easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    if (!setup.agent.empty())
        TransferCurl().easy_setopt(curl, CURLOPT_USERAGENT, setup.agent.c_str());
    // When the option is left alone, libcurl takes the proxy from the environment, so only the
    // direct case needs a setting.
    if (!setup.proxy)
        TransferCurl().easy_setopt(curl, CURLOPT_PROXY, "");
    if (setup.connectTimeoutMs > 0)
        TransferCurl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, setup.connectTimeoutMs);
    // The transfer fails when it stays below one byte a second for this many seconds. Milliseconds
    // are cut to whole seconds: 60000 gives 60, 1999 gives 1, and 500 would give 0, which turns
    // the check off, hence the minimum of 1.
    if (setup.stallTimeoutMs > 0) {
        TransferCurl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        TransferCurl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, setup.stallTimeoutMs / 1000));
    }
    if (setup.secure) {
        TransferCurl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 demands that the certificate match the server's name. The version set below
        // is the lowest accepted, not the only one.
        TransferCurl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        TransferCurl().easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (!setup.authorityFile.empty()) {
            TransferCurl().easy_setopt(curl, CURLOPT_CAINFO, setup.authorityFile.c_str());
            // Clears the default certificate directory, which libcurl could otherwise consult
            // besides the given file.
            TransferCurl().easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        }
    }
    TransferCurl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpTransfer::TakeHeader);
    // The static callbacks get the object back through this pointer, so it must stay at the same
    // address while the easy handle lives; the deleted copy operations also rule out moves.
    TransferCurl().easy_setopt(curl, CURLOPT_HEADERDATA, this);
    TransferCurl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpTransfer::TakeReply);
    TransferCurl().easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // Must be set before Drive runs, because ReadBody takes 0 to mean that the body is complete.
    m_bodyLeft = setup.bodyLength;
    if (setup.verb == "GET" && setup.bodyLength == 0) {
        TransferCurl().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        // Everything but a GET without a body goes through libcurl's POST path, which pulls the
        // body from ReadBody. Another verb then replaces only the word on the request line: a GET
        // with 5 bytes is sent like a POST but named GET.
        TransferCurl().easy_setopt(curl, CURLOPT_POST, 1L);
        TransferCurl().easy_setopt(curl, CURLOPT_READFUNCTION, &HttpTransfer::ReadBody);
        TransferCurl().easy_setopt(curl, CURLOPT_READDATA, this);
        TransferCurl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(setup.bodyLength));
        TransferCurl().easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kTransferSendBuffer);
        if (setup.verb != "POST")
            TransferCurl().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, setup.verb.c_str());
    }
    if (TransferCurl().multi_add_handle(Multi(m_multi), curl) != CURLM_OK)
        return ERROR_INTERNET_INTERNAL_ERROR;
    return Drive([this] { return m_sendPaused || m_answered; });
}

// The bytes are not copied into the object: ReadBody reads straight from the caller's buffer while
// Drive runs, so the call returns only after dropping the pointer.
DWORD HttpTransfer::Write(const char* data, size_t size)
{
    // An oversized piece is refused whole: with 2 bytes left, a write of 3 sends nothing. ReadBody
    // relies on this, since its test for the end of the body looks for exactly 0.
    if (static_cast<long long>(size) > m_bodyLeft)
        return ERROR_INVALID_PARAMETER;
    if (m_finished || m_answered)
        return m_finished && m_result != CURLE_OK ? Failure() : ERROR_INTERNET_CONNECTION_ABORTED;
    // The bytes are in place before the pause is lifted, because libcurl may then call ReadBody at
    // once, and finding none it would pause again.
    m_pending = data;
    m_pendingSize = size;
    if (m_sendPaused) {
        m_sendPaused = false;
        Pause();
    }
    const DWORD error = Drive([this] { return m_pendingSize == 0 || m_answered; });
    // Noted before the fields are cleared, as Drive also stops for an early answer with bytes
    // still pending.
    const bool taken = m_pendingSize == 0;
    m_pending = nullptr;
    m_pendingSize = 0;
    if (error != 0)
        return error;
    // A server that answered before the body's end took no more of it.
    return taken ? 0 : ERROR_INTERNET_CONNECTION_ABORTED;
}

DWORD HttpTransfer::FinishSending()
{
    // With part of the body missing, ReadBody would pause and nobody could supply bytes while
    // Drive waits. An early answer is let through, as it is the reply being waited for.
    if (m_bodyLeft > 0 && !m_answered && !m_finished)
        return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    return Drive([this] { return m_answered; });
}

DWORD HttpTransfer::Await(size_t want, size_t* held)
{
    // Raises the limit in TakeReply, without which a want of 200000 could never be met past the 64
    // kB read-ahead. It is set before the pause is lifted, since libcurl may deliver the chunk it
    // kept back from within that call.
    m_want = want;
    if (m_receivePaused) {
        m_receivePaused = false;
        Pause();
    }
    // Drive also stops when the transfer ends, so fewer bytes than wanted may be held. The
    // recorded result persists, and a later call with nothing held reports the failure again.
    const DWORD error = Drive([this, want] { return m_reply.size() - m_replyStart >= want; });
    m_want = 0;
    *held = m_reply.size() - m_replyStart;
    // A reply cut short fails once its bytes are read.
    return *held > 0 ? 0 : error;
}

// Never waits or calls libcurl; it hands out only what Await has gathered, and 0 means that
// nothing is held now.
size_t HttpTransfer::Take(char* out, size_t size)
{
    const size_t count = std::min(size, m_reply.size() - m_replyStart);
    if (count == 0)
        return 0;
    std::memcpy(out, m_reply.data() + m_replyStart, count);
    m_replyStart += count;
    // Read bytes go, so that small reads of a long reply keep it short.
    if (m_replyStart == m_reply.size() || m_replyStart >= kTransferReadAhead) {
        // Erasing shifts the remaining bytes, so it is not done on every read. With 100000 bytes
        // held and reads of 4096, the first 15 only advance the start to 61440; the 16th reaches
        // 65536 and the other 34464 move to the front.
        m_reply.erase(m_reply.begin(), m_reply.begin() + static_cast<std::ptrdiff_t>(m_replyStart));
        m_replyStart = 0;
    }
    return count;
}

// Runs libcurl until `done` holds or the transfer ended; the transfer's
// failure, 0 when it went well or goes on.
template <class Done>
DWORD HttpTransfer::Drive(Done done)
{
    // The condition is tested before libcurl runs, so a call that is already satisfied returns
    // without touching the network.
    while (!m_finished && !done()) {
        int running = 0;
        if (TransferCurl().multi_perform(Multi(m_multi), &running) != CURLM_OK)
            return ERROR_INTERNET_INTERNAL_ERROR;
        int queued = 0;
        while (CURLMsg* message = TransferCurl().multi_info_read(Multi(m_multi), &queued))
            if (message->msg == CURLMSG_DONE) {
                m_finished = true;
                m_result = message->data.result;
            }
        // The callbacks run inside multi_perform and may just have met the condition; without this
        // second test the call would sit in a needless poll.
        if (m_finished || done())
            break;
        if (TransferCurl().multi_poll(Multi(m_multi), nullptr, 0, m_waitHook ? kTransferHookPollMs : kTransferPollMs,
                                      nullptr) != CURLM_OK)
            return ERROR_INTERNET_INTERNAL_ERROR;
        // Asked after each poll, outside libcurl's callbacks. A refusal leaves m_finished unset,
        // so the transfer itself is not marked as failed.
        if (m_waitHook && !m_waitHook())
            return ERROR_INTERNET_OPERATION_CANCELLED;
    }
    // Checked even when the condition holds, so a failed transfer is reported by each later call
    // to Drive.
    if (m_finished && m_result != CURLE_OK)
        return Failure();
    return 0;
}

// Tells libcurl which directions wait for the caller.
void HttpTransfer::Pause()
{
    // easy_pause sets both directions at once, so the mask is built from both flags; passing one
    // alone would release the other. Callers clear their flag first.
    TransferCurl().easy_pause(Easy(m_easy),
                              (m_sendPaused ? CURLPAUSE_SEND : 0) | (m_receivePaused ? CURLPAUSE_RECV : 0));
}

DWORD HttpTransfer::Failure() const
{
    switch (m_result) {
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_OUT_OF_MEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_PEER_FAILED_VERIFICATION: {
        // The certificate verification's result (X.509 codes): a good
        // chain whose name did not match leaves none, a host or address
        // mismatch, or the 1 of libcurl's own name check.
        long verify = 0;
        // The easy handle is kept until the destructor, so its details can still be asked for
        // after the transfer ended.
        TransferCurl().easy_getinfo(Easy(m_easy), CURLINFO_SSL_VERIFYRESULT, &verify);
        constexpr long kNameCheckFailed = 1, kCertificateNotYetValid = 9, kCertificateExpired = 10,
                       kHostMismatch = 62, kAddressMismatch = 64;
        // For example, 62 is reported as a wrong name and 10 as a date problem, while a code in
        // neither group, such as 20, becomes ERROR_INTERNET_INVALID_CA.
        if (verify == 0 || verify == kNameCheckFailed || verify == kHostMismatch || verify == kAddressMismatch)
            return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        return verify == kCertificateNotYetValid || verify == kCertificateExpired ? ERROR_INTERNET_SEC_CERT_DATE_INVALID
                                                                                 : ERROR_INTERNET_INVALID_CA;
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// Called by libcurl for the next part of the body. Returning 0 ends the body, while the pause code
// means that more will come with a later Write.
size_t HttpTransfer::ReadBody(char* buffer, size_t unit, size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    // Tested before the pending bytes: after the last byte both counts are 0, and pausing then
    // would leave the request waiting for a Write that is not due.
    if (transfer->m_bodyLeft == 0)
        return 0;
    if (transfer->m_pendingSize == 0) {
        transfer->m_sendPaused = true;
        return CURL_READFUNC_PAUSE;
    }
    // A piece may take several calls: 100000 pending bytes and a 65536-byte buffer give 65536,
    // then 34464.
    const size_t size = std::min(unit * count, transfer->m_pendingSize);
    std::memcpy(buffer, transfer->m_pending, size);
    transfer->m_pending += size;
    transfer->m_pendingSize -= size;
    transfer->m_bodyLeft -= static_cast<long long>(size);
    return size;
}

size_t HttpTransfer::TakeReply(char* chunk, size_t unit, size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    const size_t size = unit * count;
    // The limit is tested before the chunk is added, so the held bytes can pass it by one chunk:
    // with 65535 held, 16384 more are still taken. A refused chunk is not lost, as libcurl
    // delivers it again once Await lifts the pause.
    if (transfer->m_reply.size() - transfer->m_replyStart >= std::max(transfer->m_want, kTransferReadAhead)) {
        transfer->m_receivePaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    transfer->m_reply.insert(transfer->m_reply.end(), chunk, chunk + size);
    return size;
}

long long HttpTransfer::ContentLength() const
{
    curl_off_t length = -1;
    // Before the final headers, libcurl's figure could belong to a redirection that is being
    // followed.
    if (!m_answered ||
        TransferCurl().easy_getinfo(Easy(m_easy), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return -1;
    return length;
}

// The empty line after the headers of a final reply (not an interim 1xx,
// nor a redirection that is followed) makes its status known.
size_t HttpTransfer::TakeHeader(char* line, size_t unit, size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    const size_t size = unit * count;
    // A status line starts a new reply, so a Location seen in an earlier one must not count for
    // it.
    if (size >= 5 && std::memcmp(line, "HTTP/", 5) == 0)
        transfer->m_replyHasLocation = false;
    else if (size >= 9 && strncasecmp(line, "location:", 9) == 0)
        transfer->m_replyHasLocation = true;
    // The blank line arrives as CR LF or a lone LF, hence one or two bytes.
    if (size > 0 && size <= 2 && (line[0] == '\r' || line[0] == '\n')) {
        long status = 0;
        TransferCurl().easy_getinfo(Easy(transfer->m_easy), CURLINFO_RESPONSE_CODE, &status);
        // A redirection status without a Location cannot be followed and so counts as the final
        // reply. When following, a 302 with one is passed over, and the 200 after it sets the
        // status.
        const bool followed = transfer->m_followRedirects && transfer->m_replyHasLocation &&
                              (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
        if (status >= 200 && !followed) {
            transfer->m_status = status;
            transfer->m_answered = true;
        }
    }
    // libcurl treats any other count as an error and ends the transfer.
    return size;
}
