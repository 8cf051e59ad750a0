// Wardrobe events pass through the personal profiles: newer wardrobes are absorbed (with a duplicate prize's
// experience), older ones change nothing, and the event always leaves carrying the personal copies.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Testing
