// The friends' day plans: two windows of one room play a business day together with their own keys and clicks.
// The host answers the boss's call, opens the day at the door panel, clicks the room players launcher and the
// other player's 可售卖 toggle until its knob shows on, and closes the panel with 关闭. The guest waits until its
// store lets it sell, stocks the fridge from the juice box, bins the box, prices the juice with the gun, takes the
// counter and serves there: one customer paid by hand (its payment item seen drawn before the click), then on until
// closing. Each then sees the day's summary (its texts said as drawn), votes with 进入下一天 (the host once its
// button shows another player's vote) and sees the next day's preparation on its HUD.

#include <string>

#include "engine/ui/text_label.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"
#include "features/store_day/client/summary/day_summary_view.hpp"
#include "pilots/game_input_pilot.hpp"
#include "pilots/game_pilot_buttons.hpp"
#include "session/store_bots/store_bot_driver.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::RoomPlayers::Client::UI::RoomPlayersPanelView;
using Features::StoreDay::Shared::StoreDayPhase;

// How long a player reads the summary once it shows before saying what it reads.
constexpr double SummaryReadSeconds = 1.0;

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::FriendsDayHostSteps() {
    return {{"in-the-room", 90.0, [this] { return InTheRoom(); }},
            {"answer-the-phone", 180.0, [this] { return AnswerThePhone(); }},
            {"open-the-day", 30.0, [this] { return OpenTheDay(); }},
            {"open-the-roster", 30.0, [this] { return OpenTheRoster(); }},
            {"grant-the-selling-right", 30.0, [this] { return GrantTheSellingRight(); }},
            {"close-the-roster", 20.0, [this] { return CloseTheRoster(); }},
            {"see-the-summary", 600.0, [this] { return SeeTheSummary(); }},
            {"vote-for-the-next-day", 60.0, [this] { return VoteForTheNextDay(true); }},
            {"see-the-next-day", 30.0, [this] { return SeeTheNextDay(); }}};
}

std::vector<GameInputPilot::Step> GameInputPilot::FriendsDayGuestSteps() {
    std::vector<Step> steps{{"in-the-room", 90.0, [this] { return InTheRoom(); }},
                            {"may-sell", 240.0, [this] { return MaySell(); }}};
    const auto stocking = StockAndPriceSteps();
    steps.insert(steps.end(), stocking.begin(), stocking.end());
    steps.insert(steps.end(), {{"take-the-counter", 30.0, [this] { return TakeTheCounter(); }},
                               {"sell-one-by-hand", 400.0, [this] { return SellOneByHand(); }},
                               {"serve-until-closing", 400.0, [this] { return Serve(); }},
                               {"see-the-summary", 120.0, [this] { return SeeTheSummary(); }},
                               {"vote-for-the-next-day", 30.0, [this] { return VoteForTheNextDay(false); }},
                               {"see-the-next-day", 30.0, [this] { return SeeTheNextDay(); }}});
    return steps;
}

std::string GameInputPilot::HudText(std::string_view name) const {
    auto* canvas = _store.Scene().UiCanvas;
    if (canvas == nullptr) return {};
    for (auto* label : canvas->GetComponentsInChildren<Engine::TextLabel>(false)) {
        if (label->Object().Name() == name) return label->Text();
    }
    return {};
}

// The other player's row of the open room players panel: its 可售卖 toggle clicked (once every 4 s, the time for
// the host's answer to come back) until its knob shows on.
GameInputPilot::Status GameInputPilot::GrantTheSellingRight() {
    RoomPlayersPanelView* panel = nullptr;
    auto* root = _store.Scene().UiRoot;
    if (root == nullptr || !root->TryGet(panel) || !panel->IsOpen()) {
        Say("the room players panel closed");
        return Status::Failed;
    }
    const auto local = _store.PlayerId();
    const auto& rows = panel->Parts().Rows;
    for (std::size_t i = 0; i < rows.size() && i < panel->RowCount(); ++i) {
        const auto& id = panel->RowPlayer(i);
        if (!id || *id == local) continue;
        const auto& row = rows[i];
        if (SellingToggleShowsOn(row)) {
            Say("the 可售卖 toggle of " + *id + " shows on (\"" + row.SellingLabel->Text() + "\")");
            Shoot("selling-right-granted");
            return Status::Done;
        }
        if (!_store.Pointer()->Captured() && row.Selling->Interactable() && Every("grant", 4.0)) {
            if (const auto at = _input.ScreenPointOf(*row.Selling, nullptr)) {
                Say("clicks the 可售卖 toggle of " + *id);
                _input.Click(*at);
            }
        }
        return Status::Running;
    }
    return Status::Running;
}

