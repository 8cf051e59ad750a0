#pragma once

// Friend invitations on the controller's side: the one pending invitation (`LobbyInvitationIntent`, with the
// 30 s duplicate guard and the 120 s expiry), taking received invitations from the platform every frame, asking
// the player before an invitation takes them out of the room they are in, joining the invited room when the
// application is idle, and sending invitations from the lobby or the room panel. The controller implements
// `IZadEziInvitationHost` and calls the component from its ingress, its tick and its disposal. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"
#include "online/rooms/platform/online_platform.hpp"

namespace Quorvane::Pellowick::App::Controller {

// The one pending invitation. Times are real seconds since start-up.
class LobbyInvitationIntent final {
public:
    static constexpr double DuplicateGuardSeconds = 30.0;
    static constexpr double ExpirySeconds = 120.0;

    // Takes `roomId` as the pending invitation (replacing one pending); refuses an invalid platform room id and
    // the last received room again within 30 s of receiving it.
    bool Receive(const std::string& roomId, double now);
    // Drops the pending invitation when more than 120 s passed since it was received; true when it did now.
    bool Expire(double now);
    void Clear() noexcept { RoomId.reset(); }
    double ReceivedAt() const noexcept { return _receivedAt; }

    // The room of the pending invitation, none when nothing is pending.
    std::optional<std::string> RoomId;

private:
    std::string _lastRoom;
    double _lastAt = 0.0;
    double _receivedAt = 0.0;
};

// What the invitation component reads of the controller and asks it to do.
class IZadEziInvitationHost {
public:
    virtual ~IZadEziInvitationHost() = default;

    virtual bool IsDisposed() const = 0;
    virtual bool IsClosing() const = 0;
    virtual bool IsLoggingOut() const = 0;
    virtual bool IsEndingPlaySession() const = 0;
    virtual bool IsAccountReady() const = 0;
    virtual bool IsTransitionInProgress() const = 0;
    // A lobby start, a departure or a scene load still runs, or the store library is busy. A busy leaderboard
    // service never holds a room entry back.
    virtual bool IsLobbyWorkRunning() const = 0;
    // The current lobby snapshot, or null.
    virtual const Runtime::ZadEziLobbySnapshot* LobbySnapshot() const = 0;
    virtual bool HasRuntime() const = 0;
    virtual bool HasNetwork() const = 0;
    virtual GameSessionMode SessionMode() const = 0;
    virtual bool SupportsInvitations() const = 0;
    // The platform service, or null.
    virtual Networking::Platform::IOnlinePlatformService* Platform() const = 0;

    // Ingress before an invitation is taken: the platform's and the local-network facade's pumps, then the
    // play-time restriction check.
    virtual void PumpPlatformIngress() = 0;
    virtual void CheckPlayAccess() = 0;

    // A short notice on the UI root's tip queue.
    virtual void NotifyInvite(const std::string& message) = 0;
    virtual void LogWarning(const std::string& line) = 0;
    // Shows the confirmation (the host form for a host) through the UI root; false when it cannot be shown.
    // `answer` is called once: true on accept, false on cancel or when the view closes otherwise.
    virtual bool PresentConfirmation(bool host, std::function<void(bool)> answer) = 0;
    // Closes the confirmation view when the UI root exists and is initialised (its answer then runs as false).
    virtual void CloseConfirmation() = 0;
    // Leaves the running session in stages with the landing page shown afterwards.
    virtual Foundation::Threading::Task<void> LeaveSessionAsync() = 0;
    // Clears the store choice, makes the session mode Multiplayer and tells the lobby view it is online with the
    // platform's capabilities.
    virtual void EnterOnlineMode() = 0;
    // Starts the lobby as guest of `roomId` (kept as the controller's start-up task) and returns that task.
    virtual Foundation::Threading::Task<void> StartGuestLobbyAsync(const std::string& roomId) = 0;

protected:
    IZadEziInvitationHost() = default;
    IZadEziInvitationHost(const IZadEziInvitationHost&) = default;
    IZadEziInvitationHost& operator=(const IZadEziInvitationHost&) = default;
};

class ZadEziLobbyInvitations final {
public:
    static constexpr const char* HostConfirmMessage =
        "离开当前Pellowick并加入好友？\n当前店铺会保存并关闭，其他伙伴也将结束本次联机。";
    static constexpr const char* GuestConfirmMessage = "离开当前房间并加入好友？";
    static constexpr const char* ExpiredMessage = "这条邀请等待时间过长，请好友重新邀请。";
    static constexpr const char* JoinFailedMessage = "加入好友房间失败，请重试或使用房间码加入。";
    static constexpr const char* RoomFullMessage = "房间已满。";
    static constexpr const char* CannotInviteMessage = "当前暂时无法邀请好友。";
    // The platform lists no friend for the account: friends are made on the platform, not in the game.
    static constexpr const char* NoFriendsMessage =
        "还没有可邀请的好友：双方需在 ZadEzi 互为好友并授权好友信息，也可复制房间码邀请。";
    static constexpr double InviteIntervalSeconds = 1.0;

