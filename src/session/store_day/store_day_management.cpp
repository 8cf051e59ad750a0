// The store's management checks and the notice naming who ran a management operation.

#include "core/foundation/text.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// False on a session that has no configured server, whatever role the player holds; the null
// checks also guard the call behind them.
bool StoreDayRuntimeSession::CanManageStoreAuthority(std::string_view playerId) const {
    return _server != nullptr && _social != nullptr && _social->CanManage(playerId);
}

bool StoreDayRuntimeSession::CanLocalSellBuildings() const {
    // Each link is tested before the lines below read it, so a session that is still binding or
    // already disposed answers false instead of failing.
    if (!_client || !_client->IsReady() || !_router || _social == nullptr || !_social->Players()) {
        return false;
    }
    const std::string& local = _client->LocalPlayerId();
    // A blank id is refused first, so an unnamed player is never looked up; the authority's id
    // goes along as the second argument.
    return !Foundation::Text::IsNullOrWhiteSpace(local) && _social->Players()->CanSell(local, _router->AuthorityPlayerId());
}

Pellowick::Server::Commands::AuthorityCommandPlan StoreDayRuntimeSession::WithManagementNotice(
    const Pellowick::Server::Commands::AuthorityCommandPlan& plan, std::string_view actor,
    std::string_view operation) const {
    return _services.WithManagementNotice(plan, actor, operation);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
