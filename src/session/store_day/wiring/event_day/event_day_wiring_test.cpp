// Special event days in the running store: the market quotes of the forecast and the running event, tomorrow's
// line on the day summary, the forecast and opening plans added to the day's own commits, and, in a room, an event
// started by the host's player giving tips that reach the ledger, event prices on the market, and the seasonal
// look and music on host and guest that leaving the scene takes back.

#include "session/store_day/wiring/event_day/event_day_wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "features/social/gm/gm_build_options.hpp"
#include "features/store_day/lighting/store_day_seasonal_decor.hpp"
#include "features/store_day/shared/store_day_wire_contract.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Events = Features::SpecialEvents::Shared;
using Events::SpecialEventPhase;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::StoreDay::Shared::StoreDaySnapshotDto;
using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;

// A rule with a single business effect over one product; purchasePercent is a share of the usual
// purchase quote, so 110 makes buying dearer and 70 cheaper. DisplayName and Description stay
// empty until a test fills them in.
Events::SpecialEventRuleData PriceRule(std::int32_t purchasePercent) {
    Events::SpecialEventRuleData rule;
    rule.EventId = "special.test-prices";
    rule.Enabled = true;
    rule.Weight = 1;
    Events::SpecialEventBusinessData business;
    business.PurchasePercent = purchasePercent;
    business.ProductCount = 1;
    rule.Effects.push_back({"test.prices", std::string(Events::SpecialEventWire::BusinessKind), std::nullopt, business});
    return rule;
}

// Reads the event state back out of a record the wiring produced. Both checks are EXPECT, so after
// a mismatch the caller still gets a state, possibly a default one. A missing payload is read as
// empty text instead of being dereferenced.
Events::SpecialEventState StateOf(const Networking::Protocol::DomainEventRecord& event) {
    Events::SpecialEventState state;
    EXPECT_EQ(event.TypeId, Events::SpecialEventWire::Event);
    EXPECT_TRUE(Networking::Protocol::Mapping::RecordJson::TryReadObject(event.Payload.value_or(""), state));
    return state;
}

// Sets just the two snapshot fields these tests vary; the rest keep their defaults.
StoreDaySnapshotDto Day(std::int32_t number, StoreDayPhase phase) {
    StoreDaySnapshotDto day;
    day.DayNumber = number;
    day.Phase = phase;
    return day;
}

// The base quote of 1001 is picked so that rounding shows: 1001 at 110 % is 1101.1 and the
// expected quote is 1102, so a fraction of a cent goes up. A base of 1000 would give 1100 either
// way and prove nothing.
TEST(SpecialEventsWiringTest, QuotesFollowTheForecastWhilePreparingAndTheRunningEventOnItsDay) {
    // Day 4 is forecast to list cola at 110 %; the same event runs once day 4 opens.
    Events::SpecialEventState forecast;
    // Only the forecast is filled in here, so this state has no run, no running rules and no
    // running products.
    forecast.Forecast = Events::SpecialEventForecast{4, PriceRule(110), {"product.cola"}};
    // The copy keeps the day 4 forecast beside the running event. The open-day case must therefore
    // get its price from Rules and Products, since the same forecast alone gives no price on an
    // open day.
    Events::SpecialEventState running = forecast;
    running.Phase = SpecialEventPhase::Active;
    running.RunId = "special-1";
    running.EventId = "special.test-prices";
    running.Day = 4;
    running.Rules = PriceRule(110);
    running.Products = {"product.cola"};
    running.TipDay = 4;

    struct Case {
        const char* Name;
        // Held by reference, so both states have to outlive the table; the day is built in place
        // for each row.
        const Events::SpecialEventState& State;
        StoreDaySnapshotDto Day;
        const char* Product;
        std::int64_t Quote;
    };
    // Each row changes one thing against a priced one: the product, the day number or the phase.
    // The last row keeps the day 4 run in the state while day 5 is prepared, which shows that a
    // past run does not leak into the next day's prices.
    const Case cases[] = {
        {"forecast while preparing day 4", forecast, Day(4, StoreDayPhase::Preparation), "product.cola", 1102},
        {"unlisted product", forecast, Day(4, StoreDayPhase::Preparation), "product.water", 1001},
        {"forecast not for the day being prepared", forecast, Day(3, StoreDayPhase::Preparation), "product.cola", 1001},
        {"running event on day 4", running, Day(4, StoreDayPhase::Open), "product.cola", 1102},
        {"forecast day 4 is no price once the day is open", forecast, Day(4, StoreDayPhase::Open), "product.cola",
         1001},
        {"day 5 without an event", running, Day(5, StoreDayPhase::Preparation), "product.cola", 1001},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpecialEventsWiring::SpecialMarketQuote(c.State, c.Day, c.Product, 1001), c.Quote) << c.Name;
    }

    // The day whose forecast is worth showing: the next one after a completed day, the day itself
    // while it is prepared, and 0 for none while customers are served or the store closes. A day
    // number of 0 in preparation counts as day 1.
    EXPECT_EQ(SpecialEventsWiring::ForecastDay(Day(3, StoreDayPhase::Completed)), 4);
    EXPECT_EQ(SpecialEventsWiring::ForecastDay(Day(0, StoreDayPhase::Preparation)), 1);
    EXPECT_EQ(SpecialEventsWiring::ForecastDay(Day(4, StoreDayPhase::Preparation)), 4);
    EXPECT_EQ(SpecialEventsWiring::ForecastDay(Day(4, StoreDayPhase::Open)), 0);
    EXPECT_EQ(SpecialEventsWiring::ForecastDay(Day(4, StoreDayPhase::Closing)), 0);
    // Adding one to the largest 32-bit day number would overflow, so the answer has to be 0 here
    // and not a wrapped negative day.
    EXPECT_EQ(SpecialEventsWiring::ForecastDay(Day(2147483647, StoreDayPhase::Completed)), 0) << "no day after the last";
}

// Covers the three things a forecast can say: not known yet, known with no event, and known with
// an event. Only the last has a description and products to list.
TEST(SpecialEventsWiringTest, TomorrowsLineNamesTheEventAndItsProducts) {
    auto inventory = std::make_shared<Session::Inventory::InventoryRuntimeSession>(Testing::PackagedWorld());
    StoreDayRuntimeSession session(Testing::CustomerBalance(), Testing::Products(), inventory, Testing::StoreBalance());
    const auto& wiring = session.SpecialEvents();
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> cola;
    // ASSERT and not EXPECT, because cola is dereferenced in the expected text below.
    ASSERT_TRUE(session.Products()->TryGet("product.cola", cola));

    EXPECT_EQ(wiring.SpecialForecastText(std::nullopt), "明日预告待同步");
    EXPECT_EQ(wiring.SpecialForecastText(Events::SpecialEventForecast{2, std::nullopt, {}}), "明日 · 正常营业");
    auto rule = PriceRule(70);
    rule.DisplayName = "供应商促销";
    rule.Description = "几种商品今天进货更便宜。";
    // The catalogue has no product.gone, so its id is written where a name would be. Products
    // share one line, joined by "、".
    EXPECT_EQ(wiring.SpecialForecastText(Events::SpecialEventForecast{2, rule, {"product.cola", "product.gone"}}),
              "明日 · 供应商促销\n几种商品今天进货更便宜。\n" + cola->DisplayName() + "、product.gone");
    rule.DisplayName.clear();
    // With no products the text ends after the description, without a trailing line break.
    EXPECT_EQ(wiring.SpecialForecastText(Events::SpecialEventForecast{2, rule, {}}),
              "明日 · special.test-prices\n几种商品今天进货更便宜。")
        << "the event id stands in for a missing name";

    // Written over one kept line, each text is whole: nothing of a longer one before it stays behind.
    std::string line;
    // The order matters: the longest text comes first, so each of the two shorter ones after it
    // would show leftovers if the line were not replaced whole. The last entry then checks that
    // the line can grow again.
    const std::vector<std::optional<Events::SpecialEventForecast>> forecasts{
        Events::SpecialEventForecast{2, rule, {"product.cola", "product.gone"}}, std::nullopt,
        Events::SpecialEventForecast{2, std::nullopt, {}}, Events::SpecialEventForecast{2, rule, {}}};
    for (const auto& forecast : forecasts) {
        wiring.WriteSpecialForecastText(forecast, line);
        EXPECT_EQ(line, wiring.SpecialForecastText(forecast));
    }
}

