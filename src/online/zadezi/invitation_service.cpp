/*
 * Prepares the kit for friend invitations, sends them, and passes received room ids to an inbox.
 * InitializeAsync stores one preparation task whose outcome ends up in _ready or _failure, and
 * Invite reads these two to decide whether to call the kit or answer with a text. Dispose ends a
 * running wait and withdraws the callbacks.
 */
#include "online/zadezi/invitation_service.hpp"

#include <exception>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using namespace Foundation::Threading;

ZadEziInvitationService::ZadEziInvitationService(std::shared_ptr<ZadEziKitContext> context)
    : _context(std::move(context)) {
    if (!_context) throw Foundation::ArgumentNullError("context");
    if (_context->Kit().Invitations == nullptr) throw Foundation::ArgumentNullError("invitations");
}

ZadEziInvitationService::~ZadEziInvitationService() { Dispose(); }

Task<void> ZadEziInvitationService::InitializeAsync(const ZadEziRuntimeOptions& options) {
    if (_disposed) return CompletedTask();
    // A running or successful preparation is shared; one that completed without setting _ready is
    // replaced by a new attempt.
    if (!_initialization || (_initialization->IsCompleted() && !_ready)) {
        _initialization = InitializeCoreAsync(options);
    }
    return *_initialization;
}

Task<void> ZadEziInvitationService::InitializeCoreAsync(ZadEziRuntimeOptions options) {
    // Without the old text, Invite answers that the service is still preparing while a retry runs.
    _failure.reset();
    std::exception_ptr failure;
    try {
        _context->InitializeSdk(options);
        // The _waiter slot lets Dispose reach the wait in progress. Its error is returned instead
        // of thrown, so disposal can be tested before the error is raised.
        const auto waited = co_await ZadEziInitializationWaiter::AwaitInSlot(
            *_context->Kit().Startup, _waiter, ZadEziKitContext::InitializationSeconds);
        if (_disposed) co_return;
        if (waited) std::rethrow_exception(waited);
        // Callbacks are registered at most once, and the flag tells Dispose whether there is
        // anything to remove.
        if (!_registered) {
            _context->Kit().Invitations->RegisterInviteCallbacks(this);
            _registered = true;
        }
        _ready = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || _disposed) co_return;
    // Only a KitError has a code to show, such as 77; a timeout gets the text without a number.
    if (const auto* kit = Foundation::ErrorAs<Kit::KitError>(failure)) {
        _failure = "邀请服务暂不可用（" + std::to_string(kit->Code()) + "），可复制房间码邀请。";
    } else {
        _failure = "邀请服务暂不可用，可复制房间码邀请。";
    }
}

std::string ZadEziInvitationService::Invite(const std::string& roomId) {
    if (_disposed) return "邀请服务已关闭。";
    if (!_ready) return _failure.value_or("邀请服务正在准备，请稍后重试。");
    if (!ZadEziInviteInbox::IsValidRoomId(roomId)) return "当前房间不可邀请。";
    try {
        _context->Kit().Invitations->SendTeamInvite(roomId);
        return "";
    } catch (const Kit::KitError& error) {
        return "打开邀请失败（" + std::to_string(error.Code()) + "）。";
    } catch (...) {
        return "打开邀请失败，请重试。";
    }
}

// This callback brings no team id, so there is no room to put in the inbox.
void ZadEziInvitationService::OnGameInviteReceived(const std::string&, const std::string&) {}

void ZadEziInvitationService::OnTeamInviteReceived(const std::string&, const std::string&, const std::string& teamId) {
    _inbox.Offer(teamId);
}

void ZadEziInvitationService::Dispose() {
    if (_disposed) return;
    // Set before the waiter is disposed, so that a preparation resumed by it returns without
    // registering callbacks.
    _disposed = true;
    _ready = false;
    _inbox.Dispose();
    if (auto waiter = std::exchange(_waiter, nullptr)) waiter->Dispose();
    if (_registered) {
        _registered = false;
        // The kit was given a plain pointer to this object, which must be withdrawn before the
        // object is destroyed.
        _context->Kit().Invitations->RemoveInviteCallbacks(this);
    }
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
