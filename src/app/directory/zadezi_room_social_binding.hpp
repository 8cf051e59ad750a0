#pragma once

// The runtime module "zadezi.room-social": feeds the in-store room player list
// from the lobby snapshots and opens another member's platform profile card,
// one at a time, only during gameplay and only while that member is still in
// the room. Results are collected in TransportIngress, cards opened in
// Presentation; failures reach the store as texts through the failure
// callback, once each. A request is given up after RequestTimeoutSeconds (its
// late result is dropped) so a hung platform call never locks the buttons.
// Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "app/services/game_online_services.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "features/social/shared/room_player_rules.hpp"
#include "online/zadezi/player_social_service.hpp"

namespace Quorvane::Pellowick::App::Directory {

class ZadEziRoomSocialBinding final : public Foundation::Lifecycle::RuntimeModuleBase,
                                      public Foundation::Lifecycle::IApplicationLifecycleParticipant {
public:
    static constexpr const char* DefaultModuleId = "zadezi.room-social";
    static constexpr double OpenIntervalSeconds = 1.0;
    static constexpr double RequestTimeoutSeconds = 30.0;
    static constexpr const char* OnlineStatus = "已连接";
    static constexpr const char* OfflineStatus = "已离线";
    static constexpr const char* LeftRoomMessage = "该玩家已离开房间。";
    static constexpr const char* RequestFailedMessage = "好友信息暂不可用，请稍后重试。";

    using SnapshotSource = std::function<std::shared_ptr<const Runtime::ZadEziLobbySnapshot>()>;
    using FailureCallback = std::function<void(const std::string&)>;
    using ClockPointer = std::shared_ptr<Foundation::Scheduling::IMonotonicClock>;

    // A missing snapshot source reads no snapshot; a missing service shows no profile buttons; a missing clock is
    // a stopwatch started now.
    ZadEziRoomSocialBinding(SnapshotSource snapshot, FailureCallback notify,
                            std::unique_ptr<Services::IGamePlayerSocialService> service, ClockPointer clock = nullptr);
    // Wraps the ZadEzi profile service in its application adapter; none shows no profile buttons.
    ZadEziRoomSocialBinding(SnapshotSource snapshot, FailureCallback notify,
                            std::unique_ptr<Networking::ZadEzi::ZadEziPlayerSocialService> service,
                            ClockPointer clock = nullptr);

    // The room player list: one row per player of the current snapshot, in its order.
    std::vector<Features::RoomPlayers::Shared::RoomPlayerInfo> Capture() const;
    // Asks for that player's card at the next presentation tick in gameplay; ignored while another is pending,
    // running or open, within a second of the last request, when closed and without a service.
    void Open(const std::string& playerId);
    // Forgets an open card (the list refreshed) so that another can be requested.
    void Refresh();

    void OnApplicationSuspending() override;
    void OnApplicationResumed() override;

protected:
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnStop(Foundation::Lifecycle::RuntimeStopReason reason) override;
    void OnDispose() override;

private:
    // Shared with the still-current check of a running request, which may outlive the module.
    struct Liveness {
        bool Closed = false;
        bool Suspended = false;
    };

    std::shared_ptr<const Runtime::ZadEziLobbySnapshot> CurrentSnapshot() const;
    bool Busy() const noexcept;
    void CollectResults();
    void OpenPending();
    void Close();

    SnapshotSource _snapshot;
    FailureCallback _notify;
    std::unique_ptr<Services::IGamePlayerSocialService> _service;
    ClockPointer _clock;
    std::optional<Foundation::Threading::Task<std::optional<std::string>>> _profileTask;
    double _profileStartedAt = 0.0;
    std::optional<std::string> _pendingTarget;
    std::optional<std::string> _failure;
    bool _profileOpen = false;
    std::shared_ptr<Liveness> _liveness = std::make_shared<Liveness>();
    bool _resumeRequested = false;
    double _nextOpenAt = 0.0;
};

}  // namespace Quorvane::Pellowick::App::Directory
