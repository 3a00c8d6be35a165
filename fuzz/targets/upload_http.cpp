// The upload client's HTTP road: the input is a server's whole reply (status
// line, headers, body) served on the loopback address to one request of the
// internet functions. The status code, the announced length and the body
// are read: with an even first byte through the upload client's reader and
// its token line, else through reads of a size the first byte picks; with
// its second bit set the request is a POST with a body, else a GET.
#include "fuzz/FuzzSupport.h"

#include "Platform/WinInet/WinInet.h"
#include "Vidmeld/Production/UploadReply.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A listening socket on the loopback address, made once per process.
struct Listener {
    int socket = -1;
    INTERNET_PORT port = 0;
    Listener()
    {
        socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket, 4) != 0 ||
            ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
    }
};

bool Readable(int socket, int ms)
{
    pollfd wait{socket, POLLIN, 0};
    return ::poll(&wait, 1, ms) > 0;
}

// Takes one connection, reads the request (headers and a body of at most a
// few KB, as long as it keeps coming) and answers with the reply's bytes.
void ServeOnce(int listener, const uint8_t* reply, size_t size)
{
    if (!Readable(listener, 3000))
        return;
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return;
    std::string request;
    char chunk[4096];
    while (Readable(peer, request.find("\r\n\r\n") == std::string::npos ? 2000 : 50)) {
        const ssize_t got = ::recv(peer, chunk, sizeof chunk, 0);
        if (got <= 0)
            break;
        request.append(chunk, size_t(got));
    }
    for (size_t sent = 0; sent < size;) {
        const ssize_t put = ::send(peer, reply + sent, size - sent, MSG_NOSIGNAL);
        if (put <= 0)
            break;
        sent += size_t(put);
    }
    ::shutdown(peer, SHUT_RDWR);
    ::close(peer);
}

void Ask(INTERNET_PORT port, uint8_t selector)
{
    HINTERNET session = InternetOpenA("fuzz", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    DWORD ms = 3000;
    InternetSetOptionA(session, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms);
    InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
    HINTERNET connection =
        InternetConnectA(session, "127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    const bool post = selector & 2;
    HINTERNET request = HttpOpenRequestA(connection, post ? "POST" : "GET", "/reply", nullptr, nullptr, nullptr,
                                         INTERNET_FLAG_RELOAD, 0);
    char body[] = "name=value&other=1";
    if (request && HttpSendRequestA(request, "Content-Type: application/x-www-form-urlencoded\r\n", DWORD(-1),
                                    post ? body : nullptr, post ? DWORD(sizeof body - 1) : 0)) {
        DWORD status = 0, size = sizeof status;
        HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
        char length[32];
        size = sizeof length;
        HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, length, &size, nullptr);
        size = 2;
        HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, length, &size, nullptr);
        if (selector % 2 == 0) {
            std::string reply;
            if (ReadUploadReply(request, &reply))
                LoginTokenLine(reply.data(), reply.size());
        } else {
            std::vector<char> buffer(1 + selector / 4 * 61);
            DWORD read = 0;
            size_t total = 0;
            while (total < 2 * kUploadReplyCap && InternetReadFile(request, buffer.data(), DWORD(buffer.size()), &read) &&
                   read > 0)
                total += read;
        }
    }
    if (request)
        InternetCloseHandle(request);
    if (connection)
        InternetCloseHandle(connection);
    if (session)
        InternetCloseHandle(session);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Listener listener;
    if (listener.port == 0)
        return 0;
    const fuzzing::Selected in = fuzzing::Select(data, size);
    std::thread server(ServeOnce, listener.socket, in.data, in.size);
    Ask(listener.port, in.selector);
    server.join();
    return 0;
}
