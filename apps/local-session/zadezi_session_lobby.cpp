/*
 * Drives one process's lobby a step at a time from Frame, which is called once a frame with the
 * current time. The first call begins the host or browse flow; later calls read the lobby's
 * snapshot, deal with the end states first and only then run the host's or the guest's step.
 * Latches such as _hosting, _joining and _startAsked keep a step that succeeded from being
 * repeated on later frames. Every ending sets _ended before calling _stop, so Frame does nothing
 * more while the process winds down.
 */
#include "zadezi_session_lobby.hpp"

#include <cstdio>
#include <exception>
#include <iterator>

#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

using App::Runtime::ZadEziLobbyFlowState;

constexpr const char* RoomType = "store";
constexpr double RefreshSeconds = 1.0;

// Names is indexed by the enum's numeric value, so its order must follow the enum's. It holds 18
// names: a state with value 18 or more prints as "Unknown".
const char* StateName(ZadEziLobbyFlowState state) {
    static constexpr const char* Names[] = {
        "Idle",      "LoggingIn", "Connecting", "EnteringRoom",   "Synchronizing",       "InRoom",
        "StartingGameplay", "Gameplay", "Leaving", "Failed",      "Stopped",             "Browsing",
        "LoadingRooms", "SelectingStore", "ConnectingAuthority", "RecoveringRoom", "AwaitingRoomReopen",
        "ReopeningRoom"};
    const auto index = static_cast<std::size_t>(state);
    return index < std::size(Names) ? Names[index] : "Unknown";
}

// Each reported event has to stay on one output line; a "\r\n" becomes two spaces.
std::string OneLine(std::string text) {
    for (auto& c : text) {
        c = c == '\n' || c == '\r' ? ' ' : c;
    }
    return text;
}

}  // namespace

// Only references to the arguments and the room are kept, so both must outlive this object.
ZadEziSessionLobby::ZadEziSessionLobby(const ZadEziSessionArguments& arguments, App::RoomStore::ZadEziRoomStore& room,
                                       std::function<void()> stop)
    : _arguments(arguments), _room(room), _stop(std::move(stop)) {}

void ZadEziSessionLobby::Say(const std::string& line) const {
    std::printf("[Session] %s %s\n", _arguments.Account.c_str(), line.c_str());
    std::fflush(stdout);
}

void ZadEziSessionLobby::Begin() {
    // Set before the attempt, so a refused begin is not tried again.
    _begun = true;
    std::string reason;
    auto& lobby = _room.Lobby();
    const bool begun = _arguments.Host ? lobby.BeginHost(RoomType, _arguments.RoomName, reason)
                                       : lobby.BeginBrowse(RoomType, reason);
    if (!begun) {
        _ended = _failed = true;
        Say("lobby refused to begin: " + reason);
        _stop();
    }
}

void ZadEziSessionLobby::Frame(double now) {
    if (_ended) {
        return;
    }
    if (!_begun) {
        Begin();
        return;
    }
    const auto snapshot = _room.Lobby().Snapshot();
    if (!snapshot) {
        return;
    }
    const auto state = snapshot->FlowState();
    // _reported starts empty, so the first state seen is printed too.
    if (_reported != state) {
        _reported = state;
        Say(std::string("lobby ") + StateName(state));
    }
    if (state == ZadEziLobbyFlowState::Failed) {
        // A failure after joining is a lost room, which a guest process counts as its expected
        // end, so _failed stays false on that path.
        if (_room.Lobby().HasJoinedRoom()) {
            Lost();
        } else {
            _ended = _failed = true;
            Say("lobby failed: " +
                (snapshot->Error() ? OneLine(snapshot->Error()->DisplayMessage()) : std::string("no error recorded")));
            _stop();
        }
        return;
    }
    if (state == ZadEziLobbyFlowState::Stopped) {
        // The runtime stopped under the lobby (a faulted module, a lost transport).
        _ended = _failed = true;
        Say("lobby stopped before the process ended");
        _stop();
        return;
    }
    if (state == ZadEziLobbyFlowState::Gameplay && !_reachedGameplay) {
        _reachedGameplay = true;
        Say("lobby gameplay in " + snapshot->GameplaySceneId() + " with " + std::to_string(snapshot->Players().size()) +
            " players");
    }
    if (_arguments.Host) {
        Host(now);
    } else {
        Guest(now);
    }
}

void ZadEziSessionLobby::Host(double now) {
    // Frame has already checked that a snapshot exists before it calls this.
    const auto& snapshot = *_room.Lobby().Snapshot();
    if (snapshot.FlowState() == ZadEziLobbyFlowState::InRoom && !_hosting) {
        _hosting = true;
        Say("hosting room " + snapshot.RoomName() + " (" + snapshot.RoomId() + ")");
    }
    const auto players = static_cast<std::int32_t>(snapshot.Players().size());
    // The host counts as a player: with a GuestCount of 2, the start waits for 3 players.
    if (!_startAsked && snapshot.FlowState() == ZadEziLobbyFlowState::InRoom &&
        players >= _arguments.Store.GuestCount + 1 && snapshot.CanStartGameplay()) {
        std::string reason;
        if (_room.Lobby().TryStartGameplay(Session::StoreRoom::StoreRoomGameplaySceneId, reason)) {
            _startAsked = true;
            Say("starting gameplay with " + std::to_string(players) + " players ready");
        } else if (reason != _startRefusal) {
            // A refused start is tried again on the next frame, so the reason is printed only when
            // it changes.
            _startRefusal = reason;
            Say("gameplay start refused: " + reason);
        }
    }
    // DayPlayed carries no time, so the first frame after it stamps the moment; -1 means not
    // stamped yet. Stamped at 40.0 with a linger of 5, the host leaves on the first frame at 45.0
    // or later.
    if (_dayPlayed && _dayPlayedAt < 0.0) {
        _dayPlayedAt = now;
    }
    if (_dayPlayedAt >= 0.0 && now - _dayPlayedAt >= _arguments.LingerSeconds) {
        _ended = true;
        Say("day played, leaving the room");
        _stop();
    }
}

void ZadEziSessionLobby::Guest(double now) {
    auto& lobby = _room.Lobby();
    const auto& snapshot = *lobby.Snapshot();
    std::string reason;
    if (snapshot.FlowState() == ZadEziLobbyFlowState::Browsing && !_joining) {
        for (const auto& listing : lobby.Directory()) {
            if (listing.Name == _arguments.RoomName && listing.Players < listing.Capacity) {
                Say("found room " + listing.Name + " " + std::to_string(listing.Players) + "/" +
                    std::to_string(listing.Capacity) + " in the directory");
                // After a refusal _joining stays false, so the next frame still browsing searches
                // the directory again.
                if (lobby.JoinFromDirectory(listing.Id, reason)) {
                    _joining = true;
                } else {
                    Say("join refused: " + reason);
                }
                return;
            }
        }
        // _refreshAt starts at 0, so the first miss refreshes at once; a refresh at 12.3 allows
        // the next from 13.3.
        if (now >= _refreshAt) {
            // Not listed yet: the first page again a moment later.
            _refreshAt = now + RefreshSeconds;
            lobby.RefreshDirectory(false, false, reason);
        }
    }
    // The call is a toggle, so it is made only while the player is not ready.
    if (snapshot.CanChangeReady() && !snapshot.LocalPlayerReady()) {
        if (lobby.TryToggleReady(reason)) {
            Say("ready");
        }
    }
}

void ZadEziSessionLobby::Lost() {
    _ended = true;
    auto room = App::Lobby::CaptureLostRoom(_room.Lobby(), &_room.Handle());
    // This process stands in for the application: it presents, its account is the one signed in, and its store
    // was on screen once gameplay had started.
    room.GameplayPresentationActive = _reachedGameplay;
    room.HostOwnsSelectedStore = _arguments.Host;
    // Stored before _stop, because the process reads LostRoom after its loop ends to decide a
    // guest's exit code.
    _lostRoom = App::Lobby::DecideLostRoomReturn(room);
    Say("lost the room: " + OneLine(_lostRoom->Message) + " [" +
        (room.Error ? room.Error->DiagnosticCode() : std::string("none")) + "]");
    if (_lostRoom->OfferRecovery) {
        Say("recovery offered: " + _lostRoom->ConfirmButton + " / " + _lostRoom->DeclineButton + ": " +
            OneLine(_lostRoom->Question));
    } else {
        Say("no recovery offered");
    }
    _stop();
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
