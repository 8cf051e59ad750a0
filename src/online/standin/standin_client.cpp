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

int StandinClient::Open(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) throw Foundation::IoError("Stand-in socket could not be created.");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The cast would wrap a larger number (65536 becomes 0), so the constructor checks the range
    // before it calls this.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        throw Foundation::IoError("Stand-in did not answer on 127.0.0.1:" + std::to_string(port) + ".");
    }
    return socket;
}

StandinClient::StandinClient(int port) : _port(port) {
    if (port <= 0 || port > 65535) throw Foundation::ArgumentError("Stand-in port out of range.", "port");
    _socket = Open(port);
    _connected = true;
    // Started last: ReadLoop leaves at once when it finds _connected false. It gets the descriptor
    // by value, to compare with _socket when it ends.
    _reader = std::thread([this, socket = _socket] { ReadLoop(socket); });
}

StandinClient::~StandinClient() {
    {
        // The flag is set under the lock but the join runs without it, since the reader needs
        // _gate to finish. An idle reader notices the flag within its 50 ms poll.
        std::lock_guard lock(_gate);
        _stopping = true;
    }
    if (_reader.joinable()) _reader.join();
    if (_socket >= 0) ::close(_socket);
}

void StandinClient::Close() {
    // Not under the send lock: a call blocked in send (a peer that stopped reading) holds it, and the shutdown is
    // what ends that send. The socket itself stays open until the reader has gone.
    std::lock_guard lock(_gate);
    ::shutdown(_socket, SHUT_RDWR);
    // With both flags cleared, Reopen returns false from now on, so a closed client never connects
    // again.
    _connected = false;
    _dormant = false;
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

bool StandinClient::Reopen() {
    std::thread ended;
    {
        std::lock_guard lock(_gate);
        if (!_dormant) return _connected;
        ended = std::move(_reader);
    }
    if (ended.joinable()) ended.join();  // it ended with the connection
    int fresh = -1;
    try {
        fresh = Open(_port);
    } catch (const Foundation::IoError&) {
        fresh = -1;
    }
    std::lock_guard lock(_gate);
    // _gate was free during the connect, so Close or the destructor may have run meanwhile; the
    // new socket is then discarded.
    if (fresh < 0 || _stopping || !_connected) {
        if (fresh >= 0) ::close(fresh);
        _dormant = false;
        _connected = false;
        _changed.notify_all();
        return false;
    }
    ::close(_socket);
    // The old reader was joined before its descriptor was closed, so it cannot poll a reused
    // number.
    _socket = fresh;
    _dormant = false;
    _reader = std::thread([this, fresh] { ReadLoop(fresh); });
    return true;
}

StandinAnswer StandinClient::Call(std::string_view op, const Json::Value& arguments,
                                  std::chrono::milliseconds timeout) {
    std::int64_t id = 0;
    {
        std::lock_guard lock(_gate);
        id = _nextId++;
    }
    Json::Writer writer;
    writer.BeginObject().Key("id").Int(id).Key("op").String(op);
    if (arguments.IsObject()) {
        for (const auto& member : arguments.Members()) writer.Key(member.Name).Write(member.Value);
    }
    writer.EndObject();
    // Encoded once: a second attempt sends the same id and bytes, and gets the full timeout again.
    const auto frame = EncodeFrame(writer.Text());
    auto answer = CallOnce(id, frame, timeout);
    if (answer.Code == StandinAnswer::Disconnected) {
        std::unique_lock lock(_gate);
        // Cut off by the close of a connection that never signed in: nothing was kept there, so once more.
        if (_dormant) {
            // CallOnce locks _gate itself, and the mutex is not recursive; holding it here would
            // deadlock.
            lock.unlock();
            answer = CallOnce(id, frame, timeout);
        }
    }
    if (op == "login" && answer.Ok) {
        std::lock_guard lock(_gate);
        _signedIn = true;
    }
    return answer;
}

StandinAnswer StandinClient::CallOnce(std::int64_t id, const std::string& frame, std::chrono::milliseconds timeout) {
    StandinAnswer answer;
    answer.Code = StandinAnswer::Disconnected;
    answer.Message = "stand-in connection lost";
    {
        // One send may take only part of a frame, so the lock spans the whole loop to keep frames
        // of concurrent calls from mixing. _gate stays free, and the reader can go on delivering
        // answers.
        std::lock_guard send(_sendGate);
        if (!Reopen()) return answer;
        int socket = -1;
        {
            std::lock_guard lock(_gate);
            // Registered before the first byte leaves, because the reader drops an answer whose id
            // is not waiting.
            _waiting.insert(id);
            socket = _socket;
        }
        std::size_t sent = 0;
        while (sent < frame.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE, which by default ends the process.
            const auto n = ::send(socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                // The reader tells, within its poll, whether the stand-in closed a connection before a log-in.
                std::unique_lock lock(_gate);
                _waiting.erase(id);
                _changed.wait_for(lock, std::chrono::seconds(1), [&] { return _dormant || !_connected; });
                return answer;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    std::unique_lock lock(_gate);
    const bool arrived =
        _changed.wait_for(lock, timeout, [&] { return _answers.contains(id) || !_connected || _dormant; });
    _waiting.erase(id);
    // An answer filed before the connection went down still counts. Without one, a wake-up by the
    // loss keeps the Disconnected preset above.
    if (!arrived || !_answers.contains(id)) {
        if (!arrived) {
            answer.Code = StandinAnswer::TimedOut;
            answer.Message = "stand-in call timed out";
        }
        return answer;
    }
    answer.Body = std::move(_answers[id]);
    _answers.erase(id);
    const auto* ok = answer.Body.Find("ok");
    // A missing or non-boolean "ok" counts as a refusal.
    answer.Ok = ok != nullptr && ok->AsBool().value_or(false);
    answer.Code = static_cast<std::int32_t>(IntegerMember(answer.Body, "code").value_or(0));
    answer.Message.clear();
    if (const auto* message = StringMember(answer.Body, "message")) answer.Message = *message;
    return answer;
}

std::optional<Json::Value> StandinClient::NextEvent(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_gate);
    // Only the queue is tested, so events received before a disconnect can still be taken
    // afterwards.
    if (!_changed.wait_for(lock, timeout, [&] { return !_events.empty(); })) return std::nullopt;
    auto event = std::move(_events.front());
    _events.pop_front();
    return event;
}

void StandinClient::ReadLoop(int socket) {
    FrameReader reader;
    char buffer[64 * 1024];
    for (;;) {
        {
            std::lock_guard lock(_gate);
            if (_stopping || !_connected) break;
        }
        pollfd entry{socket, POLLIN, 0};
        // A timeout and a poll error both lead back to the flag check above.
        if (::poll(&entry, 1, 50) <= 0) continue;
        const auto got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        reader.Append(buffer, static_cast<std::size_t>(got));
        // One recv may complete several frames or none; a partial one stays in the reader for the
        // next round.
        while (auto frame = reader.Next()) {
            auto parsed = Json::Read(*frame);
            if (!parsed.Root || !parsed.Root->IsObject()) continue;
            std::lock_guard lock(_gate);
            if (parsed.Root->Find("event") != nullptr) {
                // When full, the newest event is dropped and the older ones keep their order.
                if (_events.size() >= MaximumQueuedEvents) {
                    ++_dropped;
                } else {
                    _events.push_back(std::move(*parsed.Root));
                }
            } else if (const auto id = IntegerMember(*parsed.Root, "id"); id && _waiting.contains(*id)) {
                _answers[*id] = std::move(*parsed.Root);
            }
            // Callers with different ids and NextEvent share this condition variable, so waking
            // just one could miss the right one.
            _changed.notify_all();
        }
        if (reader.Broken()) break;
    }
    std::lock_guard lock(_gate);
    // Closed by the stand-in before a log-in: the next call opens a new connection.
    if (!_stopping && _connected && !_signedIn && socket == _socket) {
        _dormant = true;
    } else {
        _connected = false;
    }
    _changed.notify_all();
}

}  // namespace Quorvane::Pellowick::Online::Standin
