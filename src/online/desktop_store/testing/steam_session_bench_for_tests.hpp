/*
 * Sets up players, each a fake user with its own session, and drives them all by hand. Nothing
 * moves between players until a test calls PumpAll or a helper that pumps, such as Host or Join.
 * The usual path is Player for each user, Host for the lobby id, Join with that id, then Take and
 * OfKind to check the notifications.
 */
#pragma once

// Lobby sessions of several users over one fake network, started on the test's
// thread with a hand-driven clock and an empty command line.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "online/desktop_store/steam_online_session.hpp"
#include "online/desktop_store/testing/fake_steam_network.hpp"

namespace Quorvane::Pellowick::Networking::Steam::Testing {

inline constexpr std::uint32_t BenchAppId = 480;
inline constexpr const char* BenchProductKey = "bench-product";

struct SteamPlayer {
    std::shared_ptr<FakeSteamUser> User;
    std::unique_ptr<SteamOnlineSession> Session;
};

class SteamSessionBench {
public:
    // Declared before the players so that it is destroyed after them: each fake user holds a
    // reference to it.
    FakeSteamNetwork Network;
    std::shared_ptr<Foundation::Scheduling::FakeMonotonicClock> Clock =
        std::make_shared<Foundation::Scheduling::FakeMonotonicClock>();
    // Used by NewSession, so a test that changes it must do so before calling Player.
    SteamSessionOptions Options = SteamSessionOptions::ForProduct(BenchProductKey);

    // Neither starts the session nor adds it to the players, so the caller must do both the
    // starting and the pumping.
    std::unique_ptr<SteamOnlineSession> NewSession(std::shared_ptr<FakeSteamUser> user,
                                                   SteamOnlineSession::CommandLine commandLine = {}) {
        return std::make_unique<SteamOnlineSession>(Options, std::move(user), Clock, std::move(commandLine));
    }

    // The returned reference stays valid as more players are added, because the vector holds
    // pointers and not the players themselves.
    SteamPlayer& Player(std::uint64_t id) {
        auto user = Network.AddUser(id, "player-" + std::to_string(id));
        auto session = NewSession(user);
        session->Start(BenchAppId);
        _players.push_back(std::make_unique<SteamPlayer>(SteamPlayer{user, std::move(session)}));
        return *_players.back();
    }

    void PumpAll(int rounds = 1) {
        for (int round = 0; round < rounds; ++round) {
            for (auto& player : _players) {
                // A test may reset a player's session to drop it out of the pumping while its user
                // lives on.
                if (player->Session) {
                    player->Session->Pump();
                }
            }
        }
    }

    // Pumps nothing if the task is already done, and gives false if it is still open after the
    // given rounds.
    template <class T>
    bool PumpUntilDone(const Foundation::Threading::Task<T>& task, int rounds = 10) {
        for (int round = 0; round < rounds && !task.IsCompleted(); ++round) {
            PumpAll();
        }
        return task.IsCompleted();
    }

    static std::string PublicRoom() { return R"({"PublicRoom":true,"ProtocolVersion":64})"; }

    // The host's new room, connected guests and all notifications read so far taken.
    std::uint64_t Host(SteamPlayer& host, std::string roomProperties = PublicRoom()) {
        auto task = host.Session->CreateRoomAsync(
            ZadEzi::ZadEziCreateRoomRequest("store", "Store", 4, std::move(roomProperties), 0, "{}"));
        PumpUntilDone(task);
        // Room ids are lobby ids in decimal, so "9001" becomes 9001; Join makes the reverse step.
        return std::stoull(task.Result().RoomId());
    }

    // The task comes back even if it failed or is unfinished, so the caller must check it.
    Foundation::Threading::Task<ZadEzi::ZadEziRoomInfo> Join(SteamPlayer& guest, std::uint64_t lobby) {
        auto task = guest.Session->JoinRoomAsync({std::to_string(lobby), 0, "{}"});
        PumpUntilDone(task);
        PumpAll(3);  // connect and accept
        return task;
    }

    // Empties the session's queue, so a second call returns only newer notifications.
    static std::vector<ZadEzi::ZadEziSdkNotification> Take(SteamOnlineSession& session) {
        std::vector<ZadEzi::ZadEziSdkNotification> notes;
        ZadEzi::ZadEziSdkNotification note;
        while (session.TryDequeueNotification(note)) {
            notes.push_back(note);
        }
        return notes;
    }

    // Filters a copy in the original order, so one Take can be searched for several kinds.
    static std::vector<ZadEzi::ZadEziSdkNotification> OfKind(const std::vector<ZadEzi::ZadEziSdkNotification>& notes,
                                                             ZadEzi::ZadEziSdkNotificationKind kind) {
        std::vector<ZadEzi::ZadEziSdkNotification> picked;
        for (const auto& note : notes) {
            if (note.Kind == kind) {
                picked.push_back(note);
            }
        }
        return picked;
    }

private:
    std::vector<std::unique_ptr<SteamPlayer>> _players;
};

}  // namespace Quorvane::Pellowick::Networking::Steam::Testing
