#pragma once

// The promotion posters of the running store and the host's live coupon record, on every device. A poster is a
// CustomerPromotionPoster anywhere under the gameplay scene's roots ("开业推广", action "招揽顾客"); it is usable
// while coupon rules and a UI root exist, the client is ready and the UI has no exclusive visibility, and using it
// opens the coupon panel on the extra-customers benefit. The live record lets the room's host finish an advert
// round (claim or cancel) across a brief outage of its own client, but only while the same player is still the
// authority of the same room, epoch and personal session. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "features/rewarded_ads/ui/coupon_prompts.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

// The advert round the host's own player keeps across a short outage of its client entry or replica.
struct LiveCouponContinuity {
    std::string TicketId;
    std::string PlayerId;
    std::string StoreKey;
    std::string GameSession;
    std::string PersonalSession;
    std::uint32_t AuthorityEpoch = 0;

    friend bool operator==(const LiveCouponContinuity&, const LiveCouponContinuity&) = default;
};

// What the device is now, against which a live record is checked.
struct LiveCouponContext {
    bool HasAuthorityServer = false;
    std::string LocalPlayer;
    std::string PinnedAuthorityPlayer;
    std::string StoreKey;
    std::string GameSession;
    std::string PersonalSession;
    std::uint32_t AuthorityEpoch = 0;

    // The record for a round of this ticket: none unless this device is the pinned authority of the room.
    std::optional<LiveCouponContinuity> Capture(const std::string& ticketId, const std::string& owner) const;
    // The record still names this device's session, store, player, authority, room and epoch, and its ticket is
    // one of the round's (the held advert ticket, or the ticket of the in-flight or applied request).
    bool Continues(const LiveCouponContinuity& record, const std::vector<std::string>& roundTickets) const;
};

class PromotionPosterWiring final : public IStoreDayFeatureWiring {
public:
    // Offers the live record through the store's services while it lives; reads the coupon rules and opens the
    // panel through them.
    explicit PromotionPosterWiring(StoreDayContext& session);
    ~PromotionPosterWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::PromotionPosters; }
    // Binds every poster of the scene, inactive ones included.
    void BindScene(StoreDaySceneContext& scene) override;
    // Releases the posters that still exist and forgets the live record.
    void UnbindScene() override;
    void Dispose() override { UnbindScene(); }

    // The posters' ready test and their action.
    bool PosterReady() const;
    bool OpenCustomerPromotion();
    std::size_t PosterCount() const noexcept { return _posters.size(); }

    // The live record: captured at the start of an advert round, cleared when it ends or a request is rejected.
    LiveCouponContext CurrentContext() const;
    void CaptureLiveCouponContinuity(const std::string& ticketId, const std::string& owner);
    void ClearLiveCouponContinuity() noexcept { _liveCoupon.reset(); }
    const std::optional<LiveCouponContinuity>& LiveCoupon() const noexcept { return _liveCoupon; }
    bool CanContinueLiveHostCoupon(const std::vector<std::string>& roundTickets) const;

private:
    StoreDayContext& _session;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    std::vector<Engine::ObjectRef<Features::RewardedAds::UI::CustomerPromotionPoster>> _posters;
    std::optional<LiveCouponContinuity> _liveCoupon;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
