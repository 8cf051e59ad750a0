#pragma once

// The timed store effects and the day's special event on the status HUD, once
// per rendered frame: the shared rescue time, the shared experience time and
// the event shown for the day. The display opens only when there is something
// to show and no exclusive view is up; a badge is rewritten only when its shown
// second (or the event's key) changes. The room's sources give the figures; a
// device without them passes zeros and no event, and nothing opens.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "features/store_day/hud/ui/store_status_hud_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreStatusEvent {
    std::string Id;
    std::string Name;  // "特殊事件" when empty
    std::string Description;
};

struct StoreStatusEffectsInput {
    bool ClientReady = false;
    std::int64_t RescueMilliseconds = 0;
    std::string RescueMultiplier = "1";
    std::int64_t ExperienceMilliseconds = 0;
    std::int32_t ExperiencePercent = 100;
    // The event the day shows: the forecast one in preparation, the running one otherwise.
    std::optional<StoreStatusEvent> Event;
    std::int32_t DayNumber = 0;
    bool Preparation = false;
};

class StoreStatusEffects {
public:
    static constexpr const char* RescueEffectId = "begging.rescue";
    static constexpr const char* ExperienceEffectId = "welfare.experience";

    // The root's catalog holds the StoreStatusHudView; the root must outlive this.
    explicit StoreStatusEffects(Ui::InGameUiRoot& root);
    StoreStatusEffects(const StoreStatusEffects&) = delete;
    StoreStatusEffects& operator=(const StoreStatusEffects&) = delete;
    ~StoreStatusEffects();

    void Tick(const StoreStatusEffectsInput& input);
    // The icons the day's event badge takes by event id, given to the display whenever it opens.
    void SetEventIcons(std::vector<Features::Store::Client::UI::StoreStatusEventIcon> icons);
    // Closes the display and forgets what it showed.
    void Unbind();

    // "MM:SS" of whole seconds.
    static std::string Clock(std::int64_t seconds);

private:
    Engine::ObjectRef<Ui::InGameUiRoot> _root;
    std::int64_t _lastSeconds = -1;
    std::int64_t _lastExperienceSeconds = -1;
    std::optional<std::string> _seasonalKey;
    std::vector<Features::Store::Client::UI::StoreStatusEventIcon> _eventIcons;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
