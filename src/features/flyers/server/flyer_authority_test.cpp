/*
 * Drives the flyer authority through a server entry, with a scripted world, a fixed recruit roll
 * and settable hooks in place of the live store day. Most tests send JSON commands through the
 * driver and then compare the flyer event in the commit with the state the authority holds. Plans
 * of Tick take two steps: the authority's Tick queues one, and the driver's Tick commits it. A few
 * tests call Plan directly, to use senders the room would not carry or to hold a plan back and
 * commit it out of order. Each test starts from a newly built room, and the table tests rebuild it
 * for every case.
 */
#include "features/flyers/server/flyer_authority.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "features/flyers/shared/flyer_json.hpp"
#include "core/foundation/errors.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Server {
namespace {

using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::FlyerAction;
using Shared::FlyerRequest;
using Shared::FlyerSave;
using Shared::FlyerState;
using Shared::FlyerWire;

// These two ids stand in for the events of other features. They have to differ from each other and
// from FlyerWire::Event, because the tests read the order of events in a commit by type id alone.
constexpr std::uint16_t RecruitEvent = 901;
constexpr std::uint16_t LabourEvent = 714;

// A scripted store-day world: everything allowed unless a test says otherwise.
class FakeFlyerWorld final : public IFlyerWorld {
public:
    std::int32_t day = 1;
    bool open = true;
    // The refusals are kept per player, so a test can block one player while the others carry on.
    std::set<std::string> notReady, cannotAct, busyHands, farFromRack;
    std::set<std::pair<std::string, std::string>> outOfReach;
    // A pedestrian listed here gets the stored plan back from Recruit; one that is absent is
    // recruited.
    std::map<std::string, AuthorityCommandPlan> recruitRefusals;
    // The two lists separate planning from committing: recruitAsked grows when a plan is being
    // made, recruitCommitted only when that plan's commit action runs.
    std::vector<std::string> recruitAsked, recruitCommitted;
    // Mutable because the reach checks that record into it are const in the interface.
    mutable std::vector<float> reachAsked;

    std::int32_t Day() const override { return day; }
    bool Open() const override { return open; }
    bool Ready(std::string_view player) const override { return !notReady.contains(std::string(player)); }
    bool CanAct(std::string_view player) const override { return !cannotAct.contains(std::string(player)); }
    bool EmptyHands(std::string_view player) const override { return !busyHands.contains(std::string(player)); }
    // Keeps the metres the authority passed in but does not use them for the answer; reach is
    // decided by farFromRack alone. A test can therefore check which rule value was used.
    bool NearRack(std::string_view player, float metres) const override {
        reachAsked.push_back(metres);
        return !farFromRack.contains(std::string(player));
    }
    bool CanOffer(std::string_view player, std::string_view pedestrian, float metres) const override {
        reachAsked.push_back(metres);
        return !outOfReach.contains({std::string(player), std::string(pedestrian)});
    }
    // Asking has no effect on the recruit itself; that waits for the commit action. The action
    // holds its own copy of the id, since the string_view may be gone by the time a queued plan
    // commits, and it uses this fake, which must still exist then.
    AuthorityCommandPlan Recruit(std::string_view pedestrian) override {
        const std::string id(pedestrian);
        recruitAsked.push_back(id);
        if (const auto refused = recruitRefusals.find(id); refused != recruitRefusals.end()) {
            return refused->second;
        }
        return AuthorityCommandPlan::Accept([this, id] { recruitCommitted.push_back(id); },
                                            {Protocol::DomainEventRecord{RecruitEvent, 1, id}});
    }
};

class FlyerAuthorityTest : public ::testing::Test {
public:
    // The rule values are the day's allowance (30), the most one take hands out (10), the recruit
    // chance in percent (100) and two reaches, the last of them the rack's. With a chance of 100
    // every draw from 0 to 99 recruits, so gives in these tests recruit unless the world refuses.
    void SetUp() override { Build({30, 10, 100, 2.0f, 3.0f}); }

    // Puts the whole room back to its start, so cases in a loop share nothing. The scripted
    // answers are reset too, and hooks set on the old authority are gone with it: a test must set
    // rackTargets, world fields or career hooks after calling this, not before.
    void Build(const DataTables::FlyerRuleData& rules) {
        driver.reset();
        authority.reset();
        roll = 0;
        unlocked = true;
        rackTargets.reset();
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 5, 30.0,
                                                                                              2048, 4194304);
        world = std::make_shared<FakeFlyerWorld>();
        // The roll and the two hooks below read the fixture's fields at each call, so a test can
        // change roll, unlocked or rackTargets at any time without installing the hook again.
        authority = std::make_unique<FlyerAuthority>(rules, world, [this] { return roll; });
        authority->Register(server.get());
        authority->RackTargets = [this] { return rackTargets; };
        authority->BulkFlyersUnlocked = [this] { return unlocked; };
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
        for (const char* player : {"p1", "p2", "p3", "p4", "p5"}) {
            driver->Ready(player);
        }
    }

    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome Send(
        const std::string& player, FlyerAction action, std::optional<std::string> pedestrian = std::nullopt) {
        // The request carries the revision current at the moment of sending, so it is not refused
        // as outdated. A test that wants an old revision has to write the JSON itself.
        return driver->Send(player, FlyerWire::Command, FlyerWire::Schema,
                            Shared::FlyerJson::Write(FlyerRequest{action, authority->Capture().Revision,
                                                                  std::move(pedestrian)}));
    }

