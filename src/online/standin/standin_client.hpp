#pragma once

// A connection to the local platform stand-in (apps/platform-standin) on 127.0.0.1: calls with their answers, and
// the service's pushes (room events, invitations, compliance codes) in arrival order. A reader thread takes frames
// off the socket; every call has a deadline, and a call that outlives it answers Code TimedOut.
//
// The stand-in closes a connection that has not signed in within a few seconds. Such a connection holds nothing
// (no account, no room), so the client opens a new one at its next call, and calls once more a call the close
// cut off; it stays Connected meanwhile. Once a log-in succeeded, a lost connection is lost for good.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "core/json/value.hpp"

namespace Quorvane::Pellowick::Online::Standin {

struct StandinAnswer {
    static constexpr std::int32_t TimedOut = -1;
    static constexpr std::int32_t Disconnected = -2;

    bool Ok = false;
    std::int32_t Code = 0;  // the platform's code when refused; TimedOut or Disconnected
    std::string Message;
    Json::Value Body;  // the whole answer object
};

class StandinClient {
public:
    static constexpr std::size_t MaximumQueuedEvents = 4096;

    // Connects to 127.0.0.1:port; IoError when nothing answers there.
    explicit StandinClient(int port);
    StandinClient(const StandinClient&) = delete;
    StandinClient& operator=(const StandinClient&) = delete;
    ~StandinClient();

    // `arguments` is an object (or null); its members go beside "id" and "op".
    StandinAnswer Call(std::string_view op, const Json::Value& arguments = {},
                       std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The next push, waiting up to `timeout`; none when nothing came.
    std::optional<Json::Value> NextEvent(std::chrono::milliseconds timeout);
    // Pushes dropped because the queue was full.
    std::uint64_t DroppedEvents() const;
    bool Connected() const;
    // Drops the connection as a lost client would (the service sees it gone). Returns at once, also while a call
    // is blocked sending to a peer that stopped reading (that call answers Disconnected).
    void Close();

private:
    // One attempt of Call on the current socket.
    StandinAnswer CallOnce(std::int64_t id, const std::string& frame, std::chrono::milliseconds timeout);
    // Whether there is a connection to send on: the open one, or a new socket (and reader) in place of one the
    // stand-in closed before a log-in; false when closed, lost or nothing answers any more. Under _sendGate.
    bool Reopen();
    // A socket connected to 127.0.0.1:port; IoError when nothing answers there.
    static int Open(int port);
    // Takes the frames of `socket` until it closes, then marks the client lost or, before a log-in, dormant.
    void ReadLoop(int socket);

    int _port = 0;
    int _socket = -1;
    bool _signedIn = false;  // a log-in succeeded on this client: its connection is no longer reopened
    bool _dormant = false;   // the stand-in closed the connection before a log-in: reopened at the next call
    mutable std::mutex _gate;
    std::condition_variable _changed;
    std::set<std::int64_t> _waiting;  // calls still waiting: a late answer to any other is dropped
    std::map<std::int64_t, Json::Value> _answers;
    std::deque<Json::Value> _events;
    std::uint64_t _dropped = 0;
    std::int64_t _nextId = 1;
    bool _connected = false;
    bool _stopping = false;
    std::mutex _sendGate;
    std::thread _reader;
};

}  // namespace Quorvane::Pellowick::Online::Standin
