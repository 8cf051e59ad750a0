// Cloud synchronisation of the slots between two devices of one account over the folder cloud: each way the
// copies can differ, lost confirmations, lost device files, failures and the fixed content hash.

#include "app/slots/store_slot_library.hpp"

#include <chrono>
#include <fstream>
#include <thread>

#include "core/foundation/error_message_for_tests.hpp"
#include "app/slots/store_cloud_seal.hpp"
#include "app/slots/store_slot_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::App::Slots {
namespace {

using Foundation::Testing::MessageOf;
using Testing::Await;

// Both devices share the fixture's cloud, and a pass on one sees what the other uploaded only when
// it runs itself.
class StoreSlotSyncTest : public Testing::SlotFixture {
protected:
    std::string Status(StoreSlotLibrary& library, int slot) { return library.Cards()[slot].Status; }
    // An active slot of -1 matches no slot, so a pass may replace the device copy in whichever
    // slot needs it.
    void Pass(StoreSlotLibrary& library, int activeSlot = -1) { Await(library.SynchronizeAsync(activeSlot, false)); }
    // The slots' archives, without the account's cloud seal beside them.
    std::size_t Archives() {
        std::size_t slots = 0;
        for (const auto& archive : Await(_cloud->ListAsync())) slots += archive.Name != StoreCloudSeal::ArchiveName;
        return slots;
    }