    // The ASSERT inside ends this helper, not the calling test, so after a failure here the test
    // goes on with a state it did not expect; the first failure reported is the one to look at.
    void ExpectAccepted(const std::string& player, FlyerAction action,
                        std::optional<std::string> pedestrian = std::nullopt) {
        const auto outcome = Send(player, action, std::move(pedestrian));
        ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
    }

    // A refusal must leave no trace on the wire either, hence the check that no commit was
    // produced along with the reason and the text.
    void ExpectConflict(const ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome& outcome,
                        const std::string& text) {
        EXPECT_FALSE(outcome.Accepted());
        EXPECT_EQ(outcome.Rejection(), AuthorityCommandRejection::Conflict);
        EXPECT_EQ(outcome.Result.Reason, text);
        EXPECT_TRUE(outcome.Commits.empty());
    }

    // Keeps the order of the events inside the commit, which matters for recruits: their event has
    // to come before the flyer event.
    static std::vector<std::uint16_t> TypesOf(const Protocol::CommitMessage& commit) {
        std::vector<std::uint16_t> types;
        for (const auto& event : commit.Events) {
            types.push_back(event->TypeId);
        }
        return types;
    }

    // Returns the state in the first flyer event of the commit. A missing or unreadable event is
    // recorded as a failure and yields an empty state, so callers can go on comparing without a
    // null check.
    static FlyerState Published(const Protocol::CommitMessage& commit) {
        for (const auto& event : commit.Events) {
            if (event->TypeId == FlyerWire::Event) {
                std::optional<FlyerState> state;
                EXPECT_TRUE(Shared::FlyerJson::TryRead(*event->Payload, state));
                return state.value_or(FlyerState{});
            }
        }
        ADD_FAILURE() << "no flyer event";
        return {};
    }

    // Fills in just the sender and the client id, for calling Plan without the server. Such a plan
    // is not queued or committed by anyone; the test decides whether and when to run its commit
    // action.
    Commands::AuthorityCommandContext Context(const std::string& player) const {
        Commands::AuthorityCommandContext context;
        context.Key.TrustedSenderPlayerId = player;
        context.Key.ClientInstanceId = "client-" + player;
        return context;
    }

    // The request text for direct Plan calls, again at the current revision. Two texts made before
    // either plan commits therefore carry the same revision.
    std::string RequestText(FlyerAction action, std::optional<std::string> pedestrian = std::nullopt) const {
        return Shared::FlyerJson::Write(FlyerRequest{action, authority->Capture().Revision, std::move(pedestrian)});
    }

    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::shared_ptr<FakeFlyerWorld> world;
    std::unique_ptr<FlyerAuthority> authority;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
    // 0 is the lowest draw, so it recruits at any chance above 0 and fails only at a chance of 0.
    std::int32_t roll = 0;
    bool unlocked = true;
    // Left empty, the hook reports no candidates and a rack hand-out is refused for want of
    // passers-by.
    std::optional<std::vector<std::string>> rackTargets;
};

// Each construction breaks one argument while the other is valid, so the error can come only from
// the argument under test.
TEST_F(FlyerAuthorityTest, ConstructionChecksRulesAndWorld) {
    try {
        FlyerAuthority bad({30, 10, 50, 2.0f, 3.0f}, nullptr);
        ADD_FAILURE();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "world");
    }
    try {
        FlyerAuthority bad({0, 10, 50, 2.0f, 3.0f}, world);
        ADD_FAILURE();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Invalid flyer rules.");
    }
    // The default roll draws 0..99.
    FlyerAuthority defaults({30, 10, 50, 2.0f, 3.0f}, world);
    EXPECT_EQ(defaults.Capture(), FlyerState{});
}

TEST_F(FlyerAuthorityTest, TakeGivesTheSmallerOfPickupAndWhatRemains) {
    // Restore is still allowed here although five players are ready, because no command has gone
    // through the processor yet. It has to stay ahead of the first Send.
    authority->Restore(FlyerSave{1, 25});
    const auto outcome = Send("p1", FlyerAction::Take);
    ASSERT_TRUE(outcome.Accepted());
    ASSERT_EQ(outcome.Commits.size(), 1u);
    EXPECT_EQ(TypesOf(outcome.Commits[0]), (std::vector<std::uint16_t>{FlyerWire::Event}));
    const auto published = Published(outcome.Commits[0]);
    EXPECT_EQ(published.Revision, 1u);
    // 30 allowed less 25 used leaves 5, which is below the pickup size of 10.
    EXPECT_EQ(published.Count("p1"), 5);
    // Taking does not raise Used; the stack counts against the allowance while it is held. Used
    // rises when a flyer is given.
    EXPECT_EQ(published.Used, 25);
    EXPECT_EQ(published.RackRecipients, std::nullopt);
    EXPECT_EQ(authority->Capture(), published);
    EXPECT_TRUE(authority->IsCarriedBy("p1"));
    EXPECT_EQ(world->reachAsked, (std::vector<float>{3.0f}));  // the host's reach

    // 25 used and 5 in p1's hands make 30, so nothing is left for p2 even though Used alone would
    // still allow 5.
    ExpectConflict(Send("p2", FlyerAction::Take), "今日传单已领完");
}

