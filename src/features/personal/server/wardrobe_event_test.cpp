// Event 510 over a real authority server: eight players at the largest wardrobes the packaged table allows, each
// change naming only the players it touched, a replica rebuilding the host's state from those events, and a
// change whose event would pass the commit limit refused before it is queued.

#include <gtest/gtest.h>

#include <limits>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/data_tables/rows/wardrobe_rows.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/personal/client/wardrobe_replica.hpp"
#include "features/personal/server/wardrobe_authority.hpp"

namespace Quorvane::Pellowick::Features::Personal::Testing {
namespace {

namespace Authority = ::Quorvane::Pellowick::Server;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using DataTables::WardrobeItemData;
using Shared::PersonalWardrobeProfile;
using Shared::WardrobeSnapshot;
using Shared::WardrobeWire;

// A stable id of `size` bytes, by default the largest.
std::string LongId(const std::string& prefix, std::size_t index, std::size_t size = 128) {
    const auto suffix = "-" + std::to_string(index);
    return prefix + std::string(size - prefix.size() - suffix.size(), 'x') + suffix;
}

// Everything of the table owned, every receipt and number at its largest, the claw claim used.
PersonalWardrobeProfile Largest(const Shared::WardrobeRules& rules, std::size_t index) {
    // Player ids at the largest a peer's handshake takes.
    auto profile = rules.NewProfile(LongId("player", index, 58));
    for (const auto& row : rules.Entries()) {
        if (!profile.Owns(row.Id)) {
            profile.Owned.push_back(row.Id);
        }
    }
    for (std::size_t i = 0; i < PersonalWardrobeProfile::MaximumReceipts; ++i) {
        profile.RewardReceipts.push_back(LongId("receipt-" + std::to_string(index), i));
    }
    profile.Revision = std::numeric_limits<std::uint64_t>::max() - 100;
    profile.GenderSelected = true;
    profile.ClaimAvailable = false;
    profile.ParticipationMilliseconds = 86'400'000;
    profile.LastRewardId = profile.RewardReceipts.back();
    profile.LastRewardOutfitId = profile.Owned.back();
    profile.LastDuplicateCashCents = std::numeric_limits<std::int64_t>::max();
    profile.LastDuplicateExperience = 10'000;
    return profile;
}

Shared::WardrobeRequest Wear(const std::string& item, std::size_t request) {
    Shared::WardrobeRequest wear;
    wear.RequestId = "request-" + std::to_string(request);
    wear.ItemId = item;
    return wear;
}

WardrobeSnapshot EventOf(const Networking::Protocol::CommitMessage& commit) {
    for (const auto& event : commit.Events) {
        if (event && event->TypeId == WardrobeWire::Event) {
            WardrobeSnapshot snapshot;
            EXPECT_TRUE(RecordJson::TryReadObject(*event->Payload, snapshot));
            return snapshot;
        }
    }
    ADD_FAILURE() << "no wardrobe event";
    return {};
}

// Eight players imported with the largest wardrobes of `rules`, and a replica joined from the snapshot.
struct EightPlayers {
    explicit EightPlayers(std::shared_ptr<const Shared::WardrobeRules> rules) : Rules(std::move(rules)) {
        Wardrobe.Register(Host);
        std::vector<PersonalWardrobeProfile> profiles;
        for (std::size_t i = 0; i < WardrobeWire::MaximumProfiles; ++i) {
            profiles.push_back(Largest(*Rules, i));
            Players.push_back(profiles.back().PlayerId);
        }
        Wardrobe.SynchronizePersonalProfiles(profiles, Players);
        Replica->Stage(Wardrobe.CapturePayload())->Commit();
    }

    std::shared_ptr<const Shared::WardrobeRules> Rules;
    Authority::Entry::AuthorityServerEntry Host{std::nullopt, 4, 30.0, 2048, 4194304};
    Authority::Testing::AuthorityCommandDriver Driver{Host};
    Server::WardrobeAuthority Wardrobe{Rules};

