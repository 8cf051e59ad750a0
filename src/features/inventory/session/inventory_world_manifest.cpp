/*
 * Turns the text of a world manifest into a checked InventoryWorldManifest, and that into the
 * inventory snapshot a new world begins with. TryLoadFile reads a file and hands its text to
 * TryParse, which runs three stages in order: JSON reading, strict mapping through the WireMapping
 * tables into a ManifestDocument, then the rules of ManifestCheck. The first stage that fails
 * writes the error and leaves the manifest empty. A document that passes is moved into the
 * constructor, which sorts the lists by id, so CreateSnapshot can copy them in a stable order
 * without checking again.
 */
#include "features/inventory/session/inventory_world_manifest.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace Mapping = Networking::Protocol::Mapping;
namespace Shared = Features::Inventory::Shared;
using Mapping::FieldRule;
using Shared::InventoryWireContract;

namespace {

// The document as read; the definitions are the manifest's own records.
struct ManifestDocument {
    // The default 0 differs from the supported schema 1, so a document object that was never
    // filled cannot pass the version check.
    std::int32_t SchemaVersion = 0;
    std::vector<CarryableDefinition> Carryables;
    std::vector<BoxDefinition> Boxes;
    std::vector<ShelfDefinition> Shelves;
};

}  // namespace

// Found by argument-dependent lookup from the mapping templates.
const Mapping::RecordMap<BoxDefinition>& WireMapping(Mapping::Tag<BoxDefinition>) {
    // Required refuses an absent member and NotNull a present one that is null, so no field
    // silently keeps its default from BoxDefinition. The same rule pair guards the other tables
    // below.
    constexpr auto R = FieldRule::Required | FieldRule::NotNull;
    // Built on the first call and kept for the life of the program, which is what makes returning
    // a reference valid. Refusing unknown members turns a misspelt or extra name, such as
    // "colour", into an error instead of ignored data.
    static const auto map = Mapping::RecordMap<BoxDefinition>()
                                .Add<&BoxDefinition::BoxEntityId>("boxEntityId", R)
                                .Add<&BoxDefinition::ProductId>("productId", R)
                                .Add<&BoxDefinition::StorageType>("storageType", R)
                                .Add<&BoxDefinition::RemainingQuantity>("remainingQuantity", R)
                                .Add<&BoxDefinition::Capacity>("capacity", R)
                                .Add<&BoxDefinition::IsOpen>("isOpen", R)
                                .Add<&BoxDefinition::Position>("position", R)
                                .Add<&BoxDefinition::Rotation>("rotation", R)
                                .RefuseUnknownMembers();
    return map;
}

// A kind number is mapped here without judging it; ManifestCheck decides later that a carryable
// has to be a tool.
const Mapping::RecordMap<CarryableDefinition>& WireMapping(Mapping::Tag<CarryableDefinition>) {
    constexpr auto R = FieldRule::Required | FieldRule::NotNull;
    static const auto map = Mapping::RecordMap<CarryableDefinition>()
                                .Add<&CarryableDefinition::EntityId>("entityId", R)
                                .Add<&CarryableDefinition::Kind>("kind", R)
                                .Add<&CarryableDefinition::ContentId>("contentId", R)
                                .Add<&CarryableDefinition::InitiallyStored>("initiallyStored", R)
                                .Add<&CarryableDefinition::Position>("position", R)
                                .Add<&CarryableDefinition::Rotation>("rotation", R)
                                .RefuseUnknownMembers();
    return map;
}

// productId must be present even for a lane without a product: such a lane is written with an
// empty string, not with null or a missing member.
const Mapping::RecordMap<LaneDefinition>& WireMapping(Mapping::Tag<LaneDefinition>) {
    constexpr auto R = FieldRule::Required | FieldRule::NotNull;
    static const auto map = Mapping::RecordMap<LaneDefinition>()
                                .Add<&LaneDefinition::LaneId>("laneId", R)
                                .Add<&LaneDefinition::ProductId>("productId", R)
                                .Add<&LaneDefinition::Quantity>("quantity", R)
                                .Add<&LaneDefinition::Capacity>("capacity", R)
                                .RefuseUnknownMembers();
    return map;
}

