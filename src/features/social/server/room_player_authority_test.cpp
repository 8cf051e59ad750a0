/*
 * Drives the authority without a server: requests are written as JSON, planned, and committed by
 * calling the plan's action directly. Tests change a plain member set, join map or verification
 * flag to play players leaving, returning or changing join, and the authority sees it at its next
 * question. Refusals, bounded records, saving and restoring, and rights tied to a join are
 * covered, then the notices and display names. Tick is not run, so no withdrawal is published
 * between the steps.
 */
#include "features/social/server/room_player_authority.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Server {
namespace {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::RoomPermissionState;
using Shared::RoomPlayerRequest;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

class RoomPlayerAuthorityTest : public ::testing::Test {
protected:
    // The sender is the one field of the context that Plan reads, so the rest keeps its defaults.
    AuthorityCommandContext From(const std::string& sender) {
        AuthorityCommandContext context;
        context.Key.TrustedSenderPlayerId = sender;
        return context;
    }
    // Plans only; the state stays as it was, which lets a test look at the time between plan and
    // commit.
    AuthorityCommandPlan Ask(const RoomPlayerRequest& request, const std::string& sender = "host") {
        return authority.Plan(From(sender), Mapping::RecordJson::Write(request));
    }
    // Plans and, when accepted, commits.
    AuthorityCommandPlan Run(const RoomPlayerRequest& request, const std::string& sender = "host") {
        auto plan = Ask(request, sender);
        if (plan.Accepted()) {
            plan.Commit()();
        }
        return plan;
    }
    // For plans that change something: it expects exactly one event and reads the whole state from
    // it, as a receiving device would.
    static RoomPermissionState Published(const AuthorityCommandPlan& plan) {
        EXPECT_EQ(plan.Events().size(), 1u);
        RoomPermissionState state;
        EXPECT_TRUE(Mapping::RecordJson::TryReadObject(*plan.Events().front().Payload, state));
        return state;
    }

    // Captured through this, so inserting or erasing an id here is a player joining or leaving
    // from the authority's next call on.
    std::set<std::string, std::less<>> members{"host", "a", "b"};
    bool verified = true;
    // No join source is given, so in the fixture's tests presence means membership alone.
    RoomPlayerAuthority authority{[] { return std::string("host"); },
                                  [this](std::string_view id) { return members.contains(id); },
                                  [this] { return verified; }};
};

TEST_F(RoomPlayerAuthorityTest, RefusalsCarryTheirOwnTexts) {
    struct Case {
        const char* Name;
        std::string Sender;
        std::string Payload;
        const char* Text;
    };
    // The rows follow the order of the checks in Plan. The guest's payload is not even JSON, yet
    // the answer is about the host, which shows that the sender is checked first.
    const std::vector<Case> cases = {
        {"a guest, whatever it asks", "a", "not json", "只有房主可以管理玩家"},
        {"payload of 1,025 units", "host", std::string(1025, ' '), "操作无效"},
        {"not JSON", "host", "{", "操作无效"},
        {"null", "host", "null", "请选择有效的玩家"},
        {"blank target", "host", R"({"PlayerId":"  ","Kick":true})", "请选择有效的玩家"},
        {"over-long target", "host", R"({"PlayerId":")" + std::string(129, 'x') + R"(","Kick":true})",
         "请选择有效的玩家"},
        {"the host itself", "host", R"({"PlayerId":"host","Kick":true})", "不能对房主执行此操作"},
        {"a player who left", "host", R"({"PlayerId":"gone","CanSellBuildings":true})", "该玩家已离开房间"},
    };
    for (const auto& c : cases) {
        const auto plan = authority.Plan(From(c.Sender), c.Payload);
        EXPECT_FALSE(plan.Accepted()) << c.Name;
        // The code is the same in each row; the text below is what identifies the check that
        // refused.
        EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::InvalidPayload) << c.Name;
        EXPECT_EQ(plan.Detail(), c.Text) << c.Name;
    }
}

