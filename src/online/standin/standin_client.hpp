#pragma once

// A connection to the local platform stand-in (apps/platform-standin) on 127.0.0.1: calls with their answers, and
// the service's pushes (room events, invitations, compliance codes) in arrival order. A reader thread takes frames
// off the socket; every call has a deadline, and a call that outlives it answers Code TimedOut.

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
    void ReadLoop();

    int _socket = -1;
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