// Shelves have no rotation, so a "rotation" member on a shelf is refused as unknown. The lanes are
// mapped through the LaneDefinition table above.
const Mapping::RecordMap<ShelfDefinition>& WireMapping(Mapping::Tag<ShelfDefinition>) {
    constexpr auto R = FieldRule::Required | FieldRule::NotNull;
    static const auto map = Mapping::RecordMap<ShelfDefinition>()
                                .Add<&ShelfDefinition::ShelfEntityId>("shelfEntityId", R)
                                .Add<&ShelfDefinition::StorageType>("storageType", R)
                                .Add<&ShelfDefinition::Position>("position", R)
                                .Add<&ShelfDefinition::Lanes>("lanes", R)
                                .RefuseUnknownMembers();
    return map;
}

namespace {

// Sits in an unnamed namespace because ManifestDocument does; argument-dependent lookup still
// finds it, as both share that namespace. All three lists must be present, though each may be
// empty.
const Mapping::RecordMap<ManifestDocument>& WireMapping(Mapping::Tag<ManifestDocument>) {
    constexpr auto R = FieldRule::Required | FieldRule::NotNull;
    static const auto map = Mapping::RecordMap<ManifestDocument>()
                                .Add<&ManifestDocument::SchemaVersion>("schemaVersion", R)
                                .Add<&ManifestDocument::Carryables>("carryables", R)
                                .Add<&ManifestDocument::Boxes>("boxes", R)
                                .Add<&ManifestDocument::Shelves>("shelves", R)
                                .RefuseUnknownMembers();
    return map;
}

// Accepts coordinates from -10000 to 10000 inclusive on each axis; 20000, NaN and infinity are
// refused. The error texts in Shelf and Pose repeat the limit as words, so a change here has to be
// made there too.
bool Finite(const InventoryPositionDto& p) {
    constexpr double limit = 10000.0;
    return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z) && std::fabs(p.X) <= limit &&
           std::fabs(p.Y) <= limit && std::fabs(p.Z) <= limit;
}

bool Usable(const InventoryRotationDto& r) {
    if (!std::isfinite(r.X) || !std::isfinite(r.Y) || !std::isfinite(r.Z) || !std::isfinite(r.W)) {
        return false;
    }
    // This is the squared length, computed in double. The threshold 1e-8 therefore stands for a
    // length of 0.0001: (0,0,0,1) gives 1 and passes, (0,0,0,0) gives 0 and fails. Unit length is
    // not demanded, so (0,0,0,2) with a squared length of 4 passes and is stored unnormalised.
    const double norm = static_cast<double>(r.X) * r.X + static_cast<double>(r.Y) * r.Y +
                        static_cast<double>(r.Z) * r.Z + static_cast<double>(r.W) * r.W;
    return norm > 1e-8;
}

// An enum variable can hold a number that has no named value, and the mapping lets one such as 7
// through, so the named values are tested here. A new storage type must be added to this list
// before manifests can use it.
bool KnownStorage(InventoryStorageType type) {
    return type == InventoryStorageType::Ambient || type == InventoryStorageType::Refrigerated ||
           type == InventoryStorageType::Frozen;
}

std::string Quoted(std::string_view kind, std::string_view id) {
    return std::string(kind) + " '" + std::string(id) + "'";
}

// Checks what the document itself can get wrong; the first fault becomes `error`.
class ManifestCheck {
public:
    // The catalog is borrowed and may be null, which switches off the product lookups. The caller
    // has to keep it alive until Run returns. Use a fresh check per document, since the collected
    // entity ids are not cleared between runs.
    explicit ManifestCheck(Shared::ProductCatalog* catalog) : _catalog(catalog) {}

    // Stops at the first fault in checking order, which is tools, boxes, then shelves, whatever
    // order the document uses. An id shared by a box and a shelf is therefore reported against the
    // shelf.
    bool Run(const ManifestDocument& document, std::string& error) {
        if (document.SchemaVersion != InventoryWorldManifest::SchemaVersion) {
            return Fail(error, "Unsupported inventory world manifest schema " + std::to_string(document.SchemaVersion) +
                                   " (expected " + std::to_string(InventoryWorldManifest::SchemaVersion) + ").");
        }
        for (const auto& tool : document.Carryables) {
            if (!Carryable(tool, error)) {
                return false;
            }
        }
        for (const auto& box : document.Boxes) {
            if (!Box(box, error)) {
                return false;
            }
        }
        for (const auto& shelf : document.Shelves) {
            if (!Shelf(shelf, error)) {
                return false;
            }
        }
        return true;
    }

private:
    // The constant false lets a caller record the message and leave in one return statement.
    static bool Fail(std::string& error, std::string message) {
        error = std::move(message);
        return false;
    }

