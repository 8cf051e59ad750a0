// Wardrobe events pass through the personal profiles: newer wardrobes are absorbed (with a duplicate prize's
// experience), older ones change nothing, and the event always leaves carrying the personal copies; a queued
// plan whose commit the augmenter would take past the commit limit is dropped without faulting the host.

#include <gtest/gtest.h>

#include "core/server/commands/authority_commit_limit.hpp"
#include "features/personal/server/personal_authority_for_tests.hpp"
#include "features/personal/shared/wardrobe_wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Testing {
namespace {

constexpr std::uint16_t WardrobeCommand = 902;

// Publishes the wardrobe state it is given, as the wardrobe authority would.
class WardrobeFeature final : public Authority::Commands::IAuthorityCommandHandler {
public:
    std::uint16_t CommandTypeId() const override { return WardrobeCommand; }
    std::uint16_t SchemaVersion() const override { return 1; }
    Authority::Commands::AuthorityCommandPlan Plan(const Authority::Commands::AuthorityCommandContext&,
                                                   std::string_view payload) override {
        return Authority::Commands::AuthorityCommandPlan::Accept(
            Authority::Commands::AuthorityCommandPlan::NoMutation(),
            {{.TypeId = Shared::WardrobeWire::Event, .SchemaVersion = 4, .Payload = std::string(payload)}});
    }
};

Shared::WardrobeSnapshot Carrying(const Shared::PersonalWardrobeProfile& wardrobe) {
    Shared::WardrobeSnapshot snapshot;
    snapshot.Revision = 1;
    snapshot.Profiles = {wardrobe};
    snapshot.Looks = {*wardrobe.Look};
    return snapshot;
}

TEST(PersonalProjectionTest, NewerWardrobesJoinTheProfileAndOlderOnesAreRewritten) {
    PersonalHost room;
    room.Host.Commands().RegisterHandler(std::make_shared<WardrobeFeature>());
    room.Driver.Ready("guest");
    room.Driver.Ready("host");
    auto profile = PersonalHost::ChefProfile("guest");
    profile.Wardrobe->Owned.push_back("outfit-nurse");
    ASSERT_TRUE(room.Upload(profile).Accepted());

    // A claw prize the player already owned: 40 experience for the chef career.
    auto won = room.Personal->Profile("guest")->Wardrobe.value();
    won.Revision += 1;
    won.RewardReceipts = {"claw-1"};
    won.LastRewardId = "claw-1";
    won.LastRewardOutfitId = "outfit-chef";
    won.LastDuplicateExperience = 40;
    const auto claimed = room.Driver.Send("host", WardrobeCommand, 1, RecordJson::Write(Carrying(won)));
    ASSERT_TRUE(claimed.Accepted()) << claimed.Result.Reason;
    const auto& events = claimed.Commits[0].Events;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->TypeId, Shared::WardrobeWire::Event);
    const auto delta = PersonalHost::Delta(claimed.Commits[0]);
    ASSERT_EQ(delta.Facts.size(), 1u);
    EXPECT_EQ(*delta.Facts[0].Source, "duplicate");
    EXPECT_EQ(delta.Facts[0].Amount, 40);
    const auto after = *room.Personal->Profile("guest");
    EXPECT_EQ(after.Experience("outfit-chef"), 40);
    Shared::WardrobeSnapshot published;
    ASSERT_TRUE(RecordJson::TryReadObject(*events[0]->Payload, published));
    EXPECT_EQ(published.Profiles[0], *after.Wardrobe);

    // An older wardrobe changes nothing, yet leaves carrying the personal copy.
    auto old = profile.Wardrobe.value();
    old.Look->OutfitId = "outfit-nurse";
    const auto ignored = room.Driver.Send("host", WardrobeCommand, 1, RecordJson::Write(Carrying(old)));
    ASSERT_TRUE(ignored.Accepted());
    ASSERT_EQ(ignored.Commits[0].Events.size(), 1u);
    ASSERT_TRUE(RecordJson::TryReadObject(*ignored.Commits[0].Events[0]->Payload, published));
    EXPECT_EQ(published.Profiles[0].Look->OutfitId, "outfit-chef");
    EXPECT_EQ(room.Personal->Profile("guest"), after);
}

Authority::Commands::AuthorityCommandPlan Planned(std::vector<Networking::Protocol::DomainEventRecord> events) {
    return Authority::Commands::AuthorityCommandPlan::Accept([] {}, std::move(events));
}

Networking::Protocol::DomainEventRecord Restock(const std::string& player) {
    Labor::CareerLaborRecord record;
    record.ActorPlayerId = player;
    record.Kind = Labor::CareerActionKind::Restock;
    record.Units = 1;
    return PersonalProgressWire::Labor(record);
}

