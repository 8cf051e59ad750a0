/*
 * Answers HTTP requests over a loopback socket so that tests can exercise a real client without
 * any outside network. The constructor binds and listens before it starts the thread, so a client
 * may connect as soon as the object exists. That thread waits for a connection, reads and records
 * the request, asks the handler for a reply and writes it back. The handler therefore runs on the
 * server's thread, while Received hands the test a locked copy of the record. The destructor
 * raises a stop flag that the waiting loops check, then joins the thread.
 */
#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: one thread, one connection at
// a time, each request answered by a handler and the connection closed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Engine::Web::Testing {

struct ReceivedHttpRequest {
    std::string Method;
    std::string Target;
    std::vector<std::pair<std::string, std::string>> Headers;  // names as sent
    std::string Body;

    std::string Header(const std::string& name) const {
        for (const auto& [n, v] : Headers) {
            // The sizes are compared first because std::equal would otherwise read past a shorter
            // name. The first match wins, and an absent header gives the same empty string as one
            // with an empty value.
            if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                    return std::tolower(a) == std::tolower(b);
                })) {
                return v;
            }
        }
        return {};
    }
};

struct HttpReply {
    int Status = 200;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    std::chrono::milliseconds Delay{0};  // before anything is sent
};

class LocalHttpServer {
public:
    using Handler = std::function<HttpReply(const ReceivedHttpRequest&)>;

    explicit LocalHttpServer(Handler handler) : _handler(std::move(handler)) {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_listener < 0) throw std::runtime_error("socket");
        const int on = 1;
        ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so servers in parallel test runs don't collide;
        // getsockname below finds out which one it was.
        address.sin_port = 0;
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listener, 8) != 0) {
            ::close(_listener);
            throw std::runtime_error("bind");
        }
        socklen_t length = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        // Started last, because Run uses the listener at once and the port must be settled before
        // anyone asks for it.
        _thread = std::thread([this] { Run(); });
    }

    ~LocalHttpServer() {
        _stop = true;
        // Joined before the listener is closed, so the thread never polls or accepts on a closed
        // descriptor.
        _thread.join();
        ::close(_listener);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::uint16_t Port() const noexcept { return _port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

    std::vector<ReceivedHttpRequest> Received() const {
        std::lock_guard lock(_mutex);
        return _received;
    }

private:
    void Run() {
        while (!_stop) {
            pollfd entry{_listener, POLLIN, 0};
            // The 20 ms limit lets the loop notice _stop even when nobody connects.
            if (::poll(&entry, 1, 20) <= 0) continue;
            const int connection = ::accept(_listener, nullptr, nullptr);
            if (connection < 0) continue;
            Serve(connection);
            ::close(connection);
        }
    }

    // Reads until the headers and Content-Length bytes of body have arrived.
    bool ReadRequest(int connection, ReceivedHttpRequest& request) {
        std::string data;
        std::size_t headerEnd = std::string::npos;
        std::size_t bodyLength = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!_stop && std::chrono::steady_clock::now() < deadline) {
            // Complete once head, blank line and body are in: with headerEnd 40 and Content-Length
            // 5 that takes 40 + 4 + 5 = 49 bytes.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + bodyLength) break;
            pollfd entry{connection, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            char buffer[4096];
            const auto got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            data.append(buffer, static_cast<std::size_t>(got));
            // Searches all the data so far, so a blank line split between two reads is still
            // found. The head is parsed once, when its end first appears.
            if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                ParseHead(data.substr(0, headerEnd), request);
                const std::string length = request.Header("Content-Length");
                bodyLength = length.empty() ? 0 : std::stoul(length);
            }
        }
        if (headerEnd == std::string::npos) return false;
        request.Body = data.substr(headerEnd + 4, bodyLength);
        return true;
    }

    static void ParseHead(const std::string& head, ReceivedHttpRequest& request) {
        std::size_t start = 0;
        bool first = true;
        while (start <= head.size()) {
            auto end = head.find("\r\n", start);
            if (end == std::string::npos) end = head.size();
            const std::string line = head.substr(start, end - start);
            if (first) {
                const auto space = line.find(' ');
                request.Method = line.substr(0, space);
                // For "GET /a HTTP/1.1" the first space is at 3 and the next at 6, so the target
                // starts at 4 and is 6 - 3 - 1 = 2 characters long.
                request.Target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
                first = false;
            } else if (const auto colon = line.find(':'); colon != std::string::npos) {
                auto value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                request.Headers.emplace_back(line.substr(0, colon), value);
            }
            // On the last line end equals head.size(), so start moves past it and the loop ends.
            start = end + 2;
        }
    }

    void Serve(int connection) {
        ReceivedHttpRequest request;
        if (!ReadRequest(connection, request)) return;
        {
            std::lock_guard lock(_mutex);
            // Recorded before the handler runs, so a request is already in Received when its reply
            // reaches the client.
            _received.push_back(request);
        }
        const HttpReply reply = _handler(request);
        const auto until = std::chrono::steady_clock::now() + reply.Delay;
        // Sleeps in short steps so that destroying the server cuts a long delay short.
        while (!_stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::string text = "HTTP/1.1 " + std::to_string(reply.Status) + " Reply\r\n";
        for (const auto& [name, value] : reply.Headers) text += name + ": " + value + "\r\n";
        text += "Content-Length: " + std::to_string(reply.Body.size()) + "\r\nConnection: close\r\n\r\n" + reply.Body;
        std::size_t sent = 0;
        while (sent < text.size()) {
            // MSG_NOSIGNAL turns a client that has hung up, as after a time-out or cancel, into an
            // error return instead of a SIGPIPE that would end the test program. A short write
            // continues from sent.
            const auto wrote = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) return;
            sent += static_cast<std::size_t>(wrote);
        }
    }

    Handler _handler;
    int _listener = -1;
    std::uint16_t _port = 0;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::vector<ReceivedHttpRequest> _received;
    std::thread _thread;
};

}  // namespace Quorvane::Pellowick::Engine::Web::Testing
