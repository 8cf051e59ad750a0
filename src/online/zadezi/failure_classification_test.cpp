/*
 * Pins down how failures turn into kind, message, retry flag and raw code. One table feeds kit
 * codes through log-in, where nothing is rewritten, a second feeds exceptions through Connect, and
 * the last test follows the cached-login callback across several operations. The tables compare
 * whole results, so a change to the code table or to the order of the type tests shows up as a
 * named or numbered row.
 */
#include "online/zadezi/failure_classification.hpp"

#include <gtest/gtest.h>

#include "online/kit/kit_records.hpp"
#include "online/zadezi/zadezi_errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Kind = ZadEziFailureKind;
using Op = ZadEziTransportOperation;

struct KitCodeCase {
    std::int32_t Code;
    Kind Expected;
    bool Retryable;
};

// Log-in is used because authentication failures pass through it unchanged: 12, 13 and 101 keep
// the kit's text and stay final, which shows the bare table.
TEST(ZadEziFailureClassification, KitCodesOfLogInMapByTable) {
    // The rows after 23 are codes the table doesn't list: gaps such as 7 and 19, 27 and 100 around
    // the last entries, and 0 and -4 below the range.
    const KitCodeCase cases[] = {
        {1, Kind::Network, true},
        {2, Kind::Network, true},
        {6, Kind::Network, true},
        {3, Kind::RateLimited, true},
        {4, Kind::MaliciousUser, false},
        {5, Kind::TooManyConnections, false},
        {12, Kind::Authentication, false},
        {13, Kind::Authentication, false},
        {101, Kind::Authentication, false},
        {14, Kind::InvalidState, false},
        {20, Kind::InvalidState, false},
        {21, Kind::InvalidState, false},
        {25, Kind::InvalidState, false},
        {26, Kind::InvalidState, false},
        {15, Kind::ConcurrentOperation, true},
        {17, Kind::PermissionDenied, false},
        {22, Kind::PermissionDenied, false},
        {18, Kind::RoomNotFound, false},
        {24, Kind::RoomNotFound, false},
        {23, Kind::RoomFull, false},
        {7, Kind::Sdk, false},
        {11, Kind::Sdk, false},
        {16, Kind::Sdk, false},
        {19, Kind::Sdk, false},
        {0, Kind::Sdk, false},
        {-4, Kind::Sdk, false},
        {27, Kind::Sdk, false},
        {100, Kind::Sdk, false},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so one code's rejection can't hide behind another's.
        bool rejected = false;
        const auto error = ClassifyFailure(std::make_exception_ptr(Kit::KitError(c.Code, "kit says")), Op::Login,
                                           [&] { rejected = true; });
        EXPECT_EQ(error.Kind, c.Expected) << c.Code;
        EXPECT_EQ(error.IsRetryable, c.Retryable) << c.Code;
        EXPECT_EQ(error.Message, "kit says") << c.Code;
        // RawCode is optional, and an empty one never equals a number, so this also proves that
        // the code was carried over.
        EXPECT_EQ(error.RawCode, c.Code);
        EXPECT_FALSE(rejected) << c.Code;
    }
}

// Name only labels a failing row. A RawCode of nullopt demands that the result carries no code at
// all, not that the code is zero.
struct ExceptionCase {
    const char* Name;
    std::exception_ptr Error;
    Kind Expected;
    const char* Message;
    bool Retryable;
    std::optional<std::int32_t> RawCode;
};

