#pragma once

// Strict JSON reading: RFC 8259 with strict UTF-8, no byte-order mark, no
// trailing content, no NUL byte anywhere, a nesting limit, and refusal of a
// member name repeated in one object. Never throws on bad input.

#include "core/json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Json {

enum class ReadError : std::uint8_t {
    None = 0,
    Empty,            // no text, or white space only
    ByteOrderMark,    // starts with EF BB BF
    InvalidUtf8,      // the text is not well-formed UTF-8
    Syntax,           // not JSON, content after the value, a NUL byte, or a number beyond the double range
    DepthExceeded,    // more nested containers than allowed
    DuplicateMember,  // a member name repeated in one object
};

const char* ToString(ReadError error) noexcept;

struct ReadOptions {
    // The outermost container is depth 1; 32 allows 32 nested containers, not 33.
    int MaxDepth = 32;
    // A \u escape of an unpaired surrogate (well-formed JSON, but no Unicode text) reads as that code unit's
    // three-byte form (ED A0..BF xx) instead of failing with Syntax. Such a string is not well-formed UTF-8, so
    // every UTF-8 check refuses it and Writer raises on it: only for a reader that answers the sender with a
    // refusal rather than silence.
    bool KeepLoneSurrogates = false;
};

struct ReadResult {
    std::optional<Value> Root;  // set exactly when Error is None
    ReadError Error = ReadError::None;
    std::string Detail;  // for humans: where and what

    bool Ok() const noexcept { return Error == ReadError::None; }
};

ReadResult Read(std::string_view text, const ReadOptions& options = {});

}  // namespace Quorvane::Pellowick::Json
