/*
 * Checks the byte length first, then decodes one code point at a time and stops at the first
 * refusal.
 */
#include "core/protocol/wire_id_rules.hpp"

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Networking::Protocol {

bool IsValidWireId(std::string_view text, std::size_t maxUtf8Bytes) noexcept {
    if (text.size() > maxUtf8Bytes) {
        return false;
    }
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto c = Foundation::Text::DecodeNext(text, offset);
        // The !c test must come first, because ill-formed bytes leave no value to read through *c.
        if (!c || Foundation::Text::IsControl(*c) || *c == U'"' || *c == U'\\' || *c == 0x2028 || *c == 0x2029) {
            return false;
        }
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