// Every bound the augmenter measures, broken by a queued system plan with a sound plan queued behind it: the
// broken one is logged and dropped, the host goes on and the next plan commits its delta.
TEST(PersonalProjectionTest, AQueuedPlanPastTheCommitLimitIsDroppedAndTheNextCommits) {
    PersonalHost room;
    std::vector<std::string> log;
    room.Personal->Log = [&](std::string_view line) { log.emplace_back(line); };
    room.Driver.Ready("guest");
    auto profile = PersonalHost::ChefProfile("guest");
    for (int i = 0; i < 8; ++i) {
        profile.Wardrobe->RewardReceipts.push_back("claw-" + std::to_string(i) + std::string(120, 'r'));
    }
    ASSERT_TRUE(room.Upload(profile).Accepted());

    // A wardrobe event naming an older, smaller wardrobe, with as much beside it as still fits: the personal
    // copy it leaves carrying does not.
    auto older = profile.Wardrobe.value();
    older.Revision = 0;
    older.RewardReceipts.clear();
    const Networking::Protocol::DomainEventRecord wardrobe{Shared::WardrobeWire::Event, 4,
                                                           RecordJson::Write(Carrying(older))};
    const auto filler = [](std::size_t bytes, char c) {
        return Networking::Protocol::DomainEventRecord{904, 1, std::string(bytes, c)};
    };
    std::size_t fits = 0;
    for (std::size_t step = 65'536; step > 0; step /= 2) {
        if (Authority::Commands::FitsCommitLimit({wardrobe, filler(fits + step, 'x')})) {
            fits += step;
        }
    }
    ASSERT_GT(fits, 60'000u);

    const struct {
        const char* Name;
        std::vector<Networking::Protocol::DomainEventRecord> Events;
    } cases[] = {
        {"payloads past the limit", {Restock("guest"), filler(66'000, 'x')}},
        {"payloads within the limit whose encoding is not", {Restock("guest"), filler(40'000, '"')}},
        {"a projection rewritten past the limit", {wardrobe, filler(fits, 'x')}},
    };
    std::int64_t refused = 0;
    for (const auto& c : cases) {
        log.clear();
        const auto revision = room.Personal->Revision();
        room.Host.Commands().EnqueueSystemPlan("test", Planned(c.Events));
        room.Host.Commands().EnqueueSystemPlan("test", Planned({Restock("guest")}));
        const auto outcome = room.Driver.Tick();
        ASSERT_FALSE(room.Host.Commands().IsFaulted()) << c.Name;
        EXPECT_EQ(room.Host.Commands().DroppedStaleSystemPlanCount(), ++refused) << c.Name;
        EXPECT_EQ(room.Personal->RefusedPlans(), refused) << c.Name;
        EXPECT_EQ(log, std::vector<std::string>{"personal progress plan refused: 个人进度同步数据过大"}) << c.Name;
        ASSERT_EQ(outcome.Commits.size(), 1u) << c.Name << ": the next plan commits";
        EXPECT_EQ(PersonalHost::Delta(outcome.Commits[0]).Revision, revision + 1) << c.Name;
    }
}

TEST(PersonalProjectionTest, AStoreCountWithoutWardrobesPassesAsItCameAndStillExpiresDueAwards) {
    PersonalHost room;
    room.Driver.Ready("guest");
    ASSERT_TRUE(room.Upload(PersonalHost::ChefProfile("guest")).Accepted());
    Shared::WardrobeSnapshot count;
    count.Revision = 2;
    count.Day = 1;
    count.Seen = count.Customers = 3;
    count.Partial = true;
    const Networking::Protocol::DomainEventRecord counted{Shared::WardrobeWire::Event, 4, RecordJson::Write(count)};

    // Nothing personal in it: the commit carries the count alone and the personal state keeps its revision.
    const auto revision = room.Personal->Revision();
    room.Host.Commands().EnqueueSystemPlan("test", Planned({counted}));
    auto outcome = room.Driver.Tick();
    ASSERT_EQ(outcome.Commits.size(), 1u);
    ASSERT_EQ(outcome.Commits[0].Events.size(), 1u);
    Shared::WardrobeSnapshot published;
    ASSERT_TRUE(RecordJson::TryReadObject(*outcome.Commits[0].Events[0]->Payload, published));
    EXPECT_EQ(published, count);
    EXPECT_EQ(room.Personal->Revision(), revision);

    // An unreadable one is refused without faulting the host.
    room.Host.Commands().EnqueueSystemPlan("test", Planned({{Shared::WardrobeWire::Event, 4, "{"}}));
    outcome = room.Driver.Tick();
    ASSERT_FALSE(room.Host.Commands().IsFaulted());
    EXPECT_TRUE(outcome.Commits.empty());
    EXPECT_EQ(room.Personal->RefusedPlans(), 1);

    // An award held for an absent player expires with the next count once its days have passed.
    room.Offline.insert("other");
    Labor::CareerLaborRecord packed;
    packed.ActorPlayerId = "other";
    packed.OutfitId = "outfit-chef";
    packed.Kind = Labor::CareerActionKind::OrderPack;
    packed.Units = 5;
    packed.SourceId = "order-1";
    room.Host.Commands().EnqueueSystemPlan("test", Planned({PersonalProgressWire::Labor(packed)}));
    (void)room.Driver.Tick();
    ASSERT_EQ(room.Personal->Capture().Pending.size(), 1u);
    room.Day = 1 + Server::PersonalProgressAuthority::PendingAwardDays + 1;
    room.Host.Commands().EnqueueSystemPlan("test", Planned({counted}));
    outcome = room.Driver.Tick();
    ASSERT_EQ(outcome.Commits.size(), 1u);
    EXPECT_EQ(outcome.Commits[0].Events.size(), 2u) << "the count and the personal delta";
    EXPECT_TRUE(room.Personal->Capture().Pending.empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Testing
