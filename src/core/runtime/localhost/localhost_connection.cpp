/*
 * Carries length-prefixed text frames over one socket, with a single poll loop in Run doing the
 * reading and writing. Other threads append to `_pending` under `_queueGate` and wake the loop
 * through an eventfd; the loop swaps that buffer into `_writing` and sends it without holding the
 * lock. Received bytes gather in `_inbound` until whole frames can be cut out and handed to the
 * callbacks, after a handshake if one is expected. Closing is asked for through atomic flags, and
 * Run itself shuts the socket down.
 */
#include "core/runtime/localhost/localhost_connection.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Quorvane::Pellowick::Networking::Development::detail {
namespace {

constexpr std::uint32_t HandshakeMagic = 0x50574C31;

// Lowest byte first, whatever the machine's own order: a length of 258 becomes 02 01 00 00.
void AppendLittleEndian(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The caller must have four bytes at `offset`. The cast through unsigned char stops a byte such as
// 0xFF from being sign-extended over the higher bytes.
std::uint32_t ReadLittleEndian(const std::string& in, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[offset + static_cast<std::size_t>(i)]))
                 << (8 * i);
    }
    return value;
}

// A write refused because the counter is full can be ignored: the eventfd is then readable and
// wakes poll anyway.
void Signal(int eventFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(eventFd, &one, sizeof one);
}

}  // namespace

std::string EncodeFrame(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 4);
    AppendLittleEndian(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
    return out;
}

std::string EncodeHandshake(std::string_view playerId) {
    std::string out;
    AppendLittleEndian(out, HandshakeMagic);
    out += EncodeFrame(playerId);
    return out;
}

LocalhostConnection::LocalhostConnection(int socket, std::string playerId, LocalhostConnectionOptions options)
    : _socket(socket),
      _wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      _playerId(std::move(playerId)),
      _options(options),
      _handshaken(!options.ExpectHandshake),
      _openedAt(std::chrono::steady_clock::now()) {
    const int flags = ::fcntl(_socket, F_GETFL, 0);
    ::fcntl(_socket, F_SETFL, flags | O_NONBLOCK);
}

LocalhostConnection::~LocalhostConnection() {
    // Joins before the descriptors are closed, so a thread still in Run cannot poll a number that
    // the system has already given to another file. The wait lasts until that thread ends.
    if (Thread.joinable()) {
        Thread.join();
    }
    ::close(_socket);
    if (_wake >= 0) {
        ::close(_wake);
    }
}

bool LocalhostConnection::TryQueueRaw(std::string_view bytes) { return TryQueue({}, bytes); }

bool LocalhostConnection::TryQueueFrame(std::string_view text) {
    std::string header;  // four bytes: within the string's own buffer, no allocation
    AppendLittleEndian(header, static_cast<std::uint32_t>(text.size()));
    return TryQueue(header, text);
}

// Header and bytes go in under one lock, so frames from different threads cannot interleave. False
// means that nothing was queued.
bool LocalhostConnection::TryQueue(std::string_view header, std::string_view bytes) {
    if (IsClosing() || _closeAfterFlush.load(std::memory_order_acquire)) {
        return false;
    }
    bool wake = false;
    {
        std::lock_guard lock(_queueGate);
        // Counts only what the loop has not yet picked up; the count returns to 0 at the swap,
        // even while that batch is still being sent.
        if (_pendingFrames >= _options.MaxQueuedFrames) {
            return false;
        }
        // The I/O thread was woken for the bytes already pending and takes these with them.
        wake = _pending.empty();
        _pending.append(header);
        _pending.append(bytes);
        ++_pendingFrames;
    }
    if (wake) {
        Signal(_wake);
    }
    return true;
}

void LocalhostConnection::RequestClose() {
    _closing.store(true, std::memory_order_release);
    Signal(_wake);
}

void LocalhostConnection::RequestCloseAfterFlush() {
    _closeAfterFlush.store(true, std::memory_order_release);
    Signal(_wake);
}

bool LocalhostConnection::HasProvedUp(std::chrono::steady_clock::duration upFor) const {
    return !IsClosing() &&
           (_heardFrame.load(std::memory_order_acquire) || std::chrono::steady_clock::now() - _openedAt >= upFor);
}

