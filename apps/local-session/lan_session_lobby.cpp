/*
 * Brings a host or a guest from the local network connection into a running game session, as a
 * state machine driven once per frame. Frame pumps the facade, hands queued transport events to
 * Take, then issues the command the current step calls for; the results arrive as later events
 * that move the step on. A guest without an address searches and joins the first suitable room,
 * while a host or a guest with an address goes straight to entering one. Any final failure passes
 * through End, which stops the session. Separate functions build the facade and leave the room.
 */
#include "lan_session_lobby.hpp"

#include <cstdio>
#include <exception>

#include "core/foundation/threading/dispatcher.hpp"
#include "core/runtime/online/online_game_room_properties.hpp"
#include "local_session_loop.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

using Networking::ZadEzi::ZadEziControlEnqueueError;
using Networking::ZadEzi::ZadEziTransportEvent;
using Networking::ZadEzi::ZadEziTransportEventKind;
using Networking::ZadEzi::ZadEziTransportOperation;

// Added to the frame time after a search that failed, could not be queued or found no room, so
// that searches do not go out on every frame.
constexpr double SearchAgainSeconds = 1.0;
// Joins a guest attempts before it gives up, each after a new search.
constexpr int MaxJoinAttempts = 3;
constexpr double LeaveSeconds = 3.0;
constexpr std::uint32_t Loopback = 0x7F000001;

// An event may carry no error, so the text is only taken from one that is there.
std::string ReasonOf(const ZadEziTransportEvent& event) {
    return event.Error ? event.Error->Message : std::string("no reason given");
}

bool IsLoopback(std::uint32_t address) { return (address >> 24) == 127; }

}  // namespace

const Networking::ZadEzi::ZadEziRuntimeOptions& LanPlatformOptions() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const Networking::ZadEzi::ZadEziRuntimeOptions options(
        "lan", "lan", Networking::ZadEzi::ZadEziRuntimeRegion::China, false, 0, false, false, false);
    return options;
}

std::unique_ptr<Networking::Lan::LanRoomFacade> MakeLanFacade(const LocalSessionArguments& arguments,
                                                              const std::string& assetCatalogHash) {
    Runtime::RuntimeLaunchOptions identity;
    identity.BuildVersion = BuildVersion;
    identity.AssetCatalogVersion = AssetCatalogVersion;
    identity.AssetCatalogHash = assetCatalogHash;
    const std::string compatibility = Runtime::Online::LocalNetworkCompatibility(identity);
    const bool host = arguments.Role == LocalSessionRole::LanHost;
    Networking::Lan::LanNetworkOptions network;
    network.DiscoveryTargets = arguments.LanDiscoveryTargets;
    // Stays true only while every target is a loopback address, and so also for an empty list. One
    // other target is enough to make it false.
    bool loopbackTargets = true;
    for (const auto target : arguments.LanDiscoveryTargets) {
        loopbackTargets = loopbackTargets && IsLoopback(target);
    }
    // The host binds the address it was given. A guest binds loopback when its targets are all
    // loopback, otherwise 0, which means every interface.
    network.BindAddress = host ? arguments.LanBindAddress : loopbackTargets ? Loopback : 0U;
    std::int32_t port = arguments.Port;
    // Port 0 asks for any free port: a listener opened on 0 is given one by the system, and that
    // number is passed to the facade.
    if (port == 0) {
        port = Networking::Lan::LanSocket::Listen({arguments.LanBindAddress, 0}, 1).LocalEndpoint().Port;
    }
    const Networking::ZadEzi::ZadEziAccountInfo account("lan-" + arguments.PlayerId, "", arguments.PlayerId, {}, "");
    return std::make_unique<Networking::Lan::LanRoomFacade>(account, arguments.PlayerId, compatibility, port, network);
}

void LeaveLanRoom(Engine::EngineInstance& engine, Runtime::Online::OnlineRuntimeHandle& handle) {
    if (!handle.Rooms().IsInRoom()) {
        return;
    }
    // The dispatcher scope covers only the start of the task. It has ended by the time Pump gets
    // the task to wait for.
    Foundation::Threading::Task<void> leave = [&] {
        Foundation::Threading::Dispatcher::Scope scope(engine.Dispatcher());
        return handle.LeaveRoomAsync(LeaveSeconds);
    }();
    Pump(engine, leave);
}

