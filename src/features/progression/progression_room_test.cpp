// Licence purchases and the business tree over the real session router: what one commit carries, what every
// device mirrors, and the management right.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/economy/shared/economy_wire_contract.hpp"
#include "features/progression/testing/progression_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Progression::Testing {
namespace {

using Pellowick::Server::Commands::AuthorityCommandRejection;

constexpr std::uint16_t EconomyEvent = Economy::Shared::EconomyWireContract::CommitEventTypeId;
constexpr std::uint16_t LicenseEvent = Licenses::Shared::LicenseWire::Event;
constexpr std::uint16_t BusinessEvent = BusinessGrowth::Shared::BusinessGrowthWire::Event;

// Keeps one inner list per commit, with events in their order. Two events in one commit read {{a,
// b}}, but in two commits {{a}, {b}}, so a comparison checks both the grouping and the order.
std::vector<std::vector<std::uint16_t>> Types(const std::vector<Networking::Protocol::CommitMessage>& commits) {
    std::vector<std::vector<std::uint16_t>> types;
    for (const auto& commit : commits) {
        std::vector<std::uint16_t> events;
        for (const auto& event : commit.Events) {
            events.push_back(event->TypeId);
        }
        types.push_back(std::move(events));
    }
    return types;
}

// The packaged licences, with the snack licence free and the bakery licence open at level 1.
std::shared_ptr<const Licenses::Shared::LicenseRules> RoomRules() {
    // Changes a copy of the default rows. The price of 0 gives a purchase with nothing to debit,
    // and level 1 lets the bakery licence be bought in a new room.
    auto rows = DefaultLicenseRows();
    for (auto& row : rows) {
        if (row.LicenseId == "license.snacks") {
            row.PriceCents = 0;
        }
        if (row.LicenseId == "license.bakery") {
            row.RequiredLevel = 1;
        }
    }
    return std::make_shared<const Licenses::Shared::LicenseRules>(rows, DefaultProgression(), DefaultProductIds());
}

class ProgressionRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host has to run before a guest can join it. Tests reach the host through room.Host()
        // and the guest through this pointer.
        room.StartHost();
        guest = &room.JoinGuest("guest");
    }

    // Sends from the device and steps until it is answered; the answer.
    Pellowick::Client::Entry::ClientCommandResultNotification Buy(ProgressionDevice& device, const std::string& id,
                                                                  const std::string& license) {
        // Counted before sending, so that the wait looks for an answer newer than those already
        // received. If none comes, the caller gets a default-constructed notification.
        const auto seen = device.Results.size();
        EXPECT_TRUE(device.LicenseClient->Buy(id, license));
        return room.AwaitResult(device, seen).value_or(Pellowick::Client::Entry::ClientCommandResultNotification{});
    }
    Pellowick::Client::Entry::ClientCommandResultNotification Unlock(ProgressionDevice& device, const std::string& id,
                                                                     const std::string& node) {
        BusinessGrowth::Shared::BusinessGrowthRequest request;
        request.RequestId = id;
        request.Action = BusinessGrowth::Shared::BusinessAction::StartProject;
        request.Id = node;
        // The revision comes from the device's own mirror, as a real client would send it, while
        // the price is read from the room's rules. The node must exist there, because the lookup
        // is dereferenced directly.
        request.ExpectedRevision = device.Business->Revision();
        request.ExpectedPriceCents = room.Business->Rules().Project(node)->PriceCents;
        const auto seen = device.Results.size();
        EXPECT_TRUE(device.BusinessClient->Submit(request));
        return room.AwaitResult(device, seen).value_or(Pellowick::Client::Entry::ClientCommandResultNotification{});
    }
    bool Accepted(const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
        return result.Result.Status == Networking::Protocol::CommandResultStatus::Accepted;
    }

    ProgressionRouterRoom room{RoomRules()};
    ProgressionDevice* guest = nullptr;
};

