// The licence replica's commit checks, snapshot staging and access answers; the licence list query and the
// filter groups.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"
#include "features/progression/client/license_list_query.hpp"
#include "features/progression/client/license_replica.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {
namespace {

namespace LicenseJson = Shared::LicenseJson;
using Shared::LicenseSnapshot;

// Gives its tests a fresh replica built on the default test rules, and a count of how often that
// replica raised Changed.
class LicenseReplicaTest : public ::testing::Test {
protected:
    // Subscribes before a test body runs, so the commit of the first snapshot is counted too.
    LicenseReplicaTest() {
        changed = replica->Changed().Subscribe([this] { ++changes; });
    }
    // Brings the replica to a known state through the snapshot path and hands the same state back,
    // so a test can keep it as the baseline that later captures are compared with.
    LicenseSnapshot Ready(LicenseSnapshot state) {
        replica->Stage(LicenseJson::Write(state))->Commit();
        return state;
    }
    // Starts from the rules' new store instead of an empty snapshot; a test then changes just the
    // fields it is about.
    LicenseSnapshot Tracked(std::uint32_t revision, std::int32_t day) const {
        auto state = rules->NewStore();
        state.Revision = revision;
        state.DayNumber = day;
        return state;
    }

    // Members are initialised in declaration order: the rules must stand before the replica that
    // is created from them, and the counter before the subscription whose handler increments it.
    std::shared_ptr<const Shared::LicenseRules> rules = Progression::Testing::DefaultLicenseRules();
    std::shared_ptr<LicenseReplica> replica = LicenseReplica::Create(rules);
    int changes = 0;
    Foundation::Subscription changed;
};

// Walks the replica from unsynchronised to ready: the same product is first refused with a
// "synchronising" reason and then becomes orderable.
TEST_F(LicenseReplicaTest, NothingCanBeOrderedBeforeTheFirstSnapshot) {
    EXPECT_FALSE(replica->IsReady());
    EXPECT_EQ(replica->Level(), 1);
    EXPECT_FALSE(replica->OwnsLicense("license.starter"));
    EXPECT_FALSE(replica->CanOrder("product.cola"));
    EXPECT_EQ(replica->OrderLockReason("product.cola"), "正在同步商品许可…");
    // An event cannot stand in for the first snapshot: Apply refuses even a well-formed state
    // while the replica is not ready.
    EXPECT_THROW((void)replica->Apply(LicenseJson::Write(Tracked(1, 0))), Foundation::InvalidOperationError);

    Ready(Tracked(7, 2));
    EXPECT_TRUE(replica->IsReady());
    // Exactly one notification: the commit raised it, and the refused Apply above raised none.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(replica->CanOrder("product.cola"));
    // An empty reason goes with an orderable product. The other two reasons differ: chips has a
    // licence that is not owned yet, while product.none is in no licence at all.
    EXPECT_EQ(replica->OrderLockReason("product.cola"), "");
    EXPECT_EQ(replica->OrderLockReason("product.chips"), "需购买商品许可：零食许可");
    EXPECT_EQ(replica->OrderLockReason("product.none"), "商品许可未配置");
    EXPECT_EQ(replica->NextLevelExperience(), rules->Progression().NextLevelExperience(1));

    // Without rules a snapshot still commits, but no product can be matched to a licence, so
    // ordering stays locked and no employee slots are granted.
    const auto bare = LicenseReplica::Create(nullptr);
    bare->Stage(LicenseJson::Write(Tracked(0, 0)))->Commit();
    EXPECT_FALSE(bare->CanOrder("product.cola"));
    EXPECT_EQ(bare->OrderLockReason("product.cola"), "商品许可未配置");
    EXPECT_EQ(bare->EmployeeSlotsPerRole(), 0);
}

// Each case changes a copy of one baseline and says whether the commit is accepted. Ordinary cases
// go through Apply on the fixture's replica; administrative ones go through a registry on a mirror
// of their own.
TEST_F(LicenseReplicaTest, CommitsMustFollowTheMirrorMonotonically) {
    // The baseline is above the minimum everywhere a case needs to go lower: level 3 can fall to
    // 2, five customers to 4, base experience 50 to 40, day 3 to 2.
    const auto current = Ready([&] {
        auto state = Tracked(7, 3);
        state.Owned.push_back("license.snacks");
        state.Level = 3;
        state.Experience = 600;
        state.CreditedCustomerCount = 5;
        state.DailyBaseExperience = 50;
        return state;
    }());
    struct Case {
        const char* Name;
        // Runs after the revision has been advanced, so a case may overwrite it, as the skipped
        // and repeated revisions do.
        std::function<void(LicenseSnapshot&)> Change;
        bool Administrative;
        bool Accepted;
    };
    // From revision 7 only 8 is accepted; 9 and 7 are refused. The daily counters are compared
    // within one day, while owned licences, level and day may not go back in an ordinary commit.
    const std::vector<Case> cases = {
        {"the next revision", [](auto&) {}, false, true},
        {"a skipped revision", [](auto& s) { s.Revision = 9; }, false, false},
        {"the same revision", [](auto& s) { s.Revision = 7; }, false, false},
        {"a lost licence", [](auto& s) { s.Owned = {"license.starter"}; }, false, false},
        {"a lower level", [](auto& s) { s.Level = 2; }, false, false},
        {"a lower level, administratively", [](auto& s) { s.Level = 2, s.Experience = 10; }, true, true},
        {"an earlier day", [](auto& s) { s.DayNumber = 2; }, false, false},
        {"fewer customers on the same day", [](auto& s) { s.CreditedCustomerCount = 4; }, false, false},
        {"less base experience on the same day", [](auto& s) { s.DailyBaseExperience = 40; }, false, false},
        {"a new day starting from zero",
         [](auto& s) {
             // The counters fall from 5 and 50 to 0, which is accepted here because the day moves
             // from 3 to 4; the same kind of fall on day 3 is refused.
             s.DayNumber = 4;
             s.CreditedCustomerCount = 0;
             s.DailyBaseExperience = 0;
         },
         false, true},
        {"another curve", [](auto& s) { s.CurveVersion += 1; }, false, false},
        {"tracking dropped",
         [](auto& s) {
             // Keeps the next revision and both licences, so neither can explain the refusal: even
             // an administrative commit may not replace a tracked state with an untracked one.
             s = LicenseSnapshot{};
             s.Revision = 8;
             s.Owned = {"license.starter", "license.snacks"};
         },
         true, false},
    };
    for (const auto& c : cases) {
        auto next = current;
        next.Revision = current.Revision + 1;
        c.Change(next);
        const auto payload = LicenseJson::Write(next);
        // Apply on the replica takes a payload without an event type, so the administrative
        // variant has to be sent as an event. A fresh mirror per case means an accepted change
        // needs no undo.
        if (c.Administrative) {
            // Event 371 reaches its applier through the registry.
            Pellowick::Client::Replication::ClientReplicaRegistry registry{
                std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog"};
            const auto mirror = LicenseReplica::Create(rules);
            mirror->Register(registry);
            registry.FreezeRegistrations();
            // The baseline is staged on the mirror directly, outside the registry, so that the
            // event at revision 8 has revision 7 to follow.
            mirror->Stage(LicenseJson::Write(current))->Commit();
            bool accepted = true;
            auto transaction = registry.BeginTransaction();
            // A refusal may surface from Apply or from Commit, and either one counts as not
            // accepted.
            try {
                transaction->Apply({Shared::LicenseWire::AdministrativeEvent, Shared::LicenseWire::Schema, payload});
                transaction->Commit();
            } catch (const std::exception&) {
                accepted = false;
            }
            transaction->Dispose();
            EXPECT_EQ(accepted, c.Accepted) << c.Name;
            // Read after Dispose and compared as a whole snapshot, so a refused event that left a
            // single field changed would fail here.
            EXPECT_EQ(mirror->Capture(), c.Accepted ? next : current) << c.Name;
            continue;
        }
        try {
            const auto undo = replica->Apply(payload);
            EXPECT_TRUE(c.Accepted) << c.Name;
            EXPECT_EQ(replica->Capture(), next) << c.Name;
            // Undoing at once returns the replica to revision 7. Without it the next case, also at
            // revision 8, would be refused for its revision and not for the rule it names.
            undo();
            EXPECT_EQ(replica->Capture(), current) << c.Name << ": the undo restores the mirror";
        } catch (const Foundation::InvalidOperationError& error) {
            // Any other exception type escapes and fails the test; the refusals share one message,
            // whichever rule was broken.
            EXPECT_FALSE(c.Accepted) << c.Name << ": " << error.what();
            EXPECT_EQ(std::string(error.what()), "Invalid license progression commit.") << c.Name;
            EXPECT_EQ(replica->Capture(), current) << c.Name;
        }
    }
    // All accepted cases were undone, so the replica is still at revision 7 and 8 is the right
    // successor; what is left to refuse is the fall from level 3 to 2.
    auto same = current;
    same.Revision += 1;
    same.Level = 2;
    EXPECT_THROW((void)replica->Apply(LicenseJson::Write(same)), Foundation::InvalidOperationError)
        << "the payload 371 may carry is refused as 370";
}

// An exception from a subscriber comes out of Apply, and the mirror must then still hold revision
// 1 without the new licence.
TEST_F(LicenseReplicaTest, AFailingChangedHandlerLeavesTheMirrorAsItWas) {
    const auto current = Ready(Tracked(1, 1));
    auto next = current;
    next.Revision = 2;
    next.Owned.push_back("license.snacks");
    // Subscribed after the baseline is committed, because that commit raises Changed as well and
    // would run into the throwing handler.
    auto failing = replica->Changed().Subscribe([] { throw Foundation::InvalidOperationError("view broke"); });
    EXPECT_THROW((void)replica->Apply(LicenseJson::Write(next)), Foundation::InvalidOperationError);
    EXPECT_EQ(replica->Capture(), current);
    EXPECT_FALSE(replica->OwnsLicense("license.snacks"));
}

// Takes one stage through rollback, commit, a second commit and rollback. The early rollback does
// not use the stage up: it can still be committed.
TEST_F(LicenseReplicaTest, ARolledBackFirstSnapshotLeavesTheReplicaNotReady) {
    auto stage = replica->Stage(LicenseJson::Write(Tracked(3, 1)));
    stage->Rollback();
    EXPECT_EQ(changes, 0) << "rolling back an uncommitted stage does nothing";
    stage->Commit();
    EXPECT_THROW(stage->Commit(), Foundation::InvalidOperationError) << "Already committed.";
    stage->Rollback();
    EXPECT_FALSE(replica->IsReady());
    EXPECT_EQ(replica->Capture(), LicenseSnapshot{});
    // One notification for the commit and one for the rollback that took it back; the refused
    // second commit adds none.
    EXPECT_EQ(changes, 2);
    // Bad payloads fail in Stage itself, before there is a stage to commit. An object with an
    // invalid level and a payload that is not an object raise different errors.
    EXPECT_THROW((void)replica->Stage("{\"Level\":0}"), Foundation::ArgumentError);
    EXPECT_THROW((void)replica->Stage("[]"), Foundation::InvalidDataError);
}

// Runs Select over the default licences with one licence owned. The numbers passed are the level
// and the balance, followed by whether the mirror is ready; the last flag switches the order from
// level to price.
TEST(LicenseListQueryTest, FiltersSearchesAndOrdersTheLicences) {
    const auto rules = Progression::Testing::DefaultLicenseRules();
    const auto entries = rules->Entries();
    const std::set<std::string> owned = {"license.starter"};
    const auto isOwned = [&](std::string_view id) { return owned.contains(std::string(id)); };
    // Names a single product, so a search hit on "bbq" has to come from that product's name.
    const auto names = [](std::string_view product) {
        return product == "product.chips_bbq" ? std::string("BBQ Chips") : std::string();
    };
    // Select returns positions in entries, not licences; this turns them into ids that can be
    // compared.
    auto ids = [&](const std::vector<std::size_t>& rows) {
        std::vector<std::string> out;
        for (const auto row : rows) {
            out.push_back(entries[row].LicenseId);
        }
        return out;
    };
    using Filter = LicenseListQuery::Filter;
    EXPECT_EQ(ids(LicenseListQuery::Select(entries, isOwned, 2, 30000, true, Filter::Buyable, "", names, false)),
              std::vector<std::string>{"license.snacks"})
        << "a price equal to the balance can be bought";
    // One below the price of 30000 is not enough, which pins the comparison at the exact boundary.
    EXPECT_TRUE(LicenseListQuery::Select(entries, isOwned, 2, 29999, true, Filter::Buyable, "", names, false).empty());
    // Level 20 and a billion in balance take both limits out of play, leaving the ready flag as
    // the reason for the empty list.
    EXPECT_TRUE(LicenseListQuery::Select(entries, isOwned, 20, 1'000'000'000, false, Filter::Buyable, "", names, false).empty())
        << "nothing is buyable before the mirror is ready";
    EXPECT_EQ(ids(LicenseListQuery::Select(entries, isOwned, 1, 0, true, Filter::Owned, "", names, false)),
              std::vector<std::string>{"license.starter"});
    // The count is tied to the default test rules: a further licence there changes it.
    EXPECT_EQ(LicenseListQuery::Select(entries, isOwned, 1, 0, true, Filter::NotOwned, "", names, false).size(), 11u);
    EXPECT_EQ(ids(LicenseListQuery::Select(entries, isOwned, 1, 0, true, Filter::All, "  bbq ", names, false)),
              std::vector<std::string>{"license.snacks"})
        << "a product name matches, ignoring case and surrounding space";
    // The product name lookup never returns this text, so the match comes from the licence's own
    // data.
    EXPECT_EQ(ids(LicenseListQuery::Select(entries, isOwned, 1, 0, true, Filter::All, "烘焙", names, false)),
              std::vector<std::string>{"license.bakery"});
    const auto byLevel = ids(LicenseListQuery::Select(entries, isOwned, 1, 0, true, Filter::All, "", names, false));
    EXPECT_EQ(byLevel.front(), "license.starter");
    EXPECT_EQ(byLevel.back(), "license.furniture");
    // The starter licence leads both orders; by price, snacks must come second.
    const auto byPrice = ids(LicenseListQuery::Select(entries, isOwned, 1, 0, true, Filter::All, "", names, true));
    EXPECT_EQ(byPrice.front(), "license.starter");
    EXPECT_EQ(byPrice[1], "license.snacks");
}

// Rows are given at levels 5, 1 and 5. The two at level 5 keep their row order, so the options
// after "全部" are rows 1, 0 and 2.
TEST(LicenseFilterGroupsTest, OptionsAreAllThenTheLicencesByLevel) {
    std::vector<DataTables::ProductLicenseData> rows(3);
    rows[0].DisplayName = "高级";
    rows[0].RequiredLevel = 5;
    rows[0].ProductIds = {"product.a"};
    rows[1].DisplayName = "入门";
    rows[1].RequiredLevel = 1;
    rows[1].ProductIds = {"product.b"};
    rows[2].DisplayName = "同级";
    rows[2].RequiredLevel = 5;
    rows[2].ProductIds = {"product.c"};
    const LicenseFilterGroups groups(rows);
    EXPECT_EQ(groups.Options(), (std::vector<std::string>{"全部", "入门", "高级", "同级"}));
    // Option 0 lets through a product that no row lists. From 1 on, an option number is a place in
    // the sorted groups, not a row index: option 1 is row 1, but option 3 is row 2.
    EXPECT_TRUE(groups.InOption(0, "product.anything"));
    EXPECT_TRUE(groups.InOption(1, "product.b"));
    EXPECT_FALSE(groups.InOption(1, "product.a"));
    EXPECT_TRUE(groups.InOption(3, "product.c"));
    EXPECT_FALSE(groups.InOption(4, "product.c")) << "an option beyond the groups matches nothing";
    EXPECT_TRUE(ContainsIgnoringCase("Apple Juice", "JUICE"));
    EXPECT_FALSE(ContainsIgnoringCase("Apple", "pear"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Licenses::Client
