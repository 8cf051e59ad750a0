// What a room's guest sees of the store's own looks in a real window, composed by the lobby's room composition as the
// game composes it (run by the game.RoomGuestSpeechBubbleScreenshot, game.RoomGuestSeasonalLookScreenshot and
// game.RoomGuestOutlineScreenshot ctest entries under a virtual display; skipped in the ordinary headless run). Each
// asserts by comparing the region of the feature with the same frame without it: a customer's speech bubble (the
// flyer reply) against the frame with the bubble hidden; a customer's pumpkin head on Halloween (started by the
// development command the GM panel sends, 1800 "special.halloween", and shown from the event's 17:00) against the
// frame with the head hidden; the ink outline over a highlighted box against the frame with the ink's alpha at 0.
// PNGs in artifacts/.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/customers/scene/rules/customer_bubble_phrases.hpp"
#include "features/events/shared/event_day_records.hpp"
#include "features/events/shared/event_day_rules.hpp"
#include "features/flyers/client/flyer_dialogue.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/first_person_motor.hpp"
#include "platform/game_arguments.hpp"
#include "store/game_lighting.hpp"
#include "room/game_room_composition_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"
#include "session/store_scene/store_scene_seasonal.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;
using Features::Customers::Client::CustomerPresentationSceneRoot;
namespace Bench = Session::StoreRoom::Testing;

constexpr int Width = 960;
constexpr int Height = 540;