TEST(ZadEziFailureClassification, ExceptionsMapInOrder) {
    using namespace Foundation;
    // Shared by two rows: alone in an aggregate it is unwrapped and reads as Network, while two
    // copies can't be reduced to one cause and read as Unknown.
    const auto timeout = std::make_exception_ptr(TimeoutError("late"));
    // Several rows use derived types on purpose: ArgumentNullError must land with argument errors
    // and ObjectDisposedError with invalid operations. The last two rows, an empty message and a
    // thrown int, must both fall back to the text that names the operation.
    const ExceptionCase cases[] = {
        {"none", nullptr, Kind::Unknown, "Unknown ZadEzi Connect failure.", false, std::nullopt},
        {"compliance", std::make_exception_ptr(ZadEziComplianceException(1050)), Kind::PermissionDenied,
         "Compliance denied.", true, 1050},
        {"init 1001", std::make_exception_ptr(ZadEziInitializationException(1001)), Kind::InvalidConfiguration,
         "ZadEzi SDK initialization failed.", false, 1001},
        {"init 1002", std::make_exception_ptr(ZadEziInitializationException(1002)), Kind::Sdk,
         "ZadEzi SDK initialization failed.", false, 1002},
        {"login", std::make_exception_ptr(ZadEziLoginRequiredException("x")), Kind::Authentication, "Login required.",
         true, std::nullopt},
        {"friends", std::make_exception_ptr(ZadEziFriendsUnavailableException()), Kind::FriendsUnavailable,
         "Friend directory unavailable.", true, std::nullopt},
        {"wrapped timeout", std::make_exception_ptr(AggregateError("one", {timeout})), Kind::Network,
         "ZadEzi request timed out.", true, std::nullopt},
        {"two errors", std::make_exception_ptr(AggregateError("two of them", {timeout, timeout})), Kind::Unknown,
         "two of them", false, std::nullopt},
        {"canceled", std::make_exception_ptr(OperationCanceledError()), Kind::Canceled, "ZadEzi Connect was canceled.",
         false, std::nullopt},
        {"unsupported", std::make_exception_ptr(PlatformNotSupportedError("no kit here")), Kind::UnsupportedPlatform,
         "no kit here", false, std::nullopt},
        {"argument", std::make_exception_ptr(ArgumentNullError("request")), Kind::InvalidConfiguration,
         "Value cannot be null.", false, std::nullopt},
        {"disposed", std::make_exception_ptr(ObjectDisposedError("ZadEziOnlineBattleFacade")), Kind::InvalidState,
         "Cannot access a disposed object.", false, std::nullopt},
        {"other", std::make_exception_ptr(IoError("disk")), Kind::Unknown, "disk", false, std::nullopt},
        {"silent", std::make_exception_ptr(IoError("")), Kind::Unknown, "Unknown ZadEzi Connect failure.", false,
         std::nullopt},
        {"not std", std::make_exception_ptr(42), Kind::Unknown, "Unknown ZadEzi Connect failure.", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The callback can be empty because only kit errors lead to it, and no row holds one.
        const auto error = ClassifyFailure(c.Error, Op::Connect, {});
        EXPECT_EQ(error.Kind, c.Expected) << c.Name;
        EXPECT_EQ(error.Message, c.Message) << c.Name;
        EXPECT_EQ(error.IsRetryable, c.Retryable) << c.Name;
        EXPECT_EQ(error.RawCode, c.RawCode) << c.Name;
    }
}

TEST(ZadEziFailureClassification, AuthenticationOutsideLogInRejectsTheCachedLogin) {
    int rejected = 0;
    const auto reject = [&] { ++rejected; };
    // With an empty kit message, the text still comes from the cached-login step, which replaces
    // whatever message the table produced.
    auto error = ClassifyKitCode(13, "", Op::Disconnect, reject);
    EXPECT_EQ(error.Kind, Kind::Authentication);
    EXPECT_EQ(error.Message, "Cached login rejected; reauthorize on retry.");
    EXPECT_TRUE(error.IsRetryable);
    EXPECT_EQ(error.RawCode, 13);
    EXPECT_EQ(rejected, 1);

    // The same code during log-in keeps the kit's text, isn't retryable and leaves the count at 1.
    error = ClassifyKitCode(13, "token expired", Op::Login, reject);
    EXPECT_EQ(error.Message, "token expired");
    EXPECT_FALSE(error.IsRetryable);
    EXPECT_EQ(rejected, 1);

    // Retryable but not an authentication failure, so the callback stays untouched and the empty
    // message is filled in from the operation and the code.
    error = ClassifyKitCode(3, "", Op::Disconnect, reject);
    EXPECT_EQ(error.Kind, Kind::RateLimited);
    EXPECT_TRUE(error.IsRetryable);
    EXPECT_EQ(error.Message, "ZadEzi Disconnect failed with SDK code 3.");
    EXPECT_EQ(rejected, 1);

    // The exception path must reach the same step as the raw-code path: the kit's "gone" is
    // replaced and the count rises to 2, one call for each rejected failure.
    error = ClassifyFailure(std::make_exception_ptr(Kit::KitError(101, "gone")), Op::SendMessage, reject);
    EXPECT_EQ(error.Message, "Cached login rejected; reauthorize on retry.");
    EXPECT_EQ(rejected, 2);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
