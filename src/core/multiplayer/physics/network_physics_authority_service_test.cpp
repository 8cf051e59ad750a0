/*
 * Exercises the authority service through its public calls: registration, frame judgement,
 * settling, transfer, recovery, restore and capture. The fixture's tests begin with alice owning
 * two bodies at epoch 1, send frames through Submit or SubmitOne, and read back a Verdict. Time is
 * a plain argument in seconds, so every distance allowance can be worked out by hand from the
 * numbers in a test. Steps within a test build on each other: an accepted frame becomes the
 * reference for the next, and even a refused first frame starts its epoch's clock. Planning calls
 * leave the service unchanged, so a test that needs the planned state in force must pass it to
 * ApplyReliableState.
 */
#include "core/multiplayer/physics/network_physics_authority_service.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics {
namespace {

using Error = NetworkPhysicsValidationError;
using Mode = NetworkPhysicsSimulationMode;

// Builds a reliable state on the x axis, so that the difference of two x values is the distance
// the service measures. Rotation and velocities keep the DTO's defaults, which the service must
// accept.
NetworkPhysicsStateDto State(std::string id, std::string owner, std::uint32_t epoch, float x = 0.0f,
                             Mode mode = Mode::OwnerSimulated) {
    NetworkPhysicsStateDto state;
    state.EntityId = std::move(id);
    state.SimulationMode = mode;
    state.SimulationOwnerPeerId = std::move(owner);
    state.AuthorityEpoch = epoch;
    state.Position = NetworkPhysicsPositionDto{x, 0.0f, 0.0f};
    // Reads the field and not `owner`, which was moved from above. A body without owner is at
    // rest, one with an owner is awake.
    state.Sleeping = state.SimulationOwnerPeerId.empty();
    return state;
}

// Builds an awake frame whose rotation and velocities are the DTO's defaults. The "accepted" row
// below depends on those defaults passing every check, so that a test can spoil one field at a
// time.
NetworkPhysicsFrameDto Frame(std::string id, std::uint32_t epoch, std::uint64_t sequence, float x = 0.0f) {
    NetworkPhysicsFrameDto frame;
    frame.EntityId = std::move(id);
    frame.AuthorityEpoch = epoch;
    frame.Sequence = sequence;
    frame.Position = NetworkPhysicsPositionDto{x, 0.0f, 0.0f};
    return frame;
}

// The outcome of one TryCanonicalize call, with the canonical frames unwrapped from their
// optionals so that tests can index them directly.
struct Verdict {
    bool Accepted = false;
    Error Code = Error::None;
    std::vector<NetworkPhysicsFrameDto> Frames;
};

// Alice's two bodies fill her owner limit under the default policy: a third counted body for her
// is refused. Tests that need another owned body therefore give it to bob, or change its mode or
// policy.
class AuthorityServiceTest : public ::testing::Test {
protected:
    // One policy object shared by the bodies registered with it. Changing a field here would
    // change the rules for all of them, which is why tests that need other limits make their own
    // policy.
    std::shared_ptr<NetworkPhysicsPolicy> policy = std::make_shared<NetworkPhysicsPolicy>();
    NetworkPhysicsAuthorityService service{"host"};

    void SetUp() override {
        service.RegisterEntity(State("box.a", "alice", 1), policy);
        service.RegisterEntity(State("box.b", "alice", 1), policy);
    }

