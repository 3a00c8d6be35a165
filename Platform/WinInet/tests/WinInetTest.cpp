// The internet functions against a loopback server of the test: replies
// read in pieces and larger than any read, a streamed body with the
// caller's headers in order, failures with their error codes (a refused
// connection, a server hanging up, a stalled reply, certificates that do
// not check out), handles closed with their parents, redirections followed
// by GET requests only, the announced length as text, the status callback
// and the URL parser.
#include "Platform/WinInet/AfxInet.h"
#include "Platform/WinInet/WinInet.h"

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each fixture test runs its own loopback server inside the process, with one session and one
// connection handle pointing at it, and opens its requests under these. What a test expects is
// checked from two sides: the return values, last errors and bytes the client sees, and the
// requests the server recorded, compared header by header. The server answers by request path and
// sends whatever replyBody holds, so a test fills replyBody before it sends. Cleanup closes the
// session alone and relies on that to close the handles below it. The URL parser test needs
// neither server nor handles and runs from a table.
LPCSTR kWinInetTestTypes[] = {"text/*", "application/json", nullptr};

// A reply body of `size` bytes in which every offset shows.
std::string WinInetTestBody(size_t size)
{
    std::string body(size, '\0');
    // Since 131 is odd, 256 bytes in a row within a 4096-byte block are all different, and the
    // block number shifts the pattern from one block to the next: offset 0 holds 0, offset 4096
    // holds 1. Lost, doubled or swapped blocks therefore change the content. The pattern repeats
    // after 1 MiB (256 blocks), so the length has to be compared as well.
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    return body;
}

// GoogleTest builds a new fixture object for each test, so no server, handle or recorded request
// carries over from one test to the next.
class WinInetTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(server.Ready());
        session = InternetOpenA("vidmeld-test/1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
        connection = InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(server.Port()), nullptr,
                                      nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        ASSERT_NE(connection, nullptr);
    }
    void TearDown() override
    {
        // The session is null if opening it failed, or if a test closed it itself and cleared the
        // member. Closing it also closes the connection and any requests a test left open.
        if (session) {
            EXPECT_TRUE(InternetCloseHandle(session));
        }
    }
    // Redirections are switched off and the context is 0, so a test that wants a followed
    // redirection or a status callback has to call HttpOpenRequestA itself.
    HINTERNET Open(const char* verb, const char* path)
    {
        return HttpOpenRequestA(connection, verb, path, nullptr, nullptr, kWinInetTestTypes,
                                INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT, 0);
    }
    // The number flag makes the query fill a DWORD instead of text. A failed query gives 0, which
    // no HTTP reply uses as its status, so comparisons with a real status fail cleanly.
    static DWORD StatusOf(HINTERNET request)
    {
        DWORD status = 0, size = sizeof status;
        return HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)
                   ? status
                   : 0;
    }

    // Declared before the server whose handler reads it, so it is built first and destroyed last.
    // Change it only while no request is being answered.
    std::string replyBody;
    loopback::Server server{[this](const loopback::Request& request) {
        // The delay has to stay well above the 1000 ms receive timeout that the failure test sets,
        // or that request would succeed.
        if (request.target == "/stall")
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        // Leaves time for the status callback to close the request while the reply is still
        // outstanding.
        if (request.target == "/slow")
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // The 4-byte body "gone" is what a caller sees if the redirection is not followed; its
        // announced length is then "4".
        if (request.target == "/moved")
            return loopback::Reply{302, "gone", "/file"};
        // POST gets 201 and anything else 200, so the status also tells which method reached the
        // server.
        return loopback::Reply{request.method == "POST" ? 201 : 200, replyBody};
    }};
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
};

