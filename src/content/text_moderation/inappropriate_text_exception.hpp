#pragma once

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::TextModeration {

// Raised by callers (the store slot library) when a player's text cannot be kept after
// moderation; its message is always LocalTextModeration::RejectionMessage.
class InappropriateTextException : public Foundation::ArgumentError {
public:
    explicit InappropriateTextException(std::string paramName = {});
};

}  // namespace Quorvane::Pellowick::Features::TextModeration
