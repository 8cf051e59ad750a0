#pragma once

// Commits too large for one message travel as numbered fragments covered by
// one SHA-256. The fragmenter cuts a commit payload; the reassembler collects
// fragments per revision and gives back the payload once all have arrived.

#include "core/protocol/codec/bytes.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Networking::Protocol {

class IWireCodec;

struct CommitFragmentMessage {
    std::uint32_t SyncGeneration = 0;  // "g"
    std::int64_t Revision = 0;         // "r"
    std::int32_t Index = 0;            // "i"
    std::int32_t Count = 0;            // "n"
    std::int32_t TotalBytes = 0;       // "b"
    std::string Sha256;                // "h"
    std::string Data;                  // "d"
    bool Compressed = false;           // "z"

    friend bool operator==(const CommitFragmentMessage&, const CommitFragmentMessage&) = default;
};

const Mapping::RecordMap<CommitFragmentMessage>& WireMapping(Mapping::Tag<CommitFragmentMessage>);

class CommitFragmenter {
public:
    static constexpr std::int32_t MaxParts = 2048;
    static constexpr std::int32_t MaxRawPartBytes = 900;

    // The fragments of `payload` in index order, each of whose envelopes fits
    // `wireBudgetUtf8Bytes` (1 to 4096; checked through the codec). Raises
    // ArgumentOutOfRangeError for a revision below 1 or generation 0, and
    // ArgumentError for an empty or oversized payload or an impossible budget.
    static std::vector<CommitFragmentMessage> Create(std::string_view payload, std::int64_t revision,
                                                     std::uint32_t syncGeneration, const IWireCodec& codec,
                                                     std::int32_t wireBudgetUtf8Bytes, bool compress = true);

    // SHA-256 as 64 lower-case hexadecimal digits.
    static std::string Hash(Codec::ByteView bytes);
};

enum class CommitAssemblyResult : std::int32_t {
    Pending = 0,
    Duplicate = 1,
    Complete = 2,
    Invalid = 3,
    CapacityExceeded = 4,
};

class CommitReassembler {
public:
    static constexpr double TimeoutSeconds = 30.0;
    static constexpr std::size_t MaxAssemblies = 4;
    static constexpr std::int64_t MaxReservedBytes = 262144;

    // `payload` is set only with Complete (cleared otherwise). Never raises for bad fragments.
    CommitAssemblyResult Receive(const CommitFragmentMessage& fragment, double nowSeconds, std::string& payload);
    // True when any series has been in progress for 30 seconds or more.
    bool HasExpired(double nowSeconds) const noexcept;
    void Clear() noexcept;

    std::size_t Count() const noexcept { return _assemblies.size(); }
    std::int64_t ReservedBytes() const noexcept { return _reservedBytes; }

private:
    struct Assembly {
        std::uint32_t Generation = 0;
        bool Compressed = false;
        std::int32_t TotalBytes = 0;
        std::string Hash;
        std::vector<std::optional<Codec::Bytes>> Parts;
        double StartedAt = 0;
        std::int32_t ReceivedBytes = 0;
        std::int32_t ReceivedCount = 0;
    };

    CommitAssemblyResult Complete(std::map<std::int64_t, Assembly>::iterator entry, std::string& payload);

    std::map<std::int64_t, Assembly> _assemblies;
    std::int64_t _reservedBytes = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Protocol