    // Tools, boxes and shelves share one set of ids, so a shelf cannot reuse a box's id even
    // though they live in different lists. The form is tested first, so an invalid id never enters
    // the set.
    bool Entity(std::string_view kind, const std::string& id, std::string& error) {
        if (!InventoryWireContract::IsValidStableId(id)) {
            return Fail(error, Quoted(kind, id) + " requires a stable entity id.");
        }
        if (!_entityIds.insert(id).second) {
            return Fail(error, Quoted(kind, id) + " repeats an entity id of the manifest.");
        }
        return true;
    }

    // With a catalog: the product exists, is kept at `storage` and `capacity` is its shelf capacity.
    bool Product(std::string_view owner, const std::string& productId, InventoryStorageType storage,
                 std::int32_t capacity, std::string& error) {
        // The form of the id is checked even when there is no catalog to look it up in.
        if (!InventoryWireContract::IsValidStableId(productId)) {
            return Fail(error, std::string(owner) + " names an invalid product id '" + productId + "'.");
        }
        if (!_catalog) {
            return true;
        }
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
        if (!_catalog->TryGet(productId, product) || !product) {
            return Fail(error, std::string(owner) + " names product '" + productId + "', which the catalog lacks.");
        }
        // Compared by number, so the catalog's storage values have to be numbered like
        // InventoryStorageType. CreateSnapshot relies on the same match when it converts them.
        if (static_cast<int>(product->ShelfStorageType()) != static_cast<int>(storage)) {
            return Fail(error, std::string(owner) + " keeps product '" + productId +
                                   "' at a storage type other than the catalog's.");
        }
        // The capacity must be equal, not merely within the limit: for a product with shelf
        // capacity 24, both 30 and 12 are refused. Boxes and lanes follow the same rule.
        if (product->ShelfCapacity() != capacity) {
            return Fail(error, std::string(owner) + " holds product '" + productId + "' with capacity " +
                                   std::to_string(capacity) + "; the catalog's is " +
                                   std::to_string(product->ShelfCapacity()) + ".");
        }
        return true;
    }

    // The pose is checked last and also for a tool that starts stored, because CreateSnapshot
    // gives stored tools a physics state as well.
    bool Carryable(const CarryableDefinition& tool, std::string& error) {
        const auto name = Quoted("Carryable", tool.EntityId);
        if (!Entity("Carryable", tool.EntityId, error)) {
            return false;
        }
        if (tool.Kind != NetworkCarryableKind::Tool) {
            return Fail(error, name + " must be a tool; product boxes belong in \"boxes\".");
        }
        if (!InventoryWireContract::IsValidStableId(tool.ContentId)) {
            return Fail(error, name + " requires a stable content id.");
        }
        // InitiallyStored ends up as IsStored in the snapshot. Another tool, such as the ladder,
        // may be listed, but has to start loose.
        if (tool.InitiallyStored && tool.ContentId != InventoryWireContract::BroomContentId &&
            tool.ContentId != InventoryWireContract::PricingGunContentId) {
            return Fail(error, name + " cannot start stored: only the broom and the pricing gun have storage.");
        }
        return Pose(name, tool.Position, tool.Rotation, error);
    }

    bool Box(const BoxDefinition& box, std::string& error) {
        const auto name = Quoted("ProductBox", box.BoxEntityId);
        if (!Entity("ProductBox", box.BoxEntityId, error)) {
            return false;
        }
        if (!KnownStorage(box.StorageType)) {
            return Fail(error, name + " has an unknown storage type.");
        }
        // With capacity 24, a remaining quantity of 0 to 24 passes and 25 fails, so an empty box
        // is allowed. Testing the range before the catalog means 25 of 24 is reported as a range
        // fault.
        if (box.Capacity <= 0 || box.RemainingQuantity < 0 || box.RemainingQuantity > box.Capacity) {
            return Fail(error, name + " requires 0 to capacity units and a positive capacity.");
        }
        // The short circuit matters: Pose runs after Product has succeeded, so it cannot overwrite
        // Product's message.
        return Product(name, box.ProductId, box.StorageType, box.Capacity, error) &&
               Pose(name, box.Position, box.Rotation, error);
    }