TEST_F(FlyerAuthorityTest, ASixthHolderWaitsEvenWithFlyersLeft) {
    // With 200 flyers and one per take, five takes leave 195. The refusal that follows can thus
    // come only from the limit on holders, not from the allowance.
    Build({200, 1, 100, 2.0f, 3.0f});
    for (const char* player : {"p1", "p2", "p3", "p4", "p5"}) {
        ExpectAccepted(player, FlyerAction::Take);
    }
    // A room holds five players; a sixth only reaches the handler through a larger room.
    const auto plan = authority->Plan(Context("p6"), RequestText(FlyerAction::Take));
    EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(plan.Detail(), "请稍后重试");
    EXPECT_EQ(authority->Capture().Held.size(), 5u);
}

TEST_F(FlyerAuthorityTest, ReturnWorksWhileClosedAndGivesTheStackBack) {
    ExpectAccepted("p1", FlyerAction::Take);
    world->open = false;
    const auto outcome = Send("p1", FlyerAction::Return);
    ASSERT_TRUE(outcome.Accepted());
    // The holder's entry is removed, not kept with a count of 0; the limit of five holders depends
    // on entries.
    EXPECT_TRUE(Published(outcome.Commits[0]).Held.empty());
    EXPECT_FALSE(authority->IsCarriedBy("p1"));
}

// Each case arranges one obstacle and expects its own text, with everything else allowed. Cases
// where several checks could refuse also pin down which one speaks first.
TEST_F(FlyerAuthorityTest, CommandRefusalsCarryTheirTexts) {
    struct Case {
        const char* Name;
        std::function<void(FlyerAuthorityTest&)> Arrange;
        std::string Player;
        FlyerAction Action;
        std::optional<std::string> Pedestrian;
        std::string Text;
    };
    // Builds an Arrange step that hands the player a stack. The returned function holds its own
    // copy of the name, since it runs long after this call has ended.
    auto take = [](const std::string& player) {
        return [player](FlyerAuthorityTest& t) { t.ExpectAccepted(player, FlyerAction::Take); };
    };
    const std::vector<Case> cases = {
        {"not ready", [](auto& t) { t.world->notReady.insert("p1"); }, "p1", FlyerAction::Take, {}, "请稍后重试"},
        {"cannot act", [](auto& t) { t.world->cannotAct.insert("p1"); }, "p1", FlyerAction::Return, {}, "请稍后重试"},
        {"return without flyers", [](auto&) {}, "p1", FlyerAction::Return, {}, "手上没有传单"},
        {"return after the day changed",
         [&](auto& t) {
             take("p1")(t);
             // The stack was taken on day 1. The request sees day 2 and is judged against the new
             // day, on which nobody holds anything.
             t.world->day = 2;
         },
         "p1", FlyerAction::Return, {}, "手上没有传单"},
        {"take while closed", [](auto& t) { t.world->open = false; }, "p1", FlyerAction::Take, {}, "请先开店"},
        {"give while closed",
         [&](auto& t) {
             take("p1")(t);
             t.world->open = false;
         },
         "p1", FlyerAction::Give, "ped-1", "请先开店"},
        {"rack while closed", [](auto& t) { t.world->open = false; }, "p1", FlyerAction::GiveFromRack, {}, "请先开店"},
        {"rack locked", [](auto& t) { t.unlocked = false; }, "p1", FlyerAction::GiveFromRack, {}, "尚未解锁一键发传单"},
        {"rack without unlock hook", [](auto& t) { t.authority->BulkFlyersUnlocked = nullptr; }, "p1",
         FlyerAction::GiveFromRack, {}, "尚未解锁一键发传单"},
        {"rack out of reach", [](auto& t) { t.world->farFromRack.insert("p1"); }, "p1", FlyerAction::GiveFromRack,
         {}, "请靠近传单架"},
        {"rack with busy hands", [](auto& t) { t.world->busyHands.insert("p1"); }, "p1", FlyerAction::GiveFromRack,
         {}, "请先腾出双手"},
        {"rack with the allowance in hands",
         [](auto& t) {
             // 20 used leaves 10, and p2's take picks up all 10. Used stays at 20, so the refusal
             // shows that flyers in hands are not available to the rack.
             t.authority->Restore(FlyerSave{1, 20});
             t.ExpectAccepted("p2", FlyerAction::Take);
         },
         "p1", FlyerAction::GiveFromRack, {}, "今日没有可发放的传单"},
        {"rack without passers-by", [](auto&) {}, "p1", FlyerAction::GiveFromRack, {}, "当前没有可发传单的路人"},
        {"give without flyers", [](auto&) {}, "p1", FlyerAction::Give, "ped-1", "请先领取传单"},
        {"give to no one", take("p1"), "p1", FlyerAction::Give, std::nullopt, "这位客人已收到传单"},
        {"give to an invalid id", take("p1"), "p1", FlyerAction::Give, " ", "这位客人已收到传单"},
        {"give to someone offered today",
         [&](auto& t) {
             take("p1")(t);
             // The give itself must succeed, so that the second one to the same pedestrian is
             // refused for the offer on record and not for empty hands; p1 still holds 9.
             t.ExpectAccepted("p1", FlyerAction::Give, "ped-1");
         },
         "p1", FlyerAction::Give, "ped-1", "这位客人已收到传单"},
        {"give out of reach",
         [&](auto& t) {
             take("p1")(t);
             t.world->outOfReach.insert({"p1", "ped-1"});
         },
         "p1", FlyerAction::Give, "ped-1", "请靠近这位客人"},
        {"take with busy hands", [](auto& t) { t.world->busyHands.insert("p1"); }, "p1", FlyerAction::Take, {},
         "请先腾出双手"},
        {"take while holding", take("p1"), "p1", FlyerAction::Take, {}, "请先腾出双手"},
        {"take out of reach", [](auto& t) { t.world->farFromRack.insert("p1"); }, "p1", FlyerAction::Take, {},
         "请靠近传单架"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Build({30, 10, 100, 2.0f, 3.0f});
        c.Arrange(*this);
        // Taken after Arrange, so the stacks and gives a case sets up are part of the state that
        // must survive the refusal.
        const auto before = authority->Capture();
        ExpectConflict(Send(c.Player, c.Action, c.Pedestrian), c.Text);
        // Holds even for the case where the day changed: a refused command does not store the new
        // day it was judged against.
        EXPECT_EQ(authority->Capture(), before);
        EXPECT_TRUE(authority->RackQueue().empty());
    }
}

TEST_F(FlyerAuthorityTest, UnreadableRequestsAndSendersAreInvalid) {
    // Covers empty text, a null document, cut-off JSON, actions on both sides of the valid range,
    // a missing action and a null revision. All get one answer, so a client cannot tell them
    // apart.
    for (const auto& payload : {std::string(), std::string("null"), std::string("{"),
                                      std::string(R"({"Action":4,"Revision":0})"),
                                      std::string(R"({"Action":-1,"Revision":0})"), std::string(R"({"Revision":0})"),
                                      std::string(R"({"Action":0,"Revision":null})")}) {
        const auto outcome = driver->Send("p1", FlyerWire::Command, FlyerWire::Schema, payload);
        ExpectConflict(outcome, "传单操作无效");
    }
    // Empty, blank and 129-character ids are given to Plan directly, since the driver sends for
    // players of the room.
    for (const auto& player : {std::string(), std::string(" "), std::string(129, 'p')}) {
        const auto plan = authority->Plan(Context(player), RequestText(FlyerAction::Take));
        EXPECT_FALSE(plan.Accepted());
        EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::Conflict);
        EXPECT_EQ(plan.Detail(), "传单操作无效");
    }
}

TEST_F(FlyerAuthorityTest, AnOlderRevisionIsRefusedAndChangesNothing) {
    ExpectAccepted("p1", FlyerAction::Take);
    const auto before = authority->Capture();
    // The take above moved the state to revision 1, so a request written for revision 0 is
    // outdated. It is otherwise valid: p2 has free hands and 20 flyers remain.
    const auto outcome = driver->Send("p2", FlyerWire::Command, FlyerWire::Schema,
                                      Shared::FlyerJson::Write(FlyerRequest{FlyerAction::Take, 0, std::nullopt}));
    ExpectConflict(outcome, "请稍后重试");
    EXPECT_EQ(authority->Capture(), before);
}

TEST_F(FlyerAuthorityTest, ARecruitingGiveCommitsTheRecruitFirstWithTheLabourEvent) {
    std::vector<CareerLaborRecord> records;
    authority->CareerSignal = [&](const CareerLaborRecord& record) {
        records.push_back(record);
        return std::optional<Protocol::DomainEventRecord>(Protocol::DomainEventRecord{LabourEvent, 4, "labour"});
    };
    authority->CareerOutfit = [](std::string_view) { return std::optional<std::string>("apron"); };
    ExpectAccepted("p1", FlyerAction::Take);
    // 99 is the highest draw and still below 100, which checks the upper end of the comparison.
    roll = 99;
    const auto outcome = Send("p1", FlyerAction::Give, "ped-1");
    ASSERT_TRUE(outcome.Accepted());
    ASSERT_EQ(outcome.Commits.size(), 1u);
    // The recruit's own event comes first, then the flyer state, then the labour event from
    // CareerSignal. All three share one commit, so clients receive them together.
    EXPECT_EQ(TypesOf(outcome.Commits[0]), (std::vector<std::uint16_t>{RecruitEvent, FlyerWire::Event, LabourEvent}));
    const auto published = Published(outcome.Commits[0]);
    EXPECT_EQ(published.Count("p1"), 9);
    // The give moves one flyer from the hand to Used: 9 held and 1 used still make the 10 that
    // were taken.
    EXPECT_EQ(published.Used, 1);
    EXPECT_EQ(published.Offered, (std::vector<std::string>{"ped-1"}));
    EXPECT_EQ((std::tuple{published.Actor, published.Target, published.Recruited, published.FromRack}),
              (std::tuple{std::string("p1"), std::string("ped-1"), true, false}));
    EXPECT_EQ(world->recruitCommitted, (std::vector<std::string>{"ped-1"}));
    ASSERT_EQ(records.size(), 1u);
    // The record names the work as "flyer:" plus the pedestrian, and without CareerBusinessDay its
    // day is 1, the world's day here.
    EXPECT_EQ(records[0], (CareerLaborRecord{"p1", "apron", "flyer:ped-1", 1, CareerActionKind::Flyer, 1, true}));

    authority->CareerBusinessDay = [] { return 42; };
    // Removing the outfit hook must not stop the signal; the record then goes out without an
    // outfit.
    authority->CareerOutfit = nullptr;
    ExpectAccepted("p1", FlyerAction::Give, "ped-2");
    EXPECT_EQ(records.back().BusinessDay, 42);
    EXPECT_EQ(records.back().OutfitId, std::nullopt);
}

