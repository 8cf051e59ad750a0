#pragma once

// Friend invitations through the platform: the kit is prepared once (retried
// when a preparation failed), an invitation opens the kit's team invitation
// with the room id as its team id, and team invitations received for this
// player land in a one-slot inbox. Every failure reaches the caller as a text.

#include <memory>
#include <optional>
#include <string>

#include "core/foundation/threading/task.hpp"
#include "online/kit/kit_services.hpp"
#include "online/rooms/contract/invite_inbox.hpp"
#include "online/zadezi/kit_context.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

class ZadEziInvitationService final : public Kit::IKitInvitationCallbacks {
public:
    static constexpr bool IsSupported = true;

    // The context's kit must offer invitations (ArgumentNullError "invitations").
    explicit ZadEziInvitationService(std::shared_ptr<ZadEziKitContext> context);
    ~ZadEziInvitationService() override;
    ZadEziInvitationService(const ZadEziInvitationService&) = delete;
    ZadEziInvitationService& operator=(const ZadEziInvitationService&) = delete;

    // Starts a preparation when there was none or the last one failed; otherwise returns the stored one.
    Foundation::Threading::Task<void> InitializeAsync(const ZadEziRuntimeOptions& options);
    // Empty when the invitation went out, else the text for the player.
    std::string Invite(const std::string& roomId);
    bool TryTake(std::string& roomId) { return _inbox.TryTake(roomId); }
    void Dispose();

    bool IsReady() const noexcept { return _ready; }
    const std::optional<std::string>& Failure() const noexcept { return _failure; }

    void OnGameInviteReceived(const std::string& openId, const std::string& unionId) override;
    void OnTeamInviteReceived(const std::string& openId, const std::string& unionId,
                              const std::string& teamId) override;

private:
    Foundation::Threading::Task<void> InitializeCoreAsync(ZadEziRuntimeOptions options);

    std::shared_ptr<ZadEziKitContext> _context;
    ZadEziInviteInbox _inbox;
    bool _disposed = false;
    bool _registered = false;
    std::optional<Foundation::Threading::Task<void>> _initialization;
    std::shared_ptr<ZadEziInitializationWaiter> _waiter;
    bool _ready = false;
    std::optional<std::string> _failure;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