TEST_F(ProgressionRoomTest, AFreeLicenceIsOneEventAPricedOneCommitsWithItsDebit) {
    // Taken before the purchase, so CommitsAfter returns just what the purchase caused; it is
    // taken again before the second one.
    auto revision = room.Revision();
    // The guest itself buys here: the free licence is granted to a device that is refused the
    // priced one in the last test.
    const auto free = Buy(*guest, "buy-snacks", "license.snacks");
    ASSERT_TRUE(Accepted(free)) << free.Result.Reason;
    EXPECT_EQ(Types(room.CommitsAfter(revision)), (std::vector<std::vector<std::uint16_t>>{{LicenseEvent}}));
    // The answer to the buyer does not prove that the mirror has caught up, so the room is stepped
    // until it has.
    EXPECT_TRUE(room.StepUntil([&] { return guest->Licenses->OwnsLicense("license.snacks"); }));

    revision = room.Revision();
    const auto priced = Buy(room.Host(), "buy-bakery", "license.bakery");
    ASSERT_TRUE(Accepted(priced)) << priced.Result.Reason;
    // The debit and the licence share one commit, with the debit first.
    EXPECT_EQ(Types(room.CommitsAfter(revision)),
              (std::vector<std::vector<std::uint16_t>>{{EconomyEvent, LicenseEvent}}));
    EXPECT_TRUE(room.StepUntil([&] { return guest->Licenses->CanOrder("product.croissant"); }));
    // Read without a further wait: once the licence is mirrored, the debit from the same commit
    // must be there too, leaving 940,000 cents.
    EXPECT_EQ(guest->Cash(), 1'000'000 - 60'000) << "the debit reached the guest in the same commit";
    EXPECT_EQ(guest->Licenses->Capture(), room.Licenses.Capture());
}

TEST_F(ProgressionRoomTest, TheRootUnlockCommitsWithItsReceiptOnEveryDevice) {
    const auto revision = room.Revision();
    const auto unlocked = Unlock(room.Host(), "unlock-root", "tree.root");
    ASSERT_TRUE(Accepted(unlocked)) << unlocked.Result.Reason;
    EXPECT_EQ(Types(room.CommitsAfter(revision)),
              (std::vector<std::vector<std::uint16_t>>{{EconomyEvent, BusinessEvent}}));
    // Waits for the first revision of the tree. This and the size check below are fatal assertions
    // because front() on an empty receipt list would be undefined.
    ASSERT_TRUE(room.StepUntil([&] { return guest->Business->Revision() == 1; }));
    const auto& mirrored = guest->Business->State();
    ASSERT_EQ(mirrored.NodeReceipts.size(), 1u);
    // The receipt names who paid and repeats the request id that was sent, even in the guest's
    // copy.
    EXPECT_EQ(mirrored.NodeReceipts.front().Actor, "host");
    EXPECT_EQ(mirrored.NodeReceipts.front().RequestId, "unlock-root");
    EXPECT_FALSE(mirrored.RootTutorialRequired);
    // Compared with the replicated copy of the server's state, which is the form that devices
    // mirror, and not with the full capture.
    EXPECT_EQ(mirrored, room.Business->Capture().ReplicatedCopy());
    // The root costs 30,000 cents, which leaves 970,000.
    EXPECT_EQ(guest->Cash(), 1'000'000 - 30'000);

    // Joins after the commit, so its state has to come with the join; the checks follow without
    // stepping the room any further.
    auto& late = room.JoinGuest("late");
    EXPECT_EQ(late.Business->State(), mirrored) << "a late joiner takes the state from section 732";
    EXPECT_EQ(late.Licenses->Capture(), room.Licenses.Capture()) << "and the licences from section 470";
}

TEST_F(ProgressionRoomTest, AGuestWithoutTheManagementRightIsRefusedBoth) {
    const auto revision = room.Revision();
    const auto licence = Buy(*guest, "buy-bakery", "license.bakery");
    EXPECT_FALSE(Accepted(licence));
    // The refusal carries the general InvalidPayload code, so the text, which says that the
    // management right is needed, is what tells this cause apart.
    EXPECT_EQ(licence.Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::InvalidPayload));
    EXPECT_EQ(licence.Result.Reason, "需要经营管理权限");
    // The same node is accepted from the host in the test above, so the refusal depends on who
    // asks.
    const auto node = Unlock(*guest, "unlock-root", "tree.root");
    EXPECT_FALSE(Accepted(node));
    EXPECT_EQ(node.Result.Reason, "需要经营管理权限");
    // One check covers both refusals, since the revision was taken before the first request. The
    // unchanged cash and the missing licence confirm it from the guest's side.
    EXPECT_EQ(room.Revision(), revision) << "nothing was committed";
    EXPECT_EQ(guest->Cash(), 1'000'000);
    EXPECT_FALSE(guest->Licenses->OwnsLicense("license.bakery"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Progression::Testing
