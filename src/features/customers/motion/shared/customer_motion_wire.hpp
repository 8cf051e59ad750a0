#pragma once

// Pages of customer poses: the host sends them as ephemeral state about five
// times a second, and joining devices get them inside the customer snapshot.
// A page is a little-endian binary layout carried as standard Base64:
//   u32 revision, u8 count (0..24), then `count` entries back to back.
// An entry is compact (32 bytes: tag 0, u64 seed, u32 plan) for ids of the
// form "customer-<16 lower-case hex>-<plan>", else full (tag n = id byte
// length 1..128, then the id bytes); both go on with i32 X, Y, Z (mm),
// u16 Yaw (hundredths of a degree), u32 Hit and a flags byte
// (bit 0 Interrupted, bit 1 Retiring).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Features::Customers::Shared {

struct CustomerMotionPose {
    std::string Id;              // customer entity id
    std::int32_t X = 0;          // world position in millimetres
    std::int32_t Y = 0;
    std::int32_t Z = 0;
    std::uint16_t Yaw = 0;       // heading in hundredths of a degree, 0..35999
    std::uint32_t Hit = 0;       // the customer view's hit counter
    bool Interrupted = false;    // knocked out of its walk
    bool Retiring = false;       // leaving the store

    friend bool operator==(const CustomerMotionPose&, const CustomerMotionPose&) = default;
};

class CustomerMotionWire {
public:
    static constexpr int Type = 1002;
    static constexpr int Schema = 1;
    static constexpr std::string_view Owner = "customers.store";
    static constexpr std::size_t MaximumBytes = 700;
    static constexpr std::size_t MaximumEntries = 24;
    static constexpr std::size_t MaximumIdBytes = 128;
    static constexpr std::size_t MaximumPending = 512;
    static constexpr std::size_t MaximumSnapshotPages = 128;
    static constexpr std::int32_t MaximumCoordinate = 10'000'000;
    static constexpr std::uint16_t YawLimit = 36'000;  // exclusive

    CustomerMotionWire() = delete;

    // Id is well-formed UTF-8, not empty or white space, at most 128 bytes; X, Y, Z within +-10,000,000; Yaw
    // below 36,000.
    static bool Valid(const CustomerMotionPose& pose) noexcept;

    // "customer-" + seed as 16 lower-case hex digits + "-" + plan (decimal, plan at most 2147483647).
    static std::string ExpandId(std::uint64_t seed, std::uint32_t plan);
    // True only for ids that ExpandId gives back exactly.
    static bool TryCompactId(std::string_view id, std::uint64_t& seed, std::uint32_t& plan) noexcept;

    // One page with as many poses from the list's start as fit (24 entries, 700 bytes); `count` tells how many.
    // ArgumentError "Invalid customer motion." for an invalid pose among those written and for the first one
    // that no longer fits.
    static std::string Encode(std::uint32_t revision, std::span<const CustomerMotionPose> poses, std::size_t& count);

    // False, with revision 0 and no poses, for anything malformed; never throws on bad input. The page is decoded
    // over `poses` (the storage of their ids reused).
    static bool TryDecode(std::string_view text, std::uint32_t& revision, std::vector<CustomerMotionPose>& poses);

    // The whole list as consecutive pages of one revision; none for an empty list.
    // ArgumentError "Too many snapshot poses." above 512 poses.
    static std::vector<std::string> EncodeSnapshot(std::uint32_t revision, std::span<const CustomerMotionPose> poses);

    // The poses of snapshot pages in page order. ArgumentError: "Too many snapshot motion pages." above 128 pages,
    // "Invalid snapshot motion page." for a page that does not decode or has another revision, "Invalid snapshot
    // motion identity." for a repeated id or a retiring pose, "Too many snapshot poses." above 512 poses.
    static std::vector<CustomerMotionPose> DecodeSnapshot(std::uint32_t revision, std::span<const std::string> pages);
};

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