GameInputPilot::Status GameInputPilot::CloseTheRoster() {
    RoomPlayersPanelView* panel = nullptr;
    auto* root = _store.Scene().UiRoot;
    if (root == nullptr || !root->TryGet(panel) || !panel->IsOpen()) {
        Say("the room players panel is closed");
        return Status::Done;
    }
    ClickWhenFree(NamedButton(*panel, "Close"));
    return Status::Running;
}

// The guest's own store lets it sell, and the juice box stands ready to be taken.
GameInputPilot::Status GameInputPilot::MaySell() {
    const auto* device = _store.Device();
    if (!device->Store()->CanLocalSellBuildings()) return Status::Running;
    if (_boxId.empty()) {
        for (const auto& box : device->Inventory()->Replica()->Capture().Boxes) {
            if (box.ProductId == Product && box.RemainingQuantity > 0 && box.HeldByPlayerId.empty() &&
                _store.Interaction()->FindTarget(box.BoxEntityId) != nullptr) {
                _boxId = box.BoxEntityId;
            }
        }
        if (_boxId.empty()) return Status::Running;
        const auto day = device->Store()->Replica()->Capture();
        Say("may sell now; day " + std::to_string(day.DayNumber) + " phase " +
            std::to_string(static_cast<int>(day.Phase)) + ", the juice box " + _boxId + " ready");
        Shoot("may-sell");
    }
    return Status::Done;
}

// Serves at the counter until a customer's sale was made by hand (its payment item seen drawn, then clicked).
GameInputPilot::Status GameInputPilot::SellOneByHand() {
    const Status status = SellEachWay();
    if (status == Status::Failed) return status;
    if (_salesByMethod.empty() && status != Status::Done) return Status::Running;
    if (!_pendingShots.empty()) return Status::Running;
    std::string tally;
    for (const auto& [method, sales] : _salesByMethod) {
        tally += (tally.empty() ? "" : ", ") + std::to_string(sales) + " paid by " +
                 Session::StoreBots::PaymentMethodName(
                     static_cast<Features::Customers::Shared::CheckoutPaymentMethod>(method));
    }
    Say("sold by hand: " + tally + "; " + _paymentDrawn);
    return Status::Done;
}

// The day's summary on the screen, its texts said as drawn, every glyph in the font.
GameInputPilot::Status GameInputPilot::SeeTheSummary() {
    if (!_voteWatch.IsActive()) {
        // Every state of the vote this window mirrors, in order: who has voted and the countdown's seconds, then
        // the next day.
        _voteWatch = _store.Device()->Store()->Replica()->SnapshotApplied().Subscribe([this] {
            const auto state = _store.Device()->Store()->Replica()->Capture();
            std::string entry;
            if (state.Phase == StoreDayPhase::Preparation) {
                entry = "day " + std::to_string(state.DayNumber);
            } else if (state.Phase == StoreDayPhase::Completed) {
                for (const auto& vote : state.NextDayVotes) entry += (entry.empty() ? "" : "+") + vote;
                entry = (entry.empty() ? "no votes" : entry) + " " +
                        std::to_string((state.NextDayCountdownMilliseconds + 999) / 1000) + "s";
            }
            const auto last = _voteStates.rfind(", ");
            if (entry.empty() || _voteStates.substr(last == std::string::npos ? 0 : last + 2) == entry) return;
            _voteStates += (_voteStates.empty() ? "" : ", ") + entry;
        });
    }
    auto* hud = _store.Hud();
    auto* summary = hud != nullptr ? hud->Summary() : nullptr;
    if (summary == nullptr || !hud->SummaryOpen()) {
        if (Every("waiting", 20.0)) {
            const auto day = _store.Device()->Store()->Replica()->Capture();
            Say("waiting for the summary: day " + std::to_string(day.DayNumber) + " phase " +
                std::to_string(static_cast<int>(day.Phase)) + ", " +
                std::to_string(_store.Device()->Store()->CustomerReplica()->ActiveCount()) + " customers in the store; " +
                HudText("Time"));
        }
        return Status::Running;
    }
    if (const auto since = _timers.try_emplace("summary", Now()).first->second; Now() - since < SummaryReadSeconds) {
        return Status::Running;
    }
    const auto& refs = summary->Refs();
    std::string shown;
    std::size_t missing = 0;
    for (const auto* label : {refs.DayText, refs.RevenueText, refs.CustomersText, refs.NextDayButtonText}) {
        if (label == nullptr || !label->Object().ActiveInHierarchy()) continue;
        shown += (shown.empty() ? "" : " | ") + label->Text();
        missing += _backend.Ui().MissingGlyphs(label->Text()).size();
    }
    if (missing > 0) {
        Say("the summary draws " + std::to_string(missing) + " characters without a glyph: " + shown);
        return Status::Failed;
    }
    Say("the day summary shows: " + shown);
    Shoot("day-summary");
    return Status::Done;
}