    // Takes optional frames so that a test can send an absent one, and a separate outer sequence
    // so that it can disagree with the frames' own.
    Verdict Submit(std::string_view sender, double now, std::uint64_t sequence,
                   std::vector<std::optional<NetworkPhysicsFrameDto>> frames) {
        NetworkPhysicsBatchDto batch;
        batch.Frames = std::move(frames);
        std::optional<NetworkPhysicsBatchDto> canonical;
        Verdict verdict;
        verdict.Code = Error::OutOfBounds;  // must be overwritten
        verdict.Accepted = service.TryCanonicalize(sender, now, sequence, batch, canonical, verdict.Code);
        // Holds for every submission in the fixture's tests: a refusal must leave `canonical`
        // empty, and an acceptance must fill it.
        EXPECT_EQ(verdict.Accepted, canonical.has_value());
        if (canonical) {
            for (const auto& frame : canonical->Frames) {
                // Dereferenced without a check because an accepted batch holds judged frames; an
                // absent frame makes the whole batch fail earlier.
                verdict.Frames.push_back(*frame);
            }
        }
        return verdict;
    }
    Verdict SubmitOne(std::string_view sender, double now, NetworkPhysicsFrameDto frame) {
        // The outer sequence must equal the frame's, or the batch is refused as InvalidIdentity
        // before the rule under test is reached. It is copied before the frame is moved into the
        // call.
        const auto sequence = frame.Sequence;
        return Submit(sender, now, sequence, {std::move(frame)});
    }
    // Plays the router's part: hands the accepted frames back as broadcast under `owner`. The
    // verdict must hold at least one frame, since at(0) raises on an empty list.
    void Broadcast(std::string_view owner, const Verdict& verdict) {
        NetworkPhysicsBatchDto batch;
        for (const auto& frame : verdict.Frames) {
            batch.Frames.emplace_back(frame);
        }
        service.OnCanonicalBroadcastAdmitted(owner, verdict.Frames.at(0).Sequence, batch);
    }
};

// The host's frame check, one rule per row; each row runs on a fresh service.
TEST(AuthorityServiceFrameCheckTest, FramesAreJudgedInTheCheckOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* Name;
        std::string Sender;
        NetworkPhysicsFrameDto Frame;
        Error Expected;
    };
    // Puts the linear speed on x and the spin on y alone, so each argument is itself the magnitude
    // that is compared with the limit.
    auto withVelocity = [](NetworkPhysicsFrameDto frame, float linear, float angular, bool sleeping) {
        frame.LinearVelocity = NetworkPhysicsVectorDto{linear, 0.0f, 0.0f};
        frame.AngularVelocity = NetworkPhysicsVectorDto{0.0f, angular, 0.0f};
        frame.Sleeping = sleeping;
        return frame;
    };
    // Accepts std::nullopt, so that a row can tell an absent rotation from one that is present but
    // all zeros.
    auto withRotation = [](NetworkPhysicsFrameDto frame, std::optional<NetworkPhysicsRotationDto> rotation) {
        frame.Rotation = rotation;
        return frame;
    };
    auto withPosition = [](NetworkPhysicsFrameDto frame, std::optional<NetworkPhysicsPositionDto> position) {
        frame.Position = position;
        return frame;
    };
    // Each row has one fault and names the code it must give. The rows also fix the order of the
    // checks: (8000, 7000, 0) has both coordinates under 10000, but its length is about 10630, so
    // it fails as InvalidNumber before its huge jump is considered. A speed of 0.3 is far below
    // the normal limit and fails just because the frame says it is sleeping.
    const Case cases[] = {
        {"accepted", "alice", Frame("box.a", 3, 5, 1.0f), Error::None},
        {"unknown body", "alice", Frame("box.z", 3, 5), Error::UnknownEntity},
        {"not the owner", "bob", Frame("box.a", 3, 5), Error::InvalidOwner},
        {"owner differs in case", "Alice", Frame("box.a", 3, 5), Error::InvalidOwner},
        {"body without owner", "alice", Frame("box.rest", 3, 5), Error::InvalidOwner},
        {"old epoch", "alice", Frame("box.a", 2, 5), Error::StaleEpoch},
        {"epoch zero", "alice", Frame("box.a", 0, 5), Error::StaleEpoch},
        {"position absent", "alice", withPosition(Frame("box.a", 3, 5), std::nullopt), Error::InvalidNumber},
        {"position beyond 10 km", "alice", withPosition(Frame("box.a", 3, 5), NetworkPhysicsPositionDto{8000, 7000, 0}),
         Error::InvalidNumber},
        {"position not finite", "alice", withPosition(Frame("box.a", 3, 5), NetworkPhysicsPositionDto{nan, 0, 0}),
         Error::InvalidNumber},
        {"rotation of zeros", "alice", withRotation(Frame("box.a", 3, 5), NetworkPhysicsRotationDto{0, 0, 0, 0}),
         Error::InvalidNumber},
        {"rotation absent", "alice", withRotation(Frame("box.a", 3, 5), std::nullopt), Error::InvalidNumber},
        {"velocity not finite", "alice", withVelocity(Frame("box.a", 3, 5), nan, 0, false), Error::InvalidNumber},
        {"too fast", "alice", withVelocity(Frame("box.a", 3, 5), 25.5f, 0, false), Error::ExcessiveVelocity},
        {"spinning too fast", "alice", withVelocity(Frame("box.a", 3, 5), 0, 31.0f, false), Error::ExcessiveVelocity},
        {"too fast while settling", "alice", withVelocity(Frame("box.a", 3, 5), 0.3f, 0, true),
         Error::ExcessiveVelocity},
        {"spinning while settling", "alice", withVelocity(Frame("box.a", 3, 5), 0, 0.3f, true),
         Error::ExcessiveVelocity},
        {"slow enough to settle", "alice", withVelocity(Frame("box.a", 3, 5), 0.19f, 0.2f, true), Error::None},
        {"first frame too far", "alice", Frame("box.a", 3, 5, 4.1f), Error::ExcessiveJump},
        {"first frame turned too far", "alice",
         withRotation(Frame("box.a", 3, 5), NetworkPhysicsRotationDto{0.0f, 0.7372773f, 0.0f, 0.6755902f}),
         Error::ExcessiveJump},  // 95 degrees about y
    };
    // A new service for every row, because even a refused frame may record when the epoch was
    // first seen, which would widen the allowance of a later row.
    for (const auto& c : cases) {
        NetworkPhysicsAuthorityService service("host");
        service.RegisterEntity(State("box.a", "alice", 3), std::make_shared<NetworkPhysicsPolicy>());
        // Registered without owner, so that "body without owner" fails on ownership and not as an
        // unknown body.
        service.RegisterEntity(State("box.rest", "", 3), std::make_shared<NetworkPhysicsPolicy>());
        NetworkPhysicsBatchDto batch;
        batch.Frames.emplace_back(c.Frame);
        std::optional<NetworkPhysicsBatchDto> canonical;
        // No row expects this code, so a path that forgets to write `error` shows up, for accepted
        // frames too.
        Error error = Error::OutOfBounds;
        // Outer sequence 5 matches every row. As this is the first sight of the epoch, no time has
        // elapsed and the distance allowance is exactly 4 m, which 4.1 m exceeds.
        const bool accepted = service.TryCanonicalize(c.Sender, 10.0, 5, batch, canonical, error);
        EXPECT_EQ(error, c.Expected) << c.Name;
        EXPECT_EQ(accepted, c.Expected == Error::None) << c.Name;
    }
}

TEST_F(AuthorityServiceTest, BatchShapeIsCheckedBeforeAnyFrame) {
    // An empty batch is an error and not a trivial success.
    EXPECT_EQ(Submit("alice", 1.0, 7, {}).Code, Error::InvalidNumber);
    // Three frames exceed the batch limit. box.c is not registered, yet the answer is not
    // UnknownEntity, which shows that the count is checked before any body is looked up.
    EXPECT_EQ(Submit("alice", 1.0, 7, {Frame("box.a", 1, 7), Frame("box.b", 1, 7), Frame("box.c", 1, 7)}).Code,
              Error::InvalidNumber);
    // The second frame carries 8 under outer sequence 7. One mismatch refuses the whole batch,
    // including the frame that matches.
    EXPECT_EQ(Submit("alice", 1.0, 7, {Frame("box.a", 1, 7), Frame("box.b", 1, 8)}).Code, Error::InvalidIdentity);
    // The same body twice is refused outright, so one batch cannot move a body in two steps.
    EXPECT_EQ(Submit("alice", 1.0, 7, {Frame("box.a", 1, 7), Frame("box.a", 1, 7)}).Code, Error::InvalidIdentity);
    EXPECT_EQ(Submit("alice", 1.0, 7, {Frame("box.a", 1, 7), std::nullopt}).Code, Error::InvalidIdentity);
    EXPECT_EQ(Submit("alice", 1.0, 7, {Frame("", 1, 7)}).Code, Error::InvalidIdentity);
    // Zero is no valid sequence, even when the batch and the frame agree on it.
    EXPECT_EQ(Submit("alice", 1.0, 0, {Frame("box.a", 1, 0)}).Code, Error::InvalidIdentity);
    // From here the frame is valid and the sender or the clock is not: an empty sender, a negative
    // time and an infinite time share the identity code.
    EXPECT_EQ(Submit("", 1.0, 7, {Frame("box.a", 1, 7)}).Code, Error::InvalidIdentity);
    EXPECT_EQ(Submit("alice", -1.0, 7, {Frame("box.a", 1, 7)}).Code, Error::InvalidIdentity);
    EXPECT_EQ(Submit("alice", std::numeric_limits<double>::infinity(), 7, {Frame("box.a", 1, 7)}).Code,
              Error::InvalidIdentity);
    // Refused batches recorded nothing: the next frame is still an epoch's first.
    EXPECT_TRUE(Submit("alice", 1.0, 7, {Frame("box.a", 1, 7, 3.9f)}).Accepted);
}

