// Grabs in the store's claw machine on the engine's physics, as the operator's device plays them: the host's stock
// of twelve prizes dropped at its random spots and settled on the pile, the claw steered over a spot and a whole
// local grab to its end. A grab pays when the host's catch at the lift (its own record of the pile) names a prize
// and that prize is the one that fell into the chute. A grab over a prize's centre mostly pays, also at a low frame
// rate; one aimed between prizes mostly does not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/particles/particle_system.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/claw/server/claw_machine_rules.hpp"
#include "features/claw/simulation/claw_local_simulation.hpp"
#include "session/store_day/wiring/claw/claw_aim.hpp"
#include "session/store_scene/store_scene_claw_prizes.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

namespace Lottery = Features::Lottery;
using Engine::Vec2;
using Lottery::Shared::ClawPhase;
using Lottery::Shared::ClawState;
using Lottery::Shared::ClawWire;

// The packaged balance's initial stock.
constexpr std::int32_t Stocked = 12;
constexpr double Frame = 1.0 / 60.0;

class StoreSceneClawTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), packaged.Content());
        site().Bind(false, [] { return true; }, [] { return true; }, [] {});
        simulatedAt = _engine.Physics().SimulatedSeconds();
    }

    StoreDay::ClawMachineSite& site() { return store->Claw->Site(); }

    // Frames of `frameSeconds` for `seconds`, as the store plays them: the grab's clock and the claw's motions take
    // the time the physics simulated (at a low frame rate less than the frame's, the rest dropped).
    void Frames(double seconds, Lottery::Client::ClawLocalSimulation* simulation = nullptr) {
        for (int i = 0; i < std::max(1, static_cast<int>(seconds / frameSeconds + 0.5)); ++i) {
            const double simulated = _engine.Physics().SimulatedSeconds() - simulatedAt;
            simulatedAt += simulated;
            if (simulation != nullptr) {
                simulation->Tick(simulated);
            }
            site().Advance(simulated);
            _engine.Step(frameSeconds);
        }
    }

    // The host's first stocking (its drop spots, as the stock rules draw them), simulated here until the pile
    // settles; the state carries the settled poses the host's device reports.
    ClawState SettledPile(std::mt19937& random) {
        std::uniform_real_distribution<float> unit(0.0F, 1.0F);
        ClawState state = site().InitialState();
        state.RewardsEnabled = true;
        state.Lease = ++lease;
        state.Revision = lease * 100U;
        for (std::int32_t slot = 0; slot < Stocked; ++slot) {
            state.Stock.push_back({slot, 0});
            auto& pose = state.Poses[static_cast<std::size_t>(slot)];
            pose.X = unit(random) * 0.15F - 0.23F;
            pose.Y = unit(random) * 0.2F + 1.25F;
            pose.Z = unit(random) * 0.4F - 0.23F;
            pose.RX = static_cast<float>(random() % 360);
            pose.RY = static_cast<float>(random() % 360);
            pose.RZ = static_cast<float>(random() % 360);
        }
        site().Suspend();
        site().SetSimulator(true, state);
        site().Present(state);
        Frames(6.0);
        state.Poses = site().CapturePoses();
        return state;
    }

    // A spot on the pile at least `clearance` from every prize's centre, or none.
    static std::optional<Vec2> BetweenPrizes(const ClawState& state, float clearance, std::mt19937& random) {
        std::uniform_real_distribution<float> reach(-0.25F, 0.25F);
        for (int tries = 0; tries < 400; ++tries) {
            const Vec2 spot(reach(random), reach(random));
            const bool clear = std::all_of(state.Stock.begin(), state.Stock.end(), [&](const auto& entry) {
                const auto& pose = state.Poses[static_cast<std::size_t>(entry.Id)];
                return pose.Y < ClawWire::PileFloor || std::hypot(pose.X - spot.x, pose.Z - spot.y) >= clearance;
            });
            if (clear && !ClawWire::OverChute(spot.x, spot.y)) {
                return spot;
            }
        }
        return std::nullopt;
    }

    // One whole grab aimed at `aim`; true when it pays.
    bool GrabPays(ClawState state, Vec2 aim) {
        state.Owner = "player.operator";
        state.Phase = ClawPhase::Aiming;
        state.X = state.Z = -0.14F;
        state.Height = ClawWire::ParkedHeight;
        state.Revision += 1;
        Lottery::Client::ClawLocalSimulation simulation(site(), state);
        simulation.Move(aim.x - state.X, aim.y - state.Z);
        Frames(0.5, &simulation);
        if (!simulation.Grab()) {
            return false;
        }
        const auto started = simulation.State();
        simulation.SynchronizeReward(&started);  // the host took the journalled start
        std::optional<std::int32_t> caught;
        for (int frame = 0; frame < 1200 && !simulation.AwaitingResult(); ++frame) {
            Frames(frameSeconds, &simulation);
            if (!caught && simulation.State().Phase == ClawPhase::Lifting) {
                auto closing = state;
                closing.X = simulation.State().X;
                closing.Z = simulation.State().Z;
                caught = Lottery::Server::ClawMachineRules::Catch(closing, simulation.State().Prize, state.Poses);
            }
        }
        const auto chute = simulation.CaptureCompletion().Prize;
        return simulation.AwaitingResult() && caught && *caught >= 0 && chute == *caught;
    }

    Testing::PackagedStoreContent packaged;
    std::unique_ptr<StoreScene> store;
    std::uint32_t lease = 0;
    double frameSeconds = Frame;
    double simulatedAt = 0.0;
};