// ---- in a room ----------------------------------------------------------------------------------------------------

// A device's audio: what the music overrides were asked.
class RecordingAudio final : public Audio::IAudioPlayback, public Audio::IMusicOverrideControl {
public:
    // Plain playback is accepted but not recorded; the tests look at the music overrides alone.
    bool PlayLocal(const Audio::AudioPlaybackRequest&) override { return true; }
    bool PlaySfx2D(const std::shared_ptr<Engine::AudioClip>&, float) override { return true; }
    // The call is kept as one string. std::to_string prints a float with six decimals, which is
    // why a fade of 1.5 appears as "1.500000" in the expectations.
    bool SetMusicOverride(std::string_view owner, std::string_view soundId, float fade) override {
        Calls.push_back("set " + std::string(owner) + " " + std::string(soundId) + " " + std::to_string(fade));
        return true;
    }
    void ClearMusicOverride(std::string_view owner, float fade) override {
        Calls.push_back("clear " + std::string(owner) + " " + std::to_string(fade));
    }
    // In call order, so a test can tell a set from the clear that follows it.
    std::vector<std::string> Calls;
};

// What a device shows of the event: the UI root with its audio and the street's seasonal decor under the lighting.
struct EventStage {
    // The decor is added before the lighting because the lighting's settings refer to it. The UI
    // root is handed the address of Audio, so the stage must not move or be destroyed while the
    // scene is in use.
    void Add(Engine::Scene scene) {
        auto& canvas = scene.CreateObject("[UI]");
        Ui::UiSceneBuilders::BuildRoot(canvas).BindAudio(&Audio);
        auto& street = scene.CreateObject("[Lighting]");
        Decor = &street.AddComponent<Features::StoreDay::Client::StoreDaySeasonalDecor>();
        street.AddComponent<Features::StoreDay::Client::StoreDayLighting>().Settings().SeasonalDecor =
            Engine::ObjectRef(Decor);
    }
    RecordingAudio Audio;
    // Owned by the scene object it was added to, and null until Add has run.
    Features::StoreDay::Client::StoreDaySeasonalDecor* Decor = nullptr;
};

// A host and one guest in the same room, each with its own stage, so what one device shows can be
// checked apart from the other.
struct EventRoom {
    // The host's stage goes in through the room options, while the guest's scene is bound by hand
    // after it has joined.
    EventRoom() : Room(Options(HostStage)), Host(Room.AddHost()), Guest(Room.AddGuest("guest1")) {
        Room.StartHost();
        Room.Join(Guest);
        Room.BindScene(Guest, [this](Engine::Scene scene) { GuestStage.Add(scene); });
    }
    // Runs before any member is destroyed, so the guest lets go of its scene while its stage and
    // the room still exist. A test may already have unbound the guest, in which case this is a
    // second call.
    ~EventRoom() { Guest.Store->UnbindScene(); }
    // Static because it is called from the initializer list, before Room exists. The callback
    // keeps a reference to the stage, not a copy.
    static Testing::StoreRoomOptions Options(EventStage& stage) {
        Testing::StoreRoomOptions options;
        options.ExtendScene = [&stage](Engine::Scene scene) { stage.Add(scene); };
        return options;
    }
    // One presented frame on both devices (the bench steps no rendered frames).
    void Present() {
        Host.Store->SpecialEvents().PresentSpecialEvents(Testing::StoreRoom::FrameSeconds);
        Guest.Store->SpecialEvents().PresentSpecialEvents(Testing::StoreRoom::FrameSeconds);
    }
    // The host's player starts `eventId` by hand (command 1800), retried while other plans are being committed.
    bool Start(const std::string& eventId) {
        // Written once outside the loop, so every retry carries the same request id.
        const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
            Events::StartSpecialEventRequest{Testing::StoreRoom::NewRequestId(), eventId});
        // The guest's replica is what is polled, so true means the event has travelled from the
        // host to the other device and not merely been accepted. The result of each submission is
        // ignored, since the next look at the replica decides.
        return Room.StepUntil([&] {
            const auto state = Guest.Store->SpecialEvents().Replica()->Capture();
            if (state.Phase == SpecialEventPhase::Active && state.EventId == eventId) {
                return true;
            }
            (void)Host.Composition->Client()->TrySubmitIntent(
                Pellowick::Client::Entry::ClientIntent{Events::SpecialEventWire::Start, 1, payload});
            return false;
        });
    }
    // Queues a host plan and waits until every device applied it.
    void Commit(const std::string& cause, Plan plan) {
        Host.Server().Commands().EnqueueSystemPlan(cause, std::move(plan));
        // An ASSERT inside a helper ends only the helper. The calling test carries on, and its
        // later expectations then fail as well.
        ASSERT_TRUE(Room.StepUntil([&] { return Room.Settled(); }));
    }

    // The stages are declared before Room on purpose: members are built in this order and
    // destroyed in reverse, so both stages are ready when the room options capture one and are
    // still there when the room goes down. Host and Guest refer to devices of Room and must follow
    // it.
    EventStage HostStage;
    EventStage GuestStage;
    Testing::StoreRoom Room;
    Testing::StoreDevice& Host;
    Testing::StoreDevice& Guest;
};