    std::shared_ptr<StoreSlotLibrary> _phone = Device("phone");
    std::shared_ptr<StoreSlotLibrary> _tablet = Device("tablet");
};

// One continuous story: each step starts from the copies and baselines the previous one left, so
// the steps cannot be reordered.
TEST_F(StoreSlotSyncTest, EachWayTheCopiesDifferResolvesAsDecided) {
    // Empty on both sides.
    Pass(*_phone);
    // Both hashes are empty and therefore equal, and the completed pass is what allows creating a
    // store offline.
    EXPECT_EQ(Status(*_phone, 0), "已同步");
    EXPECT_TRUE(_phone->CanCreateOffline(0));

    // Device only: uploaded.
    _phone->Select(0, "店");
    Play(*_phone, 0, 3, 900);
    Pass(*_phone);
    EXPECT_EQ(Status(*_phone, 0), "已同步");
    EXPECT_EQ(Archives(), 1u);

    // Cloud only: downloaded with its checkpoint, then unchanged on the next pass.
    Pass(*_tablet);
    // The tablet has neither a record nor a baseline, so both are empty and the cloud copy is
    // taken as the only change.
    auto card = _tablet->Cards()[0];
    EXPECT_EQ(card.Status, "已同步");
    EXPECT_EQ(card.Title, "店");
    EXPECT_EQ(card.Day, 3);
    EXPECT_EQ(card.Money, 900);
    // The hash must not depend on the device, or two devices holding the same store could never
    // agree.
    EXPECT_EQ(_tablet->Hash(card.Local), _phone->Hash(_phone->Capture(0)));
    Pass(*_tablet);
    EXPECT_EQ(Status(*_tablet, 0), "已同步");

    // The tablet plays on: the phone downloads, except while the phone plays that store itself.
    Play(*_tablet, 0, 4, 1'000);
    Pass(*_tablet);
    // The phone still has the agreed day 3 and the cloud has day 4, which would be a plain
    // download; naming slot 0 as active turns it into a conflict.
    Pass(*_phone, 0);
    EXPECT_EQ(Status(*_phone, 0), "进度冲突 · 请选择");
    EXPECT_EQ(MessageOf([&] { _phone->Select(0, "店"); }), "请先选择要保留的存档进度。");

    // Both changed: a conflict that a dialog opened before a further change cannot settle.
    Play(*_phone, 0, 9, 5);
    // The baseline is day 3, the phone is at day 9 and the cloud at day 4, so neither side may win
    // by itself.
    Pass(*_phone);
    const auto shown = _phone->Cards()[0];
    EXPECT_TRUE(shown.Conflict);
    EXPECT_EQ(shown.Remote->Checkpoint.has_value(), true);
    // The dialog showed day 9. Playing to day 10 changes the local hash, so the choice is refused
    // and the conflict stays.
    Play(*_phone, 0, 10, 6);
    EXPECT_EQ(MessageOf([&] { Await(_phone->ResolveAsync(0, true, shown.Local, shown.Remote)); }),
              "进度已变化，请刷新后重新选择。");
    EXPECT_TRUE(_phone->Cards()[0].Conflict);

    // Keeping the device copy uploads it; the tablet then downloads it.
    const auto fresh = _phone->Cards()[0];
    Await(_phone->ResolveAsync(0, true, fresh.Local, fresh.Remote));
    EXPECT_EQ(Status(*_phone, 0), "已同步");
    // The tablet is unchanged since its day 4 upload, so the phone's day 10 arrives as a download
    // without a conflict.
    Pass(*_tablet);
    EXPECT_EQ(_tablet->Cards()[0].Day, 10);
}

TEST_F(StoreSlotSyncTest, DuringGameplayThePassWorksOffTheFrameAndEndsAsInline) {
    _phone->Select(0, "店");
    Play(*_phone, 0, 3, 900);
    Pass(*_phone);
    Play(*_phone, 0, 4, 950);  // changed since: this pass uploads

    Foundation::Threading::Dispatcher main;
    // The scope makes this the thread's current dispatcher. Without one the worker would run its
    // steps at once and the test would not leave the thread.
    Foundation::Threading::Dispatcher::Scope current(main);
    auto pass = _phone->SynchronizeAsync(1, true);
    // Awaited results come back through the dispatcher, so it has to be pumped here. The limit of
    // 2000 turns keeps a pass that never completes from looping forever.
    for (int turn = 0; turn < 2000 && !pass.IsCompleted(); ++turn) {
        main.RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Await(std::move(pass));
    EXPECT_EQ(Status(*_phone, 0), "已同步");
    auto download = _tablet->SynchronizeAsync(-1, true);  // cloud only on the tablet: decoded off the frame
    // Still pending straight after the start: a step has gone to the worker, and its result needs
    // the dispatcher to run.
    EXPECT_FALSE(download.IsCompleted());
    for (int turn = 0; turn < 2000 && !download.IsCompleted(); ++turn) {
        main.RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Await(std::move(download));
    EXPECT_EQ(_tablet->Cards()[0].Day, 4);
    EXPECT_EQ(_tablet->Hash(_tablet->Capture(0)), _phone->Hash(_phone->Capture(0)));
}

TEST_F(StoreSlotSyncTest, KeepingTheCloudCopyReplacesTheDeviceCopy) {
    _phone->Select(0, "店");
    Pass(*_phone);
    Pass(*_tablet);
    Play(*_tablet, 0, 5, 50);
    // The cloud moves to day 5 while the phone goes to day 2 from the older agreed copy, which
    // gives the conflict needed below.
    Pass(*_tablet);
    Play(*_phone, 0, 2, 20);
    Pass(*_phone);
    const auto shown = _phone->Cards()[0];
    ASSERT_TRUE(shown.Conflict);
    // The records come from the card just read, so the hashes still match and day 5 replaces day
    // 2.
    Await(_phone->ResolveAsync(0, false, shown.Local, shown.Remote));
    const auto card = _phone->Cards()[0];
    EXPECT_FALSE(card.Conflict);
    EXPECT_EQ(card.Day, 5);
    EXPECT_EQ(card.Status, "已同步");
}

TEST_F(StoreSlotSyncTest, AnUploadWhoseConfirmationWasLostIsRecognisedNotConflicted) {
    _phone->Select(0, "店");
    Play(*_phone, 0, 3, 30);
    // The account's seal is in the cloud already: the upload whose confirmation is lost is the slot's.
    ASSERT_NE(Await(StoreCloudSeal::LoadAsync(*_cloud, true)), nullptr);
    _cloud->Faults().LoseUploadConfirmation = true;
    Pass(*_phone);
    // The archive did arrive, yet the pass failed for this slot, so the slot does not count as
    // known and offline creation stays closed.
    EXPECT_EQ(Status(*_phone, 0), "同步失败 · 点击重试");
    EXPECT_EQ(Archives(), 1u);
    EXPECT_FALSE(_phone->CanCreateOffline(0));

    // A restarted device reads the upload in flight from the metadata.
    _phone = Device("phone");
    // The new library has only the files. The pending hash in them equals the cloud hash and
    // becomes the baseline, and the device copy has that hash too.
    Pass(*_phone);
    const auto card = _phone->Cards()[0];
    EXPECT_EQ(card.Status, "已同步");
    EXPECT_FALSE(card.Conflict);
    EXPECT_EQ(card.Day, 3);
    Pass(*_tablet);
    EXPECT_EQ(_tablet->Cards()[0].Day, 3);
}

TEST_F(StoreSlotSyncTest, FailuresBecomeTheSlotsStatusAndLeaveFilesAlone) {
    _phone->Select(0, "店");
    // A single failure hits the first cloud call of the pass, the listing for slot 0; slot 1 then
    // lists without trouble.
    _cloud->Faults().CodedFailures = 1;
    _cloud->Faults().FailureCode = 503;
    Pass(*_phone);
    EXPECT_EQ(Status(*_phone, 0), "同步失败（503）");
    EXPECT_EQ(Status(*_phone, 1), "已同步");  // the pass went on with the next slot

    // This pass succeeds and puts one archive in place before duplicates are provoked.
    Pass(*_phone);
    _cloud->FolderFaults().DuplicateOnUpload = true;
    Play(*_phone, 0, 2, 1);
    Pass(*_phone);
    _cloud->FolderFaults().DuplicateOnUpload = false;
    // Two archives of one name keep failing on repeated passes: the library neither picks one nor
    // deletes one, and the device stays at day 2.
    for (int pass = 0; pass < 2; ++pass) {
        Pass(*_phone);
        EXPECT_EQ(Status(*_phone, 0), "同步失败 · 点击重试");
    }
    EXPECT_EQ(Archives(), 2u);
    EXPECT_EQ(_phone->Cards()[0].Day, 2);
}

TEST_F(StoreSlotSyncTest, ALostDeviceCheckpointIsRestoredOnlyFromTheAgreedCopy) {
    _phone->Select(0, "店");
    Play(*_phone, 0, 6, 60);
    Pass(*_phone);
    const auto saveId = _phone->Capture(0)->SaveId;
    // The backup has to go as well, since a restore requires that no stored data is left.
    for (const char* suffix : {".save", ".bak"}) {
        std::filesystem::remove(File("phone", saveId + suffix));
    }
    // The slot is active, so the restore is refused, and capturing reports the loss instead of
    // returning a store without its checkpoint.
    Pass(*_phone, 0);  // not while the store is being played
    EXPECT_EQ(MessageOf([&] { (void)_phone->Capture(0); }), "经营存档缺失，请刷新尝试从云端恢复。");
    // With no active slot, and the cloud hash, title and timestamps all as agreed, the same files
    // are now restored.
    Pass(*_phone);
    EXPECT_EQ(Status(*_phone, 0), "已从云端恢复");
    EXPECT_EQ(_phone->Cards()[0].Day, 6);
}

TEST_F(StoreSlotSyncTest, ADamagedMetadataFileSetAsideGetsTheCloudCopyBack) {
    _phone->Select(2, "云上的店");
    Play(*_phone, 2, 7, 70);
    Pass(*_phone);
    // File names count from one, so slot 2 has its metadata in slot-3. Both copies are damaged,
    // leaving no backup to read.
    for (const char* suffix : {".save", ".bak"}) {
        std::ofstream(File("phone", std::string("slot-3") + suffix), std::ios::binary) << "garbage";
    }
    Pass(*_phone);
    EXPECT_EQ(_phone->Cards()[2].Title, "存档暂不可用");
    // With the damaged metadata set aside the slot has neither record nor baseline, so the next
    // pass downloads the cloud copy as on a new device.
    _phone->QuarantineMetadata(2);
    Pass(*_phone);
    const auto card = _phone->Cards()[2];
    EXPECT_EQ(card.Status, "已同步");
    EXPECT_EQ(card.Title, "云上的店");
    EXPECT_EQ(card.Day, 7);
    // The slot holds a store again, so selecting it keeps that store's title and ignores the one
    // passed in.
    EXPECT_EQ(_phone->Select(2, "ignored").Title, "云上的店");
}

TEST_F(StoreSlotSyncTest, AnIncompatibleCloudStoreCanBeDeletedAndTheTombstoneReplacesIt) {
    // A newer game version's upload: a store section this game cannot read.
    const Persistence::Serialization::PersistenceJsonCodec codec;
    StoreSlotRecord record;
    record.Owner = Testing::Account;
    record.SaveId = "shop-0123456789abcdef0123456789abcdef";
    record.Title = "新版本的店";
    auto future = Testing::StoreDocument(record.SaveId, 2, 0);
    // One above the newest version, which makes just this section unreadable while the record
    // around it still decodes.
    future.Sections[1].SchemaVersion = static_cast<std::uint16_t>(Testing::NewestVersion(103) + 1);
    record.Checkpoint = codec.Encode(future);
    Persistence::Documents::SaveDocument copy;
    // These fields have to satisfy the checks in Decode, or the copy would be refused as invalid
    // before its version is looked at.
    copy.Kind = Persistence::Documents::SaveKind::PlayerProfile;
    copy.SaveId = StoreSlotLibrary::CloudName(0);
    copy.OwnerPlayerId = Testing::Account;
    copy.Revision = 1;
    copy.Sections.push_back({StoreSlotLibrary::MetadataSection, 1, codec.SerializeSection(record)});
    // No account seal has been created in this cloud, so the phone opens the copy with its device
    // codec.
    Await(_cloud->UploadAsync(StoreSlotLibrary::CloudName(0), record.Title, codec.Encode(copy), std::nullopt));

    Pass(*_phone);
    auto card = _phone->Cards()[0];
    EXPECT_EQ(card.Status, "版本不兼容");
    EXPECT_EQ(card.Error, "此Pellowick存档版本与当前游戏不兼容，原进度已保留。");
    // The title comes from the cloud record, which the pass stored before the version check threw.
    EXPECT_EQ(card.Title, "新版本的店");
    EXPECT_TRUE(card.CanDeleteIncompatible);
    EXPECT_NE(MessageOf([&] { _phone->Select(0, "店"); }), "");

    _phone->Delete(0);
    EXPECT_EQ(Status(*_phone, 0), "删除待同步");
    // The device's record is now a deletion, so the cloud copy counts as being replaced and its
    // version no longer stops the upload.
    Pass(*_phone);
    card = _phone->Cards()[0];
    EXPECT_EQ(card.Status, "已同步");
    EXPECT_TRUE(card.Empty);
    // The deletion was uploaded over the old archive instead of beside it.
    EXPECT_EQ(Archives(), 1u);
    // This pass downloads the deletion record itself, so the card's remote side now shows it.
    Pass(*_phone);
    card = _phone->Cards()[0];
    EXPECT_EQ(card.Status, "已同步");
    ASSERT_TRUE(card.Remote);
    EXPECT_TRUE(card.Remote->Deleted);
    // The tablet takes over the deletion without a checkpoint, and the slot can be used for a new
    // store.
    Pass(*_tablet);
    EXPECT_TRUE(_tablet->Cards()[0].Empty);
    EXPECT_EQ(_tablet->Select(0, "新店").Title, "新店");
}

TEST_F(StoreSlotSyncTest, ABaselineOfAnOlderHashFormIsUnknownAndRewrittenOnAgreement) {
    _phone->Select(0, "店");
    Play(*_phone, 0, 2, 20);
    Pass(*_phone);
    // The metadata as an older build left it: a bare SHA-256 as the baseline.
    const auto& codec = _phone->Repository()->Codec();
    auto stored = *_phone->Repository()->Load("slot-1").Document;
    StoreSlotMetadata metadata;
    std::string error;
    ASSERT_TRUE(codec.TryDeserializeSection(stored.Sections[0].Payload, metadata, error)) << error;
    // 64 characters without the prefix are not a current hash, so the baseline reads as empty
    // although both copies are equal.
    metadata.CloudHash = std::string(64, 'c');
    stored.Sections[0].Payload = codec.SerializeSection(metadata);
    _phone->Repository()->Save("slot-1", stored);

    Pass(*_phone);
    EXPECT_EQ(Status(*_phone, 0), "已同步");
    ASSERT_TRUE(codec.TryDeserializeSection(_phone->Repository()->Load("slot-1").Document->Sections[0].Payload,
                                            metadata, error));
    // The pass found equal copies and wrote the current form, so a later change on one side is
    // again recognised as one-sided.
    EXPECT_EQ(metadata.CloudHash, _phone->Hash(_phone->Capture(0)));
}

// If member names, their order, the encoding or the tag changed, this value would change too.
// Baselines already stored would then match neither side, and ordinary one-sided changes would
// show up as conflicts.
TEST_F(StoreSlotSyncTest, TheContentHashOfAFixedSlotIsStable) {
    StoreSlotRecord record;
    record.Slot = 1;
    record.Owner = Testing::Account;
    record.SaveId = "shop-0123456789abcdef0123456789abcdef";
    record.Title = "金色Pellowick";
    record.ChangedAt = 1'700'000'000'123;
    record.CreatedAtUnixMilliseconds = 1'700'000'000'000;
    // Two bytes are enough here, because hashing takes the checkpoint as bytes and does not open
    // it.
    record.Checkpoint = std::vector<std::uint8_t>{'{', '}'};
    EXPECT_EQ(_phone->Hash(record), "slot1-8d7af06089cf94d41bb315da8a02bbb2b22a8029587e048a82f1d87f6dc04c2a");
    EXPECT_EQ(_phone->Hash(std::nullopt), "");
    EXPECT_TRUE(StoreSlotLibrary::IsCurrentHash(_phone->Hash(record)));
    EXPECT_FALSE(StoreSlotLibrary::IsCurrentHash(std::string(64, 'a')));
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Slots