TEST_F(AuthorityServiceTest, AcceptedFramesComeBackSortedByEntityIdAndRejectedOnesDropSilently) {
    // Sent as b then a, expected back as a then b. The order of the canonical batch comes from the
    // entity ids and not from the peer.
    const auto both = Submit("alice", 1.0, 4, {Frame("box.b", 1, 4, 1.0f), Frame("box.a", 1, 4, 2.0f)});
    ASSERT_TRUE(both.Accepted);
    EXPECT_EQ(both.Code, Error::None);
    ASSERT_EQ(both.Frames.size(), 2u);
    EXPECT_EQ(both.Frames[0].EntityId, "box.a");
    EXPECT_EQ(both.Frames[1].EntityId, "box.b");
    EXPECT_EQ(both.Frames[0].Position->X, 2.0f);

    // One accepted, one of an old epoch.
    auto rotated = Frame("box.a", 1, 5, 2.1f);
    rotated.Rotation = NetworkPhysicsRotationDto{0.0f, 0.0f, 0.0f, 2.0f};  // normalised in the canonical copy
    // box.b names epoch 2 while its state is at 1, so it is dropped. box.a moves 0.1 m in 0.1 s
    // and passes, and the batch then reports None, not the dropped frame's code.
    const auto mixed = Submit("alice", 1.1, 5, {Frame("box.b", 2, 5, 1.0f), rotated});
    ASSERT_TRUE(mixed.Accepted);
    EXPECT_EQ(mixed.Code, Error::None);
    ASSERT_EQ(mixed.Frames.size(), 1u);
    EXPECT_EQ(mixed.Frames[0].EntityId, "box.a");
    EXPECT_EQ(mixed.Frames[0].Rotation, (NetworkPhysicsRotationDto{0.0f, 0.0f, 0.0f, 1.0f}));

    // Both rejected: the last rejection's code.
    const auto none = Submit("alice", 1.2, 6, {Frame("box.a", 2, 6), Frame("box.b", 1, 6, 500.0f)});
    EXPECT_FALSE(none.Accepted);
    // box.a fails first with StaleEpoch, then box.b with a jump of 499 m from its accepted x of 1.
    // The later code is the one reported.
    EXPECT_EQ(none.Code, Error::ExcessiveJump);
}

TEST_F(AuthorityServiceTest, SequencesMustMoveForwardWithinAnEpoch) {
    ASSERT_TRUE(SubmitOne("alice", 1.0, Frame("box.a", 1, 10)).Accepted);
    // An equal sequence is as stale as a lower one, so a frame delivered twice is accepted once.
    EXPECT_EQ(SubmitOne("alice", 1.1, Frame("box.a", 1, 10)).Code, Error::StaleSequence);
    EXPECT_EQ(SubmitOne("alice", 1.1, Frame("box.a", 1, 9)).Code, Error::StaleSequence);
    // Time running backwards against the last accepted frame.
    EXPECT_EQ(SubmitOne("alice", 0.5, Frame("box.a", 1, 11)).Code, Error::InvalidNumber);

    // Starts box.b at the top of the 64-bit range. Sequences are kept per body, so box.a's 10 has
    // no bearing here.
    ASSERT_TRUE(SubmitOne("alice", 1.0, Frame("box.b", 1, 18446744073709551615u)).Accepted);
    EXPECT_EQ(SubmitOne("alice", 1.1, Frame("box.b", 1, 18446744073709551615u)).Code, Error::StaleSequence);
    // 1 is newer than the largest sequence: the signed difference is 2.
    EXPECT_TRUE(SubmitOne("alice", 1.1, Frame("box.b", 1, 1)).Accepted);
}

TEST_F(AuthorityServiceTest, JumpAllowancesGrowWithTimeFromTheRightReference) {
    // First frame of the epoch: 4 m from the reliable pose plus speed x time since the epoch was first seen.
    EXPECT_EQ(SubmitOne("alice", 2.0, Frame("box.a", 1, 1, 4.1f)).Code, Error::ExcessiveJump);
    // The refused frame at 2.0 started the clock, so 0.01 s have now passed. The same distance
    // that failed at 4 m fits within 4.25 m.
    EXPECT_TRUE(SubmitOne("alice", 2.01, Frame("box.a", 1, 2, 4.1f)).Accepted);  // 4 + 0.01 x 25 = 4.25
    // box.b has its own clock, which starts here. With no time elapsed, 3 m still fits the 4 m
    // first-frame allowance.
    EXPECT_EQ(SubmitOne("alice", 2.0, Frame("box.b", 1, 1, 3.0f)).Code, Error::None);

    // Later frames: speed x time + 0.5 m from the last accepted frame, and from the epoch's anchor.
    EXPECT_TRUE(SubmitOne("alice", 2.11, Frame("box.a", 1, 3, 7.0f)).Accepted);                   // 2.9 m in 0.1 s
    // From 7.0 to 10.1 is 3.1 m in 0.1 s, over the limit of 0.1 x 25 + 0.5 = 3.0 m.
    EXPECT_EQ(SubmitOne("alice", 2.21, Frame("box.a", 1, 4, 10.1f)).Code, Error::ExcessiveJump);  // 3.1 m
    // Measured from the last accepted frame, x 7.0 at 2.11, not from the refused one: 2.5 m of
    // 3.0. The anchor is the epoch's first accepted frame, x 4.1 at 2.01, which allows 0.2 x 25 +
    // 0.5 = 5.5 m.
    EXPECT_TRUE(SubmitOne("alice", 2.21, Frame("box.a", 1, 5, 9.5f)).Accepted);  // 5.4 m of the anchor's 5.5
}