// One run checks the whole path on both devices: a tip is worked out, planned, committed and
// counted, then the look and music are applied once and taken back on unbinding.
TEST(SpecialEventsWiringTest, AnEventsTipsPricesLookAndMusicAndLeavingTheSceneTakesThemBack) {
    if (!Features::Social::Gm::BuildAllowsDevelopmentActions()) {
        GTEST_SKIP() << "events are started by hand only in builds with development actions";
    }
    EventRoom room;
    room.Room.PriceAndOpen(room.Host);
    auto& services = room.Host.Store->Services();
    EXPECT_EQ(services.TipFor(999), 0) << "no tips without an event";

    ASSERT_TRUE(room.Start("special.halloween"));
    // 5 % of 999 is 49.95, so unlike market quotes, which round up, a tip drops its fraction.
    EXPECT_EQ(services.TipFor(999), 49) << "999 at 5 % rounds down";
    EXPECT_EQ(services.TipFor(0), 0);
    const auto tip = services.TipPlan("checkout.initial", 49);
    ASSERT_TRUE(tip && tip->Accepted());
    // Stops the test before Events()[1] is read from a shorter plan. The first event books the tip
    // and the second is the pop-up.
    ASSERT_EQ(tip->Events().size(), 2u);
    EXPECT_EQ(tip->Events()[1].TypeId, Events::SpecialEventWire::TipFeedback);
    room.Commit("test-tip-1", *tip);
    // A counter id the pop-up record cannot carry books the tip without a pop-up instead of failing the sale.
    const auto plain = services.TipPlan(std::string(200, 'c'), 5);
    ASSERT_TRUE(plain && plain->Accepted());
    EXPECT_EQ(plain->Events().size(), 1u);
    room.Commit("test-tip-2", *plain);
    // The two committed tips add up, 49 + 5 = 54, although only the first had a pop-up. Day 2
    // stays at 0, so tips are counted by day.
    EXPECT_EQ(services.TipsOfDay(1), 54);
    EXPECT_EQ(services.TipsOfDay(2), 0);
    // The same total as the host's, read from what was replicated to the guest.
    EXPECT_EQ(room.Guest.Store->SpecialEvents().Replica()->Capture().TipCents, 54);

    room.Present();
    // The run id and the effect id joined by a slash. The decor and the music override share this
    // key, so a later clear names exactly the owner that did the set.
    const std::string key = "special-1/halloween.atmosphere";
    for (auto* stage : {&room.HostStage, &room.GuestStage}) {
        EXPECT_EQ(stage->Decor->RunId(), key);
        EXPECT_EQ(stage->Audio.Calls, (std::vector<std::string>{"set " + key + " music.halloween 1.500000"}));
    }
    room.Present();
    EXPECT_EQ(room.GuestStage.Audio.Calls.size(), 1u) << "the override is asked once, not every frame";

    // Both devices let go while the event is still active, so what follows tests the unbinding and
    // not the end of the event.
    room.Guest.Store->UnbindScene();
    room.Host.Store->UnbindScene();
    for (auto* stage : {&room.HostStage, &room.GuestStage}) {
        EXPECT_EQ(stage->Decor->RunId(), "") << "the street's ordinary look";
        // Checked before Calls[1] is read: one set and one clear, with nothing asked in between.
        ASSERT_EQ(stage->Audio.Calls.size(), 2u);
        EXPECT_EQ(stage->Audio.Calls[1], "clear " + key + " 1.500000") << "the ordinary music";
    }
}

