// The window's HUD and tips over a host device on the in-process bench: every status line named on its backing
// panel and the lines without a source in this room (coupons, growth) hidden; with sources given (fakes of what
// the later wirings compose) each optional line shows what its source says, the guidance line follows its source,
// the timed effects open, the hand shows flyers and the day lighting follows the clock; a command the host refuses,
// and any failed action the window's parts report, shown on screen, one copy while it is up. The business tree's
// boost badge names the boost over its time; the car order's panel covers none of the HUD's controls at any window
// size; the tips on screen when the day summary opens give way to it.

#include "hud/game_hud.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/curbside/scene/curbside_hud_view.hpp"
#include "features/curbside/shared/curbside_wire.hpp"
#include "features/inventory/ui/hud/held_product_hud_view.hpp"
#include "features/social/room_players/room_players_launcher_view.hpp"
#include "features/social/room_players/room_players_templates.hpp"
#include "features/store_day/client/summary/day_summary_view_templates.hpp"
#include "features/store_day/hud/ui/store_hud_view.hpp"
#include "features/store_day/hud/ui/store_status_hud_view.hpp"
#include "hud/game_hud_for_tests.hpp"
#include "hud/game_hud_sources.hpp"
#include "store/game_lighting.hpp"
#include "settings/game_settings.hpp"
#include "hud/game_summary_layout.hpp"
#include "hud/game_tips.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/event_day/event_day_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using namespace Session::StoreRoom;

class GameTipsTest : public Engine::Testing::EngineTest {};

TEST_F(GameTipsTest, AFailedActionShowsOnScreenOnceWhileItIsUp) {
    auto& root = Ui::Testing::RootWithViews(_engine, "Store", {{Ui::UiSceneBuilders::TipQueueViewTemplate()}});
    auto& view = root.Show<Ui::UiTipQueueView>();
    GameTips tips(root);
    EXPECT_TRUE(tips.Show("这里放不下"));
    EXPECT_FALSE(tips.Show("这里放不下")) << "a second copy while the first is up";
    EXPECT_TRUE(tips.Show("价格未能更新")) << "another text";
    EXPECT_FALSE(tips.Show("  ")) << "nothing to say";
    const auto shown = [&] {
        _engine.Step(0.5);
        return view.VisibleTexts();
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"这里放不下", "价格未能更新"}));
    for (int frame = 0; frame < 2 * static_cast<int>(GameTips::RepeatSeconds); ++frame) {
        shown();
    }
    EXPECT_TRUE(tips.Show("这里放不下")) << "again once it has gone";
}

class GameHudTest : public Engine::Testing::EngineTest {
protected:
    // What the window gives the HUD from a host device of this room, with no optional source.
    static GameHud::Sources RoomSources(StoreRoomDevice& device) {
        GameHud::Sources sources;
        sources.Client = device.Store()->Client();
        sources.Economy = device.Economy()->Replica();
        sources.Customers = device.Store()->CustomerReplica();
        sources.Products = Testing::Packaged().Products;
        sources.BusinessDaySeconds = 60;
        sources.Inventory = device.Inventory()->Replica();
        sources.LocalPlayerId = StoreRoomHostPlayerId;
        sources.MayManage = [] { return true; };
        return sources;
    }
    // Ticks the HUD and the engine with the room until the client is ready.
    bool Ready(StoreRoomDevice& device) {
        return room->StepUntil([&] {
            Frame();
            return device.Store()->Client()->IsReady();
        });
    }
    void Frame() {
        hud->Tick(Testing::FrameSeconds);
        _engine.Step(Testing::FrameSeconds);
    }
    // A room whose host device's HUD, on a UI root of its own, has the store's own slots; returns the slots given.
    GameHud::Slots OpenStoreHud() {
        room = std::make_unique<Testing::Room>(directory);
        uiRoot = &Ui::UiSceneBuilders::BuildRoot(_engine.CreateObject("UI"));
        uiRoot->Initialize(GameHud::Catalogs());
        hud = std::make_unique<GameHud>(*uiRoot, RoomSources(*room->Host));
        GameHud::Slots slots;
        FillStoreHudSlots(slots, *room->Host->Store());
        GameHud::Slots given = slots;
        hud->SetSlots(std::move(slots));
        return given;
    }
    std::string Text(const char* line) const {
        auto* found = hud->View().Object().FindChild("Status")->FindChild(line);
        return found->ActiveInHierarchy() ? found->GetComponent<Engine::TextLabel>()->Text() : std::string("(hidden)");
    }

