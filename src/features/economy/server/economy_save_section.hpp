#pragma once

// Reading save section 100 back: the section's header, the payload as an
// EconomyStoreSaveDto and the state checks of the authority's import.
// Schemas 2 to 4 are read; schema 2 predates loans and may carry none.

#include <cstdint>
#include <optional>
#include <string>

#include "features/economy/shared/economy_records.hpp"
#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {

class EconomySaveSection {
public:
    static constexpr std::uint16_t OldestReadSchemaVersion = 2;
    static constexpr std::uint16_t NewestReadSchemaVersion = 4;

    // True with the state as read (its loan included) and an empty error; false with no state and the reason.
    // A null section is reported as missing; only a null codec raises (ArgumentNullError "codec").
    static bool TryRestore(const Persistence::Documents::SaveSection* section,
                           const Persistence::Serialization::PersistenceJsonCodec* codec,
                           std::optional<Shared::EconomyStoreSaveDto>& state, std::string& error);
};

}  // namespace Quorvane::Pellowick::Features::Economy::Server
