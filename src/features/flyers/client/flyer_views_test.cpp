/*
 * Exercises the client side of flyers in a running test engine: the rack a player interacts with,
 * the held stack's answer to a drop, and the sheets shown and given from the hand. The fixtures
 * build their scene objects as members, so the engine has to be running before those members are
 * constructed. Views reach game rules through callbacks, which the fixtures fill with lambdas that
 * record calls or return switchable answers. Animation tests step frames by a chosen time and then
 * look at sheet positions, remaining flights and callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/object_template.hpp"
#include "engine/physics/collider.hpp"
#include "features/flyers/client/flyer_carry_presentation.hpp"
#include "features/flyers/client/flyer_held_view.hpp"
#include "features/flyers/client/flyer_rack_view.hpp"
#include "features/flyers/shared/flyer_records.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/player/client/player_body_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Client {
namespace {

using Engine::SceneObject;
using Engine::Vec3;
using Interaction::CarryableEntity;
using Interaction::PlayerCarrySlot;

// The build function adds nothing, so every sheet is a bare object; the tests only look at its
// transform, parent, name and active state.
std::shared_ptr<const Engine::ObjectTemplate> SheetTemplate() {
    return std::make_shared<Engine::ObjectTemplate>("Sheet", [](SceneObject&) {});
}

void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// An engine started before the fixtures' members build their scene objects.
class StartedEngineTest : public Engine::Testing::EngineTest {
protected:
    // C++ runs this base constructor before the derived fixtures' member initialisers, while gtest
    // calls SetUp only after the whole object exists. Starting the engine in SetUp would be too
    // late for members that call CreateObject.
    StartedEngineTest() { EngineTest::SetUp(); }
    // Left empty so that gtest's own call does not start the engine a second time. Derived
    // fixtures override it for wiring alone and need not call the base.
    void SetUp() override {}
};

// ---- Rack -------------------------------------------------------------------------------------------------------

class FlyerRackViewTest : public StartedEngineTest {
protected:
    // Members initialise in declaration order, so the rack has to stay above the child and the
    // components created on it.
    SceneObject& _rack = _engine.CreateObject("Rack");
    SceneObject& _anchor = _rack.CreateChild("Anchor");
    Engine::Physics::BoxCollider& _collider = _rack.AddComponent<Engine::Physics::BoxCollider>();
    FlyerRackView& _view = _rack.AddComponent<FlyerRackView>();
    // The lambdas below read these fields at call time, so a test can change an answer after the
    // view has been wired.
    bool _available = true;
    bool _bulk = false;
    std::optional<std::string> _label = "领取传单 (3)";
    std::vector<std::string> _sent;

    void SetUp() override {
        _view.SetSceneReferences(&_anchor.GetTransform(), &_collider, nullptr, nullptr, SheetTemplate());
        _view.Available = [this](PlayerCarrySlot*) { return _available; };
        // The comma expression logs the call and then yields true, which makes the lambda return
        // bool. The order of entries in _sent shows which callback each interaction reached.
        _view.Submit = [this] { return _sent.emplace_back("submit"), true; };
        _view.Label = [this] { return _label; };
        _view.BulkAvailable = [this] { return _bulk; };
        _view.BulkSubmit = [this] { return _sent.emplace_back("bulk"), true; };
    }
};

TEST_F(FlyerRackViewTest, BeforeTheUnlockTakingIsThePrimaryActionAndThereIsNoSecondary) {
    EXPECT_EQ(_view.DisplayName(), "传单架");
    EXPECT_EQ(_view.ActionText(), "领取传单 (3)");
    EXPECT_EQ(_view.ActionIconKey(), "flyer_take");
    EXPECT_EQ(_view.Icon(), nullptr);
    EXPECT_FALSE(_view.CanInteractSecondary(nullptr));
    EXPECT_FALSE(_view.TryInteractSecondary(nullptr));
    EXPECT_TRUE(_view.TryInteract(nullptr));
    // The icon follows the current label: the return text selects the return icon, where the take
    // text above gave the take icon.
    _label = "归还传单";
    EXPECT_EQ(_view.ActionIconKey(), "flyer_return");
    // Without a label the view falls back to the plain take text, with no count in brackets.
    _label.reset();
    EXPECT_EQ(_view.ActionText(), "领取传单");
    _available = false;
    EXPECT_FALSE(_view.TryInteract(nullptr));
    // One entry proves that the refused secondary action and the unavailable primary one did not
    // reach Submit.
    EXPECT_EQ(_sent, (std::vector<std::string>{"submit"}));
}

TEST_F(FlyerRackViewTest, OnceUnlockedTheHandOutIsPrimaryAndTakingMovesToSecondary) {
    // The unlock is read live: turning it on swaps the roles without rebinding, and the old
    // primary label moves to the secondary action.
    _bulk = true;
    EXPECT_EQ(_view.ActionText(), "一键发传单");
    EXPECT_EQ(_view.SecondaryActionText(), "领取传单 (3)");
    EXPECT_EQ(_view.ActionIconKey(), "flyer_give");
    EXPECT_TRUE(_view.BulkUnlocked());
    EXPECT_TRUE(_view.TryInteract(nullptr));
    EXPECT_TRUE(_view.TryInteractSecondary(nullptr));
    // The primary interaction went to BulkSubmit and the secondary one to Submit, in that order.
    EXPECT_EQ(_sent, (std::vector<std::string>{"bulk", "submit"}));
    // Being unlocked is not enough for the secondary action; it still needs Available to agree.
    _available = false;
    EXPECT_FALSE(_view.CanInteractSecondary(nullptr));
}

TEST_F(FlyerRackViewTest, OwnsOnlyItsInteractionColliderAndIsInertOnceUnbound) {
    SceneObject& other = _engine.CreateObject("Other");
    auto& otherCollider = other.AddComponent<Engine::Physics::BoxCollider>();
    EXPECT_TRUE(_view.OwnsInteractionCollider(_collider));
    EXPECT_TRUE(_view.IsOwnBodyCollider(_collider));
    EXPECT_FALSE(_view.OwnsInteractionCollider(otherCollider));
    EXPECT_FALSE(_view.IsOwnBodyCollider(otherCollider));

    // _available is still true and _label still holds a count, so the refusals and the plain text
    // below show that Unbind cuts the view off from its callbacks.
    _view.Unbind();
    EXPECT_FALSE(_view.CanInteract(nullptr));
    EXPECT_FALSE(_view.TryInteract(nullptr));
    EXPECT_FALSE(_view.BulkUnlocked());
    EXPECT_EQ(_view.ActionText(), "领取传单");
    EXPECT_EQ(_view.ActionIconKey(), "flyer_take");
    EXPECT_TRUE(_sent.empty());
}

// Twenty metres gives the middle case, while 1 m and 100 m pin the short and long ends. The arc
// does not simply scale with distance: five times the length raises it only from 2.4 m to 3.0 m.
TEST_F(FlyerRackViewTest, FlightTimesAndArcsFollowTheDistance) {
    EXPECT_NEAR(FlyerRackView::FlightDuration(20.0f), 1.15, 1e-6);
    EXPECT_NEAR(FlyerRackView::FlightArc(20.0f), 2.4f, 1e-5f);
    EXPECT_NEAR(FlyerRackView::FlightDuration(1.0f), 0.5, 1e-6);
    EXPECT_NEAR(FlyerRackView::FlightArc(1.0f), 0.45f, 1e-6f);
    EXPECT_NEAR(FlyerRackView::FlightDuration(100.0f), 1.6, 1e-6);
    EXPECT_NEAR(FlyerRackView::FlightArc(100.0f), 3.0f, 1e-6f);
}

TEST_F(FlyerRackViewTest, ASheetFliesFromTheAnchorToTheRecipientAndIsDestroyedAtTheEnd) {
    SceneObject& walker = _engine.CreateObject("Walker");
    walker.GetTransform().SetPosition({0.0f, 0.0f, 20.0f});
    _view.PlayDistribution({"ped-1"}, [&](const std::string& id) {
        return id == "ped-1" ? &walker.GetTransform() : nullptr;
    });
    // Playing a distribution creates the container and the first sheet straight away, before any
    // frame has run.
    SceneObject* container = _view.Flights();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->Name(), "RackFlyers");
    ASSERT_EQ(container->ChildCount(), 1u);
    SceneObject& sheet = container->Child(0);
    ExpectNear(sheet.GetTransform().Position(), {0.0f, 0.0f, 0.0f});

    StepFrames(1, 0.575);  // half way: p = 0.5, arc 2.4 m at its top
    // The goal lies 1.25 m above the walker's origin. Half way along the straight line is (0,
    // 0.625, 10), and the arc adds 2.4 m, so the sheet is expected at (0, 3.025, 10).
    ExpectNear(sheet.GetTransform().Position(), Vec3{0.0f, 1.25f, 20.0f} * 0.5f + Vec3{0.0f, 2.4f, 0.0f});
    // The total is now 1.175 s, just past the 1.15 s that a 20 m flight takes, so the flight is
    // over.
    StepFrames(1, 0.6);
    EXPECT_EQ(_view.FlightCount(), 0u);
    // The flight leaves the count at once, but its sheet is only gone from the container after
    // another frame.
    StepFrames(1);
    EXPECT_EQ(container->ChildCount(), 0u);
}

TEST_F(FlyerRackViewTest, UnresolvedRecipientsAreRetriedForHalfASecondThenDropped) {
    SceneObject& late = _engine.CreateObject("Late");
    late.GetTransform().SetPosition({0.0f, 0.0f, 1.0f});
    // Captured by reference and raised after each step, so "late" resolves during the fourth step,
    // when the value is 3.
    int frames = 0;
    _view.PlayDistribution({"late", "never"}, [&](const std::string& id) -> Engine::Transform* {
        return id == "late" && frames >= 3 ? &late.GetTransform() : nullptr;
    });
    // Recipients still waiting to be resolved count as flights even though they have no sheet yet.
    EXPECT_EQ(_view.FlightCount(), 2u);
    // Seven frames must outlast the retry time of "never" while the flight to "late", which began
    // on the fourth, is still in the air.
    for (; frames < 7; ++frames) {
        StepFrames(1);
    }
    EXPECT_EQ(_view.FlightCount(), 1u);  // "never" gave up without a sheet
    EXPECT_EQ(_view.Flights()->ChildCount(), 1u);
}

TEST_F(FlyerRackViewTest, AVanishedRecipientEndsItsFlightAndUnbindEndsTheRest) {
    SceneObject& first = _engine.CreateObject("First");
    SceneObject& second = _engine.CreateObject("Second");
    first.GetTransform().SetPosition({0.0f, 0.0f, 10.0f});
    second.GetTransform().SetPosition({0.0f, 0.0f, 10.0f});
    bool firstGone = false;
    _view.PlayDistribution({"a", "b"}, [&](const std::string& id) -> Engine::Transform* {
        if (id == "a") {
            return firstGone ? nullptr : &first.GetTransform();
        }
        return &second.GetTransform();
    });
    // One frame with both recipients present, so the next one tests a recipient lost in mid-flight
    // rather than one that was never found.
    StepFrames(1);
    firstGone = true;
    first.SetActive(false);
    StepFrames(1);
    EXPECT_EQ(_view.FlightCount(), 1u);

    // Taken before Unbind, because Flights() returns null afterwards and the old container could
    // not be checked.
    SceneObject* container = _view.Flights();
    _view.Unbind();
    EXPECT_EQ(_view.FlightCount(), 0u);
    EXPECT_TRUE(container->IsDestroyRequested());
    EXPECT_EQ(_view.Flights(), nullptr);
}

// ---- Held stack -------------------------------------------------------------------------------------------------

class FlyerHeldViewTest : public StartedEngineTest {
protected:
    SceneObject& _player = _engine.CreateObject("Player");
    PlayerCarrySlot& _slot = _player.AddComponent<PlayerCarrySlot>();
    SceneObject& _stack = _engine.CreateObject("FlyerStack");
    // Added before the view on the same object; the first test expects the view to have found it
    // and to have become its authoritative action.
    CarryableEntity& _carryable = _stack.AddComponent<CarryableEntity>();
    FlyerHeldView& _view = _stack.AddComponent<FlyerHeldView>();

    void SetUp() override {
        _slot.BindViewHoldSocket(&_player.CreateChild("Socket").GetTransform());
    }
};

TEST_F(FlyerHeldViewTest, DroppingTheHeldStackAnswersWithTheReturnCallback) {
    EXPECT_TRUE(_view.UsesAuthority());
    EXPECT_EQ(_view.Carryable(), &_carryable);
    EXPECT_EQ(_carryable.AuthoritativeAction(), &_view);
    // The view refuses pickups outright; the stack enters the slot through ApplyAuthoritativeCarry
    // instead.
    EXPECT_FALSE(_view.TryRequestPickup(_slot));
    EXPECT_FALSE(_view.TryRequestDrop(_slot, {}, {}));  // the slot is empty

    ASSERT_TRUE(_slot.ApplyAuthoritativeCarry(&_carryable));
    EXPECT_FALSE(_view.TryRequestDrop(_slot, {}, {}));  // no callback
    int returns = 0;
    bool answer = false;
    // The callback's result becomes the result of the drop. Both variables are captured by
    // reference, so the same lambda can refuse first and accept later.
    _view.Return = [&] { return ++returns, answer; };
    // Dropping through the slot rather than the view checks that the slot passes the request on to
    // the carryable's authoritative action.
    EXPECT_FALSE(_slot.TryDropHeld({1.0f, 0.0f, 0.0f}, {}));
    answer = true;
    EXPECT_TRUE(_slot.TryDropHeld({1.0f, 0.0f, 0.0f}, {}));
    EXPECT_EQ(returns, 2);
    // Even an accepted request leaves the stack in the slot.
    EXPECT_EQ(_slot.HeldEntity(), &_carryable);  // the host decides
}

TEST_F(FlyerHeldViewTest, ASlotHoldingAnotherCarryableIsRefused) {
    SceneObject& box = _engine.CreateObject("Box");
    auto& other = box.AddComponent<CarryableEntity>();
    ASSERT_TRUE(_slot.TryCarry(&other));
    // Return would say yes, so the refusal has to come from the slot holding something other than
    // this view's own carryable.
    _view.Return = [] { return true; };
    EXPECT_FALSE(_view.TryRequestDrop(_slot, {}, {}));
}

TEST_F(FlyerHeldViewTest, TheHeldStackTemplateShowsThePlayersCount) {
    const auto sheet = SheetTemplate();
    // The sheet template is captured by value, so the shared pointer keeps it alive for as long as
    // the build function exists.
    Engine::ObjectTemplate held("HeldFlyers", [sheet](SceneObject& root) {
        root.AddComponent<CarryableEntity>();
        root.AddComponent<FlyerHeldView>();
        root.AddComponent<FlyerCarryPresentation>().SetSheet(&root.CreateChild("Sheet").GetTransform(), sheet);
    });
    SceneObject& stack = _engine.Instantiate(held, _engine.Scenes().ActiveScene());
    auto* carryable = stack.GetComponent<CarryableEntity>();
    ASSERT_TRUE(_slot.ApplyAuthoritativeCarry(carryable));

    Shared::FlyerState state;
    state.Held = {{"local", 4}, {"other", 2}};
    auto* presentation = stack.GetComponent<FlyerCarryPresentation>();
    // Count picks one player's entry: 4 for "local", not the total of 6.
    presentation->SetCount(state.Count("local"));
    std::size_t shown = 0;
    for (SceneObject* each : presentation->Sheets()) {
        // Counts active sheets rather than the list's size, because sheets stay in the list when
        // they are hidden.
        shown += each->ActiveSelf() ? 1u : 0u;
    }
    EXPECT_EQ(shown, 4u);
    EXPECT_EQ(stack.GetComponent<FlyerHeldView>()->Carryable(), carryable);
}

// ---- Hand stack -------------------------------------------------------------------------------------------------

class FlyerCarryPresentationTest : public StartedEngineTest {
protected:
    Player::Client::Testing::PlayerBody _body = Player::Client::Testing::BuildPlayerBody(_engine, "Carrier");
    SceneObject& _stack = _engine.CreateObject("HandStack");
    SceneObject& _sheet = _stack.CreateChild("Sheet");
    FlyerCarryPresentation& _view = _stack.AddComponent<FlyerCarryPresentation>();
    int _received = 0;

    void SetUp() override {
        _view.SetSheet(&_sheet.GetTransform(), SheetTemplate());
    }

    std::function<void()> Received() {
        return [this] { ++_received; };
    }
};

TEST_F(FlyerCarryPresentationTest, TheStackShowsTheCountAndKeepsItsSheets) {
    _view.SetCount(5);
    std::vector<SceneObject*> sheets = _view.Sheets();
    ASSERT_EQ(sheets.size(), 5u);
    EXPECT_EQ(sheets[0], &_sheet);
    ExpectNear(sheets[2]->GetTransform().LocalPosition(), {0.008f, 0.007f, 0.003f});
    // The third sheet is turned by -1.3 degrees, which EulerAngles reports as 358.7.
    EXPECT_NEAR(Engine::EulerAngles(sheets[2]->GetTransform().LocalRotation()).z, 360.0f - 1.3f, 1e-2f);

    // Lowering the count hides sheets and keeps the objects: five remain in the list, with the
    // first three active.
    _view.SetCount(3);
    sheets = _view.Sheets();
    ASSERT_EQ(sheets.size(), 5u);
    EXPECT_EQ(_view.VisibleCount(), 3);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        EXPECT_EQ(sheets[i]->ActiveSelf(), i < 3) << i;
    }
    _view.SetCount(0);
    for (SceneObject* sheet : _view.Sheets()) {
        EXPECT_FALSE(sheet->ActiveSelf());
    }
}

TEST_F(FlyerCarryPresentationTest, BindAttachesToTheCarrySocketOnce) {
    _view.Bind(_body.Presenter);
    EXPECT_EQ(_stack.Parent(), _body.CarrySocket);
    EXPECT_EQ(_view.Body(), _body.Presenter);
    _view.PlayGive(nullptr, Received());
    // A repeated bind that changes nothing must not cancel a give in progress, unlike a bind to
    // another body.
    _view.Bind(_body.Presenter);  // same body, same socket: the give goes on
    EXPECT_TRUE(_view.IsGiving());
}

TEST_F(FlyerCarryPresentationTest, TheSheetFliesToTheRecipientThenTheCallbackRuns) {
    _view.Bind(_body.Presenter);
    SceneObject& walker = _engine.CreateObject("Walker");
    walker.GetTransform().SetPosition({3.0f, 0.0f, 3.0f});
    _view.PlayGive(&walker.GetTransform(), Received());
    SceneObject* outgoing = _view.Outgoing();
    ASSERT_NE(outgoing, nullptr);
    EXPECT_EQ(outgoing->Name(), "OutgoingFlyer");
    EXPECT_EQ(outgoing->Parent(), _body.CarrySocket);
    EXPECT_TRUE(_view.IsGiving());

    // The two steps bracket the flight: still under way after 0.2 s, finished by 0.5 s in total.
    StepFrames(1, 0.2);
    EXPECT_EQ(_received, 0);
    StepFrames(1, 0.3);
    EXPECT_EQ(_received, 1);
    EXPECT_FALSE(_view.IsGiving());
    EXPECT_EQ(_view.Outgoing(), nullptr);
    StepFrames(1);
    EXPECT_EQ(_body.CarrySocket->ChildCount(), 1u);  // only the stack is left
}

TEST_F(FlyerCarryPresentationTest, TheLastStepReachesTheGoalShrunk) {
    _view.Bind(_body.Presenter);
    std::optional<Vec3> landed;
    float scale = 0.0f;
    // The callback reads Outgoing() without a null check, which relies on the sheet still existing
    // while the callback runs.
    _view.PlayGive(nullptr, [&] {
        landed = _view.Outgoing()->GetTransform().Position();
        scale = _view.Outgoing()->GetTransform().LocalScale().x;
    });
    const Vec3 departure = _view.Outgoing()->GetTransform().Position();
    StepFrames(1, 0.5);
    ASSERT_TRUE(landed.has_value());
    // With no recipient the sheet heads for a point 0.6 m along the stack's forward direction from
    // where it departed.
    ExpectNear(*landed, departure + _stack.GetTransform().Forward() * 0.6f);
    EXPECT_NEAR(scale, 0.65f, 1e-4f);
}

TEST_F(FlyerCarryPresentationTest, ACancelledGiveNeverCallsBackAndDropsItsSheet) {
    Player::Client::Testing::PlayerBody other = Player::Client::Testing::BuildPlayerBody(_engine, "Other");
    _view.Bind(_body.Presenter);
    // Starts a give and returns its sheet, so each way of cancelling can be checked on the sheet
    // it should remove.
    const auto restart = [this] {
        _view.PlayGive(nullptr, Received());
        return _view.Outgoing();
    };

    SceneObject* first = restart();
    SceneObject* second = restart();  // another give
    EXPECT_TRUE(first->IsDestroyRequested());
    _view.Bind(other.Presenter);      // another body
    EXPECT_TRUE(second->IsDestroyRequested());
    EXPECT_EQ(_stack.Parent(), other.CarrySocket);
    SceneObject* third = restart();
    _view.SetEnabled(false);          // disabled
    EXPECT_TRUE(third->IsDestroyRequested());
    EXPECT_EQ(_view.Outgoing(), nullptr);
    // Enough frames for a surviving give to finish, so a count of zero shows that all three were
    // dropped rather than delayed.
    StepFrames(10);
    EXPECT_EQ(_received, 0);

    // A disabled view still answers the caller, but without a flight.
    _view.PlayGive(nullptr, Received());  // inactive: at once
    EXPECT_EQ(_received, 1);
}

// With no body bound there is no socket to fly from, so the give completes inside the call and
// creates no sheet.
TEST_F(FlyerCarryPresentationTest, AGiveWithoutABodyCallsBackAtOnce) {
    _view.PlayGive(nullptr, Received());
    EXPECT_EQ(_received, 1);
    EXPECT_EQ(_view.Outgoing(), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Flyers::Client
