// A store copy from the cloud is checked as the host's restore would read it: a real host's checkpoint passes, a
// cut, foreign-version or hostile one is refused with an error (never a crash); between two device profiles of
// one account over a folder cloud, what a room played in a slot is what the library lists and uploads, a good copy
// is downloaded and resumed by the other profile's room, and a refused one leaves the device's copy in place. A
// store an earlier room kept in a folder of its own moves into its slot's file once.

#include "session/store_room/store_room_import.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/slots/store_slot_fixtures_for_tests.hpp"
#include "app/slots/store_slot_library.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_repository.hpp"
#include "core/foundation/errors.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_saves.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using App::Slots::StoreSlotLibrary;
using Persistence::Documents::SaveDocument;
using Persistence::Documents::SaveSection;
using S = StoreDay::StoreCheckpointSections;

void Check(const SaveDocument& document) {
    ValidateImportedStore(Testing::Packaged(), document,
                          Persistence::Serialization::PlainSavePayloadProtection::Instance());
}

SaveSection* SectionOf(SaveDocument& document, std::uint16_t typeId) {
    for (auto& section : document.Sections) {
        if (section.TypeId == typeId) return &section;
    }
    return nullptr;
}

// The section of `typeId` holds `payload` (added at `version` when the store had none).
void Put(SaveDocument& document, std::uint16_t typeId, std::uint16_t version, const std::string& payload) {
    if (auto* section = SectionOf(document, typeId)) {
        section->Payload = payload;
    } else {
        document.Sections.push_back({typeId, version, payload});
    }
}

class StoreRoomImportTest : public App::Slots::Testing::SlotFixture {
protected:
    // One host's checkpoint for the whole suite: a fresh store saved once, as the host writes it.
    static void SetUpTestSuite() {
        Persistence::Testing::ScratchDirectory directory;
        Testing::Room room(directory.Path());
        ASSERT_TRUE(room.SaveCheckpoint());
        const auto loaded = room.Host->Repository()->Load(room.Host->Settings().SlotId);
        ASSERT_TRUE(loaded.Success && loaded.Document);
        _saved = *loaded.Document;
    }
    static void TearDownTestSuite() { _saved.reset(); }

    // The host's checkpoint as the store of `saveId` in the test account's library.
    static SaveDocument Saved(const std::string& saveId = "store") {
        auto document = *_saved;
        document.SaveId = saveId;
        document.OwnerPlayerId = App::Slots::Testing::Account;
        return document;
    }

    // A host of the library's store `saveId` in `device`'s folder, as the game's room makes it.
    StoreRoomSettings SlotHost(const std::string& device, const std::string& saveId) const {
        StoreRoomSettings settings;
        settings.BossCalls = false;
        settings.RestoreCheckpoint = true;
        settings.SaveProtection = Persistence::Serialization::PlainSavePayloadProtection::Instance();
        UseAccountStore(settings, _root.Path() / device, saveId, App::Slots::Testing::Account);
        return settings;
    }
    // `document` where a room of an earlier version kept the store `saveId`: its own folder, slot "store-1", "host".
    void SaveEarlier(const std::string& device, const std::string& saveId, SaveDocument document) const {
        document.SaveId = StoreRoomEarlierSlotId;
        const auto codec = std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(
            64, Persistence::Serialization::PlainSavePayloadProtection::Instance());
        Persistence::Storage::SaveRepository(
            std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(_root.Path() / device / saveId), codec)
            .Save(StoreRoomEarlierSlotId, document);
    }
    static SaveDocument Earlier() {
        auto document = *_saved;
        document.OwnerPlayerId = StoreRoomEarlierOwner;
        return document;
    }

    static inline std::optional<SaveDocument> _saved;
};

