// The slot library on one device: names, the three slots, metadata rules, select, rename, delete, resume, and a
// damaged metadata file that is kept, refused and can be set aside.

#include "app/slots/store_slot_library.hpp"

#include <fstream>

#include "core/foundation/error_message_for_tests.hpp"
#include "app/slots/store_slot_fixtures_for_tests.hpp"
#include "app/slots/store_slot_names.hpp"

namespace Quorvane::Pellowick::App::Slots {
namespace {

using Foundation::Testing::MessageOf;
using Testing::SlotFixture;

// A file that cannot be opened yields an empty vector, not an error, so a comparison of two
// results proves something only if one of them is known to hold bytes.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are on disk before the library reads them.
void WriteBytes(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(StoreSlotNamesTest, NormaliseCutsAndFallsBack) {
    struct Case {
        std::string Input;
        std::string Expected;
    };
    // In the first case the tab, \x01 and \x7f go first, and the spaces left at both ends are then
    // trimmed. In the last, 23 letters plus the accented e make 24 elements from 25 code points,
    // so only "zz" is cut.
    const std::vector<Case> normalised{
        {"  \t小\x01店\x7f  ", "小店"},
        {std::string(30, 'a'), std::string(24, 'a')},
        // A base letter with its combining mark counts as one text element.
        {std::string(23, 'b') + "e\xCC\x81" + "zz", std::string(23, 'b') + "e\xCC\x81"},
    };
    for (const auto& c : normalised) {
        EXPECT_EQ(StoreSlotNames::NormalizeName(c.Input), c.Expected) << c.Input;
    }
    // The second input loses \x01, \x02 and the newline as control characters; the two spaces that
    // remain trim to nothing, so it fails like the empty one.
    for (const std::string blank : {"", " \x01\x02 \n"}) {
        EXPECT_EQ(MessageOf([&] { (void)StoreSlotNames::NormalizeName(blank); }), "请输入Pellowick名称。");
    }
    EXPECT_EQ(StoreSlotNames::DisplayName(""), "玩家的Pellowick");
    EXPECT_EQ(StoreSlotNames::DisplayName("..."), "玩家的Pellowick");
    EXPECT_EQ(StoreSlotNames::DefaultName(""), "玩家的Pellowick");
    // The player's part is cut so that the whole default name keeps its ending within 24 text elements.
    EXPECT_EQ(StoreSlotNames::DefaultName(std::string(20, 'q')), std::string(14, 'q') + "的Pellowick");
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own library
// on the device "phone".
class StoreSlotLibraryTest : public SlotFixture {
protected:
    std::shared_ptr<StoreSlotLibrary> _phone = Device("phone", false);
};

TEST_F(StoreSlotLibraryTest, ThreeSlotsHoldThreeStoresWithTheirCards) {
    for (int slot = 0; slot < StoreSlotLibrary::Capacity; ++slot) {
        const auto selection = _phone->Select(slot, "店" + std::to_string(slot + 1));
        EXPECT_TRUE(selection.SaveId.starts_with("shop-")) << selection.SaveId;
        // The prefix "shop-" has 5 characters and the hexadecimal part 32, which makes 37.
        EXPECT_EQ(selection.SaveId.size(), 37u);
        EXPECT_FALSE(selection.RequiresCheckpoint);
        EXPECT_TRUE(std::filesystem::exists(File("phone", StoreSlotLibrary::MetadataId(slot) + ".save")));
    }
    // Only slot 1 gets progress, so slot 0 keeps day 0, and the day and money given here must come
    // back on the card of slot 1.
    Play(*_phone, 1, 4, 12'345);
    const auto cards = _phone->Cards();
    EXPECT_NE(cards[0].Local->SaveId, cards[1].Local->SaveId);
    EXPECT_EQ(cards[2].Title, "店3");
    EXPECT_EQ(cards[0].Status, "待同步");
    EXPECT_EQ(cards[0].Day, 0);
    EXPECT_EQ(cards[1].Day, 4);
    EXPECT_EQ(cards[1].Money, 12'345);
    EXPECT_EQ(cards[1].SavedAt, 4'000);
    EXPECT_FALSE(cards[1].Error);
    // At creation the same slot did not ask for a checkpoint; after play it does.
    EXPECT_TRUE(_phone->Select(1, "ignored").RequiresCheckpoint);
}

TEST_F(StoreSlotLibraryTest, GuardsRefuseWithTheirTexts) {
    // The cases rely on this state: slot 0 holds a store without progress, slots 1 and 2 are
    // empty. The foreign-owner case also passes a save id that is not the slot's, so its text
    // shows that the owner is checked before the id.
    _phone->Select(0, "店");
    struct Case {
        const char* Name;
        std::function<void()> Action;
        std::string Message;
    };
    const std::vector<Case> cases{
        {"slot below range", [&] { _phone->Select(-1, "店"); }, "Store slot must be 0 to 2."},
        {"slot above range", [&] { _phone->Rename(3, "店"); }, "Store slot must be 0 to 2."},
        {"rename empty slot", [&] { _phone->Rename(2, "店"); }, "此存档不能重命名。"},
        {"delete empty slot", [&] { _phone->Delete(2); }, "此存档不能删除。"},
        {"blank name", [&] { _phone->Select(1, " \x01 "); }, "请输入Pellowick名称。"},
        {"resume foreign owner", [&] { _phone->ResumeSavedStore(0, "account-b", "shop-x"); }, "原店铺归属不匹配。"},
        {"resume changed store",
         [&] { _phone->ResumeSavedStore(0, Testing::Account, "shop-00000000000000000000000000000000"); },
         "原店铺已变更，请重新选择店铺。"},
        {"resume without progress",
         [&] { _phone->ResumeSavedStore(0, Testing::Account, _phone->Capture(0)->SaveId); },
         "原店铺缺少可恢复的本机进度。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf(c.Action), c.Message) << c.Name;
    }
    _phone->SetLegacyMigrationFailed(true);
    EXPECT_EQ(MessageOf([&] { _phone->Select(0, "店"); }), "旧存档尚未迁移成功，请重试迁移。");
    _phone->MigrateLegacy();
    // Gives slot 0 the progress it lacked in the last case above, so the same call with the same
    // owner and id now succeeds.
    Play(*_phone, 0, 2, 50);
    EXPECT_EQ(_phone->ResumeSavedStore(0, Testing::Account, _phone->Capture(0)->SaveId).Title, "店");
}

TEST_F(StoreSlotLibraryTest, RenameMovesForwardAndAdoptsInGameNames) {
    _phone->Select(0, "旧名");
    _now -= 10'000;  // the clock lags behind the stored time
    _phone->Rename(0, "  新名 ");
    auto record = *_phone->Capture(0);
    EXPECT_EQ(record.Title, "新名");
    // The change time must not run backwards. The clock went back by 10,000, so the expected time
    // is one past the reading at which the store was made: _now + 10,000 + 1.
    EXPECT_EQ(record.ChangedAt, _now + 10'001);

    // Renamed inside the game later than on the store page.
    _phone->Repository()->Save(record.SaveId,
                               Testing::StoreDocument(record.SaveId, 3, 0, "游戏里的名", record.ChangedAt + 5));
    // The store page made no second rename. The title comes from the checkpoint because its name
    // is 5 newer than the record's, and the captured record takes over that later time too.
    EXPECT_EQ(_phone->Cards()[0].Title, "游戏里的名");
    EXPECT_EQ(_phone->Capture(0)->ChangedAt, record.ChangedAt + 5);
}

TEST_F(StoreSlotLibraryTest, DeleteLeavesATombstoneAndANewStoreInheritsItsHashes) {
    _phone->Select(0, "店");
    Play(*_phone, 0, 2, 10);
    // Taken before the deletion, because the save id is needed afterwards to look for the
    // checkpoint files.
    const auto old = *_phone->Capture(0);
    int changed = 0;
    auto subscription = _phone->Changed().Subscribe([&] { ++changed; });
    _phone->Delete(0);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(std::filesystem::exists(File("phone", old.SaveId + ".save")));
    EXPECT_FALSE(std::filesystem::exists(File("phone", old.SaveId + ".bak")));
    const auto cards = _phone->Cards();
    // The card counts as empty, yet its local record remains with the deleted mark, so the
    // deletion can still be carried to the cloud.
    EXPECT_TRUE(cards[0].Empty);
    EXPECT_EQ(cards[0].Status, "删除待同步");
    EXPECT_TRUE(cards[0].Local->Deleted);
    // A slot that holds only a tombstone is refused like one that never had a store.
    EXPECT_EQ(MessageOf([&] { _phone->Delete(0); }), "此存档不能删除。");

    const auto fresh = _phone->Select(0, "又一家");
    EXPECT_NE(fresh.SaveId, old.SaveId);
    EXPECT_FALSE(fresh.RequiresCheckpoint);
}

TEST_F(StoreSlotLibraryTest, LostCheckpointOfAStoreWithProgressIsReported) {
    _phone->Select(0, "店");
    Play(*_phone, 0, 2, 10);
    const auto saveId = _phone->Capture(0)->SaveId;  // records that the store has progress
    // Both files must go, or the backup could stand in for the missing checkpoint.
    for (const char* suffix : {".save", ".bak"}) {
        std::filesystem::remove(File("phone", saveId + suffix));
    }
    EXPECT_EQ(MessageOf([&] { (void)_phone->Capture(0); }), "经营存档缺失，请刷新尝试从云端恢复。");
    // Capture throws for this slot, while Cards turns the failure into a card, so one bad slot
    // does not hide the others.
    EXPECT_EQ(_phone->Cards()[0].Title, "存档暂不可用");
    // A file that is present but unreadable must give a different text from a missing one, since
    // here there are original bytes to keep.
    WriteBytes(File("phone", saveId + ".save"), "damaged");
    EXPECT_EQ(MessageOf([&] { (void)_phone->Capture(0); }), "经营存档损坏，已保留原文件。");
}

TEST_F(StoreSlotLibraryTest, DamagedMetadataIsKeptRefusedAndCanBeSetAside) {
    _phone->Select(1, "店");
    // File names count from 1, so slot 1 is "slot-2". The backup is damaged as well, so that no
    // readable copy remains.
    for (const char* suffix : {".save", ".bak"}) {
        WriteBytes(File("phone", std::string("slot-2") + suffix), "not a save");
    }
    const auto before = ReadBytes(File("phone", "slot-2.save"));
    const auto card = _phone->Cards()[1];
    EXPECT_EQ(card.Title, "存档暂不可用");
    EXPECT_EQ(card.Error, "存档校验失败，原文件已保留");
    EXPECT_EQ(card.Status, "读取失败");
    // Each of these would write new metadata over the damaged file if it went through; the byte
    // comparison after the loop shows that the refusals left it alone.
    for (const auto& action : std::vector<std::function<void()>>{[&] { _phone->Select(1, "新店"); },
                                                                 [&] { _phone->Rename(1, "新店"); },
                                                                 [&] { _phone->Delete(1); }}) {
        EXPECT_EQ(MessageOf(action), "存档列表损坏，已保留原文件。");
    }
    EXPECT_EQ(ReadBytes(File("phone", "slot-2.save")), before);
    // Slot 0 is merely empty, not damaged, so there is nothing to set aside.
    EXPECT_EQ(MessageOf([&] { _phone->QuarantineMetadata(0); }), "Only a damaged store list entry can be set aside.");

    _phone->QuarantineMetadata(1);
    // The suffix is the fixture's clock reading, which does not move in this test, so the new file
    // names are predictable.
    const auto stamp = std::to_string(_now);
    EXPECT_EQ(ReadBytes(File("phone", "slot-2.save.corrupt-" + stamp)), before);
    EXPECT_TRUE(std::filesystem::exists(File("phone", "slot-2.bak.corrupt-" + stamp)));
    EXPECT_TRUE(_phone->Cards()[1].Empty);
    EXPECT_EQ(_phone->Select(1, "新店").Title, "新店");
    EXPECT_FALSE(_phone->Capture(1)->Deleted);
}

TEST_F(StoreSlotLibraryTest, ClearLocalCopiesRemovesFilesWithoutFollowingLinks) {
    _phone->Select(0, "店");
    Play(*_phone, 0, 2, 10);
    const auto saveId = _phone->Capture(0)->SaveId;
    const auto outside = _root.Path() / "outside.save";
    WriteBytes(outside, "keep me");
    // A link under a staging name of the library, pointing at a file outside the account
    // directory.
    std::filesystem::create_symlink(outside, File("phone", "slot-3.tmp"));
    _phone->ClearLocalCopies();
    for (const auto& name : {saveId + ".save", saveId + ".bak", std::string("slot-1.save"), std::string("slot-3.tmp")}) {
        // symlink_status looks at the link itself. A plain exists would follow it to the outside
        // file and could not tell whether the link was removed.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(File("phone", name)))) << name;
    }
    // "keep me" is 7 bytes; any other size would mean that the clean-up reached through the link.
    EXPECT_EQ(ReadBytes(outside).size(), 7u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Slots