    // `realTime`: real seconds since start-up (not scaled by the game's time). The host outlives the component.
    ZadEziLobbyInvitations(IZadEziInvitationHost& host, std::function<double()> realTime);
    ZadEziLobbyInvitations(const ZadEziLobbyInvitations&) = delete;
    ZadEziLobbyInvitations& operator=(const ZadEziLobbyInvitations&) = delete;
    ~ZadEziLobbyInvitations();

    // The confirmation's text for a host or a guest.
    static const char* ConfirmationMessage(bool host) noexcept {
        return host ? HostConfirmMessage : GuestConfirmMessage;
    }

    // Every frame, from the application's transport ingress: pumps, checks play access, takes one invitation.
    void CaptureIngress();
    // Every frame, from the application's tick: expiry, the question, the join.
    void Tick();
    // Whether the lobby's or the room panel's invite button may send now.
    bool CanInviteFriends() const;
    // Sends an invitation to the current room (at most one a second), or tells why it cannot. With a platform
    // that lists friends and a signed-in account, the account's friends are read first: none gives
    // NoFriendsMessage, a missing friends authorisation the platform's authorisation text, and no invitation goes
    // out; a list that cannot be read leaves it to the platform's invitation.
    void InviteFriends();
    // The friends read of the last invitation asked for (completed when none runs).
    const Foundation::Threading::Task<void>& InviteTask() const noexcept { return _inviteTask; }
    // Leaves the running session, then starts the lobby as guest of `roomId`; failures end in a notice.
    Foundation::Threading::Task<void> JoinInvitationAsync(std::string roomId);
    // Closes an open confirmation (a pending answer runs as a decline) and forgets the confirmed room.
    void CloseConfirmation();
    // At controller disposal: closes the confirmation, drops the invitation and every StateChanged subscriber.
    void Dispose();
    // Raised for every lobby snapshot the controller handles and at the end of every invitation join.
    void RaiseStateChanged();
    Foundation::Event<>& StateChanged() noexcept { return *_stateChanged; }

    const LobbyInvitationIntent& Intent() const noexcept { return _intent; }
    bool IsConfirmationOpen() const noexcept { return _confirmOpen; }
    bool IsJoining() const noexcept { return _joining; }
    // The room the player agreed to leave for the pending invitation.
    const std::optional<std::string>& ConfirmedRoom() const noexcept { return _confirmedRoom; }
    const Foundation::Threading::Task<void>& JoinTask() const noexcept { return _joinTask; }

private:
    void Answer(bool accepted, const std::string& askedRoom, const std::string& askedInvitation, double askedAt);
    bool Halted() const;
    Foundation::Threading::Task<void> InviteKnownFriendsAsync(Networking::Platform::IOnlineFriendsDirectory& friends,
                                                              std::string account, std::string roomId);
    void SendInvite(const std::string& roomId);

    IZadEziInvitationHost& _host;
    std::function<double()> _realTime;
    LobbyInvitationIntent _intent;
    std::unique_ptr<Foundation::Event<>> _stateChanged = std::make_unique<Foundation::Event<>>();
    std::optional<std::string> _confirmedRoom;
    Foundation::Threading::Task<void> _joinTask = Foundation::Threading::CompletedTask();
    Foundation::Threading::Task<void> _inviteTask = Foundation::Threading::CompletedTask();
    double _nextInviteAt = 0.0;
    bool _confirmOpen = false;
    bool _joining = false;
    bool _disposed = false;
    // Answers and joins that outlive the component see it expired.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace Quorvane::Pellowick::App::Controller
