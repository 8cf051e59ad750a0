/*
 * Adds and subtracts through compiler builtins that report overflow, avoiding the undefined
 * behaviour of plain signed overflow.
 */
#pragma once

// 64-bit integer arithmetic that raises OverflowError instead of wrapping.

#include <cstdint>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Foundation {

inline std::int64_t CheckedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        throw OverflowError();
    }
    return result;
}

// Negating by 0 - b also throws for the lowest int64, whose positive counterpart does not fit.
inline std::int64_t CheckedSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result)) {
        throw OverflowError();
    }
    return result;
}

}  // namespace Quorvane::Pellowick::Foundation
