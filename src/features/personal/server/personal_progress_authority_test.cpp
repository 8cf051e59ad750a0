// The host's personal progress over a real authority server: chunked upload and import, labour, pending
// awards, training, guarded operations, gifts, save and restore, and the worst-case commit sizes.

#include <gtest/gtest.h>

#include <iostream>

#include "features/personal/server/personal_authority_for_tests.hpp"
#include "features/personal/shared/lineage.hpp"

namespace Quorvane::Pellowick::Features::Personal::Testing {
namespace {

using Labor::CareerActionKind;
using Shared::PersonalProgressProfile;

// Drives the personal progress authority through a real command server inside a PersonalHost room
// and checks the answer, the committed delta and the state left behind. A test normally uploads a
// profile first, because labour, training and gifts act on an imported one, and then sends
// commands that name that profile's session. Guarded requests carry an operation sequence and an
// expected revision, so the numbers in one step depend on the steps before it. Tests steer the
// authority's surroundings through the room's Day, Utc, Connection and Offline members. Profile
// and Capture then show whether a command changed the host or left it alone.
class PersonalAuthorityTest : public ::testing::Test {
protected:
    // Runs before each fixture test, so three players are already connected. A test that uses
    // another name, such as "player-0" or "ninth", has to call Ready for it before sending
    // anything.
    void SetUp() override {
        for (const auto* player : {"host", "guest", "other"}) {
            room.Driver.Ready(player);
        }
    }

    // Checks that nothing was committed and hands back the reason, so a caller can compare the
    // text in one line. The checks are EXPECTs because an ASSERT cannot be used in a function that
    // returns a value.
    std::string Refusal(const Authority::Testing::AuthorityCommandOutcome& outcome) {
        EXPECT_FALSE(outcome.Accepted());
        EXPECT_TRUE(outcome.Commits.empty());
        return outcome.Result.Reason;
    }

    // Sends one training request with its three guards set by the caller. The session must equal
    // the one in the uploaded profile. The experience is the expected gain, not the total: the
    // second training of the test below again passes 20 although the career already stands at 20.
    Authority::Testing::AuthorityCommandOutcome Train(const std::string& player, const std::string& outfit,
                                                      std::uint64_t sequence, std::uint64_t revision,
                                                      std::int32_t experience, const std::string& requestId) {
        Shared::PersonalProgressRequest request;
        request.RequestId = requestId;
        request.OutfitId = outfit;
        request.SessionId = "session-" + player;
        request.OperationSequence = sequence;
        request.ExpectedRevision = revision;
        request.ExpectedExperience = experience;
        return room.Driver.Send(player, PersonalProgressWire::Train, 4, RecordJson::Write(request));
    }