TEST_F(AuthorityServiceTest, TheEpochAnchorBoundsTheWholePath) {
    // Accepted at x 0 and time 1.0; this frame becomes the anchor that the following steps are
    // measured against.
    ASSERT_TRUE(SubmitOne("alice", 1.0, Frame("box.a", 1, 1, 0.0f)).Accepted);
    // Each step fits speed x dt + slack of its predecessor, but the slack would add up.
    float x = 0.0f;
    std::uint64_t sequence = 2;
    double now = 1.0;
    Error last = Error::None;
    // Stops at the first refusal. Step 1 is at 0.7 m of the anchor's 0.75; step 2 is at 1.4 m,
    // where the anchor allows 0.5 + 0.02 x 25 = 1.0. Checked against the previous frame alone, all
    // six steps would pass and `last` would stay None.
    for (int step = 0; step < 6 && last == Error::None; ++step) {
        now += 0.01;
        x += 0.7f;  // 0.01 x 25 + 0.5 = 0.75 per step; the anchor allows only 0.5 + 25 x elapsed
        last = SubmitOne("alice", now, Frame("box.a", 1, sequence++, x)).Code;
    }
    EXPECT_EQ(last, Error::ExcessiveJump);
}

TEST_F(AuthorityServiceTest, ARejectedFrameOnlyRecordsWhenTheEpochWasFirstSeen) {
    // The epoch is seen for the first time here, so 6 m is measured against the bare 4 m
    // allowance.
    EXPECT_EQ(SubmitOne("alice", 5.0, Frame("box.a", 1, 1, 6.0f)).Code, Error::ExcessiveJump);
    // The rejected first frame started the clock: 0.1 s later 4 + 2.5 m are allowed.
    EXPECT_TRUE(SubmitOne("alice", 5.1, Frame("box.a", 1, 2, 6.0f)).Accepted);
    // And it cannot run backwards for a later first frame of another body either.
    EXPECT_EQ(SubmitOne("alice", 5.0, Frame("box.b", 1, 1, 9.0f)).Code, Error::ExcessiveJump);
    // The frame is at the reliable pose and its sequence is new, so time is the sole reason to
    // refuse it: 4.0 lies before the 5.0 that box.b's refused frame recorded.
    EXPECT_EQ(SubmitOne("alice", 4.0, Frame("box.b", 1, 2, 0.0f)).Code, Error::InvalidNumber);
}

TEST_F(AuthorityServiceTest, ASettleNeedsItsSleepingFrameBroadcastFirst) {
    auto sleeping = Frame("box.a", 1, 8, 1.0f);
    sleeping.Sleeping = true;
    // Sleeping frames may still move a little. 0.1 is under the stricter speed limit that applies
    // to them, as 0.19 is in the table above.
    sleeping.LinearVelocity = NetworkPhysicsVectorDto{0.1f, 0.0f, 0.0f};
    const auto verdict = SubmitOne("alice", 1.0, sleeping);
    ASSERT_TRUE(verdict.Accepted);

    std::optional<NetworkPhysicsStateDto> next;
    Error error = Error::None;
    // The service has accepted the frame, but other peers may not have seen it yet. Until the
    // broadcast is reported, settling on its pose is refused.
    EXPECT_FALSE(service.TryPlanSettle("alice", "box.a", 1, 8, next, error));
    EXPECT_EQ(error, Error::SettleNotEligible);
    EXPECT_FALSE(next.has_value());

    Broadcast("bob", verdict);  // stored under another sender: not this owner's frame
    EXPECT_FALSE(service.TryPlanSettle("alice", "box.a", 1, 8, next, error));
    EXPECT_EQ(error, Error::SettleNotEligible);
    Broadcast("alice", verdict);
    // From here the sleeping frame is eligible, and each call gets one argument wrong: the sender,
    // the epoch, the sequence or the body.
    EXPECT_FALSE(service.TryPlanSettle("bob", "box.a", 1, 8, next, error));
    EXPECT_EQ(error, Error::InvalidOwner);
    EXPECT_FALSE(service.TryPlanSettle("alice", "box.a", 2, 8, next, error));
    EXPECT_EQ(error, Error::StaleEpoch);
    // The request must name the very frame that was broadcast; sequence 7 was never accepted, let
    // alone sent out.
    EXPECT_FALSE(service.TryPlanSettle("alice", "box.a", 1, 7, next, error));
    EXPECT_EQ(error, Error::SettleNotEligible);
    EXPECT_FALSE(service.TryPlanSettle("alice", "box.z", 1, 8, next, error));
    EXPECT_EQ(error, Error::UnknownEntity);

    // The plan takes its pose from the broadcast frame (x 1) and not from the reliable state (x
    // 0), clears the owner and raises the epoch from 1 to 2, so frames still under way for epoch 1
    // become stale once it is applied.
    ASSERT_TRUE(service.TryPlanSettle("alice", "box.a", 1, 8, next, error));
    EXPECT_EQ(error, Error::None);
    EXPECT_EQ(next->SimulationOwnerPeerId, "");
    EXPECT_EQ(next->AuthorityEpoch, 2u);
    EXPECT_EQ(next->Position->X, 1.0f);
    EXPECT_TRUE(next->Sleeping);
    // Planning changed nothing.
    std::optional<NetworkPhysicsStateDto> current;
    // Read without overlay, so that the reliable state itself is checked and not the accepted
    // frame.
    ASSERT_TRUE(service.TryCaptureState("box.a", false, current));
    EXPECT_EQ(current->AuthorityEpoch, 1u);

    // A newer accepted frame makes the broadcast one stale.
    ASSERT_TRUE(SubmitOne("alice", 1.1, Frame("box.a", 1, 9, 1.0f)).Accepted);
    // The same request that was granted above. Settling at frame 8 now would put the body back
    // behind frame 9.
    EXPECT_FALSE(service.TryPlanSettle("alice", "box.a", 1, 8, next, error));
    EXPECT_EQ(error, Error::SettleNotEligible);
}

