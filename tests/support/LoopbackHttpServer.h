// An HTTP/1.1 server on the loopback address for tests and benchmarks of
// network clients: each connection carries one request, answered by a
// handler and closed. Every request is recorded (request line, header lines
// in order, the body or, past a limit, only its length and FNV-1a hash, so
// that a large body costs no memory; a limit of 0 keeps the length alone). With a certificate and key it speaks
// TLS (OpenSSL). Every wait is bounded; the destructor stops the server.
// Constructing one ignores SIGPIPE in the process.
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

// FNV-1a, 64 bits, carried over pieces.
inline uint64_t Fnv1a(const char* data, size_t size, uint64_t hash = 1469598103934665603ull)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    return hash;
}

struct Request {
    std::string method, target;
    std::vector<std::string> headers; // "Name: value" lines as sent
    std::string body;                 // empty when the body passed the limit
    long long bodyLength = 0;
    uint64_t bodyHash = Fnv1a(nullptr, 0);
    bool complete = false; // the whole announced body arrived
};

struct Reply {
    int status = 200;
    std::string body;
    std::string location = {}; // a "Location" header when not empty
};

class Server {
public:
    using Handler = std::function<Reply(const Request&)>;

    // Plain HTTP, or TLS when certificate and key files are given.
    explicit Server(Handler handler, const std::string& certificate = {}, const std::string& key = {},
                    size_t bodyKeepLimit = 1 << 20)
        : m_handler(std::move(handler)), m_keepLimit(bodyKeepLimit)
    {
        // A client that hangs up mid-reply must not end the test program.
        ::signal(SIGPIPE, SIG_IGN);
        if (!certificate.empty()) {
            m_tls = SSL_CTX_new(TLS_server_method());
            if (!m_tls || SSL_CTX_use_certificate_chain_file(m_tls, certificate.c_str()) != 1 ||
                SSL_CTX_use_PrivateKey_file(m_tls, key.c_str(), SSL_FILETYPE_PEM) != 1)
                return;
        }
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~Server()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
        if (m_tls)
            SSL_CTX_free(m_tls);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Ready() const { return m_port != 0; }
    int Port() const { return m_port; }
    // "127.0.0.1:port".
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    // Requests read so far, and connections that ended before a request.
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    int Connections() const { return m_connections; }
    // From now on a request is dropped, unanswered, once this many bytes of
    // its body arrived (a service hanging up mid-upload); -1 answers again.
    void HangUpAfter(long long bytes) { m_hangUpAfter = bytes; }

private:
    // One connection's transport: the socket, or TLS over it.
    struct Link {
        int socket = -1;
        SSL* tls = nullptr;
        bool Wait() const
        {
            if (tls && SSL_pending(tls) > 0)
                return true;
            pollfd ready{socket, POLLIN, 0};
            return ::poll(&ready, 1, 10000) == 1;
        }
        long Read(char* buffer, size_t size) const
        {
            if (!Wait())
                return -1;
            return tls ? SSL_read(tls, buffer, static_cast<int>(size)) : ::recv(socket, buffer, size, 0);
        }
        bool Write(const std::string& bytes) const
        {
            return tls ? SSL_write(tls, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size())
                       : ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
        }
    };

    void Run()
    {
        while (!m_stop) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) != 1)
                continue;
            const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0)
                continue;
            ++m_connections;
            Link link{socket, nullptr};
            if (m_tls) {
                link.tls = SSL_new(m_tls);
                SSL_set_fd(link.tls, socket);
                if (SSL_accept(link.tls) != 1) {
                    ERR_clear_error();
                    SSL_free(link.tls);
                    ::close(socket);
                    continue;
                }
            }
            Serve(link);
            if (link.tls) {
                SSL_shutdown(link.tls);
                SSL_free(link.tls);
            }
            ::close(socket);
        }
    }

    void Serve(const Link& link)
    {
        std::vector<char> buffer(1 << 20);
        std::string head;
        size_t end = std::string::npos;
        while ((end = head.find("\r\n\r\n")) == std::string::npos) {
            const long got = link.Read(buffer.data(), 4096);
            if (got <= 0 || head.size() > (64u << 10))
                return;
            head.append(buffer.data(), static_cast<size_t>(got));
        }
        Request request;
        std::string rest = head.substr(end + 4);
        head.resize(end);
        size_t at = head.find("\r\n");
        const std::string line = head.substr(0, at);
        const size_t space = line.find(' ');
        request.method = line.substr(0, space);
        request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
        long long announced = 0;
        while (at != std::string::npos) {
            const size_t next = head.find("\r\n", at + 2);
            std::string header = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
            if (strncasecmp(header.c_str(), "content-length:", 15) == 0)
                announced = std::atoll(header.c_str() + 15);
            request.headers.push_back(std::move(header));
            at = next;
        }
        auto take = [&](const char* data, size_t size) {
            request.bodyLength += static_cast<long long>(size);
            if (m_keepLimit > 0)
                request.bodyHash = Fnv1a(data, size, request.bodyHash);
            if (request.bodyLength <= static_cast<long long>(m_keepLimit))
                request.body.append(data, size);
        };
        take(rest.data(), rest.size());
        const long long hangUp = m_hangUpAfter;
        while (request.bodyLength < announced) {
            if (hangUp >= 0 && request.bodyLength >= hangUp) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(std::move(request));
                return;
            }
            const long got = link.Read(buffer.data(), buffer.size());
            if (got <= 0)
                break;
            take(buffer.data(), static_cast<size_t>(got));
        }
        request.complete = request.bodyLength == announced;
        if (request.bodyLength > static_cast<long long>(m_keepLimit))
            request.body.clear();
        const Reply reply = m_handler(request);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(std::move(request));
        }
        const std::string location = reply.location.empty() ? "" : "Location: " + reply.location + "\r\n";
        link.Write("HTTP/1.1 " + std::to_string(reply.status) + " Answer\r\nContent-Length: " +
                   std::to_string(reply.body.size()) + "\r\nContent-Type: text/plain\r\n" + location +
                   "Connection: close\r\n\r\n" + reply.body);
    }

    Handler m_handler;
    size_t m_keepLimit;
    SSL_CTX* m_tls = nullptr;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<long long> m_hangUpAfter{-1};
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

} // namespace loopback
