// The host's commit echo: a commit is taken only for its exact text, taking drops the entries kept before it, and
// a full ring lets its oldest entry go.

#include <gtest/gtest.h>

#include <string>

#include "features/customers/shared/customer_commit_echo.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

// The revision goes into both StateRevision and the customer's EntityId, so commits of different
// revisions never compare equal and a wrong ring entry can't pass for the right one.
CustomerEntityCommitDto CommitAt(std::uint32_t revision) {
    CustomerEntityCommitDto commit;
    commit.StateRevision = revision;
    commit.Kind = CustomerEntityChangeKind::Updated;
    commit.Customer = CustomerEntityStateDto{};
    commit.Customer->EntityId = "customer-00000000000000ab-" + std::to_string(revision);
    return commit;
}

// The echo compares this text without parsing it, so it needs only to differ from one revision to
// the next.
std::string TextAt(std::uint32_t revision) { return "{\"stateRevision\":" + std::to_string(revision) + "}"; }

TEST(CustomerCommitEchoTest, TakesOnlyTheExactTextAndDropsWhatCameBefore) {
    CustomerCommitEcho echo;
    for (std::uint32_t revision = 1; revision <= 3; ++revision) {
        echo.Push(TextAt(revision), CommitAt(revision));
    }
    // The same JSON with one trailing space is still another text, so it must not match.
    EXPECT_FALSE(echo.Take(TextAt(2) + " "));
    EXPECT_FALSE(echo.Take("{\"stateRevision\":9}"));
    EXPECT_EQ(echo.Size(), 3U) << "a payload not kept drops nothing";

    // Revision 2 sits at index 1, so Take calls Drop(2): revisions 1 and 2 go and revision 3
    // stays.
    const auto second = echo.Take(TextAt(2));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, CommitAt(2));
    EXPECT_EQ(echo.Size(), 1U) << "the first entry went with it";
    EXPECT_FALSE(echo.Take(TextAt(1)));
    EXPECT_FALSE(echo.Take(TextAt(2))) << "taken once";
    EXPECT_EQ(echo.Take(TextAt(3)), CommitAt(3));
    EXPECT_EQ(echo.Size(), 0U);
    EXPECT_EQ(echo.Taken(), 2U);
}

TEST(CustomerCommitEchoTest, AFullRingLetsItsOldestGo) {
    CustomerCommitEcho echo;
    // 34 pushes into 32 places: the 33rd and 34th each drop the oldest entry, which leaves
    // revisions 3 to 34.
    const auto pushed = static_cast<std::uint32_t>(CustomerCommitEcho::Capacity) + 2;
    for (std::uint32_t revision = 1; revision <= pushed; ++revision) {
        echo.Push(TextAt(revision), CommitAt(revision));
    }
    EXPECT_EQ(echo.Size(), CustomerCommitEcho::Capacity);
    EXPECT_FALSE(echo.Take(TextAt(2)));
    EXPECT_EQ(echo.Take(TextAt(3)), CommitAt(3));
    // Taking the newest entry drops the other 30 as well, so the ring is empty with its start at
    // place 2, where the next push lands.
    EXPECT_EQ(echo.Take(TextAt(pushed)), CommitAt(pushed));
    // Reused places after wrapping round keep what was pushed into them.
    echo.Push(TextAt(pushed + 1), CommitAt(pushed + 1));
    EXPECT_EQ(echo.Take(TextAt(pushed + 1)), CommitAt(pushed + 1));
}

TEST(CustomerCommitEchoTest, CopiesIntoRecycledStatesExactlyAndWritesTextsInPlace) {
    CustomerCommitEcho echo;
    auto spent = *CommitAt(1).Customer;
    spent.Items.resize(3);
    // Filled lists and a long id, none of them in the state copied below, would make any leftover
    // visible.
    spent.SatisfactionPenalties = {"slow-checkout", "empty-shelf"};
    spent.ProductId = "product-with-a-rather-long-identifier";
    echo.Recycle(std::move(spent));
    const auto state = *CommitAt(2).Customer;
    EXPECT_EQ(echo.CopyOf(state), state) << "nothing of the recycled state shows through";
    // The first CopyOf used up the single spare, so this one takes the plain copy path.
    EXPECT_EQ(echo.CopyOf(state), state) << "nor without a spare left";

    echo.Push(CommitAt(3), [](const CustomerEntityCommitDto& commit, std::string& text) {
        text = TextAt(commit.StateRevision);
    });
    EXPECT_EQ(echo.Take(TextAt(3)), CommitAt(3)) << "the text written in place is the one matched";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Shared
