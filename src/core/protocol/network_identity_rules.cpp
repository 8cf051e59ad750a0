/*
 * Joins the blank-text test and the shared wire id check, so a stable id must pass both; a blank
 * one is refused first.
 */
#include "core/protocol/network_identity_rules.hpp"

#include "core/foundation/text.hpp"
#include "core/protocol/wire_id_rules.hpp"

namespace Quorvane::Pellowick::Multiplayer::Core {

bool NetworkIdentityRules::IsValidStableId(std::string_view value) noexcept {
    return !Foundation::Text::IsNullOrWhiteSpace(value) &&
           Networking::Protocol::IsValidWireId(value, MaximumStableIdUtf8Bytes);
}

}  // namespace Quorvane::Pellowick::Multiplayer::Core
