/*
 * Carries length-framed bodies over one non-blocking socket. Queue appends frames and hands out a
 * task for each; Pump moves bytes both ways, keeping partly read and partly written frames between
 * calls, and settles the tasks of frames that went out whole. Dispose closes the socket and fails
 * the tasks still queued. Errors found while reading or writing leave Pump as exceptions, and Pump
 * does not dispose the connection for them, so that is up to the caller.
 */
#include "online/lan/lan_connection.hpp"

#include "online/lan/lan_address.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

namespace {

using Foundation::IoError;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;

template <class E>
Task<bool> Refused(const char* text) {
    return Task<bool>::FromException(E(text));
}

}  // namespace

LanConnection::LanConnection(LanSocket socket, double now)
    : LastReceive(now), LastPing(now), Created(now), _socket(std::move(socket)) {
    _socket.MakeNonBlocking();
    _socket.SetNoDelay();
    // Kept as a copy, so Address() still answers after the socket is closed.
    _remote = _socket.RemoteEndpoint();
    _address = FormatIpv4(_remote.Address);
}

LanConnection::~LanConnection() { Dispose(); }

Task<bool> LanConnection::Queue(std::string_view body, std::optional<std::string> replaceKey) {
    if (_disposed) {
        return Refused<IoError>("Connection closed.");
    }
    if (body.empty() || body.size() > MaxFrameBytes) {
        return Refused<Foundation::InvalidDataError>("Invalid LAN frame size.");
    }
    if (replaceKey) {
        for (auto it = _queue.rbegin(); it != _queue.rend(); ++it) {
            // A frame with bytes already on the wire must be finished, or the peer would take the
            // next header for the rest of its body.
            if (it->Key == replaceKey && it->Offset == 0) {
                auto replaced = std::move(it->Done);
                _queuedBytes -= static_cast<std::uint32_t>(it->Bytes.size());
                _queue.erase(std::next(it).base());
                // The replaced frame's task succeeds although its bytes were not sent. The newer
                // frame joins at the back and does not inherit the old place.
                replaced.TrySetResult(true);
                break;
            }
        }
    }
    const auto wireSize = body.size() + 4;
    // Runs after the replacement, so the space the old frame held is available to the new one.
    if (_queue.size() >= MaxQueuedFrames || _queuedBytes + wireSize > MaxQueuedBytes) {
        return Refused<IoError>("LAN send queue full.");
    }
    Frame frame;
    const auto length = static_cast<std::uint32_t>(body.size());
    frame.Bytes.reserve(wireSize);
    for (int shift = 24; shift >= 0; shift -= 8) {
        frame.Bytes.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    frame.Bytes.append(body);
    frame.Key = std::move(replaceKey);
    auto task = frame.Done.GetTask();
    _queuedBytes += static_cast<std::uint32_t>(wireSize);
    _queue.push_back(std::move(frame));
    return task;
}

void LanConnection::Pump(double now, const Receive& receive) {
    std::vector<TaskCompletionSource<bool>> written;
    Read(now, receive);
    Write(written);
    // Comes before the completions: frames in `written` have left the queue, so Dispose cannot
    // fail their tasks.
    if (Closing && _queue.empty()) {
        Dispose();
    }
    for (auto& done : written) {
        done.TrySetResult(true);
    }
}

void LanConnection::Read(double now, const Receive& receive) {
    std::size_t bodies = 0;
    std::size_t bytes = 0;
    // `_disposed` is tested every round because `receive` may dispose this connection. The byte
    // limit is tested before a read, so the last read can pass it by up to one body.
    while (!_disposed && bodies < MaxFramesPerPump && bytes < MaxBytesPerPump && _socket.PollReadable()) {
        char* target = nullptr;
        std::size_t wanted = 0;
        if (_headerRead < sizeof _header) {
            target = _header + _headerRead;
            wanted = sizeof _header - _headerRead;
        } else {
            target = _body->data() + _bodyRead;
            wanted = _body->size() - _bodyRead;
        }
        const auto read = _socket.TryReceive(target, wanted);
        if (!read) {
            break;
        }
        // `wanted` is at least 1 here, since empty bodies are refused, so zero bytes can only mean
        // that the peer closed its side.
        if (*read == 0) {
            throw IoError("LAN peer closed.");
        }
        // Any bytes count as a sign of life, even part of a frame.
        LastReceive = now;
        bytes += *read;
        if (_headerRead < sizeof _header) {
            _headerRead += *read;
            if (_headerRead < sizeof _header) {
                continue;
            }
            std::uint32_t length = 0;
            for (char c : _header) {
                // Without the unsigned cast a byte of 0x80 or more could be sign-extended and
                // overwrite the higher bits.
                length = (length << 8) | static_cast<unsigned char>(c);
            }
            // Checked before the buffer is allocated, so a peer's header cannot ask for more than
            // MaxFrameBytes.
            if (length == 0 || length > MaxFrameBytes) {
                throw Foundation::InvalidDataError("Invalid LAN frame size.");
            }
            _body.emplace(length, '\0');
            _bodyRead = 0;
            continue;
        }
        _bodyRead += *read;
        if (_bodyRead == _body->size()) {
            // The reader is back at a frame boundary before `receive` runs, so an exception from
            // it does not upset the next read.
            auto body = std::move(*_body);
            _body.reset();
            _headerRead = 0;
            _bodyRead = 0;
            ++bodies;
            receive(std::move(body));
        }
    }
}

void LanConnection::Write(std::vector<TaskCompletionSource<bool>>& written) {
    std::size_t bytes = 0;
    while (!_disposed && !_queue.empty() && written.size() < MaxFramesPerPump && bytes < MaxBytesPerPump) {
        auto& frame = _queue.front();
        const auto sent = _socket.TrySend(frame.Bytes.data() + frame.Offset, frame.Bytes.size() - frame.Offset);
        if (!sent || *sent == 0) {
            break;
        }
        bytes += *sent;
        frame.Offset += static_cast<std::uint32_t>(*sent);
        // A short send means the socket takes no more for now; `Offset` marks where the next Pump
        // resumes. Until the frame is complete it counts in full toward `_queuedBytes`.
        if (frame.Offset < frame.Bytes.size()) {
            break;
        }
        _queuedBytes -= static_cast<std::uint32_t>(frame.Bytes.size());
        written.push_back(std::move(frame.Done));
        _queue.pop_front();
    }
}

void LanConnection::Dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    _socket.Close();
    // The flag is set and the queue emptied before any task fails, so code run by a failure finds
    // a closed connection with nothing queued.
    auto queue = std::move(_queue);
    _queue.clear();
    _queuedBytes = 0;
    for (auto& frame : queue) {
        frame.Done.TrySetException(std::make_exception_ptr(IoError("LAN connection closed.")));
    }
}

// Ages stay as they were before the pause: with LastReceive 100 and a gap of 30, the silence at
// time 135 is 5, not 35.
void LanConnection::ShiftTimes(double gap) noexcept {
    LastReceive += gap;
    LastPing += gap;
    Created += gap;
    Joined += gap;
    SessionHelloAt += gap;
    LeaveAt += gap;
}

}  // namespace Quorvane::Pellowick::Networking::Lan
