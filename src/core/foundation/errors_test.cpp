/*
 * Checks what the error types carry and how they are recognised through an exception pointer.
 * ErrorIs and ErrorAs rethrow the held error and catch it by type, so a base class matches its
 * derived kinds.
 */
#include "core/foundation/errors.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Foundation {
namespace {

TEST(Errors, WhatIsTheMessageAloneAndFieldsAreSeparate) {
    // The int goes through the constructor template, where ToErrorValue widens signed integers to
    // std::int64_t.
    ArgumentOutOfRangeError error("offset", 7, "Offset is out of range.");
    EXPECT_STREQ(error.what(), "Offset is out of range.");
    EXPECT_EQ(error.ParamName(), "offset");
    EXPECT_EQ(std::get<std::int64_t>(error.ActualValue()), 7);

    // Unsigned integers are held as std::uint64_t instead, so std::get with the signed type would
    // throw here.
    ArgumentOutOfRangeError unsignedValue("mask", std::uint16_t{1024}, "m");
    EXPECT_EQ(std::get<std::uint64_t>(unsignedValue.ActualValue()), 1024u);
    ArgumentOutOfRangeError noValue("x", "m");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(noValue.ActualValue()));

    ArgumentNullError null("clock");
    EXPECT_STREQ(null.what(), "Value cannot be null.");
    EXPECT_EQ(null.ParamName(), "clock");
}

TEST(Errors, KindsFormTheExpectedHierarchy) {
    auto disposed = std::make_exception_ptr(ObjectDisposedError("Thing"));
    EXPECT_TRUE(ErrorIs<InvalidOperationError>(disposed));
    EXPECT_TRUE(ErrorIs<Error>(disposed));
    EXPECT_FALSE(ErrorIs<ArgumentError>(disposed));
    EXPECT_TRUE(ErrorIs<ArgumentError>(std::make_exception_ptr(ArgumentNullError("a"))));
    EXPECT_TRUE(ErrorIs<ArgumentError>(std::make_exception_ptr(ArgumentOutOfRangeError("a", "m"))));
    // A null pointer matches no kind; ErrorAs returns before rethrowing, which would be undefined
    // for null.
    EXPECT_FALSE(ErrorIs<Error>(std::exception_ptr{}));
}

TEST(Errors, AggregateKeepsInnerErrorsInOrder) {
    auto first = std::make_exception_ptr(InvalidOperationError("first"));
    auto second = std::make_exception_ptr(IoError("second"));
    AggregateError aggregate("Both failed.", {first, second});
    ASSERT_EQ(aggregate.InnerErrors().size(), 2u);
    EXPECT_EQ(ErrorMessage(aggregate.InnerErrors()[0]), "first");
    EXPECT_EQ(ErrorMessage(aggregate.InnerErrors()[1]), "second");
    // Exception pointers compare equal only when they refer to the same exception object, so this
    // shows the first error is shared, not rebuilt.
    EXPECT_EQ(aggregate.InnerError(), first);
    EXPECT_STREQ(aggregate.what(), "Both failed.");
}

TEST(Errors, ErrorAsPointsAtTheHeldObject) {
    auto held = std::make_exception_ptr(ArgumentError("bad", "name"));
    const auto* a = ErrorAs<ArgumentError>(held);
    const auto* b = ErrorAs<ArgumentError>(held);
    ASSERT_NE(a, nullptr);
    // Equal addresses from two separate rethrows show that each caught the held object itself; a
    // pointer to a per-throw copy would dangle once the catch block ended.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->ParamName(), "name");
    EXPECT_EQ(ErrorAs<IoError>(held), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation
