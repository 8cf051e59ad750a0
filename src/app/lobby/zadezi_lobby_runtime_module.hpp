#pragma once

// The lobby side of one room flow, run as a module of the room's runtime: it
// signs in to the platform, connects, creates or joins the room (or starts a
// browse or store-choice flow), turns the platform's events and the session
// router's state into one lobby flow state, records failures with the words
// shown to the player, lets a guest toggle "ready" and the host start
// gameplay, and publishes an immutable ZadEziLobbySnapshot whenever something
// the lobby screen shows has changed.
//
// It reaches the platform only through the lobby binding interfaces. One
// module serves exactly one flow (the role is never reset). Every request runs
// on the owning thread recorded at initialisation; platform events are taken
// from the binding's bounded queue only in the Diagnostics tick, at most
// MaximumEventsPerTick of them. No step waits: a platform operation is queued
// and its outcome arrives as a later event; a guest's wait for the host is
// bounded by AuthorityConnectionTimeoutSeconds of runtime time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/lobby/zadezi_lobby_room_extension.hpp"
#include "app/runtime/zadezi_lobby_binding.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "app/runtime/zadezi_runtime_handle.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"

namespace Quorvane::Pellowick::App::Lobby {

class ZadEziLobbyRuntimeModule final : public Foundation::Lifecycle::RuntimeModuleBase,
                                       public Runtime::IZadEziLobbyFlowHost {
public:
    using SnapshotPointer = std::shared_ptr<const Runtime::ZadEziLobbySnapshot>;

    static constexpr const char* DefaultModuleId = "bootstrap.zadezi-lobby";
    static constexpr std::int32_t MaximumEventsPerTick = 256;
    static constexpr double AuthorityConnectionTimeoutSeconds = 30.0;
    static constexpr const char* DefaultRoomName = "Pellowick";
    static constexpr const char* VersionMismatchMessage =
        "你和房主的游戏版本不一致，无法加入房间。请确认双方都已更新到同一版本后重试。";
    // The same build with other content (other tables, another business day length).
    static constexpr const char* ContentMismatchMessage =
        "你和房主的游戏内容设置不一致（如营业日时长），无法加入房间。请使用相同的设置后重试。";

    // Programming errors (InvalidOperationError).
    static constexpr const char* NotRunningMessage = "The ZadEzi lobby module is not running.";
    static constexpr const char* WrongThreadMessage = "ZadEzi lobby state may only change on its owning main thread.";
    static constexpr const char* BindBeforeInstallMessage = "The ZadEzi lobby must be bound before installation.";
    static constexpr const char* AlreadyBoundMessage = "The ZadEzi lobby is already bound.";
    static constexpr const char* NotBoundMessage = "Bind a ZadEziRuntimeHandle before installing the lobby module.";

    // `extension` makes the room directory and recovery (none: no browsing, no room recovery).
    explicit ZadEziLobbyRuntimeModule(ZadEziLobbyRoomExtensionFactory extension = {});
    ~ZadEziLobbyRuntimeModule() override;

    // Configuration, set by the controller before the flow begins.
    // The service name put into messages ("局域网" for local-network rooms).
    std::string PlatformLabel = "ZadEzi";
    // Show the transport's own error message when it has one (local-network rooms).
    bool UseLocalTransportErrors = false;
    // A network loss during gameplay may be recovered (needs an extension).
    bool AllowRoomReconnect = false;
    // Whether a rewarded advert is on screen now; none answers false.
    std::function<bool()> IsPresentingRewardedAd;
    // Browse the friends' directory instead of the public one.
    bool FriendsDirectory = false;
    // List the first directory page as soon as the platform is connected.
    bool DirectoryReady = true;
    // Freshness of a cached directory page, in seconds.
    double DirectoryCacheSeconds = 15.0;

    // Binding, before installation. ArgumentNullError "handle"; the handle must outlive the module.
    void Bind(Runtime::ZadEziRuntimeHandle* handle);
    // ArgumentNullError "binding"; InvalidOperationError BindBeforeInstallMessage outside Created,
    // AlreadyBoundMessage for a second binding.
    void Bind(std::shared_ptr<Runtime::IZadEziLobbyRuntimeBinding> binding);

    // Observable results.
    // The last published snapshot (built at initialisation; null before).
    const SnapshotPointer& Snapshot() const noexcept { return _snapshot; }
    // The host's game version differs from this one.
    bool HasCompatibilityFailure() const noexcept { return _hasCompatibilityFailure; }
    bool HasJoinedRoom() const override { return _joinedRoomFlag; }
    const std::string& JoinedRoomId() const override { return _joinedRoomId; }
    // A platform room-service error arrived after the room was joined.
    bool LostRoomToServiceError() const noexcept { return _lostRoomToServiceError; }
    bool WasKicked() const override { return _wasKicked; }
    bool DeclinedRoomReopen() const;
    // The flow is in RecoveringRoom, AwaitingRoomReopen or ReopeningRoom.
    bool RestoringRoom() const noexcept;
    bool HasActivatedGameSession() const noexcept { return _gameSessionActivated; }
    // The binding as its synchronisation interface, or null.
    Runtime::IZadEziLobbySynchronizationBinding* Synchronization() const;
    // 32 lower-case hexadecimal digits, new for each room creation or join queued; "" until then.
    const std::string& AnalyticsJoinAttemptId() const noexcept { return _analyticsJoinAttemptId; }
    // The directory (empty without an extension).
    bool IsQuickMatching() const;
    const std::vector<Networking::ZadEzi::ZadEziRoomListing>& Directory() const;
    bool DirectoryHasMore() const;

    // Carries each newly published snapshot.
    Foundation::Event<const SnapshotPointer&>& Changed() noexcept { return *_changed; }
    // Raised when the shown directory changed.
    Foundation::Event<>& DirectoryChanged() noexcept { return *_directoryChanged; }
    // Carries the message of a failed removal of a player.
    Foundation::Event<const std::string&>& RoomModerationFailed() noexcept { return *_roomModerationFailed; }

    // Flow requests: each raises NotRunningMessage / WrongThreadMessage, returns false with a reason on refusal.
    // A host flow for a room type; a blank room name becomes DefaultRoomName.
    bool BeginHost(const std::string& roomType, const std::string& roomName, std::string& reason);
    // A guest flow for a room id.
    bool BeginGuest(const std::string& roomId, std::string& reason);
    // Signs in and connects for the store choice (ends in SelectingStore).
    bool BeginSelectStore(std::string& reason);
    // A guest flow that lists the room directory (needs an extension).
    bool BeginBrowse(const std::string& roomType, std::string& reason);
    bool RefreshDirectory(bool nextPage, bool quickMatch, std::string& reason);
    bool JoinFromDirectory(const std::string& roomId, std::string& reason);
    void CancelQuickMatch();
    bool RestoreDirectoryCache();
    void InvalidateFriendsDirectoryCache();
    void ChooseRoomReopen(bool reopen);
    // A guest's "ready", to the opposite of what the room shows.
    bool TryToggleReady(std::string& reason);
    // The host asks the router to start gameplay in `sceneId`.
    bool TryStartGameplay(const std::string& sceneId, std::string& reason);
    // Queues the last failed operation again when its failure is retryable and no session restart applies.
    bool Retry(std::string& reason);
    // The role and room id of this flow; true when the failure needs the room's runtime built again rather than
    // a retry inside it. No running or thread check.
    bool TryGetSessionRestart(Runtime::ZadEziLobbyRole& role, std::string& roomId) const;
    // The application is leaving the room.
    void MarkLeaving();

private:
    struct Observed;

    // Runtime::IZadEziLobbyFlowHost
    Runtime::IZadEziLobbyRuntimeBinding* Binding() const override { return _binding.get(); }
    Runtime::ZadEziLobbyFlowState FlowState() const override { return _flowState; }
    void EnterFlowState(Runtime::ZadEziLobbyFlowState state) override { _flowState = state; }
    Runtime::ZadEziLobbyRole Role() const override { return _role; }
    double ElapsedSeconds() const override { return _elapsedSeconds; }
    bool CheckNewFlow(std::string& reason) const override;
    bool BeginBrowseFlow(const std::string& roomType, std::string& reason) override;
    bool QueueOperation(Networking::ZadEzi::ZadEziTransportOperation operation, std::string& reason) override;
    void SetRoomId(const std::string& roomId) override { _roomId = roomId; }
    void RecordFailure(Networking::ZadEzi::ZadEziTransportOperation operation, Networking::ZadEzi::ZadEziFailureKind kind,
                       const std::string& message, bool retryable, std::optional<std::int32_t> rawCode) override;
    void RecordFailureFromEvent(const Networking::ZadEzi::ZadEziTransportEvent* event,
                                Networking::ZadEzi::ZadEziTransportOperation fallbackOperation,
                                const std::string& fallbackMessage) override;
    void SetError(std::optional<Runtime::ZadEziLobbyErrorSnapshot> error) override;
    void Publish() override;
    const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& JoinedRoom() const override { return _joinedRoom; }
    const std::string& JoinedPlayerId() const override { return _joinedPlayerId; }
    void ReplaceJoinedRoom(const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& room) override;
    bool RoomHadGuest() const override { return _roomHadGuest; }
    const Networking::ZadEzi::ZadEziRoomInfo* ObservedRoom() const override;
    void MarkKicked() override { _wasKicked = true; }

    // Module steps.
    Foundation::Threading::Task<void> OnInitializeAsync(Foundation::Threading::CancellationToken token) override;
    Foundation::Threading::Task<void> OnStartAsync(Foundation::Threading::CancellationToken token) override;
    void OnTick(Foundation::Lifecycle::RuntimePhase phase, const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnStop(Foundation::Lifecycle::RuntimeStopReason reason) override;
    void OnDispose() override;

    void EnsureRunningOnOwner() const;
    void EnsureOwnerThread() const;
    IZadEziLobbyRoomExtension* Extension() const;
    void ClearError();
    void HandleEvent(const Networking::ZadEzi::ZadEziTransportEvent& event);
    void HandleSuccess(const Networking::ZadEzi::ZadEziTransportEvent& event);
    void HandleFailure(const Networking::ZadEzi::ZadEziTransportEvent& event);
    void EnterJoinedRoom(Networking::ZadEzi::ZadEziTransportOperation operation);
    void ActivateGameSession(Networking::ZadEzi::ZadEziTransportOperation operation);
    void RefreshFromRuntime();
    bool SessionRestartApplies() const;
    bool IsLocalPlayer(const std::string& playerId) const;
    Observed Observe() const;
    SnapshotPointer BuildSnapshot() const;

    std::unique_ptr<IZadEziLobbyRoomExtension> _extension;
    std::shared_ptr<Runtime::IZadEziLobbyRuntimeBinding> _binding;
    Runtime::ZadEziLobbyRole _role = Runtime::ZadEziLobbyRole::None;
    Runtime::ZadEziLobbyFlowState _flowState = Runtime::ZadEziLobbyFlowState::Idle;
    std::optional<Runtime::ZadEziLobbyErrorSnapshot> _error;
    // Bumped whenever the error record is replaced: the publication compares error records by identity.
    std::uint64_t _errorGeneration = 0;
    Networking::ZadEzi::ZadEziTransportOperation _lastFailedOperation = Networking::ZadEzi::ZadEziTransportOperation::None;
    SnapshotPointer _snapshot;
    std::unique_ptr<Observed> _observed;
    std::string _roomType;
    std::string _roomName;
    std::string _roomId;
    double _elapsedSeconds = 0.0;
    double _authorityConnectionDeadline = 0.0;
    bool _gameSessionActivated = false;
    std::string _sessionOwnerPlayerId;
    bool _readyChangePending = false;
    bool _roomHadGuest = false;
    bool _joinedRoomFlag = false;
    std::optional<Networking::ZadEzi::ZadEziRoomInfo> _joinedRoom;
    std::string _joinedPlayerId;
    std::string _joinedRoomId;
    bool _selectStore = false;
    bool _hasCompatibilityFailure = false;
    bool _lostRoomToServiceError = false;
    bool _wasKicked = false;
    std::string _analyticsJoinAttemptId;
    std::int32_t _owningThreadId = 0;

    std::unique_ptr<Foundation::Event<const SnapshotPointer&>> _changed;
    std::unique_ptr<Foundation::Event<>> _directoryChanged;
    std::unique_ptr<Foundation::Event<const std::string&>> _roomModerationFailed;
    Foundation::Subscription _extensionDirectoryChanged;
};

}  // namespace Quorvane::Pellowick::App::Lobby
