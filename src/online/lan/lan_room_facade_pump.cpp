/*
 * Drives the room's network work from one call: Pump reads the clock once and hands that time to
 * the join, accept, discovery, search and connection steps in a fixed order. Bodies read from a
 * connection go to Receive, and what Receive throws comes back to PumpConnections, which drops
 * that connection. A step may drop a connection or close the whole room, so later steps test the
 * sockets and optionals again. Connections dropped on the way wait in _retired until Pump ends,
 * because callers further up the stack may still use them.
 */
#include <algorithm>

#include "online/lan/lan_address.hpp"
#include "online/lan/lan_post.hpp"
#include "online/lan/lan_room_facade.hpp"
#include "online/lan/lan_rules.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

namespace {

using namespace ZadEzi;

constexpr std::size_t MaxAnswersPerPump = 16;
// Datagrams a host reads a pump: well above the answers, so that a flood the budget leaves unanswered is drained
// and a real search behind it is read in the same frame.
constexpr std::size_t MaxDiscoverReadsPerPump = 256;
constexpr std::size_t MaxSearchReadsPerPump = 64;

}  // namespace

void LanRoomFacade::Pump() {
    if (_disposed) {
        return;
    }
    const auto now = Now();
    const auto gap = now - _lastPump;
    // A gap above 2 s means that Pump was not running, so stored times move by the gap and nobody
    // is timed out for it. With the last pump at 100.5 s and this one at 105.5 s, a search due at
    // 101.2 s becomes due at 106.2 s and keeps its 0.7 s.
    if (gap > PauseSeconds) {
        for (auto& connection : _connections) {
            connection->ShiftTimes(gap);
        }
        if (_search) {
            _search->Deadline += gap;
        }
        if (_join) {
            _join->Deadline += gap;
        }
        for (auto& departure : _departures) {
            departure.second += gap;
        }
        // Past joins move as well: one counted 3 s before the pause is still 3 s old after it.
        for (auto& [address, times] : _joinsByAddress) {
            for (auto& time : times) {
                time += gap;
            }
        }
        for (auto& [address, until] : _cooledAddresses) {
            until += gap;
        }
    }
    _lastPump = now;
    // Frees connections dropped between two pumps, for instance when Release sends rosters.
    _retired.clear();
    PumpJoin(now);
    if (IsHost()) {
        // Runs before hellos are read, so an id whose hold ends now can be taken in this same
        // pump.
        ReleaseDepartures(now);
        PumpAccept(now);
    }
    PumpDiscovery(now);
    PumpSearch(now);
    PumpConnections(now);
    _retired.clear();
}

void LanRoomFacade::PumpJoin(double now) {
    // With a join but no connecting socket, the socket has already moved into a LanConnection and
    // the welcome is awaited, so just the deadline is left to watch.
    if (!_join || !_connecting.IsOpen()) {
        if (_join && now > _join->Deadline) {
            FailJoin(std::make_exception_ptr(Foundation::TimeoutError("连接超时，请检查局域网和房主地址。")));
        }
        return;
    }
    if (now > _join->Deadline) {
        FailJoin(std::make_exception_ptr(Foundation::TimeoutError("连接超时，请检查局域网和房主地址。")));
        return;
    }
    try {
        if (_connecting.PollConnect() == LanSocket::ConnectState::Pending) {
            return;
        }
        // PlayerId stays empty until the welcome, so the UnjoinedSeconds limit in PumpConnections
        // holds for a guest too: connected at 2 s without a welcome, it gives up soon after 7 s,
        // even if the join's own deadline is later.
        auto connection = std::make_unique<LanConnection>(std::move(_connecting), now);
        auto hello = LanPacket::OfKind(Kinds::Hello);
        hello.Compatibility = _compatibility;
        hello.ExpectedRoom = _join->ExpectedRoom;
        hello.Player = ZadEziPlayerInfo{_playerId, true, _join->Request.PlayerStatus, _join->Request.PlayerProperties};
        (void)connection->Queue(EncodePacket(hello));
        _connections.push_back(std::move(connection));
    } catch (...) {
        FailJoin(std::current_exception());
    }
}

void LanRoomFacade::PumpAccept(double now) {
    // No more accepts a pump than unjoined places, so a connection whose hello is on its way is read before
    // newcomers can push it out.
    for (std::size_t i = 0; i < MaxUnjoinedConnections && _listener.IsOpen(); ++i) {
        std::optional<LanSocket> socket;
        LanEndpoint remote;
        try {
            socket = _listener.TryAccept(&remote);
        } catch (const Foundation::IoError&) {
            // A failed listener ends the whole room with a Disconnected notification, not just
            // this round of accepts.
            TerminalDisconnect();
            return;
        }
        if (!socket) {
            return;
        }
        // A refused connection still writing its reject counts as unjoined, having no PlayerId; a
        // member let go by Release does not, as its LeavingId is set.
        const auto unjoinedOne = [](const auto& c) { return !c->PlayerId && !c->LeavingId; };
        const bool sameSource = std::ranges::any_of(
            _connections, [&](const auto& c) { return unjoinedOne(c) && c->RemoteIpv4() == remote.Address; });
        if (sameSource) {
            continue;  // the socket closes here
        }
        // At 8 unjoined connections the oldest goes, which leaves 7 and a place for the newcomer.
        // It has no PlayerId, so RemoveMember returns at once and no roster is sent.
        if (static_cast<std::size_t>(std::ranges::count_if(_connections, unjoinedOne)) >= MaxUnjoinedConnections) {
            // The list keeps accept order: the first unjoined connection is the oldest.
            Drop(std::ranges::find_if(_connections, unjoinedOne)->get());
        }
        try {
            _connections.push_back(std::make_unique<LanConnection>(std::move(*socket), now));
        } catch (const Foundation::IoError&) {
            // A socket that cannot be set up is closed; the room goes on.
        }
    }
}