TEST_F(StoreSceneClawTest, AGrabOverAPrizesCentreMostlyPaysAndOneBetweenPrizesMostlyMisses) {
    constexpr int Piles = 10;
    int aimedPaid = 0;
    int betweenPaid = 0;
    int between = 0;
    for (int pile = 0; pile < Piles; ++pile) {
        std::mt19937 random(1000U + static_cast<unsigned>(pile));
        const auto state = SettledPile(random);
        const auto top = StoreDay::ClawAim::TopPrize(state);
        ASSERT_TRUE(top) << "pile " << pile;
        aimedPaid += GrabPays(state, *top) ? 1 : 0;

        const auto settled = SettledPile(random);
        if (const auto spot = BetweenPrizes(settled, 0.06F, random)) {
            ++between;
            betweenPaid += GrabPays(settled, *spot) ? 1 : 0;
        }
    }
    EXPECT_GE(aimedPaid, 8) << "of " << Piles << " grabs over the top prize's centre";
    ASSERT_GE(between, Piles / 2) << "piles with a spot 6 cm from every prize";
    EXPECT_LE(betweenPaid * 10, between * 4) << betweenPaid << " of " << between << " grabs between prizes paid";
}

// A player whose store draws 5 or 3 frames a second (the physics then drops time, at most 8 steps of 0.02 s a
// frame) still mostly wins a grab over a prize's centre: the claw's phases and motions keep with the physics.
TEST_F(StoreSceneClawTest, AtALowFrameRateAGrabOverAPrizesCentreStillMostlyPays) {
    constexpr int Piles = 10;
    for (const double frame : {0.2, 0.33}) {
        int paid = 0;
        for (int pile = 0; pile < Piles; ++pile) {
            std::mt19937 random(1000U + static_cast<unsigned>(pile));
            frameSeconds = Frame;
            const auto state = SettledPile(random);
            const auto top = StoreDay::ClawAim::TopPrize(state);
            ASSERT_TRUE(top) << "pile " << pile;
            frameSeconds = frame;
            paid += GrabPays(state, *top) ? 1 : 0;
        }
        EXPECT_GE(paid, 7) << "of " << Piles << " grabs over the top prize's centre at frames of " << frame << " s";
    }
}

