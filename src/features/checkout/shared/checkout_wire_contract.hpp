#pragma once

// Type ids, schema, limits and lease timings of the checkout stations, and the
// id checks the checkout payloads share.

#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::Customers::Shared {

class CheckoutStationWireContract {
public:
    static constexpr std::uint16_t CommandTypeId = 233;  // station lease command
    static constexpr std::uint16_t EventTypeId = 323;    // station change event
    static constexpr std::uint16_t SectionTypeId = 432;  // station snapshot section
    // Schema of command 233, event 323 and section 432.
    static constexpr std::uint16_t SchemaVersion = 2;
    static constexpr std::string_view DefaultStationId = "checkout.initial";
    static constexpr std::int32_t MaximumStations = 16;
    // A lease lasts this long after its last acquire or renew; clients renew every RenewMilliseconds.
    static constexpr std::int64_t LeaseMilliseconds = 15000;
    static constexpr std::int64_t RenewMilliseconds = 5000;

    // A new station's id (a counter fixture's instance id) is a stable id of at most this many UTF-16 units, so
    // that every system plan cause built from it stays within the processor's 128-character bound.
    static constexpr std::size_t MaximumStationIdUtf16Units = 64;
    // The longest cause id the command processor accepts.
    static constexpr std::size_t MaximumCauseUtf16Units = 128;

    // Exactly 32 hexadecimal digits (either case), no separators: request and lease ids.
    static bool IsValidLeaseId(std::string_view text) noexcept;
    // A stable id (NetworkIdentityRules) of at most MaximumStationIdUtf16Units.
    static bool IsValidNewStationId(std::string_view text) noexcept;
    // prefix + id + "-" + revision, the id shortened (never split inside a character) when the whole would exceed
    // MaximumCauseUtf16Units: older saves may hold longer station ids.
    static std::string BoundedCauseId(std::string_view prefix, std::string_view id, std::uint64_t revision);
};

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
