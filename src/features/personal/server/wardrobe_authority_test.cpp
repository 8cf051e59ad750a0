// The host's wardrobe over a real authority server: equips and their refusals, the legacy import, the plans it
// offers, replication of every change to a wardrobe replica, and save and restore.

#include <gtest/gtest.h>

#include <functional>

#include "core/crypto/base64.hpp"
#include "core/foundation/error_message_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/codec/gzip.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/personal/client/wardrobe_replica.hpp"
#include "features/personal/server/wardrobe_authority.hpp"

namespace Quorvane::Pellowick::Features::Personal::Testing {
namespace {

namespace Authority = ::Quorvane::Pellowick::Server;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using DataTables::WardrobeItemData;
using Shared::PersonalWardrobeProfile;
using Shared::WardrobeRequest;
using Shared::WardrobeWire;

// DropWeight follows ownership: a row owned from the start gets 0 and the others get 1. Hidden is
// left at its default, so a test that needs a hidden row sets it afterwards.
WardrobeItemData Item(std::string id, std::int32_t category, bool owned = false) {
    WardrobeItemData row;
    row.Id = std::move(id);
    row.Category = category;
    row.Available = true;
    row.DefaultOwned = owned;
    row.DropWeight = owned ? 0 : 1;
    return row;
}

// Seven rows cover the cases below: two items owned by default, wearable outfits in categories 0
// and 1, a cap in category 2, player-zombie, which is refused as retired without being marked
// hidden here, and a hidden ghost. The id outfit-missing is left out on purpose, so tests can use
// it as an unknown item.
std::shared_ptr<const Shared::WardrobeRules> Rules() {
    auto ghost = Item("outfit-ghost", 1);
    ghost.Hidden = true;
    return std::make_shared<const Shared::WardrobeRules>(std::vector<WardrobeItemData>{
        Item(Shared::DefaultOutfit, 0, true), Item(Shared::NoHeadwear, 2, true), Item("outfit-fire", 0),
        Item("outfit-chef", 1), Item("headwear-cap", 2), Item("player-zombie", 0), ghost});
}

// An empty request id is filled in by WardrobeRoom::Send; a blank one such as " " is kept and
// reaches the authority, which refuses it.
WardrobeRequest Wear(std::string item, std::string session = {}, std::string requestId = {}) {
    WardrobeRequest request;
    request.SessionId = std::move(session);
    request.RequestId = std::move(requestId);
    request.ItemId = std::move(item);
    return request;
}

// Profile and ProfileData are two ways to carry the same wardrobe. The helper allows both or
// neither, because the authority must refuse both of those shapes.
WardrobeRequest Bring(std::optional<PersonalWardrobeProfile> profile, std::optional<std::string> data = std::nullopt) {
    WardrobeRequest request;
    request.Profile = std::move(profile);
    request.ProfileData = std::move(data);
    return request;
}

// The extras go behind the items a new profile already owns and are not checked against the
// catalog, so a test can also build a profile the authority should refuse.
PersonalWardrobeProfile Owning(const std::string& player, std::vector<std::string> extra) {
    auto profile = PersonalWardrobeProfile::New(player);
    profile.Owned.insert(profile.Owned.end(), extra.begin(), extra.end());
    return profile;
}

// A host with three ready players, the wardrobe under test and a replica fed only from published
// payloads. Comparing the replica with Capture() therefore shows whether the events carried enough
// to rebuild the state.
struct WardrobeRoom {
    WardrobeRoom() {
        Wardrobe.Register(Host);
        for (const auto* player : {"p1", "p2", "p3"}) {
            Driver.Ready(player);
        }
        // The replica needs a starting snapshot before it can apply events. This one is installed
        // directly, so it does not count in Published.
        Replica->Stage(Wardrobe.CapturePayload())->Commit();
    }

    // Takes the request by value so that filling in the id leaves the caller's copy alone. The
    // counter gives each command of a room its own id: request-1, request-2 and so on.
    Authority::Testing::AuthorityCommandOutcome Send(const std::string& player, std::uint16_t type, WardrobeRequest request) {
        if (request.RequestId.empty()) {
            request.RequestId = "request-" + std::to_string(++Requests);
        }
        return Send(player, type, RecordJson::Write(request));
    }

