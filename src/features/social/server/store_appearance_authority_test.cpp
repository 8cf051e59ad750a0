/*
 * Calls the authority directly, with no server entry registered, so Restore and SeedTitle may run
 * at any point in a test. The fixture plays the command processor's part by running the commit of
 * each accepted plan at once, which lets successive edits build on each other's revisions. Results
 * are mostly compared as whole states, so an unintended change to another field fails as well.
 */
#include "features/social/server/store_appearance_authority.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/social/testing/blocked_term_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Server {
namespace {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::EditStoreRequest;
using Shared::StoreAppearanceState;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// Each test gets a fresh authority at revision 0, in which the sender "host" alone holds the
// management right.
class StoreAppearanceAuthorityTest : public ::testing::Test {
protected:
    AuthorityCommandPlan Edit(const std::string& title, const std::string& palette, std::int64_t expected,
                              const std::string& sender = "host") {
        return Raw(Mapping::RecordJson::Write(EditStoreRequest{title, palette, expected}), sender);
    }
    // Returns the plan after its commit has run, so a test can look at the events and the new
    // state together.
    AuthorityCommandPlan Raw(const std::string& payload, const std::string& sender = "host") {
        AuthorityCommandContext context;
        context.Key.TrustedSenderPlayerId = sender;
        auto plan = authority.Plan(context, payload);
        if (plan.Accepted()) {
            plan.Commit()();
        }
        return plan;
    }

    std::int64_t now = 1'000;
    // The clock reads the field on each call, so a test moves time by assigning now.
    StoreAppearanceAuthority authority{[](std::string_view id) { return id == "host"; }, [this] { return now; }};
};

// The rows run in turn against one authority and rely on no refusal changing it: the accepted edit
// at the end still expects revision 0.
TEST_F(StoreAppearanceAuthorityTest, RefusalsTable) {
    struct Case {
        const char* Name;
        std::string Sender;
        std::string Payload;
        const char* Text;
    };
    const auto edit = [](std::string title, std::string palette, std::int64_t revision) {
        return Mapping::RecordJson::Write(EditStoreRequest{std::move(title), std::move(palette), revision});
    };
    // The first row is wrong in two ways, to pin down that the right is checked before the
    // payload. The last is valid except for expecting revision 3 while the state is at 0.
    const std::vector<Case> cases = {
        {"no right, broken payload", "guest", "{", "需要经营管理权限"},
        {"2,049 units", "host", std::string(2049, ' '), "Pellowick资料无效"},
        {"not JSON", "host", "{", "Pellowick资料无效"},
        {"null", "host", "null", "请输入1–24字的Pellowick名称"},
        {"blank title", "host", edit("  ", "red", 0), "请输入1–24字的Pellowick名称"},
        {"blocked title", "host", edit(Social::Testing::BlockedTerm(), "red", 0), "请输入1–24字的Pellowick名称"},
        {"palette case", "host", edit("Shop", "Green", 0), "请选择有效配色"},
        {"stale revision", "host", edit("Shop", "red", 3), "Pellowick资料已更新，请重新打开后修改"},
    };
    for (const auto& c : cases) {
        const auto plan = Raw(c.Payload, c.Sender);
        EXPECT_FALSE(plan.Accepted()) << c.Name;
        EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::InvalidPayload) << c.Name;
        EXPECT_EQ(plan.Detail(), c.Text) << c.Name;
    }
    // JSON allows trailing spaces, and the text is plain ASCII, so filling it up to 2048 bytes
    // gives exactly 2048 units, the largest size accepted.
    const std::string padded = edit("Shop", "red", 0);
    EXPECT_TRUE(Raw(padded + std::string(2048 - padded.size(), ' ')).Accepted()) << "2,048 units are parsed";
}

