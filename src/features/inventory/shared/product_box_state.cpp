/*
 * Derives a product box's placement from its slot, holder and physics fields, and reads and writes
 * lists of boxes in a compact form. IsDeliveryTemplate links the two halves: the writer uses it to
 * decide which boxes may be shortened, and the reader applies it to the referenced box and again
 * to the rebuilt one. Tuples refer to earlier boxes by list position, so both directions must go
 * through the list in order and keep one box per item. Setters that touch physics go through
 * EnsurePhysics, while the getters leave a missing record missing.
 */
#include "features/inventory/shared/product_box_state.hpp"

#include <map>
#include <tuple>

namespace Quorvane::Pellowick::Features::Inventory::Shared {

using Mapping::FieldRule;

bool ProductBoxStateDto::HasValidDeliveryColumn() const noexcept {
    if (DeliveryColumn == 0) {
        return true;
    }
    if (DeliveryColumn < 1 || DeliveryColumn > DeliveryColumns) {
        return false;
    }
    // A column stands for a resting place in the delivery stack, so being simulated by a peer,
    // stored or carried rules it out.
    return Physics && Physics->Sleeping && Physics->SimulationOwnerPeerId.empty() && BoxStorageSlotId.empty() &&
           HeldByPlayerId.empty() && HeldByEmployeeId.empty() && HeldByDroneId.empty();
}

// A player's hold is not tested here; IsOnPlayerCart adds that condition itself.
bool ProductBoxStateDto::IsInBoxStorage() const noexcept {
    return !BoxStorageSlotId.empty() && HeldByEmployeeId.empty() && HeldByDroneId.empty();
}

bool ProductBoxStateDto::IsOnPlayerCart(std::int32_t cartCapacity) const noexcept {
    // Rack slots and an empty slot id give -1, which the range test below turns into false.
    const std::int32_t index = InventoryWireContract::CartIndex(BoxStorageSlotId);
    return index >= 0 && index < cartCapacity && IsInBoxStorage() && HeldByPlayerId.empty();
}

bool ProductBoxStateDto::IsAbove(const ProductBoxStateDto& removed) const noexcept {
    // Column 0 means outside the stack, so two loose boxes are not compared. The strict comparison
    // also keeps a box from being above itself.
    return removed.DeliveryColumn > 0 && DeliveryColumn == removed.DeliveryColumn &&
           Position().Y > removed.Position().Y;
}

std::string ProductBoxStateDto::PhysicsOwnerPlayerId() const {
    return Physics ? Physics->SimulationOwnerPeerId : std::string();
}

void ProductBoxStateDto::SetPhysicsOwnerPlayerId(std::string ownerPlayerId) {
    EnsurePhysics().SimulationOwnerPeerId = std::move(ownerPlayerId);
}

std::uint32_t ProductBoxStateDto::PhysicsOwnershipEpoch() const noexcept {
    return Physics ? Physics->AuthorityEpoch : 0;
}

void ProductBoxStateDto::SetPhysicsOwnershipEpoch(std::uint32_t epoch) { EnsurePhysics().AuthorityEpoch = epoch; }

PhysicsPositionDto ProductBoxStateDto::Position() const noexcept {
    return Physics && Physics->Position ? *Physics->Position : PhysicsPositionDto{};
}

PhysicsRotationDto ProductBoxStateDto::Rotation() const noexcept {
    return Physics && Physics->Rotation ? *Physics->Rotation : PhysicsRotationDto{};
}

void ProductBoxStateDto::SetPosition(const std::optional<PhysicsPositionDto>& position) {
    EnsurePhysics().Position = position.value_or(PhysicsPositionDto{});
}

void ProductBoxStateDto::SetRotation(const std::optional<PhysicsRotationDto>& rotation) {
    EnsurePhysics().Rotation = rotation.value_or(PhysicsRotationDto{});
}

void ProductBoxStateDto::SetBoxEntityId(std::string boxEntityId) {
    // The comparison needs the previous BoxEntityId, so it must run before the member is
    // overwritten below. The new id is copied here and moved only afterwards.
    if (Physics && (Physics->EntityId.empty() || Physics->EntityId == BoxEntityId)) {
        Physics->EntityId = boxEntityId;
    }
    BoxEntityId = std::move(boxEntityId);
}

// The returned reference points into the optional and is valid only until Physics is reset. An
// existing record is returned unchanged, even if its id differs from the box's.
PhysicsStateDto& ProductBoxStateDto::EnsurePhysics() {
    if (!Physics) {
        Physics = PhysicsStateDto{};
        Physics->EntityId = BoxEntityId;
        Physics->SimulationMode = PhysicsSimulationMode::OwnerSimulated;
    }
    return *Physics;
}

bool InventoryBoxStorageRules::IsValid(const ProductBoxStateDto* box) noexcept {
    if (box == nullptr) {
        return false;
    }
    if (box->BoxStorageSlotId.empty()) {
        return true;
    }
    // HeldByEmployeeId is deliberately absent from the condition: a box that an employee carries
    // may keep its slot id.
    return InventoryWireContract::IsValidStableId(box->BoxStorageSlotId) && box->HeldByDroneId.empty() &&
           box->HeldByPlayerId.empty() && box->Physics && box->Physics->SimulationOwnerPeerId.empty() &&
           box->Physics->Sleeping;
}

bool InventoryBoxStorageRules::IsValid(const std::optional<ProductBoxStateDto>& box) noexcept {
    return IsValid(box ? &*box : nullptr);
}

// A tuple carries only the id, column and position besides the template index. The other
// properties tested here must therefore have the fixed values that the reader restores: closed,
// natural, revision 1, epoch 1 and no rotation. Column 0 needs its own test because
// HasValidDeliveryColumn accepts it.
bool IsDeliveryTemplate(const ProductBoxStateDto& box) noexcept {
    if (box.DeliveryColumn <= 0 || !box.HasValidDeliveryColumn() || box.IsOpen || !box.CareerNatural ||
        box.Revision != 1) {
        return false;
    }
    const auto& physics = box.Physics;
    return physics && physics->AuthorityEpoch == 1 &&
           physics->SimulationMode == PhysicsSimulationMode::OwnerSimulated && physics->EntityId == box.BoxEntityId &&
           physics->Position && physics->Rotation && *physics->Rotation == PhysicsRotationDto{0.0f, 0.0f, 0.0f, 1.0f};
}

const Mapping::RecordMap<ProductBoxStateDto>& WireMapping(Mapping::Tag<ProductBoxStateDto>) {
    using T = ProductBoxStateDto;
    // Built once, on the first call, and shared afterwards, so the returned reference stays valid.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::DeliveryColumn>("stack", FieldRule::OmitWhenDefault)
                                .Add<&T::BoxStorageSlotId>("boxSlot", FieldRule::OmitWhenDefault)
                                .Add<&T::HeldByDroneId>("drone", FieldRule::OmitWhenDefault)
                                .Add<&T::BoxEntityId>("eid")
                                .Add<&T::HeldByEmployeeId>("employee", FieldRule::OmitWhenDefault)
                                .Add<&T::ProductId>("pid")
                                .Add<&T::StorageType>("st")
                                .Add<&T::RemainingQuantity>("qty")
                                .Add<&T::CareerNatural>("natural")
                                .Add<&T::Capacity>("cap")
                                .Add<&T::IsOpen>("open")
                                .Add<&T::HeldByPlayerId>("own")
                                .Add<&T::Physics>("phys")
                                .Add<&T::Revision>("rev");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared

namespace Quorvane::Pellowick::Networking::Protocol::Mapping {

namespace {

using Features::Inventory::Shared::IsDeliveryTemplate;
using Features::Inventory::Shared::ProductBoxStateDto;
using TemplateKey = std::tuple<std::string, std::uint8_t, std::int32_t, std::int32_t>;

// These are the four values that the reader copies from the template. A further box field that may
// vary between templates has to join this key and ReadTuple, or shortened boxes would lose it.
TemplateKey KeyOf(const ProductBoxStateDto& box) {
    return {box.ProductId, static_cast<std::uint8_t>(box.StorageType), box.Capacity, box.RemainingQuantity};
}

// Expects a JSON number, which ReadTuple checks beforehand. If AsFloat yields nothing, the value
// is worked out from the number's text instead.
float CoordinateOf(const Json::Value& item) {
    const auto read = item.AsFloat();
    return read ? *read : static_cast<float>(Detail::OutOfRangeNumber(item.NumberText()));
}

// Appends one box on success and none on failure. The checks run from the tuple's shape to the
// template, the coordinates and finally the rebuilt box, and the first one to fail decides the
// message.
bool ReadTuple(const Json::Value& tuple, std::vector<ProductBoxStateDto>& boxes, ReadContext& context) {
    const auto& items = tuple.Items();
    if (items.size() != 6 || !items[1].IsString()) {
        return context.Fail("Invalid delivery box tuple.");
    }
    const auto templateIndex = items[0].AsInteger<std::int32_t>();
    const auto column = items[2].AsInteger<std::int32_t>();
    if (!templateIndex || !column) {
        return context.Fail("Invalid delivery box tuple.");
    }
    // Only boxes already read can be referenced: with two boxes in the list, index 2 fails. The
    // range tests come first because the last operand accesses the element.
    if (*templateIndex < 0 || static_cast<std::size_t>(*templateIndex) >= boxes.size() ||
        !IsDeliveryTemplate(boxes[static_cast<std::size_t>(*templateIndex)])) {
        return context.Fail("Invalid delivery box template.");
    }
    if (!items[3].IsNumber() || !items[4].IsNumber() || !items[5].IsNumber()) {
        return context.Fail("Invalid delivery box position.");
    }
    // Refers into the list that push_back extends below, so it must not be used after that call.
    const ProductBoxStateDto& source = boxes[static_cast<std::size_t>(*templateIndex)];
    ProductBoxStateDto box;
    box.SetBoxEntityId(*items[1].AsString());
    box.DeliveryColumn = *column;
    box.ProductId = source.ProductId;
    box.StorageType = source.StorageType;
    box.RemainingQuantity = source.RemainingQuantity;
    box.Capacity = source.Capacity;
    box.Revision = 1;
    auto& physics = box.EnsurePhysics();
    // Set explicitly because IsDeliveryTemplate requires the physics id to equal the box id.
    physics.EntityId = box.BoxEntityId;
    physics.AuthorityEpoch = 1;
    physics.Position = Features::Inventory::Shared::PhysicsPositionDto{CoordinateOf(items[3]), CoordinateOf(items[4]),
                                                                       CoordinateOf(items[5])};
    // This is where the column range is enforced: column 33 parses as an integer but fails here.
    // It also confirms that the defaults left untouched above, such as rotation and sleep, fit a
    // delivered box.
    if (!IsDeliveryTemplate(box)) {
        return context.Fail("Invalid reconstructed delivery box.");
    }
    boxes.push_back(std::move(box));
    return true;
}

}  // namespace

template <>
void WriteValue<std::vector<ProductBoxStateDto>>(const std::vector<ProductBoxStateDto>& boxes, Json::Writer& writer) {
    // Maps each combination of values to the list position of the first box that had it.
    std::map<TemplateKey, std::size_t> templates;
    writer.BeginArray();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const ProductBoxStateDto& box = boxes[i];
        if (IsDeliveryTemplate(box)) {
            auto key = KeyOf(box);
            if (const auto found = templates.find(key); found != templates.end()) {
                const auto position = box.Position();
                writer.BeginArray()
                    .UInt(found->second)
                    .String(box.BoxEntityId)
                    .Int(box.DeliveryColumn)
                    .Float(position.X)
                    .Float(position.Y)
                    .Float(position.Z)
                    .EndArray();
                continue;
            }
            // The first box of its kind is recorded and then still written as a full object, since
            // a reader needs it before any tuple refers to it.
            templates.emplace(std::move(key), i);
        }
        WireMapping(Tag<ProductBoxStateDto>{}).Write(box, writer);
    }
    writer.EndArray();
}

template <>
bool ReadValue<std::vector<ProductBoxStateDto>>(const Json::Value& json, std::vector<ProductBoxStateDto>& boxes,
                                                ReadContext& context) {
    // Cleared before the null test, so null yields an empty list even when the caller passes a
    // filled one.
    boxes.clear();
    if (json.IsNull()) {
        return true;
    }
    if (!json.IsArray()) {
        return context.Fail("Expected inventory box array.");
    }
    boxes.reserve(json.Items().size());
    for (const auto& item : json.Items()) {
        // Taken before the item is read, because the object branch appends its box first. A
        // failure in the third item is thus reported under "[2]".
        const std::size_t index = boxes.size();
        bool read = false;
        if (item.IsArray()) {
            read = ReadTuple(item, boxes, context);
        } else {
            read = WireMapping(Tag<ProductBoxStateDto>{}).Read(item, boxes.emplace_back(), context);
        }
        if (!read) {
            return context.Within("[" + std::to_string(index) + "]");
        }
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol::Mapping
