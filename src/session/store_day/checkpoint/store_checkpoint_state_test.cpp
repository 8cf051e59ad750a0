/*
 * Checks decoding, loading from disk and the layout check of StoreCheckpointState, mostly through
 * tables of cases. Decoding cases start from a fresh StoreSections document that decodes as it
 * stands and change one thing in it, so a failure points at that change. Loading cases write real
 * files into a scratch directory and compare messages and file bytes. Layout cases decode the same
 * basic document, then edit the resulting state directly before calling ValidateLayoutLinks.
 */
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "session/store_day/checkpoint/store_checkpoint_documents_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Persistence::Documents::SaveDocument;
using S = StoreCheckpointSections;
using Testing::AddSection;
using Testing::PlainCodec;
using Testing::StoreSections;

// Returns an empty string when nothing is thrown, so a case that expects "" expects success.
std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// The slot and owner given here must agree with those in the StoreSections document. The source is
// simply recorded in the state and does not affect decoding.
StoreCheckpointState Decode(const SaveDocument& document) {
    return StoreCheckpointState::FromDocument(document, PlainCodec(), "slot-1", "host",
                                              Persistence::Storage::SaveLoadSource::Primary);
}

TEST(StoreCheckpointStateTest, VersionsAndSectionsOutsideTheTableAreRefused) {
    // A case expects one of three results: success when both Failure and IncompatibleType are
    // unset, a compatibility error when IncompatibleType is set, or another argument error whose
    // message starts with Failure.
    struct Case {
        const char* Name;
        std::function<void(SaveDocument&)> Change;
        std::string Failure;  // empty: decodes
        std::uint16_t IncompatibleType = 0;
        std::uint16_t IncompatibleVersion = 0;
    };
    const std::string missing = "Checkpoint has missing or unsupported sections.";
    const std::vector<Case> cases = {
        {"unchanged", [](SaveDocument&) {}, ""},
        {"unknown section 250", [](SaveDocument& d) { AddSection(d, 250, 1, "{}"); }, "", 250, 1},
        {"tutorial at version 3", [](SaveDocument& d) { AddSection(d, S::Tutorial, 3, "{}"); }, "", 150, 3},
        {"store day at version 3", [](SaveDocument& d) { Testing::SectionOf(d, S::Day).SchemaVersion = 3; }, "", 103,
         3},
        // The economy's writer always writes "loanRevision".
        {"legacy economy with loan fields", [](SaveDocument& d) { Testing::SectionOf(d, S::Economy).SchemaVersion = 2; },
         "Legacy economy section cannot carry current loan fields."},
        {"version 3 economy with loan fields",
         [](SaveDocument& d) { Testing::SectionOf(d, S::Economy).SchemaVersion = 3; }, ""},
        {"two begging sections",
         [](SaveDocument& d) {
             // Each of the two sections would be accepted alone, so the refusal comes from the
             // repetition.
             AddSection(d, S::Begging, 1, "{\"Signs\":[]}");
             AddSection(d, S::Begging, 1, "{\"Signs\":[]}");
         },
         missing},
        {"no construction", [](SaveDocument& d) { Testing::RemoveSection(d, S::Construction); }, missing},
        {"no orders", [](SaveDocument& d) { Testing::RemoveSection(d, S::Orders); }, missing},
        {"no economy", [](SaveDocument& d) { Testing::RemoveSection(d, S::Economy); },
         "Unsupported economy checkpoint version."},
        {"two store days", [](SaveDocument& d) { AddSection(d, S::Day, 7, Testing::SectionOf(d, S::Day).Payload); },
         "Unsupported store day checkpoint version."},
        {"another owner", [](SaveDocument& d) { d.OwnerPlayerId = "guest"; },
         "Checkpoint does not belong to this store and owner."},
        {"damaged orders payload", [](SaveDocument& d) { Testing::SectionOf(d, S::Orders).Payload = "{\"revision\":1}"; },
         "Invalid checkpoint section 102: "},
        {"a kept section of a later feature", [](SaveDocument& d) { AddSection(d, S::Employees, 6, "{\"x\":1}"); },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built anew for each case, because Change edits the document in place.
        auto document = StoreSections{}.Document();
        c.Change(document);
        try {
            const auto state = Decode(document);
            // Reached only when decoding did not throw, so a case that expected either kind of
            // error fails here.
            EXPECT_TRUE(c.Failure.empty() && c.IncompatibleType == 0) << "decoded";
            // The basic document carries revision 3, and none of the changes touches it.
            EXPECT_EQ(state.Revision, 3);
        } catch (const StoreCheckpointCompatibilityError& error) {
            // This handler must stand before the one for ArgumentError, its base class, which
            // would otherwise catch it first. A case that expected a text message has type 0 here
            // and so fails the comparison.
            EXPECT_EQ(error.SectionTypeId(), c.IncompatibleType);
            EXPECT_EQ(error.StoredSchemaVersion(), c.IncompatibleVersion);
            EXPECT_STREQ(error.what(), "此Pellowick存档版本与当前游戏不兼容，原进度已保留。");
        } catch (const Foundation::ArgumentError& error) {
            // An empty Failure is a prefix of every message, so without this assertion an
            // unexpected error would pass the comparison below.
            ASSERT_FALSE(c.Failure.empty()) << error.what();
            // Compares just the first characters, as many as Failure has. "Invalid checkpoint
            // section 102: " therefore matches whatever reason the orders reader appends.
            EXPECT_EQ(std::string(error.what()).substr(0, c.Failure.size()), c.Failure);
        }
    }
}

// One section of a feature that is decoded and two that are merely carried go in together. All
// three must come out of OptionalSections, since decoding flyers does not replace its stored copy.
TEST(StoreCheckpointStateTest, OptionalSectionsAreKeptAsStoredAndThoseOfBuiltFeaturesDecoded) {
    auto document = StoreSections{}.Document();
    AddSection(document, S::Flyers, 1, "{\"Day\":4,\"Used\":12}");
    // Version 5 lies inside the employees window of 4 to 6 and is neither bound, so finding it
    // again shows that the stored version was kept.
    AddSection(document, S::Employees, 5, "{\"employees\":[]}");
    AddSection(document, S::Tutorial, 2, "{\"Milestones\":3}");
    const auto state = Decode(document);
    ASSERT_TRUE(state.Flyers.has_value());
    EXPECT_EQ(state.Flyers->Day, 4);
    EXPECT_EQ(state.Flyers->Used, 12);
    // Exactly the three added above: the basic document brings no optional section of its own, and
    // the required ones are left out.
    ASSERT_EQ(state.OptionalSections.size(), 3u);
    ASSERT_NE(state.FindOptional(S::Employees), nullptr);
    EXPECT_EQ(state.FindOptional(S::Employees)->SchemaVersion, 5);
    // Payloads are compared as text, because a section must be written back unchanged and not in a
    // reformatted form.
    EXPECT_EQ(state.FindOptional(S::Tutorial)->Payload, "{\"Milestones\":3}");
    EXPECT_EQ(state.FindOptional(S::Flyers)->Payload, "{\"Day\":4,\"Used\":12}");
    EXPECT_FALSE(state.HasOptional(S::Begging));
}

// Walks one slot through its stages in order: nothing stored, an incompatible save, a damaged
// save, and a good one. Each stage builds on the files the previous one left.
TEST(StoreCheckpointStateTest, LoadingANewStoreADamagedFileAndARefusedFileLeavesTheFileAsItWas) {
    Persistence::Testing::ScratchDirectory scratch;
    auto store = std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(scratch.Path());
    auto codec = std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(
        64, Persistence::Testing::RandomProtection());
    Persistence::Storage::SaveRepository repository(store, codec);

    // Nothing has been saved yet. The same empty slot gives no state here and an error in the next
    // check; the last argument makes the difference.
    EXPECT_FALSE(StoreCheckpointState::Load(&repository, codec, "slot-1", "host", false).has_value());
    EXPECT_EQ(FailureOf([&] { StoreCheckpointState::Load(&repository, codec, "slot-1", "host", true); }),
              "Store checkpoint could not be loaded: EmptyInput (No local save or backup exists.)");
    // A single space counts as blank, and the argument check comes before the repository is asked
    // for anything.
    EXPECT_EQ(FailureOf([&] { StoreCheckpointState::Load(&repository, codec, " ", "host", false); }),
              "Store slot and owner are required.");

    auto incompatible = StoreSections{}.Document();
    AddSection(incompatible, S::Tutorial, 3, "{}");
    // The repository stores this document without complaint; the version table is applied when the
    // checkpoint state is loaded.
    repository.Save("slot-1", incompatible);
    const auto primary = scratch.Path() / "slot-1.save";
    // Taken before the refused load so that the comparison afterwards covers every byte of the
    // file.
    const auto before = Persistence::Testing::ReadFile(primary);
    EXPECT_THROW(StoreCheckpointState::Load(&repository, codec, "slot-1", "host", false),
                 StoreCheckpointCompatibilityError);
    EXPECT_EQ(Persistence::Testing::ReadFile(primary), before);

    auto damaged = before;
    // XOR with a non-zero value is certain to change the byte, whatever the random protection
    // produced.
    damaged.back() ^= 0x5a;
    Persistence::Testing::WriteFile(primary, damaged);
    // With a backup present the load could fall back to it, or name a second file in the message.
    // Removing a file that does not exist is not an error, so this line holds either way.
    std::filesystem::remove(scratch.Path() / "slot-1.bak");
    EXPECT_EQ(FailureOf([&] { StoreCheckpointState::Load(&repository, codec, "slot-1", "host", false); }),
              "Store checkpoint could not be loaded from slot-1.save: ChecksumMismatch (Save protection validation "
              "failed.); the save keys may differ from the ones that sealed it");
    // A load that fails must not repair, replace or delete the damaged file.
    EXPECT_EQ(Persistence::Testing::ReadFile(primary), damaged);

    // Saving over the damaged file works, and the next load takes the new primary.
    repository.Save("slot-1", StoreSections{}.Document());
    const auto loaded = StoreCheckpointState::Load(&repository, codec, "slot-1", "host", true);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->Source, Persistence::Storage::SaveLoadSource::Primary);
}

