#pragma once

// The check a store copy downloaded from the cloud passes before it replaces the device's copy: it is read as the
// host's restore reads its own checkpoint (the same codec, the same store checkpoint decoding, the layout check
// against the buildable catalog) and then restored into a throwaway store day, so a copy is accepted only when
// this build could open it.

#include <memory>

#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "session/store_room/store_room_content.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

// Returns when `document` is a store this build restores, under its own save id and owner. Raises what the restore
// raises: StoreCheckpointCompatibilityError for a section version outside the readable table,
// InvalidOperationError "Store checkpoint could not be loaded: <decode error>" for a document the codec refuses
// (too deep, too large, a damaged envelope), ArgumentError for a missing, repeated or malformed section, a layout
// mismatch or a value a feature refuses. `protection`: the one the slot files are sealed with; none: the game's.
// Nothing is written and nothing running is touched.
void ValidateImportedStore(const StoreRoomContent& content, const Persistence::Documents::SaveDocument& document,
                           std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection = {});

}  // namespace Quorvane::Pellowick::Session::StoreRoom
