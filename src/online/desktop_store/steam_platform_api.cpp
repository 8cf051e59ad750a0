/*
 * Checks and holds the tuning of a lobby session. The constructor first stores the arguments and
 * then tests them in parameter order, so an object that exists has passed each check, and the
 * first broken value decides which error the caller sees. The default tuning goes through that
 * same constructor, so a bad product key is refused there too.
 */
#include "online/desktop_store/steam_platform_api.hpp"

#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Networking::Steam {

namespace {

// NaN makes the comparison false, so the negated test refuses it together with zero and negatives.
// Positive infinity passes that half and is stopped by isfinite.
void RequireTimeout(double value, const char* name) {
    if (!(value > 0.0) || !std::isfinite(value)) {
        throw Foundation::ArgumentOutOfRangeError(name, value, "A finite time-out above zero is required.");
    }
}

}  // namespace

SteamSessionOptions::SteamSessionOptions(std::string productKey, std::int32_t maxWireUtf8Bytes,
                                         double roomTimeoutSeconds, double directoryTimeoutSeconds,
                                         double friendDataTimeoutSeconds, std::int32_t notificationCapacity,
                                         std::int32_t notificationByteCapacity)
    : _productKey(std::move(productKey)),
      _maxWireUtf8Bytes(maxWireUtf8Bytes),
      _roomTimeoutSeconds(roomTimeoutSeconds),
      _directoryTimeoutSeconds(directoryTimeoutSeconds),
      _friendDataTimeoutSeconds(friendDataTimeoutSeconds),
      _notificationCapacity(notificationCapacity),
      _notificationByteCapacity(notificationByteCapacity) {
    // The checks read the member because the parameter has already been moved from. The limit
    // counts bytes, not characters: 64 two-byte characters fill it.
    if (Foundation::Text::IsNullOrWhiteSpace(_productKey) || _productKey.size() > MaxProductKeyBytes ||
        !Foundation::Text::IsValidUtf8(_productKey)) {
        throw Foundation::ArgumentError("A stable product lobby key of at most 128 UTF-8 bytes is required.",
                                        "productKey");
    }
    if (maxWireUtf8Bytes < 1 || maxWireUtf8Bytes > MaxWireBudget) {
        throw Foundation::ArgumentOutOfRangeError("maxWireUtf8Bytes", maxWireUtf8Bytes,
                                                  "The wire budget must be 1 to 2048 bytes.");
    }
    RequireTimeout(roomTimeoutSeconds, "roomTimeoutSeconds");
    RequireTimeout(directoryTimeoutSeconds, "directoryTimeoutSeconds");
    RequireTimeout(friendDataTimeoutSeconds, "friendDataTimeoutSeconds");
    if (notificationCapacity < 1) {
        throw Foundation::ArgumentOutOfRangeError("notificationCapacity", notificationCapacity,
                                                  "At least one notification must fit.");
    }
    // Without this rule a message within the wire budget could never fit the queue. With a budget
    // of 2000, a capacity of 1999 is refused and 2000 is accepted.
    if (notificationByteCapacity < maxWireUtf8Bytes) {
        throw Foundation::ArgumentOutOfRangeError("notificationByteCapacity", notificationByteCapacity,
                                                  "The byte capacity must hold the largest message.");
    }
}

SteamSessionOptions SteamSessionOptions::ForProduct(std::string productKey) {
    // 256 messages of 2000 bytes come to 512000, which stays below 524288, so by these payload
    // sizes the count limit is reached before the byte limit.
    return SteamSessionOptions(std::move(productKey), 2000, 20.0, 20.0, 3.0, 256, 524288);
}

}  // namespace Quorvane::Pellowick::Networking::Steam