// A failed load names every file it tried, each with its own decode error and detail; a seal that does not verify
// adds that the keys may differ. A restore from the backup says so.
TEST(StoreCheckpointStateTest, AFailedLoadNamesEveryFileTriedWithItsErrorAndABackupRestoreNamesTheBackup) {
    Persistence::Testing::ScratchDirectory scratch;
    auto store = std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(scratch.Path());
    auto codec = std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(
        64, Persistence::Testing::RandomProtection());
    Persistence::Storage::SaveRepository repository(store, codec);
    const auto primary = scratch.Path() / "slot-1.save";
    const auto backup = scratch.Path() / "slot-1.bak";
    auto bytes = [](std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    repository.Save("slot-1", StoreSections{}.Document());
    // The second save is what leaves a good slot-1.bak beside the primary, and the restore below
    // depends on it.
    repository.Save("slot-1", StoreSections{}.Document());
    const auto good = Persistence::Testing::ReadFile(primary);
    auto damaged = good;
    // A single flipped bit in the middle is enough to break the seal while the length stays the
    // same.
    damaged[damaged.size() / 2] ^= 0x01;
    // Shares the files with the first repository but has its own random protection, so even
    // undamaged files fail to verify through it.
    Persistence::Storage::SaveRepository otherKeys(
        store, std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(
                   64, Persistence::Testing::RandomProtection()));

    // The primary is damaged and the backup good: the store comes from the backup, and says so.
    Persistence::Testing::WriteFile(primary, damaged);
    // A readable backup makes the load succeed, so the primary's failure shows up in Source and
    // SourceNote instead of an exception.
    const auto restored = StoreCheckpointState::Load(&repository, codec, "slot-1", "host", true);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->Source, Persistence::Storage::SaveLoadSource::Backup);
    EXPECT_EQ(restored->SourceNote(), " from the backup slot-1.bak");
    Persistence::Testing::WriteFile(primary, good);
    // With the good primary back in place the note is empty again, although the backup is still
    // there.
    EXPECT_EQ(StoreCheckpointState::Load(&repository, codec, "slot-1", "host", true)->SourceNote(), "");

    const std::string unsealed = "ChecksumMismatch (Save protection validation failed.)";
    const std::string keys = "; the save keys may differ from the ones that sealed it";
    // For a message that ends with a seal failure. The note about the keys belongs at the very
    // end, so when two files fail the first uses the text without it.
    const std::string sealFailed = unsealed + keys;
    // Builds an envelope with no seal around it, so that a wrong checksum can be told apart from a
    // failed seal. Both report ChecksumMismatch, but the note about the keys must appear for the
    // seal alone.
    const auto envelope = [](std::string_view checksum) {
        return std::string(R"({"envelopeVersion":1,"payloadSha256":")") + std::string(checksum) +
               R"(","payloadJson":"{}"})";
    };
    const struct {
        const char* Name;
        // No value means the file does not exist, while bytes("") writes a file of zero bytes. The
        // first is left out of the message and the second is named with EmptyInput.
        std::optional<std::vector<std::uint8_t>> Primary, Backup;
        const Persistence::Storage::SaveRepository* Reader;
        std::string Message;
    } cases[] = {
        {"damaged primary, no backup", damaged, std::nullopt, &repository, "from slot-1.save: " + sealFailed},
        {"both damaged", damaged, damaged, &repository,
         "from slot-1.save: " + unsealed + ", nor from slot-1.bak: " + sealFailed},
        {"other keys", good, good, &otherKeys, "from slot-1.save: " + unsealed + ", nor from slot-1.bak: " + sealFailed},
        {"damaged primary, empty backup", damaged, bytes(""), &repository,
         "from slot-1.save: " + unsealed + ", nor from slot-1.bak: EmptyInput" + keys},
        {"damaged backup, no primary", std::nullopt, damaged, &repository, "from slot-1.bak: " + sealFailed},
        {"unsealed with a wrong checksum", bytes(envelope(std::string(64, '0'))), std::nullopt, &repository,
         "from slot-1.save: ChecksumMismatch"},
        {"unsealed, not JSON", std::nullopt, bytes("{not json"), &repository, "from slot-1.bak: MalformedEnvelope ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both files go first, since a leftover from the previous case would be tried and named
        // too.
        std::filesystem::remove(primary);
        std::filesystem::remove(backup);
        if (c.Primary) Persistence::Testing::WriteFile(primary, *c.Primary);
        if (c.Backup) Persistence::Testing::WriteFile(backup, *c.Backup);
        const auto message = FailureOf([&] { StoreCheckpointState::Load(c.Reader, codec, "slot-1", "host", true); });
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The tail stays open because the JSON error after "MalformedEnvelope (" is not
        // spelled out in the table.
        EXPECT_EQ(message.rfind("Store checkpoint could not be loaded " + c.Message, 0), 0u) << message;
        // A second file is named exactly when both were written, which also shows that a missing
        // file is not reported.
        EXPECT_EQ(message.find(", nor from") != std::string::npos, c.Primary && c.Backup) << message;
        // The prefix test would overlook an unwanted note at the end, so its presence is compared
        // in both directions. The envelope with a wrong checksum must not have it.
        EXPECT_EQ(message.find("keys") != std::string::npos, c.Message.find("keys") != std::string::npos) << message;
    }
}