TEST_F(RoomPlayerAuthorityTest, GrantsKicksAndTheManagementCheck) {
    // "a" is a member from the start, so this shows that being in the room gives no right by
    // itself.
    EXPECT_FALSE(authority.CanManage("a"));
    EXPECT_TRUE(authority.CanManage("host"));
    EXPECT_FALSE(authority.CanManage(""));

    // The fields are the player, the selling right and the kick, so this is a grant; {"a", false,
    // true} further down is a kick.
    const auto grant = Run({"a", true, false});
    EXPECT_EQ(Published(grant), (RoomPermissionState{{"a"}, {}}));
    EXPECT_TRUE(authority.CanManage("a"));
    const auto again = Run({"a", true, false});
    EXPECT_TRUE(again.Accepted());
    EXPECT_TRUE(again.Events().empty()) << "granting twice changes nothing";
    std::string kicked;
    // A grant must leave the kick queue empty, since whoever drains it would remove the player.
    EXPECT_FALSE(authority.TryDequeueKick(kicked));

    const auto plan = Ask({"a", false, true});
    EXPECT_EQ(Published(plan), (RoomPermissionState{{}, {"a"}})) << "a kicked seller loses the right in one event";
    EXPECT_TRUE(authority.CanManage("a")) << "planning alone changes nothing";
    plan.Commit()();
    EXPECT_FALSE(authority.CanManage("a"));
    // The kick can be taken from the queue only after the commit; the plan alone put nothing
    // there.
    ASSERT_TRUE(authority.TryDequeueKick(kicked));
    EXPECT_EQ(kicked, "a");

    // "a" is still in the member set, so it is the kick record and not absence that makes this an
    // accepted repeat.
    const auto twice = Run({"a", false, true});
    EXPECT_TRUE(twice.Accepted());
    EXPECT_TRUE(twice.Events().empty());
    EXPECT_FALSE(authority.TryDequeueKick(kicked)) << "a repeated kick queues nothing";
    EXPECT_EQ(Ask({"a", true, false}).Detail(), "该玩家已被移出房间");
    // Compared as text, which fixes the field names, their order and the empty list being written
    // out.
    EXPECT_EQ(authority.CapturePayload(), R"({"Sellers":[],"Kicked":["a"]})");
}

