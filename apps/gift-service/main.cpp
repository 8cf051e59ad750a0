// pellowick-gift-service --codes FILE --ledger FILE --client-id ID [--port N] [--fault NAME[=VALUE]]...
//
// Answers gift-code requests (POST /api/v1.0/cdk/game/submit-simple) on 127.0.0.1 only, one connection at a
// time. The MAC key comes from PELLOWICK_GIFT_MAC_KEY (never from the command line). Prints "listening <port>"
// once ready. Faults: latency=MS, busy, skew=SECONDS, foreign-nonce, broken-mac, stall.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "features/personal/gifts/gift_protocol.hpp"
#include "features/personal/gifts/local_gift_service.hpp"

namespace {

using Quorvane::Pellowick::Features::Personal::Gifts::GiftProtocol;
using Quorvane::Pellowick::Features::Personal::Gifts::LocalGiftService;

// Compared with the buffered total and with the declared length separately. A declared body of
// exactly 32768 bytes passes the length test but is still refused, because its headers push the
// buffered total over the limit.
constexpr std::size_t MaximumRequestBytes = 32 * 1024;

// send may take only part of the text, so the loop goes on from the first unsent byte.
// MSG_NOSIGNAL turns a peer that has closed into an error return instead of a SIGPIPE that would
// end the process.
bool SendAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const auto n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The length is counted in bytes from the body itself, and the connection is announced as closing
// because main closes it after one answer. Nothing is retried when the client has already gone.
void Reply(int fd, int status, const std::string& body) {
    SendAll(fd, "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                    "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body);
}

// The body of a POST to the submit path, or none for anything else (answered 404 or 400 by the caller).
std::optional<std::string> ReadRequest(int fd, int& status) {
    std::string data;
    std::size_t headerEnd = std::string::npos;
    std::size_t length = 0;
    // Stays 400 for every refusal except a wrong method or path, so the caller can answer with it
    // whenever no body comes back.
    status = 400;
    // One limit for the whole request, not for each read: connections are served one after
    // another, so a slow sender holds up the others for about five seconds at most. The steady
    // clock keeps changes of the wall time out of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        // The 4 is the blank line's \r\n\r\n. With the head ending at 120 and a length of 30,
        // reading stops once 154 bytes are there.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + length) break;
        pollfd entry{fd, POLLIN, 0};
        // A timeout or a poll error goes back to the deadline check. recv is thus called only when
        // poll reports something, and the wait for a silent client stays bounded.
        if (::poll(&entry, 1, 50) <= 0) continue;
        char buffer[4096];
        const auto got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return std::nullopt;
        data.append(buffer, static_cast<std::size_t>(got));
        if (data.size() > MaximumRequestBytes) return std::nullopt;
        // The whole buffer is searched, since the blank line may be split between two reads. Once
        // found, the head is not parsed again, so length is set a single time.
        if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            const std::string head = data.substr(0, headerEnd);
            // The space after the path makes the match exact: a longer path or one with a query
            // string gets 404.
            if (head.rfind(std::string("POST ") + GiftProtocol::SubmitPath + " ", 0) != 0) {
                status = 404;
                return std::nullopt;
            }
            std::string lower = head;
            for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The leading \r\n ties the match to the start of a header line, so a header that
            // merely ends in this name is not taken. The 17 below is the length of this search
            // text, and strtoul skips the space that may follow it.
            const auto at = lower.find("\r\ncontent-length:");
            if (at == std::string::npos) return std::nullopt;
            length = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
            if (length > MaximumRequestBytes) return std::nullopt;
        }
    }
    // The loop also ends by the deadline, so completeness is checked again here. Bytes beyond the
    // declared length are left out of the body.
    if (headerEnd == std::string::npos || data.size() < headerEnd + 4 + length) return std::nullopt;
    return data.substr(headerEnd + 4, length);
}

// Splits at the first '=': "latency=250" sets 250 ms. Without one, equals is npos, the whole text
// is the name and the value is empty, which atoll reads as 0. The flag faults ignore a value. An
// unknown name returns false and changes nothing.
bool ApplyFault(LocalGiftService& service, const std::string& fault) {
    const auto equals = fault.find('=');
    const auto name = fault.substr(0, equals);
    const auto value = equals == std::string::npos ? std::string() : fault.substr(equals + 1);
    auto& faults = service.Faults();
    if (name == "latency")
        faults.Latency = std::chrono::milliseconds(std::atoll(value.c_str()));
    else if (name == "busy")
        faults.Busy = true;
    else if (name == "skew")
        faults.ClockSkewSeconds = std::atoll(value.c_str());
    else if (name == "foreign-nonce")
        faults.ForeignNonce = true;
    else if (name == "broken-mac")
        faults.BrokenMac = true;
    else if (name == "stall")
        faults.Stall = true;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string codes, ledger, clientId;
    int port = 0;
    std::vector<std::string> faults;
    // Options are read as name and value pairs, and the bound keeps argv[i + 1] inside the
    // arguments. A repeated --fault adds to the list, while the other options keep their last
    // value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--codes")
            codes = value;
        else if (option == "--ledger")
            ledger = value;
        else if (option == "--client-id")
            clientId = value;
        else if (option == "--port")
            port = std::atoi(value.c_str());
        else if (option == "--fault")
            faults.push_back(value);
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    const char* key = std::getenv("PELLOWICK_GIFT_MAC_KEY");
    // An empty key counts as a missing one. Port 0, the default, is allowed and lets the system
    // choose.
    if (codes.empty() || ledger.empty() || clientId.empty() || key == nullptr || *key == '\0' || port < 0 ||
        port > 65535) {
        std::fprintf(stderr,
                     "usage: pellowick-gift-service --codes FILE --ledger FILE --client-id ID [--port N] "
                     "[--fault NAME[=VALUE]]... (PELLOWICK_GIFT_MAC_KEY set)\n");
        return 2;
    }
    try {
        LocalGiftService service(clientId, key, codes, ledger);
        // Faults wait until here because the service can only be built once all options are known.
        // They are in place before the first connection is accepted.
        for (const auto& fault : faults) {
            if (!ApplyFault(service, fault)) {
                std::fprintf(stderr, "unknown fault %s\n", fault.c_str());
                return 2;
            }
        }
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Lets a restarted service bind its port again while old connections still linger in
        // TIME_WAIT.
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        // A failed socket call is caught here as well: the first test short-circuits, so bind
        // never runs on -1.
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 16) != 0) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
            return 1;
        }
        // Reads the bound address back, so that with port 0 the line below names the port the
        // system really assigned.
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        std::printf("listening %u\n", static_cast<unsigned>(ntohs(address.sin_port)));
        // Output to a pipe is buffered, so without the flush a process waiting for this line would
        // not see it.
        std::fflush(stdout);
        for (;;) {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0) continue;
            int status = 400;
            if (const auto body = ReadRequest(connection, status)) {
                // This inner try limits a failure to its own request: the client gets a 500 and
                // the loop goes on. The outer one ends the service.
                try {
                    const auto answer = service.Handle(*body);
                    // An answer without a Reply sends nothing, and the client just sees the
                    // connection close.
                    if (answer.Reply) Reply(connection, answer.Status, *answer.Reply);
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "request failed: %s\n", error.what());
                    Reply(connection, 500, "{\"error\":100010,\"success\":false}");
                }
            } else {
                Reply(connection, status, "{\"error\":100001,\"success\":false}");
            }
            ::close(connection);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gift service failed: %s\n", error.what());
        return 1;
    }
}