    // A new fixture object is built for each test, so profiles, clocks and upload pieces never
    // carry over from one test to the next.
    PersonalHost room;
};

// Follows one profile from its pieces to the installed copy. The delta must carry the complete
// profile, since a session import replaces what the receiver had.
TEST_F(PersonalAuthorityTest, AnUploadedProfileIsImportedInOneCommitWithAFullSessionPatch) {
    auto profile = PersonalHost::ChefProfile("guest");
    profile.Notice = std::string(100, 'n');
    for (int i = 0; i < 30; ++i) {
        profile.Ancestors.push_back(HashOf("a" + std::to_string(i)));  // makes the transfer text longer than 1,024
    }
    // Guards the premise of the test: a piece with 1,025 characters of data is refused, so a
    // longer transfer text needs at least two pieces and the joining of pieces is really
    // exercised.
    ASSERT_GT(Shared::PersonalProgressCodec::Encode(profile).size(), 1'024u);
    const auto imported = room.Upload(profile);
    ASSERT_TRUE(imported.Accepted()) << imported.Result.Reason;
    ASSERT_EQ(imported.Commits.size(), 1u);
    ASSERT_EQ(imported.Commits[0].Events.size(), 1u);
    const auto delta = PersonalHost::Delta(imported.Commits[0]);
    EXPECT_EQ(delta.Revision, 1u);
    ASSERT_EQ(delta.Patches.size(), 1u);
    EXPECT_TRUE(delta.Patches[0].SessionImport);
    // Comparing the whole profile shows that an import within today's rules changes nothing in it,
    // not even its revision. Fitted progress, in a later test, gains one revision instead.
    EXPECT_EQ(Shared::PersonalProgressCodec::Decode(*delta.Patches[0].FullData), profile);
    EXPECT_TRUE(room.Personal->IsImported("guest"));
    EXPECT_EQ(room.Personal->Outfit("guest"), "outfit-chef");

    // The same session again changes nothing; after a reconnection the player counts as not imported.
    EXPECT_TRUE(room.Upload(profile).Commits.empty());
    // The import belongs to the connection it was made on. Raising the number stands for a
    // reconnection, after which Outfit answers nothing until the player imports again, even though
    // the host still holds a copy.
    room.Connection["guest"] += 1;
    EXPECT_FALSE(room.Personal->IsImported("guest"));
    EXPECT_EQ(room.Personal->Outfit("guest"), std::nullopt);
}

// The steps build on one another: upload u1 starts with one piece, collects conflicts, is
// completed with a wrong checksum, and u2 then gets past the checksum. Reordering them changes
// which text comes back.
TEST_F(PersonalAuthorityTest, UploadsAndImportsRefuseWithThePlayersTexts) {
    const auto send = [&](const std::string& player, std::uint16_t type, const std::string& payload) {
        return room.Driver.Send(player, type, 4, payload);
    };
    // The default checksum is that of "x", which deliberately differs from that of the joined
    // pieces "a" and "b". A caller that wants to pass the checksum step has to give its own.
    const auto chunk = [](std::string id, std::int32_t index, std::int32_t count, std::string data,
                          std::string checksum = HashOf("x")) {
        return RecordJson::Write(Shared::PersonalProgressChunk{std::move(id), std::move(checksum), std::move(data), index, count});
    };
    EXPECT_EQ(Refusal(send("guest", PersonalProgressWire::Chunk, "{")), "个人进度数据片段无效");
    // One value over each bound: 129 pieces here, 1,025 characters of data in the next check. Both
    // get the same text as a payload that is not readable JSON.
    EXPECT_EQ(Refusal(send("guest", PersonalProgressWire::Chunk, chunk("u1", 0, 129, "a"))), "个人进度数据片段无效");
    EXPECT_EQ(Refusal(send("guest", PersonalProgressWire::Chunk, chunk("u1", 0, 1, std::string(1'025, 'a')))),
              "个人进度数据片段无效");
    // No piece of u1 has been stored yet, so a start at index 3 is answered with the request to
    // upload again.
    EXPECT_EQ(Refusal(send("guest", PersonalProgressWire::Chunk, chunk("u1", 3, 4, "a"))), "请重新上传个人进度");
    ASSERT_TRUE(send("guest", PersonalProgressWire::Chunk, chunk("u1", 0, 2, "a")).Accepted());
    EXPECT_TRUE(send("guest", PersonalProgressWire::Chunk, chunk("u1", 0, 2, "a")).Accepted());  // an equal resend
    // Two kinds of conflict with the stored piece: the same index with other data, and then a
    // count of 3 for an upload announced with 2. Neither discards the upload, which is completed
    // below.
    EXPECT_EQ(Refusal(send("guest", PersonalProgressWire::Chunk, chunk("u1", 0, 2, "b"))), "个人进度数据片段冲突");
    EXPECT_EQ(Refusal(send("guest", PersonalProgressWire::Chunk, chunk("u1", 1, 3, "b"))), "个人进度数据片段冲突");

    Shared::PersonalProgressRequest request;
    request.RequestId = "u1";
    request.SessionId = "session-guest";
    // One of two pieces is present, so the import is refused as incomplete before any checksum is
    // compared.
    EXPECT_EQ(Refusal(send("guest", PersonalProgressWire::Import, RecordJson::Write(request))), "个人进度数据尚未上传完成");
    ASSERT_TRUE(send("guest", PersonalProgressWire::Chunk, chunk("u1", 1, 2, "b")).Accepted());
    // Both pieces are there and join to "ab", but the announced checksum belongs to "x".
    EXPECT_EQ(Refusal(send("guest", PersonalProgressWire::Import, RecordJson::Write(request))), "个人进度校验失败");
    // The checksum of "abcd" is right this time, so the import gets as far as decoding, and the
    // text is not a readable profile.
    ASSERT_TRUE(send("guest", PersonalProgressWire::Chunk, chunk("u2", 0, 1, "abcd", HashOf("abcd"))).Accepted());
    request.RequestId = "u2";
    EXPECT_EQ(Refusal(send("guest", PersonalProgressWire::Import, RecordJson::Write(request))),
              "个人进度读取失败，原记录已保留");
    request.RequestId = "";
    EXPECT_EQ(Refusal(send("guest", PersonalProgressWire::Import, RecordJson::Write(request))), "个人成长请求无效");

    // The sender is guest while the profile names other; a player may import their own progress
    // alone.
    EXPECT_EQ(Refusal(room.Upload(PersonalHost::ChefProfile("other"), "guest")), "不能导入其他玩家的进度");
    EXPECT_EQ(Refusal(room.Upload(PersonalHost::ChefProfile("guest"), "guest", "session-old")), "个人会话已失效");
    // With the policy required, a newly made profile is turned away for its recovery policy
    // version. The flag is set last because it would also affect the uploads above.
    room.Personal->RequireSessionPolicy = true;
    EXPECT_EQ(Refusal(room.Upload(NewProfile("guest"))), "个人恢复策略版本不兼容");
    // None of the refusals above, nor the pieces that were accepted, moved the state's revision.
    EXPECT_EQ(room.Personal->Revision(), 0u);
}

// Works through one day's limit in three steps of 20, 30 and 0 experience, then moves to the next
// day to check that a repeated source is paid once.
TEST_F(PersonalAuthorityTest, LabourIsCreditedCappedPerDayAndDeduplicatedBySource) {
    ASSERT_TRUE(room.Upload(PersonalHost::ChefProfile("guest")).Accepted());
    // Restock is the chef's specialty: 10 units earn 20.
    auto work = room.Work("guest", CareerActionKind::Restock, 10);
    ASSERT_EQ(work.Commits.size(), 1u);
    auto delta = PersonalHost::Delta(work.Commits[0]);
    ASSERT_EQ(delta.Facts.size(), 1u);
    EXPECT_EQ(delta.Facts[0].Kind, "career_experience");
    EXPECT_EQ(delta.Facts[0].Amount, 20);
    EXPECT_EQ(room.Labor->Applied, 1);
    ASSERT_TRUE(delta.Patches[0].Careers.has_value());
    // Labour sends just the changed parts, here the careers, and not the whole profile as an
    // import does.
    EXPECT_FALSE(delta.Patches[0].FullData.has_value());

    // The daily limit of 50 caps the next 40.
    work = room.Work("guest", CareerActionKind::Restock, 20);
    // 20 units at the specialty's double rate would earn 40, but 20 of the day's 50 are already
    // used, so 50 - 20 = 30 are credited.
    EXPECT_EQ(PersonalHost::Delta(work.Commits[0]).Facts[0].Amount, 30);
    EXPECT_EQ(room.Personal->Experience("guest", "outfit-chef"), 50);
    // Nothing more today: the feature's own plan still commits, without a personal event.
    work = room.Work("guest", CareerActionKind::Restock, 1);
    EXPECT_TRUE(work.Accepted());
    EXPECT_TRUE(work.Commits.empty());
    // The labour feature applied its plan three times, including the one that earned nothing: a
    // reached limit must not block the work itself.
    EXPECT_EQ(room.Labor->Applied, 3);

    // A new business day opens a new allowance. The thief earns 1, undoubled, and the second
    // record with source "thief-1" yields no commit, so the total is 50 + 1 = 51.
    room.Day = 2;
    EXPECT_EQ(PersonalHost::Delta(room.Work("guest", CareerActionKind::CatchThief, 1, "thief-1").Commits[0]).Facts[0].Amount, 1);
    EXPECT_TRUE(room.Work("guest", CareerActionKind::CatchThief, 1, "thief-1").Commits.empty());
    EXPECT_EQ(room.Personal->Experience("guest", "outfit-chef"), 51);
}

// Marking the first manual checkout and earning experience are separate effects. The mark must
// appear for both players, the experience for the one whose outfit has a career.
TEST_F(PersonalAuthorityTest, AManualCheckoutIsMarkedAtOnceAndEarnsOnlyInATrainableOutfit) {
    // The default outfit has no career: its checkout is marked as the first manual one and earns nothing.
    auto plain = PersonalHost::ChefProfile("other");
    plain.Wardrobe->Look->OutfitId = "player-beggar";
    ASSERT_TRUE(room.Upload(PersonalHost::ChefProfile("guest")).Accepted());
    ASSERT_TRUE(room.Upload(plain).Accepted());
    struct Case {
        const char* Player;
        const char* Outfit;
        std::int32_t Experience;
    };
    for (const Case& row : {Case{"guest", "outfit-chef", 1}, Case{"other", "player-beggar", 0}}) {
        SCOPED_TRACE(row.Player);
        const auto work = room.Work(row.Player, CareerActionKind::Checkout, 1);
        ASSERT_EQ(work.Commits.size(), 1u) << "the mark travels in the checkout's own commit";
        const auto delta = PersonalHost::Delta(work.Commits[0]);
        ASSERT_EQ(delta.Patches.size(), 1u);
        EXPECT_EQ(delta.Patches[0].HasManualCheckout, true);
        const auto profile = room.Personal->Profile(row.Player);
        EXPECT_TRUE(profile->HasManualCheckout);
        EXPECT_EQ(room.Personal->Experience(row.Player, row.Outfit), row.Experience);
        EXPECT_EQ(profile->Statistics.LaborExperience, row.Experience);
        // Without earned experience there is no fact, yet the patch is still sent, because it is
        // what carries the mark.
        EXPECT_EQ(delta.Facts.size(), row.Experience > 0 ? 1u : 0u);
    }
}

// Covers the three ways a held award leaves the ledger: credited on import, expired, or dropped
// because the ledger is full.
TEST_F(PersonalAuthorityTest, PendingAwardsAreCreditedOnAnyImportAndExpire) {
    // An absent player's car-order packing is held; a resend adds nothing.
    room.Offline.insert("guest");
    Labor::CareerLaborRecord record;
    record.ActorPlayerId = "guest";
    record.OutfitId = "outfit-chef";
    record.Kind = CareerActionKind::OrderPack;
    record.Units = 5;
    record.SourceId = "order-1";
    ASSERT_TRUE(room.Driver.Send("host", LaborCommand, 1, Shared::LaborJson(record)).Accepted());
    // The outcome is ignored on purpose; the single pending entry checked next shows that the same
    // order was not held twice.
    room.Driver.Send("host", LaborCommand, 1, Shared::LaborJson(record));
    ASSERT_EQ(room.Personal->Capture().Pending.size(), 1u);

    // A session-bound import is credited too.
    room.Offline.clear();
    const auto imported = room.Upload(PersonalHost::ChefProfile("guest"));
    ASSERT_TRUE(imported.Accepted());
    const auto delta = PersonalHost::Delta(imported.Commits[0]);
    ASSERT_EQ(delta.Facts.size(), 1u);
    // Five packed units earn 5, not 10: the chef's double rate applies to the specialty, not to
    // packing.
    EXPECT_EQ(delta.Facts[0].Amount, 5);
    EXPECT_EQ(room.Personal->Experience("guest", "outfit-chef"), 5);
    EXPECT_TRUE(room.Personal->Capture().Pending.empty());

    // Held awards expire after a few business days, so they stop pinning their player.
    room.Offline.insert("other");
    record.ActorPlayerId = "other";
    record.SourceId = "order-2";
    room.Driver.Send("host", LaborCommand, 1, Shared::LaborJson(record));
    ASSERT_EQ(room.Personal->Capture().Pending.size(), 1u);
    // The day becomes 1 + 3 + 1 = 5, beyond the waiting time of an award held on day 1.
    room.Day = 1 + Server::PersonalProgressAuthority::PendingAwardDays + 1;
    // Moving the day runs no code by itself, so guest's Scan supplies a plan in which the expiry
    // can happen. The award belongs to other, who has not imported, so it vanishes through expiry
    // and not by being credited.
    room.Work("guest", CareerActionKind::Scan, 1);
    EXPECT_TRUE(room.Personal->Capture().Pending.empty());

    // A full offline ledger drops its oldest award instead of failing the plan.
    for (int i = 0; i <= 256; ++i) {
        // Each source must differ, or the award would be taken as a repeat. The loop sends 257 of
        // them, order-100 to order-356, so one is dropped and the oldest left is order-101.
        record.SourceId = "order-" + std::to_string(100 + i);
        ASSERT_TRUE(room.Driver.Send("host", LaborCommand, 1, Shared::LaborJson(record)).Accepted());
    }
    const auto pending = room.Personal->Capture().Pending;
    ASSERT_EQ(pending.size(), 256u);
    EXPECT_EQ(pending.front().Labor.SourceId, "order-101");
    EXPECT_EQ(room.Personal->DroppedPendingAwards(), 1);
}

// Sequence, revision, expected gain, daily limit and coupon balance are checked in turn. The steps
// share one profile, which starts with 3 coupons, so each accepted training lowers what the later
// ones may do.
TEST_F(PersonalAuthorityTest, TrainingSpendsACouponOnceAndRefusesWithItsTexts) {
    ASSERT_TRUE(room.Upload(PersonalHost::ChefProfile("guest")).Accepted());
    const auto trained = Train("guest", "outfit-chef", 1, 0, 20, "train-1");
    ASSERT_TRUE(trained.Accepted()) << trained.Result.Reason;
    const auto delta = PersonalHost::Delta(trained.Commits[0]);
    EXPECT_EQ(delta.Facts[0].Kind, "career_training");
    EXPECT_EQ(delta.Facts[0].AfterExperience, 20);
    EXPECT_EQ(delta.Patches[0].Receipt->Sequence, 1u);
    const auto profile = *room.Personal->Profile("guest");
    EXPECT_EQ(profile.Coupons->Balance, 2);
    EXPECT_EQ(profile.BoostsToday, 1);
    EXPECT_EQ(profile.BoostDate, 20260101);

    // An identical request under a sequence already used leaves no second commit, so a client can
    // resend after a lost answer without paying twice.
    EXPECT_TRUE(Train("guest", "outfit-chef", 1, 0, 20, "train-1").Commits.empty());  // a resend
    // After one training the sequence and revision are both 1. The rows break one guard each:
    // sequence 1 reused for another outfit, sequence 3 skipping 2, revision 0 being stale, an
    // outfit that cannot be trained, and a gain of 19 instead of 20.
    const struct {
        const char* Outfit;
        std::uint64_t Sequence, Revision;
        std::int32_t Experience;
        const char* Text;
    } cases[] = {
        {"outfit-nurse", 1, 0, 20, "该操作已处理，请刷新个人进度"},
        {"outfit-chef", 3, 1, 20, "个人进度已更新，请重试"},
        {"outfit-chef", 2, 0, 20, "个人进度已更新，请重试"},
        {"outfit-nurse", 2, 1, 20, "该职业不可培养或已经满星"},
        {"outfit-chef", 2, 1, 19, "培养经验已更新，请重新查看"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Refusal(Train("guest", c.Outfit, c.Sequence, c.Revision, c.Experience, "train-x")), c.Text) << c.Text;
    }
    // Sequence 2 is still free, because the refused rows above did not use it up.
    ASSERT_TRUE(Train("guest", "outfit-chef", 2, 1, 20, "train-2").Accepted());
    // The third training on one date is refused, so two are allowed. The refusal leaves sequence 3
    // unused, and the same request is accepted a day later.
    EXPECT_EQ(Refusal(Train("guest", "outfit-chef", 3, 2, 20, "train-3")), "今日职业培养已达上限");
    // Adds one day in milliseconds. The training limit follows this UTC clock; the business day,
    // which limits labour, stays where it was.
    room.Utc += 86'400'000;
    ASSERT_TRUE(Train("guest", "outfit-chef", 3, 2, 20, "train-3").Accepted());
    // The three coupons are spent. This would be only the second training of the new date, so the
    // daily limit is not what refuses it.
    EXPECT_EQ(Refusal(Train("guest", "outfit-chef", 4, 3, 20, "train-4")), "广告券不足");
}

TEST_F(PersonalAuthorityTest, GiftsAndTheTrialHintAreGuardedOperations) {
    ASSERT_TRUE(room.Upload(PersonalHost::ChefProfile("guest")).Accepted());
    const Shared::GiftReward gift{HashOf("gift"), 4, 0, {"outfit-nurse"}};
    // The host decides what a gift contains; the request supplies just an id. An id that resolves
    // to nothing is refused as unverified.
    room.Personal->ResolveVerifiedGift = [&](const std::string&, const std::string& id) -> std::optional<Shared::GiftReward> {
        return id == gift.Id ? std::optional(gift) : std::nullopt;
    };
    Shared::PersonalProgressRequest request;
    request.RequestId = "gift-request";
    request.SessionId = "session-guest";
    request.OperationSequence = 1;
    // Captures the request by reference, so every edit made between calls is sent. It also carries
    // the trial hint, which is guarded by the same fields.
    const auto claim = [&](const std::uint16_t type) {
        return room.Driver.Send("guest", type, 4, RecordJson::Write(request));
    };
    EXPECT_EQ(Refusal(claim(PersonalProgressWire::ClaimGift)), "礼包凭据缺失");
    request.GiftId = HashOf("unknown");
    EXPECT_EQ(Refusal(claim(PersonalProgressWire::ClaimGift)), "礼包尚未核验，请在自己的店铺领取");
    request.GiftId = gift.Id;
    const auto claimed = claim(PersonalProgressWire::ClaimGift);
    ASSERT_TRUE(claimed.Accepted()) << claimed.Result.Reason;
    const auto patch = PersonalHost::Delta(claimed.Commits[0]).Patches[0];
    // A gift changes coupons, wardrobe and receipts together, and its patch holds the full
    // profile. The balance goes from 3 to 3 + 4 = 7.
    ASSERT_TRUE(patch.FullData.has_value());
    const auto after = Shared::PersonalProgressCodec::Decode(*patch.FullData);
    EXPECT_EQ(after.Coupons->Balance, 7);
    EXPECT_TRUE(after.Wardrobe->Owns("outfit-nurse"));
    EXPECT_EQ(after.OperationSequence, 1u);

    request.RequestId = "hint";
    request.OperationSequence = 2;
    request.ExpectedRevision = after.Revision;
    // The guards all match here, so the refusal comes from the missing manual checkout. Sequence 2
    // remains free for the attempt that follows it.
    EXPECT_EQ(Refusal(claim(PersonalProgressWire::MarkTrialHint)), "请先完成一次手动收款");
    room.Work("guest", CareerActionKind::Checkout, 1);
    // The checkout is a change to the profile, so the revision is read again; with the one from
    // before it, the request could be refused as outdated.
    request.ExpectedRevision = room.Personal->Profile("guest")->Revision;
    ASSERT_TRUE(claim(PersonalProgressWire::MarkTrialHint).Accepted());
    EXPECT_TRUE(room.Personal->Profile("guest")->TrialHintShown);
    // No profile of other was imported, so the guard answers with its own wait text instead of the
    // plan the callback would return.
    EXPECT_EQ(room.Personal->GuardOperation("other", 1, "r", 0, HashOf("f"), [] {
        return Authority::Commands::AuthorityCommandPlan::AcceptNoChange();
    }, false).Detail(), "请等待个人进度同步");
}

TEST_F(PersonalAuthorityTest, ASaveAndRestoreKeepEveryProfile) {
    ASSERT_TRUE(room.Upload(PersonalHost::ChefProfile("guest")).Accepted());
    ASSERT_TRUE(room.Upload(PersonalHost::ChefProfile("other")).Accepted());
    room.Work("guest", CareerActionKind::Restock, 3);
    const auto saved = room.Personal->CaptureSavePayload();
    const auto captured = room.Personal->Capture();

    PersonalHost restored;
    restored.Personal->Restore(Shared::ReadSaveJson(saved));
    // The saved text must reproduce the complete state, not just the profiles, so a field added to
    // the state has to be written and read as well.
    EXPECT_EQ(restored.Personal->Capture(), captured);
    EXPECT_FALSE(restored.Personal->IsImported("guest"));  // everyone imports again after a restore
    const auto snapshot = Shared::ReadStateJson(restored.Personal->CaptureSnapshotPayload());
    EXPECT_EQ(snapshot.Profiles, captured.Profiles);
    // The snapshot leaves the labour receipts out while keeping the profiles, so it is not a
    // replacement for the save.
    EXPECT_TRUE(snapshot.LaborReceipts.empty());

    auto foreign = captured;
    foreign.StoreKey = HashOf("elsewhere");
    EXPECT_THROW(restored.Personal->RestoreState(foreign), Foundation::InvalidDataError);
    // The key cannot be switched once state has been restored. The next test configures it on a
    // fresh host, before restoring.
    EXPECT_THROW(restored.Personal->ConfigureStoreKey(HashOf("elsewhere")), Foundation::InvalidOperationError);
}

// Checks the handover from the shared key: the same earlier state is given to two stores, each of
// which must end up with its own key and unchanged profiles.
TEST_F(PersonalAuthorityTest, AStoreSavedUnderTheEarlierSharedKeyIsTakenUnderItsOwnKeyOnce) {
    ASSERT_TRUE(room.Upload(PersonalHost::ChefProfile("guest")).Accepted());
    room.Work("guest", CareerActionKind::Restock, 3);
    auto earlier = room.Personal->Capture();
    earlier.StoreKey = PersonalProgressWire::EarlierSharedStoreKey();

    // Each store of the account restores the earlier section under its own key; a store of a third key is
    // still refused.
    for (const auto& saveId : {"shop-0123456789abcdef0123456789abcdef", "shop-fedcba9876543210fedcba9876543210"}) {
        PersonalHost store;
        const auto key = PersonalProgressWire::AccountStoreKey("account-a", saveId);
        store.Personal->ConfigureStoreKey(key);
        store.Personal->RestoreState(earlier);
        const auto restored = store.Personal->Capture();
        EXPECT_EQ(restored.StoreKey, key);
        EXPECT_EQ(restored.Profiles, earlier.Profiles);
        // Saved again, the section holds the store's own key: read back as it was.
        PersonalHost again;
        again.Personal->ConfigureStoreKey(key);
        again.Personal->Restore(Shared::ReadSaveJson(store.Personal->CaptureSavePayload()));
        EXPECT_EQ(again.Personal->Capture().StoreKey, key);
        // The exception covers the one shared key. A state under the key of another store, even of
        // the same account, is still refused.
        auto other = restored;
        other.StoreKey = PersonalProgressWire::AccountStoreKey("account-a", "store");
        EXPECT_THROW(again.Personal->RestoreState(other), Foundation::InvalidDataError);
    }
    EXPECT_NE(PersonalProgressWire::AccountStoreKey("account-a", "store"),
              PersonalProgressWire::AccountStoreKey("account-b", "store"));
    // Pins how the key is derived. Since a save under a different key is refused, a change in this
    // derivation would make existing saves unreadable for their stores.
    EXPECT_EQ(PersonalProgressWire::AccountStoreKey("account-a", "store"),
              PersonalProgressWire::StoreKey("zadezi", "account-a", "store"));
}

// Two values break today's rules at once: 900 experience against a maximum of 600, and a worn
// outfit that the catalog does not have. Both are fitted within a single import.
TEST_F(PersonalAuthorityTest, ProgressOutsideTodaysRulesIsFittedAfterARecoveryCopy) {
    auto profile = PersonalHost::ChefProfile("guest");
    profile.Careers = {{"outfit-chef", 900}};  // above today's maximum of 600
    profile.Wardrobe->Owned.push_back("outfit-retired");
    profile.Wardrobe->Look->OutfitId = "outfit-retired";
    const auto imported = room.Upload(profile);
    ASSERT_TRUE(imported.Accepted()) << imported.Result.Reason;
    const auto installed = *room.Personal->Profile("guest");
    EXPECT_EQ(installed.Experience("outfit-chef"), 600);
    EXPECT_EQ(installed.Wardrobe->Look->OutfitId, "player-beggar");
    EXPECT_TRUE(installed.Wardrobe->Owns("outfit-retired"));  // kept, dormant
    // The whole fitting counts as one change, so the revision rises by one, and the lineage still
    // recognises the uploaded profile as the ancestor.
    EXPECT_EQ(installed.Revision, profile.Revision + 1);
    EXPECT_TRUE(Shared::PersonalProgressLineage::DescendsFrom(installed, profile));
    const auto recoveries = room.Personal->Capture().Recoveries;
    ASSERT_EQ(recoveries.size(), 1u);
    // The recovery record holds the profile as uploaded, with 900 experience and the retired
    // outfit worn, so nothing is lost by the fitting.
    EXPECT_EQ(Shared::PersonalProgressCodec::Decode(recoveries[0].ProfileData), profile);
}

// The host's copy has a gift that the device's copy lacks. The device's new session wins, but the
// outfit and the receipt must survive the import.
TEST_F(PersonalAuthorityTest, ASessionImportOverADivergedHostCopyKeepsItAndWhatCouldBeLost) {
    auto first = PersonalHost::ChefProfile("guest");
    ASSERT_TRUE(room.Upload(first).Accepted());
    const Shared::GiftReward gift{HashOf("gift"), 1, 0, {"outfit-nurse"}};
    room.Personal->ResolveVerifiedGift = [&](const std::string&, const std::string&) { return std::optional(gift); };
    Shared::PersonalProgressRequest request;
    request.RequestId = "gift-request";
    request.SessionId = first.SessionId;
    request.OperationSequence = 1;
    request.GiftId = gift.Id;
    ASSERT_TRUE(room.Driver.Send("guest", PersonalProgressWire::ClaimGift, 4, RecordJson::Write(request)).Accepted());

    // The device never saved the gift and comes back with a new session from its older copy.
    room.Connection["guest"] += 1;
    // Starts from the profile as first uploaded, before the gift, and changes the session alone,
    // which makes it an older copy under a new session.
    auto device = first;
    device.SessionId = "session-guest-2";
    const auto imported = room.Upload(device);
    ASSERT_TRUE(imported.Accepted()) << imported.Result.Reason;
    const auto installed = *room.Personal->Profile("guest");
    EXPECT_TRUE(installed.Wardrobe->Owns("outfit-nurse"));
    EXPECT_EQ(installed.GiftReceipts, std::vector<std::string>{gift.Id});
    EXPECT_EQ(installed.SessionId, "session-guest-2");
    ASSERT_EQ(room.Personal->Capture().Recoveries.size(), 1u);
}

// Fills eight profiles close to their bounds and records the largest commit through imports,
// labour and the replacement of a player.
TEST_F(PersonalAuthorityTest, EightLargestProfilesPlayADayWithinTheCommitLimit) {
    std::size_t largest = 0;
    // Adds up the payloads of all events in a commit, not just the personal one, because the limit
    // applies to the commit as a whole.
    const auto measure = [&](const Authority::Testing::AuthorityCommandOutcome& outcome) {
        for (const auto& commit : outcome.Commits) {
            std::size_t bytes = 0;
            for (const auto& event : commit.Events) {
                bytes += event->Payload->size();
            }
            largest = std::max(largest, bytes);
        }
    };
    for (int p = 0; p < 8; ++p) {
        const auto player = "player-" + std::to_string(p);
        room.Driver.Ready(player);
        auto profile = PersonalHost::ChefProfile(player);
        profile.Notice = std::string(128, 'n');
        for (int a = 0; a < 64; ++a) {
            profile.Ancestors.push_back(HashOf(player + "a" + std::to_string(a)));
        }
        for (int g = 0; g < 256; ++g) {
            profile.GiftReceipts.push_back(HashOf(player + "g" + std::to_string(g)));
        }
        // Matches the last of the 64 receipts added below, whose sequences run from 1 to 64.
        profile.OperationSequence = 64;
        for (int r = 1; r <= 64; ++r) {
            profile.Receipts.push_back({static_cast<std::uint64_t>(r), HashOf(player + "r" + std::to_string(r)),
                                        HashOf(player + "f" + std::to_string(r))});
        }
        // Stops at 64 ledgers or once the profile's JSON reaches 60,000 characters, whichever
        // comes first, so the profile is large without outgrowing what an import accepts.
        for (int s = 0; s < 64 && Shared::ProfileJson(profile).size() < 60'000; ++s) {
            Shared::CareerStoreLedger ledger{HashOf(player + "s" + std::to_string(s)), 1, {}};
            ledger.Earned.push_back({"outfit-chef", 50});
            profile.Stores.push_back(std::move(ledger));
        }
        profile.Careers = {{"outfit-chef", 10}};
        for (int c = 0; c < 512; ++c) {  // every list at its bound
            profile.Coupons->RewardClaims.push_back(HashOf(player + "c" + std::to_string(c)).substr(0, 32) +
                                                    ":1767225600000");
        }
        const auto imported = room.Upload(profile);
        ASSERT_TRUE(imported.Accepted()) << imported.Result.Reason;
        measure(imported);
        // A shift of labour, car orders included, then the player leaves; the profile stays in the store.
        for (int round = 0; round < 20; ++round) {
            measure(room.Work(player, CareerActionKind::Restock, 1));
            // The source contains the player and the round, so no packing is taken for a repeat of
            // an earlier one.
            measure(room.Work(player, CareerActionKind::OrderPack, 1, "order-" + player + std::to_string(round)));
        }
        // Removes the player from the server and marks them offline for the authority as well, so
        // that this profile can later give up its place.
        room.Host.Commands().RemovePlayer(player);
        room.Offline.insert(player);
    }
    EXPECT_EQ(room.Personal->Capture().Profiles.size(), 8u);
    for (const auto& profile : room.Personal->Capture().Profiles) {
        // Makes sure the measurement is meaningful: the stored profiles are still large after
        // import and were not cut down on the way.
        EXPECT_GT(Shared::ProfileJson(profile).size(), 55'000u);
    }
    // A session-bound profile pinned by nobody makes room for a ninth player.
    room.Driver.Ready("ninth");
    const auto ninth = room.Upload(PersonalHost::ChefProfile("ninth"));
    ASSERT_TRUE(ninth.Accepted()) << ninth.Result.Reason;
    measure(ninth);
    // With eight places taken, the ninth import evicts the first player uploaded, and the removal
    // travels in the import's own commit.
    EXPECT_EQ(PersonalHost::Delta(ninth.Commits[0]).Removed, std::vector<std::string>{"player-0"});
    std::cout << "largest personal commit payload: " << largest << " bytes\n";
    EXPECT_LE(largest, 65'536u);
}

// Another feature's augmenter installed first (as the employees' is) runs first, once per plan, and its labour
// signals are credited by the personal augmenter that follows; with None the processor's chain is left alone.
TEST(PersonalAuthorityChainTest, AnEarlierAugmenterRunsFirstOnceAndItsLabourIsCredited) {
    int earlierRuns = 0;
    const auto installEarlier = [&earlierRuns](Authority::Entry::AuthorityServerEntry& server) {
        // Stands in for another feature. It returns an eventless plan as it came and otherwise
        // appends a Scan by guest, which the personal augmenter can credit only if it runs
        // afterwards.
        server.Commands().SetPlanAugmenter([&earlierRuns](const Authority::Commands::AuthorityCommandPlan& plan) {
            ++earlierRuns;
            if (plan.Events().empty()) {
                return plan;
            }
            Labor::CareerLaborRecord scan;
            scan.ActorPlayerId = "guest";
            scan.Kind = CareerActionKind::Scan;
            scan.Units = 1;
            auto events = plan.Events();
            events.push_back(PersonalProgressWire::Labor(scan));
            return Authority::Commands::AuthorityCommandPlan::Accept(plan.Commit(), std::move(events));
        });
    };
    std::unique_ptr<PersonalHost> room;
    ASSERT_NO_THROW(room = std::make_unique<PersonalHost>(installEarlier));
    room->Driver.Ready("guest");
    room->Driver.Ready("host");
    ASSERT_TRUE(room->Upload(PersonalHost::ChefProfile("guest")).Accepted());
    // The upload's plans went through the chain too, so the count is reset to measure the Restock
    // command alone.
    earlierRuns = 0;
    const auto before = room->Personal->Experience("guest", "outfit-chef");
    const auto work = room->Work("guest", CareerActionKind::Restock, 10);
    ASSERT_EQ(work.Commits.size(), 1u);
    EXPECT_EQ(earlierRuns, 1);
    // Restock 10 doubled by the chef's specialty, plus the earlier augmenter's Scan 1.
    EXPECT_EQ(room->Personal->Experience("guest", "outfit-chef") - before, 21);
    int deltas = 0;
    for (const auto& event : work.Commits[0].Events) {
        // Counts the personal deltas in the commit, skipping null entries. Both labour signals
        // must be merged into one delta.
        deltas += event && event->TypeId == PersonalProgressWire::Event ? 1 : 0;
    }
    EXPECT_EQ(deltas, 1);

    // A second authority on its own server, so the None mode can be checked without touching the
    // room's chain.
    Server::PersonalProgressAuthority detached(TestCatalog(), room->StoreKey, [] { return 1; }, [] { return 0; });
    Authority::Entry::AuthorityServerEntry server{std::nullopt, 4, 30.0, 2048, 4194304};
    installEarlier(server);
    detached.Register(server, Server::PersonalProgressAuthority::AugmenterInstall::None);
    earlierRuns = 0;
    Labor::CareerLaborRecord restock;
    restock.ActorPlayerId = "guest";
    restock.Kind = CareerActionKind::Restock;
    restock.Units = 1;
    // Calls the installed augmenter directly, without sending a command, so the result shows
    // exactly what the chain adds to a plan with one labour event.
    const auto plan = server.Commands().PlanAugmenter()(Authority::Commands::AuthorityCommandPlan::Accept(
        {}, {PersonalProgressWire::Labor(restock)}));
    EXPECT_EQ(earlierRuns, 1);
    EXPECT_EQ(plan.Events().size(), 2u);  // the earlier augmenter's only: no personal delta
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Testing