TEST_F(StoreRoomImportTest, AHostsCheckpointPassesAndEachDamagedOrHostileCopyIsRefused) {
    ASSERT_TRUE(_saved);
    EXPECT_NO_THROW(Check(Saved()));

    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const struct {
        const char* Name;
        std::function<void(SaveDocument&)> Edit;
        const char* Says;  // a part of the refusal's message
    } rows[] = {
        {"a section cut short",
         [](SaveDocument& d) {
             auto& payload = SectionOf(d, S::Inventory)->Payload;
             payload.resize(payload.size() / 2);
         },
         "Invalid checkpoint section 101"},
        {"a required section missing",
         [](SaveDocument& d) {
             std::erase_if(d.Sections, [](const SaveSection& s) { return s.TypeId == S::Customers; });
         },
         "missing or unsupported sections"},
        {"a section twice", [](SaveDocument& d) { d.Sections.push_back(*SectionOf(d, S::Orders)); }, "Duplicate"},
        {"a newer economy version", [](SaveDocument& d) { SectionOf(d, S::Economy)->SchemaVersion = 999; },
         StoreDay::StoreCheckpointCompatibilityError::UserMessage.data()},
        {"a section type no store holds",
         [](SaveDocument& d) {
             d.Sections.push_back({4242, 1, "{}"});
         },
         StoreDay::StoreCheckpointCompatibilityError::UserMessage.data()},
        {"nesting past the codec's depth",
         [](SaveDocument& d) { SectionOf(d, S::Economy)->Payload = std::string(200, '[') + std::string(200, ']'); },
         "nesting deeper than 64 levels"},
        {"the economy as a number", [](SaveDocument& d) { SectionOf(d, S::Economy)->Payload = "7"; },
         "Invalid checkpoint section 100"},
        {"a flyer day ahead of the store's", [](SaveDocument& d) { Put(d, S::Flyers, 1, R"({"Day":99,"Used":0})"); },
         "Invalid saved flyer day."},
        {"a construction without the packaged shelves",
         [](SaveDocument& d) {
             SectionOf(d, S::Construction)->Payload = R"({"Expansion":null,"Revision":1,"Instances":[]})";
         },
         "Saved fixtures are missing from construction."},
        {"another kind of document", [](SaveDocument& d) { d.Kind = Persistence::Documents::SaveKind::PlayerProfile; },
         "does not belong to this store"},
    };
    for (const auto& row : rows) {
        auto document = Saved();
        row.Edit(document);
        try {
            Check(document);
            ADD_FAILURE() << row.Name << ": accepted";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(row.Says), std::string::npos) << row.Name << ": " << error.what();
        }
    }
    try {
        auto document = Saved();
        SectionOf(document, S::Economy)->SchemaVersion = 999;
        Check(document);
        ADD_FAILURE();
    } catch (const StoreDay::StoreCheckpointCompatibilityError& error) {
        EXPECT_EQ(error.SectionTypeId(), S::Economy) << "a foreign version reads as the incompatible store";
    }
}

TEST_F(StoreRoomImportTest, AStoreSavedOnOneDeviceIsDownloadedOnAnotherOnlyWhenItRestores) {
    ASSERT_TRUE(_saved);
    auto phone = Device("phone");
    auto tablet = Device("tablet");
    tablet->SetValidateImportedCheckpoint(Check);
    const auto pass = [](App::Slots::StoreSlotLibrary& library) {
        App::Slots::Testing::Await(library.SynchronizeAsync(-1, false));
    };

    // The phone's room plays the slot's store: its checkpoint is the slot's file, listed with its day and cash.
    const auto saveId = phone->Select(0, "Corner").SaveId;
    std::int64_t played = 0;
    {
        Testing::Room room(SlotHost("phone", saveId));
        ASSERT_TRUE(room.SaveCheckpoint());
        played = room.Host->SavedCheckpointRevision();
    }
    const auto listed = phone->Cards()[0];
    EXPECT_EQ(listed.Error, std::nullopt);
    EXPECT_EQ(listed.Day, 1);
    EXPECT_EQ(listed.Money, Testing::Packaged().Balance.InitialPrimaryAmountCents);
    ASSERT_TRUE(listed.Local && listed.Local->Checkpoint) << "the room's store is what the slot uploads";

    pass(*phone);
    pass(*tablet);
    EXPECT_EQ(tablet->Cards()[0].Status, "已同步");
    EXPECT_EQ(tablet->Cards()[0].Day, 1);
    const auto downloaded = tablet->Repository()->Load(saveId);
    ASSERT_TRUE(downloaded.Success) << "the checkpoint became the tablet's copy";
    EXPECT_EQ(downloaded.Document->Revision, played);
    {
        // The tablet's next room resumes the copy it took.
        StoreRoomDevice resumed(Testing::Packaged(), SlotHost("tablet", saveId));
        ASSERT_TRUE(resumed.Restored());
        EXPECT_EQ(resumed.Restored()->Revision, played);
    }

    // The phone writes a hostile store: the tablet refuses it and keeps the copy it had.
    auto hostile = Saved(saveId);
    hostile.Revision += 1;
    Put(hostile, S::Flyers, 1, R"({"Day":99,"Used":0})");
    phone->Repository()->Save(saveId, hostile);
    pass(*phone);
    pass(*tablet);
    EXPECT_EQ(tablet->Cards()[0].Status, "同步失败 · 点击重试");
    const auto kept = tablet->Repository()->Load(saveId);
    ASSERT_TRUE(kept.Success);
    EXPECT_EQ(kept.Document->Revision, played);
}

