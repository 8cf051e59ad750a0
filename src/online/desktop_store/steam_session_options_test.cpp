/*
 * Checks the bounds of the session tuning at their edges, then the default values. A table drives
 * the first test: each row builds options with at most one broken value and names the parameter
 * the error must blame, and a single loop judges accepted and refused rows alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/foundation/errors.hpp"
#include "online/desktop_store/steam_platform_api.hpp"

namespace Quorvane::Pellowick::Networking::Steam {
namespace {

struct OptionsCase {
    const char* Name;
    std::function<void()> Build;
    const char* ParamName;  // empty when accepted
};

// Each default is valid by itself and with the others, so a row spells out arguments only up to
// the one it breaks. With("k", 0) keeps 524288 bytes of capacity, so the wire budget alone can be
// at fault.
SteamSessionOptions With(std::string key = "product", std::int32_t wire = 2000, double room = 20.0,
                         double directory = 20.0, double friends = 3.0, std::int32_t capacity = 256,
                         std::int32_t bytes = 524288) {
    return SteamSessionOptions(std::move(key), wire, room, directory, friends, capacity, bytes);
}

TEST(SteamSessionOptions, BoundsRefuseEachBrokenValueByName) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The lambdas capture this value because it is not a compile-time constant; the constexpr
    // infinity can be used without a capture.
    const double nan = std::nan("");
    const OptionsCase cases[] = {
        {"key of 128 bytes", [] { With(std::string(128, 'k')); }, ""},
        {"key of 129 bytes", [] { With(std::string(129, 'k')); }, "productKey"},
        {"blank key", [] { With("  "); }, "productKey"},
        {"wire budget 0", [] { With("k", 0); }, "maxWireUtf8Bytes"},
        {"wire budget 2049", [] { With("k", 2049); }, "maxWireUtf8Bytes"},
        {"wire budget 2048", [] { With("k", 2048, 20, 20, 3, 256, 2048); }, ""},
        {"room time-out 0", [] { With("k", 2000, 0.0); }, "roomTimeoutSeconds"},
        {"room time-out infinite", [] { With("k", 2000, inf); }, "roomTimeoutSeconds"},
        {"room time-out NaN", [nan] { With("k", 2000, nan); }, "roomTimeoutSeconds"},
        {"directory time-out 0", [] { With("k", 2000, 20, 0.0); }, "directoryTimeoutSeconds"},
        {"directory time-out infinite", [] { With("k", 2000, 20, inf); }, "directoryTimeoutSeconds"},
        {"directory time-out NaN", [nan] { With("k", 2000, 20, nan); }, "directoryTimeoutSeconds"},
        {"friend time-out 0", [] { With("k", 2000, 20, 20, 0.0); }, "friendDataTimeoutSeconds"},
        {"friend time-out infinite", [] { With("k", 2000, 20, 20, inf); }, "friendDataTimeoutSeconds"},
        {"friend time-out NaN", [nan] { With("k", 2000, 20, 20, nan); }, "friendDataTimeoutSeconds"},
        {"notification capacity 0", [] { With("k", 2000, 20, 20, 3, 0); }, "notificationCapacity"},
        {"byte capacity below the budget", [] { With("k", 2000, 20, 20, 3, 1, 1999); }, "notificationByteCapacity"},
        {"byte capacity equal to the budget", [] { With("k", 2000, 20, 20, 3, 1, 2000); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Build();
            // Reached only when construction succeeded, so a row that expected a refusal fails
            // here on its non-empty name.
            EXPECT_STREQ(c.ParamName, "");
        } catch (const Foundation::ArgumentError& error) {
            // A row meant to be accepted fails here if it raises, since its expected name is
            // empty. An exception of another type is not caught and fails the whole test.
            EXPECT_EQ(error.ParamName(), c.ParamName);
            if (std::string(c.ParamName) == "productKey") {
                EXPECT_STREQ(error.what(), "A stable product lobby key of at most 128 UTF-8 bytes is required.");
            } else {
                // The handler catches the base type, so the cast is needed to show that the range
                // error was raised and not the plain argument error used for the key.
                EXPECT_NE(dynamic_cast<const Foundation::ArgumentOutOfRangeError*>(&error), nullptr);
            }
        }
    }
}

TEST(SteamSessionOptions, ProductDefaultsAreTheSessionsTuning) {
    // Passing these literals to the constructor has to satisfy its own checks too, so a default
    // moved out of range would raise here before any comparison.
    const auto options = SteamSessionOptions::ForProduct("product");
    EXPECT_EQ(options.MaxWireUtf8Bytes(), 2000);
    EXPECT_EQ(options.RoomTimeoutSeconds(), 20.0);
    EXPECT_EQ(options.DirectoryTimeoutSeconds(), 20.0);
    EXPECT_EQ(options.FriendDataTimeoutSeconds(), 3.0);
    EXPECT_EQ(options.NotificationCapacity(), 256);
    EXPECT_EQ(options.NotificationByteCapacity(), 524288);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Steam