TEST_F(WinInetTest, RepliesReadInPiecesAndLargerThanOneRead)
{
    struct Case {
        size_t bodySize;
        DWORD readSize;
    };
    // The pairs cover the edges of the read loop: 12 by 5 gives reads of 5, 5 and 2; an empty body
    // ends at the first read; 3 MiB + 7 by 65536 gives 48 full reads and one of 7; 100000 by 1
    // takes one byte at a time; 70000 fits into a single read with a larger buffer.
    const Case cases[] = {{12, 5}, {0, 100}, {3 * 1024 * 1024 + 7, 65536}, {100000, 1}, {70000, 1 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bodySize) + " bytes read by " + std::to_string(c.readSize));
        replyBody = WinInetTestBody(c.bodySize);
        HINTERNET request = Open("GET", "/file?x=1");
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
        EXPECT_EQ(StatusOf(request), 200u);
        DWORD available = 0;
        ASSERT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0));
        EXPECT_EQ(available > 0, c.bodySize > 0);
        // The count may cover just a part of the body, so only its upper bound and whether it is
        // zero are fixed.
        EXPECT_LE(available, c.bodySize);
        std::string received;
        std::vector<char> buffer(c.readSize);
        for (;;) {
            DWORD read = 0;
            // The end of the reply is a read that succeeds with 0 bytes, not one that fails, so
            // the loop needs one call more than there are pieces.
            ASSERT_TRUE(InternetReadFile(request, buffer.data(), c.readSize, &read));
            if (read == 0)
                break;
            // Every read but the last one is full.
            ASSERT_TRUE(read == c.readSize || received.size() + read == c.bodySize) << received.size();
            received.append(buffer.data(), read);
        }
        EXPECT_TRUE(received == replyBody) << received.size();
        ASSERT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0));
        EXPECT_EQ(available, 0u);
        EXPECT_TRUE(InternetCloseHandle(request));
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/file?x=1");
    // The whole list is compared, so an extra header or another order fails the test. The
    // null-terminated type array arrives joined into one Accept line.
    const std::vector<std::string> expected = {"Host: " + server.HostPort(), "User-Agent: vidmeld-test/1",
                                               "Accept: text/*, application/json"};
    EXPECT_EQ(requests[0].headers, expected);
}

TEST_F(WinInetTest, AStreamedBodyGoesWholeAfterTheCallersHeadersInOrder)
{
    const std::string body = WinInetTestBody((1 << 20) + 3);
    HINTERNET request = Open("POST", "/upload");
    ASSERT_NE(request, nullptr);
    const std::string headers = "X-One: 1\r\nContent-Type: video/mp4\r\nX-Two:2\r\n";
    // Only the headers and the total are given, no data: the body follows through
    // InternetWriteFile, and the total becomes the Content-Length sent ahead of it.
    INTERNET_BUFFERSA buffers{};
    buffers.dwStructSize = sizeof buffers;
    buffers.lpcszHeader = headers.c_str();
    buffers.dwHeadersLength = static_cast<DWORD>(headers.size());
    buffers.dwBufferTotal = static_cast<DWORD>(body.size());
    ASSERT_TRUE(HttpSendRequestExA(request, &buffers, nullptr, 0, 0));
    // Not all of the body yet: the request cannot end.
    EXPECT_FALSE(HttpEndRequestA(request, nullptr, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    // 1048579 bytes go out as ten pieces of 100000 and a last one of 48579. The refused
    // HttpEndRequestA above must leave the request open for these writes.
    for (size_t at = 0; at < body.size(); at += 100000) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(100000, body.size() - at));
        DWORD written = 0;
        ASSERT_TRUE(InternetWriteFile(request, body.data() + at, piece, &written));
        EXPECT_EQ(written, piece);
    }
    // Starts at a value other than 0 so that the check below shows the failed write resetting it.
    DWORD written = 7;
    // One byte beyond the announced total is refused, and the request can still be ended normally
    // afterwards.
    EXPECT_FALSE(InternetWriteFile(request, "x", 1, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(written, 0u);
    ASSERT_TRUE(HttpEndRequestA(request, nullptr, 0, 0));
    EXPECT_EQ(StatusOf(request), 201u);

    // A body held in memory, with a length header of the caller's.
    HINTERNET small = Open("POST", "/form");
    ASSERT_NE(small, nullptr);
    char form[] = "a=1&b=2";
    // A header length of -1 means a zero-terminated string, and the last header needs no line
    // break. The body length of 7 leaves out the terminator of the array.
    ASSERT_TRUE(HttpSendRequestA(small, "Content-Type:application/x-www-form-urlencoded\r\nContent-Length: 7",
                                 static_cast<DWORD>(-1), form, 7));
    EXPECT_EQ(StatusOf(small), 201u);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].complete);
    EXPECT_EQ(requests[0].bodyLength, static_cast<long long>(body.size()));
    EXPECT_EQ(requests[0].bodyHash, loopback::Fnv1a(body.data(), body.size()));
    // The caller's headers stand between User-Agent and Accept and are passed on as written:
    // "X-Two:2" gets no space after its colon. The Content-Length made by the layer comes last.
    const std::vector<std::string> expected = {"Host: " + server.HostPort(),
                                               "User-Agent: vidmeld-test/1",
                                               "X-One: 1",
                                               "Content-Type: video/mp4",
                                               "X-Two:2",
                                               "Accept: text/*, application/json",
                                               "Content-Length: " + std::to_string(body.size())};
    EXPECT_EQ(requests[0].headers, expected);
    EXPECT_EQ(requests[1].body, "a=1&b=2");
    // Content-Length appears once, in the caller's place: the layer adds none of its own when the
    // caller supplies it.
    const std::vector<std::string> expectedForm = {
        "Host: " + server.HostPort(), "User-Agent: vidmeld-test/1",
        "Content-Type:application/x-www-form-urlencoded", "Content-Length: 7", "Accept: text/*, application/json"};
    EXPECT_EQ(requests[1].headers, expectedForm);
}