// The id combines column and x, which keeps the five boxes below distinct. The height of 0.4 is
// there to show that relocation leaves it alone.
Features::Inventory::Shared::ProductBoxStateDto StackBox(std::int32_t column, float x, float z) {
    Features::Inventory::Shared::ProductBoxStateDto box;
    box.BoxEntityId = "box." + std::to_string(column) + "." + std::to_string(x);
    box.DeliveryColumn = column;
    box.SetPosition(Features::Inventory::Shared::PhysicsPositionDto{x, 0.4f, z});
    return box;
}

TEST(StoreCheckpointStateTest, BoxesOnTheLegacyEntranceStackMoveNineMetres) {
    struct Case {
        std::int32_t Column;
        float X;
        float Z;
        float ExpectedX;
    };
    // A box moves only if its column and its position belong together. Column 32 at x 6.0 goes to
    // 6.0 + 9 = 15.0, yet the same column at x 1.5 stays, because that spot belongs to column 1.
    const std::vector<Case> cases = {
        {1, 1.5f, -17.3f, 10.5f},   // the first legacy spot
        {1, 1.52f, -17.3f, 1.52f},  // 2 cm off
        {32, 6.0f, -12.05f, 15.0f},  // a = 31: every bit set
        {32, 1.5f, -17.3f, 1.5f},    // another column's spot
        {0, 1.5f, -17.3f, 1.5f},     // not in the stack
    };
    Features::Inventory::Shared::InventoryStoreSaveDto save;
    for (const auto& c : cases) {
        save.Boxes.push_back(StackBox(c.Column, c.X, c.Z));
    }
    const auto moved = StoreCheckpointState::RelocateEntranceStacks(save);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Results are matched to cases by index, so relocation must also keep the order of the
        // boxes.
        EXPECT_FLOAT_EQ(moved.Boxes[i].Position().X, cases[i].ExpectedX);
        EXPECT_FLOAT_EQ(moved.Boxes[i].Position().Y, 0.4f);
        EXPECT_FLOAT_EQ(moved.Boxes[i].Position().Z, cases[i].Z);
    }
}

