#pragma once

// The ZadEzi platform as the application shell sees it: one per application.
// It owns the play-time compliance session (pumped every frame), the friend
// invitation service (made by Start), the single room facade lease with the
// isolation and disposal of a released facade before the next may be created,
// and the friends cache over the friend directory. It calls no kit operation
// of its own. Main thread, with a dispatcher.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/foundation/threading/task.hpp"
#include "online/rooms/platform/online_platform.hpp"
#include "online/rooms/platform/prepared_account.hpp"
#include "online/rooms/platform/room_facade_lease.hpp"
#include "online/zadezi/compliance_service.hpp"
#include "online/zadezi/invitation_service.hpp"
#include "online/zadezi/kit_context.hpp"
#include "online/zadezi/owned_waits.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

class ZadEziOnlinePlatformService final : public Platform::IOnlinePlatformService,
                                          public Platform::IOnlineFriendsDirectory,
                                          public Platform::IOnlinePlatformRoomIsolation {
public:
    using OptionsSource = std::function<std::optional<Platform::OnlineRuntimeOptions>()>;
    using FacadeFactory = std::function<std::unique_ptr<IOnlineRoomFacade>()>;

    // `options` is required (ArgumentNullError "options"); without `createFacade` the service makes
    // ZadEziOnlineBattleFacade instances bound to its compliance session. `clock` counts seconds for the
    // friends cache (a steady clock from construction when none).
    ZadEziOnlinePlatformService(std::shared_ptr<ZadEziKitContext> context, OptionsSource options,
                                Platform::OnlineRuntimeProfile profile,
                                Platform::OnlinePlatformCapabilities capabilities, FacadeFactory createFacade = {},
                                std::function<double()> clock = {});
    ~ZadEziOnlinePlatformService() override;
    ZadEziOnlinePlatformService(const ZadEziOnlinePlatformService&) = delete;
    ZadEziOnlinePlatformService& operator=(const ZadEziOnlinePlatformService&) = delete;

    Platform::OnlinePlatform Platform() const override { return Platform::OnlinePlatform::ZadEzi; }
    Platform::OnlinePlatformCapabilities Capabilities() const override { return _capabilities; }
    const Platform::OnlineRuntimeProfile& Profile() const override { return _profile; }
    const std::shared_ptr<ZadEziComplianceService>& Compliance() const noexcept { return _compliance; }
    double FriendsCacheSeconds() const noexcept { return _friends.LifetimeSeconds; }
    void SetFriendsCacheSeconds(double seconds) noexcept { _friends.LifetimeSeconds = seconds; }

    void Start() override;
    void Pump() override;
    Platform::OnlineRuntimeOptions CreateRuntimeOptions(bool requireFriends, bool loadFriendList) override;
    std::unique_ptr<IOnlineRoomFacade> CreateRoomFacade() override;
    bool TryTakeInvitation(std::string& roomId) override;
    std::string Invite(const std::string& roomId) override;
    // Also disposes the compliance session and the invitation service. A room still isolating is disposed
    // at once and its retirement ends (nothing is left suspended): coroutines already awaiting the isolation
    // end with it, and WaitForRoomIsolationAsync is Canceled afterwards.
    void Dispose() override;

    Foundation::Threading::Task<ZadEziAccountInfo> GetFriendsAsync(const std::string& accountId) override;
    std::optional<ZadEziAccountInfo> ReadFriendsCache(const std::string& accountId) const override;
    void InvalidateFriends() override;
    Foundation::Threading::Task<> WaitForRoomIsolationAsync() override;

private:
    void Check() const;
    void Release(std::uint64_t leaseId);
    Foundation::Threading::Task<> RetireRoomAsync(IOnlineRoomFacade* facade, std::uint64_t leaseId);
    Foundation::Threading::Task<ZadEziAccountInfo> FetchFriendsAsync(std::string accountId);
    Foundation::Threading::Task<Kit::KitAccount> SignedInAccountAsync();

    std::shared_ptr<ZadEziKitContext> _context;
    OptionsSource _options;
    FacadeFactory _createFacade;
    std::unique_ptr<ZadEziInvitationService> _invitations;
    std::uint64_t _lease = 0;  // the lease out or retiring; 0 when none
    std::uint64_t _nextLease = 0;
    Platform::OnlineRoomFacadeLease* _liveLease = nullptr;  // valid until its release runs
    std::unique_ptr<IOnlineRoomFacade> _inner;              // the facade of the lease out
    std::unique_ptr<IOnlineRoomFacade> _retiring;
    std::unique_ptr<IOnlineRoomFacade> _retired;  // disposed by Dispose while still retiring
    Foundation::Threading::Task<> _isolation = Foundation::Threading::CompletedTask();
    Internal::OwnedWaits _retirementWaits;  // closed by Dispose
    bool _started = false;
    bool _disposed = false;
    Platform::OnlineFriendsCache _friends;
    std::int32_t _friendsGeneration = 0;
    std::shared_ptr<ZadEziComplianceService> _compliance;
    Platform::OnlinePlatformCapabilities _capabilities;
    Platform::OnlineRuntimeProfile _profile;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
