#pragma once

// One TCP connection of the localhost development transport, served by one
// thread: a non-blocking socket polled together with a wake-up event (new frames
// to write, or a close request) and the transport's stop event. Frames to write
// wait in a bounded buffer, so the thread that queues them never blocks: the
// queuing thread appends to one byte buffer while the I/O thread writes the
// other, and the two trade places (keeping their capacity) once the written one
// is sent, so queuing a frame allocates nothing once the buffers have grown.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace Quorvane::Pellowick::Networking::Development::detail {

// The 4-byte little-endian length prefix and the text.
std::string EncodeFrame(std::string_view text);
// The guest's opening bytes: the magic and its id frame.
std::string EncodeHandshake(std::string_view playerId);

struct LocalhostConnectionOptions {
    bool ExpectHandshake = false;  // host side: the first bytes are the guest's handshake
    // Host side: the connection must also be given its seat (Seated) within the handshake time-out.
    bool ExpectSeat = false;
    std::int32_t MaxIdFrameBytes = 256;
    std::int32_t MaxFrameBytes = 4096;
    std::size_t MaxQueuedFrames = 512;
    std::chrono::milliseconds HandshakeTimeout{2000};
    std::chrono::milliseconds SendTimeout{5000};
};

class LocalhostConnection final {
public:
    // Takes ownership of the connected socket and makes it non-blocking.
    LocalhostConnection(int socket, std::string playerId, LocalhostConnectionOptions options);
    ~LocalhostConnection();
    LocalhostConnection(const LocalhostConnection&) = delete;
    LocalhostConnection& operator=(const LocalhostConnection&) = delete;

    // The guest's announced id on the host (set before the handshake callback), the authority id on a guest.
    const std::string& PlayerId() const noexcept { return _playerId; }

    // Queues bytes already framed (counted as one frame); false when the connection is closing or it already
    // holds MaxQueuedFrames frames not yet taken by the I/O thread.
    bool TryQueueRaw(std::string_view bytes);
    // Queues `text` as one frame, framed in place; false as TryQueueRaw.
    bool TryQueueFrame(std::string_view text);
    // Asks the I/O thread to end; any thread.
    void RequestClose();
    // Asks the I/O thread to end once every frame queued so far is written (or the send time-out passed); frames
    // queued afterwards are refused. Any thread.
    void RequestCloseAfterFlush();
    bool IsClosing() const noexcept { return _closing.load(std::memory_order_acquire); }
    // The connection carried a whole frame (after the handshake) from the other side, or stayed up for
    // `upFor`: one the network resets as soon as it opens never counts as up. Any thread.
    bool HasProvedUp(std::chrono::steady_clock::duration upFor) const;

    // Serves the socket until it fails, the peer closes, a rule is broken, a
    // close is requested or stopEvent becomes readable. onHandshake decides on
    // the announced id (false closes); onFrame gets every received text.
    void Run(int stopEvent, const std::function<bool(const std::string&)>& onHandshake,
             const std::function<void(const std::string&)>& onFrame);

    // Bookkeeping of the owner.
    std::thread Thread;
    std::atomic<bool> Finished{false};
    std::atomic<bool> Seated{false};
    // Host side: the session let the player go; the connection takes its last frames, then closes.
    std::atomic<bool> Released{false};

private:
    // Consumes whole items from _inbound; false when the connection must close.
    bool ParseInbound(const std::function<bool(const std::string&)>& onHandshake,
                      const std::function<void(const std::string&)>& onFrame);
    bool FlushSome(std::chrono::steady_clock::time_point now);
    // Appends one frame (`header` then `bytes`) to the pending bytes; false as TryQueueRaw.
    bool TryQueue(std::string_view header, std::string_view bytes);

    int _socket;
    int _wake;
    std::string _playerId;
    LocalhostConnectionOptions _options;
    bool _handshaken;
    // Queued bytes the I/O thread has not taken yet, and how many frames they hold (both under _queueGate).
    std::mutex _queueGate;
    std::string _pending;
    std::size_t _pendingFrames = 0;
    std::atomic<bool> _closing{false};
    std::atomic<bool> _closeAfterFlush{false};
    std::atomic<bool> _heardFrame{false};
    const std::chrono::steady_clock::time_point _openedAt;
    std::string _inbound;
    std::string _writing;
    std::size_t _writeOffset = 0;
    std::chrono::steady_clock::time_point _lastWriteProgress;
};

}  // namespace Quorvane::Pellowick::Networking::Development::detail