void LocalhostConnection::Run(int stopEvent, const std::function<bool(const std::string&)>& onHandshake,
                              const std::function<void(const std::string&)>& onFrame) {
    const auto started = std::chrono::steady_clock::now();
    char buffer[65536];
    while (!IsClosing()) {
        const auto now = std::chrono::steady_clock::now();
        // A released connection closes on its own terms (its last frames first), not at the seat time-out.
        const bool unseated = _options.ExpectSeat && !Seated.load(std::memory_order_acquire) &&
                              !Released.load(std::memory_order_acquire);
        if ((!_handshaken || unseated) && now - started > _options.HandshakeTimeout) {
            break;
        }
        // A new batch is taken only once the last is fully sent. The swap hands the emptied buffer
        // back to the senders, and the send timer starts afresh so that idle time does not count
        // as a stall.
        if (_writing.size() == _writeOffset) {
            std::lock_guard lock(_queueGate);
            if (!_pending.empty()) {
                _writing.clear();
                _writing.swap(_pending);
                _pendingFrames = 0;
                _writeOffset = 0;
                _lastWriteProgress = now;
            }
        }
        const bool wantWrite = _writing.size() > _writeOffset;
        if (!wantWrite && _closeAfterFlush.load(std::memory_order_acquire)) {
            // Looked at again under the lock, since a sender may have passed the flag check just
            // before the flag was set.
            std::lock_guard lock(_queueGate);
            if (_pending.empty()) {
                break;  // everything queued before the close request is written
            }
        }
        if (wantWrite && now - _lastWriteProgress > _options.SendTimeout) {
            break;  // the peer takes no bytes
        }
        // POLLOUT is asked for only with bytes to send; an idle socket is usually writable and
        // would make poll return at once.
        pollfd fds[3] = {{_socket, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
                         {_wake, POLLIN, 0},
                         {stopEvent, POLLIN, 0}};
        // The 100 ms limit brings the loop round to its time-outs even when nothing happens.
        if (::poll(fds, 3, 100) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[2].revents != 0) {
            break;
        }
        if (fds[1].revents != 0) {
            std::uint64_t drained = 0;
            [[maybe_unused]] const auto got = ::read(_wake, &drained, sizeof drained);
        }
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) {
            break;
        }
        // A hang-up is read too, so bytes that arrived before it are still parsed; recv returns 0
        // once they are used up and ends the loop.
        if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
            const auto received = ::recv(_socket, buffer, sizeof buffer, 0);
            if (received == 0) {
                break;
            }
            if (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                break;
            }
            if (received > 0) {
                _inbound.append(buffer, static_cast<std::size_t>(received));
                if (!ParseInbound(onHandshake, onFrame)) {
                    break;
                }
            }
        }
        if ((fds[0].revents & POLLOUT) != 0 && !FlushSome(std::chrono::steady_clock::now())) {
            break;
        }
    }
    // Set for each way out of the loop, so TryQueue refuses from now on. The descriptor itself
    // stays open until the destructor.
    _closing.store(true, std::memory_order_release);
    ::shutdown(_socket, SHUT_RDWR);
}

bool LocalhostConnection::FlushSome(std::chrono::steady_clock::time_point now) {
    while (_writing.size() > _writeOffset) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE,
        // which by default ends the process.
        const auto sent = ::send(_socket, _writing.data() + _writeOffset, _writing.size() - _writeOffset,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            // A full socket buffer counts as success: the rest waits at `_writeOffset` for the
            // next POLLOUT.
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        _writeOffset += static_cast<std::size_t>(sent);
        _lastWriteProgress = now;
    }
    _writing.clear();
    _writeOffset = 0;
    return true;
}

bool LocalhostConnection::ParseInbound(const std::function<bool(const std::string&)>& onHandshake,
                                       const std::function<void(const std::string&)>& onFrame) {
    std::size_t offset = 0;
    bool keep = true;
    while (keep) {
        const std::size_t headerBytes = _handshaken ? 4 : 8;
        if (_inbound.size() - offset < headerBytes) {
            break;
        }
        if (!_handshaken && ReadLittleEndian(_inbound, offset) != HandshakeMagic) {
            return false;
        }
        // Read as signed, so a length of 2^31 or more turns negative and fails the lower bound: FF
        // FF FF FF gives -1. Checking before the body arrives keeps `_inbound` from gathering
        // bytes for a refused length.
        const auto length = static_cast<std::int32_t>(ReadLittleEndian(_inbound, offset + headerBytes - 4));
        const std::int32_t maximum = _handshaken ? _options.MaxFrameBytes : _options.MaxIdFrameBytes;
        if (length < 1 || length > maximum) {
            return false;
        }
        // An incomplete frame stays in the buffer with its header and is parsed afresh on a later
        // call.
        if (_inbound.size() - offset - headerBytes < static_cast<std::size_t>(length)) {
            break;
        }
        std::string text = _inbound.substr(offset + headerBytes, static_cast<std::size_t>(length));
        offset += headerBytes + static_cast<std::size_t>(length);
        if (_handshaken) {
            _heardFrame.store(true, std::memory_order_release);
            onFrame(text);
        } else {
            _playerId = std::move(text);
            if (!onHandshake(_playerId)) {
                return false;
            }
            _handshaken = true;
        }
        // A callback may have asked for a close; frames already received behind the current one
        // are then not delivered.
        keep = !IsClosing();
    }
    _inbound.erase(0, offset);
    return keep;
}

}  // namespace Quorvane::Pellowick::Networking::Development::detail