TEST(SpecialEventsWiringTest, APriceEventQuotesItsProductsOnTheMarket) {
    if (!Features::Social::Gm::BuildAllowsDevelopmentActions()) {
        GTEST_SKIP() << "events are started by hand only in builds with development actions";
    }
    EventRoom room;
    room.Room.PriceAndOpen(room.Host);
    ASSERT_TRUE(room.Start("special.price-surge"));
    // The products are read from the authority's state instead of being named here, so the test
    // does not depend on which three were drawn.
    const auto state = room.Host.Store->SpecialEvents().Authority()->Capture();
    ASSERT_EQ(state.Products.size(), 3u);
    auto* orders = room.Host.Store->OrdersAuthority();
    for (const auto& product : room.Host.Store->Products()->Products()) {
        const bool listed =
            std::find(state.Products.begin(), state.Products.end(), product->ProductId()) != state.Products.end();
        // 1001 at 130 % is 1301.3, rounded up to 1302. The loop covers the whole catalogue, so a
        // price reaching an unlisted product would fail too.
        EXPECT_EQ(orders->MarketQuote(product->ProductId(), 1001), listed ? 1302 : 1001) << product->ProductId();
    }
}

// Runs on crafted day records instead of a played day, so the phase and the order of events in a
// plan can be set freely.
TEST(SpecialEventsWiringTest, ACompletedDayGainsTomorrowsForecastAndAnOpenedDayItsEventFirstMatchOnly) {
    Testing::StoreRoomOptions options;
    // Only the host's authority is used, so no scene is needed.
    options.BindScene = false;
    Testing::StoreRoom room(options);
    auto& host = room.AddHost();
    room.StartHost();
    auto& wiring = host.Store->SpecialEvents();
    // Opened and closed records are both written from the same dto shape; the type id, phase and
    // day number tell them apart.
    const auto dayEvent = [](std::uint16_t type, StoreDayPhase phase, std::int32_t number) {
        Features::StoreDay::Shared::StoreDayClosedCommitDto dto{"request-1", "host", Day(number, phase)};
        return Networking::Protocol::DomainEventRecord{type, 1, Networking::Protocol::Mapping::RecordJson::Write(dto)};
    };
    using Contract = Features::StoreDay::Shared::StoreDayWireContract;
    const auto closed = dayEvent(Contract::StoreDayClosedEventTypeId, StoreDayPhase::Completed, 1);
    const auto opened = dayEvent(Contract::StoreDayOpenedEventTypeId, StoreDayPhase::Open, 2);

    // The plan holds a close of day 1 and an opening of day 2, yet gains one event and not two: 2
    // + 1 = 3. The close comes first in the list and wins.
    const auto both = wiring.AugmentPlan(Plan::Accept([] {}, {closed, opened}));
    ASSERT_EQ(both.Events().size(), 3u);
    const auto forecast = StateOf(both.Events()[2]);
    ASSERT_TRUE(forecast.Forecast);
    EXPECT_EQ(forecast.Forecast->Day, 2) << "tomorrow's forecast, and not also the opening";
    // A TipDay of 0 shows that the opening of day 2 left no trace in the added state.
    EXPECT_EQ(forecast.TipDay, 0);

    // With the opening alone, the added event carries the opened day in TipDay.
    const auto open = wiring.AugmentPlan(Plan::Accept([] {}, {opened}));
    ASSERT_EQ(open.Events().size(), 2u);
    EXPECT_EQ(StateOf(open.Events()[1]).TipDay, 2);
    // The type id says closed but the phase is still Closing, so the phase has to be looked at as
    // well and the plan keeps its single event.
    const auto unfinished = dayEvent(Contract::StoreDayClosedEventTypeId, StoreDayPhase::Closing, 1);
    EXPECT_EQ(wiring.AugmentPlan(Plan::Accept([] {}, {unfinished})).Events().size(), 1u)
        << "a day still closing is not forecast past";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