TEST_F(AuthorityServiceTest, TransfersRespectTheOwnerLimitOfCountedBodies) {
    // Without owner at first, so it adds nothing to alice's two bodies until a transfer is
    // planned.
    service.RegisterEntity(State("tool.c", "", 4), policy);
    std::optional<NetworkPhysicsStateDto> next;
    Error error = Error::None;
    // alice owns box.a and box.b: a third counted body is refused.
    EXPECT_FALSE(service.TryPlanAuthorityTransfer("tool.c", 4, "alice", NetworkPhysicsPositionDto{},
                                                  NetworkPhysicsRotationDto{}, next, error));
    EXPECT_EQ(error, Error::OwnerLimit);
    // To the current owner the limit is not checked.
    ASSERT_TRUE(service.TryPlanAuthorityTransfer("box.a", 1, "alice", NetworkPhysicsPositionDto{1, 2, 3},
                                                 NetworkPhysicsRotationDto{0, 0, 0, 3}, next, error));
    // The epoch rises from 1 to 2 although the owner stays the same. The plan also scales the
    // rotation (0, 0, 0, 3) to unit length.
    EXPECT_EQ(next->AuthorityEpoch, 2u);
    EXPECT_EQ(next->Rotation, (NetworkPhysicsRotationDto{0, 0, 0, 1}));
    EXPECT_FALSE(next->Sleeping);
    // Taken from every peer.
    ASSERT_TRUE(service.TryPlanAuthorityTransfer("tool.c", 4, "", NetworkPhysicsPositionDto{},
                                                 NetworkPhysicsRotationDto{}, next, error));
    EXPECT_EQ(next->SimulationOwnerPeerId, "");
    // With nobody left to simulate it, the planned body must be at rest.
    EXPECT_TRUE(next->Sleeping);
    // A body of a policy that does not count goes to alice.
    auto boxes = std::make_shared<NetworkPhysicsPolicy>();
    // The limit does not apply to a body whose own policy leaves it out, even though alice already
    // holds two that count.
    boxes->CountsTowardsOwnerLimit = false;
    service.RegisterEntity(State("box.free", "", 1), boxes);
    EXPECT_TRUE(service.TryPlanAuthorityTransfer("box.free", 1, "alice", NetworkPhysicsPositionDto{},
                                                 NetworkPhysicsRotationDto{}, next, error));

    // One fault per row. bob owns nothing here, so the owner limit cannot hide the code a row
    // expects; the last row's owner holds a line break and is no valid id.
    const struct {
        std::string Id;
        std::uint32_t Epoch;
        std::string Owner;
        std::optional<NetworkPhysicsRotationDto> Rotation;
        Error Expected;
    } refusals[] = {
        {"box.z", 4, "bob", NetworkPhysicsRotationDto{}, Error::UnknownEntity},
        {"tool.c", 3, "bob", NetworkPhysicsRotationDto{}, Error::StaleEpoch},
        {"tool.c", 4, "bob", NetworkPhysicsRotationDto{0, 0, 0, 0}, Error::InvalidNumber},
        {"tool.c", 4, "bob", std::nullopt, Error::InvalidNumber},
        {"tool.c", 4, "bad\nid", NetworkPhysicsRotationDto{}, Error::InvalidOwner},
    };
    for (const auto& r : refusals) {
        EXPECT_FALSE(service.TryPlanAuthorityTransfer(r.Id, r.Epoch, r.Owner, NetworkPhysicsPositionDto{}, r.Rotation,
                                                      next, error));
        EXPECT_EQ(error, r.Expected) << r.Id << " " << r.Owner;
        // `next` still holds the plan for box.free when the loop starts, so this also proves that
        // a refusal clears an earlier result.
        EXPECT_FALSE(next.has_value());
    }
}

TEST_F(AuthorityServiceTest, HostSimulatedBodiesAlwaysGetAnOwnerAndExhaustedEpochsRefuse) {
    // One below the highest epoch, so exactly one more change of authority fits.
    service.RegisterEntity(State("cart.h", "", 4294967294u, 0.0f, Mode::HostSimulated), policy);
    std::optional<NetworkPhysicsStateDto> next;
    Error error = Error::None;
    ASSERT_TRUE(service.TryPlanAuthorityTransfer("cart.h", 4294967294u, "", NetworkPhysicsPositionDto{},
                                                 NetworkPhysicsRotationDto{}, next, error));
    // Asking for no owner gives the body to the host peer, because a host-simulated body may not
    // be left without one.
    EXPECT_EQ(next->SimulationOwnerPeerId, "host");
    EXPECT_EQ(next->AuthorityEpoch, 4294967295u);
    // Planning did not store the new epoch; without this step the next request would fail as
    // StaleEpoch and never reach the exhausted one.
    service.ApplyReliableState(*next);
    EXPECT_FALSE(service.TryPlanAuthorityTransfer("cart.h", 4294967295u, "bob", NetworkPhysicsPositionDto{},
                                                  NetworkPhysicsRotationDto{}, next, error));
    EXPECT_EQ(error, Error::EpochExhausted);

    // With an empty host id there is nobody to fall back on, so the same request is refused
    // instead of leaving the body without owner.
    NetworkPhysicsAuthorityService hostless;
    hostless.RegisterEntity(State("cart.h", "", 1, 0.0f, Mode::HostSimulated), policy);
    EXPECT_FALSE(hostless.TryPlanAuthorityTransfer("cart.h", 1, "", NetworkPhysicsPositionDto{},
                                                   NetworkPhysicsRotationDto{}, next, error));
    EXPECT_EQ(error, Error::InvalidOwner);
}

