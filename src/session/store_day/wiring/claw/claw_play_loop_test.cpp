// The local play at a claw machine: a long frame moves and ages the claw like a 0.1 s one, a leave goes again
// every 0.4 s until the host lets go (also after the client came back), and the host's refusals reach the player
// (a refused completion leaves the machine instead of going again).

#include "session/store_day/wiring/claw/claw_play_loop.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Lottery::Shared::ClawAction;
using Lottery::Shared::ClawPhase;
using Lottery::Shared::ClawRequest;
using Lottery::Shared::ClawState;

class ClawPlayLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        site = &engine.CreateObject("claw").AddComponent<ClawMachineSite>();
        site->SetMachineId("claw-a");
        machine.Id = "claw-a";
        machine.Owner = "p1";
        machine.Lease = 3;
        machine.Phase = ClawPhase::Aiming;
        machine.Height = 1.57f;
        ClawPlayPorts ports;
        ports.Ready = [this] { return ready; };
        ports.IsHost = [] { return false; };
        ports.LocalPlayer = [] { return std::string("p1"); };
        ports.Find = [this](std::string_view) { return std::optional<ClawState>(machine); };
        ports.Machine = [this](std::string_view) { return &machine; };
        ports.Owned = [this] { return owned ? std::optional<ClawState>(machine) : std::nullopt; };
        ports.Send = [this](const ClawRequest& request) {
            sent.push_back(request);
            return true;
        };
        ports.BeginSeat = [this](ClawMachineSite&) { return seated = true; };
        ports.EndSeat = [this] { seated = false; };
        ports.Stick = [this] { return stick; };
        ports.Warn = [this](std::string_view text) { warnings.emplace_back(text); };
        ports.ProfileReady = [this] { return profileReady; };
        ports.CouponPlayable = [this] { return stage == 0 || stage == 2 || stage == 4; };
        ports.CouponNeeded = [this] { return stage == 1 || stage == 3; };
        ports.OpenCoupons = [this] { ++couponsOpened; };
        loop.emplace(std::move(ports));
        loop->Bind({site});
    }
    void TearDown() override { loop.reset(); }

    int Count(ClawAction action) const {
        int count = 0;
        for (const auto& request : sent) {
            count += request.Action == action ? 1 : 0;
        }
        return count;
    }

    Engine::EngineInstance engine{Engine::Testing::TestOptions()};
    ClawMachineSite* site = nullptr;
    ClawState machine;
    bool ready = true;
    bool owned = true;
    bool seated = false;
    bool profileReady = false;
    std::int32_t stage = 5;  // the local coupon claw stage
    int couponsOpened = 0;
    Engine::Vec2 stick{0.0f};
    std::vector<ClawRequest> sent;
    std::vector<std::string> warnings;
    std::optional<ClawPlayLoop> loop;
};

// The aim moves by the frame's time, at most a tenth of a second of it; the grab ages by the time the physics
// simulated (the frame's own when none is given), at most the physics' longest step of 0.16 s.
TEST_F(ClawPlayLoopTest, ALongFrameMovesTheAimATenthOfASecondAndAgesTheGrabByTheSimulatedTime) {
    struct Case {
        double Frame;
        std::optional<double> Simulated;
        float Moved;      // along x at full stick
        std::int32_t Age;  // ms into the descent after one more frame
    };
    for (const Case c : {Case{0.05, {}, 0.014f, 50}, Case{0.1, {}, 0.028f, 100}, Case{0.5, {}, 0.028f, 160},
                         Case{3.0, {}, 0.028f, 160}, Case{0.5, 0.16, 0.028f, 160}, Case{0.5, 0.04, 0.028f, 40},
                         Case{0.05, 0.0, 0.014f, 0}}) {
        SCOPED_TRACE(testing::Message() << c.Frame << " s, simulated " << c.Simulated.value_or(-1.0));
        loop->End();
        stick = {1.0f, 0.0f};
        loop->Tick(c.Frame, c.Simulated);
        ASSERT_NE(loop->Simulation(), nullptr);
        EXPECT_NEAR(loop->Simulation()->State().X, c.Moved, 1e-5f);
        EXPECT_EQ(loop->Simulation()->State().Phase, ClawPhase::Aiming);

        stick = {0.0f, 0.0f};
        loop->Grab();
        loop->Tick(c.Frame, c.Simulated);
        EXPECT_EQ(loop->Simulation()->State().Phase, ClawPhase::Descending) << "the descent is stepped, not skipped";
        EXPECT_EQ(loop->Simulation()->State().AgeMilliseconds, c.Age);
    }
}