LanSessionLobby::LanSessionLobby(const LocalSessionArguments& arguments, Runtime::Online::OnlineRuntimeHandle& handle,
                                 Networking::Lan::LanRoomFacade& facade, std::function<void()> stop)
    : _arguments(arguments), _handle(handle), _facade(facade), _stop(std::move(stop)) {}

void LanSessionLobby::Say(const std::string& line) const {
    std::printf("[Session] %s %s\n", _arguments.PlayerId.c_str(), line.c_str());
    std::fflush(stdout);
}

void LanSessionLobby::End(const std::string& line) {
    // Set before the stop callback runs, so the lobby already counts as ended there. Frame then
    // takes no further events and issues no command.
    _step = Step::Ended;
    Say(line);
    _stop();
}

void LanSessionLobby::Frame(double now) {
    _facade.Pump();
    ZadEziTransportEvent event;
    // The step is checked before each event because Take may call End, after which the events
    // still queued are left alone.
    while (_step != Step::Ended && _handle.Session().TryDequeueEvent(event)) {
        Take(event, now);
    }
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    if (_step == Step::Connect) {
        // The room transport takes commands once the runtime has started.
        if (_handle.Session().TryConnect(error)) {
            _step = Step::Connecting;
        } else if (error != ZadEziControlEnqueueError::NotStarted) {
            End("cannot connect to the local network");
        }
    } else if (_step == Step::Search && now >= _searchAt) {
        if (_handle.Rooms().TryList(LanRoomType, 0, error)) {
            _step = Step::Searching;
        } else {
            // A search that cannot be queued is put off, not given up: refused at 12.0, it is
            // tried again from 13.0 on.
            _searchAt = now + SearchAgainSeconds;
        }
    }
    // InRoom is tested first because Entered sets it only after the game session is activated, and
    // the composition is dereferenced here. _markedOpen keeps the facade from being told again on
    // later frames.
    if (_step == Step::InRoom && _facade.IsHost() && !_markedOpen &&
        _handle.Composition()->Router()->ClientGameplayStarted()) {
        // Searches now show the room as open for business.
        _facade.SetGameStarted(true);
        _markedOpen = true;
    }
}

// Successes count only in the step that waits for them, so a late result of an earlier command
// cannot move the lobby on. Losing the connection ends it in whatever step it is.
void LanSessionLobby::Take(const ZadEziTransportEvent& event, double now) {
    const auto operation = event.Operation;
    switch (event.Kind) {
        case ZadEziTransportEventKind::OperationSucceeded:
            if (operation == ZadEziTransportOperation::Connect && _step == Step::Connecting) {
                Connected();
            } else if (operation == ZadEziTransportOperation::ListRooms && _step == Step::Searching) {
                Listed(now);
            } else if ((operation == ZadEziTransportOperation::CreateRoom ||
                        operation == ZadEziTransportOperation::JoinRoom) &&
                       _step == Step::Entering) {
                Entered();
            }
            break;
        case ZadEziTransportEventKind::OperationFailed:
            if (operation == ZadEziTransportOperation::ListRooms && _step == Step::Searching) {
                Say("search failed: " + ReasonOf(event));
                _step = Step::Search;
                // Failed searches are repeated without a limit, unlike failed joins.
                _searchAt = now + SearchAgainSeconds;
            } else if (operation == ZadEziTransportOperation::JoinRoom && _step == Step::Entering && event.Error &&
                       event.Error->IsRetryable && ++_failedJoins < MaxJoinAttempts) {
                // A join lost on the way (a lossy network) is tried again from a new search.
                Say("join failed: " + ReasonOf(event) + ", searching again");
                // The counter is raised last in the condition, so only retryable join failures
                // count. With a limit of 3, the first two failures come here as 1 and 2; the third
                // makes 3 < 3 false and falls to the branch below, which ends the lobby.
                _step = Step::Search;
                _searchAt = now + SearchAgainSeconds;
            } else if (operation == ZadEziTransportOperation::Connect ||
                       operation == ZadEziTransportOperation::CreateRoom ||
                       operation == ZadEziTransportOperation::JoinRoom) {
                End(Networking::ZadEzi::ToString(operation) + " refused: " + ReasonOf(event));
            }
            break;
        case ZadEziTransportEventKind::Disconnected:
            End("room disconnected: " + ReasonOf(event));
            break;
        case ZadEziTransportEventKind::PlayerKicked:
            // The event is also reported for other players, whose removal is only printed.
            if (event.PlayerId == _handle.Session().LocalPlayerId()) {
                End("removed from the room: " + ReasonOf(event));
            } else {
                Say("room: " + event.PlayerId + " removed");
            }
            break;
        case ZadEziTransportEventKind::PlayerEntered:
            Say("room: " + event.PlayerId + " entered");
            break;
        case ZadEziTransportEventKind::PlayerLeft:
            Say("room: " + event.PlayerId + " left");
            break;
        default:
            break;
    }
}