TEST_F(FlyerAuthorityTest, ANonRecruitingGiveDropsTheRecruitPlan) {
    // With a chance of 0 even the lowest draw fails, as 0 is not below 0. The pickup size of 2
    // lets two gives use up the stack.
    Build({30, 2, 0, 2.0f, 3.0f});
    bool signalled = false;
    authority->CareerSignal = [&](const CareerLaborRecord&) {
        signalled = true;
        return std::optional<Protocol::DomainEventRecord>();
    };
    ExpectAccepted("p1", FlyerAction::Take);
    for (const char* pedestrian : {"ped-1", "ped-2"}) {
        const auto outcome = Send("p1", FlyerAction::Give, pedestrian);
        ASSERT_TRUE(outcome.Accepted());
        EXPECT_EQ(TypesOf(outcome.Commits[0]), (std::vector<std::uint16_t>{FlyerWire::Event}));
        EXPECT_FALSE(Published(outcome.Commits[0]).Recruited);
    }
    // The recruit's commit action must not run and its event must not be sent, yet the flyer is
    // still spent and the offer recorded.
    EXPECT_TRUE(world->recruitCommitted.empty());
    EXPECT_FALSE(signalled);
    // The last flyer given empties the hand.
    EXPECT_FALSE(authority->IsCarriedBy("p1"));
    EXPECT_EQ(authority->Capture().Used, 2);
}

TEST_F(FlyerAuthorityTest, ARefusedRecruitIsPassedOnUnchanged) {
    ExpectAccepted("p1", FlyerAction::Take);
    // PermissionDenied is chosen because the authority's own refusals use Conflict, so the check
    // below proves that the world's answer came through as it was.
    world->recruitRefusals.emplace(
        "ped-1", AuthorityCommandPlan::Reject(AuthorityCommandRejection::PermissionDenied, "这位客人正在交谈，请稍后再试"));
    const auto before = authority->Capture();
    const auto outcome = Send("p1", FlyerAction::Give, "ped-1");
    EXPECT_EQ(outcome.Rejection(), AuthorityCommandRejection::PermissionDenied);
    EXPECT_EQ(outcome.Result.Reason, "这位客人正在交谈，请稍后再试");
    // The flyer stays in p1's hand, and ped-1 is not marked as offered, so the same give can be
    // tried again later.
    EXPECT_EQ(authority->Capture(), before);
}

TEST_F(FlyerAuthorityTest, TheNextDayResetsCountersAndOffers) {
    ExpectAccepted("p1", FlyerAction::Take);
    ExpectAccepted("p1", FlyerAction::Give, "ped-1");
    world->day = 2;
    // The command that first sees the new day starts it: the held stack is gone.
    ExpectConflict(Send("p1", FlyerAction::Give, "ped-1"), "请先领取传单");
    // The refused give did not publish the new day, so this take is the change that carries it:
    // day 2, nothing used and no offers, with p1's new stack on top.
    const auto outcome = Send("p1", FlyerAction::Take);
    ASSERT_TRUE(outcome.Accepted());
    const auto published = Published(outcome.Commits[0]);
    EXPECT_EQ((std::tuple{published.Day, published.Used, published.Offered.size()}), (std::tuple{2, 0, 0u}));
    // ped-1 was offered a flyer on day 1 and can be offered one again, because the offers were
    // cleared with the day.
    ExpectAccepted("p1", FlyerAction::Give, "ped-1");
}