TEST_F(StoreAppearanceAuthorityTest, RevisionsAndNamingTimes) {
    const auto term = Social::Testing::BlockedTerm();
    const auto renamed = Edit("  Big " + term, "red", 0);
    ASSERT_TRUE(renamed.Accepted());
    // A blocked term beside other text is masked, one asterisk per byte of the term, whereas the
    // term alone is refused in the table above. The first commit takes revision 0 to 1 and the
    // time from the clock.
    const StoreAppearanceState first{"Big " + std::string(term.size(), '*'), "red", 1, 1'000};
    EXPECT_EQ(authority.Capture(), first) << "stored trimmed and masked";
    EXPECT_EQ(*renamed.Events().front().Payload, Mapping::RecordJson::Write(first));

    // The masked title must pass through the title rules unchanged, or this would count as a
    // rename. The revision stays at 1, which the next edit expects.
    const auto same = Edit(first.Title, "red", 1);
    EXPECT_TRUE(same.Accepted());
    EXPECT_TRUE(same.Events().empty()) << "the stored masked title and palette again change nothing";

    // With the clock behind the stored 1000, the palette edit leaves the time alone and reaches
    // revision 2. The rename then takes the larger of 500 and 1001 and reaches revision 3.
    now = 500;
    ASSERT_TRUE(Edit(first.Title, "blue", 1).Accepted());
    EXPECT_EQ(authority.Capture().NamedAt, 1'000) << "a palette-only change keeps the naming time";
    ASSERT_TRUE(Edit("Other", "blue", 2).Accepted());
    EXPECT_EQ(authority.Capture(), (StoreAppearanceState{"Other", "blue", 3, 1'001})) << "the clock went back";
    // The rename to "Other" already used up revision 2, so a second edit based on it is stale.
    EXPECT_EQ(Edit("Third", "blue", 2).Detail(), "Pellowick资料已更新，请重新打开后修改") << "the second of two";
}

TEST_F(StoreAppearanceAuthorityTest, RestoreAndSeed) {
    authority.Restore(StoreAppearanceState{"Saved", "mint", 4, 77});
    EXPECT_EQ(authority.Capture(), (StoreAppearanceState{"Saved", "mint", 4, 77}));
    // The negative revision fails validation before anything is assigned, so revision 4 must
    // survive.
    EXPECT_THROW(authority.Restore(StoreAppearanceState{"Saved", "mint", -1, 77}), Foundation::ArgumentError);
    EXPECT_EQ(authority.Capture().Revision, 4) << "a broken state leaves the previous one";

    struct Case {
        std::string Slot;
        std::string Title;
    };
    // Seeded one after another into the same authority, so palette "mint" and revision 4 have to
    // carry through each row. The 25 letters are one over the title limit.
    for (const auto& c : std::vector<Case>{{"Slot Name", "Slot Name"},
                                           {"   ", "Pellowick"},
                                           {std::string(25, 'a'), "Pellowick"},
                                           {Social::Testing::BlockedTerm(), "Pellowick"}}) {
        ASSERT_NO_THROW(authority.SeedTitle(c.Slot, 99)) << c.Slot;
        EXPECT_EQ(authority.Capture(), (StoreAppearanceState{c.Title, "mint", 4, 99})) << c.Slot;
    }
    authority.Restore(std::nullopt);
    EXPECT_EQ(authority.Capture(), StoreAppearanceState{});
    // The empty braces make a check function with no target, which the constructor refuses.
    EXPECT_THROW(StoreAppearanceAuthority({}, [] { return std::int64_t{0}; }), Foundation::ArgumentNullError);
}

TEST_F(StoreAppearanceAuthorityTest, CountersRefuseToWrap) {
    authority.Restore(StoreAppearanceState{"Saved", "mint", std::numeric_limits<std::int64_t>::max(), 0});
    AuthorityCommandContext context;
    context.Key.TrustedSenderPlayerId = "host";
    // The expected revision equals the stored maximum and the title differs, so the edit passes
    // the stale and no-change tests and reaches the increment. A mismatch would be refused as
    // stale instead of throwing.
    EXPECT_THROW(authority.Plan(context, Mapping::RecordJson::Write(EditStoreRequest{
                                             "New", "mint", std::numeric_limits<std::int64_t>::max()})),
                 Foundation::OverflowError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreManagement::Server