// Every device shows a stocked prize in its rarity's colours with as many studs as its rank, swings the chute's door
// open as the claw lets go over it, and throws confetti over the chute when it sees a prize won (not when it first
// sees a machine already showing the award).
TEST_F(StoreSceneClawTest, PrizesShowTheirRarityTheDoorOpensOverTheChuteAndAWinThrowsConfetti) {
    auto state = site().InitialState();
    state.RewardsEnabled = true;
    state.Revision = 1;
    state.Stock = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 2}};
    site().Present(state);
    const auto prize = [&](int slot) { return store->Claw->Object().FindChild("Prize " + std::to_string(slot)); };
    const auto material = [&](int slot, const char* part) {
        return prize(slot)->FindChild(part)->GetComponent<Engine::MeshRenderer>()->SharedMaterials().front();
    };
    const auto studs = [&](int slot) {
        int shown = 0;
        for (int stud = 0; stud < 3; ++stud) {
            shown += prize(slot)->FindChild("Stud " + std::to_string(stud))->ActiveSelf() ? 1 : 0;
        }
        return shown;
    };
    EXPECT_EQ(material(2, "PlushX"), material(4, "PlushZ")) << "one rarity, one colour, every block of the body";
    for (const auto& [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {0, 3}}) {
        EXPECT_NE(material(a, "PlushX"), material(b, "PlushX")) << a << " and " << b;
        EXPECT_NE(material(a, "Ear"), material(b, "Ear")) << a << " and " << b;
    }
    for (const auto& [slot, shown] : {std::pair{0, 0}, {1, 2}, {2, 3}, {3, 1}}) {
        EXPECT_EQ(studs(slot), shown) << "prize " << slot;
    }
    EXPECT_FALSE(prize(5)->ActiveSelf()) << "a slot out of stock shows nothing";

    // The claw lets go over the chute: the door opens.
    const auto door = store->Claw->Object().FindChild("ChuteDoor");
    ASSERT_NE(door, nullptr);
    state.Owner = "player.other";
    state.Lease = 1;
    state.Cycle = 1;
    state.Phase = ClawPhase::Releasing;
    state.Revision = 2;
    site().Present(state);
    Frames(0.5);
    EXPECT_GT(Engine::EulerAngles(door->GetTransform().LocalRotation()).x, 30.0F);

    // The award arrives: confetti over the chute, once.
    const auto* confetti = store->Claw->Object().FindChild("ClawConfetti")->GetComponent<Engine::ParticleSystem>();
    site().PresentRewardFeedback(state);
    EXPECT_FALSE(confetti->IsPlaying());
    state.Phase = ClawPhase::Result;
    state.Result = Lottery::Shared::ClawResult::Awarded;
    state.Revision = 3;
    site().PresentRewardFeedback(state);
    Frames(0.2);
    EXPECT_TRUE(confetti->IsPlaying());
    EXPECT_TRUE(confetti->HasParticles());
}

// The gate stands between the glass and the operator's place, its notice turned to whoever walks up, closed and
// naming the opening day until that day.
TEST_F(StoreSceneClawTest, TheOpeningGateStandsBeforeTheGlassUntilTheOpeningDay) {
    auto& gate = store->Claw->Gate();
    auto* barrier = gate.Barrier.Get();
    auto* notice = gate.Notice.Get();
    ASSERT_NE(barrier, nullptr);
    ASSERT_NE(notice, nullptr);
    const auto& machine = store->Claw->Object().GetTransform();
    const auto* rail = barrier->FindChild("Rail");
    ASSERT_NE(rail, nullptr);
    const float railZ = machine.InverseTransformPoint(rail->GetTransform().Position()).z;
    const float operatorZ = machine.InverseTransformPoint(store->Claw->OperatorAnchor().Position()).z;
    EXPECT_GT(railZ, 0.34F) << "in front of the glass";
    EXPECT_LT(railZ, operatorZ) << "before the operator's place";
    // A world canvas reads from its -z side.
    const auto* sign = barrier->FindChild("Notice");
    ASSERT_NE(sign, nullptr);
    const auto& canvas = sign->GetTransform();
    const Engine::Vec3 toOperator = store->Claw->OperatorAnchor().Position() - canvas.Position();
    EXPECT_LT(glm::dot(canvas.Forward(), toOperator), 0.0F) << "the notice faces the operator's place";

    struct Case {
        std::int32_t Day;
        std::int32_t UnlockDay;
        bool Closed;
        const char* Notice;
    };
    for (const auto& c : {Case{1, 4, true, "经营完善中\n第4天开放"}, Case{3, 4, true, "经营完善中\n明日开放"},
                          Case{0, 2, true, "经营完善中\n明日开放"}, Case{4, 4, false, nullptr},
                          Case{7, 4, false, nullptr}}) {
        gate.Present(c.Day, c.UnlockDay);
        EXPECT_EQ(barrier->ActiveInHierarchy(), c.Closed) << "day " << c.Day << " of " << c.UnlockDay;
        if (c.Notice != nullptr) {
            EXPECT_EQ(notice->Text(), c.Notice) << "day " << c.Day << " of " << c.UnlockDay;
            EXPECT_TRUE(notice->Object().ActiveInHierarchy());
        }
    }
}

