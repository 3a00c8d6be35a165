// One HTTP request's transfer over libcurl, driven on the caller's thread:
// the body is pushed in by the caller piece by piece, the reply's body
// pulled out, and libcurl runs only inside these calls. At most a read's
// worth (or 64 kB) of the reply waits in memory; the rest stays unread on
// the connection. Every method returns 0 or the ERROR_INTERNET_* code of
// the failure.
#pragma once

#include "Platform/Kernel/WinTypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct HttpTransferSetup {
    std::string url;    // scheme, server, port and path
    std::string verb;   // "GET", "POST", ...
    std::string agent;  // "User-Agent"; empty for none
    bool secure = false;
    bool proxy = true;  // the environment's proxy settings, else none
    long connectTimeoutMs = 0;
    long stallTimeoutMs = 0;
    std::string authorityFile; // empty: the system's authorities
    std::vector<std::string> headers; // in the order sent
    long long bodyLength = 0;
    bool followRedirects = false; // up to ten, to HTTP or HTTPS addresses
};

class HttpTransfer {
public:
    HttpTransfer() = default;
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Connects and sends the headers; returns when the body is wanted or,
    // without one, when the reply's headers arrived.
    DWORD Start(const HttpTransferSetup& setup);
    // Hands bytes of the body over; fails beyond the announced length.
    DWORD Write(const char* data, size_t size);
    // After the whole body: waits for the reply's status and headers.
    DWORD FinishSending();
    // Called about every 50 ms while a call waits for the server; false
    // cancels the call (ERROR_INTERNET_OPERATION_CANCELLED).
    void SetWaitHook(std::function<bool()> hook) { m_waitHook = std::move(hook); }
    bool Started() const { return m_easy != nullptr; }
    bool Answered() const { return m_answered; }
    long Status() const { return m_status; }
    // The body length the reply announced, -1 when it announced none.
    long long ContentLength() const;
    // Waits until `want` bytes of the reply's body are held or it ended;
    // the count held.
    DWORD Await(size_t want, size_t* held);
    // Moves up to `size` held bytes out; their count.
    size_t Take(char* out, size_t size);

private:
    template <class Done>
    DWORD Drive(Done done);
    void Pause();
    DWORD Failure() const;
    static size_t ReadBody(char* buffer, size_t unit, size_t count, void* self);
    static size_t TakeReply(char* chunk, size_t unit, size_t count, void* self);
    static size_t TakeHeader(char* line, size_t unit, size_t count, void* self);

    void* m_multi = nullptr;
    void* m_easy = nullptr;
    void* m_headerList = nullptr;
    // The body: bytes handed over and not yet taken by libcurl, and the
    // count still to come.
    const char* m_pending = nullptr;
    size_t m_pendingSize = 0;
    long long m_bodyLeft = 0;
    bool m_sendPaused = false;
    // The reply: its body from m_replyStart on, what a waiting read needs.
    std::vector<char> m_reply;
    size_t m_replyStart = 0;
    size_t m_want = 0;
    bool m_receivePaused = false;
    bool m_answered = false;
    long m_status = 0;
    bool m_followRedirects = false;
    bool m_replyHasLocation = false; // the reply being read names a new address
    bool m_finished = false;
    int m_result = 0; // libcurl's code of the finished transfer
    std::function<bool()> m_waitHook;
};