void LanRoomFacade::PumpDiscovery(double now) {
    if (!_discovery.IsOpen() || !_room) {
        return;
    }
    // One byte more than the longest valid request, so an oversized datagram shows by its length
    // and is not taken for a valid one cut short.
    char buffer[MaxDiscoverBytes + 1];
    try {
        std::size_t answers = 0;
        for (std::size_t i = 0; i < MaxDiscoverReadsPerPump && answers < MaxAnswersPerPump; ++i) {
            LanEndpoint from;
            const auto length = _discovery.TryReceiveFrom(buffer, sizeof buffer, from);
            if (!length) {
                return;
            }
            if (*length > MaxDiscoverBytes) {
                continue;
            }
            const auto answer = AnswerDiscover(std::string_view(buffer, *length), _compatibility, *_room, _gameStarted);
            // The budget is asked after the answer is known, so datagrams that get no answer use
            // up none of it.
            if (answer && _answerBudget.TryTake(from.Address, now)) {
                (void)_discovery.TrySendTo(*answer, from);
                ++answers;
            }
        }
    } catch (const Foundation::IoError&) {
        // The room itself goes on, but it no longer answers searches; a search of its own under
        // way fails with the same error.
        _discovery.Close();
        if (_search) {
            auto done = std::move(_search->Done);
            _search.reset();
            PostCompletion([done, error = std::current_exception()]() mutable { done.TrySetException(error); });
        }
    }
}

void LanRoomFacade::PumpSearch(double now) {
    if (!_search) {
        return;
    }
    std::string buffer(MaxListingBytes + 1, '\0');
    try {
        // Datagrams are read before the deadline is tested, so answers already waiting, up to 64,
        // still reach the page.
        for (std::size_t i = 0; i < MaxSearchReadsPerPump; ++i) {
            LanEndpoint from;
            const auto length = _search->Socket.TryReceiveFrom(buffer.data(), buffer.size(), from);
            if (!length) {
                break;
            }
            if (*length <= MaxListingBytes) {
                _search->Rows->Accept(std::string_view(buffer.data(), *length), from.Address, from.Port);
            }
        }
    } catch (const Foundation::IoError&) {
        auto done = std::move(_search->Done);
        _search.reset();
        PostCompletion([done, error = std::current_exception()]() mutable { done.TrySetException(error); });
        return;
    }
    // A search runs to its deadline even when rows came early, and one without rows also ends with
    // a result, not an error.
    if (now >= _search->Deadline) {
        auto page = _search->Rows->Page();
        auto done = std::move(_search->Done);
        _search.reset();
        PostCompletion([done, page = std::move(page)]() mutable { done.TrySetResult(std::move(page)); });
    }
}

void LanRoomFacade::PumpConnections(double now) {
    // Receive can drop connections or close the room and so change _connections, hence a separate
    // list of pointers. _retired keeps the objects alive, and the listed test skips those that
    // went during an earlier turn.
    std::vector<LanConnection*> snapshot;
    for (auto& connection : _connections) {
        snapshot.push_back(connection.get());
    }
    for (auto* connection : snapshot) {
        const bool listed = std::ranges::any_of(_connections, [&](const auto& c) { return c.get() == connection; });
        if (!listed) {
            continue;
        }
        // A member the session has not taken in time: no Hello, or a Hello the session never answered.
        const bool awaited = IsHost() && _network.AwaitSessionHello && connection->PlayerId && !connection->Closing;
        // Each stage has its own clock: a Hello 4 s after joining ends the first limit, and the
        // session then has until 9 s to answer. From Welcomed on neither applies.
        const bool sessionOverdue = awaited && ((connection->Session == LanConnection::SessionStage::None &&
                                                 now - connection->Joined > SessionHelloSeconds) ||
                                                (connection->Session == LanConnection::SessionStage::Answering &&
                                                 now - connection->SessionHelloAt > SessionAnswerSeconds));
        // Silence counts for closing connections too, while the unjoined limit leaves out closing
        // and released ones, which end in their own way.
        if (connection->Disposed() || now - connection->LastReceive > SilenceSeconds || sessionOverdue ||
            (!connection->PlayerId && !connection->LeavingId && !connection->Closing &&
             now - connection->Created > UnjoinedSeconds)) {
            Drop(connection);
            continue;
        }
        if (connection->LeavingId && now >= connection->LeaveAt) {
            connection->Closing = true;  // closes once what it was told is written
        }
        try {
            // The callback may end this very connection, so its state is tested again before a
            // ping.
            connection->Pump(now, [&](std::string body) { Receive(*connection, body); });
            if (connection->Disposed()) {
                Drop(connection);
                continue;
            }
            // At a guest, PlayerId holds the owner's id, so both ends ping once joined.
            if (connection->PlayerId && !connection->Closing && now - connection->LastPing >= PingSeconds) {
                connection->LastPing = now;
                if (!QueuePacket(*connection, LanPacket::OfKind(Kinds::Ping))) {
                    continue;
                }
            }
        } catch (const Foundation::IoError&) {
            // At a host this costs one connection; at a guest Drop fails the join or ends the
            // room.
            Drop(connection);
        } catch (const Foundation::InvalidDataError&) {
            Drop(connection);
        } catch (const Foundation::ArgumentError&) {
            Drop(connection);
        } catch (const Foundation::InvalidOperationError&) {
            Drop(connection);
        }
    }
}

}  // namespace Quorvane::Pellowick::Networking::Lan
