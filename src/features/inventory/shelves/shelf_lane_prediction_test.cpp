/*
 * Drives a shelf lane against a scripted runtime and checks that predicted restocks appear at once
 * and settle on the host's answer. The fixture keeps a mirror of lane and box; a test typically
 * clicks, changes the mirror or commits or refuses the request, then calls Fold so that the
 * runtime updates or ends the lane's prediction. Assertions compare the lane's quantity, the
 * visible units, the box count and the landing callbacks. Flights need engine steps, so tests that
 * wait for landings advance time in between.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/inventory/shelves/shelves_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Testing::FakeProductBox;
using Testing::ShelfSceneTest;

constexpr const char* ShelfId = "shelf.x";
constexpr const char* LaneId = "lane.0";
constexpr const char* OtherPlayer = "player.other";

// An online lane of cola holding 5 (capacity 24) and a held box of 12, mirrored by the scripted runtime.
class ShelfLanePredictionTest : public ShelfSceneTest {
protected:
    void SetUp() override {
        ShelfSceneTest::SetUp();
        Prepare();
    }
    // The runtime goes before the engine: unbind the lane first, as the scene binding does.
    void TearDown() override {
        // LaneRef goes empty when a test has destroyed the lane, which the raw Lane pointer cannot
        // tell.
        if (auto* lane = LaneRef.Get()) {
            lane->SetNetworkRuntime(nullptr);
        }
    }

public:
    // Builds one complete scene. A test that calls it again must destroy the old shelf and box
    // first, because the assignment to Runtime frees the object the old lane is bound to.
    void Prepare() {
        Runtime = std::make_unique<Testing::ScriptedInventoryRuntime>();
        Landed = 0;
        // Fresh counters keep the visuals of an earlier case out of this case's live count.
        Visuals->Counters = std::make_shared<Testing::VisualCounters>();
        Lane = &LaneOf(BuildShelf(ShelfId, "shelf.ambient.basic"));
        Box = &MakeBox("box.1", "product.cola", 12);
        Runtime->Lanes[ShelfLaneKey(ShelfId, LaneId)] = {LaneId, "product.cola", 5, 24, 7};
        Runtime->Boxes["box.1"] = Testing::BoxState("box.1", "product.cola", 12, 24, 3);
        Lane->SetNetworkRuntime(Runtime.get());
        LaneRef = Lane;
        // Display and mirror start equal, with 5 on the lane and 12 in the box, so a later
        // difference comes from the prediction.
        Lane->ApplyNetworkState(&MirrorLane());
        Box->SetState(12, 24, false);
        Hold(Box);
    }

    Shared::ShelfLaneStateDto& MirrorLane() { return Runtime->Lanes.at(ShelfLaneKey(ShelfId, LaneId)); }
    Shared::ProductBoxStateDto& MirrorBox() { return Runtime->Boxes.at("box.1"); }

    // The id is read from the newest request; it ties a later commit or refusal to this click.
    std::string Click() {
        Wait();
        EXPECT_TRUE(Lane->TryInteract(Slot));
        return Runtime->Requests.back().RequestId;
    }

    // A committed restock of the local player's click as the scene binding hands it over.
    void ApplyCommit(const std::string& requestId, const Shared::ShelfLaneStateDto& lane,
                     const Shared::ProductBoxStateDto& box, int units) {
        Lane->ApplyCommittedRestock(Box, &box, &lane, units, [this] { ++Landed; }, requestId,
                                    Runtime->LocalPlayerId);
    }

    // Small steps let staggered flights and their callbacks run in order; 0.6 seconds is about
    // thirty steps.
    void StepSeconds(double seconds) {
        for (double t = 0.0; t < seconds; t += 0.02) {
            _engine.Step(0.02);
        }
    }

    int Shown() const { return Lane->Presentation()->VisibleUnitCount(); }

    std::unique_ptr<Testing::ScriptedInventoryRuntime> Runtime;
    ShelfLaneEntity* Lane = nullptr;
    Engine::ObjectRef<ShelfLaneEntity> LaneRef;
    FakeProductBox* Box = nullptr;
    int Landed = 0;
};

TEST_F(ShelfLanePredictionTest, AClickIsShownAtOnceAndReconciledWithTheHostsAnswer) {
    struct Case {
        const char* Name;
        // After the click has been predicted: what the host and other players do, then the runtime folds.
        std::function<void(ShelfLanePredictionTest&, const std::string&)> Answer;
        // Quantity before the runtime folds; a refusal still shows the predicted 6 here.
        int LaneAfterAnswer;
        int LaneAtEnd;
        int BoxAtEnd;
        int LandedAtEnd;
    };
    const Case cases[] = {
        {"accepted",
         [](ShelfLanePredictionTest& t, const std::string& id) {
             auto [lane, box] = t.Runtime->Commit(id);
             t.ApplyCommit(id, lane, box, 1);  // already shown: nothing moves
         },
         6, 6, 11, 1},
        {"refused",
         [](ShelfLanePredictionTest& t, const std::string& id) { t.Runtime->Refuse(id); }, 6, 5, 12, 0},
        {"superseded by another player's restock, then refused as stale",
         [](ShelfLanePredictionTest& t, const std::string& id) {
             // The mirror rises from 5 to 8 while the lane predicts 6. The foreign id does not
             // match the prediction, so the three units play as an ordinary restock and the lane
             // shows 8.
             auto& mirror = t.MirrorLane();
             mirror.Quantity = 8;
             ++mirror.Revision;
             auto flying = std::vector<Engine::SceneObject*>{};
             for (int i = 0; i < 3; ++i) {
                 auto& unit = t.Visuals->CreateVisual(t.Product("product.cola")->UnitDisplayModel(),
                                                      t.Box->Object().GetTransform());
                 flying.push_back(&unit);
             }
             t.Lane->ApplyCommittedRestockPresentation(t.Product("product.cola").get(), &mirror, 3, flying,
                                                       [&t] { ++t.Landed; }, "0123456789abcdef0123456789abcdef",
                                                       OtherPlayer);
             t.StepSeconds(0.6);  // the other player's units land
             // The refused prediction then ends on the mirror's 8, and the box returns to 12.
             t.Runtime->Refuse(id);
         },
         8, 8, 12, 3},
        {"committed with a revision the lane did not predict",
         [](ShelfLanePredictionTest& t, const std::string& id) {
             auto [lane, box] = t.Runtime->Commit(id, 1, false);
             lane.Quantity = 9;  // the host had applied more changes first
             // A revision other than the predicted one makes the lane take the host's 9 instead of
             // keeping its 6.
             lane.Revision += 5;
             t.MirrorLane() = lane;
             t.ApplyCommit(id, lane, box, 1);
         },
         9, 9, 11, 1},
        {"the host moved one unit more than predicted",
         [](ShelfLanePredictionTest& t, const std::string& id) {
             // One unit was predicted and two moved: 6 + 1 equals the host's 7, so the prediction
             // is confirmed and the extra unit alone flies.
             auto [lane, box] = t.Runtime->Commit(id, 2, false);
             t.ApplyCommit(id, lane, box, 2);
             EXPECT_EQ(t.Landed, 1);  // at once for the predicted unit, the extra one on landing
             EXPECT_TRUE(t.Lane->IsRestocking());
         },
         7, 7, 10, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (&c != &cases[0]) {
            Prepare();
        }
        const auto id = Click();
        // One unit moves from the 12 in the box to the 5 on the lane before any answer arrives; a
        // unit in flight already counts as shown.
        EXPECT_EQ(Lane->Quantity(), 6);
        EXPECT_EQ(Shown(), 6);
        EXPECT_EQ(Box->Remaining, 11);
        EXPECT_TRUE(Box->Open);
        ASSERT_TRUE(Lane->RestockPrediction().has_value());
        EXPECT_FALSE(Lane->IsPredictionConfirmed());

        c.Answer(*this, id);
        EXPECT_EQ(Lane->Quantity(), c.LaneAfterAnswer);
        EXPECT_EQ(Shown(), c.LaneAfterAnswer);
        // The fold ends the prediction; the steps after it let a flight that is still running
        // land, such as the extra unit in the last case.
        Runtime->Fold();
        StepSeconds(0.6);
        EXPECT_FALSE(Lane->RestockPrediction().has_value());
        EXPECT_EQ(Lane->Quantity(), c.LaneAtEnd);
        EXPECT_EQ(Shown(), c.LaneAtEnd);
        EXPECT_EQ(Box->Remaining, c.BoxAtEnd);
        EXPECT_EQ(Landed, c.LandedAtEnd);
        EXPECT_EQ(Visuals->Counters->Live(), c.LaneAtEnd);  // no flying unit is left in the world
        // The box is released before it is destroyed; shelf and box both go so that the next case
        // can build them again under the same ids.
        Hold(nullptr);
        Lane->Object().GetTransform().Parent()->Object().DestroyImmediate();
        Box->Object().DestroyImmediate();
    }
}

TEST_F(ShelfLanePredictionTest, ClicksInFlightAreReconciledStepByStep) {
    // Two units move per click: 5 + 2 + 2 gives 9 on the lane and 12 - 2 - 2 leaves 8 in the box.
    Runtime->Profile = Shared::InventoryStockingProfile(2, 220, 0);
    const auto first = Click();
    const auto second = Click();
    EXPECT_EQ(Lane->Quantity(), 9);
    EXPECT_EQ(Box->Remaining, 8);

    // The first commits; the reconciliation restates the mirror with the second replayed: nothing to show.
    auto [lane, box] = Runtime->Commit(first);
    ApplyCommit(first, lane, box, 2);
    Runtime->Fold();
    EXPECT_TRUE(Lane->RestockPrediction()->IsReconciliation);
    EXPECT_TRUE(Lane->IsPredictionConfirmed());
    EXPECT_EQ(Lane->Quantity(), 9);
    // The two units were on display already, so their callbacks ran at once, without a step of the
    // engine.
    EXPECT_EQ(Landed, 2);

    // Another player takes 4 units: the reconciliation shows fewer and the lane snaps down without flights.
    MirrorLane().Quantity -= 4;
    ++MirrorLane().Revision;
    Runtime->Fold();
    // The mirror held 7 after the first commit; 7 - 4 leaves 3, and the replayed second click adds
    // 2.
    EXPECT_EQ(Lane->Quantity(), 5);
    EXPECT_EQ(Shown(), 5);
    EXPECT_FALSE(Lane->IsRestocking());

    // The second commits and the prediction ends on the mirror's state.
    std::tie(lane, box) = Runtime->Commit(second);
    ApplyCommit(second, lane, box, 2);
    Runtime->Fold();
    EXPECT_FALSE(Lane->RestockPrediction().has_value());
    EXPECT_EQ(Lane->Quantity(), 5);
    EXPECT_EQ(Box->Remaining, 8);
}

TEST_F(ShelfLanePredictionTest, AReconciliationWithMoreUnitsFliesTheDifferenceIn) {
    const auto id = Click();
    // Another player's commit raised the lane by 2 before ours was folded in.
    MirrorLane().Quantity += 2;
    ++MirrorLane().Revision;
    Runtime->Fold();
    // The mirror's 7 plus the replayed click make 8 while 6 are shown, so two units fly.
    EXPECT_EQ(Lane->Quantity(), 8);
    EXPECT_TRUE(Lane->IsRestocking());
    // One unit left the box for the click and two for the difference.
    EXPECT_EQ(Box->BoxPresentation->Detached, 3);
    StepSeconds(0.6);
    EXPECT_EQ(Shown(), 8);
    auto [lane, box] = Runtime->Commit(id);
    ApplyCommit(id, lane, box, 1);
    Runtime->Fold();
    EXPECT_EQ(Lane->Quantity(), 8);
}

TEST_F(ShelfLanePredictionTest, PredictionsForOtherLanesOrBoxesAreIgnored) {
    Click();
    const auto shown = *Lane->RestockPrediction();
    // Each change breaks a single id, so each comparison in the lane's guard is tested by itself.
    for (auto change : std::vector<std::function<void(InventoryRestockPrediction&)>>{
             [](auto& p) { p.ShelfEntityId = "shelf.y"; }, [](auto& p) { p.Lane.LaneId = "lane.1"; },
             [](auto& p) { p.Box.BoxEntityId = "box.2"; }}) {
        auto other = shown;
        other.Lane.Quantity = 20;
        change(other);
        Lane->PresentStockingPrediction(&other);
        EXPECT_EQ(Lane->Quantity(), 6);
        EXPECT_EQ(*Lane->RestockPrediction(), shown);
    }
}

TEST_F(ShelfLanePredictionTest, DisablingTheLaneFallsBackToTheReplica) {
    Click();
    Wait();
    Lane->TryInteract(Slot);
    EXPECT_EQ(Lane->Quantity(), 7);
    // Taken just before disabling, so that the comparison measures the disabling alone.
    const int cancelled = Runtime->CancelledQueues;
    Lane->SetEnabled(false);
    EXPECT_GT(Runtime->CancelledQueues, cancelled);
    // No commit arrived, so both predicted units are dropped and the mirror's values return: the
    // lane goes from 7 to 5 and the box back to 12.
    EXPECT_EQ(Lane->Quantity(), 5);
    EXPECT_EQ(Box->Remaining, 12);
    EXPECT_FALSE(Lane->RestockPrediction().has_value());
    // A subscription that outlived the prediction would let the runtime go on calling a disabled
    // lane.
    EXPECT_EQ(Runtime->Subscribers(), 0);
}

TEST_F(ShelfLanePredictionTest, CommittedRestocksOfOthersFlyFromTheirBox) {
    struct Case {
        const char* Name;
        int Transferred;
        int LaneAfter;
        bool Flies;
    };
    // Zero transferred units take the path that applies the lane state alone: no flight, no
    // callback, and the box keeps its 10.
    for (const Case c : {Case{"two units", 2, 7, true}, Case{"no units", 0, 5, false}}) {
        SCOPED_TRACE(c.Name);
        auto& employeeBox = MakeBox("box.employee", "product.cola", 10);
        const Shared::ShelfLaneStateDto lane{LaneId, "product.cola", 5 + c.Transferred, 24, 8};
        const auto box = Testing::BoxState("box.employee", "product.cola", 10 - c.Transferred, 24, 1, true);
        Landed = 0;
        Lane->ApplyCommittedRestock(&employeeBox, &box, &lane, c.Transferred, [this] { ++Landed; },
                                    "0123456789abcdef0123456789abcdef", "employee.1");
        EXPECT_EQ(Lane->Quantity(), c.LaneAfter);
        EXPECT_EQ(Lane->IsRestocking(), c.Flies);
        EXPECT_EQ(employeeBox.BoxPresentation->Detached, c.Transferred);
        EXPECT_EQ(employeeBox.Remaining, c.Flies ? 8 : 10);
        StepSeconds(0.6);
        EXPECT_EQ(Landed, c.Transferred);
        EXPECT_EQ(Shown(), c.LaneAfter);
        // Puts the lane back to 5, which the next case starts from.
        const Shared::ShelfLaneStateDto reset{LaneId, "product.cola", 5, 24, 9};
        Lane->ApplyNetworkState(&reset);
        employeeBox.Object().DestroyImmediate();
    }
}

// The checks run before the lane changes, so a throw must leave its 5 units as they are and
// destroy the visuals that were handed in.
TEST_F(ShelfLanePredictionTest, ACommittedRestockThatDoesNotFitTheLaneRaisesAndLeavesNoUnitBehind) {
    const Shared::ShelfLaneStateDto water{LaneId, "product.water", 7, 24, 8};
    auto flying = std::vector<Engine::SceneObject*>{
        &Visuals->CreateVisual(Product("product.cola")->UnitDisplayModel(), Box->Object().GetTransform())};
    try {
        Lane->ApplyCommittedRestockPresentation(Product("product.cola").get(), &water, 2, flying, nullptr,
                                                "0123456789abcdef0123456789abcdef", OtherPlayer);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Committed product does not match the shelf lane.");
    }
    EXPECT_EQ(Lane->Quantity(), 5);
    EXPECT_EQ(Visuals->Counters->Live(), 5);

    const Shared::ShelfLaneStateDto overfull{LaneId, "product.cola", 30, 24, 8};
    // Here the product fits, but 30 units exceed the capacity of 24, which raises the range error
    // instead of the mismatch above.
    EXPECT_THROW(Lane->ApplyCommittedRestockPresentation(Product("product.cola").get(), &overfull, 2, {}, nullptr,
                                                         "0123456789abcdef0123456789abcdef", OtherPlayer),
                 Foundation::ArgumentOutOfRangeError);
    EXPECT_EQ(Lane->Quantity(), 5);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
