// A way to a test's X display that the test can cut, as a display going
// away does: clients that connect to Name() reach the display through a
// thread of the test, which forwards their bytes and counts the requests
// of the first client; the test cuts every connection at once, or at a
// chosen request of the first client (that request never arrives).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testfiles {

class DisplayCutter {
public:
    // display: the display's name, ":N" (its socket in /tmp/.X11-unix).
    // The way in is a TCP port of the loopback address (display 100 and
    // up), so that it never takes a number a display server would.
    explicit DisplayCutter(const std::string& display)
        : m_serverPath("/tmp/.X11-unix/X" + display.substr(display.find(':') + 1))
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int number = 100; m_listener >= 0 && number < 1000 && m_name.empty(); ++number) {
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(uint16_t(6000 + number));
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && listen(m_listener, 8) == 0)
                m_name = "127.0.0.1:" + std::to_string(number);
        }
    }
    ~DisplayCutter()
    {
        Stop();
        if (m_listener >= 0)
            close(m_listener);
    }
    DisplayCutter(const DisplayCutter&) = delete;
    DisplayCutter& operator=(const DisplayCutter&) = delete;

    bool Ready() const { return !m_name.empty(); }
    const std::string& Name() const { return m_name; }

    // Starts forwarding the connections that come from now on (a thread:
    // start it after forking); with `cutAt` the first client's connections
    // are cut when it sends that request (1: its first).
    void Start(uint64_t cutAt = 0)
    {
        Stop();
        m_stopping = false;
        m_cut = false;
        m_cutAt = cutAt;
        m_requests = 0;
        m_thread = std::thread([this] { Forward(); });
    }
    // Cuts every connection (once the thread sees it) and ends the thread.
    void Stop()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
        }
        m_thread.join();
    }
    // The first client's connections are cut when it sends its count-th
    // request from now on (1: the next).
    void CutAtRequest(int count)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_cutAt = m_requests + uint64_t(count);
    }
    void CutNow()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_cutNow = true;
    }
    // The first client's requests forwarded since the start.
    uint64_t Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    // Waits until the connections were cut; false when the time ran out.
    bool WaitForCut(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, limit, [this] { return m_cut; });
    }

private:
    struct Link {
        int client = -1, server = -1;
        bool watched = false; // the first client's: its requests counted
        std::string sent;  // what the client sent so far
        size_t next = 0;   // where its next message starts in sent
        bool counted = false;
    };

    // Forwards until stopped; the links' sockets end with it.
    void Forward()
    {
        std::vector<Link> links;
        bool accepted = false;
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_stopping || m_cutNow) {
                    m_cutNow = false;
                    CutAll(links);
                    if (m_stopping)
                        return;
                }
            }
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const Link& link : links)
                for (int fd : {link.client, link.server})
                    fds.push_back({fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            // The links polled, last first: one that ends leaves the others' places.
            for (size_t i = fds.size() / 2; i-- > 0;) {
                Passed passed = Passed::All;
                if (fds[1 + 2 * i].revents)
                    passed = Pass(links[i], true);
                if (passed == Passed::All && fds[2 + 2 * i].revents)
                    passed = Pass(links[i], false);
                if (passed == Passed::CutDue) {
                    std::lock_guard<std::mutex> guard(m_lock);
                    CutAll(links);
                    break;
                }
                if (passed == Passed::SideEnded) { // that connection ends, the others go on
                    close(links[i].client);
                    close(links[i].server);
                    links.erase(links.begin() + std::ptrdiff_t(i));
                }
            }
            if (fds[0].revents & POLLIN)
                Accept(links, &accepted);
        }
    }

    void Accept(std::vector<Link>& links, bool* accepted)
    {
        Link link;
        link.watched = !*accepted;
        link.client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        link.server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::strncpy(at.sun_path, m_serverPath.c_str(), sizeof at.sun_path - 1);
        if (link.client < 0 || link.server < 0 ||
            connect(link.server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            for (int fd : {link.client, link.server})
                if (fd >= 0)
                    close(fd);
            return;
        }
        links.push_back(std::move(link));
        *accepted = true;
    }

    enum class Passed { All, SideEnded, CutDue };

    // Moves what waits on one side to the other, up to the request to cut
    // at when the first client sends it.
    Passed Pass(Link& link, bool fromClient)
    {
        char buffer[65536];
        const ssize_t count = read(fromClient ? link.client : link.server, buffer, sizeof buffer);
        if (count <= 0)
            return Passed::SideEnded;
        const size_t passed = fromClient && link.watched ? BeforeCut(link, buffer, size_t(count)) : size_t(count);
        if (!WriteAll(fromClient ? link.server : link.client, buffer, passed))
            return Passed::SideEnded;
        return passed == size_t(count) ? Passed::All : Passed::CutDue;
    }

    // Counts the requests that start in the bytes just read; gives how many
    // of them to pass on: all, or those before the request to cut at.
    size_t BeforeCut(Link& link, const char* bytes, size_t count)
    {
        const size_t begin = link.sent.size();
        link.sent.append(bytes, count);
        std::lock_guard<std::mutex> guard(m_lock);
        while (link.next < link.sent.size()) {
            if (link.next > 0 && !link.counted) { // the setup message comes first
                link.counted = true;
                if (++m_requests == m_cutAt)
                    return link.next - begin;
            }
            const size_t length = MessageLength(link.sent, link.next);
            if (length == 0)
                break; // its length is in bytes still to come
            link.next += length;
            link.counted = false;
        }
        return count;
    }

    // The length of the message at `at` (the setup message at 0, requests
    // after it, also with the big-request length), 0 while not yet known.
    static size_t MessageLength(const std::string& sent, size_t at)
    {
        const bool little = sent[0] == 'l';
        const auto number = [&](size_t offset, int size) {
            uint64_t value = 0;
            for (int b = 0; b < size; ++b) {
                const uint64_t byte = uint8_t(sent[at + offset + size_t(b)]);
                value |= byte << (8 * (little ? b : size - 1 - b));
            }
            return size_t(value);
        };
        const auto padded = [](size_t n) { return (n + 3) / 4 * 4; };
        if (at == 0)
            return sent.size() < 12 ? 0 : 12 + padded(number(6, 2)) + padded(number(8, 2));
        if (sent.size() < at + 4)
            return 0;
        if (const size_t units = number(2, 2))
            return units * 4;
        return sent.size() < at + 8 ? 0 : number(4, 4) * 4;
    }

    static bool WriteAll(int fd, const char* bytes, size_t count)
    {
        while (count > 0) {
            const ssize_t written = write(fd, bytes, count);
            if (written <= 0)
                return false;
            bytes += written;
            count -= size_t(written);
        }
        return true;
    }

    // Called with the lock held.
    void CutAll(std::vector<Link>& links)
    {
        for (Link& link : links)
            for (int fd : {link.client, link.server})
                close(fd);
        if (!links.empty())
            m_cut = true;
        links.clear();
        m_changed.notify_all();
    }

    const std::string m_serverPath;
    int m_listener = -1;
    std::string m_name;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false, m_cutNow = false, m_cut = false;
    uint64_t m_cutAt = 0, m_requests = 0;
};

} // namespace testfiles