// A screen rectangle, pixels from the top-left.
struct Region {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

class GameSceneLooksScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    // Opens the window and composes the room's guest with its gameplay scene loaded; false when skipped.
    bool Compose(const std::string& runner) {
        auto options = WindowOptions(Width, Height);
        options.Fonts.Texts = GameFontTexts();
        const auto phrases = Features::Customers::Client::CustomerBubblePhrases::FontTexts();
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), phrases.begin(), phrases.end());
        const auto themed = Session::StoreScene::StoreSceneSeasonal::Lines()->AllLines();
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), themed.begin(), themed.end());
        OpenWindow(std::move(options), runner);
        if (IsSkipped() || HasFatalFailure()) {
            return false;
        }
        // As the game's window draws: the ink outlines and the widget trees.
        AddInkOutlines(_backend->Pipeline());
        widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
        _engine->Scenes().Register(GameRoomComposition::GameplaySceneId, [](Engine::Scene) {});
        room = std::make_unique<Bench::Room>(directory);
        // The host walks its customers in a store scene of its own (as a host's window does); the guest's figures
        // follow its motion pages.
        hostEngine.Scenes().Register("Main", [](Engine::Scene) {});
        hostEngine.Start("Main");
        hostScene = Session::StoreRoom::BuildStoreRoomScene(hostEngine.Scenes().ActiveScene(), Bench::Packaged());
        auto motion = Session::StoreRoom::MotionOf(*hostScene);
        motion.Customers = hostScene->Customers;
        motion.Player = &hostPlayer;
        room->Host->BindScene(hostEngine, hostEngine.Scenes().ActiveScene(), motion);
        EXPECT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(*_engine, *room, guest));
        if (HasFatalFailure() || guest.Composition == nullptr) {
            return false;
        }
        auto load = guest.Composition->LoadGameplaySceneAsync(GameRoomComposition::GameplaySceneId, *guest.Handle);
        EXPECT_TRUE(FrameUntil([&] { return load.IsCompleted(); }));
        EXPECT_TRUE(load.IsCompletedSuccessfully());
        EXPECT_TRUE(FrameUntil([&] { return Players().LocalCamera() != nullptr && Players().LocalPlayer() != nullptr; }));
        return !HasFailure();
    }

    void TearDown() override {
        if (room) {
            if (guest.Composition && guest.Composition->Store() != nullptr) {
                auto unload = guest.Composition->UnloadGameplaySceneAsync();
                FrameUntil([&] { return unload.IsCompleted(); });
            }
            room->Host->Store()->UnbindScene();
            room->Bench.ShutdownAll();
        }
        guest = {};
        room.reset();
        widgets.reset();
        std::filesystem::remove_all(directory);
    }

    bool FrameUntil(const std::function<bool()>& done, double seconds = 20.0) {
        return room->StepUntil(
            [&] {
                Step();
                return done();
            },
            seconds);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            room->Bench.StepUntil([] { return false; }, 1);
            Step();
        }
    }
    void Step() {
        hostEngine.Step(Bench::FrameSeconds);
        hostPlayer.Ticked.Raise(static_cast<float>(Bench::FrameSeconds));
        _engine->Step(Bench::FrameSeconds);
    }

    Session::StoreRoom::StoreRoomPlayers& Players() const { return *guest.Composition->Players(); }
    Session::StoreScene::StoreScene& Store() const { return *guest.Composition->Store(); }
    Session::StoreRoom::StoreRoomDevice& Device() const { return *guest.Composition->Device(); }

    // The guest may sell (the host's grant), has priced the shelves and opened the day.
    void OpenTheDay() {
        room->GrantSelling();
        auto& device = Device();
        const std::string self = device.Composition()->Router()->LocalPlayerId();
        device.Economy()->RefreshLocalPlayerId(self);
        device.Store()->RefreshLocalPlayerId(self);
        Bench::PriceThePackagedProducts(device);
        ASSERT_TRUE(FrameUntil([&] { return device.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()); }));
        ASSERT_TRUE(FrameUntil([&] {
            return room->Host->Store()->Replica()->Capture().Phase == Features::StoreDay::Shared::StoreDayPhase::Open;
        }));
    }

    // The first customer figure that `wanted` takes and that stands inside the store, past the entrance.
    const CustomerPresentationSceneRoot::CustomerView* CustomerInside(
        const std::function<bool(const CustomerPresentationSceneRoot::CustomerView&)>& wanted) const {
        for (const auto& customer : Device().Store()->CustomerReplica()->Capture().ActiveCustomers) {
            const auto* view = Store().Customers->FindView(customer.EntityId);
            if (view != nullptr && view->Transform && view->Transform->GetTransform().Position().z > -8.4F &&
                wanted(*view)) {
                return view;
            }
        }
        return nullptr;
    }

    // The local player stands `distance` m from `point` on the side towards the store's rear (or its front) and
    // looks at it.
    void StandFacing(Vec3 point, float distance, bool fromTheRear = true) {
        auto* avatar = Players().LocalPlayer();
        const Vec3 at{point.x, 0.0F, point.z + (fromTheRear ? distance : -distance)};
        // The motor takes the place and the yaw (turned to -z from the rear) with a level view.
        avatar->Motor()->Initialize(at, glm::angleAxis(glm::radians(fromTheRear ? 180.0F : 0.0F), Vec3(0.0F, 1.0F, 0.0F)));
    }

    // The screen rectangle round the world points, `margin` pixels wider; none when one is behind the camera.
    std::optional<Region> ScreenRegion(const std::vector<Vec3>& points, int margin) const {
        auto* camera = Players().LocalCamera();
        Region region{Width, Height, 0, 0};
        for (const Vec3 point : points) {
            const auto screen = camera->WorldToScreenPoint(point, Width, Height);
            if (!screen) {
                return std::nullopt;
            }
            const int x = static_cast<int>(screen->x);
            const int y = Height - static_cast<int>(screen->y);
            region.Left = std::min(region.Left, x - margin);
            region.Right = std::max(region.Right, x + margin);
            region.Top = std::min(region.Top, y - margin);
            region.Bottom = std::max(region.Bottom, y + margin);
        }
        region.Left = std::clamp(region.Left, 0, Width);
        region.Right = std::clamp(region.Right, 0, Width);
        region.Top = std::clamp(region.Top, 0, Height);
        region.Bottom = std::clamp(region.Bottom, 0, Height);
        return region;
    }

    // How many pixels of the region `pick` takes in `with` and not in `without`.
    int Gained(const std::vector<std::uint8_t>& with, const std::vector<std::uint8_t>& without, const Region& region,
               const std::function<bool(const std::uint8_t*)>& pick) const {
        int gained = 0;
        for (int y = region.Top; y < region.Bottom; ++y) {
            for (int x = region.Left; x < region.Right; ++x) {
                gained += pick(Pixel(with, x, y)) && !pick(Pixel(without, x, y)) ? 1 : 0;
            }
        }
        return gained;
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("game-scene-looks-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> widgets;
    Engine::EngineInstance hostEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<Session::StoreScene::StoreScene> hostScene;
    Bench::TickingPlayer hostPlayer;
    std::unique_ptr<Bench::Room> room;
    RoomTesting::RoomGuest guest;
};

TEST_F(GameSceneLooksScreenshot, ACustomersFlyerReplyIsABubbleOverItsHead) {
    if (!Compose("the game.RoomGuestSpeechBubbleScreenshot test")) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(OpenTheDay());
    const CustomerPresentationSceneRoot::CustomerView* customer = nullptr;
    ASSERT_TRUE(FrameUntil([&] { return (customer = CustomerInside([](const auto&) { return true; })) != nullptr; }, 60.0))
        << "a customer comes into the store";
    const std::string id = customer->EntityId;
    auto* body = customer->Transform.Get();
    // The reply a customer gives a flyer, as the flyers' presentation shows it over the customer.
    const std::string reply(Features::Flyers::Client::FlyerDialogue::Text(true));
    StandFacing(body->GetTransform().Position(), 3.2F);
    Store().Customers->PresentExternalReaction(id, reply, body);
    Frames(20);
    auto* bubble = Store().Customers->Bubbles()->ViewOf(id);
    ASSERT_NE(bubble, nullptr) << "the store's customers have a bubble template";
    ASSERT_TRUE(bubble->Object().ActiveInHierarchy());
    EXPECT_EQ(bubble->Text(), reply);
    EXPECT_GT(bubble->Alpha(), 0.5F);
    StandFacing(body->GetTransform().Position(), 3.2F);
    Frames(2);
    const auto shown = Frame();
    Save(shown, "game-speech-bubble.png");
    auto* label = bubble->Label();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(widgets->TextBounds(*label).has_value()) << "the bubble's text is drawn";
    EXPECT_TRUE(_backend->Ui().MissingGlyphs(label->VisibleText()).empty()) << label->VisibleText();
    // The bubble's panel on screen, from its world corners.
    const auto corners = bubble->Object().GetComponent<Engine::RectTransform>()->WorldCorners();
    const auto region = ScreenRegion({corners.begin(), corners.end()}, 0);
    ASSERT_TRUE(region.has_value());
    // The same frame without the bubble: its canvas off for one frame (the presenter keeps the bubble up).
    auto* canvas = bubble->Object().GetComponent<Engine::Canvas>();
    canvas->SetEnabled(false);
    const auto hidden = Frame();
    canvas->SetEnabled(true);
    Save(hidden, "game-speech-bubble-hidden.png");
    const auto white = [](const std::uint8_t* p) { return p[0] > 215 && p[1] > 215 && p[2] > 200; };
    const int area = (region->Right - region->Left) * (region->Bottom - region->Top);
    EXPECT_GT(area, 2000) << "the bubble is on screen";
    EXPECT_GT(Gained(shown, hidden, *region, white), area / 5) << "the bubble's white panel is drawn over the head";
}

TEST_F(GameSceneLooksScreenshot, OnHalloweenFromItsHourACustomerWearsAPumpkinHead) {
    if (!Compose("the game.RoomGuestSeasonalLookScreenshot test")) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(OpenTheDay());
    // The host's player starts Halloween by hand, as the GM panel's special.start.special.halloween does.
    const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
        Features::SpecialEvents::Shared::StartSpecialEventRequest{Crypto::NewRandomHexId128(), "special.halloween"});
    ASSERT_TRUE(room->Host->Composition()->Client()->TrySubmitIntent(Client::Entry::ClientIntent{
        Features::SpecialEvents::Shared::SpecialEventWire::Start, Features::SpecialEvents::Shared::SpecialEventWire::Schema,
        payload}));
    auto& seasonal = Store().Customers->Seasonal();
    ASSERT_TRUE(FrameUntil([&] { return !seasonal.Run().empty(); })) << "the guest sees the event's look";
    EXPECT_FALSE(seasonal.Active()) << "before 17:00 nobody wears a look";
    const auto pumpkin = [](const CustomerPresentationSceneRoot::CustomerView& view) {
        return view.Pumpkin && view.Pumpkin->IsVisible();
    };
    const CustomerPresentationSceneRoot::CustomerView* customer = nullptr;
    ASSERT_TRUE(FrameUntil([&] { return (customer = CustomerInside(pumpkin)) != nullptr; }, 90.0))
        << "from 17:00 a customer rolled for it wears a pumpkin head";
    EXPECT_TRUE(seasonal.Active());
    EXPECT_GE(seasonal.Hour(), 17.0F) << "the looks show from the event's customer hour";
    // The street's decorations and lights are on with the event's evening.
    auto* parts = Store().Lighting;
    ASSERT_NE(parts, nullptr);
    ASSERT_TRUE(parts->Decor);
    EXPECT_TRUE(parts->Decor->IsPresented());
    ASSERT_FALSE(parts->StreetLights.empty());
    EXPECT_TRUE(parts->StreetLights.front()->Enabled());
    EXPECT_GT(parts->StreetLights.front()->Intensity(), 0.0F);

    auto* body = customer->Transform.Get();
    auto* head = customer->Pumpkin.Get();
    StandFacing(body->GetTransform().Position(), 2.0F);
    Frames(90);  // the head has grown
    // Where the pumpkin stands the frame changes (the rind in place of the customer's own head). The customer walks
    // on meanwhile, and a shelf or the counter may come between: the player looks again, a few times at most.
    int changed = 0;
    std::optional<Region> region;
    for (int look = 0; look < 6 && changed <= 300; ++look) {
        if (look > 0) {
            Frames(30);
        }
        StandFacing(body->GetTransform().Position(), 2.0F);
        Frames(2);
        const auto shown = Frame();
        Save(shown, "game-seasonal-look.png");
        ASSERT_NE(head->Pumpkin(), nullptr);
        const Vec3 at = head->Pumpkin()->GetTransform().Position();
        region = ScreenRegion({at + Vec3(-0.3F, -0.15F, -0.3F), at + Vec3(0.3F, 0.55F, 0.3F)}, 8);
        ASSERT_TRUE(region.has_value());
        head->SetVisible(false, false);
        const auto plain = Frame();
        Save(plain, "game-seasonal-look-hidden.png");
        head->SetVisible(true, false);
        changed = 0;
        for (int y = region->Top; y < region->Bottom; ++y) {
            for (int x = region->Left; x < region->Right; ++x) {
                const auto* a = Pixel(shown, x, y);
                const auto* b = Pixel(plain, x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) {
                    ++changed;
                }
            }
        }
    }
    EXPECT_GT(changed, 300) << "the pumpkin is drawn where the head was; region " << region->Left << ","
                            << region->Top << " - " << region->Right << "," << region->Bottom;
}

