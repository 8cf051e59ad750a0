/*
 * Turns the stored save of one slot into a decoded StoreCheckpointState. Load asks the repository
 * for the document and hands it to FromDocument, which first tests versions, then counts sections,
 * then builds a manifest for StoreCheckpointReader, and decodes payloads last. That order matters:
 * later steps look up sections and table windows without checking for null, because earlier steps
 * have refused the documents where a lookup would fail. Any failure throws while the state is
 * still a local object, so a caller never receives a partly filled one.
 */
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "content/persistence/storage/store_checkpoint_reader.hpp"
#include "core/json/reader.hpp"
#include "features/construction/shared/construction_json.hpp"
#include "features/curbside/shared/curbside_json.hpp"
#include "features/customers/server/customer_entities_save_section.hpp"
#include "features/economy/shared/economy_store_save_json.hpp"
#include "features/flyers/server/flyer_authority.hpp"
#include "features/inventory/server/inventory_save_section.hpp"
#include "features/orders/server/orders_authority_runtime.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Foundation::ArgumentError;
using S = StoreCheckpointSections;

namespace {

// Shared by the duplicate check and the check for absent inventory, orders or customers sections,
// so the text does not tell which of the two refused the document.
constexpr const char* MissingSections = "Checkpoint has missing or unsupported sections.";

// Marked noreturn because callers go straight on to use the decoded value after their failure
// branch. The numeric type id leads the message, for example "Invalid checkpoint section 102: ..."
// for orders.
[[noreturn]] void InvalidSection(std::uint16_t typeId, std::string_view error) {
    throw ArgumentError("Invalid checkpoint section " + std::to_string(typeId) + ": " + std::string(error), "document");
}

std::string CompatibilityMessage() { return std::string(StoreCheckpointCompatibilityError::UserMessage); }

}  // namespace

// The message is the same for every section, so a caller that needs the cause must read the id and
// version from the two fields.
StoreCheckpointCompatibilityError::StoreCheckpointCompatibilityError(std::uint16_t sectionTypeId,
                                                                     std::uint16_t storedSchemaVersion)
    : ArgumentError(CompatibilityMessage(), "document"),
      _sectionTypeId(sectionTypeId),
      _storedSchemaVersion(storedSchemaVersion) {}

// Built on the first call and kept for the rest of the program, so the pointers Find returns stay
// valid. Both version bounds are inclusive: economy with 2 and 4 accepts 2, 3 and 4.
const std::vector<StoreCheckpointSections::Window>& StoreCheckpointSections::Table() {
    static const std::vector<Window> table = {
        {Economy, 2, 4, true},       {Inventory, 2, 4, true},     {Orders, 1, 2, true},
        {Day, 4, 7, true},           {Customers, 3, 4, true},     {Construction, 1, 1, true},
        {Employees, 4, 6, false},    {Licenses, 1, 4, false},     {Cleaning, 2, 2, false},
        {Tutorial, 1, 2, false},     {Onboarding, 1, 1, false},   {Wardrobe, 2, 2, false},
        {RewardedAds, 2, 3, false},  {Claw, 2, 2, false},         {Begging, 1, 1, false},
        {Appearance, 1, 1, false},   {RoomPlayers, 1, 1, false},  {Curbside, 3, 4, false},
        {Flyers, 1, 1, false},       {Drone, 1, 4, false},        {AutoPurchase, 1, 1, false},
        {BusinessGrowth, 1, 4, false}, {BossPhone, 1, 1, false},  {PersonalProgress, 2, 4, false},
        {SpecialEvents, 1, 1, false},
    };
    return table;
}

const StoreCheckpointSections::Window* StoreCheckpointSections::Find(std::uint16_t typeId) {
    for (const auto& window : Table()) {
        if (window.TypeId == typeId) {
            return &window;
        }
    }
    return nullptr;
}