    // One equip of a player who comes in for it and leaves again; the profile stays in the store.
    Authority::Testing::AuthorityCommandOutcome Equip(std::size_t player, const std::string& item) {
        const auto client = "client-" + std::to_string(player);
        Driver.Ready(Players[player], client);
        auto outcome = Driver.Send(Players[player], WardrobeWire::Equip, WardrobeWire::Schema,
                                   RecordJson::Write(Wear(item, ++Requests)), client);
        Host.Commands().RemovePlayer(Players[player]);
        return outcome;
    }
    std::size_t Requests = 0;
    std::shared_ptr<Client::WardrobeReplica> Replica = std::make_shared<Client::WardrobeReplica>();
    std::vector<std::string> Players;
};

TEST(WardrobeEventTest, EightLargestWardrobesTravelOnlyAsTheChangedPlayers) {
    EightPlayers room(std::make_shared<const Shared::WardrobeRules>(
        DataTables::Testing::DefaultCatalog().Load<WardrobeItemData>("wardrobe")));
    std::vector<std::string> outfits;
    for (const auto& row : room.Rules->Entries()) {
        if (row.Category != Shared::WardrobeRules::Headwear && !room.Rules->IsHidden(row.Id) &&
            row.Id != Shared::DefaultOutfit) {
            outfits.push_back(row.Id);
        }
    }
    ASSERT_FALSE(outfits.empty());

    for (std::size_t i = 0; i < room.Players.size(); ++i) {
        const auto& player = room.Players[i];
        const auto worn = room.Equip(i, outfits[i % outfits.size()]);
        ASSERT_TRUE(worn.Accepted()) << worn.Result.Reason;
        ASSERT_EQ(worn.Commits.size(), 1u);
        const auto event = EventOf(worn.Commits[0]);
        EXPECT_TRUE(event.Partial);
        ASSERT_EQ(event.Profiles.size(), 1u) << "only the player who changed clothes";
        EXPECT_EQ(event.Profiles[0].PlayerId, player);
        ASSERT_EQ(event.Looks.size(), 1u);
        EXPECT_EQ(event.Looks[0].OutfitId, outfits[i % outfits.size()]);
        room.Replica->Apply(*worn.Commits[0].Events.back()->Payload);
        EXPECT_EQ(room.Replica->Snapshot(), room.Wardrobe.Capture()) << "the replica keeps the other seven";
    }

    // The next day gives everybody's claim back: all eight change in one commit, which still fits.
    const auto restore = room.Wardrobe.PlanRestoreClawClaimsForNextDay(room.Players);
    ASSERT_TRUE(restore.Accepted()) << restore.Detail();
    EXPECT_TRUE(Authority::Commands::FitsCommitLimit(restore.Events()));
    room.Host.Commands().EnqueueSystemPlan("wardrobe-next-day", restore);
    const auto restored = room.Driver.Tick();
    ASSERT_FALSE(room.Host.Commands().IsFaulted());
    ASSERT_EQ(restored.Commits.size(), 1u);
    EXPECT_EQ(EventOf(restored.Commits[0]).Profiles.size(), 8u);
    room.Replica->Apply(*restored.Commits[0].Events.back()->Payload);
    EXPECT_EQ(room.Replica->Snapshot(), room.Wardrobe.Capture());
    for (const auto& profile : room.Replica->Snapshot().Profiles) {
        EXPECT_TRUE(profile.ClaimAvailable) << profile.PlayerId;
    }
}

TEST(WardrobeEventTest, AChangeWhoseEventWouldPassTheCommitLimitIsRefusedBeforeItIsQueued) {
    // The largest catalog the rules take: 128 rows of 128-byte ids, all of it owned by each of the eight.
    auto item = [](std::string id, std::int32_t category, bool owned) {
        WardrobeItemData row;
        row.Id = std::move(id);
        row.Category = category;
        row.Available = true;
        row.DefaultOwned = owned;
        row.DropWeight = owned ? 0 : 1;
        return row;
    };
    std::vector<WardrobeItemData> rows{item(Shared::DefaultOutfit, 0, true), item(Shared::NoHeadwear, 2, true)};
    while (rows.size() < WardrobeWire::MaximumItems) {
        rows.push_back(item(LongId("outfit", rows.size()), 0, false));
    }
    EightPlayers room(std::make_shared<const Shared::WardrobeRules>(rows));
    const auto before = room.Wardrobe.Capture();

    const auto restore = room.Wardrobe.PlanRestoreClawClaimsForNextDay(room.Players);
    ASSERT_FALSE(restore.Accepted()) << "eight whole wardrobes of this catalog do not fit one commit";
    EXPECT_EQ(restore.Rejection(), Authority::Commands::AuthorityCommandRejection::CommitPayloadLimitExceeded);
    EXPECT_EQ(room.Wardrobe.Capture(), before);

    const auto worn = room.Equip(0, rows[5].Id);
    ASSERT_TRUE(worn.Accepted()) << "one player's change still fits: " << worn.Result.Reason;
    room.Replica->Apply(*worn.Commits[0].Events.back()->Payload);
    EXPECT_EQ(room.Replica->Snapshot(), room.Wardrobe.Capture());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Testing
