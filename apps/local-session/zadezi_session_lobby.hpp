#pragma once

// The lobby steps of a ZadEzi room process, run once a frame after the runtime started: the test's stand-in for
// the application controller and its lobby screen. It drives the lobby runtime module as a player would (a host
// signs in and creates the store's room; a guest signs in, browses the directory, joins the listed room of the
// name asked for and gets ready; the host starts gameplay once its guests are ready in the room) and reports the
// flow as "[Session] <id> ..." lines:
//   "<id> lobby <FlowState>" on every change of the flow state,
//   "<id> hosting room <name> (<room id>)", "<id> found room <name> <players>/<capacity> in the directory",
//   "<id> lobby gameplay in <scene> with <n> players",
//   and for a room lost after it was joined, the lost-room return: "<id> lost the room: <message> [<lobby
//   error's diagnostic code>]" then
//   "<id> recovery offered: <confirm> / <decline>: <question>" or "<id> no recovery offered".
// A failure before the room was joined ends the process with "<id> lobby failed: <message with its code>".

#include <functional>
#include <optional>
#include <string>

#include "app/lobby/zadezi_lost_room_return.hpp"
#include "app/room_store/zadezi_room_store.hpp"
#include "zadezi_session_arguments.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

class ZadEziSessionLobby {
public:
    ZadEziSessionLobby(const ZadEziSessionArguments& arguments, App::RoomStore::ZadEziRoomStore& room,
                       std::function<void()> stop);

    void Frame(double now);
    // The store's day is played (the host leaves the room after its linger time).
    void DayPlayed() { _dayPlayed = true; }
    bool ReachedGameplay() const noexcept { return _reachedGameplay; }
    // The lost-room return taken, if the room was lost after it was joined.
    const std::optional<App::Lobby::ZadEziLostRoomReturn>& LostRoom() const noexcept { return _lostRoom; }
    bool Failed() const noexcept { return _failed; }

private:
    void Begin();
    void Host(double now);
    void Guest(double now);
    void Lost();
    void Say(const std::string& line) const;

    const ZadEziSessionArguments& _arguments;
    App::RoomStore::ZadEziRoomStore& _room;
    std::function<void()> _stop;
    bool _begun = false;
    bool _ended = false;
    bool _failed = false;
    std::optional<App::Runtime::ZadEziLobbyFlowState> _reported;
    bool _hosting = false;
    bool _joining = false;
    bool _reachedGameplay = false;
    bool _startAsked = false;
    std::string _startRefusal;
    double _refreshAt = 0.0;
    bool _dayPlayed = false;
    double _dayPlayedAt = -1.0;
    std::optional<App::Lobby::ZadEziLostRoomReturn> _lostRoom;
};

}  // namespace Quorvane::Pellowick::Apps::LocalSession
