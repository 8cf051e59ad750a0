#pragma once

// Type ids, schema, limits and lease timings of the checkout stations, and the
// id checks the checkout payloads share.

#include <cstdint>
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

    // Exactly 32 hexadecimal digits (either case), no separators: request and lease ids.
    static bool IsValidLeaseId(std::string_view text) noexcept;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
