#pragma once

// Special event days in the running store. On the host the special event authority (snapshot 1803, save 240)
// forecasts the next day when a day completes and opens the forecast event in the transaction that opens its day
// (both by the plan augmenter), ends it after the day on its tick, and hands the day's effects on: checkout tips
// (StoreDayServices' CheckoutTipCents, PlanCheckoutTip and DayTipCents), the market quotes of listed products, the
// customers' traffic bonus, thief waves and the event key. Commands 1800 and 1801 (start and stop by hand, the
// host's player only) exist only in builds with development actions. Every device registers the replica and,
// every rendered frame while a scene is bound, presents the event: tips over the counter seen within 12 m, the
// seasonal look of customers and street, the event music (under the run's key) and a purchase quote refresh when
// the event or the day moves on; leaving the scene puts back the ordinary music and looks. Content the tables or a
// save bring never faults the host: a plan that cannot be made is left out and logged once. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "features/events/client/event_day_replica.hpp"
#include "features/events/server/event_day_authority.hpp"
#include "features/store_day/lighting/store_day_lighting.hpp"
#include "features/store_day/shared/store_day_records.hpp"
#include "presentation/audio/audio_services.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/spine/presentation_frames.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class SpecialEventsWiring final : public IStoreDayFeatureWiring {
public:
    using State = Features::SpecialEvents::Shared::SpecialEventState;
    using Forecast = Features::SpecialEvents::Shared::SpecialEventForecast;
    using Rule = Features::SpecialEvents::Shared::SpecialEventRuleData;
    using Business = Features::SpecialEvents::Shared::SpecialEventBusinessData;
    using Atmosphere = Features::SpecialEvents::Shared::SpecialEventAtmosphereData;

    static constexpr std::string_view MusicCue = "music.halloween";
    static constexpr float MusicFadeSeconds = 1.5f;
    static constexpr float TipViewMeters = 12.0f;
    // The ordinary look: customers in costume from 14:00 (none without an event), street night from 18:00.
    static constexpr std::int32_t OrdinaryCustomerHour = 14;
    static constexpr std::int32_t OrdinaryStreetHour = 18;
    static constexpr std::string_view NoForecastText = "明日预告待同步";
    static constexpr std::string_view OrdinaryDayText = "明日 · 正常营业";

    explicit SpecialEventsWiring(StoreDayContext& session);
    ~SpecialEventsWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::SpecialEvents; }
    // Host: the authority over the balance's rules and schedule, its hooks into orders, customers and checkout,
    // its tick on every simulation step.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // "Invalid event save." for a section that is not an event save, else the authority's own refusals.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    // A completed day gains tomorrow's forecast, an opened day its forecast event (the first match only).
    // Nothing for a plan that neither opens nor closes a day; else AugmentPlan's answer.
    std::optional<Plan> Augment(const Plan& plan, PlanEventDigest& events) override;
    Plan AugmentPlan(const Plan& plan) override;
    bool AugmentsPlans() const noexcept override { return true; }
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    // The scene's last UI root (its audio's music overrides), day lighting, camera and player root; presented on
    // the player root's tick, else the engine's presentation frame.
    void BindScene(StoreDaySceneContext& scene) override;
    // Drops the pending tips and puts back the ordinary look of customers and street and the ordinary music.
    void UnbindScene() override;
    void Dispose() override;

    // Host: the running event's rule on `day` (while active), else the forecast's for a day not yet opened.
    std::optional<Rule> AuthoritySpecialRule(std::int32_t day) const;
    // Host: the running event's business effect while it is active.
    std::optional<Business> ActiveSpecialBusiness() const;
    // Host: the tip on a checkout's net cents (rounded down; 0 below 1 cent or without an active tip effect).
    std::int64_t SpecialCheckoutTip(std::int64_t netCents) const;
    // Host: the tip's ledger plan, with the counter's pop-up when the station id is a valid one; none on failure.
    std::optional<Plan> PlanCheckoutTip(std::string_view stationId, std::int64_t tipCents);
    // Host: the tips of `day` (0 for another day).
    std::int64_t DayTipCents(std::int32_t day) const;
    // The day to forecast now: tomorrow once a day completed, today while preparing (at least 1), else none (0).
    static std::int32_t ForecastDay(const Features::StoreDay::Shared::StoreDaySnapshotDto& day);

    // What a product of `amount` cents costs on the market: the forecast's prices while preparing its day, the
    // running event's on its day, else `amount`.
    static std::int64_t SpecialMarketQuote(const State& state, const Features::StoreDay::Shared::StoreDaySnapshotDto& day,
                                           std::string_view productId, std::int64_t amount);
    // Every device: SpecialMarketQuote over the replicated event and store day, which is what the host's orders
    // charge once the replicas caught up (the orders page shows it).
    std::int64_t ClientMarketQuote(std::string_view productId, std::int64_t amount) const;
    // Tomorrow on the day summary: "明日预告待同步", "明日 · 正常营业" or "明日 · <name>\n<description>[\n<products>]".
    std::string SpecialForecastText(const std::optional<Forecast>& forecast) const;
    // The same text written over `text`, whose storage it keeps (the summary's line, written every frame).
    void WriteSpecialForecastText(const std::optional<Forecast>& forecast, std::string& text) const;

    // One rendered frame of the event on this device.
    void PresentSpecialEvents(double frameSeconds);
    // "<run id>/<effect id>" of the atmosphere being shown; empty for the ordinary look.
    const std::string& LookKey() const noexcept { return _lookKey; }
    // The day summary's forecast line and event id, as of the last presented frame.
    const std::string& ForecastLine() const noexcept { return _forecastLine; }
    const std::string& ForecastEventId() const noexcept { return _forecastEventId; }
    // Called when the purchase quotes change (the orders page recomputes its quote); unset: nothing to refresh.
    std::function<void()> RefreshPurchaseQuote;

    Features::SpecialEvents::Server::SpecialEventAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::SpecialEvents::Client::SpecialEventReplica>& Replica() const noexcept {
        return _replica;
    }

private:
    class World;

    void PresentTips(bool ready);
    static std::string LookOf(const std::string& key, const std::optional<Atmosphere>& atmosphere);
    static std::string OrdinaryLook() { return LookOf(std::string(), std::nullopt); }
    void PresentLooks(const std::string& key, const std::optional<Atmosphere>& atmosphere);
    void PresentMusic(const std::string& key);
    void ClearMusic();
    Plan Combine(const Plan& plan, std::string_view what, const std::function<Plan()>& addition);
    void Warn(std::string_view what, std::string_view message);

    StoreDayContext& _session;
    std::shared_ptr<Features::SpecialEvents::Client::SpecialEventReplica> _replica;
    // Kept until the wiring is destroyed: the server's registrations refer to it.
    std::unique_ptr<Features::SpecialEvents::Server::SpecialEventAuthority> _authority;
    Foundation::Subscription _tick;
    bool _warned = false;

    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    Engine::ObjectRef<Features::StoreDay::Client::StoreDayLighting> _lighting;
    Engine::Scene _scene;
    bool _bound = false;
    PresentationFrames _presentation;

    std::string _lookKey;
    std::string _appliedLook = OrdinaryLook();  // the key and hours last given to customers and street
    Audio::IMusicOverrideControl* _music = nullptr;
    std::string _musicOwner;
    std::string _lastQuoteKey;
    std::string _forecastLine;
    std::string _forecastEventId;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
