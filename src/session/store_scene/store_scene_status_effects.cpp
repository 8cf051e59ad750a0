/*
 * Feeds the status display from a per-tick input: two countdowns and the day's event. Tick opens
 * the display when there is something to show and sends a part again only when its remembered
 * value differs, so an unchanged tick sends nothing. SetEventIcons and Unbind work on the same
 * remembered values, clearing them so that the next tick sends the parts anew.
 */
#include "session/store_scene/store_scene_status_effects.hpp"

#include <cstdio>

#include "features/store_day/hud/ui/store_status_hud_view.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Features::Store::Client::UI::StoreStatusHudView;

// Rounds up so that a running effect does not read zero: 1 ms and 1000 ms give 1, 1001 ms gives 2,
// and 0 or less gives 0.
std::int64_t WholeSecondsUp(std::int64_t milliseconds) {
    return milliseconds <= 0 ? 0 : (milliseconds + 999) / 1000;
}

}  // namespace

StoreStatusEffects::StoreStatusEffects(Ui::InGameUiRoot& root) : _root(&root) {}

StoreStatusEffects::~StoreStatusEffects() = default;

// Minutes are not split into hours, so 3725 seconds reads 62:05.
std::string StoreStatusEffects::Clock(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

void StoreStatusEffects::Tick(const StoreStatusEffectsInput& input) {
    auto* root = _root.Get();
    if (root == nullptr) {
        return;
    }
    // While the client is not ready everything counts as absent, which clears an open display
    // instead of freezing its last values.
    const std::int64_t rescue = input.ClientReady ? WholeSecondsUp(input.RescueMilliseconds) : 0;
    const std::int64_t experience = input.ClientReady ? WholeSecondsUp(input.ExperienceMilliseconds) : 0;
    const StoreStatusEvent* event = input.ClientReady && input.Event ? &*input.Event : nullptr;

    StoreStatusHudView* view = nullptr;
    root->TryGet(view);
    if (view == nullptr || !view->IsOpen()) {
        // These conditions only hold back opening. A display that is already open goes on below,
        // so an effect that has ended is switched off in it.
        if (root->HasExclusiveVisibility() || (rescue <= 0 && experience <= 0 && event == nullptr)) {
            return;
        }
        view = &root->Show<StoreStatusHudView>();
        if (!_eventIcons.empty()) {
            view->SetEventIcons(_eventIcons);
        }
        // A new display shows everything once.
        _lastSeconds = -1;
        _lastExperienceSeconds = -1;
        _seasonalKey.reset();
    }
    if (rescue != _lastSeconds) {
        _lastSeconds = rescue;
        view->SetEffect(RescueEffectId, rescue > 0, Clock(rescue),
                        "全店乞讨收入 ×" + input.RescueMultiplier +
                            "\n仅在正常营业时消耗时间。\n效果共享，所有店员均可受益。");
    }
    if (experience != _lastExperienceSeconds) {
        _lastExperienceSeconds = experience;
        // The percentage includes the base 100, so 150 is shown as +50%.
        view->SetEffect(ExperienceEffectId, experience > 0, Clock(experience),
                        "成交经验 +" + std::to_string(input.ExperiencePercent - 100) +
                            "%\n仅营业与清客时消耗时间。\n全店共享。");
    }
    // Joins id, day and preparation flag, for example id|3|1, so a new day or phase redraws the
    // same event. Without an event the key is empty.
    const std::string key = event == nullptr ? std::string()
                                             : event->Id + "|" + std::to_string(input.DayNumber) + "|" +
                                                   (input.Preparation ? "1" : "0");
    if (_seasonalKey != key) {
        _seasonalKey = key;
        const std::string name = event == nullptr || event->Name.empty() ? "特殊事件" : event->Name;
        const std::string description = (event == nullptr ? std::string() : event->Description) + "\n持续至本日结算。";
        view->SetEvent(name, event != nullptr, input.Preparation ? "今日" : "本日", description,
                       event == nullptr ? std::string() : event->Id);
    }
}

void StoreStatusEffects::SetEventIcons(std::vector<Features::Store::Client::UI::StoreStatusEventIcon> icons) {
    _eventIcons = std::move(icons);
    _seasonalKey.reset();  // the open display's badge takes its icon at the next tick
    StoreStatusHudView* view = nullptr;
    if (auto* root = _root.Get(); root != nullptr && root->TryGet(view) && view != nullptr) {
        view->SetEventIcons(_eventIcons);
    }
}

// The root reference is kept, so a later Tick can open the display again from a fresh state.
void StoreStatusEffects::Unbind() {
    if (auto* root = _root.Get()) {
        root->Close<StoreStatusHudView>();
    }
    _lastSeconds = -1;
    _lastExperienceSeconds = -1;
    _seasonalKey.reset();
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
