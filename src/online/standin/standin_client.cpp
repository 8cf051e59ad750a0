#include "online/standin/standin_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "online/standin/standin_wire.hpp"

namespace Quorvane::Pellowick::Online::Standin {

StandinClient::StandinClient(int port) {
    if (port <= 0 || port > 65535) throw Foundation::ArgumentError("Stand-in port out of range.", "port");
    _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_socket < 0) throw Foundation::IoError("Stand-in socket could not be created.");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(_socket);
        throw Foundation::IoError("Stand-in did not answer on 127.0.0.1:" + std::to_string(port) + ".");
    }
    _connected = true;
    _reader = std::thread([this] { ReadLoop(); });
}

StandinClient::~StandinClient() {
    {
        std::lock_guard lock(_gate);
        _stopping = true;
    }
    if (_reader.joinable()) _reader.join();
    if (_socket >= 0) ::close(_socket);
}

void StandinClient::Close() {
    // Not under the send lock: a call blocked in send (a peer that stopped reading) holds it, and the shutdown is
    // what ends that send. The socket itself stays open until the reader has gone.
    ::shutdown(_socket, SHUT_RDWR);
    std::lock_guard lock(_gate);
    _connected = false;
    _changed.notify_all();
}

bool StandinClient::Connected() const {
    std::lock_guard lock(_gate);
    return _connected;
}

std::uint64_t StandinClient::DroppedEvents() const {
    std::lock_guard lock(_gate);
    return _dropped;
}

StandinAnswer StandinClient::Call(std::string_view op, const Json::Value& arguments,
                                  std::chrono::milliseconds timeout) {
    std::int64_t id = 0;
    {
        std::lock_guard lock(_gate);
        id = _nextId++;
        _waiting.insert(id);
    }
    Json::Writer writer;
    writer.BeginObject().Key("id").Int(id).Key("op").String(op);
    if (arguments.IsObject()) {
        for (const auto& member : arguments.Members()) writer.Key(member.Name).Write(member.Value);
    }
    writer.EndObject();
    const auto frame = EncodeFrame(writer.Text());
    StandinAnswer answer;
    {
        std::lock_guard send(_sendGate);
        std::size_t sent = 0;
        while (sent < frame.size()) {
            const auto n = ::send(_socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                std::lock_guard lock(_gate);
                _waiting.erase(id);
                answer.Code = StandinAnswer::Disconnected;
                answer.Message = "stand-in connection lost";
                return answer;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    std::unique_lock lock(_gate);
    const bool arrived = _changed.wait_for(lock, timeout, [&] { return _answers.contains(id) || !_connected; });
    _waiting.erase(id);
    if (!arrived || !_answers.contains(id)) {
        answer.Code = arrived ? StandinAnswer::Disconnected : StandinAnswer::TimedOut;
        answer.Message = arrived ? "stand-in connection lost" : "stand-in call timed out";
        return answer;
    }
    answer.Body = std::move(_answers[id]);
    _answers.erase(id);
    const auto* ok = answer.Body.Find("ok");
    answer.Ok = ok != nullptr && ok->AsBool().value_or(false);
    answer.Code = static_cast<std::int32_t>(IntegerMember(answer.Body, "code").value_or(0));
    if (const auto* message = StringMember(answer.Body, "message")) answer.Message = *message;
    return answer;
}

std::optional<Json::Value> StandinClient::NextEvent(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_gate);
    if (!_changed.wait_for(lock, timeout, [&] { return !_events.empty(); })) return std::nullopt;
    auto event = std::move(_events.front());
    _events.pop_front();
    return event;
}

void StandinClient::ReadLoop() {
    FrameReader reader;
    char buffer[64 * 1024];
    for (;;) {
        {
            std::lock_guard lock(_gate);
            if (_stopping || !_connected) break;
        }
        pollfd entry{_socket, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) continue;
        const auto got = ::recv(_socket, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        reader.Append(buffer, static_cast<std::size_t>(got));
        while (auto frame = reader.Next()) {
            auto parsed = Json::Read(*frame);
            if (!parsed.Root || !parsed.Root->IsObject()) continue;
            std::lock_guard lock(_gate);
            if (parsed.Root->Find("event") != nullptr) {
                if (_events.size() >= MaximumQueuedEvents) {
                    ++_dropped;
                } else {
                    _events.push_back(std::move(*parsed.Root));
                }
            } else if (const auto id = IntegerMember(*parsed.Root, "id"); id && _waiting.contains(*id)) {
                _answers[*id] = std::move(*parsed.Root);
            }
            _changed.notify_all();
        }
        if (reader.Broken()) break;
    }
    std::lock_guard lock(_gate);
    _connected = false;
    _changed.notify_all();
}

}  // namespace Quorvane::Pellowick::Online::Standin