    void TearDown() override {
        hud.reset();
        room.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("game-hud-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Testing::Room> room;
    std::unique_ptr<GameHud> hud;
    Ui::InGameUiRoot* uiRoot = nullptr;  // the root OpenStoreHud made
};

TEST_F(GameHudTest, TheStatusLinesAreNamedOnAPanelAndARefusedRequestIsATipOnScreen) {
    room = std::make_unique<Testing::Room>(directory);
    auto& device = *room->Host;
    auto& root = Ui::UiSceneBuilders::BuildRoot(_engine.CreateObject("UI"));
    root.Initialize(GameHud::Catalogs());
    hud = std::make_unique<GameHud>(root, RoomSources(device));
    const auto frame = [&] {
        hud->Tick(Testing::FrameSeconds);
        _engine.Step(Testing::FrameSeconds);
        return device.Store()->Client()->IsReady();
    };
    ASSERT_TRUE(room->StepUntil(frame));
    frame();
    auto& status = *hud->View().Object().FindChild("Status");
    const auto text = [&](const char* line) {
        return status.FindChild(line)->GetComponent<Engine::TextLabel>()->Text();
    };
    EXPECT_EQ(text("Money"), "资金 ¥5,000.00");
    EXPECT_EQ(text("Time"), "时间 08:00");
    EXPECT_EQ(text("StatusText"), "状态 准备营业");
    EXPECT_EQ(text("Day"), "第 1 天");
    EXPECT_FALSE(status.FindChild("SecondaryMoney")->ActiveSelf()) << "no coupons in this room: no bare ¥0.00";
    EXPECT_FALSE(status.FindChild("Level")->ActiveSelf()) << "no growth level in this room";
    const auto* backing = &status.GetTransform().GetChild(0);
    EXPECT_EQ(backing->Object().Name(), "Backing") << "drawn first, under the lines";
    ASSERT_NE(backing->Object().GetComponent<Engine::Image>(), nullptr);
    EXPECT_GT(backing->Object().GetComponent<Engine::Image>()->Color().a, 0.5f);

    // Closing a day that is not open: the host refuses, the window says why.
    std::string reason = "(no answer)";
    auto answers = device.Composition()->Client()->CommandCompleted().Subscribe(
        [&](const Client::Entry::ClientCommandResultNotification& done) { reason = done.Result.Reason; });
    ASSERT_TRUE(device.Store()->Client()->TryCloseStoreDay(Crypto::NewGuidHex()));
    ASSERT_TRUE(room->StepUntil([&] {
        frame();
        Ui::UiTipQueueView* tips = nullptr;
        if (!root.TryGet(tips)) {
            return false;
        }
        const auto shown = tips->VisibleTexts();
        return std::find(shown.begin(), shown.end(), GameHud::RefusalTip(reason)) != shown.end();
    })) << reason;
    EXPECT_NE(reason, "(no answer)");
}

TEST_F(GameHudTest, EveryRefusedCommandShowsItsOwnReasonOnceAndOnlyABlankOneTheGeneralText) {
    room = std::make_unique<Testing::Room>(directory);
    auto& device = *room->Host;
    auto& root = Ui::UiSceneBuilders::BuildRoot(_engine.CreateObject("UI"));
    root.Initialize(GameHud::Catalogs());
    hud = std::make_unique<GameHud>(root, RoomSources(device));
    ASSERT_TRUE(Ready(device));
    auto* tips = &root.Show<Ui::UiTipQueueView>();
    struct Case {
        const char* Name;
        std::uint16_t Command;
        std::string Reason;
        bool FeatureTipsItself;  // the feature's own handler put the reason up already
        std::string Shown;
    };
    const std::vector<Case> cases = {
        {"the door panel while the boss calls", 230, "先接一下老板的电话。", false, "先接一下老板的电话。"},
        {"a reason of another feature", 640, "货架上没有空位", false, "货架上没有空位"},
        {"no reason", 640, "", false, std::string(GameHud::RefusedText)},
        {"a blank reason", 231, " \t", false, std::string(GameHud::RefusedText)},
        {"a feature that shows its own refusal", 760, "请靠近电话", true, "请靠近电话"},
        {"a next-day vote the host refused", 238, "请等待当天结算完成。", false, "请等待当天结算完成。"},
        {"a next-day vote refused without a reason", 238, "", false, "进入下一天失败，请重试"},
    };
    for (const auto& c : cases) {
        tips->Clear();
        if (c.FeatureTipsItself) {
            ASSERT_TRUE(root.Notify(c.Reason));
        }
        Client::Entry::ClientCommandResultNotification refused;
        refused.Command.CommandTypeId = c.Command;
        refused.Result.Status = Networking::Protocol::CommandResultStatus::Rejected;
        refused.Result.Reason = c.Reason;
        device.Composition()->Client()->CommandCompleted().Raise(refused);
        for (int frame = 0; frame < 30; ++frame) {
            Frame();
        }
        const auto shown = tips->VisibleTexts();
        EXPECT_EQ(shown, std::vector<std::string>{c.Shown}) << c.Name;
        // Past the window's repeat guard, so the next case may show the same text again.
        for (int frame = 0; frame * Testing::FrameSeconds < GameTips::RepeatSeconds; ++frame) {
            Frame();
        }
    }
}

TEST_F(GameHudTest, EveryOptionalLineShowsWhatItsSourceGivesAndTheLightFollowsTheClock) {
    room = std::make_unique<Testing::Room>(directory);
    auto& device = *room->Host;
    auto& root = Ui::UiSceneBuilders::BuildRoot(_engine.CreateObject("UI"));
    root.Initialize(GameHud::Catalogs());
    auto& sun = _engine.CreateObject("Sun").AddComponent<Engine::DirectionalLight>();
    auto& lighting = MakeDayLighting(_engine, sun);
    std::optional<std::int64_t> coupons = 12345;
    std::string guidance = "放置一座货架";
    GameHud::Slots slots;
    slots.Growth = std::make_shared<FakeStoreProgression>(3, 40, 100);
    slots.Coupons = [&] { return coupons; };
    slots.Guidance = [&] { return guidance; };
    slots.Flyers = [](std::string_view) { return std::optional<std::int32_t>(7); };
    slots.Effects = [](Session::StoreScene::StoreStatusEffectsInput& input) { input.RescueMilliseconds = 90'000; };
    slots.Lighting = &lighting;
    int featureTicks = 0;
    slots.TickFeatures = [&](double) { ++featureTicks; };
    hud = std::make_unique<GameHud>(root, RoomSources(device));
    hud->SetSlots(std::move(slots));
    ASSERT_TRUE(Ready(device));
    Frame();
    EXPECT_GT(featureTicks, 1) << "the features' presentation runs every frame";

    EXPECT_EQ(Text("Level"), "等级 Lv.3");
    EXPECT_EQ(Text("Experience"), "40/100");
    EXPECT_EQ(Text("SecondaryMoney"), "优惠券 12,345");
    coupons.reset();
    Frame();
    EXPECT_EQ(Text("SecondaryMoney"), "优惠券 —") << "no coupon profile";
    // One column, top down, no line over another: money, coupons, day, clock, status, level, experience.
    auto& status = *hud->View().Object().FindChild("Status");
    float above = 1e6F;
    for (const char* name : {"Money", "SecondaryMoney", "Day", "Time", "StatusText", "Level", "Experience"}) {
        const float y = status.FindChild(name)->GetComponent<Engine::RectTransform>()->AnchoredPosition().y;
        EXPECT_LT(y, above) << name;
        above = y;
    }

    auto* line = hud->View().Object().FindChild("GuidanceLine");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->ActiveInHierarchy());
    EXPECT_EQ(line->FindChild("Guidance")->GetComponent<Engine::TextLabel>()->Text(), "放置一座货架");
    guidance.clear();
    Frame();
    EXPECT_FALSE(line->ActiveInHierarchy()) << "no guidance, no line";

    Features::Store::Client::UI::StoreStatusHudView* effects = nullptr;
    ASSERT_TRUE(root.TryGet(effects));
    ASSERT_TRUE(effects->IsOpen());
    bool rescue = false;
    for (auto* badge : effects->Object().GetComponentsInChildren<Features::Store::Client::UI::StoreStatusBadge>(true)) {
        if (badge->EffectId() == Session::StoreScene::StoreStatusEffects::RescueEffectId) {
            rescue = badge->Object().ActiveInHierarchy() && badge->Description().starts_with("全店乞讨收入 ×");
            // Plain text: the window's labels draw no tags.
            EXPECT_EQ(badge->Object().FindChild("Face")->FindChild("Time")->GetComponent<Engine::TextLabel>()->Text(),
                      "01:30");
        }
    }
    EXPECT_TRUE(rescue) << "the rescue time from the effects' source";
    Features::Inventory::Client::UI::HeldProductHudView* held = nullptr;
    ASSERT_TRUE(root.TryGet(held));
    EXPECT_TRUE(held->IsOpen());
    EXPECT_EQ(held->LastName(), "传单");
    EXPECT_EQ(held->LastQuantity(), 7);

    // 08:00 before the day opens; the sun moves once the open day's clock runs.
    ASSERT_TRUE(lighting.IsBound());
    EXPECT_EQ(hud->DayFraction(), 0.0);
    const Engine::Vec3 morning = sun.GetTransform().Forward();
    Testing::PriceThePackagedProducts(device);
    ASSERT_TRUE(device.Store()->Client()->TryOpenStoreDay(Crypto::NewGuidHex()));
    ASSERT_TRUE(room->StepUntil([&] {
        Frame();
        return hud->DayFraction() > 0.1;
    }));
    const Engine::Vec3 later = sun.GetTransform().Forward();
    EXPECT_GT(glm::length(later - morning), 0.01F) << "the sun turned with the day";
    hud.reset();
    EXPECT_FALSE(lighting.IsBound()) << "the HUD lets the scene's light go";
}

// The store's own sources behind the optional lines: the coupon line shows (a "—" before the local profile is
// known), flyers only with a flyer in hand, tomorrow's forecast from the mirrored event, and the running event's
// badge with its name on the timed-effects display.
TEST_F(GameHudTest, TheStoreFeedsTheCouponFlyerEventAndForecastLines) {
    const GameHud::Slots probe = OpenStoreHud();
    auto& device = *room->Host;
    auto& session = *device.Store();
    auto& root = *uiRoot;
    ASSERT_TRUE(Ready(device));
    Frame();
    EXPECT_TRUE(Text("SecondaryMoney").starts_with(GameHud::CouponCaption)) << Text("SecondaryMoney");

    EXPECT_EQ(probe.Flyers(GameHud::FlyerContentId), std::optional<std::int32_t>(0)) << "a flyer in the hand";
    EXPECT_EQ(probe.Flyers("product.cola"), std::nullopt) << "no flyers held";
    ASSERT_TRUE(probe.Forecast);
    EXPECT_TRUE(probe.Forecast().first.starts_with("明日")) << probe.Forecast().first;

    // The day's event, as the host's event would put it in this device's mirror.
    const auto& rules = session.StoreBalance().SpecialEvents;
    ASSERT_FALSE(rules.empty());
    Features::SpecialEvents::Shared::SpecialEventState running;
    running.Phase = Features::SpecialEvents::Shared::SpecialEventPhase::Active;
    running.RunId = Crypto::NewRandomHexId128();
    running.EventId = rules.front().EventId;
    running.Day = 1;
    running.Rules = rules.front();
    session.SpecialEvents().Replica()->Apply(Networking::Protocol::Mapping::RecordJson::Write(running));
    Session::StoreScene::StoreStatusEffectsInput input;
    input.ClientReady = true;
    input.DayNumber = 1;
    FillStatusEffects(session, input);
    ASSERT_TRUE(input.Event.has_value());
    EXPECT_EQ(input.Event->Id, rules.front().EventId);
    input.Preparation = true;
    input.Event.reset();
    FillStatusEffects(session, input);
    EXPECT_TRUE(input.Event.has_value()) << "the running event while preparing without a forecast for the day";

    Frame();
    Features::Store::Client::UI::StoreStatusHudView* effects = nullptr;
    ASSERT_TRUE(root.TryGet(effects));
    ASSERT_TRUE(effects->IsOpen()) << "the event opens the timed-effects display";
    auto* badge = effects->FindBadge(Features::Store::Client::UI::StoreStatusBadge::SpecialEventEffectId);
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->Object().ActiveInHierarchy()) << "the event's badge shows";
    EXPECT_TRUE(badge->Description().starts_with(rules.front().Description)) << badge->Description();
}

// The business tree's experience boost on the timed-effects display: its badge names the boost as the coupon page
// sells it, over the boost's remaining time.
TEST_F(GameHudTest, TheBoostsBadgeNamesTheBoostOverItsRemainingTime) {
    OpenStoreHud();
    auto& device = *room->Host;
    auto& session = *device.Store();
    auto& root = *uiRoot;
    ASSERT_TRUE(Ready(device));
    auto* growth = session.BusinessGrowth();
    ASSERT_NE(growth, nullptr);
    ASSERT_TRUE(room->StepUntil([&] {
        Frame();
        return growth->Replica()->IsReady();
    }));
    // The boost as the host's tree puts it in this device's mirror once bought: 95 s left.
    auto state = growth->Replica()->Capture();
    ++state.Revision;
    ++state.ExperienceGeneration;
    state.ExperienceMilliseconds = 95'000;
    growth->Replica()->Apply(Networking::Protocol::Mapping::RecordJson::Write(state));
    Frame();

    Features::Store::Client::UI::StoreStatusHudView* effects = nullptr;
    ASSERT_TRUE(root.TryGet(effects));
    ASSERT_TRUE(effects->IsOpen()) << "the boost opens the timed-effects display";
    auto* badge = effects->FindBadge(Session::StoreScene::StoreStatusEffects::ExperienceEffectId);
    ASSERT_NE(badge, nullptr);
    ASSERT_TRUE(badge->Object().ActiveInHierarchy());
    auto& face = *badge->Object().FindChild("Face");
    EXPECT_EQ(badge->DisplayName(), "经验提升");
    EXPECT_EQ(face.FindChild("Time")->GetComponent<Engine::TextLabel>()->Text(), "01:35");
    EXPECT_TRUE(badge->Description().starts_with("成交经验 +")) << badge->Description();
}

// A screen rectangle of a shown part, pixels from the bottom-left corner.
struct ScreenBox {
    std::string Name;
    float Left = 0.0F;
    float Bottom = 0.0F;
    float Right = 0.0F;
    float Top = 0.0F;
};

std::optional<ScreenBox> BoxOf(std::string name, const Engine::SceneObject* object) {
    const auto* rect = object != nullptr ? object->GetComponent<Engine::RectTransform>() : nullptr;
    if (rect == nullptr || !object->ActiveInHierarchy()) {
        return std::nullopt;
    }
    ScreenBox box{std::move(name), 1e9F, 1e9F, -1e9F, -1e9F};
    for (const Engine::Vec3& corner : rect->WorldCorners()) {
        box.Left = std::min(box.Left, corner.x);
        box.Right = std::max(box.Right, corner.x);
        box.Bottom = std::min(box.Bottom, corner.y);
        box.Top = std::max(box.Top, corner.y);
    }
    return box;
}

// The car order's panel at its tallest (three lines for the player who packs them) beside the store HUD's
// controls in the top corners, laid out as the window lays them out: it covers none and stays on the screen at
// each window size.
TEST_F(GameHudTest, TheCarOrdersPanelCoversNoHudControlAtEachWindowSize) {
    auto& root = Ui::UiSceneBuilders::BuildRoot(_engine.CreateObject("UI"));
    auto catalogs = GameHud::Catalogs();
    catalogs.push_back(std::make_shared<Ui::UiViewCatalog>(
        "Curbside", std::vector<Ui::UiViewCatalog::Entry>{{Features::Curbside::Client::CurbsideHudTemplate()}}));
    catalogs.push_back(Features::RoomPlayers::Client::UI::RoomPlayersCatalog(nullptr));
    root.Initialize(std::move(catalogs));
    auto& view = root.Show<Features::Store::Client::UI::StoreHudView>();
    view.SetGuidance("放置一座货架");
    GameSettings settings(_engine, root, nullptr, {});
    auto& players = root.Show<Features::RoomPlayers::Client::UI::RoomPlayersLauncherView>();
    ArrangeHud(root);
    auto& panel = root.Show<Features::Curbside::Client::CurbsideHudView>();
    Features::Curbside::Shared::CurbsideState order;
    order.Serial = 1;
    order.Phase = Features::Curbside::Shared::CurbsidePhase::Waiting;
    order.BoxIssued = true;
    order.Carrier = StoreRoomHostPlayerId;
    order.DurationMilliseconds = 90'000;
    order.Lines.resize(Features::Curbside::Shared::CurbsideWire::MaximumLines);
    panel.Present(order, 60'000, true, true, "", nullptr, false);

    const struct {
        int Width;
        int Height;
    } sizes[] = {{1280, 720}, {1280, 800}, {1024, 768}, {1366, 768}, {1920, 1080}};
    for (const auto& size : sizes) {
        const std::string at = std::to_string(size.Width) + "x" + std::to_string(size.Height);
        _engine.Screen().SetResolution(size.Width, size.Height);
        _engine.Step(Testing::FrameSeconds);
        const auto card = BoxOf("car order", panel.Object().FindChild("Card"));
        ASSERT_TRUE(card) << at;
        EXPECT_TRUE(card->Left >= 0.0F && card->Bottom >= 0.0F && card->Right <= static_cast<float>(size.Width) &&
                    card->Top <= static_cast<float>(size.Height))
            << "the panel leaves the window at " << at;
        auto* buttons = view.Object().FindChild("Buttons");
        const std::optional<ScreenBox> controls[] = {
            BoxOf("经营", buttons->FindChild("ManagementButton")),
            BoxOf("优惠券", buttons->FindChild("CouponButton")),
            BoxOf("设置", settings.Presenter().Launcher()->Object().FindChild("Open")),
            BoxOf("room players", players.Object().FindChild("Open")),
            BoxOf("guidance line", view.Object().FindChild("GuidanceLine")),
        };
        for (const auto& control : controls) {
            ASSERT_TRUE(control) << "a control is not on the screen at " << at;
            const bool overlap = card->Left < control->Right && control->Left < card->Right &&
                                 card->Bottom < control->Top && control->Bottom < card->Top;
            EXPECT_FALSE(overlap) << "the panel (" << card->Left << ", " << card->Bottom << ")-(" << card->Right
                                  << ", " << card->Top << ") covers " << control->Name << " (" << control->Left
                                  << ", " << control->Bottom << ")-(" << control->Right << ", " << control->Top
                                  << ") at " << at;
        }
    }
}

// The summary fitted to the window: its forecast card keeps its light colours under dark texts, and the icons keep
// their own colours.
TEST_F(GameTipsTest, TheFittedSummaryKeepsItsCardAndIconsLegible) {
    using Features::StoreDay::Client::DaySummaryView;
    auto& root = Ui::Testing::RootWithViews(
        _engine, "Store", {{Features::StoreDay::Client::DaySummaryViewTemplates::DaySummary()}});
    auto& view = root.Show<DaySummaryView>();
    FitSummaryPanel(view);
    view.SetEventIcons({{"", std::make_shared<Engine::Sprite>("quiet")}});
    view.SetEventForecast("正常营业", "");
    StepFrames(5);
    const auto& refs = view.Refs();
    const auto luma = [](Engine::Vec4 c) { return 0.299F * c.r + 0.587F * c.g + 0.114F * c.b; };
    const float card = luma(refs.EventCard->Color());
    for (const auto* text : {refs.EventForecastTitleText, refs.EventForecastText}) {
        EXPECT_GT(card - luma(text->Color()), 0.5F) << text->Object().Name() << " on the card";
    }
    EXPECT_EQ(refs.EventIcon->Color(), Engine::Vec4(1.0F)) << "the icon shows its own colours";
}

// The day's end tip is up when the summary opens over the 1280 x 720 window: it goes, so no tip row stands on the
// summary's panel; a tip that comes while the summary is open (a refused next day) shows.
TEST_F(GameTipsTest, TheDaysEndTipGivesWayToTheSummary) {
    _engine.Screen().SetResolution(1280, 720);
    auto& root = Ui::Testing::RootWithViews(_engine, "Store",
                                            {{Ui::UiSceneBuilders::TipQueueViewTemplate()},
                                             {Features::StoreDay::Client::DaySummaryViewTemplates::DaySummary()}});
    auto& tips = root.Show<Ui::UiTipQueueView>();
    ASSERT_TRUE(root.Notify("营业时间结束"));
    _engine.Step(0.5);
    ASSERT_EQ(tips.VisibleTexts(), std::vector<std::string>{"营业时间结束"});
    auto& summary = ShowDaySummary(root);
    FitSummaryPanel(summary);
    _engine.Step(0.5);
    const auto panel = BoxOf("summary", summary.Object().FindChild("Panel"));
    ASSERT_TRUE(panel);
    for (const auto* row : tips.VisibleRows()) {
        const auto tip = BoxOf("tip", &row->Object());
        ASSERT_TRUE(tip);
        EXPECT_FALSE(tip->Left < panel->Right && panel->Left < tip->Right && tip->Bottom < panel->Top &&
                     panel->Bottom < tip->Top)
            << "a tip (" << tip->Left << ", " << tip->Bottom << ")-(" << tip->Right << ", " << tip->Top
            << ") stands on the summary (" << panel->Left << ", " << panel->Bottom << ")-(" << panel->Right << ", "
            << panel->Top << ")";
    }
    ASSERT_TRUE(root.Notify("进入下一天失败，请重试"));
    _engine.Step(0.5);
    EXPECT_EQ(tips.VisibleTexts(), std::vector<std::string>{"进入下一天失败，请重试"});
}

TEST(GameHudFormat, CouponsWithThousandsSeparatorsAndNoDecimals) {
    const struct {
        std::optional<std::int64_t> Coupons;
        const char* Text;
    } cases[] = {{std::nullopt, "—"},    {0, "0"},         {999, "999"}, {1000, "1,000"},
                 {1234567, "1,234,567"}, {-1500, "-1,500"}};
    for (const auto& row : cases) {
        EXPECT_EQ(GameHud::FormatCoupons(row.Coupons), row.Text) << row.Text;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
