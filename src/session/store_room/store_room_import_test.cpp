// A store copy from the cloud is checked as the host's restore would read it: a real host's checkpoint passes, a
// cut, foreign-version or hostile one is refused with an error (never a crash); and between two device profiles of
// one account over a folder cloud, a good copy is downloaded and a refused one leaves the device's copy in place.

#include "session/store_room/store_room_import.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/slots/store_slot_fixtures_for_tests.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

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
        room.Host->Checkpoint()->RequestCheckpoint();
        for (int frame = 0; frame < 600 && room.Host->SavedCheckpointRevision() < 1; ++frame) room.Bench.Step();
        for (int waited = 0; waited < 2000 && room.Host->SavedCheckpointRevision() < 1; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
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

    const auto saveId = phone->Select(0, "Corner").SaveId;
    phone->Repository()->Save(saveId, Saved(saveId));
    pass(*phone);
    pass(*tablet);
    EXPECT_EQ(tablet->Cards()[0].Status, "已同步");
    const auto downloaded = tablet->Repository()->Load(saveId);
    ASSERT_TRUE(downloaded.Success) << "the checkpoint became the tablet's copy";
    EXPECT_EQ(downloaded.Document->Sections, Saved(saveId).Sections);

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
    EXPECT_EQ(kept.Document->Sections, Saved(saveId).Sections);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
