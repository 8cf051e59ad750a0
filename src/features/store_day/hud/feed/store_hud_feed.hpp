#pragma once

// Feeds the store HUD: formats the money ("¥" and two decimals with group
// separators), the day ("第 N 天"), the status word and the time, the level
// and experience, and shows a pop-up for each change of a balance. Each change
// notice of a source updates the HUD once; nothing is polled.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "core/foundation/event.hpp"
#include "features/store_day/shared/store_day_records.hpp"
#include "features/store_day/hud/door/store_day_client_surface.hpp"
#include "features/store_day/hud/feed/store_hud_sources.hpp"
#include "features/store_day/hud/ui/store_hud_view.hpp"

namespace Quorvane::Pellowick::Features::Store::Client {

// "¥" + the amount in the invariant "N2" form ("¥1,234.56", "¥-2.50").
std::string FormatMoney(std::int64_t cents);
// "+¥1.00" or "-¥1.00"; empty for 0.
std::string FormatMoneyChange(std::int64_t deltaCents);
// "第 N 天" with N at least 1.
std::string FormatDay(std::int32_t dayNumber);
// Minutes since midnight as "HH:MM" (wrapping at 24 hours).
std::string FormatClock(std::int32_t minutesOfDay);
// "准备营业", "营业中", "暂停接客", "收尾中", "今日完成"; empty for an unknown phase.
std::string_view StoreStatusText(StoreDay::Shared::StoreDayPhase phase, bool admissionsPaused);

class StoreHudFeed final {
public:
    // The clock of the customer day: minutes since midnight for a store-day state, or none.
    using ClockMinutes = std::function<std::optional<std::int32_t>(const StoreDay::Shared::StoreDaySnapshotDto&)>;

    // Raises ArgumentNullError naming "hud", "money" or "storeDay"; the progression is optional.
    // Presents everything once.
    StoreHudFeed(UI::StoreHudView* hud, std::shared_ptr<IStoreHudMoneySource> money,
                 std::shared_ptr<StoreDay::Client::IStoreDayClientSurface> storeDay,
                 std::shared_ptr<IStoreProgressionSource> progression = nullptr, ClockMinutes clock = {});
    StoreHudFeed(const StoreHudFeed&) = delete;
    StoreHudFeed& operator=(const StoreHudFeed&) = delete;
    ~StoreHudFeed() { Dispose(); }

    // How many times each part was presented.
    std::int32_t StatePresentations() const noexcept { return _statePresentations; }
    std::int32_t GrowthPresentations() const noexcept { return _growthPresentations; }

    // Presents money, day, time and status again: for a caller whose clock moves between notices.
    void PresentState();
    // Stops listening; once.
    void Dispose();

private:
    void PresentBalances();
    void PresentGrowth();

    Engine::ObjectRef<UI::StoreHudView> _hud;
    std::shared_ptr<IStoreHudMoneySource> _money;
    std::shared_ptr<StoreDay::Client::IStoreDayClientSurface> _storeDay;
    std::shared_ptr<IStoreProgressionSource> _progression;
    ClockMinutes _clock;
    std::int64_t _primary = 0;
    std::int64_t _secondary = 0;
    std::int32_t _statePresentations = 0;
    std::int32_t _growthPresentations = 0;
    Foundation::Subscription _balances;
    Foundation::Subscription _snapshot;
    Foundation::Subscription _opened;
    Foundation::Subscription _closed;
    Foundation::Subscription _growth;
};

}  // namespace Quorvane::Pellowick::Features::Store::Client
