#pragma once

// A store save as the store day uses it: the decoded section of every feature
// this build runs, read after every section's version has been tested against
// the table of readable versions, and the layout check that the saved shelves,
// checkout stations, box racks and begging signs agree with the saved
// construction before anything is restored. Every optional section is also
// kept as it was stored (after the version test): the wiring of its feature
// restores from it, and the session writes back unchanged the ones no running
// feature owns, so a save never loses the state of a feature this build does
// not run or has switched off.
//
// Two repairs of older saves happen here: racks for the legacy stockroom
// cabinets are added to the construction, and delivery boxes standing on the
// legacy entrance stack positions are moved 9 m along x. Every refusal raises
// and leaves the file untouched.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/storage/save_repository.hpp"
#include "core/foundation/errors.hpp"
#include "features/construction/shared/buildable_catalog.hpp"
#include "features/construction/shared/construction_records.hpp"
#include "features/curbside/shared/curbside_records.hpp"
#include "features/customers/server/customer_entities_save_records.hpp"
#include "features/economy/shared/economy_records.hpp"
#include "features/flyers/shared/flyer_records.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/orders/shared/orders_records.hpp"
#include "features/store_day/server/store_day_save_dto.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// A section or version outside the readable table. Its message is the text shown to the player.
class StoreCheckpointCompatibilityError final : public Foundation::ArgumentError {
public:
    static constexpr std::string_view UserMessage = "此Pellowick存档版本与当前游戏不兼容，原进度已保留。";

    StoreCheckpointCompatibilityError(std::uint16_t sectionTypeId, std::uint16_t storedSchemaVersion);

    std::uint16_t SectionTypeId() const noexcept { return _sectionTypeId; }
    std::uint16_t StoredSchemaVersion() const noexcept { return _storedSchemaVersion; }

private:
    std::uint16_t _sectionTypeId;
    std::uint16_t _storedSchemaVersion;
};

// The store save's section type ids, the versions this build reads and whether a store needs them.
struct StoreCheckpointSections {
    static constexpr std::uint16_t Economy = 100;
    static constexpr std::uint16_t Inventory = 101;
    static constexpr std::uint16_t Orders = 102;
    static constexpr std::uint16_t Day = 103;
    static constexpr std::uint16_t Customers = 104;
    static constexpr std::uint16_t Construction = 110;
    static constexpr std::uint16_t Employees = 120;
    static constexpr std::uint16_t Licenses = 130;
    static constexpr std::uint16_t Cleaning = 140;
    static constexpr std::uint16_t Tutorial = 150;
    static constexpr std::uint16_t Onboarding = 151;
    static constexpr std::uint16_t Wardrobe = 160;
    static constexpr std::uint16_t RewardedAds = 170;
    static constexpr std::uint16_t Claw = 180;
    static constexpr std::uint16_t Begging = 190;
    static constexpr std::uint16_t Appearance = 200;
    static constexpr std::uint16_t RoomPlayers = 201;
    static constexpr std::uint16_t Curbside = 210;
    static constexpr std::uint16_t Flyers = 220;
    static constexpr std::uint16_t Drone = 221;
    static constexpr std::uint16_t AutoPurchase = 224;
    static constexpr std::uint16_t BusinessGrowth = 225;
    static constexpr std::uint16_t BossPhone = 226;
    static constexpr std::uint16_t PersonalProgress = 230;
    static constexpr std::uint16_t SpecialEvents = 240;

    struct Window {
        std::uint16_t TypeId;
        std::uint16_t MinimumVersion;
        std::uint16_t MaximumVersion;
        bool Required;
    };
    // In type id order.
    static const std::vector<Window>& Table();
    // The section's window, or null for a type id that no store save holds.
    static const Window* Find(std::uint16_t typeId);
};