TEST_F(WinInetTest, AGetFollowsRedirectionsAndTellsTheAnnouncedLength)
{
    replyBody = WinInetTestBody(1234);
    struct Case {
        const char* verb;
        DWORD flags;
        DWORD status;
        const char* length;
    };
    // A GET follows unless told not to; a POST never does.
    const Case cases[] = {{"GET", 0, 200, "1234"},
                          {"GET", INTERNET_FLAG_NO_AUTO_REDIRECT, 302, "4"},
                          {"POST", 0, 302, "4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " " + std::to_string(c.flags));
        HINTERNET request = HttpOpenRequestA(connection, c.verb, "/moved", nullptr, nullptr, nullptr,
                                             c.flags | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION, 0);
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
        EXPECT_EQ(StatusOf(request), c.status);
        char text[32] = "";
        // The size goes in as the buffer's capacity and comes out with two meanings. For "1234", a
        // capacity of 4 fails and returns 5, the room needed with the zero byte; the successful
        // call returns 4, the text length without it.
        DWORD size = static_cast<DWORD>(std::strlen(c.length)); // no room for the zero byte
        EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(size, std::strlen(c.length) + 1);
        // The failed call overwrote the size, so the capacity has to be set again before the
        // second query.
        size = sizeof text;
        ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr));
        EXPECT_STREQ(text, c.length);
        EXPECT_EQ(size, std::strlen(c.length));
        std::string received;
        std::vector<char> buffer(1024);
        DWORD read = 0;
        // A failed read ends the loop just as the end of the reply does; the content check after
        // it would show the missing bytes.
        while (InternetReadFile(request, buffer.data(), 1024, &read) && read > 0)
            received.append(buffer.data(), read);
        EXPECT_TRUE(received == (c.status == 200 ? replyBody : "gone")) << received.size();
        EXPECT_TRUE(InternetCloseHandle(request));
    }
    const auto requests = server.Requests();
    // The followed GET accounts for two requests, /moved and then /file, and the other two cases
    // for one each. That makes index 1 the followed one.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].target, "/file");
}

// What the status callback saw, and the call after which it closes the
// request.
struct WinInetTestCallbackLog {
    int calls = 0;
    // 0 means never close, because the count is already at least 1 when it is compared.
    int closeAt = 0;
    DWORD_PTR context = 0;
    DWORD status = 0;
};
// Global because the callback is a plain function and its context argument is itself under test.
// Assign a fresh log before each send that is to be counted.
WinInetTestCallbackLog g_winInetCallbackLog;

void WinInetTestStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID, DWORD)
{
    // The event is logged before the handle is closed, so the log ends with the event at which the
    // request was cancelled.
    WinInetTestCallbackLog& log = g_winInetCallbackLog;
    ++log.calls;
    log.context = context;
    log.status = status;
    if (log.calls == log.closeAt)
        InternetCloseHandle(handle);
}