void LanSessionLobby::Connected() {
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    // Each path sets its next step only after the command was accepted. A refusal ends the lobby
    // at once, since no event would follow to move it on.
    if (_arguments.Role == LocalSessionRole::LanHost) {
        if (!_handle.TryCreateGameRoom(LanRoomType, _arguments.RoomName, error)) {
            End("cannot create the room");
            return;
        }
        _step = Step::Entering;
    } else if (!_arguments.LanJoinAddress.empty()) {
        Say("joining " + _arguments.LanJoinAddress);
        if (!_handle.TryJoinGameRoom(_arguments.LanJoinAddress, error)) {
            End("cannot join " + _arguments.LanJoinAddress);
            return;
        }
        _step = Step::Entering;
    } else {
        Say("searching the local network");
        _step = Step::Search;
    }
}

void LanSessionLobby::Listed(double now) {
    // A local copy that must live to the end of the method, because chosen points at one of its
    // rows. A missing page becomes an empty one and is treated like a search without results.
    const auto page = _handle.Rooms().DirectoryPage().value_or(Networking::ZadEzi::ZadEziRoomPage{});
    const Networking::ZadEzi::ZadEziRoomListing* chosen = nullptr;
    for (const auto& row : page.Rooms) {
        Say("found room " + row.Name + " " + std::to_string(row.Players) + "/" + std::to_string(row.Capacity) + " " +
            row.StatusLabel + " at " + row.Id);
        // The first row that can be joined wins, and it must bear the wanted name if one was
        // given. The loop still runs on so that every room found is printed.
        if (chosen == nullptr && row.JoinDisabledReason.empty() &&
            (_arguments.RoomName.empty() || row.Name == _arguments.RoomName)) {
            chosen = &row;
        }
    }
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    if (chosen == nullptr) {
        Say("no room to join yet, searching again");
        _step = Step::Search;
        _searchAt = now + SearchAgainSeconds;
    } else if (!_handle.TryJoinGameRoom(chosen->Id, error)) {
        End("cannot join " + chosen->Id);
    } else {
        Say("joining " + chosen->Name + " at " + chosen->Id);
        _step = Step::Entering;
    }
}

void LanSessionLobby::Entered() {
    try {
        // Must succeed before the step becomes InRoom, because Frame then relies on the session's
        // composition. A throw becomes the reason the lobby ends with and does not escape from
        // Frame.
        _handle.ActivateGameSessionFromCurrentRoom();
    } catch (const std::exception& error) {
        End(std::string("cannot start the game session: ") + error.what());
        return;
    }
    const auto& room = *_handle.Rooms().Current();
    _step = Step::InRoom;
    if (_facade.IsHost()) {
        Say("hosting room " + room.RoomName() + " at " + _facade.LocalAddress());
    } else {
        Say("in room " + room.RoomName() + " with " + std::to_string(room.Players().size()) + " players");
    }
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