// The glass box fills with the machine's seeded decorative pile: a few bodies that settle on the pile floor inside
// the glass, away from the chute, pass through the prizes, and sleep; the same list on every build. Beside the glass
// the scratch ticket shows its symbols, its rows' prizes and the first row's win mark.
TEST_F(StoreSceneClawTest, TheGlassHoldsASleepingDecorativePileAndAScratchTicketStandsBeside) {
    auto& pile = store->Claw->DecorPile();
    EXPECT_TRUE(pile.IsFilling());
    for (int i = 0; i < 600 && pile.IsFilling(); ++i) {
        _engine.Step(Frame);
    }
    ASSERT_FALSE(pile.IsFilling());
    EXPECT_EQ(pile.VisibleCount(), ClawPrizes::DecorCount);
    Frames(6.0);
    const auto& machine = store->Claw->Object().GetTransform();
    const auto& root = pile.PrizeRoot->GetTransform();
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
        const auto local = machine.InverseTransformPoint(root.GetChild(i).Position());
        EXPECT_LT(std::abs(local.x), 0.33F) << "decor " << i << " inside the glass";
        EXPECT_LT(std::abs(local.z), 0.33F) << "decor " << i;
        EXPECT_GT(local.y, 0.7F) << "decor " << i << " on the pile floor";
        EXPECT_LT(local.y, 1.0F) << "decor " << i << " settled";
        EXPECT_FALSE(ClawWire::OverChute(local.x, local.z)) << "decor " << i;
        const auto* body = root.GetChild(i).Object().GetComponent<Engine::Physics::RigidBody>();
        EXPECT_TRUE(body != nullptr && body->IsSleeping()) << "decor " << i << " asleep";
        const auto* decor = root.GetChild(i).Object().GetComponent<Engine::Physics::Collider>();
        const auto* prize = machine.Object().FindChild("Prize 0")->GetComponent<Engine::Physics::Collider>();
        EXPECT_TRUE(_engine.Physics().GetIgnoreCollision(*decor, *prize)) << "decor " << i;
    }
    EXPECT_EQ(ClawPrizes::DecorVariants(StoreSceneClaw::DecorSeed, 4),
              ClawPrizes::DecorVariants(StoreSceneClaw::DecorSeed, 4));

    const auto& ticket = store->Claw->Ticket();
    ASSERT_EQ(ticket.Symbols.size(), 9U);
    for (const auto* symbol : ticket.Symbols) {
        EXPECT_NE(symbol->SharedMaterials()[0]->GetTexture("_BaseMap"), nullptr);
    }
    ASSERT_EQ(ticket.Labels.size(), 3U);
    EXPECT_EQ(ticket.Labels[0]->Text(), "一等奖 100元");
    EXPECT_TRUE(ticket.Rows[0]->ActiveInHierarchy());
    EXPECT_FALSE(ticket.Rows[1]->ActiveInHierarchy());
    const float side = machine.InverseTransformPoint(ticket.Foil->Object().GetTransform().Position()).x;
    EXPECT_LT(side, -0.4F) << "beside the glass";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