TEST_F(WinInetTest, AStatusCallbackHearsTheWaitAndMayCancelIt)
{
    // Setting a callback returns the previous one, here none. A bad handle is told apart from that
    // by a special value instead of null.
    EXPECT_EQ(InternetSetStatusCallback(session, WinInetTestStatus), nullptr);
    EXPECT_EQ(InternetSetStatusCallback(nullptr, WinInetTestStatus), INTERNET_INVALID_STATUS_CALLBACK);
    // In WinInet a handle takes over its parent's callback when it is created. The fixture's
    // connection was opened before the callback was set, so the test opens another.
    HINTERNET withCallback = InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(server.Port()),
                                              nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    // Without a context the callback is not called; with one it hears the
    // wait, and closing the request there cancels the call.
    g_winInetCallbackLog = {};
    HINTERNET quiet = HttpOpenRequestA(withCallback, "GET", "/slow", nullptr, nullptr, nullptr, 0, 0);
    EXPECT_TRUE(HttpSendRequestA(quiet, nullptr, 0, nullptr, 0));
    EXPECT_EQ(g_winInetCallbackLog.calls, 0);
    // Closes the request at the second call, which the checks below expect to be the wait for the
    // response. The count must still be 2 afterwards: nothing is reported once the handle is
    // closed.
    g_winInetCallbackLog = {0, 2, 0, 0};
    HINTERNET told = HttpOpenRequestA(withCallback, "GET", "/slow", nullptr, nullptr, nullptr, 0, 77);
    EXPECT_FALSE(HttpSendRequestA(told, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
    EXPECT_EQ(g_winInetCallbackLog.calls, 2);
    EXPECT_EQ(g_winInetCallbackLog.context, 77u);
    EXPECT_EQ(g_winInetCallbackLog.status, static_cast<DWORD>(INTERNET_STATUS_RECEIVING_RESPONSE));
    EXPECT_FALSE(InternetCloseHandle(told)) << "closed by the callback";
    // Removing the callback returns the one that was in force, so the session still held it after
    // the cancelled request.
    EXPECT_EQ(InternetSetStatusCallback(session, nullptr), WinInetTestStatus);
}

TEST(AfxParseUrlTest, SplitsServiceServerObjectAndPort)
{
    struct Case {
        const char* url;
        BOOL parsed;
        DWORD service;
        const char* server;
        const char* object;
        INTERNET_PORT port;
    };
    // A missing scheme means HTTP, and schemes match in any case. An empty object becomes "/", a
    // query without a path gets a "/" in front, a fragment is dropped, and an IPv6 host keeps its
    // brackets. An unknown scheme still parses, with service UNK and port 0. An empty host, user
    // information, and ports that are 0, above 65535 or not all digits are refused.
    const Case cases[] = {
        {"http://example.org/a/b.png", TRUE, AFX_INET_SERVICE_HTTP, "example.org", "/a/b.png", 80},
        {"127.0.0.1:8080/x", TRUE, AFX_INET_SERVICE_HTTP, "127.0.0.1", "/x", 8080},
        {"HTTPS://host", TRUE, AFX_INET_SERVICE_HTTPS, "host", "/", 443},
        {"ftp://host:2121/f#part", TRUE, AFX_INET_SERVICE_FTP, "host", "/f", 2121},
        {"http://[::1]:81?q=1", TRUE, AFX_INET_SERVICE_HTTP, "[::1]", "/?q=1", 81},
        {"gopher://host/", TRUE, AFX_INET_SERVICE_UNK, "host", "/", 0},
        {"http://", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http://user:pw@host/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http://host:0/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http://host:65536/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
        {"http://host:8x/", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The outputs start with values that no case expects, so a refused URL has to clear all
        // four of them, not just return FALSE.
        DWORD service = 99;
        CString server = "old", object = "old";
        INTERNET_PORT port = 99;
        EXPECT_EQ(AfxParseURL(c.url, service, server, object, port), c.parsed);
        EXPECT_EQ(service, c.service);
        EXPECT_EQ(server, c.server);
        EXPECT_EQ(object, c.object);
        EXPECT_EQ(port, c.port);
    }
}

TEST_F(WinInetTest, FailuresGiveTheirCodesAndNoCrash)
{
    // A port nobody listens on.
    int closedPort = 0;
    {
        // This server exists only to obtain a port number. It is destroyed at the end of the
        // block, before anything connects to that port.
        loopback::Server gone{[](const loopback::Request&) { return loopback::Reply{}; }};
        closedPort = gone.Port();
    }
    // Opening a connection handle contacts nobody, so this succeeds and the refusal shows only
    // when the request is sent.
    HINTERNET refused = InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(closedPort), nullptr,
                                         nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(refused, nullptr);
    HINTERNET request = HttpOpenRequestA(refused, "POST", "/login", nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(request, nullptr);
    char body[] = "secret";
    EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, body, 6));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    DWORD read = 0;
    char buffer[16];
    // A request whose send failed is spent: it can neither be read from nor sent again, and both
    // give the same state error.
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    EXPECT_TRUE(InternetCloseHandle(refused));

    // A server hanging up in the middle of a body.
    server.HangUpAfter(256 * 1024);
    HINTERNET upload = Open("POST", "/upload");
    INTERNET_BUFFERSA buffers{};
    buffers.dwStructSize = sizeof buffers;
    // 64 MiB are announced and offered in 64 pieces of 1 MiB, far beyond the 256 KiB after which
    // the server hangs up. Socket buffers can accept some data after the peer is gone, so the
    // first writes may still succeed.
    buffers.dwBufferTotal = 64u << 20;
    ASSERT_TRUE(HttpSendRequestExA(upload, &buffers, nullptr, 0, 0));
    const std::string piece(1 << 20, 'u');
    BOOL wrote = TRUE;
    for (int i = 0; i < 64 && wrote; ++i) {
        DWORD written = 0;
        wrote = InternetWriteFile(upload, piece.data(), static_cast<DWORD>(piece.size()), &written);
    }
    EXPECT_FALSE(wrote);
    // Saved at once, since later calls may change the last error. Whether the hang-up shows as a
    // reset or an abort is left open, so either code passes.
    const DWORD hangUp = GetLastError();
    EXPECT_TRUE(hangUp == ERROR_INTERNET_CONNECTION_RESET || hangUp == ERROR_INTERNET_CONNECTION_ABORTED) << hangUp;
    EXPECT_FALSE(HttpEndRequestA(upload, nullptr, 0, 0));
    // Lifts the limit so that the requests further down are answered again.
    server.HangUpAfter(-1);

    // A reply that does not come within the receive timeout.
    DWORD stallMs = 1000;
    // Set on the session although the request below hangs under the fixture's older connection, so
    // the option has to reach handles opened beneath an existing child.
    ASSERT_TRUE(InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &stallMs, sizeof stallMs));
    HINTERNET stalled = Open("GET", "/stall");
    EXPECT_FALSE(HttpSendRequestA(stalled, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));

    // Arguments and handles that do not fit.
    EXPECT_FALSE(InternetSetOptionA(session, 12345, &stallMs, sizeof stallMs));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_OPTION));
    // A request handle is valid but of the wrong kind, which gives a code of its own, different
    // from the one for closed handles.
    EXPECT_EQ(InternetConnectA(stalled, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
    EXPECT_EQ(InternetConnectA(session, "host/path", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
    // The path is checked when the request is opened: it has to start with a slash and may not
    // contain a space, so a bad one yields no handle at all.
    EXPECT_EQ(Open("GET", "no-slash"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
    EXPECT_EQ(Open("GET", "/with space"), nullptr);
    HINTERNET unsent = Open("GET", "/");
    DWORD status = 0, size = sizeof status;
    // There is no status to ask for until the request has been sent.
    EXPECT_FALSE(HttpQueryInfoA(unsent, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    EXPECT_FALSE(HttpSendRequestA(unsent, "no colon here", static_cast<DWORD>(-1), nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_INVALID_HEADER));
}

TEST_F(WinInetTest, ClosingAParentClosesTheHandlesOpenedUnderIt)
{
    // Much larger than the 1000 bytes read below, so the request is closed in the middle of its
    // reply.
    replyBody = WinInetTestBody(500000);
    HINTERNET reading = Open("GET", "/a");
    HINTERNET unsent = Open("GET", "/b");
    HINTERNET another = Open("POST", "/c");
    ASSERT_TRUE(reading && unsent && another);
    ASSERT_TRUE(HttpSendRequestA(reading, nullptr, 0, nullptr, 0));
    char buffer[1000];
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(reading, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, sizeof buffer);
    // Nothing has to listen at this address, because no request is sent through it.
    HINTERNET other = InternetConnectA(session, "::1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(other, nullptr);

    // The connection goes with its requests; its sibling stays.
    EXPECT_TRUE(InternetCloseHandle(connection));
    // The list includes the connection itself, so closing a handle twice is covered too. Stale
    // handles have to be recognised and reported, never followed.
    for (HINTERNET gone : {connection, reading, unsent, another}) {
        EXPECT_FALSE(InternetCloseHandle(gone));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_FALSE(InternetReadFile(reading, buffer, sizeof buffer, &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
    // Shows that the sibling still works, and puts a request two levels below the session for the
    // close that follows.
    HINTERNET late = HttpOpenRequestA(other, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
    EXPECT_NE(late, nullptr);

    // The session goes with everything under it.
    EXPECT_TRUE(InternetCloseHandle(session));
    EXPECT_FALSE(InternetCloseHandle(other));
    EXPECT_FALSE(InternetCloseHandle(late));
    EXPECT_EQ(InternetConnectA(session, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Keeps TearDown from closing the session a second time, which would fail its check.
    session = nullptr;
}

TEST_F(WinInetTest, SecureRequestsTrustTheGivenAuthoritiesAndTheServerNameOnly)
{
    testfiles::TempFolder folder;
    const std::filesystem::path dir = folder.Path();
    // The certificates are made with the openssl program, so the test is skipped, not failed,
    // where it cannot be run.
    if (testfiles::RunTool({"openssl", "version"}) != 0)
        GTEST_SKIP() << "the openssl program is not installed";
    ASSERT_TRUE(testcerts::MakeTestCertificates(dir));
    replyBody = "over TLS";
    struct Case {
        const char* certificate;
        const char* authority;   // empty: the system's
        DWORD error;
    };
    // Only the first pair checks out. The same certificate fails under another authority and under
    // the system's, which do not know the test's own. The last one has a trusted issuer but the
    // wrong host name, and gets a different code.
    const Case cases[] = {
        {"good", "ca", 0},
        {"good", "other-ca", ERROR_INTERNET_INVALID_CA},
        {"good", "", ERROR_INTERNET_INVALID_CA},
        {"misnamed", "ca", ERROR_INTERNET_SEC_CERT_CN_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + " trusting " + c.authority);
        const std::string base = (dir / c.certificate).string();
        // The certificate and key are given when the server is built, so each case needs a server
        // of its own.
        loopback::Server tls{[this](const loopback::Request&) { return loopback::Reply{200, replyBody}; },
                             base + ".pem", base + ".key"};
        ASSERT_TRUE(tls.Ready());
        const std::string authority = *c.authority ? (dir / (std::string(c.authority) + ".pem")).string() : "";
        // Replaces the choice of the previous case, as all cases share one session, and comes
        // before the connection and request are opened.
        ASSERT_TRUE(InternetSetTrustedAuthoritiesA(session, authority.c_str()));
        HINTERNET secure = InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(tls.Port()), nullptr,
                                            nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        // The secure flag on the request is what selects TLS; the connection is opened as plain
        // HTTP service in either case.
        HINTERNET request = HttpOpenRequestA(secure, "GET", "/", nullptr, nullptr, nullptr,
                                             INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE, 0);
        ASSERT_NE(request, nullptr);
        const BOOL sent = HttpSendRequestA(request, nullptr, 0, nullptr, 0);
        if (c.error == 0) {
            ASSERT_TRUE(sent);
            char buffer[64];
            DWORD read = 0;
            ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
            EXPECT_EQ(std::string(buffer, read), "over TLS");
        } else {
            EXPECT_FALSE(sent);
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_TRUE(InternetCloseHandle(secure));
        // With a certificate that is refused, no request may reach the server: the check has to
        // come before anything of the request is sent.
        EXPECT_EQ(tls.Requests().size(), c.error == 0 ? 1u : 0u);
    }
}

} // namespace
