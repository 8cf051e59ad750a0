/*
 * Feeds hand-written JSON straight to the handler, with no router or server, and checks the
 * canonical text, the carrying of names, the refusals and the speed limit. Sender and host time
 * are plain arguments, so the tests set the clock themselves. Where samples share a handler, the
 * state left by earlier ones is part of what is tested.
 */
#include "features/player/replication/player_pose_authority_handler.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Quorvane::Pellowick::Features::Player::Replication {
namespace {

using Networking::Protocol::EphemeralMessage;

// The entity id stays empty because the handler takes the sender from a separate argument. The
// default sequence and schema are acceptable ones, so a payload test varies the payload alone.
EphemeralMessage Incoming(const std::string& payload, std::uint64_t sequence = 5, std::uint16_t schema = 2) {
    return EphemeralMessage{"", sequence, 1000, schema, payload};
}

TEST(PlayerPoseAuthorityHandlerTest, AdmitsPosesInTheirCanonicalForm) {
    PlayerPoseAuthorityHandler handler;
    EXPECT_EQ(handler.StateTypeId(), 1000);
    EXPECT_EQ(handler.SchemaVersion(), 2);

    struct Case {
        std::string Payload;
        std::string Canonical;
    };
    // Members come out in a fixed order whatever order they arrive in, the unknown "zz" vanishes,
    // and a "cx" of 0 is left out while a "cy" of -180 stays. The first case also sits on the
    // limits: 10000, -10000, 360 and -89 are still accepted.
    const Case cases[] = {
        {R"({"p":-89,"yw":360,"z":-10000,"y":0,"x":10000,"t":2.5,"n":"Ann","zz":1})",
         R"({"x":10000,"y":0,"z":-10000,"yw":360,"p":-89,"t":2.5,"n":"Ann"})"},
        {R"({"x":1.25,"y":2,"z":3,"yw":4,"p":5,"cx":0,"cy":-180,"fc":[1,2,3,4,5]})",
         R"({"x":1.25,"y":2,"z":3,"yw":4,"p":5,"cy":-180,"fc":[1,2,3,4,5]})"},
        // An invalid filming camera is left out; the pose still counts.
        {R"({"x":1,"y":2,"z":3,"yw":4,"p":5,"fc":[1,2,3,4,90]})", R"({"x":1,"y":2,"z":3,"yw":4,"p":5})"},
        {R"({"x":1,"y":2,"z":3,"yw":4,"p":5,"fc":[1,2]})", R"({"x":1,"y":2,"z":3,"yw":4,"p":5})"},
    };
    for (const auto& c : cases) {
        PlayerPoseAuthorityHandler fresh;  // each case is a player's first pose
        EphemeralMessage canonical;
        ASSERT_TRUE(fresh.TryCanonicalize("guest1", 1.0, Incoming(c.Payload), canonical)) << c.Payload;
        EXPECT_EQ(canonical.Payload, c.Canonical);
        EXPECT_EQ(canonical.Sequence, 5u);
        EXPECT_EQ(canonical.StateTypeId, 1000);
        EXPECT_EQ(canonical.StateSchemaVersion, 2);
    }
}

// The router keeps a player's newest sample only: a name its sender sent once must reach the next broadcast.
TEST(PlayerPoseAuthorityHandlerTest, ANameIsCarriedOntoLaterSamplesUntilOneOfThemIsBroadcast) {
    PlayerPoseAuthorityHandler handler;
    // Every sample has the same position and host time, so the speed check does not interfere. The
    // entity id is filled in afterwards because the broadcast callback finds the waiting name by
    // it.
    const auto sample = [&](const char* sender, std::uint64_t sequence, bool named) {
        const std::string payload =
            std::string(R"({"x":1,"y":2,"z":3,"yw":4,"p":5)") + (named ? R"(,"n":"Ann"})" : "}");
        EphemeralMessage canonical;
        EXPECT_TRUE(handler.TryCanonicalize(sender, 1.0, Incoming(payload, sequence), canonical));
        canonical.EntityId = sender;
        return canonical;
    };
    const std::string withName = R"({"x":1,"y":2,"z":3,"yw":4,"p":5,"n":"Ann"})";
    const std::string without = R"({"x":1,"y":2,"z":3,"yw":4,"p":5})";

    sample("guest1", 7, true);
    EXPECT_EQ(sample("guest1", 8, false).Payload, withName) << "the named sample was replaced before any broadcast";
    EXPECT_EQ(sample("guest2", 8, false).Payload, without) << "another player's samples stay as sent";
    EXPECT_EQ(sample("guest1", 6, false).Payload, without) << "an older sample is not the carrier";

    // Sample 9 is newer than the naming sample 7, so it carries the name, and its broadcast clears
    // the entry.
    handler.OnCanonicalBroadcastAdmitted(sample("guest1", 9, false));
    EXPECT_EQ(sample("guest1", 10, false).Payload, without) << "delivered: no longer carried";

    // A broadcast of an older sample delivers nothing.
    sample("guest1", 100, true);
    // 50 is older than 100: it neither receives the name nor clears it, so 101 still gets it.
    handler.OnCanonicalBroadcastAdmitted(sample("guest1", 50, false));
    EXPECT_EQ(sample("guest1", 101, false).Payload, withName);
    // The sequence wraps as the pose sequences do.
    sample("guest2", 4294967295ull, true);
    // 0 follows 4294967295 in 32-bit counting and must count as newer; a plain greater-than would
    // lose the name here.
    EXPECT_EQ(sample("guest2", 0, false).Payload, withName);
}

TEST(PlayerPoseAuthorityHandlerTest, RefusesWhatNoDeviceWouldAccept) {
    PlayerPoseAuthorityHandler handler;
    const std::string good = R"({"x":1,"y":2,"z":3,"yw":4,"p":5})";
    // The entries cover a sequence one past the 32-bit range, another schema, payloads that are no
    // JSON object, values just past their limits, 1e39, which is too large for a float, and a name
    // that takes the payload over 4,096 bytes.
    const EphemeralMessage refused[] = {
        Incoming(good, 4294967296ull),
        Incoming(good, 1, 1),
        Incoming(""),
        Incoming("[1]"),
        Incoming(R"({"x":10000.5,"y":0,"z":0,"yw":0,"p":0})"),
        Incoming(R"({"x":0,"y":0,"z":0,"yw":360.5,"p":0})"),
        Incoming(R"({"x":0,"y":0,"z":0,"yw":0,"p":89.5})"),
        Incoming(R"({"x":0,"y":0,"z":0,"yw":0,"p":0,"cz":180.5})"),
        Incoming(R"({"x":0,"y":0,"z":0,"yw":0,"p":0,"t":1000000001})"),
        Incoming(R"({"x":1e39,"y":0,"z":0,"yw":0,"p":0})"),
        Incoming(R"({"x":0,"y":0,"z":0,"yw":0,"p":0,"n":")" + std::string(4100, 'a') + "\"}"),
    };
    for (const auto& message : refused) {
        EphemeralMessage canonical;
        EXPECT_FALSE(handler.TryCanonicalize("guest1", 1.0, message, canonical)) << message.Payload.substr(0, 80);
    }
    EphemeralMessage canonical;
    // The largest 32-bit sequence still passes, one below the first entry refused above.
    EXPECT_TRUE(handler.TryCanonicalize("guest1", 1.0, Incoming(good, 4294967295ull), canonical));
}

