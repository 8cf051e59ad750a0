#pragma once

// Conversions between the system's UTF-8 text and the UTF-16 code units in
// which moderation limits and matching are defined.

#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::TextModeration {

// Well-formed UTF-8 as UTF-16; nullopt for ill-formed input (encoded surrogates included).
std::optional<std::u16string> ToUtf16(std::string_view text);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

constexpr bool IsHighSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDFFF; }

// True when every high surrogate is followed by a low surrogate and every low one follows a high one.
bool HasOnlyPairedSurrogates(std::u16string_view text) noexcept;

}  // namespace Quorvane::Pellowick::Features::TextModeration