class StoreCheckpointState {
public:
    using SaveDocument = Persistence::Documents::SaveDocument;
    using SaveSection = Persistence::Documents::SaveSection;
    using Codec = Persistence::Serialization::PersistenceJsonCodec;
    using LoadSource = Persistence::Storage::SaveLoadSource;

    // The decoded sections of the features this build runs.
    Features::Economy::Shared::EconomyStoreSaveDto Economy;
    Features::Inventory::Shared::InventoryStoreSaveDto Inventory;
    Features::Orders::Shared::OrdersStoreSaveDto Orders;
    std::uint16_t OrdersSchemaVersion = 2;
    Features::StoreDay::Server::StoreDaySaveDto Day;
    Features::Customers::Server::CustomerEntitiesSaveDto Customers;
    Construction::Shared::ConstructionStoreSaveDto Construction;
    std::optional<Features::Curbside::Shared::CurbsideSave> Curbside;
    std::optional<Features::Flyers::Shared::FlyerSave> Flyers;
    // Every optional section (type ids 120 and above) as stored, in document order.
    std::vector<SaveSection> OptionalSections;

    // The save document's revision and which copy of the file it came from, with that file's name ("store-1.bak";
    // empty when the state was not loaded from a repository).
    std::int64_t Revision = 0;
    LoadSource Source = LoadSource::None;
    std::string SourceFile;

    // What a restore line adds to say where the store came from: " from the backup <file>" when the primary could
    // not be read and the backup was restored, else empty.
    std::string SourceNote() const;

    // An optional section as stored, or null.
    const SaveSection* FindOptional(std::uint16_t typeId) const;
    bool HasOptional(std::uint16_t typeId) const { return FindOptional(typeId) != nullptr; }

    // Loads the slot: none for a store with nothing stored when no checkpoint is required (a new store).
    // ArgumentNullError naming "repository" or "codec"; ArgumentError "Store slot and owner are required.";
    // InvalidOperationError for any other failure: "Store checkpoint could not be loaded from <file>: " + the
    // decode error's name and its detail in brackets, for every file tried in turn (", nor from <backup>: ..."),
    // and when a seal did not verify the note that the save keys may differ ("...loaded: EmptyInput (No local save
    // or backup exists.)" when no file exists); then FromDocument's errors.
    static std::optional<StoreCheckpointState> Load(const Persistence::Storage::SaveRepository* repository,
                                                    std::shared_ptr<const Codec> codec, std::string_view slotId,
                                                    std::string_view ownerPlayerId, bool checkpointRequired);
    // Tests the versions, builds the section manifest, checks the document against it and decodes every section.
    static StoreCheckpointState FromDocument(const SaveDocument& document, std::shared_ptr<const Codec> codec,
                                             std::string_view slotId, std::string_view ownerPlayerId,
                                             LoadSource source);
    // ArgumentError "Invalid store checkpoint." for a null document; StoreCheckpointCompatibilityError for the
    // first section (in document order) outside the table.
    static void RequireCompatibleVersions(const SaveDocument* document);

    // The layout check, in place: the legacy cabinets become racks of the construction. ArgumentNullError naming
    // "catalog"; ArgumentError with the first mismatch (a box's refusal names the box and its slot after the
    // message). `fixedSlots`: the exact storage slot ids the store scene itself provides (not buildings), which a
    // saved box may hold whatever their form.
    void ValidateLayoutLinks(Construction::Shared::BuildableCatalog* catalog,
                             const std::vector<std::string>& fixedSlots = {});

    // The save with the delivery boxes on the legacy entrance stack positions moved 9 m along x.
    static Features::Inventory::Shared::InventoryStoreSaveDto RelocateEntranceStacks(
        Features::Inventory::Shared::InventoryStoreSaveDto save);

    // Whether the business tree of the saved growth section marks a project completed; false without one.
    bool IsGrowthProjectCompleted(std::string_view projectId) const;

private:
    void MigrateAndValidateBoxRacks(const std::vector<std::string>& fixedSlots);
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