TEST_F(StoreRoomImportTest, AStoreAnEarlierRoomKeptInItsOwnFolderMovesIntoItsSlotOnce) {
    ASSERT_TRUE(_saved);
    const auto plain = Persistence::Serialization::PlainSavePayloadProtection::Instance();
    auto phone = Device("phone");
    const auto moved = phone->Select(0, "Corner").SaveId;
    SaveEarlier("phone", moved, Earlier());
    EXPECT_EQ(phone->Cards()[0].Day, 0) << "the library does not read the earlier folder";

    // Before the store page lists the account: moved, listed, resumed by the slot's room; the earlier files set aside.
    auto result = MoveEarlierAccountStores(_root.Path() / "phone", App::Slots::Testing::Account,
                                           StoreSlotLibrary::IsSaveId, plain);
    EXPECT_EQ(result.Moved, std::vector<std::string>{moved});
    EXPECT_TRUE(result.Failed.empty());
    EXPECT_EQ(phone->Cards()[0].Day, 1);
    EXPECT_FALSE(std::filesystem::exists(File("phone", moved + "/store-1.save")));
    EXPECT_TRUE(std::filesystem::exists(File("phone", moved + "/store-1.save.moved")));
    {
        StoreRoomDevice resumed(Testing::Packaged(), SlotHost("phone", moved));
        ASSERT_TRUE(resumed.Restored());
        EXPECT_EQ(resumed.Restored()->Revision, _saved->Revision);
    }
    // Deleted on the store page, it stays deleted: nothing moves it back.
    phone->Delete(0);
    result = MoveEarlierAccountStores(_root.Path() / "phone", App::Slots::Testing::Account,
                                      StoreSlotLibrary::IsSaveId, plain);
    EXPECT_TRUE(result.Moved.empty() && result.Failed.empty());
    EXPECT_FALSE(std::filesystem::exists(File("phone", moved + ".save")));

    // A room opened on a store the page has not moved yet moves it as it opens.
    const auto opened = phone->Select(1, "Annex").SaveId;
    SaveEarlier("phone", opened, Earlier());
    {
        StoreRoomDevice resumed(Testing::Packaged(), SlotHost("phone", opened));
        ASSERT_TRUE(resumed.Restored()) << "moved at the device's construction";
    }
    EXPECT_EQ(phone->Cards()[1].Day, 1);

    // What is not moved, each file left as it was: a damaged or foreign earlier save (the room refuses to open,
    // the page's move names it), and an earlier save beside a slot that has a file of its own.
    auto foreign = Earlier();
    foreign.OwnerPlayerId = "someone-else";
    const struct {
        const char* Name;
        std::function<void(const std::string& saveId)> Arrange;
        bool Refused;
    } rows[] = {
        {"a damaged earlier save",
         [&](const std::string& id) {
             std::filesystem::create_directories(File("tablet", id));
             std::ofstream(File("tablet", id + "/store-1.save"), std::ios::binary) << "not a save";
         },
         true},
        {"another owner's earlier save", [&](const std::string& id) { SaveEarlier("tablet", id, foreign); }, true},
        {"a slot with its own file",
         [&](const std::string& id) {
             SaveEarlier("tablet", id, Earlier());
             auto own = Saved(id);
             own.Revision += 5;
             Persistence::Storage::SaveRepository(
                 std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(_root.Path() / "tablet"),
                 std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(64, plain))
                 .Save(id, own);
         },
         false},
    };
    auto tablet = Device("tablet");
    std::int32_t slot = 0;
    for (const auto& row : rows) {
        const auto id = tablet->Select(slot++, "Kiosk").SaveId;
        row.Arrange(id);
        const auto files = [&] {
            std::vector<std::string> found;
            for (const auto* name : {".save", "/store-1.save", "/store-1.save.moved"}) {
                std::ifstream in(File("tablet", id + name), std::ios::binary);
                found.push_back(in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(none)");
            }
            return found;
        };
        const auto before = files();
        result = MoveEarlierAccountStores(_root.Path() / "tablet", App::Slots::Testing::Account,
                                          StoreSlotLibrary::IsSaveId, plain);
        EXPECT_TRUE(result.Moved.empty()) << row.Name;
        ASSERT_EQ(result.Failed.size(), row.Refused ? 1u : 0u) << row.Name;
        if (row.Refused) {
            EXPECT_EQ(result.Failed[0].first, id) << row.Name;
            EXPECT_THROW(StoreRoomDevice(Testing::Packaged(), SlotHost("tablet", id)), Foundation::InvalidDataError)
                << row.Name;
        } else {
            StoreRoomDevice own(Testing::Packaged(), SlotHost("tablet", id));
            ASSERT_TRUE(own.Restored()) << row.Name;
            EXPECT_EQ(own.Restored()->Revision, _saved->Revision + 5) << row.Name << ": the slot's own file";
        }
        EXPECT_EQ(files(), before) << row.Name;
        if (row.Refused) std::filesystem::remove_all(File("tablet", id));  // out of the next rows' way
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