TEST_F(ClawPlayLoopTest, TheLeaveGoesAgainEvery0_4SecondsUntilTheHostLetsGo) {
    struct Case {
        double Frame;
        int Frames;
        int Resent;
    };
    for (const Case c : {Case{0.15, 12, 4}, Case{0.25, 8, 4}, Case{1.0, 3, 3}}) {
        SCOPED_TRACE(c.Frame);
        owned = true;
        loop->Tick(c.Frame);
        ASSERT_TRUE(seated);
        sent.clear();
        loop->Leave();
        EXPECT_FALSE(seated) << "the player stands up at once";
        EXPECT_EQ(loop->Leaving(), "claw-a");
        ASSERT_EQ(Count(ClawAction::Leave), 1);
        EXPECT_EQ(sent.back().Lease, 3U);
        for (int i = 0; i < c.Frames; ++i) {
            loop->Tick(c.Frame);
        }
        EXPECT_EQ(Count(ClawAction::Leave), 1 + c.Resent);
        EXPECT_FALSE(seated) << "a leaving player is not seated again";

        owned = false;  // the host released the machine
        loop->Tick(c.Frame);
        EXPECT_TRUE(loop->Leaving().empty());
        const auto before = sent.size();
        for (int i = 0; i < 4; ++i) {
            loop->Tick(c.Frame);
        }
        EXPECT_EQ(sent.size(), before);
    }
}

TEST_F(ClawPlayLoopTest, APlayLostWithTheClientIsLeftOnceTheClientIsBack) {
    loop->Tick(0.1);
    ASSERT_TRUE(seated);
    ready = false;
    sent.clear();
    for (int i = 0; i < 5; ++i) {
        loop->Tick(0.2);
    }
    EXPECT_FALSE(seated);
    EXPECT_EQ(loop->Simulation(), nullptr);
    EXPECT_EQ(loop->Leaving(), "claw-a");
    EXPECT_TRUE(sent.empty()) << "nothing goes while the client is not ready";

    ready = true;
    loop->Tick(0.2);
    EXPECT_EQ(Count(ClawAction::Leave), 1);
    EXPECT_FALSE(seated);
}

TEST_F(ClawPlayLoopTest, TheHostsRefusalsReachThePlayer) {
    // A refused Enter shows its reason; other refusals of a free machine show nothing.
    ClawRequest enter;
    enter.Machine = "claw-a";
    loop->Rejected(enter, "机器状态已改变，请稍后再试。");
    ClawRequest poses = enter;
    poses.Action = ClawAction::Poses;
    loop->Rejected(poses, "Stale");
    EXPECT_EQ(warnings, std::vector<std::string>{"机器状态已改变，请稍后再试。"});

    // A refused grab start of a rewards machine rolls the grab back and leaves the machine.
    machine.RewardsEnabled = true;
    machine.Stock = {{0, 1}};
    loop->Tick(0.1);
    loop->Grab();
    ASSERT_TRUE(loop->Simulation()->AwaitingStart());
    ASSERT_FALSE(sent.empty());
    const auto start = sent.back();
    ASSERT_EQ(start.Action, ClawAction::Frame);
    ASSERT_EQ(start.Phase, ClawPhase::Descending);
    sent.clear();
    loop->Rejected(start, "今日机会已用完或机器正在等待补货。");
    EXPECT_EQ(warnings.back(), "今日机会已用完或机器正在等待补货。");
    EXPECT_EQ(Count(ClawAction::Leave), 1);
    EXPECT_EQ(loop->Leaving(), "claw-a");
    EXPECT_FALSE(seated);
}

// The host refuses to settle a grab (a prize it cannot pay): the reason is shown, the player leaves (the host then
// closes the attempt) and the completion is not sent again. A completion refused after its result was settled (a
// second one still under way) changes nothing.
TEST_F(ClawPlayLoopTest, ARefusedCompletionIsShownAndLeavesInsteadOfGoingAgain) {
    machine.RewardsEnabled = true;
    machine.Stock = {{0, 1}};
    loop->Tick(0.1);
    loop->Grab();
    ASSERT_TRUE(loop->Simulation()->AwaitingStart());
    // The host confirms the start; the claw goes down, closes on nothing and comes back.
    machine.Cycle = sent.back().Cycle;
    machine.Phase = ClawPhase::Descending;
    for (int frame = 0; frame < 1200 && Count(ClawAction::Complete) == 0; ++frame) {
        loop->Tick(1.0 / 60.0);
    }
    ASSERT_EQ(Count(ClawAction::Complete), 1);
    ASSERT_TRUE(loop->Simulation()->AwaitingResult());
    machine.Phase = ClawPhase::Returning;
    auto complete = sent.back();
    ASSERT_EQ(complete.Action, ClawAction::Complete);

    // Refused after the host settled it: past, nothing changes.
    machine.Phase = ClawPhase::Result;
    loop->Rejected(complete, "机器状态已改变，请稍后再试。");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(Count(ClawAction::Leave), 0);
    // Refused while the host still waits for it: shown, and the player leaves.
    machine.Phase = ClawPhase::Returning;
    loop->Rejected(complete, "奖品服装无效");
    EXPECT_EQ(warnings, std::vector<std::string>{"奖品服装无效"});
    EXPECT_EQ(Count(ClawAction::Leave), 1);
    EXPECT_EQ(loop->Simulation(), nullptr);
    EXPECT_FALSE(seated);
    for (int frame = 0; frame < 120; ++frame) {
        loop->Tick(1.0 / 60.0);
    }
    EXPECT_EQ(Count(ClawAction::Complete), 1) << "the completion does not go again";
}

// What a machine offers the local player by its stock, the wardrobe's sync and the coupon claw stage, and what E
// at it does: a play asks the host, a bought play's retry first opens the coupon panel, the rest warns.
TEST_F(ClawPlayLoopTest, AMachineOffersWhatTheCouponClawStageAllows) {
    struct Case {
        bool Rewards;
        bool Stocked;
        bool Synced;
        bool Unlimited;
        std::int32_t Stage;
        std::string_view Text;
        bool Enters;
        bool OpensCoupons;
    };
    for (const Case c : {Case{false, false, false, false, 5, ClawPlayLoop::FreePlayText, true, false},
                         Case{true, false, true, false, 0, ClawPlayLoop::RestockText, false, false},
                         Case{true, true, false, false, 0, ClawPlayLoop::SyncingText, false, false},
                         Case{true, true, true, true, 5, ClawPlayLoop::UnlimitedText, true, false},
                         Case{true, true, true, false, 0, ClawPlayLoop::PlayText, true, false},
                         Case{true, true, true, false, 2, ClawPlayLoop::PlayText, true, false},
                         Case{true, true, true, false, 4, ClawPlayLoop::PlayText, true, false},
                         Case{true, true, true, false, 1, ClawPlayLoop::CouponText, false, true},
                         Case{true, true, true, false, 3, ClawPlayLoop::CouponText, false, true},
                         Case{true, true, true, false, 5, ClawPlayLoop::TomorrowText, false, false}}) {
        SCOPED_TRACE(std::string(c.Text) + " at stage " + std::to_string(c.Stage));
        machine = {};
        machine.Id = "claw-a";
        machine.RewardsEnabled = c.Rewards;
        machine.DevelopmentUnlimited = c.Unlimited;
        machine.Stock.clear();
        if (c.Stocked) {
            machine.Stock.push_back({0, 1});
        }
        profileReady = c.Synced;
        stage = c.Stage;
        sent.clear();
        warnings.clear();
        couponsOpened = 0;
        EXPECT_EQ(loop->AvailabilityText(machine), c.Text);
        EXPECT_EQ(loop->Enter(*site), c.Enters);
        EXPECT_EQ(Count(ClawAction::Enter), c.Enters ? 1 : 0);
        EXPECT_EQ(couponsOpened, c.OpensCoupons ? 1 : 0);
        EXPECT_EQ(warnings.size(), c.Enters || c.OpensCoupons ? 0U : 1U);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
