#include "hud/game_hud_sources.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "session/store_day/spine/store_day_services.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/event_day/event_day_wiring.hpp"
#include "session/store_day/wiring/flyers/flyers_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_day/wiring/welfare_panel/welfare_panel_feed.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::SpecialEvents::Shared::SpecialEventPhase;
using Session::StoreScene::StoreStatusEvent;

std::optional<StoreStatusEvent> ShownEvent(const std::optional<DataTables::SpecialEventRuleData>& rule) {
    if (!rule) {
        return std::nullopt;
    }
    return StoreStatusEvent{rule->EventId, rule->DisplayName, rule->Description};
}

}  // namespace

std::string ExperienceBoostName() {
    using Features::RewardedAds::Shared::CouponBenefit;
    return Session::StoreDay::CouponTitles(0)[static_cast<std::size_t>(CouponBenefit::Experience) - 1];
}

void FillStatusEffects(const Session::StoreDay::StoreDayRuntimeSession& session,
                       Session::StoreScene::StoreStatusEffectsInput& input) {
    // The boss's rescue: the shared begging time while the rules give the rescue a duration.
    const auto& begging = session.StoreBalance().Begging;
    const auto& phone = session.BossPhone().Replica();
    if (begging.RescueMilliseconds > 0 && phone && phone->IsReady()) {
        input.RescueMilliseconds = phone->Capture().RemainingMilliseconds;
    }
    input.RescueMultiplier = std::to_string(begging.RescueMultiplier > 0 ? begging.RescueMultiplier : 1);
    // The business tree's experience boost.
    if (const auto* growth = session.BusinessGrowth()) {
        const auto& rules = growth->BusinessRules();
        if (rules != nullptr && rules->Enabled()) {
            input.ExperiencePercent = rules->Welfare().ExperiencePercent;
            if (growth->Replica() && growth->Replica()->IsReady()) {
                input.ExperienceMilliseconds = growth->Replica()->RemainingExperienceMilliseconds();
            }
        }
    }
    // The day's event: while preparing, the forecast one when it is for this day, else the running one.
    const auto events = session.SpecialEvents().Replica();
    if (!events) {
        return;
    }
    const auto state = events->Capture();
    const bool running = state.Phase == SpecialEventPhase::Active;
    if (input.Preparation && state.Forecast && state.Forecast->Day == std::max(1, input.DayNumber) &&
        state.Forecast->Rules) {
        input.Event = ShownEvent(state.Forecast->Rules);
    } else if (running) {
        input.Event = ShownEvent(state.Rules);
    }
}

void FillStoreHudSlots(GameHud::Slots& slots, Session::StoreDay::StoreDayRuntimeSession& session) {
    auto* store = &session;
    // The coupon balance of the local player's profile; "—" until the profile is known.
    slots.Coupons = [store]() -> std::optional<std::int64_t> {
        const auto profile = store->Services().LocalCouponProfile();
        return profile ? std::optional<std::int64_t>(profile->Balance) : std::nullopt;
    };
    // Flyers while one is held or the player carries a stack to hand out.
    slots.Flyers = [store](std::string_view heldContentId) -> std::optional<std::int32_t> {
        const std::int32_t count = store->Flyers().LocalCount();
        if (heldContentId == GameHud::FlyerContentId || count > 0) {
            return count;
        }
        return std::nullopt;
    };
    slots.Effects = [store](Session::StoreScene::StoreStatusEffectsInput& input) { FillStatusEffects(*store, input); };
    // The boost's badge is named as the coupon page sells it.
    slots.EffectNames.insert_or_assign(Session::StoreScene::StoreStatusEffects::ExperienceEffectId,
                                       ExperienceBoostName());
    // The room's members with their avatars for the summary's vote row, downloaded over the room's source.
    slots.Profiles = [store] { return store->Social().CaptureRoomPlayers(); };
    slots.Avatars = [store] { return store->Social().AvatarSource(); };
    // Tomorrow on the day summary, from the mirrored event.
    slots.Forecast = [store] {
        const auto& events = store->SpecialEvents();
        const auto state = events.Replica() ? events.Replica()->Capture()
                                            : Features::SpecialEvents::Shared::SpecialEventState{};
        return std::pair(events.SpecialForecastText(state.Forecast),
                         state.Forecast && state.Forecast->Rules ? state.Forecast->Rules->EventId : std::string());
    };
}

}  // namespace Quorvane::Pellowick::Apps::Game
