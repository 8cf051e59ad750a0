/*
 * Turns the stored inventory section into a staged authority, and gives the section record its
 * save form by reusing its wire mapping. TryRestore checks the section's type and schema, decodes
 * the payload through the codec and lets the authority's own load judge the data. Bad data comes
 * back as false with a reason, while a missing codec or position source is a caller's mistake and
 * throws.
 */
#include "features/inventory/server/inventory_save_section.hpp"

#include "core/foundation/errors.hpp"
#include "content/persistence/serialization/save_json.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

void WriteSaveJson(Json::Writer& writer, const InventoryStoreSaveDto& value) {
    WireMapping(Mapping::Tag<InventoryStoreSaveDto>{}).Write(value, writer);
}

void ReadSaveJson(const Json::Value& json, InventoryStoreSaveDto& value) {
    std::string error;
    // The mapping reports a misfit as text, which is turned into an exception here because the
    // function has no other way to return it.
    if (!Mapping::FromJsonValue(json, value, error)) {
        throw Persistence::Serialization::SaveJsonError(error);
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared

namespace Quorvane::Pellowick::Features::Inventory::Server {

bool InventorySaveSection::TryRestore(const Persistence::Documents::SaveSection* section,
                                      const Persistence::Serialization::PersistenceJsonCodec* codec,
                                      std::shared_ptr<IInventoryPlayerPositionSource> positions,
                                      std::unique_ptr<InventoryAuthorityRuntime>& staged, std::string& error) {
    // Cleared before any check, so that neither a refusal nor an exception leaves the caller with
    // an earlier authority.
    staged.reset();
    if (codec == nullptr) {
        throw Foundation::ArgumentNullError("codec");
    }
    if (!positions) {
        throw Foundation::ArgumentNullError("positions");
    }
    const auto fail = [&error](std::string message) {
        error = std::move(message);
        return false;
    };
    if (section == nullptr || section->TypeId != Shared::InventoryStoreSaveDto::SectionTypeId) {
        return fail("Inventory save section is missing or has the wrong type.");
    }
    // Checked before the payload is decoded, so an unsupported schema is reported as such and not
    // as a decoding error.
    if (!Shared::InventoryStoreSaveDto::Supports(section->SchemaVersion)) {
        return fail("Inventory save section schema is unsupported.");
    }
    Shared::InventoryStoreSaveDto save;
    std::string codecError;
    if (!codec->TryDeserializeSection(section->Payload, save, codecError)) {
        return fail(std::move(codecError));
    }
    // The assignment happens only if the load returns, so `staged` stays empty when it throws. The
    // three error kinds caught below become a refusal; other exceptions pass through to the
    // caller.
    try {
        staged = InventoryAuthorityRuntime::FromSave(save, std::move(positions), nullptr);
    } catch (const Foundation::ArgumentError& refused) {
        return fail("Inventory save data is inconsistent: " + refused.Message());
    } catch (const Foundation::InvalidOperationError& refused) {
        return fail("Inventory save data is inconsistent: " + refused.Message());
    } catch (const Foundation::OverflowError& refused) {
        return fail("Inventory save data is inconsistent: " + refused.Message());
    }
    error.clear();
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
