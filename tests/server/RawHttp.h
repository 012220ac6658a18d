#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "e2e/E2eRig.h"

// One answer as it came over the wire.
struct RawAnswer {
    int Status = 0;
    std::map<std::string, std::string> Headers; // names in lower case
    std::string Body;

    std::string Header(const std::string& name) const {
        const auto it = Headers.find(name);
        return it == Headers.end() ? std::string() : it->second;
    }
};

// A client of plain POSIX sockets that sends what Qt's client never would
// (broken heads, pipelined requests, bytes after a stream) and reads, or
// does not read, exactly when it is told. Waits run the Qt event loop, so
// that a service in the same process goes on meanwhile.
class RawClient {
public:
    // Connects to 127.0.0.1:port from `from`, any address of 127.0.0.0/8.
    explicit RawClient(quint16 port, const char* from = "127.0.0.1", int receiveBuffer = 0) {
        Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(Fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(Fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        Open = ::connect(Fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) | O_NONBLOCK);
    }
    ~RawClient() { ::close(Fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Sends what the socket takes now; how much that was.
    std::size_t SendSome(std::string_view bytes) {
        const ssize_t n = ::send(Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            Open = false;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // Sends it all unless the service closes first.
    bool Send(std::string_view bytes) {
        RunUntil(
            [&] {
                bytes.remove_prefix(SendSome(bytes));
                Read();
                return bytes.empty() || !Open;
            },
            HangLimitMs);
        return bytes.empty();
    }
    // Reads what has come; false once the service has closed.
    bool Read() {
        char buf[65536];
        while (Open) {
            const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
            if (n > 0)
                Received.append(buf, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                Open = false;
            else
                break;
        }
        return Open;
    }
    // Whether the service has closed or reset the connection, without
    // reading what waits to be read.
    bool ClosedUnread() {
        pollfd p{Fd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
    bool WaitClosed(int limitMs = HangLimitMs) {
        return RunUntil([this] { return !Read(); }, limitMs);
    }
    // The first `count` answers, those at the indices in `headOnly` being
    // answers to HEAD; fewer when the connection ends first.
    std::vector<RawAnswer> Answers(std::size_t count, const std::vector<std::size_t>& headOnly = {}) {
        std::vector<RawAnswer> answers;
        RunUntil(
            [&] {
                const bool open = Read();
                answers = Parse(headOnly);
                return answers.size() >= count || !open;
            },
            HangLimitMs);
        if (answers.size() > count)
            answers.resize(count);
        return answers;
    }
    // The whole answers that have come so far, without waiting.
    std::vector<RawAnswer> Arrived() {
        Read();
        return Parse({});
    }

    int Fd = -1;
    bool Open = false;
    std::string Received;

private:
    std::vector<RawAnswer> Parse(const std::vector<std::size_t>& headOnly) const {
        std::vector<RawAnswer> out;
        std::size_t at = 0;
        while (true) {
            const std::size_t end = Received.find("\r\n\r\n", at);
            if (end == std::string::npos)
                return out;
            RawAnswer a;
            const std::string head = Received.substr(at, end - at);
            a.Status = std::atoi(head.c_str() + head.find(' ') + 1);
            for (std::size_t line = head.find("\r\n"); line != std::string::npos;) {
                const std::size_t next = head.find("\r\n", line + 2);
                const std::string text = head.substr(line + 2, next - line - 2);
                const std::size_t colon = text.find(':');
                std::string name = text.substr(0, colon);
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                a.Headers[name] = text.substr(text.find_first_not_of(' ', colon + 1));
                line = next;
            }
            at = end + 4;
            const bool bare = std::find(headOnly.begin(), headOnly.end(), out.size()) != headOnly.end();
            if (a.Status == 100) {
                out.push_back(a);
                continue;
            }
            if (a.Header("content-type") == "text/event-stream" && !bare) {
                a.Body = Received.substr(at);
                out.push_back(a);
                return out;
            }
            const std::size_t length =
                bare ? 0 : std::strtoul(a.Header("content-length").c_str(), nullptr, 10);
            if (Received.size() - at < length)
                return out;
            a.Body = Received.substr(at, length);
            at += length;
            out.push_back(a);
        }
    }
};

// A request of its own with the Host the service takes.
inline std::string Request(const std::string& method, const std::string& path, quint16 port,
                           const std::string& headers = {}, const std::string& body = {}) {
    std::string r =
        method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers;
    if (!body.empty())
        r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}