// The pointer refers into OptionalSections, so adding to or clearing that vector can invalidate
// it. FromDocument refuses repeated type ids, so for a loaded state the first match is the sole
// one.
const StoreCheckpointState::SaveSection* StoreCheckpointState::FindOptional(std::uint16_t typeId) const {
    for (const auto& section : OptionalSections) {
        if (section.TypeId == typeId) {
            return &section;
        }
    }
    return nullptr;
}

// Ends in one of three ways: a decoded state, an empty optional for a store that was never saved,
// or an exception. Errors from FromDocument pass through unchanged.
std::optional<StoreCheckpointState> StoreCheckpointState::Load(const Persistence::Storage::SaveRepository* repository,
                                                               std::shared_ptr<const Codec> codec,
                                                               std::string_view slotId, std::string_view ownerPlayerId,
                                                               bool checkpointRequired) {
    if (repository == nullptr) {
        throw Foundation::ArgumentNullError("repository");
    }
    if (!codec) {
        throw Foundation::ArgumentNullError("codec");
    }
    if (Foundation::Text::IsNullOrWhiteSpace(slotId) || Foundation::Text::IsNullOrWhiteSpace(ownerPlayerId)) {
        throw ArgumentError("Store slot and owner are required.", "slotId");
    }
    auto loaded = repository->Load(slotId);
    if (loaded.Success && loaded.Document) {
        // FromDocument is told which copy was read but not its file name, so the name is filled in
        // afterwards, for example "slot-1.bak" for the backup of slot-1.
        auto state = FromDocument(*loaded.Document, std::move(codec), slotId, ownerPlayerId, loaded.Source);
        state.SourceFile = Persistence::Storage::SaveFileName(slotId, loaded.Source);
        return state;
    }
    using Persistence::Serialization::SaveDecodeError;
    // A file of zero bytes also decodes to EmptyInput, so the error alone does not prove a new
    // store. HasStoredData must be false as well, or an emptied save would pass for a fresh start.
    if (!loaded.HasStoredData && loaded.DecodeError == SaveDecodeError::EmptyInput && !checkpointRequired) {
        return std::nullopt;
    }
    // Every file tried, each with its own error and detail ("from A: error (detail), nor from B: ...").
    std::string message = "Store checkpoint could not be loaded";
    const auto describe = [](SaveDecodeError error, const std::string& detail) {
        std::string text = Persistence::Serialization::ToString(error);
        return detail.empty() ? text : text + " (" + detail + ")";
    };
    bool sealFailed = false;
    for (const auto& failure : loaded.Failures) {
        // Comparing addresses finds the first entry, which works because the loop variable is a
        // reference into the vector. Two failures read " from slot-1.save: ..., nor from
        // slot-1.bak: ...".
        message += (&failure == &loaded.Failures.front() ? " from " : ", nor from ") +
                   Persistence::Storage::SaveFileName(slotId, failure.File) + ": " +
                   describe(failure.Error, failure.Detail);
        // A wrong checksum in an unsealed envelope gives the same error code, so the detail text
        // must match too. Once set, the flag survives later files that fail for another reason.
        sealFailed = sealFailed || (failure.Error == SaveDecodeError::ChecksumMismatch &&
                                    failure.Detail == Codec::ProtectionFailedDetail);
    }
    // With no file tried there is no list to print, and the overall error of the load stands in
    // for it.
    if (loaded.Failures.empty()) {
        message += ": " + describe(loaded.DecodeError, loaded.Detail);
    }
    // Added once after all the files, even when several seals failed.
    if (sealFailed) {
        message += "; the save keys may differ from the ones that sealed it";
    }
    throw Foundation::InvalidOperationError(message);
}

std::string StoreCheckpointState::SourceNote() const {
    return Source == LoadSource::Backup ? " from the backup " + SourceFile : std::string();
}