    bool Shelf(const ShelfDefinition& shelf, std::string& error) {
        const auto name = Quoted("Shelf", shelf.ShelfEntityId);
        if (!Entity("Shelf", shelf.ShelfEntityId, error)) {
            return false;
        }
        if (!KnownStorage(shelf.StorageType)) {
            return Fail(error, name + " has an unknown storage type.");
        }
        if (!Finite(shelf.Position)) {
            return Fail(error, name + " requires a finite position within 10000 m.");
        }
        // Made anew for each shelf, so two shelves may both have a "lane.1". Lane ids are also
        // kept apart from the entity ids.
        std::set<std::string, Foundation::Text::Utf16OrdinalLess> laneIds;
        for (const auto& lane : shelf.Lanes) {
            const auto laneName = name + " lane '" + lane.LaneId + "'";
            // An invalid id short-circuits before the insert; a valid one is inserted and fails if
            // this shelf already has it.
            if (!InventoryWireContract::IsValidStableId(lane.LaneId) || !laneIds.insert(lane.LaneId).second) {
                return Fail(error, laneName + " requires a stable lane id unique on its shelf.");
            }
            // An empty product id marks an unassigned lane. It must have zero quantity and
            // capacity, and it skips Product, which would refuse the empty id.
            if (lane.ProductId.empty()) {
                if (lane.Quantity != 0 || lane.Capacity != 0) {
                    return Fail(error, laneName + " has no product and must hold nothing.");
                }
                continue;
            }
            if (lane.Capacity <= 0 || lane.Quantity < 0 || lane.Quantity > lane.Capacity) {
                return Fail(error, laneName + " requires 0 to capacity units and a positive capacity.");
            }
            // Lanes have no storage type of their own. The shelf's is passed on, so with a catalog
            // a refrigerated shelf can offer only products the catalog keeps refrigerated.
            if (!Product(laneName, lane.ProductId, shelf.StorageType, lane.Capacity, error)) {
                return false;
            }
        }
        return true;
    }

    static bool Pose(const std::string& name, const InventoryPositionDto& position,
                     const InventoryRotationDto& rotation, std::string& error) {
        if (!Finite(position)) {
            return Fail(error, name + " requires a finite position within 10000 m.");
        }
        if (!Usable(rotation)) {
            return Fail(error, name + " requires a finite, non-zero rotation.");
        }
        return true;
    }

    // Not owned; TryParse holds the shared pointer while the check runs.
    Shared::ProductCatalog* _catalog;
    // Grows across the three loops of Run, which is how a repeat between different lists is
    // noticed.
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> _entityIds;
};

// The order is ordinal, not numeric: "box.10" comes before "box.2". Items with equal ids keep
// their relative order, which matters for lists given straight to the public constructor, where
// repeats are not refused.
template <class T, class Id>
void SortBy(std::vector<T>& items, Id id) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return Foundation::Text::Utf16OrdinalLess{}(id(a), id(b)); });
}

// Sets no simulation owner, so the body keeps the default for that field. The entity id is
// repeated inside the state and has to match the box or tool that carries it.
Shared::PhysicsStateDto RestingState(const std::string& entityId, const InventoryPositionDto& position,
                                     const InventoryRotationDto& rotation) {
    Shared::PhysicsStateDto state;
    state.EntityId = entityId;
    state.SimulationMode = Shared::PhysicsSimulationMode::OwnerSimulated;
    state.AuthorityEpoch = 0;
    state.Position = Shared::PhysicsPositionDto{position.X, position.Y, position.Z};
    state.Rotation = Shared::PhysicsRotationDto{rotation.X, rotation.Y, rotation.Z, rotation.W};
    state.Sleeping = true;
    return state;
}

}  // namespace

// Sorts but does not validate; the rules of ManifestCheck hold for manifests made by TryParse, not
// for lists passed in directly. The catalog may be null.
InventoryWorldManifest::InventoryWorldManifest(std::shared_ptr<Shared::ProductCatalog> productCatalog,
                                               std::vector<CarryableDefinition> worldCarryables,
                                               std::vector<BoxDefinition> boxes, std::vector<ShelfDefinition> shelves)
    : _productCatalog(std::move(productCatalog)),
      _worldCarryables(std::move(worldCarryables)),
      _boxes(std::move(boxes)),
      _shelves(std::move(shelves)) {
    // Sorts the members, since the parameters have already been moved from. The accessors return
    // references to the ids, which spares a string copy per comparison.
    SortBy(_worldCarryables, [](const CarryableDefinition& d) -> const std::string& { return d.EntityId; });
    SortBy(_boxes, [](const BoxDefinition& d) -> const std::string& { return d.BoxEntityId; });
    SortBy(_shelves, [](const ShelfDefinition& d) -> const std::string& { return d.ShelfEntityId; });
}

