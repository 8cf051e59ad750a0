/*
 * Turns store values into HUD text and pushes them to the view whenever a source raises a change
 * notice. The constructor takes the opening balances, subscribes and presents once; after that
 * store-day notices lead to PresentState, balance notices to PresentBalances and progression
 * notices to PresentGrowth. _primary and _secondary hold the last balances read: PresentState
 * prints _primary from there, so PresentBalances has to update it first. Each presenter returns
 * early when the view reference yields null.
 */
#include "features/store_day/hud/feed/store_hud_feed.hpp"

#include <algorithm>
#include <cstdio>

#include "core/foundation/errors.hpp"
#include "features/store_day/client/summary/amount_text.hpp"

namespace Quorvane::Pellowick::Features::Store::Client {

using StoreDay::Shared::StoreDayPhase;

std::string FormatMoney(std::int64_t cents) { return "¥" + StoreDay::Client::FormatAmount(cents); }

std::string FormatMoneyChange(std::int64_t deltaCents) {
    if (deltaCents == 0) {
        return {};
    }
    const std::string amount = StoreDay::Client::FormatAmount(deltaCents);
    // The amount text of a negative value starts with its minus sign, which is cut off so that the
    // currency sign can follow the sign: -99 gives "-0.99", then "-¥0.99". Cutting the text avoids
    // negating the number, which would overflow for the smallest int64.
    return deltaCents > 0 ? "+¥" + amount : "-¥" + amount.substr(1);
}

std::string FormatDay(std::int32_t dayNumber) { return "第 " + std::to_string(std::max(dayNumber, 1)) + " 天"; }

std::string FormatClock(std::int32_t minutesOfDay) {
    constexpr std::int32_t MinutesPerDay = 24 * 60;
    // The remainder of a negative number is negative in C++, so a day is added before the second
    // remainder. -30 becomes 1410 and prints "23:30"; 1470 becomes 30 and prints "00:30".
    const std::int32_t minutes = ((minutesOfDay % MinutesPerDay) + MinutesPerDay) % MinutesPerDay;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
    return text;
}

std::string_view StoreStatusText(StoreDayPhase phase, bool admissionsPaused) {
    switch (phase) {
        case StoreDayPhase::Preparation:
            return "准备营业";
        case StoreDayPhase::Open:
            // The pause flag matters in this phase alone; the others ignore it.
            return admissionsPaused ? "暂停接客" : "营业中";
        case StoreDayPhase::Closing:
            return "收尾中";
        case StoreDayPhase::Completed:
            return "今日完成";
    }
    return {};
}

StoreHudFeed::StoreHudFeed(UI::StoreHudView* hud, std::shared_ptr<IStoreHudMoneySource> money,
                           std::shared_ptr<StoreDay::Client::IStoreDayClientSurface> storeDay,
                           std::shared_ptr<IStoreProgressionSource> progression, ClockMinutes clock)
    : _hud(hud),
      _money(std::move(money)),
      _storeDay(std::move(storeDay)),
      _progression(std::move(progression)),
      _clock(std::move(clock)) {
    if (hud == nullptr) {
        throw Foundation::ArgumentNullError("hud");
    }
    if (_money == nullptr) {
        throw Foundation::ArgumentNullError("money");
    }
    if (_storeDay == nullptr) {
        throw Foundation::ArgumentNullError("storeDay");
    }
    // The opening balances are the baseline for the first difference, so construction itself shows
    // no pop-up.
    _primary = _money->PrimaryBalance();
    _secondary = _money->SecondaryBalance();
    _balances = _money->BalancesChanged().Subscribe([this] { PresentBalances(); });
    _snapshot = _storeDay->SnapshotApplied().Subscribe([this] { PresentState(); });
    _opened = _storeDay->StoreDayOpened().Subscribe([this] { PresentState(); });
    _closed = _storeDay->StoreDayClosed().Subscribe([this] { PresentState(); });
    if (_progression != nullptr) {
        _growth = _progression->ProgressionChanged().Subscribe([this] { PresentGrowth(); });
    }
    PresentState();
    // PresentState prints the primary balance but not the secondary one, which needs its own first
    // call.
    if (auto* view = _hud.Get()) {
        view->SetSecondaryMoney(FormatMoney(_secondary));
    }
    PresentGrowth();
}

// Also run by the destructor: the handlers capture this and must not outlive the object.
// PresentState can still be called by hand afterwards.
void StoreHudFeed::Dispose() {
    _balances.Reset();
    _snapshot.Reset();
    _opened.Reset();
    _closed.Reset();
    _growth.Reset();
}

void StoreHudFeed::PresentState() {
    auto* view = _hud.Get();
    if (view == nullptr) {
        return;
    }
    const auto snapshot = _storeDay->CaptureSnapshot();
    // Both a missing clock and a clock that returns no value leave the time text empty.
    const auto minutes = _clock ? _clock(snapshot) : std::nullopt;
    view->SetState(FormatMoney(_primary), FormatDay(snapshot.DayNumber),
                   minutes ? FormatClock(*minutes) : std::string(),
                   StoreStatusText(snapshot.Phase, snapshot.AdmissionsPaused));
    view->SetAdmissionsOpen(snapshot.Phase == StoreDayPhase::Open && !snapshot.AdmissionsPaused);
    ++_statePresentations;
}

void StoreHudFeed::PresentBalances() {
    const std::int64_t primary = _money->PrimaryBalance();
    const std::int64_t secondary = _money->SecondaryBalance();
    const std::int64_t primaryDelta = primary - _primary;
    const std::int64_t secondaryDelta = secondary - _secondary;
    // Stored before the view check and before PresentState. Going from 150000 to 151250 prints
    // "¥1,512.50" and leaves a difference of 1250 for the pop-up "+¥12.50".
    _primary = primary;
    _secondary = secondary;
    auto* view = _hud.Get();
    if (view == nullptr) {
        return;
    }
    PresentState();
    view->SetSecondaryMoney(FormatMoney(secondary));
    if (primaryDelta != 0) {
        // The last argument selects the balance: false for the primary, true for the secondary. A
        // notice that changes both shows two pop-ups.
        view->ShowMoneyChange(FormatMoneyChange(primaryDelta), primaryDelta > 0, false);
    }
    if (secondaryDelta != 0) {
        view->ShowMoneyChange(FormatMoneyChange(secondaryDelta), secondaryDelta > 0, true);
    }
}

void StoreHudFeed::PresentGrowth() {
    auto* view = _hud.Get();
    if (view == nullptr || _progression == nullptr) {
        return;
    }
    const std::int32_t level = _progression->StoreLevel();
    const std::int64_t experience = _progression->LevelExperience();
    const std::int64_t required = _progression->LevelExperienceRequired();
    // With nothing required the bar is full and the text is the bare experience, which also avoids
    // dividing by zero. Otherwise 40 of 100 gives 0.4 and "40/100"; experience above the
    // requirement is not clamped here.
    const float progress =
        required > 0 ? static_cast<float>(static_cast<double>(experience) / static_cast<double>(required)) : 1.0f;
    const std::string experienceText =
        required > 0 ? std::to_string(experience) + "/" + std::to_string(required) : std::to_string(experience);
    view->SetGrowth(std::to_string(level), experienceText, progress);
    ++_growthPresentations;
}

}  // namespace Quorvane::Pellowick::Features::Store::Client
