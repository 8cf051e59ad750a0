/*
 * Pairs the shared rejection text, copied from its string_view into an owned string, with the
 * parameter name the caller supplies.
 */
#include "content/text_moderation/inappropriate_text_exception.hpp"

#include "content/text_moderation/local_text_moderation.hpp"

namespace Quorvane::Pellowick::Features::TextModeration {

InappropriateTextException::InappropriateTextException(std::string paramName)
    : Foundation::ArgumentError(std::string(LocalTextModeration::RejectionMessage), std::move(paramName)) {}

}  // namespace Quorvane::Pellowick::Features::TextModeration
