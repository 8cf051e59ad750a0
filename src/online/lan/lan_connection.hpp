#pragma once

// One TCP connection of a local-network room, on either side: length-framed
// bodies (4-byte big-endian length, 1..32,768 bytes) read and written on a
// non-blocking socket polled by the room facade, a bounded send queue whose
// unsent frames can be replaced by a newer one of the same key, and the
// bookkeeping the facade keeps per connection. Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/threading/task.hpp"
#include "online/lan/lan_socket.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

class LanConnection {
public:
    static constexpr std::size_t MaxFrameBytes = 32768;
    static constexpr std::size_t MaxQueuedFrames = 256;
    static constexpr std::size_t MaxQueuedBytes = 1048576;
    static constexpr std::size_t MaxFramesPerPump = 32;
    static constexpr std::size_t MaxBytesPerPump = 131072;

    using Receive = std::function<void(std::string body)>;

    // Makes the socket non-blocking with small writes undelayed; all times start at `now`.
    LanConnection(LanSocket socket, double now);
    ~LanConnection();
    LanConnection(const LanConnection&) = delete;
    LanConnection& operator=(const LanConnection&) = delete;

    // The remote IPv4 address in dotted form.
    const std::string& Address() const noexcept { return _address; }
    std::uint32_t RemoteIpv4() const noexcept { return _remote.Address; }

    // Completes with true once every byte is written; fails when disposed first.
    // Refusals fail the returned task: IoError "Connection closed." (disposed),
    // InvalidDataError "Invalid LAN frame size." (0 or above 32,768 bytes),
    // IoError "LAN send queue full." (256 frames or 1 MiB on the wire).
    Foundation::Threading::Task<bool> Queue(std::string_view body, std::optional<std::string> replaceKey = {});

    // Reads, then writes, bounded per direction; completions run after both.
    // Raises on peer close ("LAN peer closed."), a bad frame length or a socket error.
    void Pump(double now, const Receive& receive);

    void Dispose();
    bool Disposed() const noexcept { return _disposed; }
    std::size_t QueuedFrames() const noexcept { return _queue.size(); }
    std::uint32_t QueuedBytes() const noexcept { return _queuedBytes; }

    // Moves every time forward by a pause that must not count toward time-outs.
    void ShiftTimes(double gap) noexcept;

    std::optional<std::string> PlayerId;
    double LastReceive = 0.0;
    double LastPing = 0.0;
    double Created = 0.0;
    bool Closing = false;
    // Host side: when the member was welcomed, and how far the room session has taken it: nothing yet, its
    // session Hello awaiting the session's answer (sent at SessionHelloAt), welcomed by the session, or
    // synchronised (the session acknowledged its snapshot).
    enum class SessionStage : std::uint8_t { None, Answering, Welcomed, Synchronised };
    double Joined = 0.0;
    SessionStage Session = SessionStage::None;
    double SessionHelloAt = 0.0;
    // Host side: the player of a member the session let go; its connection stays until LeaveAt for what it is
    // still told (the session's Reject, the room's "kicked"), then closes, and nothing it sends is read.
    std::optional<std::string> LeavingId;
    double LeaveAt = 0.0;

private:
    struct Frame {
        std::string Bytes;
        std::optional<std::string> Key;
        std::uint32_t Offset = 0;
        Foundation::Threading::TaskCompletionSource<bool> Done;
    };

    void Read(double now, const Receive& receive);
    void Write(std::vector<Foundation::Threading::TaskCompletionSource<bool>>& written);

    LanSocket _socket;
    LanEndpoint _remote;
    std::string _address;
    char _header[4] = {};
    std::size_t _headerRead = 0;
    std::optional<std::string> _body;
    std::size_t _bodyRead = 0;
    std::deque<Frame> _queue;
    std::uint32_t _queuedBytes = 0;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Networking::Lan