// Fills the records to their limit and then keeps kicking, to show which records are given up and
// that no kick is refused for lack of room.
TEST_F(RoomPlayerAuthorityTest, RecordsStayBoundedAndEveryKickLands) {
    // A seller in the room, a seller who left, then fresh ids joining and being kicked, one after another.
    ASSERT_TRUE(Run({"a", true, false}).Accepted());
    ASSERT_TRUE(Run({"b", true, false}).Accepted());
    // "b" stays listed as a seller because the fixture's identities are verified, but being absent
    // makes it the first record to be forgotten.
    members.erase("b");
    const auto kick = [&](int i) {
        const std::string id = "p" + std::to_string(1000 + i);
        // The target must be in the room while the kick is planned, or it would be refused as
        // having left. It is erased afterwards, and its kick record remains.
        members.insert(id);
        const auto plan = Run({id, false, true});
        members.erase(id);
        return plan;
    };
    // Sellers a and b plus 126 kicks make 128 records, the most that fit.
    for (int i = 0; i < 126; ++i) {
        ASSERT_TRUE(kick(i).Accepted()) << i;
    }
    ASSERT_EQ(authority.Capture().Kicked.size(), 126u);

    // Full: the seller who left goes first, then the oldest kicks; the seller in the room stays.
    const auto full = kick(126);
    ASSERT_TRUE(full.Accepted()) << full.Detail();
    // 2 sellers and 127 kicks would be 129, so one record has to go. Dropping b is enough, which
    // is why the oldest kick is still there on the next line.
    EXPECT_EQ(Published(full).Sellers, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(authority.IsKicked("p1000"));
    // Now 1 seller and 128 kicks make 129 again, and with no absent seller left the oldest kick,
    // p1000, goes.
    ASSERT_TRUE(kick(127).Accepted());
    EXPECT_FALSE(authority.IsKicked("p1000")) << "the oldest kick is forgotten";
    EXPECT_TRUE(authority.IsKicked("p1001"));
    for (int i = 128; i < 400; ++i) {
        const auto plan = kick(i);
        ASSERT_TRUE(plan.Accepted()) << i << " " << plan.Detail();
        // An event each time proves that the kick was a real change and not taken for a repeat.
        ASSERT_FALSE(plan.Events().empty()) << i;
    }
    const auto state = authority.Capture();
    EXPECT_EQ(state.Sellers, (std::vector<std::string>{"a"}));
    // 128 records less the one seller. The kicks kept are the latest ones, p1273 to p1399.
    EXPECT_EQ(state.Kicked.size(), 127u);
    EXPECT_TRUE(authority.IsKicked("p1399"));
    EXPECT_TRUE(authority.CanManage("a"));

    // A grant still finds room (the oldest kick goes), and the published state stays valid.
    members.insert("c");
    const auto grant = Run({"c", true, false});
    ASSERT_TRUE(grant.Accepted()) << grant.Detail();
    EXPECT_EQ(Published(grant).Sellers, (std::vector<std::string>{"a", "c"}));
    EXPECT_NO_THROW(Published(grant).Validate());
    // Two sellers and 127 kicks made 129, so p1273 was dropped and 126 kicks remain beside a and
    // c.
    EXPECT_EQ(authority.Capture().Kicked.size(), 126u);
}

// Changes the verification flag on a live authority: the listing of "a" stays the same throughout,
// and only the way CanManage judges it changes.
TEST_F(RoomPlayerAuthorityTest, AnAbsentSellerCannotManageWhileIdentitiesAreUnverified) {
    ASSERT_TRUE(Run({"a", true, false}).Accepted());
    members.erase("a");
    EXPECT_TRUE(authority.CanManage("a")) << "a verified identity keeps the right across a rejoin";
    verified = false;
    EXPECT_FALSE(authority.CanManage("a")) << "an unverified id of a departed seller is worthless";
    members.insert("a");
    // The listing is still there and no join source is given, so membership is enough to bring the
    // right back.
    EXPECT_TRUE(authority.CanManage("a")) << "until the departure is published";
}

TEST_F(RoomPlayerAuthorityTest, TheSavedSellersComeBackOnlyWhereIdentitiesAreVerified) {
    ASSERT_TRUE(Run({"a", true, false}).Accepted());
    ASSERT_TRUE(Run({"b", true, false}).Accepted());
    // "b" goes from seller to kicked, so it must be missing from both lists of the save.
    ASSERT_TRUE(Run({"b", false, true}).Accepted());
    const auto saved = authority.CaptureSave();
    EXPECT_EQ(saved.Sellers, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(saved.Kicked.empty()) << "kicks end with their room";
    const auto payload = Mapping::RecordJson::Write(saved);
    EXPECT_EQ(RoomPlayerAuthority::DecodeSave(payload), saved);

    // A room through the platform: the saved seller holds the right before it is back in the room.
    members = {"host"};
    bool continuedVerified = true;
    // A second authority over the same member set, standing for a new room that continues the
    // store. Its own flag keeps it independent of the fixture's.
    RoomPlayerAuthority continued{[] { return std::string("host"); },
                                  [this](std::string_view id) { return members.contains(id); },
                                  [&] { return continuedVerified; }};
    // No server is registered with this authority, so Restore has no session or revision to check.
    continued.Restore(RoomPlayerAuthority::DecodeSave(payload));
    EXPECT_TRUE(continued.CanManage("a"));
    EXPECT_FALSE(continued.CanManage("b")) << "a kicked player is not saved as a seller";
    EXPECT_EQ(continued.Capture().Sellers, (std::vector<std::string>{"a"}));

    // An unverified room gives no saved id the right, and writes the saved sellers back unchanged.
    bool lanVerified = false;
    RoomPlayerAuthority lan{[] { return std::string("host"); },
                            [this](std::string_view id) { return members.contains(id); },
                            [&] { return lanVerified; }};
    lan.Restore(RoomPlayerAuthority::DecodeSave(payload));
    // "a" is now in the room, so the refusal below comes from the saved right not being installed
    // and not from absence.
    members.insert("a");
    EXPECT_FALSE(lan.CanManage("a")) << "whoever claims a saved seller's id on the local network";
    EXPECT_TRUE(lan.Capture().Sellers.empty());
    EXPECT_EQ(lan.CaptureSave().Sellers, (std::vector<std::string>{"a"}));
    AuthorityCommandContext host;
    host.Key.TrustedSenderPlayerId = "host";
    // "a" is not a seller in this room, but the kick record is new, so the plan is a change and
    // its commit also removes "a" from the sellers kept for the save.
    auto kick = lan.Plan(host, Mapping::RecordJson::Write(RoomPlayerRequest{"a", false, true}));
    ASSERT_TRUE(kick.Accepted());
    kick.Commit()();
    EXPECT_TRUE(lan.CaptureSave().Sellers.empty()) << "the host's kick ends the kept right too";

    // Broken saves are refused with a clear error, the state unchanged.
    const struct {
        const char* Name;
        std::string Payload;
    } broken[] = {
        {"not a state", "[1]"},
        {"a kick", Mapping::RecordJson::Write(RoomPermissionState{{"a"}, {"b"}})},
        {"a blank seller", Mapping::RecordJson::Write(RoomPermissionState{{" "}, {}})},
        {"a seller twice", Mapping::RecordJson::Write(RoomPermissionState{{"a", "a"}, {}})},
    };
    for (const auto& row : broken) {
        EXPECT_THROW((void)RoomPlayerAuthority::DecodeSave(row.Payload), Foundation::InvalidOperationError) << row.Name;
    }
    // Restore makes the same check as DecodeSave, since a state can reach it without having been
    // decoded. It throws before clearing anything, so "a" keeps its right below.
    EXPECT_THROW(continued.Restore(RoomPermissionState{{"a"}, {"b"}}), Foundation::InvalidOperationError);
    EXPECT_TRUE(continued.CanManage("a"));
}

// Unverified and with a join source, so a grant is tied to the join the player has when the commit
// runs.
TEST(RoomPlayerAuthorityJoins, ASellersRightStaysWithTheJoinItWasGrantedIn) {
    std::map<std::string, std::string, std::less<>> joins{{"host", "h"}, {"a", "a-1"}};
    RoomPlayerAuthority authority{[] { return std::string("host"); },
                                  [&](std::string_view id) { return joins.contains(id); }, [] { return false; },
                                  [&](std::string_view id) {
                                      const auto found = joins.find(id);
                                      // The view points into the map's string, which later lines
                                      // overwrite. The authority stored its own copy at the grant,
                                      // so it still compares against a-1.
                                      return found == joins.end() ? std::string_view() : found->second;
                                  }};
    AuthorityCommandContext context;
    context.Key.TrustedSenderPlayerId = "host";
    const auto plan = authority.Plan(context, Mapping::RecordJson::Write(RoomPlayerRequest{"a", true, false}));
    ASSERT_TRUE(plan.Accepted());
    plan.Commit()();
    EXPECT_TRUE(authority.CanManage("a"));

    // The seller leaves and its id is back under another join before any step withdrew the right.
    joins["a"] = "a-2";
    // "a" is a member the whole time; the stored a-1 differs from the current a-2, and that alone
    // takes the right away.
    EXPECT_FALSE(authority.CanManage("a")) << "the id came back, the right did not";
    joins["a"] = "a-1";
    EXPECT_TRUE(authority.CanManage("a")) << "the same join still holds it";
}

// Covers the case where the seller set does not change and only the join behind the grant does.
TEST(RoomPlayerAuthorityJoins, ASellerBackUnderANewJoinIsGrantedAgainBeforeTheWithdrawal) {
    std::map<std::string, std::string, std::less<>> joins{{"host", "h"}, {"a", "a-1"}};
    RoomPlayerAuthority authority{[] { return std::string("host"); },
                                  [&](std::string_view id) { return joins.contains(id); }, [] { return false; },
                                  [&](std::string_view id) {
                                      const auto found = joins.find(id);
                                      return found == joins.end() ? std::string_view() : found->second;
                                  }};
    AuthorityCommandContext context;
    context.Key.TrustedSenderPlayerId = "host";
    const auto grant = [&] {
        return authority.Plan(context, Mapping::RecordJson::Write(RoomPlayerRequest{"a", true, false}));
    };
    auto first = grant();
    ASSERT_TRUE(first.Accepted());
    first.Commit()();
    // Planned but not committed; the player is present in the join already stored, so there is
    // nothing to publish.
    EXPECT_TRUE(grant().Events().empty()) << "a second grant in the same join changes nothing";

    // Back under another join while the old grant is still listed: the host's grant moves the right to it.
    joins["a"] = "a-2";
    ASSERT_FALSE(authority.CanManage("a"));
    auto again = grant();
    ASSERT_TRUE(again.Accepted()) << again.Detail();
    // The seller list before and after is the same {"a"}. The event comes from the check for a
    // seller listed under another join.
    ASSERT_EQ(again.Events().size(), 1u) << "a grant in a new join is a change, not a no-op";
    // The commit overwrites the stored a-1 with a-2, so one join holds the right and not both.
    again.Commit()();
    EXPECT_TRUE(authority.CanManage("a"));
    joins["a"] = "a-1";
    EXPECT_FALSE(authority.CanManage("a")) << "the old join has no right any more";
}

TEST(RoomOperationNotices, AppendAndSafeName) {
    using Protocol = ::Quorvane::Pellowick::Networking::Protocol::DomainEventRecord;
    // Shows whether the original action still runs after the plan has been rebuilt with an extra
    // event.
    bool ran = false;
    const auto accepted = AuthorityCommandPlan::Accept([&] { ran = true; }, {Protocol{700, 1, "{}"}});
    const auto noticed = RoomOperationNotices::Append(accepted, "a", "Mia", "调整了价格");
    ASSERT_EQ(noticed.Events().size(), 2u);
    EXPECT_EQ(noticed.Events()[0].TypeId, 700) << "the plan's own events come first";
    EXPECT_EQ(noticed.Events()[1].TypeId, 653);
    EXPECT_EQ(*noticed.Events()[1].Payload, R"({"PlayerId":"a","DisplayName":"Mia","Operation":"调整了价格"})");
    noticed.Commit()();
    EXPECT_TRUE(ran) << "the commit action is kept";

    const auto rejected = AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, "no");
    EXPECT_FALSE(RoomOperationNotices::Append(rejected, "a", "Mia", "x").Accepted());
    // Accepted but without events: a command that changed nothing must not be announced.
    EXPECT_TRUE(RoomOperationNotices::Append(AuthorityCommandPlan::AcceptNoChange(), "a", "Mia", "x").Events().empty());
    // The accepted plan has an event, so the notice is really built and checked here; 161 units
    // are over the operation's limit, and the next line uses an empty actor.
    EXPECT_THROW(RoomOperationNotices::Append(accepted, "a", "Mia", std::string(161, 'o')), Foundation::ArgumentError);
    EXPECT_THROW(RoomOperationNotices::Append(accepted, "", "Mia", "x"), Foundation::ArgumentError);

    struct Case {
        std::string Input;
        std::string Expected;
    };
    // One character made of four UTF-8 bytes but two UTF-16 units, which is what the limit counts.
    const std::string Emoji = "\xF0\x9F\x98\x80";
    // The last two rows test the cut. 23 letters and the emoji are 25 units and position 24 holds
    // its first half, so 23 letters stay; 22 letters and the emoji are exactly 24 and stay whole.
    const std::vector<Case> cases = {
        {"", "玩家"},
        {"  ", "玩家"},
        {"<b>Mia</b>", "\xEF\xBC\x9C" "b\xEF\xBC\x9EMia\xEF\xBC\x9C/b\xEF\xBC\x9E"},
        {" Mia\nLee\r", "Mia Lee"},
        {std::string(30, 'n'), std::string(24, 'n')},
        {std::string(23, 'n') + Emoji, std::string(23, 'n')},
        {std::string(22, 'n') + Emoji, std::string(22, 'n') + Emoji},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoomOperationNotices::SafeName(c.Input), c.Expected) << c.Input;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Server