void StoreCheckpointState::RequireCompatibleVersions(const SaveDocument* document) {
    if (document == nullptr) {
        throw ArgumentError("Invalid store checkpoint.", "document");
    }
    for (const auto& section : document->Sections) {
        const auto* window = S::Find(section.TypeId);
        // An unknown type id counts as incompatible instead of being skipped, and the null test
        // must come first because the bounds are read through the pointer. Tutorial's window is 1
        // to 2, so a stored version 3 throws with 150 and 3.
        if (window == nullptr || section.SchemaVersion < window->MinimumVersion ||
            section.SchemaVersion > window->MaximumVersion) {
            throw StoreCheckpointCompatibilityError(section.TypeId, section.SchemaVersion);
        }
    }
}

StoreCheckpointState StoreCheckpointState::FromDocument(const SaveDocument& document,
                                                        std::shared_ptr<const Codec> codec, std::string_view slotId,
                                                        std::string_view ownerPlayerId, LoadSource source) {
    RequireCompatibleVersions(&document);
    if (!codec) {
        throw Foundation::ArgumentNullError("codec");
    }

    // The map holds pointers into the caller's document, which outlives this call. For a repeated
    // type, emplace keeps the earlier entry while the count goes on rising.
    std::map<std::uint16_t, const SaveSection*> first;
    std::map<std::uint16_t, std::int32_t> count;
    for (const auto& section : document.Sections) {
        first.emplace(section.TypeId, &section);
        ++count[section.TypeId];
    }
    // Indexing yields 0 for an absent section, so none and two are refused by the same test.
    // Economy and day are tested ahead of the general duplicate loop because they carry their own
    // messages.
    if (count[S::Economy] != 1) {
        throw ArgumentError("Unsupported economy checkpoint version.", "document");
    }
    const SaveSection& economy = *first.at(S::Economy);
    // Version 2 must not hold either loan field. A payload that is not readable JSON passes this
    // test and is left to the section decoder further down.
    if (economy.SchemaVersion == 2) {
        const auto read = Json::Read(economy.Payload);
        if (read.Ok() && read.Root->IsObject() &&
            (read.Root->Find("loan") != nullptr || read.Root->Find("loanRevision") != nullptr)) {
            throw ArgumentError("Legacy economy section cannot carry current loan fields.", "document");
        }
    }
    if (count[S::Day] != 1) {
        throw ArgumentError("Unsupported store day checkpoint version.", "document");
    }
    for (const auto& [typeId, sections] : count) {
        if (sections > 1) {
            throw ArgumentError(MissingSections, "document");
        }
    }
    // The at() lookups below depend on these being present. Construction is not listed here, but
    // the manifest names it unconditionally.
    for (const auto typeId : {S::Inventory, S::Orders, S::Customers}) {
        if (!first.contains(typeId)) {
            throw ArgumentError(MissingSections, "document");
        }
    }

    // The manifest: the required sections at their stored versions, then each present optional section, some at
    // the one version this build reads.
    std::vector<std::uint16_t> manifest;
    // The manifest is a flat list of id and version in turn, so orders at version 2 adds 102, 2.
    auto add = [&](std::uint16_t typeId, std::uint16_t version) {
        manifest.push_back(typeId);
        manifest.push_back(version);
    };
    auto stored = [&](std::uint16_t typeId) { return first.at(typeId)->SchemaVersion; };
    add(S::Economy, stored(S::Economy));
    add(S::Inventory, stored(S::Inventory));
    add(S::Orders, stored(S::Orders));
    add(S::Day, stored(S::Day));
    add(S::Customers, stored(S::Customers));
    add(S::Construction, 1);
    if (first.contains(S::Employees)) {
        add(S::Employees, stored(S::Employees));
    }
    // A 0 stands for the stored version, which cannot clash with a real one because every window
    // starts at 1 or higher. The entries with a fixed number have a window of that single version;
    // if such a window is widened in Table, its entry here must change too, or the manifest will
    // name a version other than the stored one.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> optional = {
        {S::Licenses, 0}, {S::BossPhone, 1}, {S::BusinessGrowth, 0}, {S::Onboarding, 1}, {S::Tutorial, 0},
        {S::Cleaning, 2}, {S::Wardrobe, 2}, {S::RewardedAds, 0}, {S::Claw, 0}, {S::Begging, 1},
        {S::AutoPurchase, 1}, {S::Drone, 0}, {S::Flyers, 1}, {S::Curbside, 0}, {S::PersonalProgress, 0},
        {S::Appearance, 1}, {S::RoomPlayers, 1}, {S::SpecialEvents, 1}};
    for (const auto& [typeId, version] : optional) {
        if (first.contains(typeId)) {
            add(typeId, version == 0 ? stored(typeId) : version);
        }
    }
    // The slot and owner are used here and nowhere else in this function, so this step is what
    // ties the document to its store. The codec is copied, not moved, since sections are decoded
    // with it below.
    const Persistence::Storage::StoreCheckpointReader reader(document, slotId, ownerPlayerId, codec, manifest);

    StoreCheckpointState state;
    std::string error;
    for (const auto& section : document.Sections) {
        // Find cannot return null here because RequireCompatibleVersions has already refused
        // unknown type ids.
        if (!S::Find(section.TypeId)->Required) {
            state.OptionalSections.push_back(section);
        }
    }
    if (const auto found = first.find(S::Flyers); found != first.end()) {
        // A read that succeeds but yields no value is refused as well, with "null" as the reason
        // when the reader gave none.
        if (!Features::Flyers::Server::FlyerAuthority::TryReadSave(found->second->Payload, state.Flyers, error) ||
            !state.Flyers) {
            InvalidSection(S::Flyers, error.empty() ? "null" : error);
        }
    }
    if (const auto found = first.find(S::Curbside); found != first.end()) {
        Features::Curbside::Shared::CurbsideSave curbside;
        if (!Features::Curbside::Shared::CurbsideJson::TryRead(found->second->Payload, curbside, &error)) {
            InvalidSection(S::Curbside, error);
        }
        state.Curbside = std::move(curbside);
    }
    state.Revision = reader.Revision();
    state.Source = source;

    if (!codec->TryDeserializeSection(first.at(S::Economy)->Payload, state.Economy, error)) {
        InvalidSection(S::Economy, error);
    }
    Features::Inventory::Shared::InventoryStoreSaveDto inventory;
    if (!codec->TryDeserializeSection(first.at(S::Inventory)->Payload, inventory, error)) {
        InvalidSection(S::Inventory, error);
    }
    // Boxes are relocated while loading, so the state never exposes the legacy entrance positions.
    state.Inventory = RelocateEntranceStacks(std::move(inventory));
    // This reader reports failure by throwing, so the exception is caught to put the section
    // number in front. Other exception types pass through as they are.
    try {
        state.OrdersSchemaVersion = stored(S::Orders);
        state.Orders =
            Features::Orders::Server::OrdersAuthorityRuntime::ReadSave(stored(S::Orders), first.at(S::Orders)->Payload);
    } catch (const ArgumentError& failure) {
        InvalidSection(S::Orders, failure.what());
    }
    auto day = Features::StoreDay::Server::ReadStoreDaySave(stored(S::Day), first.at(S::Day)->Payload);
    if (!day.Ok()) {
        InvalidSection(S::Day, day.Error);
    }
    state.Day = std::move(*day.Save);
    std::optional<Features::Customers::Server::CustomerEntitiesSaveDto> customers;
    // The whole section is passed instead of just its payload, so the schema version goes with it.
    if (!Features::Customers::Server::CustomerEntitiesSaveSection::TryRead(first.at(S::Customers), customers, error)) {
        InvalidSection(S::Customers, error);
    }
    state.Customers = std::move(*customers);
    Construction::Shared::ConstructionStoreSaveDto construction;
    if (!Construction::Shared::ConstructionJson::TryReadObject(first.at(S::Construction)->Payload, construction,
                                                                &error)) {
        InvalidSection(S::Construction, error);
    }
    state.Construction = std::move(construction);
    return state;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