    // Sends the text untouched, which lets a test deliver malformed JSON. The commits reach the
    // replica before this returns, so a test can compare states right after a send.
    Authority::Testing::AuthorityCommandOutcome Send(const std::string& player, std::uint16_t type, const std::string& text) {
        auto outcome = Driver.Send(player, type, WardrobeWire::Schema, text);
        Replicate(outcome.Commits);
        return outcome;
    }

    // Applies every published 510 to the replica, as a peer would.
    void Replicate(const std::vector<Networking::Protocol::CommitMessage>& commits) {
        for (const auto& commit : commits) {
            for (const auto& event : commit.Events) {
                if (event && event->TypeId == WardrobeWire::Event) {
                    Replica->Apply(*event->Payload);
                    ++Published;
                }
            }
        }
    }

    // Runs a plan offered to the host (as a system plan would be) and replicates its event.
    bool Commit(const Authority::Commands::AuthorityCommandPlan& plan) {
        // A refused plan must not be run; the false result tells the test that neither the
        // authority nor the replica changed.
        if (!plan.Accepted()) {
            return false;
        }
        // Commit() hands out the plan's action and the second pair of parentheses runs it. This
        // path bypasses the driver, so the plan's events have to be applied to the replica by hand
        // below.
        plan.Commit()();
        for (const auto& event : plan.Events()) {
            if (event.TypeId == WardrobeWire::Event) {
                Replica->Apply(*event.Payload);
                ++Published;
            }
        }
        return true;
    }

