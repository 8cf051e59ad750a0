#pragma once

// Store names as the store page shows and keeps them. Usable without a library.

#include <cstddef>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::App::Slots::StoreSlotNames {

inline constexpr std::string_view Fallback = "玩家的Pellowick";

// The first `maximum` text elements (a base character with its combining marks, or a surrogate pair).
std::string ShortName(std::string_view value, std::size_t maximum);
// Control characters dropped, white space trimmed, at most 24 text elements; ArgumentError when empty.
std::string NormalizeName(std::string_view name);
// The moderated form, or the fallback when nothing visible is left.
std::string DisplayName(std::string_view name);
std::string DefaultName(std::string_view player);
// A name the player typed: normalised with blocked terms masked; InappropriateTextException when it cannot be kept.
std::string CleanName(std::string_view name);

}  // namespace Quorvane::Pellowick::App::Slots::StoreSlotNames