TEST_F(AuthorityServiceTest, ReliableStatesKeepOrClearWhatWasAccepted) {
    ASSERT_TRUE(SubmitOne("alice", 1.0, Frame("box.a", 1, 1, 2.0f)).Accepted);
    std::optional<NetworkPhysicsStateDto> captured;
    ASSERT_TRUE(service.TryCaptureState("box.a", true, captured));
    EXPECT_EQ(captured->Position->X, 2.0f);
    EXPECT_FALSE(captured->Sleeping);
    ASSERT_TRUE(service.TryCaptureState("box.a", false, captured));
    // Accepting a frame does not touch the reliable state. The accepted pose at x 2 shows up just
    // when the overlay is asked for.
    EXPECT_EQ(captured->Position->X, 0.0f);

    // Same epoch and owner: the last frame and the anchor stay.
    auto same = State("box.a", "alice", 1, 0.5f);
    service.ApplyReliableState(same);
    // Sequence 1 is still remembered after the update, so sending it again is stale.
    EXPECT_EQ(SubmitOne("alice", 1.1, Frame("box.a", 1, 1)).Code, Error::StaleSequence);
    ASSERT_TRUE(service.TryCaptureState("box.a", true, captured));
    // The overlay still wins over the newly stored 0.5, because the accepted frame belongs to the
    // state's epoch.
    EXPECT_EQ(captured->Position->X, 2.0f);

    // A new epoch clears them: the next frame is judged against the reliable pose again.
    service.ApplyReliableState(State("box.a", "alice", 2, 0.5f));
    ASSERT_TRUE(service.TryCaptureState("box.a", true, captured));
    EXPECT_EQ(captured->Position->X, 0.5f);
    // The clock and the reference start again: 4.6 - 0.5 = 4.1 m is too far with no time elapsed,
    // while 4.4 - 0.5 = 3.9 m passes below. Sequence 1 is usable again because the earlier
    // sequence belonged to epoch 1.
    EXPECT_EQ(SubmitOne("alice", 1.1, Frame("box.a", 2, 1, 4.6f)).Code, Error::ExcessiveJump);
    EXPECT_TRUE(SubmitOne("alice", 1.1, Frame("box.a", 2, 1, 4.4f)).Accepted);

    // Returns the error's text, or "applied" when nothing was raised, so that a missing error
    // fails the comparison with a readable value.
    const auto message = [&](const NetworkPhysicsStateDto& state) {
        try {
            service.ApplyReliableState(state);
        } catch (const Foundation::Error& error) {
            return error.Message();
        }
        return std::string("applied");
    };
    EXPECT_EQ(message(State("box.z", "", 1)), "Network physics reliable state targets an unknown entity.");
    EXPECT_EQ(message(State("box.a", "", 3, 0.0f, Mode::External)),
              "Network physics simulation mode is immutable at runtime.");
    EXPECT_EQ(message(State("box.a", "alice", 0)), "A simulation owner requires a non-zero authority epoch.");
}

// The in-place read reports what a capture would: the accepted frame's pose only under the state's epoch.
TEST_F(AuthorityServiceTest, TheLivePositionReadInPlaceMatchesTheCapture) {
    // Compares both reads with and without overlay. The ASSERT macros return from this lambda and
    // not from the test, so later calls still run after a failure.
    const auto agrees = [&](const char* when) {
        for (const bool overlay : {false, true}) {
            std::optional<NetworkPhysicsStateDto> captured;
            ASSERT_TRUE(service.TryCaptureState("box.a", overlay, captured)) << when;
            // Values no capture here reports, so a read that answers true without writing its
            // outputs is noticed.
            std::uint32_t epoch = 99;
            NetworkPhysicsPositionDto position{9.0f, 9.0f, 9.0f};
            ASSERT_TRUE(service.TryReadLivePosition("box.a", overlay, epoch, position)) << when;
            EXPECT_EQ(epoch, captured->AuthorityEpoch) << when << " overlay " << overlay;
            EXPECT_EQ(position, *captured->Position) << when << " overlay " << overlay;
        }
    };
    agrees("registered");
    ASSERT_TRUE(SubmitOne("alice", 1.0, Frame("box.a", 1, 1, 2.0f)).Accepted);
    agrees("after a frame");
    // The accepted frame at x 2 belongs to epoch 1. Under epoch 2 both reads must give 0.5, with
    // or without the overlay.
    service.ApplyReliableState(State("box.a", "alice", 2, 0.5f));
    agrees("under a new epoch");
    std::uint32_t epoch = 0;
    NetworkPhysicsPositionDto position;
    EXPECT_FALSE(service.TryReadLivePosition("box.unknown", true, epoch, position));
}