TEST_F(GameSceneLooksScreenshot, InkOutlinesAreDrawnOverAHighlightedBox) {
    if (!Compose("the game.RoomGuestOutlineScreenshot test")) {
        return;
    }
    auto* interaction = Device().Interaction();
    ASSERT_NE(interaction, nullptr);
    Engine::SceneObject* box = nullptr;
    ASSERT_TRUE(FrameUntil([&] {
        for (const auto& candidate : Device().Inventory()->Replica()->Capture().Boxes) {
            if (candidate.HeldByPlayerId.empty()) {
                box = interaction->FindTarget(candidate.BoxEntityId);
            }
            if (box != nullptr) {
                return true;
            }
        }
        return false;
    })) << "the store has a box on the floor";
    auto* target = box->GetComponentInChildren<Features::Interaction::InteractionTarget>(true);
    if (target == nullptr) {
        target = box->GetComponentInParent<Features::Interaction::InteractionTarget>();
    }
    ASSERT_NE(target, nullptr);
    const Vec3 at = box->GetTransform().Position();
    StandFacing(at, 3.6F, false);
    target->SetHighlighted(true);
    Frames(10);
    StandFacing(at, 3.6F, false);
    Frames(2);
    const auto inked = Frame();
    Save(inked, "game-outline.png");
    const auto region = ScreenRegion({at + Vec3(-0.4F, 0.0F, -0.4F), at + Vec3(0.4F, 0.6F, 0.4F)}, 12);
    const Vec3 eye = Players().LocalCamera()->GetTransform().Position();
    ASSERT_TRUE(region.has_value()) << "box at " << at.x << "," << at.y << "," << at.z << ", camera at " << eye.x << ","
                                    << eye.y << "," << eye.z;
    auto& outline = AddInkOutlines(_backend->Pipeline());
    const auto ink = outline.Color();
    outline.SetColor({ink.r, ink.g, ink.b, 0.0F});
    const auto plain = Frame();
    Save(plain, "game-outline-without.png");
    outline.SetColor(ink);
    // Ink darkens a pixel by a good step.
    int darkened = 0;
    for (int y = region->Top; y < region->Bottom; ++y) {
        for (int x = region->Left; x < region->Right; ++x) {
            const auto* a = Pixel(inked, x, y);
            const auto* b = Pixel(plain, x, y);
            darkened += a[0] + a[1] + a[2] + 60 < b[0] + b[1] + b[2] ? 1 : 0;
        }
    }
    EXPECT_GT((region->Right - region->Left) * (region->Bottom - region->Top), 400) << "the box is on screen";
    EXPECT_GT(darkened, 40) << "the ink lines are drawn round the box";
    EXPECT_TRUE(target->IsHighlighted());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