bool InventoryWorldManifest::TryParse(std::string_view text, std::shared_ptr<Shared::ProductCatalog> productCatalog,
                                      std::optional<InventoryWorldManifest>& manifest, std::string& error) {
    // Cleared before anything can fail, so a caller reusing the same optional never sees an
    // earlier manifest after a refusal.
    manifest.reset();
    error.clear();
    const auto read = Json::Read(text);
    if (!read.Ok()) {
        error = std::string("Inventory world manifest is not JSON: ") + read.Detail;
        return false;
    }
    ManifestDocument document;
    std::string detail;
    // The detail starts with the JSON path of the fault, for example $.boxes, which completes the
    // sentence in the error.
    if (!Mapping::FromJsonValue(*read.Root, document, detail)) {
        error = "Inventory world manifest is malformed at " + detail;
        return false;
    }
    // Looking up products can raise a Foundation::Error from the catalog. It is turned into an
    // ordinary refusal here; other exception types are not caught.
    try {
        ManifestCheck check(productCatalog.get());
        if (!check.Run(document, error)) {
            error = "Inventory world manifest: " + error;
            return false;
        }
    } catch (const Foundation::Error& failure) {
        error = std::string("Inventory world manifest: the product catalog cannot be read: ") + failure.what();
        return false;
    }
    // The catalog is moved only now, after the check that borrowed its raw pointer has gone out of
    // scope.
    manifest.emplace(std::move(productCatalog), std::move(document.Carryables), std::move(document.Boxes),
                     std::move(document.Shelves));
    return true;
}

bool InventoryWorldManifest::TryLoadFile(const std::string& path,
                                         std::shared_ptr<Shared::ProductCatalog> productCatalog,
                                         std::optional<InventoryWorldManifest>& manifest, std::string& error) {
    // Done here as well as in TryParse, because an unreadable file returns before TryParse is
    // reached.
    manifest.reset();
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // Inserting a stream buffer that yields no characters sets the fail bit, so an empty file is
    // reported as one that cannot be read, not as bad JSON. Binary mode keeps the bytes as they
    // are on disk.
    if (!file || !(text << file.rdbuf())) {
        error = "Inventory world manifest '" + path + "' cannot be read.";
        return false;
    }
    return TryParse(text.str(), std::move(productCatalog), manifest, error);
}

InventorySnapshotDto InventoryWorldManifest::CreateSnapshot() const {
    InventorySnapshotDto snapshot;
    // Without a catalog the product rules stay empty, while the boxes and lanes still carry their
    // product ids.
    if (_productCatalog) {
        for (const auto& product : _productCatalog->Products()) {
            snapshot.Products.push_back(Shared::InventoryProductRuleDto{
                product->ProductId(), static_cast<InventoryStorageType>(static_cast<int>(product->ShelfStorageType())),
                product->ShelfCapacity()});
        }
        // Sorted here because the catalog's own order is not relied on; the boxes, tools and
        // shelves were sorted by the constructor.
        SortBy(snapshot.Products,
               [](const Shared::InventoryProductRuleDto& r) -> const std::string& { return r.ProductId; });
    }
    for (const auto& definition : _boxes) {
        Shared::ProductBoxStateDto box;
        box.BoxEntityId = definition.BoxEntityId;
        box.ProductId = definition.ProductId;
        box.StorageType = definition.StorageType;
        box.RemainingQuantity = definition.RemainingQuantity;
        box.Capacity = definition.Capacity;
        box.IsOpen = definition.IsOpen;
        box.Physics = RestingState(definition.BoxEntityId, definition.Position, definition.Rotation);
        snapshot.Boxes.push_back(std::move(box));
    }
    for (const auto& definition : _worldCarryables) {
        Shared::NetworkCarryableStateDto tool;
        tool.EntityId = definition.EntityId;
        tool.ContentId = definition.ContentId;
        tool.Kind = definition.Kind;
        tool.IsStored = definition.InitiallyStored;
        // A stored tool also gets a resting body at its manifest pose, so IsStored is what tells
        // it apart from a loose one.
        tool.Physics = RestingState(definition.EntityId, definition.Position, definition.Rotation);
        snapshot.WorldCarryables.push_back(std::move(tool));
    }
    for (const auto& definition : _shelves) {
        Shared::ShelfFixtureStateDto shelf;
        shelf.ShelfEntityId = definition.ShelfEntityId;
        shelf.StorageType = definition.StorageType;
        shelf.Position = definition.Position;
        // Lanes are copied in document order, which the constructor leaves alone.
        for (const auto& lane : definition.Lanes) {
            shelf.Lanes.push_back(
                Shared::ShelfLaneStateDto{lane.LaneId, lane.ProductId, lane.Quantity, lane.Capacity, 0});
        }
        snapshot.Shelves.push_back(std::move(shelf));
    }
    return snapshot;
}

}  // namespace Quorvane::Pellowick::Session::Inventory