TEST_F(FlyerAuthorityTest, StepsDropStacksOfPlayersWhoLeftAndStartNewDays) {
    ExpectAccepted("p1", FlyerAction::Take);
    ExpectAccepted("p2", FlyerAction::Take);
    ExpectAccepted("p1", FlyerAction::Give, "ped-1");

    authority->Tick(16);  // nothing changed
    EXPECT_FALSE(authority->Pending());
    EXPECT_TRUE(driver->Tick().Commits.empty());

    world->notReady.insert("p2");
    // The three commands above brought the state to revision 3. This step only queues the removal
    // of p2's stack; the state changes when the driver's Tick commits it.
    authority->Tick(16);
    EXPECT_TRUE(authority->Pending());
    // While the refresh waits, commands and steps wait too.
    EXPECT_EQ(authority->Plan(Context("p1"), RequestText(FlyerAction::Return)).Detail(), "请稍后重试");
    // A second step while a plan is pending must not queue another, which the single commit below
    // confirms.
    authority->Tick(16);
    const auto refreshed = driver->Tick();
    EXPECT_FALSE(authority->Pending());
    ASSERT_EQ(refreshed.Commits.size(), 1u);
    // The suffix is the revision the refresh will publish, 3 + 1 = 4, not the one it was planned
    // from.
    EXPECT_EQ(refreshed.Commits[0].CauseClientInstanceId, "flyers-refresh-4");
    const auto published = Published(refreshed.Commits[0]);
    EXPECT_EQ(published.Revision, 4u);
    EXPECT_EQ(published.Count("p2"), 0);
    EXPECT_EQ(published.Count("p1"), 9);
    // Revision 3 was p1's give, which set an actor, a target and the recruited mark. A refresh has
    // to clear them, or clients would see that give a second time.
    EXPECT_EQ((std::tuple{published.Actor, published.Target, published.Recruited}),
              (std::tuple{std::string(), std::string(), false}));

    world->day = 5;
    authority->Tick(16);
    const auto newDay = driver->Tick();
    ASSERT_EQ(newDay.Commits.size(), 1u);
    EXPECT_EQ(newDay.Commits[0].CauseClientInstanceId, "flyers-refresh-5");
    const auto fresh = Published(newDay.Commits[0]);
    EXPECT_EQ((std::tuple{fresh.Day, fresh.Used, fresh.Held.size(), fresh.Offered.size()}),
              (std::tuple{5, 0, 0u, 0u}));
}

TEST_F(FlyerAuthorityTest, StepsWaitForARegisteredServerAndRoomInTheProcessor) {
    // Shares the world with the registered authority but has no server to queue plans on, so a new
    // day alone must not change it or leave it pending.
    FlyerAuthority unregistered({30, 10, 100, 2.0f, 3.0f}, world);
    world->day = 3;
    unregistered.Tick(16);
    EXPECT_FALSE(unregistered.Pending());
    EXPECT_EQ(unregistered.Capture().Day, 0);

    // Another feature's system plan is queued: the registered authority waits for the next step.
    server->Commands().EnqueueSystemPlan(
        "other", AuthorityCommandPlan::Accept([] {}, {Protocol::DomainEventRecord{RecruitEvent, 1, "other"}}));
    authority->Tick(16);
    EXPECT_FALSE(authority->Pending());
    // The one commit belongs to the other feature. The flyer authority queues its own plan at the
    // next step, once the processor has room, and so reaches day 3 one step late.
    EXPECT_EQ(driver->Tick().Commits.size(), 1u);
    authority->Tick(16);
    EXPECT_TRUE(authority->Pending());
    ASSERT_EQ(driver->Tick().Commits.size(), 1u);
    EXPECT_EQ(authority->Capture().Day, 3);
}

TEST_F(FlyerAuthorityTest, TheRackHandOutGivesOneFlyerPerStep) {
    // The list holds an empty id, a repeated id, one the world refuses (ped-a) and one already
    // offered (ped-c), to show what is sorted out when the hand-out starts and what is left until
    // a candidate's turn.
    rackTargets = std::vector<std::string>{"", "ped-a", "ped-b", "ped-a", "ped-c", "ped-d"};
    world->recruitRefusals.emplace("ped-a", AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "busy"));
    ExpectAccepted("p2", FlyerAction::Take);
    ExpectAccepted("p2", FlyerAction::Give, "ped-c");  // already offered: skipped by the rack

    const auto first = Send("p1", FlyerAction::GiveFromRack);
    ASSERT_TRUE(first.Accepted());
    // p1 holds no stack: the rack gives straight from the allowance. ped-a refuses, so the same
    // command moves on to ped-b instead of failing.
    auto published = Published(first.Commits[0]);
    EXPECT_EQ((std::tuple{published.Actor, published.Target, published.FromRack}),
              (std::tuple{std::string("p1"), std::string("ped-b"), true}));
    EXPECT_EQ(published.RackRecipients, (std::vector<std::string>{"ped-b"}));
    // The recipients are in the published event but not in the stored state, so later events and
    // snapshots do not repeat them.
    EXPECT_EQ(authority->Capture().RackRecipients, std::nullopt);
    // The empty id and the second ped-a are gone, but ped-c is still queued although already
    // offered. Offers are checked when a candidate's turn comes, as others may be served while the
    // queue waits.
    EXPECT_EQ(authority->RackQueue(), (std::vector<std::string>{"ped-c", "ped-d"}));
    EXPECT_EQ(authority->RackActor(), "p1");
    EXPECT_EQ(published.Used, 2);

    ExpectConflict(Send("p1", FlyerAction::GiveFromRack), "正在发放传单");

    authority->Tick(16);
    // Read between the two ticks, while the plan is queued but not committed. The rack's cause
    // carries the revision it was planned from, unlike the refresh cause, which carries the next
    // one.
    const auto revision = authority->Capture().Revision;
    const auto second = driver->Tick();
    ASSERT_EQ(second.Commits.size(), 1u);
    EXPECT_EQ(second.Commits[0].CauseClientInstanceId, "flyer-rack-" + std::to_string(revision));
    published = Published(second.Commits[0]);
    // ped-c is passed over within the same step, so a skipped candidate does not cost a step or a
    // flyer.
    EXPECT_EQ(published.Target, "ped-d");
    EXPECT_EQ(published.RackRecipients, (std::vector<std::string>{"ped-d"}));
    EXPECT_EQ(TypesOf(second.Commits[0]), (std::vector<std::uint16_t>{RecruitEvent, FlyerWire::Event}));
    EXPECT_TRUE(authority->RackQueue().empty());

    authority->Tick(16);
    EXPECT_TRUE(driver->Tick().Commits.empty());
    // A new hand-out may start once the queue ran out.
    rackTargets = std::vector<std::string>{"ped-e"};
    ExpectAccepted("p1", FlyerAction::GiveFromRack);
}

