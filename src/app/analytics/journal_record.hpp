#pragma once

// One journalled analytics event as the bytes of its record file, and the names the journal files it under.
//
// Record (integers little-endian; a text is its UTF-8 byte count as a base-128 varint, low group first, then
// the bytes): version int32 = 1, name, user id, id, timestamp int64 (Unix ms), estimate int32, property count
// int32, the properties (key text, tag byte, value: 1 text, 2 boolean byte, 3 IEEE-754 double), then 32 bytes
// of SHA-256 over everything before. Numbers are written as doubles, so they come back as doubles.
//
// The decoder reads files from disk, which anyone may have changed: it never throws, checks the checksum and
// the property count before anything else, reads at most 5 bytes of a varint and refuses every length longer
// than the bytes that remain before it reserves or copies anything.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "online/zadezi/analytics_backend.hpp"

namespace Quorvane::Pellowick::Analytics {

using AnalyticsEvent = Networking::ZadEzi::AnalyticsEvent;

struct JournalRecordLimits {
    static constexpr std::int32_t FormatVersion = 1;
    static constexpr std::size_t ChecksumBytes = 32;
    static constexpr std::int32_t MaximumProperties = 48;
    static constexpr std::int32_t MaximumEstimatedBytes = 8192;
    static constexpr std::size_t MaximumVarintBytes = 5;
    // The largest timestamp that fits the 16 digits of a record file name.
    static constexpr std::int64_t MaximumTimestamp = 9'999'999'999'999'999;
};

// The record bytes of `event`. ArgumentError for a timestamp outside 1 to MaximumTimestamp.
std::vector<std::uint8_t> EncodeJournalRecord(const AnalyticsEvent& event);

// The event of a record, or nothing when any check fails (see above; texts must also be well-formed UTF-8,
// doubles finite, the estimate not negative and the last property end exactly at the checksum).
std::optional<AnalyticsEvent> DecodeJournalRecord(std::span<const std::uint8_t> bytes) noexcept;

// The folder of (environment, user): SHA-256 of environment + "\n" + user as 64 upper-case hexadecimal digits.
std::string JournalPartitionName(std::string_view environment, std::string_view user);

// "<timestamp as 16 digits>-<SHA-256 of name + "\n" + id, upper-case hex>.event". ArgumentError for a
// timestamp outside 1 to MaximumTimestamp.
std::string JournalRecordFileName(const AnalyticsEvent& event);

}  // namespace Quorvane::Pellowick::Analytics
