/*
 * Drives the radio's three parts without a server: the authority's planning, the state's own
 * validation and the client replica. The authority tests go through a fixture that commits
 * accepted plans at once and owns a clock the test sets by hand, so positions are exact numbers.
 * The replica test walks one snapshot through stage, commit and rollback with an event applied and
 * undone in between.
 */
#include "features/events/server/radio_authority.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/events/client/radio_replica.hpp"

namespace Quorvane::Pellowick::Features::Radio::Server {
namespace {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::RadioRequest;
using Shared::RadioState;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

std::string Request(std::string track, std::int64_t expected) {
    return Mapping::RecordJson::Write(RadioRequest{std::move(track), expected});
}

class RadioAuthorityTest : public ::testing::Test {
protected:
    // Plays the server's part: Commit() yields the callback and the second call runs it. A refused
    // plan has nothing to run and is returned as it is.
    AuthorityCommandPlan Send(const std::string& payload, const std::string& sender = "a") {
        AuthorityCommandContext context;
        context.Key.TrustedSenderPlayerId = sender;
        auto plan = authority.Plan(context, payload);
        if (plan.Accepted()) {
            plan.Commit()();
        }
        return plan;
    }

    // Declared before the authority, whose constructor already reads the clock and would otherwise
    // see an uninitialised value.
    double now = 10.0;
    RadioAuthority authority{[this] { return now; }, [](std::string_view id) { return !id.empty(); }};
};

// The first row breaks two rules at once and expects the use check's text, which fixes that check
// ahead of the parsing. The other rows pass the use check and fail later; the last one is well
// formed but expects revision 1 while the radio is at 0.
TEST_F(RadioAuthorityTest, RefusalsTable) {
    struct Case {
        const char* Name;
        std::string Sender;
        std::string Payload;
        const char* Text;
    };
    const std::vector<Case> cases = {
        {"no player, broken payload", "", "{", "当前无法操作收音机"},
        {"257 characters", "a", std::string(257, ' '), "无效歌曲"},
        {"not JSON", "a", "{", "无效歌曲"},
        {"null", "a", "null", "无效歌曲"},
        {"unknown track", "a", Request("radio.000000", 0), "无效歌曲"},
        {"track case", "a", Request("RADIO.249202", 0), "无效歌曲"},
        {"stale revision", "a", Request("radio.249202", 1), "队友已切歌，请重新选择"},
    };
    for (const auto& c : cases) {
        const auto plan = Send(c.Payload, c.Sender);
        EXPECT_FALSE(plan.Accepted()) << c.Name;
        EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::InvalidPayload) << c.Name;
        EXPECT_EQ(plan.Detail(), c.Text) << c.Name;
    }
    // Spaces alone would fail to parse at any length, so a valid request padded to exactly 256
    // shows where the limit lies.
    const std::string request = Request("radio.249202", 0);
    EXPECT_TRUE(Send(request + std::string(256 - request.size(), ' ')).Accepted()) << "256 characters are read";
    EXPECT_THROW(RadioAuthority({}, [](std::string_view) { return true; }), Foundation::ArgumentNullError);
    EXPECT_THROW(RadioAuthority([] { return 0.0; }, {}), Foundation::ArgumentNullError);
}

TEST_F(RadioAuthorityTest, SwitchingRaisesTheRevisionAndRestartsThePosition) {
    EXPECT_EQ(authority.Capture(), (RadioState{"radio.193011", 0, 0.0}));
    now = 12.5;
    EXPECT_EQ(authority.Capture().PositionSeconds, 2.5);
    // The revision stays 0 here, which is why the next request still expects 0.
    const auto same = Send(Request("radio.193011", 0));
    EXPECT_TRUE(same.Accepted() && same.IsNoMutation() && same.Events().empty()) << "the playing track";

    const auto plan = Send(Request("radio.582876", 0));
    ASSERT_TRUE(plan.Accepted());
    ASSERT_EQ(plan.Events().size(), 1u);
    EXPECT_EQ(plan.Events()[0].TypeId, Shared::RadioWire::Event);
    EXPECT_EQ(RadioState::Decode(*plan.Events()[0].Payload), (RadioState{"radio.582876", 1, 0.0}));
    // The switch was committed at 12.5, so the position is 20.0 - 12.5 = 7.5.
    now = 20.0;
    EXPECT_EQ(authority.Capture(), (RadioState{"radio.582876", 1, 7.5}));

    EXPECT_EQ(Send(Request("radio.249202", 0)).Detail(), "队友已切歌，请重新选择") << "a teammate switched first";
    // The empty track is a switch like the others: it needs the current revision, 1, and raises it
    // to 2.
    ASSERT_TRUE(Send(Request("", 1)).Accepted());
    now = 99.0;
    EXPECT_EQ(authority.Capture(), (RadioState{"", 2, 0.0})) << "off plays nothing";
    EXPECT_TRUE(Send(Request("", 2)).IsNoMutation());
}

// Valid rows must survive writing and decoding unchanged. Invalid rows call Validate directly,
// since JSON has no number for infinity or NaN.
TEST(RadioStateTest, ValidationTable) {
    struct Case {
        RadioState State;
        bool Valid;
    };
    const std::vector<Case> cases = {
        {{"", 0, 0.0}, true},
        {{"radio.139549", 3, 12.0}, true},
        {{"", 0, 1.0}, false},
        {{"radio.139549", -1, 0.0}, false},
        {{"radio.139549", 0, -0.5}, false},
        {{"radio.139549", 0, std::numeric_limits<double>::infinity()}, false},
        {{"radio.139549", 0, std::numeric_limits<double>::quiet_NaN()}, false},
        {{"radio.x", 0, 0.0}, false},
    };
    for (const auto& c : cases) {
        if (c.Valid) {
            EXPECT_EQ(RadioState::Decode(Mapping::RecordJson::Write(c.State)), c.State) << c.State.TrackId;
        } else {
            EXPECT_THROW(c.State.Validate(), Foundation::ArgumentError) << c.State.TrackId;
        }
    }
    // The two failures differ in type: a payload that parses to nothing is a bad argument, while
    // one that does not parse is bad data.
    EXPECT_THROW(RadioState::Decode("null"), Foundation::ArgumentError);
    EXPECT_THROW(RadioState::Decode("{"), Foundation::InvalidDataError);
}

TEST(RadioReplicaTest, AppliesOnlyTheNextRevisionAndAdvancesThePosition) {
    double now = 0.0;
    auto replica = Client::RadioReplica::Create([&] { return now; });
    const auto state = [](std::string track, std::int64_t revision, double position) {
        return Mapping::RecordJson::Write(RadioState{std::move(track), revision, position});
    };
    EXPECT_FALSE(replica->IsReady());
    EXPECT_THROW(replica->Apply(state("radio.249202", 1, 0.0)), Foundation::InvalidOperationError)
        << "not ready before the snapshot";
    auto stage = replica->Stage(state("radio.249202", 3, 40.0));
    EXPECT_FALSE(replica->IsReady()) << "staging changes nothing";
    stage->Commit();
    EXPECT_TRUE(replica->IsReady());
    const auto version = replica->Version();
    now = 2.0;
    // The snapshot held 40.0 at clock 0, so two seconds later the replica computes 42.0 with no
    // further message.
    EXPECT_EQ(replica->Capture(), (RadioState{"radio.249202", 3, 42.0}));

    // Revision 5 cannot follow 3. The catch lets the message be compared, and the unchanged
    // version below shows that the failed apply left no trace.
    try {
        replica->Apply(state("radio.582876", 5, 0.0));
        ADD_FAILURE() << "a gap applied";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Radio revision gap.");
    }
    EXPECT_EQ(replica->Version(), version);
    // Revision 4 directly follows 3 and is taken. Apply returns the callback that reverts it.
    const auto undo = replica->Apply(state("", 4, 0.0));
    now = 9.0;
    EXPECT_EQ(replica->Capture(), (RadioState{"", 4, 0.0}));
    undo();
    EXPECT_EQ(replica->Capture().TrackId, "radio.249202");
    EXPECT_EQ(replica->Capture().Revision, 3);
    // Undone in reverse order: first the event, then the snapshot beneath it.
    stage->Rollback();
    EXPECT_FALSE(replica->IsReady()) << "rolling the snapshot back restores the readiness it found";
    // The version ends higher although the contents went back, so it counts changes and does not
    // identify a state.
    EXPECT_GT(replica->Version(), version);
    EXPECT_THROW(Client::RadioReplica::Create({}), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Radio::Server