TEST_F(AuthorityServiceTest, RegistrationNormalisesAndRefusesBadStates) {
    auto rotated = State("box.r", "", 0);
    // Length 5, so it is stored as (0, 0, 0.6, 0.8). The state also has epoch 0, which is allowed
    // as long as the body has no owner.
    rotated.Rotation = NetworkPhysicsRotationDto{0.0f, 0.0f, 3.0f, 4.0f};
    service.RegisterEntity(rotated, policy);
    std::optional<NetworkPhysicsStateDto> captured;
    ASSERT_TRUE(service.TryCaptureState("box.r", false, captured));
    EXPECT_EQ(captured->Rotation, (NetworkPhysicsRotationDto{0.0f, 0.0f, 0.6f, 0.8f}));

    auto invalidMode = State("box.m", "", 0);
    invalidMode.SimulationMode = static_cast<Mode>(0);
    auto zeroRotation = State("box.q", "", 0);
    zeroRotation.Rotation = NetworkPhysicsRotationDto{0, 0, 0, 0};
    auto farAway = State("box.f", "", 0, 10000.5f);
    auto badPolicy = std::make_shared<NetworkPhysicsPolicy>();
    badPolicy->MaximumLinearSpeed = 0.0f;
    // One fault per row, matched by its full message. Rewording an error in the service therefore
    // means changing its row here.
    const struct {
        NetworkPhysicsStateDto State;
        std::shared_ptr<NetworkPhysicsPolicy> Policy;
        std::string Message;
    } cases[] = {
        {State("bad\"id", "", 0), policy, "Network physics state has an invalid entity identity."},
        {invalidMode, policy, "Network physics state has an invalid simulation mode."},
        {State("box.o", " ", 1), policy, "Network physics state has an invalid owner identity."},
        {State("box.e", "bob", 0), policy, "A simulation owner requires a non-zero authority epoch."},
        {zeroRotation, policy, "Network physics state contains an invalid pose."},
        {farAway, policy, "Network physics state contains an invalid pose."},
        {State("box.a", "", 1), policy, "Network physics entity 'box.a' is already registered."},
        {State("box.c", "alice", 1), policy, "Initial network physics owner limit is exceeded."},
        {State("box.p", "", 1), badPolicy, "MaximumLinearSpeed must be finite and positive."},
        {State("box.n", "", 1), nullptr, "Value cannot be null."},
    };
    for (const auto& c : cases) {
        try {
            service.RegisterEntity(c.State, c.Policy);
            // Reached when registration raises nothing, which would otherwise let the row pass
            // unnoticed.
            ADD_FAILURE() << c.Message;
        } catch (const Foundation::Error& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
    }
    // box.a, box.b and box.r: none of the refused states left an entry behind.
    EXPECT_EQ(service.Count(), 3u);
    EXPECT_THROW(NetworkPhysicsAuthorityService("bad\"host"), Foundation::ArgumentError);
}

TEST_F(AuthorityServiceTest, PeerRecoveryMovesTheDepartedPeersBodies) {
    ASSERT_TRUE(SubmitOne("alice", 1.0, Frame("box.b", 1, 1, 3.0f)).Accepted);
    service.RegisterEntity(State("box.c", "bob", 4), policy);
    // Alice's third body under the same policy is accepted here because its mode is External; an
    // owner-simulated one is refused in the registration test.
    service.RegisterEntity(State("ext.d", "alice", 2, 0.0f, Mode::External), policy);

    const auto plans = service.PlanPeerRecovery("alice", "host");
    // box.c belongs to bob and is left out. Bodies are chosen by owner alone, so the external one
    // is included.
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_EQ(plans[0].EntityId, "box.a");
    EXPECT_EQ(plans[0].SimulationOwnerPeerId, "host");
    EXPECT_EQ(plans[0].AuthorityEpoch, 2u);
    EXPECT_EQ(plans[1].EntityId, "box.b");
    // The reliable state still has x 0. Planning from it would throw the body back 3 m for
    // everyone when the peer leaves.
    EXPECT_EQ(plans[1].Position->X, 3.0f);  // the latest accepted pose
    EXPECT_FALSE(plans[1].Sleeping);
    EXPECT_EQ(plans[2].EntityId, "ext.d");
    EXPECT_EQ(plans[2].SimulationOwnerPeerId, "");  // external bodies rest
    EXPECT_TRUE(plans[2].Sleeping);

    // Naming the departed peer as its own successor counts as having none, so every body is put to
    // rest without owner.
    for (const auto& plan : service.PlanPeerRecovery("alice", "alice")) {
        EXPECT_EQ(plan.SimulationOwnerPeerId, "");
        EXPECT_TRUE(plan.Sleeping);
    }
    EXPECT_TRUE(service.PlanPeerRecovery("", "host").empty());
    EXPECT_TRUE(service.PlanPeerRecovery("carol", "host").empty());
}

TEST_F(AuthorityServiceTest, PeerRecoveryOfAnExhaustedEpochSettlesTheBody) {
    service.RegisterEntity(State("box.x", "bob", 4294967295u, 1.0f), policy);
    service.RegisterEntity(State("box.y", "bob", 7), policy);
    std::vector<NetworkPhysicsStateDto> plans;
    ASSERT_NO_THROW(plans = service.PlanPeerRecovery("bob", "host"));
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].EntityId, "box.x");
    EXPECT_EQ(plans[0].SimulationOwnerPeerId, "");
    // The epoch cannot rise past its maximum, so it stays, and removing the owner is what ends
    // bob's authority. box.y, planned in the same call, is moved as usual from 7 to 8.
    EXPECT_EQ(plans[0].AuthorityEpoch, 4294967295u);
    EXPECT_TRUE(plans[0].Sleeping);
    EXPECT_EQ(plans[1].SimulationOwnerPeerId, "host");
    EXPECT_EQ(plans[1].AuthorityEpoch, 8u);
    // The settled state applies, and the departed peer's frames are refused from then on.
    service.ApplyReliableState(plans[0]);
    // The frame's epoch still matches the state's, so the epoch check alone would let it through.
    // The cleared owner is what refuses it.
    EXPECT_EQ(SubmitOne("bob", 1.0, Frame("box.x", 4294967295u, 1, 1.0f)).Code, Error::InvalidOwner);
}

TEST_F(AuthorityServiceTest, RestoringASetIsAllOrNothing) {
    ASSERT_TRUE(SubmitOne("alice", 1.0, Frame("box.b", 1, 1, 3.0f)).Accepted);
    const auto before = service.CaptureAll(true);
    // The second box.n collides with the first inside the new set, at a point where box.a is
    // already replaced. The comparison below proves that neither step remains.
    EXPECT_THROW(service.RestoreEntitySet({"box.a"}, {State("box.n", "", 1), State("box.n", "", 1)}, policy),
                 Foundation::InvalidOperationError);
    EXPECT_EQ(service.CaptureAll(true), before);

    auto tools = std::make_shared<NetworkPhysicsPolicy>();
    // Allows the third counted body that the fixture's policy refuses. The limit is taken from the
    // policy of the body being registered.
    tools->MaximumOwnedEntitiesPerPeer = 3;
    // box.a must go before the limit is checked: alice then has box.b, box.n is her second and
    // tool.t her third. The unregistered box.none is ignored, and a null policy from the callback
    // means that `policy` is used.
    service.RestoreEntitySet({"box.a", "box.none"}, {State("box.n", "alice", 1), State("tool.t", "alice", 1)}, policy,
                             [&](std::string_view id) { return id == "tool.t" ? tools : nullptr; });
    const auto after = service.CaptureAll(true);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].EntityId, "box.b");
    EXPECT_EQ(after[0].Position->X, 3.0f);  // kept with what was accepted of its frames
    EXPECT_EQ(after[1].EntityId, "box.n");
    EXPECT_EQ(after[2].EntityId, "tool.t");  // alice's third counted body, under a policy allowing three
    // The first removal finds the body and the second does not. Removing an unknown id answers
    // false and raises nothing.
    EXPECT_TRUE(service.RemoveEntity("box.n"));
    EXPECT_FALSE(service.RemoveEntity("box.n"));
}