// The instance id is what the saved shelves, stations and rack slots are matched against, so tests
// must use the same string on both sides.
Construction::Shared::BuildableInstanceDto Instance(std::string id, std::string definition, std::string area,
                                                   std::int32_t x, std::int32_t z = 0) {
    Construction::Shared::BuildableInstanceDto instance;
    instance.InstanceId = std::move(id);
    instance.DefinitionId = std::move(definition);
    instance.Pose = Construction::Shared::GridPoseDto(std::move(area), x, z, 0);
    return instance;
}

Features::Inventory::Shared::ShelfFixtureStateDto Shelf(std::string id) {
    Features::Inventory::Shared::ShelfFixtureStateDto shelf;
    shelf.ShelfEntityId = std::move(id);
    return shelf;
}

Features::Inventory::Shared::ProductBoxStateDto RackBox(std::string slot) {
    Features::Inventory::Shared::ProductBoxStateDto box;
    // The box id has to be built before the slot is moved from in the next statement. Messages
    // quote both, which is why each expected text repeats the slot after "box.".
    box.BoxEntityId = "box." + slot;
    box.BoxStorageSlotId = std::move(slot);
    return box;
}

// Each case sets up one agreement or mismatch between saved fixtures and construction. The
// messages are compared whole, including the box and slot names.
TEST(StoreCheckpointStateTest, SavedFixturesMustMatchTheSavedConstruction) {
    auto catalog = Construction::Shared::Testing::DefaultBuildableCatalog();
    const std::string shelfDefinition = "buildable.shelf.ambient.basic";
    const std::string checkoutDefinition = "buildable.checkout.basic";
    const std::string rack = "buildable.storage.box_rack";
    const std::string store = "store.main";
    const std::string yard = "stockroom.yard";
    auto station = [](std::string id) {
        Features::Customers::Shared::CheckoutStationStateDto state;
        state.StationId = std::move(id);
        return state;
    };
    // A growth section whose yard project is completed. It is the one difference between the two
    // cases with a rack at x 46, the first refused as locked and the second accepted.
    const std::string grownYard = "{\"State\":{\"Projects\":[{\"Id\":\"tree.yard\",\"Completed\":true}]}}";

    struct Case {
        const char* Name;
        std::function<void(StoreCheckpointState&)> Setup;
        std::string Failure;
    };
    const std::vector<Case> cases = {
        {"a shelf and a counter with their instances",
         [&](StoreCheckpointState& s) {
             s.Inventory.Shelves = {Shelf("shelf.a")};
             // "checkout.initial" has no construction instance and is still accepted, while
             // "checkout.2" is given one.
             s.Customers.Stations.Stations = {station("checkout.initial"), station("checkout.2")};
             s.Construction.Instances = {Instance("shelf.a", shelfDefinition, store, 2),
                                         Instance("checkout.2", checkoutDefinition, store, 8)};
         },
         ""},
        {"a shelf instance without a saved shelf",
         [&](StoreCheckpointState& s) { s.Construction.Instances = {Instance("shelf.a", shelfDefinition, store, 2)}; },
         "Saved shelf does not match construction."},
        {"a saved shelf without an instance",
         [&](StoreCheckpointState& s) { s.Inventory.Shelves = {Shelf("shelf.a")}; },
         "Saved fixtures are missing from construction."},
        {"a counter instance without a saved station",
         [&](StoreCheckpointState& s) {
             s.Construction.Instances = {Instance("checkout.2", checkoutDefinition, store, 8)};
         },
         "Saved checkout does not match construction."},
        {"a repeated shelf", [&](StoreCheckpointState& s) { s.Inventory.Shelves = {Shelf("a"), Shelf("a")}; },
         "Invalid saved shelves."},
        {"an unknown definition",
         [&](StoreCheckpointState& s) { s.Construction.Instances = {Instance("x", "buildable.nothing", store, 0)}; },
         "Unknown saved buildable definition."},
        {"a box on a legacy cabinet",
         [&](StoreCheckpointState& s) { s.Inventory.Boxes = {RackBox("stockroom.cabinet.2.slot.3")}; }, ""},
        {"a box on a fourth cabinet",
         [&](StoreCheckpointState& s) { s.Inventory.Boxes = {RackBox("stockroom.cabinet.4.slot.1")}; },
         "Saved box references a missing rack. Box \"box.stockroom.cabinet.4.slot.1\", slot "
         "\"stockroom.cabinet.4.slot.1\"."},
        {"a box on a shelf's slot",
         [&](StoreCheckpointState& s) {
             // The shelf is saved and built consistently so that the shelf check passes and the
             // box is what gets refused. Its slot names a building that exists but is no rack,
             // hence a different message from that of a missing rack.
             s.Inventory.Shelves = {Shelf("shelf.a")};
             s.Construction.Instances = {Instance("shelf.a", shelfDefinition, store, 2)};
             s.Inventory.Boxes = {RackBox("shelf.a.slot.1")};
         },
         "Saved box references a non-rack building. Box \"box.shelf.a.slot.1\", slot \"shelf.a.slot.1\"."},
        {"a malformed rack slot", [&](StoreCheckpointState& s) { s.Inventory.Boxes = {RackBox("rack-without-index")}; },
         "Invalid saved rack slot. Box \"box.rack-without-index\", slot \"rack-without-index\"."},
        {"a slot with a control character, named without it",
         [&](StoreCheckpointState& s) { s.Inventory.Boxes = {RackBox("rack\n.slot.0")}; },
         "Invalid saved rack slot. Box \"box.rack?.slot.0\", slot \"rack?.slot.0\"."},
        {"a rack past the stockroom without the yard project",
         [&](StoreCheckpointState& s) { s.Construction.Instances = {Instance("rack.far", rack, yard, 46)}; },
         "Saved warehouse extension is locked."},
        {"a rack past the stockroom with the yard project",
         [&](StoreCheckpointState& s) {
             s.Construction.Instances = {Instance("rack.far", rack, yard, 46)};
             // Added to the decoded state directly, so this JSON reaches the layout check without
             // passing through FromDocument.
             s.OptionalSections.push_back({S::BusinessGrowth, 4, grownYard});
         },
         ""},
        {"a begging sign on a missing stall",
         [&](StoreCheckpointState& s) {
             // No instance with the id "stall.1" exists, so the sign has nothing to stand on.
             s.OptionalSections.push_back({S::Begging, 1, "{\"Signs\":[{\"StallId\":\"stall.1\",\"SignText\":\"a\"}]}"});
         },
         "Saved begging sign does not match construction."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh state is needed each time because the layout check can add racks to the
        // construction it is given.
        auto state = Decode(StoreSections{}.Document());
        c.Setup(state);
        EXPECT_EQ(FailureOf([&] { state.ValidateLayoutLinks(catalog.get()); }), c.Failure);
    }

    // A box in a slot the scene itself provides (the staff area's rack, whose first slot is number 0) is on no
    // building and needs none; without the scene naming the slot, it is a missing rack or no rack slot at all, and
    // so is a slot of that rack the scene does not name.
    {
        const std::vector<std::string> fixed{"staff.rack.slot.0", "staff.rack.slot.1"};
        auto state = Decode(StoreSections{}.Document());
        state.Inventory.Boxes = {RackBox("staff.rack.slot.0"), RackBox("staff.rack.slot.1")};
        // Without the fixed list the ordinary rules apply, and index 0 is not a valid rack slot
        // under them. The first box is refused before the second is considered.
        EXPECT_EQ(FailureOf([&] { state.ValidateLayoutLinks(catalog.get()); }),
                  "Invalid saved rack slot. Box \"box.staff.rack.slot.0\", slot \"staff.rack.slot.0\".");
        EXPECT_EQ(FailureOf([&] { state.ValidateLayoutLinks(catalog.get(), fixed); }), "");
        // Accepting a fixed slot must not add a rack instance, unlike a box on a legacy cabinet.
        EXPECT_TRUE(state.Construction.Instances.empty());
        // Fixed slots are matched by their full id, not by the rack's prefix. This one has a valid
        // form, so it is refused for the missing rack and not for its index.
        state.Inventory.Boxes = {RackBox("staff.rack.slot.2")};
        EXPECT_EQ(FailureOf([&] { state.ValidateLayoutLinks(catalog.get(), fixed); }),
                  "Saved box references a missing rack. Box \"box.staff.rack.slot.2\", slot "
                  "\"staff.rack.slot.2\".");
    }

    // The second box of the same legacy cabinet finds the rack the first added.
    auto state = Decode(StoreSections{}.Document());
    state.Inventory.Boxes = {RackBox("stockroom.cabinet.2.slot.3"), RackBox("stockroom.cabinet.2.slot.4")};
    // Called outside FailureOf, so an unexpected refusal ends the test with its own exception.
    state.ValidateLayoutLinks(catalog.get());
    // Two boxes must yield one rack; adding one per box would give two instances with the same id.
    ASSERT_EQ(state.Construction.Instances.size(), 1u);
    EXPECT_EQ(state.Construction.Instances[0].InstanceId, "stockroom.cabinet.2");
    EXPECT_EQ(state.Construction.Instances[0].DefinitionId, rack);
    // The migrated rack takes the cabinet's own id and a fixed place, x 35 in the yard for cabinet
    // 2, so its boxes' slot ids stay valid without being rewritten.
    EXPECT_EQ(state.Construction.Instances[0].Pose, Construction::Shared::GridPoseDto(yard, 35, 0, 0));
    EXPECT_THROW(state.ValidateLayoutLinks(nullptr), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