    // Read through the room each time the authority asks, so a test can switch the refusal on and
    // off between sends.
    std::optional<std::string> Block;
    int Requests = 0;
    // Counts wardrobe events applied to the replica, whether they came from a command or from an
    // offered plan. An accepted request that changes nothing leaves it as it was.
    int Published = 0;
    // Members are built in the order they are declared, so Host has to stand above Driver, which
    // is constructed from it.
    Authority::Entry::AuthorityServerEntry Host{std::nullopt, 4, 30.0, 2048, 4194304};
    Authority::Testing::AuthorityCommandDriver Driver{Host};
    // The lambda keeps this room's address, so a room has to stay where it was built.
    Server::WardrobeAuthority Wardrobe{Rules(), [this](const std::string&) { return Block; }};
    std::shared_ptr<Client::WardrobeReplica> Replica = std::make_shared<Client::WardrobeReplica>();
};

TEST(WardrobeAuthorityTest, EquipsReplicateAndASecondEquipChangesNothing) {
    WardrobeRoom room;
    // Installing profiles publishes nothing and leaves the revision at 0, so the counts below come
    // from the equips alone.
    room.Wardrobe.SynchronizePersonalProfiles({Owning("p1", {"outfit-fire", "headwear-cap"})}, {"p1"});
    ASSERT_NE(room.Wardrobe.Effects("p1"), nullptr);
    EXPECT_EQ(room.Wardrobe.Effects("p1")->Id, Shared::DefaultOutfit);
    EXPECT_EQ(room.Wardrobe.Effects("p2"), nullptr);

    const auto outfit = room.Send("p1", WardrobeWire::Equip, Wear("outfit-fire"));
    ASSERT_TRUE(outfit.Accepted()) << outfit.Result.Reason;
    const auto cap = room.Send("p1", WardrobeWire::Equip, Wear("headwear-cap"));
    ASSERT_TRUE(cap.Accepted()) << cap.Result.Reason;
    // The cap is already worn: the command is accepted but yields no commit, which is why
    // Published stays at 2 after three sends.
    const auto again = room.Send("p1", WardrobeWire::Equip, Wear("headwear-cap"));
    EXPECT_TRUE(again.Accepted());
    EXPECT_TRUE(again.Commits.empty());
    EXPECT_EQ(room.Published, 2);

    const auto state = room.Wardrobe.Capture();
    // The store's revision and the profile's own revision each rise by one per real change: 0,
    // then 1 for the outfit, then 2 for the cap.
    EXPECT_EQ(state.Revision, 2U);
    const auto look = state.Look("p1");
    EXPECT_EQ(look.OutfitId, "outfit-fire");
    EXPECT_EQ(look.HeadwearId, "headwear-cap");
    ASSERT_NE(state.Profile("p1"), nullptr);
    EXPECT_TRUE(state.Profile("p1")->GenderSelected);
    EXPECT_EQ(state.Profile("p1")->Revision, 2U);
    // The replica was never told of the synchronized profile, so it must have learned p1's whole
    // wardrobe from the equip events.
    EXPECT_EQ(room.Replica->Snapshot(), state);
    ASSERT_NE(room.Wardrobe.Effects("p1"), nullptr);
    // Effects come from the outfit, not from the cap that was put on last.
    EXPECT_EQ(room.Wardrobe.Effects("p1")->Id, "outfit-fire");
}

TEST(WardrobeAuthorityTest, RefusesWithThePlayersTexts) {
    WardrobeRoom room;
    // p2 has a profile but is missing from the imported list, which alone makes its equip wait. p1
    // owns the zombie and ghost outfits so that those cases pass the ownership check and reach the
    // one for retired items.
    room.Wardrobe.SynchronizePersonalProfiles(
        {Owning("p1", {"outfit-fire", "player-zombie", "outfit-ghost"}), Owning("p2", {})}, {"p1"});
    // An empty session matches too, so the cases that leave it out are not refused for their
    // session.
    room.Wardrobe.PersonalSessionMatches = [](const std::string&, const std::string& session) {
        return session != "stale";
    };
    // A null Block means the player may change clothes. An outfit that exists but is not owned and
    // one the catalog lacks get the same text, so the refusal does not tell them apart.
    const struct {
        const char* Player;
        std::uint16_t Type;
        WardrobeRequest Request;
        const char* Block;
        const char* Text;
    } cases[] = {
        {"p1", WardrobeWire::Buy, Wear("outfit-chef"), nullptr, "服装通过娃娃机抓取获得"},
        {"p1", WardrobeWire::Equip, Wear("outfit-fire", {}, " "), nullptr, "无效服装请求"},
        {"p1", WardrobeWire::Equip, Wear("outfit-fire", "stale"), nullptr, "个人会话已失效"},
        {"p2", WardrobeWire::Equip, Wear("outfit-fire"), nullptr, "请等待个人衣柜同步"},
        {"p1", WardrobeWire::Equip, Wear("outfit-chef"), nullptr, "尚未拥有该服装"},
        {"p1", WardrobeWire::Equip, Wear("outfit-missing"), nullptr, "尚未拥有该服装"},
        {"p1", WardrobeWire::Equip, Wear("player-zombie"), nullptr, "该旧版服装已下架"},
        {"p1", WardrobeWire::Equip, Wear("outfit-ghost"), nullptr, "该旧版服装已下架"},
        {"p1", WardrobeWire::Equip, Wear("outfit-fire"), "营业中无法换装", "营业中无法换装"},
    };
    for (const auto& c : cases) {
        room.Block = c.Block ? std::optional<std::string>(c.Block) : std::nullopt;
        const auto outcome = room.Send(c.Player, c.Type, c.Request);
        EXPECT_FALSE(outcome.Accepted()) << c.Text;
        EXPECT_EQ(outcome.Result.Reason, c.Text);
        // The rejection code is the same for a bad request, a missing item and a blocked moment,
        // so only the reason text tells a player what went wrong.
        EXPECT_EQ(outcome.Rejection(), Authority::Commands::AuthorityCommandRejection::InvalidPayload) << c.Text;
    }
    room.Block.reset();
    EXPECT_EQ(room.Send("p1", WardrobeWire::Equip, std::string("{not json")).Result.Reason, "无效服装数据");
    // No handler is registered for this type, so the host itself turns it down; the test compares
    // the rejection code instead of a wardrobe text.
    EXPECT_EQ(room.Send("p1", WardrobeWire::UnlockAll, Bring(std::nullopt)).Rejection(),
              Authority::Commands::AuthorityCommandRejection::UnknownCommandType);
    room.Wardrobe.DisableLegacyImport = true;
    EXPECT_EQ(room.Send("p2", WardrobeWire::ImportPersonal, Bring(Owning("p2", {}))).Result.Reason,
              "请使用个人成长资料同步");
    // Twelve refused commands later, nothing has been published and the revision has not moved.
    EXPECT_EQ(room.Published, 0);
    EXPECT_EQ(room.Wardrobe.Capture().Revision, 0U);
}

TEST(WardrobeAuthorityTest, ALegacyImportMergesOnceAndDropsRetiredLooks) {
    WardrobeRoom room;
    // The retired outfit is both owned and worn, so the import has to treat ownership and look
    // separately.
    auto worn = Owning("p3", {"player-zombie"});
    worn.Look->OutfitId = "player-zombie";
    worn.RewardReceipts = {"claw-1"};
    worn.LastRewardId = "claw-1";
    // The profile belongs to p3 but p1 sends it: the sender must be the profile's owner.
    const auto other = room.Send("p1", WardrobeWire::ImportPersonal, Bring(worn));
    EXPECT_EQ(other.Result.Reason, "不能导入其他玩家的衣柜");
    auto broken = worn;
    broken.Owned.push_back("outfit-missing");
    EXPECT_EQ(room.Send("p3", WardrobeWire::ImportPersonal, Bring(broken)).Result.Reason,
              "个人衣柜资料无效");
    EXPECT_EQ(room.Send("p3", WardrobeWire::ImportPersonal, Bring(std::nullopt)).Result.Reason, "个人衣柜资料无效");
    // Sending both forms is refused as a duplicate before the compact text is decoded; "x" would
    // otherwise fail as unreadable data, as "@@@" does at the end of this test.
    EXPECT_EQ(room.Send("p3", WardrobeWire::ImportPersonal, Bring(worn, "x"))
                  .Result.Reason,
              "重复个人衣柜数据");

    const auto imported = room.Send("p3", WardrobeWire::ImportPersonal, Bring(worn));
    ASSERT_TRUE(imported.Accepted()) << imported.Result.Reason;
    EXPECT_TRUE(room.Wardrobe.HasImportedProfile("p3"));
    // Capture() returns a copy and Profile() a pointer into it, so the copy must stay in a local
    // for as long as the pointer is used.
    const auto state = room.Wardrobe.Capture();
    const auto* profile = state.Profile("p3");
    ASSERT_NE(profile, nullptr);
    // Only the look falls back to the default outfit; the retired item stays owned, as the
    // OwnsOutfit check below confirms.
    EXPECT_EQ(profile->Look->OutfitId, Shared::DefaultOutfit);
    EXPECT_EQ(profile->Revision, 1U);
    EXPECT_EQ(profile->RewardReceipts, std::vector<std::string>{"claw-1"});
    EXPECT_TRUE(room.Wardrobe.OwnsOutfit("p3", "player-zombie"));
    // Sending the same profile again commits nothing, so a repeated request cannot raise the
    // revision or publish twice.
    EXPECT_TRUE(room.Send("p3", WardrobeWire::ImportPersonal, Bring(worn)).Commits.empty());
    EXPECT_EQ(room.Replica->Snapshot(), room.Wardrobe.Capture());

    // The compact form imports the same way.
    const auto compact = room.Send("p2", WardrobeWire::ImportPersonal,
                                   Bring(std::nullopt, Shared::PersonalWardrobeWire::Encode(Owning("p2", {"outfit-fire"}))));
    ASSERT_TRUE(compact.Accepted()) << compact.Result.Reason;
    EXPECT_TRUE(room.Wardrobe.OwnsOutfit("p2", "outfit-fire"));
    EXPECT_EQ(room.Send("p1", WardrobeWire::ImportPersonal, Bring(std::nullopt, "@@@")).Result.Reason, "无效服装数据");
}

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

TEST(WardrobeAuthorityTest, TheCompactProfileFormIsBoundedBothWays) {
    auto profile = Owning("p1", {"outfit-fire"});
    EXPECT_EQ(Shared::PersonalWardrobeWire::Decode(Shared::PersonalWardrobeWire::Encode(profile)), profile);
    // Wraps text in valid gzip and base64, so a case built with it fails for its content and not
    // for its packing.
    const auto gzip = [](const std::string& text) {
        return Crypto::Base64Encode(Networking::Protocol::Codec::GzipCompress(Crypto::AsBytes(text)));
    };
    // The 40,000 spaces compress to a short text and are caught only by their unpacked size, hence
    // the separate message. The last case is readable JSON whose empty Owned list fails the
    // profile check.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "无效个人衣柜同步数据"},
        {std::string(32'769, 'A'), "无效个人衣柜同步数据"},
        {"not base64!", "无效个人衣柜同步数据"},
        {gzip("{\"PlayerId\":"), "无效个人衣柜同步数据"},
        {gzip(std::string(40'000, ' ')), "个人衣柜同步数据过大"},
        {gzip("{\"PlayerId\":\"p1\",\"Owned\":[]}"), "Invalid personal wardrobe profile"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(MessageOf([&] { (void)Shared::PersonalWardrobeWire::Decode(text); }), message) << text.substr(0, 20);
    }
    // Encoding applies the profile check as well, so an id of 300 characters is stopped on the
    // sending side.
    profile.Owned.push_back(std::string(300, 'x'));
    EXPECT_EQ(MessageOf([&] { (void)Shared::PersonalWardrobeWire::Encode(profile); }), "Invalid personal wardrobe profile");
}

TEST(WardrobeAuthorityTest, CouponOutfitsClawClaimsAndTheirRestore) {
    WardrobeRoom room;
    room.Wardrobe.SynchronizePersonalProfiles({Owning("p1", {}), Owning("p2", {})}, {"p1", "p2"});
    EXPECT_EQ(room.Wardrobe.PlanCouponOutfit("p9", "outfit-chef").Detail(), "请等待个人衣柜同步");
    // Four reasons with one text: unknown, retired, headwear instead of an outfit, and an outfit
    // owned from the start.
    for (const auto* outfit : {"outfit-missing", "player-zombie", "headwear-cap", Shared::DefaultOutfit}) {
        EXPECT_EQ(room.Wardrobe.PlanCouponOutfit("p1", outfit).Detail(), "奖励服装不可用") << outfit;
    }
    EXPECT_TRUE(room.Commit(room.Wardrobe.PlanCouponOutfit("p1", "outfit-chef")));
    EXPECT_TRUE(room.Wardrobe.OwnsOutfit("p1", "outfit-chef"));
    EXPECT_TRUE(room.Wardrobe.PlanCouponOutfit("p1", "outfit-chef").Events().empty());

    EXPECT_EQ(room.Wardrobe.PlanClawMiss(" ", false).Detail(), "无效玩家");
    EXPECT_TRUE(room.Commit(room.Wardrobe.PlanClawMiss("p1", false)));
    // The unlimited flag does not spare the claim: this miss still publishes a change, and p2
    // cannot claim afterwards.
    EXPECT_TRUE(room.Commit(room.Wardrobe.PlanClawMiss("p2", true)));
    EXPECT_FALSE(room.Wardrobe.CanClaimClaw("p1"));
    EXPECT_TRUE(room.Wardrobe.PlanClawMiss("p1", false).Events().empty());

    EXPECT_EQ(room.Wardrobe.PlanRestoreClawClaimsForNextDay(std::nullopt).Detail(), "无效次日抓取玩家");
    EXPECT_EQ(room.Wardrobe.PlanRestoreClawClaimsForNextDay(std::vector<std::string>{" "}).Detail(),
              "无效次日抓取玩家");
    // Only the listed players get their claim back; p2 is left out and stays without one.
    EXPECT_TRUE(room.Commit(room.Wardrobe.PlanRestoreClawClaimsForNextDay(std::vector<std::string>{"p1"})));
    EXPECT_TRUE(room.Wardrobe.CanClaimClaw("p1"));
    EXPECT_FALSE(room.Wardrobe.CanClaimClaw("p2"));
    EXPECT_TRUE(room.Wardrobe.PlanRestoreClawClaimsForNextDay(std::vector<std::string>{"p1"}).Events().empty());
    // The four events are the coupon outfit, the two misses and the restore. The repeats in
    // between add none.
    EXPECT_EQ(room.Published, 4);
    EXPECT_EQ(room.Replica->Snapshot(), room.Wardrobe.Capture());
}

TEST(WardrobeAuthorityTest, AStalePlanIsRefusedAtItsCommit) {
    WardrobeRoom room;
    room.Wardrobe.SynchronizePersonalProfiles({Owning("p1", {}), Owning("p2", {})}, {"p1", "p2"});
    // Both plans are made from the same state before either is committed.
    const auto first = room.Wardrobe.PlanClawMiss("p1", false);
    const auto second = room.Wardrobe.PlanClawMiss("p2", false);
    first.Commit()();
    // The plans touch different players, yet the first commit still outdates the second: a plan is
    // bound to the state of the store, not to one player. Plan again after a commit instead of
    // keeping older plans.
    EXPECT_THROW(second.Commit()(), Authority::Commands::AuthorityStalePlanError);
    EXPECT_TRUE(room.Wardrobe.CanClaimClaw("p2"));
}

TEST(WardrobeAuthorityTest, ASaveAndRestoreKeepEveryProfile) {
    WardrobeRoom room;
    room.Wardrobe.SynchronizePersonalProfiles({Owning("p1", {"outfit-fire"}), Owning("p2", {})}, {"p1", "p2"});
    ASSERT_TRUE(room.Send("p1", WardrobeWire::Equip, Wear("outfit-fire")).Accepted());
    const auto saved = room.Wardrobe.CaptureSavePayload();

    WardrobeRoom restored;
    Shared::WardrobeSave save;
    ASSERT_TRUE(RecordJson::TryReadObject(saved, save));
    // With a save, the day argument does not show in the result: the state equals that of the
    // first room, which never observed day 3.
    restored.Wardrobe.Restore(save, 3, 0);
    EXPECT_EQ(restored.Wardrobe.Capture(), room.Wardrobe.Capture());
    // Profiles come back from the save but the import marks do not, so a restored player counts as
    // not imported until synchronized again.
    EXPECT_FALSE(restored.Wardrobe.Imported("p1"));

    // Restoring without a save replaces the earlier state entirely: the profiles are gone, and the
    // day and customer count come from the arguments.
    restored.Wardrobe.Restore(std::nullopt, 5, 12);
    EXPECT_EQ(restored.Wardrobe.Capture().Day, 5);
    EXPECT_EQ(restored.Wardrobe.Capture().Customers, 12);
    EXPECT_TRUE(restored.Wardrobe.Capture().Profiles.empty());

    auto foreign = save;
    foreign.Unlocked.push_back("outfit-missing");
    EXPECT_THROW(restored.Wardrobe.Restore(foreign, 1, 0), Foundation::ArgumentError);
    // This authority was never registered with a server, so even a valid save is refused.
    Server::WardrobeAuthority detached(Rules());
    EXPECT_THROW(detached.Restore(save, 1, 0), Foundation::InvalidOperationError);
}

TEST(WardrobeAuthorityTest, ClawRewardsPayDuplicatesThroughTheEconomyOnce) {
    WardrobeRoom room;
    room.Wardrobe.SynchronizePersonalProfiles({Owning("p1", {"outfit-fire"})}, {"p1"});
    EXPECT_EQ(room.Wardrobe.PlanClawReward(" ", "claw-1", "outfit-fire", false, true).Detail(), "无效奖品凭据");
    EXPECT_EQ(room.Wardrobe.PlanClawReward("p2", "claw-1", "outfit-fire", false, true).Detail(), "请等待个人衣柜同步");
    EXPECT_EQ(room.Wardrobe.PlanClawReward("p1", "claw-1", "headwear-cap", false, true).Detail(), "奖品服装无效");
    EXPECT_EQ(room.Wardrobe.PlanClawReward("p1", "claw-1", "outfit-ghost", false, true).Detail(), "奖品服装无效");

    // A new outfit pays nothing; a duplicate pays the quote's cash through the economy's plan.
    ASSERT_TRUE(room.Commit(room.Wardrobe.PlanClawReward("p1", "claw-1", "outfit-chef", false, true)));
    EXPECT_TRUE(room.Wardrobe.OwnsOutfit("p1", "outfit-chef"));
    // The first reward used up the day's chance although a coupon authorised it. A new receipt
    // without a coupon is therefore refused.
    EXPECT_EQ(room.Wardrobe.PlanClawReward("p1", "claw-2", "outfit-chef", false, false).Detail(), "今日机会已用完");

    // Built without a server: rewards can still be planned and committed, so the test checks the
    // plan's events directly. The prize's base is the first entry, 10,000 cents.
    Server::WardrobeAuthority paid(Rules(), {}, {10'000, 0, 0, 0});
    paid.SynchronizePersonalProfiles({Owning("p1", {"outfit-fire"})}, {"p1"});
    // Splits the base of 10,000 cents into 40 experience and 2,500 cents of cash, so the amount
    // credited must be the quoted cash and not the base.
    paid.DuplicateRewardQuote = [](const std::string&, const std::string&, std::int64_t base) {
        EXPECT_EQ(base, 10'000);
        return Shared::CareerDuplicateResolution{.GrantedExperience = 40, .CashCents = 2'500};
    };
    EXPECT_EQ(paid.PlanClawReward("p1", "claw-1", "outfit-fire", false, true).Detail(), "奖品服装无效");  // no economy
    int credited = 0;
    std::int64_t cents = 0;
    std::string lastReceipt;
    // Stands in for the economy. The receipt and amount are noted when the plan is made, but
    // credited rises only when it is committed, which shows that planning alone pays nothing.
    paid.CreditDuplicate = [&](const std::string& receipt, std::int64_t amount, const std::string& player) {
        lastReceipt = receipt;
        EXPECT_EQ(player, "p1");
        cents = amount;
        return Server::WardrobeAuthority::Plan::Accept([&credited] { ++credited; },
                                                       {{.TypeId = 999, .SchemaVersion = 1, .Payload = "{}"}});
    };
    EXPECT_EQ(paid.ClawDuplicateCash("p1", "outfit-fire"), 2'500);
    const auto plan = paid.PlanClawReward("p1", "claw-1", "outfit-fire", false, true);
    ASSERT_TRUE(plan.Accepted()) << plan.Detail();
    // The economy's event comes first and the wardrobe's second, and the single commit below
    // carries out both parts.
    ASSERT_EQ(plan.Events().size(), 2u);
    EXPECT_EQ(plan.Events()[0].TypeId, 999);
    plan.Commit()();
    EXPECT_EQ(credited, 1);
    EXPECT_EQ(cents, 2'500);
    EXPECT_EQ(lastReceipt, "claw-1");
    const auto state = paid.Capture();
    const auto* profile = state.Profile("p1");
    // A duplicate does not add a second copy to the owned list; it is recorded only as experience
    // and cash.
    EXPECT_EQ(profile->Owned, Owning("p1", {"outfit-fire"}).Owned);
    EXPECT_EQ(profile->LastDuplicateExperience, 40);
    EXPECT_EQ(profile->LastDuplicateCashCents, 2'500);
    // The receipt is what makes a claim count once: the same one again has nothing to publish and
    // no second payment.
    EXPECT_TRUE(paid.PlanClawReward("p1", "claw-1", "outfit-fire", false, true).Events().empty());  // repeated

    // A ninth receipt pushes the oldest out.
    for (int i = 2; i <= 9; ++i) {
        // The coupon flag lets each claim through after the day's chance is gone. With claw-1 that
        // makes nine receipts for eight places, so claw-1 drops out and claw-2 becomes the oldest.
        paid.PlanClawReward("p1", "claw-" + std::to_string(i), "outfit-fire", false, true).Commit()();
    }
    const auto later = paid.Capture();
    ASSERT_EQ(later.Profile("p1")->RewardReceipts.size(), 8u);
    EXPECT_EQ(later.Profile("p1")->RewardReceipts.front(), "claw-2");
    EXPECT_THROW(Server::WardrobeAuthority(Rules(), {}, {0, -1, 0, 0}), Foundation::ArgumentOutOfRangeError);
}

TEST(WardrobeAuthorityTest, ObservedCustomersOnlyGrow) {
    WardrobeRoom room;
    ASSERT_TRUE(room.Commit(room.Wardrobe.Observe(5, 10)));
    // Entered is the running count of one day, and Customers grows by the difference. After 10 on
    // day 5, a count of 12 adds 2 and gives 12; 3 on day 6 starts afresh and gives 15. A lower or
    // negative count is refused, while a report for an earlier day is accepted and ignored.
    const struct {
        std::int32_t Day, Entered;
        const char* Refusal;
        std::int64_t Customers;
    } cases[] = {
        {5, 12, "", 12}, {6, 3, "", 15}, {6, 2, "接待统计回退", 15}, {6, 3, "", 15},
        {5, 20, "", 15}, {0, 9, "", 15}, {7, -1, "接待统计回退", 15},
    };
    for (const auto& c : cases) {
        const auto plan = room.Wardrobe.Observe(c.Day, c.Entered);
        EXPECT_EQ(plan.Detail(), c.Refusal) << c.Day << " " << c.Entered;
        // Refused plans are passed in too; Commit leaves them unrun, so the total checked next
        // must be the previous one.
        room.Commit(plan);
        EXPECT_EQ(room.Wardrobe.Capture().Customers, c.Customers) << c.Day << " " << c.Entered;
    }
    EXPECT_EQ(room.Replica->Snapshot(), room.Wardrobe.Capture());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Testing
