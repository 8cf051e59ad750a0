/*
 * Pins the validation rules, the defaults and the random identifiers of the launch options. The
 * rule test changes a minimal valid host or guest, turns the result of Validate into a string
 * through Outcome, and compares it with the exact expected text. The remaining tests check that
 * default options lack only a usable topology at the first rule, that CreateHost yields records
 * which validate as they are, and that the epoch conversion avoids zero.
 */
#include "core/runtime/settings/runtime_launch_options.hpp"

#include "core/foundation/errors.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <string>

namespace Quorvane::Pellowick::Runtime {
namespace {

// Needed because NaN makes every ordered comparison false, so a rule written only as "below
// minimum or above maximum" would accept it.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The least a host needs to pass: a topology, a client instance and a session. The player ids stay
// empty, which the identity rule allows, and the numeric fields keep their valid defaults, so a
// case fails only through its own change.
RuntimeLaunchOptions ValidHost() {
    RuntimeLaunchOptions options;
    options.Topology = RuntimeTopology::Host;
    options.ClientInstanceId = "instance";
    options.SessionId = "session";
    return options;
}

// Has no session id on purpose, since only a host must bring one.
RuntimeLaunchOptions ValidGuest() {
    RuntimeLaunchOptions options;
    options.Topology = RuntimeTopology::Guest;
    options.ClientInstanceId = "instance";
    return options;
}

// "" when valid, otherwise the message of the refusal.
std::string Outcome(const RuntimeLaunchOptions& options) {
    // Exceptions of other types are not caught here, so they surface as a test failure instead of
    // being taken for a refusal.
    try {
        options.Validate();
        return "";
    } catch (const Foundation::ArgumentOutOfRangeError& error) {
        // The prefix keeps a topology refusal apart from the plain messages of the other rules;
        // only the parameter name is compared, not the full text.
        return "out of range: " + error.ParamName();
    } catch (const Foundation::InvalidOperationError& error) {
        return error.what();
    }
}

TEST(RuntimeLaunchOptions, ValidationRulesWithTheirBoundariesAndMessages) {
    // Written out with its numbers, so a change to either limit or to how the message formats it
    // fails the boundary cases.
    const std::string ephemeral = "Ephemeral send rate must be finite and between 4 and 60 Hz, inclusive.";
    const std::string batching = "Commit batching interval must be between zero and one second.";
    const std::string heartbeat = "Heartbeat interval must be positive and shorter than the peer lease.";
    const std::string sync = "Synchronization requires finite positive progress and overall deadlines.";
    // The number opening a case name is the position of its rule in Validate, from 1 for the
    // topology to 12 for the synchronization times. Boundary pairs show which side a limit belongs
    // to: 60 Hz passes and 60.01 fails, while a heartbeat equal to the lease fails. The last case
    // breaks rules 5 and 7 together and expects the message of rule 5, so reordering the checks in
    // Validate can fail it.
    const struct {
        const char* name;
        std::function<void(RuntimeLaunchOptions&)> change;
        // Selects the base record, because some rules treat the two topologies differently: a
        // differing local id is refused on a host but accepted on a guest.
        bool guest;
        std::string expected;
    } cases[] = {
        {"valid host", [](auto&) {}, false, ""},
        {"valid guest without a session", [](auto&) {}, true, ""},
        {"1 default topology", [](auto& o) { o.Topology = static_cast<RuntimeTopology>(0); }, false,
         "out of range: Topology"},
        {"1 undefined topology", [](auto& o) { o.Topology = static_cast<RuntimeTopology>(3); }, false,
         "out of range: Topology"},
        {"2 blank client instance", [](auto& o) { o.ClientInstanceId = " \t"; }, true,
         "A client instance id is required."},
        {"3 host without session", [](auto& o) { o.SessionId = ""; }, false, "A host session id is required."},
        {"4 equal identities", [](auto& o) { o.LocalPlayerId = o.AuthorityPlayerId = "p1"; }, false, ""},
        {"4 local only", [](auto& o) { o.LocalPlayerId = "p1"; }, false,
         "The host's single platform identity must also be the authority identity."},
        {"4 differing case", [](auto& o) { o.LocalPlayerId = "p1", o.AuthorityPlayerId = "P1"; }, false,
         "The host's single platform identity must also be the authority identity."},
        {"4 guest identities may differ", [](auto& o) { o.LocalPlayerId = "p1"; }, true, ""},
        {"5 no players", [](auto& o) { o.MaxPlayers = 0; }, false, "MaxPlayers must be between one and five."},
        {"5 five players", [](auto& o) { o.MaxPlayers = 5; }, false, ""},
        {"5 six players", [](auto& o) { o.MaxPlayers = 6; }, false, "MaxPlayers must be between one and five."},
        {"6 preserve on a single host", [](auto& o) { o.PreserveLocalSessionOnResume = true, o.MaxPlayers = 1; }, false,
         ""},
        {"6 preserve with two players", [](auto& o) { o.PreserveLocalSessionOnResume = true, o.MaxPlayers = 2; }, false,
         "Local resume preservation requires a single-participant host."},
        {"6 preserve on a guest", [](auto& o) { o.PreserveLocalSessionOnResume = true, o.MaxPlayers = 1; }, true,
         "Local resume preservation requires a single-participant host."},
        {"7 zero tick rate", [](auto& o) { o.ServerTickRate = 0; }, false,
         "ServerTickRate must be finite and positive."},
        {"7 infinite tick rate", [](auto& o) { o.ServerTickRate = Infinity; }, false,
         "ServerTickRate must be finite and positive."},
        {"8 ephemeral 4", [](auto& o) { o.EphemeralSendRateHz = 4; }, false, ""},
        {"8 ephemeral 60", [](auto& o) { o.EphemeralSendRateHz = 60; }, false, ""},
        {"8 ephemeral 3.99", [](auto& o) { o.EphemeralSendRateHz = 3.99; }, false, ephemeral},
        {"8 ephemeral 60.01", [](auto& o) { o.EphemeralSendRateHz = 60.01; }, false, ephemeral},
        {"8 ephemeral NaN", [](auto& o) { o.EphemeralSendRateHz = NaN; }, false, ephemeral},
        {"9 batching 0", [](auto& o) { o.CommitBatchIntervalSeconds = 0; }, false, ""},
        {"9 batching 1", [](auto& o) { o.CommitBatchIntervalSeconds = 1; }, false, ""},
        {"9 batching negative", [](auto& o) { o.CommitBatchIntervalSeconds = -0.01; }, false, batching},
        {"9 batching above 1", [](auto& o) { o.CommitBatchIntervalSeconds = 1.01; }, false, batching},
        {"9 batching NaN", [](auto& o) { o.CommitBatchIntervalSeconds = NaN; }, false, batching},
        {"10 no catch-up", [](auto& o) { o.MaxCatchUpTicksPerFrame = 0; }, false,
         "MaxCatchUpTicksPerFrame must be positive."},
        {"11 heartbeat equal to lease", [](auto& o) { o.HeartbeatIntervalSeconds = o.PeerLeaseSeconds = 5; }, false,
         heartbeat},
        {"11 heartbeat zero", [](auto& o) { o.HeartbeatIntervalSeconds = 0; }, false, heartbeat},
        {"11 lease NaN", [](auto& o) { o.PeerLeaseSeconds = NaN; }, false, heartbeat},
        {"12 deadline equal to progress", [](auto& o) { o.SynchronizationDeadlineSeconds = 120; }, false, ""},
        {"12 deadline below progress", [](auto& o) { o.SynchronizationDeadlineSeconds = 119.9; }, false, sync},
        {"12 progress zero", [](auto& o) { o.SynchronizationProgressTimeoutSeconds = 0; }, false, sync},
        {"12 deadline infinite", [](auto& o) { o.SynchronizationDeadlineSeconds = Infinity; }, false, sync},
        {"first broken rule wins", [](auto& o) { o.MaxPlayers = 9, o.ServerTickRate = NaN; }, false,
         "MaxPlayers must be between one and five."},
    };
    for (const auto& c : cases) {
        // Adds the case name to a failure, which would otherwise point at the same line for the
        // whole table.
        SCOPED_TRACE(c.name);
        // A fresh record for each case keeps one change from leaking into the next.
        RuntimeLaunchOptions options = c.guest ? ValidGuest() : ValidHost();
        c.change(options);
        EXPECT_EQ(Outcome(options), c.expected);
    }
}

TEST(RuntimeLaunchOptions, DefaultsNeedATopology) {
    const RuntimeLaunchOptions options;
    // The client instance id is empty as well, but the topology rule comes first and hides that.
    EXPECT_EQ(Outcome(options), "out of range: Topology");
    EXPECT_EQ(options.AuthorityEpoch, 1u);
    EXPECT_EQ(options.BuildVersion, "0.1.0");
    EXPECT_EQ(options.AssetCatalogVersion, "1");
    EXPECT_EQ(options.MaxPlayers, 4);
    EXPECT_EQ(options.ServerTickRate, 20.0);
    EXPECT_EQ(options.EphemeralSendRateHz, 10.0);
    // Exact comparison works for 0.2 because the default and the expectation are the same double
    // literal, with no arithmetic in between.
    EXPECT_EQ(options.CommitBatchIntervalSeconds, 0.2);
    EXPECT_EQ(options.MaxCatchUpTicksPerFrame, 4);
    EXPECT_EQ(options.PeerLeaseSeconds, 15.0);
    EXPECT_EQ(options.HeartbeatIntervalSeconds, 2.0);
    EXPECT_EQ(options.SynchronizationProgressTimeoutSeconds, 120.0);
    EXPECT_EQ(options.SynchronizationDeadlineSeconds, 900.0);
}

TEST(RuntimeLaunchOptions, CreateHostGivesEveryCallANewSessionAndEpoch) {
    const std::regex hex32("[0-9a-f]{32}");
    std::set<std::string> sessions;
    for (int i = 0; i < 50; ++i) {
        const auto options = RuntimeLaunchOptions::CreateHost("p1", "instance", "0.2.0", "7", "hash");
        EXPECT_TRUE(std::regex_match(options.SessionId, hex32)) << options.SessionId;
        // Epochs are tested only for being non-zero, not for differing from one another, as random
        // 32-bit values may repeat.
        EXPECT_NE(options.AuthorityEpoch, 0u);
        sessions.insert(options.SessionId);
        EXPECT_EQ(options.Topology, RuntimeTopology::Host);
        EXPECT_EQ(options.LocalPlayerId, "p1");
        EXPECT_EQ(options.AuthorityPlayerId, "p1");
        EXPECT_EQ(options.ClientInstanceId, "instance");
        EXPECT_EQ(options.BuildVersion, "0.2.0");
        EXPECT_EQ(options.AssetCatalogVersion, "7");
        EXPECT_EQ(options.AssetCatalogHash, "hash");
        // The record validates without further setup, since CreateHost fills the topology, the
        // session and two equal player ids.
        EXPECT_EQ(Outcome(options), "");
    }
    // A set drops duplicates, so a size of 50 means that no session id came up twice.
    EXPECT_EQ(sessions.size(), 50u);
    // Empty player ids, versions and hash still validate: the identity rule skips two empty ids,
    // and no rule looks at the versions or the hash.
    EXPECT_EQ(Outcome(RuntimeLaunchOptions::CreateHost("", "instance", "", "", "")), "");
}

TEST(RuntimeLaunchOptions, AnEpochIsNeverZero) {
    using Bytes = std::array<std::uint8_t, 16>;
    // 0 and 1 both become 1, and 2 is the first value to come through unchanged.
    EXPECT_EQ(detail::EpochFromGuidBytes(Bytes{}), 1u);
    EXPECT_EQ(detail::EpochFromGuidBytes(Bytes{1}), 1u);
    EXPECT_EQ(detail::EpochFromGuidBytes(Bytes{2}), 2u);
    // The bytes are given lowest first, and the fifth one, 0xFF, must not affect the result.
    EXPECT_EQ(detail::EpochFromGuidBytes(Bytes{0x78, 0x56, 0x34, 0x12, 0xFF}), 0x12345678u);
    // The largest value checks that the top bit survives the shift.
    EXPECT_EQ(detail::EpochFromGuidBytes(Bytes{0xFF, 0xFF, 0xFF, 0xFF}), 0xFFFFFFFFu);
    // A raw zero is far too rare for this loop to hit reliably, so the fixed byte cases above
    // prove the rule; the loop runs the real path through NewGuid.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_NE(RuntimeLaunchOptions::CreateEpoch(), 0u);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime
