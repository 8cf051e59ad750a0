/*
 * Connects the scene's posters to the coupon panel and publishes three live-coupon hooks on the
 * session's services. The constructor installs the hooks and the destructor empties them, while
 * poster bindings last from BindScene to UnbindScene. CurrentContext takes a fresh snapshot of the
 * device for each capture and check, so a stored record is compared with present state. Unbinding
 * a scene also drops the record, so it does not outlast the scene it was captured in.
 */
#include "session/store_day/wiring/promotion_poster/promotion_poster_wiring.hpp"

#include <algorithm>

#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::RewardedAds::UI::CustomerPromotionPoster;

std::optional<LiveCouponContinuity> LiveCouponContext::Capture(const std::string& ticketId,
                                                               const std::string& owner) const {
    if (!HasAuthorityServer || LocalPlayer.empty() || PinnedAuthorityPlayer != LocalPlayer) {
        return std::nullopt;
    }
    // The initialisation is positional and five of the six fields are strings, so swapping two of
    // them, here or in the struct, still compiles but breaks the comparisons in Continues.
    return LiveCouponContinuity{ticketId, owner, StoreKey, GameSession, PersonalSession, AuthorityEpoch};
}

bool LiveCouponContext::Continues(const LiveCouponContinuity& record,
                                  const std::vector<std::string>& roundTickets) const {
    // A captured owner who is not the local player is stored by Capture but fails here, through
    // record.PlayerId.
    if (record.PersonalSession != PersonalSession || record.StoreKey != StoreKey || record.PlayerId != LocalPlayer ||
        PinnedAuthorityPlayer != LocalPlayer || record.GameSession != GameSession ||
        record.AuthorityEpoch != AuthorityEpoch || record.TicketId.empty()) {
        return false;
    }
    return std::find(roundTickets.begin(), roundTickets.end(), record.TicketId) != roundTickets.end();
}

PromotionPosterWiring::PromotionPosterWiring(StoreDayContext& session) : _session(session) {
    auto& services = session.Services();
    services.CaptureLiveCoupon = [this](const std::string& ticketId, const std::string& owner) {
        CaptureLiveCouponContinuity(ticketId, owner);
    };
    services.ClearLiveCoupon = [this] { ClearLiveCouponContinuity(); };
    services.LiveCouponContinues = [this](const std::vector<std::string>& roundTickets) {
        return CanContinueLiveHostCoupon(roundTickets);
    };
}

PromotionPosterWiring::~PromotionPosterWiring() {
    UnbindScene();
    // The hooks hold this object's pointer, so they must be emptied before it goes away.
    auto& services = _session.Services();
    services.CaptureLiveCoupon = {};
    services.ClearLiveCoupon = {};
    services.LiveCouponContinues = {};
}

void PromotionPosterWiring::BindScene(StoreDaySceneContext& scene) {
    // Unbinding first keeps a second bind from listing the same posters twice.
    UnbindScene();
    auto gameplay = scene.GameplayScene();
    _uiRoot = gameplay.FindLastComponent<Ui::InGameUiRoot>();
    for (auto* poster : gameplay.FindComponents<CustomerPromotionPoster>()) {
        poster->Bind([this] { return PosterReady(); }, [this] { return OpenCustomerPromotion(); });
        _posters.emplace_back(poster);
    }
}

void PromotionPosterWiring::UnbindScene() {
    for (auto& poster : _posters) {
        // The scene may have destroyed a poster already, in which case the reference yields null
        // and is skipped.
        if (auto* alive = poster.Get()) {
            alive->Unbind();
        }
    }
    _posters.clear();
    _uiRoot.Reset();
    _liveCoupon.reset();
}

bool PromotionPosterWiring::PosterReady() const {
    const auto* root = _uiRoot.Get();
    const auto* client = _session.Client();
    return _session.Services().CouponRules != nullptr && root != nullptr && client != nullptr && client->IsReady() &&
           !root->HasExclusiveVisibility();
}

bool PromotionPosterWiring::OpenCustomerPromotion() {
    const auto* root = _uiRoot.Get();
    if (_session.Services().CouponRules == nullptr || root == nullptr || root->HasExclusiveVisibility()) {
        return false;
    }
    if (const auto& open = _session.Services().OpenCouponWelfareAt) {
        open(Features::RewardedAds::Shared::CouponBenefit::Customers);
    }
    return true;
}

LiveCouponContext PromotionPosterWiring::CurrentContext() const {
    LiveCouponContext context;
    context.HasAuthorityServer = _session.AuthorityServer() != nullptr;
    context.LocalPlayer = _session.LocalPlayerId();
    // Without a router the pinned player stays empty. Capture then gives no record, since it needs
    // a non-empty local player equal to the pinned one.
    if (const auto& router = _session.Router()) {
        context.PinnedAuthorityPlayer = router->AuthorityPlayerId();
        context.GameSession = router->SessionId();
        context.AuthorityEpoch = router->AuthorityEpoch();
    }
    const auto& personal = _session.Services().Personal();
    context.StoreKey = personal.CareerStoreKey();
    context.PersonalSession = personal.SessionId().value_or(std::string());
    return context;
}

void PromotionPosterWiring::CaptureLiveCouponContinuity(const std::string& ticketId, const std::string& owner) {
    // Assigns the result even when it is empty, so a capture that does not qualify also erases the
    // earlier record.
    _liveCoupon = CurrentContext().Capture(ticketId, owner);
}

bool PromotionPosterWiring::CanContinueLiveHostCoupon(const std::vector<std::string>& roundTickets) const {
    // The record is tested before it is dereferenced; with none held the answer is false.
    return _liveCoupon && CurrentContext().Continues(*_liveCoupon, roundTickets);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
