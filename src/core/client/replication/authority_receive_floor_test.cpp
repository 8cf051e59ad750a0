#include "core/client/replication/authority_receive_floor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Client::Replication {
namespace {

struct Sample {
    std::string Authority;
    std::uint32_t Epoch;
    std::uint64_t Sequence;
    bool Accepted;
};

TEST(AuthorityReceiveFloorTest, TheFloorIsKeptPerAuthorityAndEpoch) {
    // One guest's stream across a host restart (new epoch) and a host replaced by another player.
    const std::vector<Sample> stream = {
        {"host", 41, 9, true},
        {"host", 41, 7, false},    // stale sample of the same authority and epoch
        {"host", 41, 9, false},    // repeated
        {"host", 41, 10, true},
        {"host", 77, 1, true},     // the restarted host starts again from 1
        {"host", 77, 2, true},
        {"host", 77, 2, false},
        {"guest1", 77, 1, true},   // another authority, same epoch number
        {"host", 41, 11, true},    // back to an earlier key: a new floor, not the old one
        {"host", 41, 5, false},
        {"", 41, 12, false},       // no authority pinned
        {"host", 0, 12, false},
        {"host", 41, 0, false},
    };
    AuthorityReceiveFloor floor;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const auto& sample = stream[i];
        EXPECT_EQ(floor.TryAccept(sample.Authority, sample.Epoch, sample.Sequence), sample.Accepted) << "sample " << i;
    }
    EXPECT_EQ(floor.Floor(), 11u);
    EXPECT_EQ(floor.AuthorityPlayerId(), "host");
    EXPECT_EQ(floor.AuthorityEpoch(), 41u);

    floor.Reset();
    EXPECT_EQ(floor.Floor(), 0u);
    EXPECT_TRUE(floor.TryAccept("host", 41, 3)) << "a reset floor takes a lower sequence of the same key";
    EXPECT_FALSE(floor.TryAccept("host", 41, 3));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Client::Replication