TEST(AuthorityServiceOrderTest, CapturesSortInUtf16CodeUnitOrder) {
    NetworkPhysicsAuthorityService service;
    const auto policy = std::make_shared<NetworkPhysicsPolicy>();
    // U+1F600 is stored in UTF-16 as D83D DE00, which sorts before FF41. Its UTF-8 bytes start
    // with F0 and would sort after EF, so plain std::string order fails this test.
    for (const char* id : {"\xEF\xBD\x81", "\xF0\x9F\x98\x80", "b", "B"}) {  // U+FF41, U+1F600
        service.RegisterEntity(State(id, "", 1), policy);
    }
    std::vector<std::string> ids;
    for (const auto& state : service.CaptureAll(false)) {
        ids.push_back(state.EntityId);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"B", "b", "\xF0\x9F\x98\x80", "\xEF\xBD\x81"}));
}

// Whatever a peer sends, judgement answers and never raises.
TEST(AuthorityServiceRobustnessTest, RandomPeerInputNeverRaises) {
    NetworkPhysicsAuthorityService service("host");
    const auto policy = std::make_shared<NetworkPhysicsPolicy>();
    service.RegisterEntity(State("box.a", "alice", 1), policy);
    // At the highest epoch, so the random epochs below, which include that value, can match either
    // body.
    service.RegisterEntity(State("box.b", "alice", 4294967295u), policy);
    // A fixed seed, so that a failing round can be reproduced with the same build.
    std::mt19937_64 random(1234);
    // Chosen for the arithmetic: 3.4e38 squared overflows a float, 1e-20 squared falls below its
    // normal range, and NaN makes every ordered comparison false.
    const float specials[] = {0.0f,
                              -0.0f,
                              1.0f,
                              1e-20f,
                              3.4e38f,
                              -3.4e38f,
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              0.5f,
                              9999.0f};
    // Includes both sides of 2^63, where a signed sequence difference changes sign, and the
    // largest value, where it wraps.
    const std::uint64_t sequences[] = {0, 1, 2, 9223372036854775807u, 9223372036854775808u, 18446744073709551615u};
    const double times[] = {0.0, 0.05, 1.0, 1e300, -1.0, std::numeric_limits<double>::quiet_NaN()};
    const std::string ids[] = {"box.a", "box.b", "", "box.c", std::string(200, 'x')};
    const std::string senders[] = {"alice", "bob", "", "\x01"};
    auto number = [&] { return specials[random() % std::size(specials)]; };
    for (int round = 0; round < 3000; ++round) {
        NetworkPhysicsBatchDto batch;
        // From 0 to 3 frames, so empty and oversized batches occur beside valid sizes.
        const auto count = random() % 4;
        const auto sequence = sequences[random() % std::size(sequences)];
        for (std::uint64_t i = 0; i < count; ++i) {
            if (random() % 10 == 0) {
                batch.Frames.emplace_back(std::nullopt);
                continue;
            }
            NetworkPhysicsFrameDto frame;
            frame.EntityId = ids[random() % std::size(ids)];
            frame.AuthorityEpoch = static_cast<std::uint32_t>(random() % 3 == 0 ? 4294967295u : random() % 3);
            // Two times in three the frame takes the batch's sequence. With wholly random ones
            // nearly every batch would fail on its shape and the frame checks would hardly run.
            frame.Sequence = random() % 3 == 0 ? sequences[random() % std::size(sequences)] : sequence;
            if (random() % 8 != 0) {
                frame.Position = NetworkPhysicsPositionDto{number(), number(), number()};
            } else {
                frame.Position.reset();
            }
            if (random() % 8 != 0) {
                frame.Rotation = NetworkPhysicsRotationDto{number(), number(), number(), number()};
            } else {
                // A new frame comes with a valid rotation, so absence has to be set explicitly.
                frame.Rotation.reset();
            }
            frame.LinearVelocity = NetworkPhysicsVectorDto{number(), number(), number()};
            frame.AngularVelocity = NetworkPhysicsVectorDto{number(), number(), number()};
            frame.Sleeping = random() % 2 == 0;
            batch.Frames.emplace_back(frame);
        }
        const auto& sender = senders[random() % std::size(senders)];
        // The term that grows with the round moves time forward on the whole, up to about 30 s,
        // while the random base still makes it jump back. A NaN base stays NaN.
        const double now = times[random() % std::size(times)] + round * 0.01;
        std::optional<NetworkPhysicsBatchDto> canonical;
        Error error = Error::None;
        bool accepted = false;
        ASSERT_NO_THROW(accepted = service.TryCanonicalize(sender, now, sequence, batch, canonical, error));
        if (accepted) {
            ASSERT_EQ(error, Error::None);
            ASSERT_FALSE(canonical->Frames.empty());
            // No canonical batch can be larger than the two frames a valid incoming batch may
            // hold.
            ASSERT_LE(canonical->Frames.size(), 2u);
            // Feeds accepted frames back as broadcast, so that later rounds also reach
            // TryPlanSettle with sleeping frames that are eligible.
            ASSERT_NO_THROW(service.OnCanonicalBroadcastAdmitted(sender, sequence, *canonical));
        } else {
            ASSERT_NE(error, Error::None);
        }
        std::optional<NetworkPhysicsStateDto> next;
        ASSERT_NO_THROW(service.TryPlanSettle(sender, ids[random() % std::size(ids)], random() % 3,
                                              sequences[random() % std::size(sequences)], next, error));
        // The plans are dropped unapplied, so box.a keeps alice and epoch 1, and later rounds can
        // still have frames accepted. The epochs 0 to 2 tried here include that one.
        ASSERT_NO_THROW(service.TryPlanAuthorityTransfer(
            ids[random() % std::size(ids)], random() % 3, senders[random() % std::size(senders)],
            NetworkPhysicsPositionDto{number(), number(), number()},
            NetworkPhysicsRotationDto{number(), number(), number(), number()}, next, error));
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Multiplayer::Physics
