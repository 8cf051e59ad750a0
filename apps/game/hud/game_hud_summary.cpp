// The window HUD's day summary: shown once per completed day when its settlement has arrived and no customer is
// left in the store, its next-day vote, the voters' avatars and the request for the next day.

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/crypto/random.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/social/room_players/next_day_vote_avatars.hpp"
#include "features/social/room_players/room_player_icon.hpp"
#include "features/store_day/client/summary/day_summary_presenter.hpp"
#include "hud/game_hud.hpp"
#include "hud/game_summary_layout.hpp"

namespace Quorvane::Pellowick::Apps::Game {

using Features::StoreDay::Client::DaySummaryView;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::StoreDay::Shared::StoreDaySnapshotDto;

// Runs as a small state machine keyed on the replica's phase. Outside Completed it resets and
// closes. In Completed it refreshes an existing view on each call, then falls through to the
// opening steps only until this day's number is stored in _summaryShownDay. The refresh therefore
// has to stay above the guards that return early.
void GameHud::TickSummary() {
    auto* client = _sources.Client;
    if (client == nullptr || !client->Replica()) {
        return;
    }
    const StoreDaySnapshotDto day = client->Replica()->Capture();
    auto* view = Summary();
    // Leaving Completed clears both markers, so the next completed day starts with no summary
    // shown and no request pending. Closing happens only if the view is open.
    if (day.Phase != StoreDayPhase::Completed) {
        _summaryShownDay = 0;
        _nextDayPending = false;
        if (view != nullptr && view->IsOpen()) {
            _root.Close<DaySummaryView>();
        }
        return;
    }
    const auto voted =
        std::find(day.NextDayVotes.begin(), day.NextDayVotes.end(), client->LocalPlayerId()) != day.NextDayVotes.end();
    // Votes and countdown keep changing after the summary opened, and the opening code below no
    // longer runs then. The vote state goes even to a closed view; avatars and forecast only to an
    // open one.
    if (view != nullptr) {
        view->SetNextDayVote(static_cast<std::int32_t>(day.NextDayVotes.size()),
                             static_cast<std::int32_t>(day.NextDayVoters.size()), voted, client->IsReady(),
                             _nextDayPending, day.NextDayCountdownMilliseconds);
        if (view->IsOpen()) {
            PresentVoteAvatars(*view, day);
            PresentForecast(*view);
        }
    }
    // The settlement must belong to the day now completed: if day 3 is completed while the last
    // settlement is still day 2's, this is false and the summary waits for a later tick. It also
    // guarantees the optional holds a value where the report dereferences it.
    const bool settled = day.LastSettlement.has_value() && day.LastSettlement->DayNumber == day.DayNumber;
    // Without a customer source the store counts as empty, so the summary is not held back.
    const bool storeEmpty = !_sources.Customers || _sources.Customers->ActiveCount() == 0;
    if (day.DayNumber < 1 || day.DayNumber == _summaryShownDay || !settled || !storeEmpty) {
        return;
    }
    // A full-screen view (the counter's cashier mode) would hold the summary back unopened: shown once it is gone.
    if (_root.HasFullScreenView()) {
        return;
    }
    auto& shown = ShowDaySummary(_root);
    // True only when no view existed before this call. A view reused on a later day keeps its
    // subscription, panel fit and icons, so the next-day handler is not attached twice.
    if (&shown != view) {
        _nextDay = shown.NextDayRequested().Subscribe([this] { RequestNextDay(); });
        FitSummaryPanel(shown);
        std::vector<DaySummaryView::EventIconEntry> icons;
        for (const auto& each : _slots.EventIcons) {
            icons.push_back({each.EventId, each.Icon});
        }
        shown.SetEventIcons(std::move(icons));
    }
    // The refresh near the top found the view missing or closed, so a newly opened summary needs
    // its avatars, forecast and vote state set here.
    PresentVoteAvatars(shown, day);
    PresentForecast(shown);
    shown.SetNextDayVote(static_cast<std::int32_t>(day.NextDayVotes.size()),
                         static_cast<std::int32_t>(day.NextDayVoters.size()), voted, client->IsReady(), _nextDayPending,
                         day.NextDayCountdownMilliseconds);
    Features::StoreDay::Client::CustomerSalesSummaryDto sales;
    if (_sources.Customers) {
        const auto live = _sources.Customers->CaptureSales();
        // Filled by position: the order must match the fields of CustomerSalesSummaryDto. With no
        // customer source, sales keeps its initial value.
        sales = {live.Transactions,  live.Units,           live.GrossRevenueCents,
                 live.SoldCostCents, live.ChangeLossCents, live.ForcedExitCustomers,
                 live.LostUnits,     live.LostCostCents};
    }
    try {
        Features::StoreDay::Client::DaySummaryPresenter(&shown).Present(&day, &sales);
        // Both callbacks capture this by value, so they depend on neither this local nor the HUD.
        const auto products = _sources.Products;
        shown.PresentReport(
            *day.LastSettlement,
            [products](const std::string& productId) -> std::optional<std::string> {
                std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
                if (products && products->TryGet(productId, product) && product->IsBound()) {
                    return product->DisplayName();
                }
                return productId;
            },
            false, [products](const std::string& productId) -> std::shared_ptr<const Engine::Sprite> {
                std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
                return products && products->TryGet(productId, product) ? product->Icon() : nullptr;
            });
        FitSummaryDetails(shown);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pellowick-game: the day summary could not be shown: %s\n", error.what());
    }
    // Set even after a caught exception, so a day whose report fails is logged once and not
    // retried every tick.
    _summaryShownDay = day.DayNumber;
}

// Tomorrow's event, as the special events mirror it (the view rewrites nothing for the same line).
void GameHud::PresentForecast(DaySummaryView& view) {
    if (_slots.Forecast) {
        const auto [text, eventId] = _slots.Forecast();
        view.SetEventForecast(text, eventId);
    }
}

// Builds the avatar row on first use and finds it again by its name, so the name looked up and the
// name created must stay equal. Later calls only feed the existing component.
void GameHud::PresentVoteAvatars(DaySummaryView& view, const StoreDaySnapshotDto& day) {
    using Features::RoomPlayers::Client::UI::NextDayVoteAvatars;
    using Features::RoomPlayers::Client::UI::RoomPlayerIcon;
    auto* vote = view.Refs().VoteRoot;
    if (vote == nullptr) {
        return;
    }
    auto* row = vote->FindChild("VoteAvatars");
    if (row == nullptr) {
        // One slot per voter above the next-day button: a round backing and the person placeholder (or a picture).
        constexpr float Size = 48.0F;
        constexpr float Spacing = 58.0F;
        auto& rect = Engine::UiBuild::Rect(*vote, "VoteAvatars", {Spacing * VoteAvatarSlots, Size}, {0.0F, 74.0F});
        row = &rect.Object();
        std::vector<NextDayVoteAvatars::SlotParts> slots;
        for (int index = 0; index < VoteAvatarSlots; ++index) {
            // Centres the slots on the row: with four slots, the offsets would be -87, -29, 29 and
            // 87. Dividing by 2.0F keeps the half step that an even count needs.
            auto& slot = Engine::UiBuild::Rect(*row, "Voter " + std::to_string(index), Engine::Vec2(Size),
                                               {Spacing * (static_cast<float>(index) - (VoteAvatarSlots - 1) / 2.0F),
                                                0.0F});
            auto& background = Engine::UiBuild::Image(slot.Object(), "Background", Engine::Vec2(Size));
            // The avatar graphics take no pointer hits, so they cannot intercept clicks meant for
            // controls beneath them.
            background.SetRaycastTarget(false);
            auto& portrait = Engine::UiBuild::Rect(slot.Object(), "Portrait", Engine::Vec2(Size - 6.0F))
                                 .Object()
                                 .AddComponent<Engine::RawImage>();
            portrait.SetRaycastTarget(false);
            auto& placeholder = Engine::UiBuild::Rect(slot.Object(), "Placeholder", Engine::Vec2(Size - 10.0F))
                                    .Object()
                                    .AddComponent<RoomPlayerIcon>();
            placeholder.SetRaycastTarget(false);
            placeholder.SetSymbol(RoomPlayerIcon::Symbol::Person);
            // Positional again: slot object, portrait, placeholder, background. The pointers refer
            // to children of the row that carries the component.
            slots.push_back({&slot.Object(), &portrait, &placeholder, &background});
        }
        row->AddComponent<NextDayVoteAvatars>().SetSlots(std::move(slots));
    }
    if (auto* avatars = row->GetComponent<NextDayVoteAvatars>()) {
        // Source and profiles are read again on every call, so changes reach a row already built.
        // Without those slots the row gets a null source and an empty profile list.
        avatars->SetAvatarSource(_slots.Avatars ? _slots.Avatars() : nullptr);
        avatars->Present(day.NextDayVoters, day.NextDayVotes,
                         _slots.Profiles ? _slots.Profiles()
                                           : std::vector<Features::RoomPlayers::Shared::RoomPlayerInfo>{});
    }
}

// Reached through the summary's button, which is subscribed only after TickSummary has found a
// client, hence no null check here.
void GameHud::RequestNextDay() {
    if (_nextDayPending) {
        return;
    }
    // The pending flag takes the client's answer: true blocks further clicks, while false leaves
    // the button free for another try and shows the tip. Each attempt carries a fresh id.
    _nextDayPending = _sources.Client->TryPrepareNextDay(Crypto::NewGuidHex());
    if (!_nextDayPending) {
        _tips.Show("当前无法进入下一天，请稍后重试");
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
