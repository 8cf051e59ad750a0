// The layout check of a store checkpoint and the two repairs of older saves.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/construction_grid.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Foundation::ArgumentError;
using S = StoreCheckpointSections;
using Ordinal = std::set<std::string, Foundation::Text::Utf16OrdinalLess>;

namespace {

// The checkout station that may be saved without a building of its own; ValidateLayoutLinks takes
// it out before matching stations with construction.
constexpr std::string_view InitialCheckoutId = "checkout.initial";
constexpr std::string_view YardProjectId = "tree.yard";

[[noreturn]] void Refuse(const char* message) { throw ArgumentError(message, "checkpoint"); }

// A saved id as it goes into an error text: quoted, at most 64 bytes, ASCII control characters as '?'.
std::string QuotedSavedId(std::string_view id) {
    // The cut comes before the replacement, and each control byte becomes one '?', so the result
    // has at most 66 bytes with its quotes. An id of "rack", a line feed and "1" is shown as
    // "rack?1".
    std::string text = "\"";
    for (const char c : Foundation::Text::TruncateUtf8Bytes(id, 64)) {
        // The comparison needs the unsigned value: where char is signed, the bytes of a non-ASCII
        // character are negative and would all count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        text += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return text + "\"";
}

// A refusal naming the saved box and the slot it claims.
[[noreturn]] void RefuseBox(const char* message, const Features::Inventory::Shared::ProductBoxStateDto& box) {
    throw ArgumentError(std::string(message) + " Box " + QuotedSavedId(box.BoxEntityId) + ", slot " +
                            QuotedSavedId(box.BoxStorageSlotId) + ".",
                        "checkpoint");
}

// The legacy stockroom cabinets and the cells their racks take.
struct LegacyCabinet {
    std::string_view Id;
    std::int32_t CellX;
};
// When a box names one of these ids and no such instance is saved, MigrateAndValidateBoxRacks
// builds the rack at this CellX.
constexpr LegacyCabinet LegacyCabinets[] = {
    {"stockroom.cabinet.1", 28}, {"stockroom.cabinet.2", 35}, {"stockroom.cabinet.3", 43}};

// The saved begging signs' stall ids, after the save's own checks.
std::vector<std::string> BeggingStallIds(const std::string& payload) {
    // Returns the ids in saved order. Text that is not JSON, a missing or non-array `Signs` and
    // more than four signs are refused, while an empty array passes and gives an empty list.
    const auto read = Json::Read(payload);
    const Json::Value* signs = read.Ok() && read.Root->IsObject() ? read.Root->Find("Signs") : nullptr;
    if (signs == nullptr || !signs->IsArray() || signs->Items().size() > 4) {
        Refuse("Invalid saved begging signs.");
    }
    std::vector<std::string> ids;
    Ordinal seen;
    for (const auto& sign : signs->Items()) {
        const Json::Value* stall = sign.IsObject() ? sign.Find("StallId") : nullptr;
        const std::string* id = stall != nullptr ? stall->AsString() : nullptr;
        // The order of the tests matters: the null test guards the dereference, and only a valid
        // id reaches the set, where a failed insert means that two signs claim the same stall.
        if (id == nullptr || !Multiplayer::Core::NetworkIdentityRules::IsValidStableId(*id) ||
            !seen.insert(*id).second) {
            Refuse("Invalid saved begging sign.");
        }
        ids.push_back(*id);
    }
    return ids;
}

// Returns the first match or null. The pointer goes into the vector and is valid only until the
// vector grows.
const Construction::Shared::BuildableInstanceDto* FindInstance(
    const std::vector<Construction::Shared::BuildableInstanceDto>& instances, std::string_view id) {
    for (const auto& instance : instances) {
        if (instance.InstanceId == id) {
            return &instance;
        }
    }
    return nullptr;
}

}  // namespace

// Moves boxes that still stand at the computed spot of their delivery column by 9 along X. Works
// on its own copy of the save and leaves a box as it is when its column is outside 1 to 32 or it
// has no saved position.
Features::Inventory::Shared::InventoryStoreSaveDto StoreCheckpointState::RelocateEntranceStacks(
    Features::Inventory::Shared::InventoryStoreSaveDto save) {
    for (auto& box : save.Boxes) {
        const std::int32_t column = box.DeliveryColumn;
        if (column < 1 || column > 32 || !box.Physics || !box.Physics->Position) {
            continue;
        }
        // The zero-based column is split into parts: the low two bits choose one of four X places,
        // the next three bits add 1.5, 0.75 and 3.0 to Z. Column 8 gives a = 7, so x = 6.0 and z =
        // -15.8; column 32 gives a = 31, so x = 6.0 and z = -12.05.
        const std::int32_t a = column - 1;
        const double x = 1.5 + 1.5 * (a % 4);
        const double z = -17.3 + 1.5 * ((a >> 2) & 1) + 0.75 * ((a >> 3) & 1) + 3.0 * ((a >> 4) & 1);
        auto& position = *box.Physics->Position;
        // The tolerance absorbs float rounding, while a box that was moved elsewhere is kept where
        // it is. A relocated box no longer matches (column 8 goes from X 6 to 15), so running this
        // again on the result changes nothing.
        if (std::abs(static_cast<double>(position.X) - x) <= 0.01 &&
            std::abs(static_cast<double>(position.Z) - z) <= 0.01) {
            position.X += 9.0f;
        }
    }
    return save;
}

// An absent section, unreadable text or an unexpected shape counts as not completed and is not
// refused here; ValidateLayoutLinks then treats the area as locked.
bool StoreCheckpointState::IsGrowthProjectCompleted(std::string_view projectId) const {
    const auto* section = FindOptional(S::BusinessGrowth);
    if (section == nullptr) {
        return false;
    }
    const auto read = Json::Read(section->Payload);
    const Json::Value* state = read.Ok() && read.Root->IsObject() ? read.Root->Find("State") : nullptr;
    const Json::Value* projects = state != nullptr && state->IsObject() ? state->Find("Projects") : nullptr;
    if (projects == nullptr || !projects->IsArray()) {
        return false;
    }
    for (const auto& project : projects->Items()) {
        const Json::Value* id = project.IsObject() ? project.Find("Id") : nullptr;
        const Json::Value* completed = project.IsObject() ? project.Find("Completed") : nullptr;
        // Only a true boolean counts. An entry that fails the test does not end the search, so a
        // later entry with the same id can still answer yes.
        if (id != nullptr && id->AsString() != nullptr && *id->AsString() == projectId && completed != nullptr &&
            completed->AsBool() == std::optional<bool>(true)) {
            return true;
        }
    }
    return false;
}

// Checks that each box in a rack slot has its rack, and adds a missing legacy cabinet to
// Construction on the way. Other missing racks are refused.
void StoreCheckpointState::MigrateAndValidateBoxRacks(const std::vector<std::string>& fixedSlots) {
    auto& instances = Construction.Instances;
    for (const auto& box : Inventory.Boxes) {
        const std::string& slot = box.BoxStorageSlotId;
        // A box without a slot or in a cart slot needs no rack.
        if (slot.empty() || Features::Inventory::Shared::InventoryWireContract::CartIndex(slot) >= 0) {
            continue;
        }
        if (std::find(fixedSlots.begin(), fixedSlots.end(), slot) != fixedSlots.end()) {
            continue;  // a slot of the scene itself, always there
        }
        std::string rackId;
        std::int32_t index = 0;
        if (!Construction::Shared::StockroomConstruction::TryParseSlot(slot, rackId, index)) {
            RefuseBox("Invalid saved rack slot.", box);
        }
        const auto* rack = FindInstance(instances, rackId);
        // The added rack goes into the same list that is searched, so a second box in the same
        // cabinet finds it and the cabinet is added once. A box in "stockroom.cabinet.2" with no
        // such instance adds a rack at CellX 35.
        if (rack == nullptr) {
            for (const auto& cabinet : LegacyCabinets) {
                if (cabinet.Id == rackId) {
                    Construction::Shared::BuildableInstanceDto added;
                    added.InstanceId = rackId;
                    added.DefinitionId = std::string(Construction::Shared::StockroomConstruction::RackDefinition);
                    added.Pose = Construction::Shared::GridPoseDto(
                        std::string(Construction::Shared::StockroomConstruction::AreaId), cabinet.CellX, 0, 0);
                    instances.push_back(std::move(added));
                    // Taken after the push, because growing the vector can move its elements and
                    // leave older pointers invalid. The outer loop runs over the boxes and is not
                    // disturbed.
                    rack = &instances.back();
                    break;
                }
            }
        }
        if (rack == nullptr) {
            RefuseBox("Saved box references a missing rack.", box);
        }
        // Having the right id is not enough: another kind of building may carry the id the slot
        // names.
        if (!Construction::Shared::StockroomConstruction::IsRack(rack->DefinitionId)) {
            RefuseBox("Saved box references a non-rack building.", box);
        }
    }
}

void StoreCheckpointState::ValidateLayoutLinks(Construction::Shared::BuildableCatalog* catalog,
                                               const std::vector<std::string>& fixedSlots) {
    if (catalog == nullptr) {
        throw Foundation::ArgumentNullError("catalog");
    }
    // Must run first: the racks it adds are then checked against the catalog below like the saved
    // instances.
    MigrateAndValidateBoxRacks(fixedSlots);

    if (const auto* begging = FindOptional(S::Begging)) {
        for (const auto& stallId : BeggingStallIds(begging->Payload)) {
            const auto* stall = FindInstance(Construction.Instances, stallId);
            if (stall == nullptr || !Construction::Shared::OutdoorConstruction::IsStall(stall->DefinitionId)) {
                Refuse("Saved begging sign does not match construction.");
            }
        }
    }

    // Shelves and stations are matched by elimination: the saved ids are collected, each building
    // with such a feature takes its id out, and whatever is left at the end has no building.
    // Duplicates are refused while collecting, because a set would silently merge them.
    Ordinal shelves;
    for (const auto& shelf : Inventory.Shelves) {
        if (!shelves.insert(shelf.ShelfEntityId).second) {
            Refuse("Invalid saved shelves.");
        }
    }
    Ordinal stations;
    for (const auto& station : Customers.Stations.Stations) {
        if (!stations.insert(station.StationId).second) {
            Refuse("Invalid saved stations.");
        }
    }
    // Erasing an id that is not there does nothing, so a save without this station passes as well.
    stations.erase(std::string(InitialCheckoutId));

    const auto& stockroom = catalog->BaseStockroomArea();
    for (const auto& instance : Construction.Instances) {
        std::shared_ptr<Construction::Shared::BuildableDefinition> definition;
        if (!catalog->TryGet(instance.DefinitionId, definition) || !definition) {
            Refuse("Unknown saved buildable definition.");
        }
        if (instance.Pose.AreaId == Construction::Shared::StockroomConstruction::AreaId) {
            const auto rule = Construction::Shared::BuildableRuleCompiler::CompileRule(*definition);
            bool beyond = false;
            // The cells are tested after the pose is applied, since the same definition covers
            // other cells at another place or rotation. MaxX still belongs to the base area: with
            // a MaxX of 40, a cell at 40 is inside and one at 41 is beyond.
            for (const auto& cell : Construction::Shared::ConstructionGrid::Transform(rule->SolidCells, instance.Pose)) {
                beyond = beyond || cell.X > stockroom.MaxX;
            }
            // The growth section is parsed only when a building really reaches past the base area.
            if (beyond && !IsGrowthProjectCompleted(YardProjectId)) {
                Refuse("Saved warehouse extension is locked.");
            }
        }
        for (const auto& binding : definition->Data().FeatureBindings) {
            if (binding.FeatureType == Construction::Shared::BuildableFeatureType::InventoryShelf) {
                // Zero erased means that no saved shelf has this id, or that an earlier instance
                // or binding already took it. Both are refused, so one saved shelf belongs to
                // exactly one shelf binding.
                if (shelves.erase(instance.InstanceId) == 0) {
                    Refuse("Saved shelf does not match construction.");
                }
            } else if (binding.FeatureType == Construction::Shared::BuildableFeatureType::Checkout) {
                if (stations.erase(instance.InstanceId) == 0) {
                    Refuse("Saved checkout does not match construction.");
                }
            }
        }
    }
    // What is left was saved as a shelf or station, but no building claimed it.
    if (!shelves.empty() || !stations.empty()) {
        Refuse("Saved fixtures are missing from construction.");
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