TEST_F(FlyerAuthorityTest, ARackWithOnlyRefusingCandidatesLeavesNoQueue) {
    rackTargets = std::vector<std::string>{"ped-a", "ped-b"};
    for (const char* id : {"ped-a", "ped-b"}) {
        world->recruitRefusals.emplace(id, AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "no"));
    }
    ExpectConflict(Send("p1", FlyerAction::GiveFromRack), "当前没有可发传单的路人");
    // Both were asked once and in the given order before the command was refused.
    EXPECT_EQ(world->recruitAsked, (std::vector<std::string>{"ped-a", "ped-b"}));
    // A queue left behind here would block the next hand-out with the answer that one is still
    // running.
    EXPECT_TRUE(authority->RackQueue().empty());
}

TEST_F(FlyerAuthorityTest, ARackHandOutIsAbandonedWhenItCannotGoOn) {
    struct Case {
        const char* Name;
        std::function<void(FlyerAuthorityTest&)> Break;
    };
    const std::vector<Case> cases = {
        {"store closed", [](auto& t) { t.world->open = false; }},
        {"actor not ready", [](auto& t) { t.world->notReady.insert("p1"); }},
        {"another day", [](auto& t) { t.world->day = 2; }},
        {"allowance spent", [](auto& t) { t.ExpectAccepted("p2", FlyerAction::Take); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Rebuilding clears rackTargets, so the list must be set after it. An allowance of 3 lets
        // one take by p2 finish the day: the rack has used 1, and p2 gets the smaller of 5 and 2.
        Build({3, 5, 100, 2.0f, 3.0f});
        rackTargets = std::vector<std::string>{"ped-a", "ped-b", "ped-c"};
        ExpectAccepted("p1", FlyerAction::GiveFromRack);
        ASSERT_EQ(authority->RackQueue().size(), 2u);
        c.Break(*this);
        // Several steps are needed because a break may first cause a refresh commit, such as the
        // one for a new day, before the queue is given up. Those commits are allowed as long as
        // they are not marked as coming from the rack.
        for (int step = 0; step < 3; ++step) {
            authority->Tick(16);
            for (const auto& commit : driver->Tick().Commits) {
                EXPECT_FALSE(Published(commit).FromRack);
            }
        }
        EXPECT_TRUE(authority->RackQueue().empty());
    }
}

TEST_F(FlyerAuthorityTest, ACommitAfterAnotherChangeIsStale) {
    // Both plans are made from revision 0 and both are valid at that point; planning does not
    // reserve anything.
    const auto first = authority->Plan(Context("p1"), RequestText(FlyerAction::Take));
    const auto second = authority->Plan(Context("p2"), RequestText(FlyerAction::Take));
    ASSERT_TRUE(first.Accepted() && second.Accepted());
    first.Commit()();
    try {
        second.Commit()();
        // Caught as InvalidOperationError, so the stale plan error has to remain a kind of it;
        // otherwise it would escape this handler and fail the test.
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Stale flyer plan.");
    }
    // Only p1's stack exists, so the stale action stopped before it changed anything.
    EXPECT_EQ(authority->Capture().Held.size(), 1u);
}

TEST_F(FlyerAuthorityTest, AQueuedRefreshOvertakenByACommandIsDroppedLoggedAndPlannedAgain) {
    std::vector<std::string> log;
    authority->Warning = [&](std::string_view line) { log.emplace_back(line); };
    ExpectAccepted("p1", FlyerAction::Take);
    ExpectAccepted("p2", FlyerAction::Take);
    // Planned at revision 2 and held back. It must be made before the step below, since Plan
    // refuses commands while a refresh is pending.
    const auto back = authority->Plan(Context("p1"), RequestText(FlyerAction::Return));
    ASSERT_TRUE(back.Accepted()) << back.Detail();
    world->notReady.insert("p2");
    authority->Tick(16);  // queues the refresh that drops p2's stack
    ASSERT_TRUE(authority->Pending());
    // Moves the state to revision 3, while the queued refresh was planned from revision 2 and can
    // no longer commit.
    back.Commit()();  // another change commits first, outside the queue
    EXPECT_TRUE(driver->Tick().Commits.empty());
    EXPECT_FALSE(server->Commands().IsFaulted());  // a stale plan is refused, not a fault
    // The mark must be cleared when the processor drops the plan. If it stayed set, every later
    // command and step would wait for a plan that no longer exists.
    EXPECT_FALSE(authority->Pending());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Stale flyer plan."), std::string::npos) << log[0];
    authority->Tick(16);
    const auto again = driver->Tick();
    ASSERT_EQ(again.Commits.size(), 1u);
    // p2 is still not ready, so the next step finds the same stack and plans its removal from the
    // current state.
    EXPECT_EQ(Published(again.Commits[0]).Count("p2"), 0);
}

TEST_F(FlyerAuthorityTest, SnapshotAndSaveCarryTheState) {
    ExpectAccepted("p1", FlyerAction::Take);
    ExpectAccepted("p1", FlyerAction::Give, "ped-1");
    std::optional<FlyerState> snapshot;
    ASSERT_TRUE(Shared::FlyerJson::TryRead(authority->CapturePayload(), snapshot));
    EXPECT_EQ(snapshot, authority->Capture());
    EXPECT_EQ(snapshot->RackRecipients, std::nullopt);
    // The 9 flyers in p1's hand are not saved. After loading, only 1 counts as used, so they are
    // back in the allowance: 30 - 1 = 29.
    EXPECT_EQ(authority->CaptureSavePayload(), R"({"Day":1,"Used":1})");

    Persistence::Sections::SaveSectionRegistry registry;
    authority->RegisterSave(registry);
    EXPECT_THROW(authority->RegisterSave(registry), Foundation::ArgumentError);  // 220 is taken

    // A fresh room restores the day and the used count only.
    const auto saved = authority->CaptureSavePayload();
    Build({30, 10, 100, 2.0f, 3.0f});
    std::optional<FlyerSave> save;
    std::string error;
    ASSERT_TRUE(FlyerAuthority::TryReadSave(saved, save, error)) << error;
    authority->Restore(save);
    FlyerState expected;
    expected.Day = 1;
    expected.Used = 1;
    EXPECT_EQ(authority->Capture(), expected);
    // Restoring without a save also wipes the day and count restored just before, giving the same
    // state as a new authority.
    authority->Restore(std::nullopt);
    EXPECT_EQ(authority->Capture(), FlyerState{});
}

TEST_F(FlyerAuthorityTest, DamagedSavesAreRefusedWithoutChangingAnything) {
    // Starts from values that differ from both an empty state and the refused saves, so a partial
    // write would show up in the comparison.
    authority->Restore(FlyerSave{4, 9});
    const auto before = authority->Capture();
    for (const auto& save : {FlyerSave{1, 201}, FlyerSave{-1, 0}, FlyerSave{1, -1}}) {
        try {
            authority->Restore(save);
            ADD_FAILURE() << save.Day << " " << save.Used;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), "Invalid flyer state.");
        }
        EXPECT_EQ(authority->Capture(), before);
    }
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"", "Flyer save is unreadable"},
        {"null", "Flyer save is unreadable"},
        {R"({"Day":1})", "Flyer save is unreadable"},
        {R"({"Day":1,"Used":null})", "Flyer save is unreadable"},
        {R"({"Day":"1","Used":0})", "Flyer save is unreadable"},
        {R"({"Day":1,"Used":201})", "Invalid flyer state."},
        {R"({"Day":-1,"Used":0})", "Invalid flyer state."},
    };
    for (const auto& [text, message] : texts) {
        // Starts with a value on purpose: a failed read has to clear it, so a caller who overlooks
        // the result does not restore a leftover save.
        std::optional<FlyerSave> save = FlyerSave{};
        std::string error;
        EXPECT_FALSE(FlyerAuthority::TryReadSave(text, save, error)) << text;
        EXPECT_FALSE(save);
        // Tests that the error starts with the message, which allows details of the reading error
        // to follow it.
        EXPECT_EQ(error.rfind(message, 0), 0u) << text << " -> " << error;
    }
}

TEST_F(FlyerAuthorityTest, RestoreNeedsAnInactiveCheckpoint) {
    // One committed command is enough to close the time for restoring. The save used below is
    // valid, so the refusal can come only from the running session.
    ExpectAccepted("p1", FlyerAction::Take);
    const auto before = authority->Capture();
    try {
        authority->Restore(FlyerSave{1, 0});
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Flyer restore requires an inactive checkpoint.");
    }
    EXPECT_EQ(authority->Capture(), before);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Flyers::Server
