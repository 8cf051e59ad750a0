#pragma once

// Reading save section 101 back into a staged inventory authority, and the
// save dialect of the section record for PersistenceJsonCodec (the same
// members and rules as its wire mapping).

#include <memory>
#include <string>

#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

void WriteSaveJson(Json::Writer& writer, const InventoryStoreSaveDto& value);
// Raises Persistence::Serialization::SaveJsonError when the JSON does not fit the record.
void ReadSaveJson(const Json::Value& json, InventoryStoreSaveDto& value);

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared

namespace Quorvane::Pellowick::Features::Inventory::Server {

class InventorySaveSection {
public:
    // True with a new, unregistered authority built from the section and an empty error; false with no authority
    // and the reason: a missing or other section, an unsupported schema, a payload that does not read, or data the
    // load refuses ("Inventory save data is inconsistent: " and the load's message). Raises ArgumentNullError for
    // a missing "codec" or "positions".
    static bool TryRestore(const Persistence::Documents::SaveSection* section,
                           const Persistence::Serialization::PersistenceJsonCodec* codec,
                           std::shared_ptr<IInventoryPlayerPositionSource> positions,
                           std::unique_ptr<InventoryAuthorityRuntime>& staged, std::string& error);
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