// The steps trace as follows. 10 units in 0.1 s is 100 a second and refused, while guest2 has no
// earlier pose to be measured from. 3 units in 0.1 s passes. The last step is measured from x = 3
// at 1.1: 11 units in 0.9 s, about 12 a second. Had the refused 900 become the reference, that
// step would be a jump of 886 and fail.
TEST(PlayerPoseAuthorityHandlerTest, RefusesAJumpBeyondTheMaximumSpeedOverTheHostTime) {
    PlayerPoseAuthorityHandler handler;
    const auto at = [](float x) {
        return R"({"x":)" + std::to_string(x) + R"(,"y":0,"z":0,"yw":0,"p":0,"t":)" + std::to_string(x) + "}";
    };
    struct Step {
        const char* Sender;
        double HostSeconds;
        float X;
        bool Admitted;
    };
    // The sample times in the payloads are the sender's and do not count.
    const Step steps[] = {
        {"guest1", 1.0, 0.0f, true},   {"guest1", 1.1, 10.0f, false}, {"guest2", 1.1, 10.0f, true},
        {"guest1", 1.1, 3.0f, true},   {"guest1", 1.2, 900.0f, false}, {"guest1", 2.0, 14.0f, true},
    };
    // Counts up across both senders, so no step is refused for its sequence.
    std::uint64_t sequence = 0;
    for (const auto& step : steps) {
        EphemeralMessage canonical;
        EXPECT_EQ(handler.TryCanonicalize(step.Sender, step.HostSeconds, Incoming(at(step.X), ++sequence), canonical),
                  step.Admitted)
            << step.Sender << " " << step.HostSeconds << " " << step.X;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Replication