// 进入下一天 clicked until this player's vote is counted (the button then reads 已投票 or the countdown); the host
// clicks only once its button shows another player's vote, as friends wait for each other.
GameInputPilot::Status GameInputPilot::VoteForTheNextDay(bool afterAnother) {
    const auto day = _store.Device()->Store()->Replica()->Capture();
    const auto local = _store.PlayerId();
    auto* hud = _store.Hud();
    auto* summary = hud != nullptr ? hud->Summary() : nullptr;
    const auto* button = summary != nullptr ? summary->Refs().NextDayButtonText : nullptr;
    const std::string text = button != nullptr ? button->Text() : std::string();
    bool voted = false;
    for (const auto& vote : day.NextDayVotes) voted = voted || vote == local;
    if (day.DayNumber >= 2) {
        Say("voted for the next day: day " + std::to_string(day.DayNumber) + " began, the button read \"" + text +
            "\"");
        return Status::Done;
    }
    if (voted) {
        Say("voted for the next day: " + std::to_string(day.NextDayVotes.size()) + " of " +
            std::to_string(day.NextDayVoters.size()) + " votes, the button reads \"" + text + "\"");
        return Status::Done;
    }
    if (summary == nullptr || !hud->SummaryOpen()) return Status::Running;
    if (afterAnother && day.NextDayVotes.empty()) {
        if (text != _lastAction) {
            _lastAction = text;
            Say("waits for another vote: the button reads \"" + text + "\"");
        }
        return Status::Running;
    }
    if (afterAnother && _phase == 0) {
        Say("the button shows another vote: \"" + text + "\"");
        _phase = 1;
    }
    ClickOnFromTheSummary(*summary, "vote");
    return Status::Running;
}

// The next day's preparation: the summary gone and the HUD's day and status lines say it.
GameInputPilot::Status GameInputPilot::SeeTheNextDay() {
    const auto day = _store.Device()->Store()->Replica()->Capture();
    auto* hud = _store.Hud();
    if (day.DayNumber < 2 || day.Phase != StoreDayPhase::Preparation || (hud != nullptr && hud->SummaryOpen())) {
        return Status::Running;
    }
    const auto status = HudText("StatusText");
    if (status.find("准备营业") == std::string::npos) return Status::Running;
    if (_phase == 0) {
        Shoot("next-day");
        _phase = 1;
    }
    if (!_pendingShots.empty()) return Status::Running;
    Say("finished: day " + std::to_string(day.DayNumber) + " in preparation; the HUD reads \"" + HudText("Day") +
        "\" and \"" + status + "\"; the vote went " + (_voteStates.empty() ? "unseen" : _voteStates) +
        " (this player " + _store.PlayerId() + ")");
    return Status::Done;
}

}  // namespace Quorvane::Pellowick::Apps::Game
