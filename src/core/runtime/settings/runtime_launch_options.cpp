/*
 * Makes host launch options with fresh random identifiers and checks a filled record against the
 * launch rules. CreateHost takes the session id from the codec's random id function and the epoch
 * from the first four bytes of a GUID generated here. It does not call Validate, so the caller can
 * still change fields before checking them. Validate runs its rules in a fixed order and throws at
 * the first broken one, so the order decides which message a record with several faults gives.
 */
#include "core/runtime/settings/runtime_launch_options.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/codec/random_id.hpp"

#include <array>
#include <cmath>
#include <random>

namespace Quorvane::Pellowick::Runtime {

namespace {

using Guid = std::array<std::uint8_t, 16>;

// A version-4 GUID in its byte order: random apart from the version and variant bits.
Guid NewGuid() {
    std::random_device source;
    Guid bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // Four 32-bit draws fill the sixteen bytes, low byte of each word first.
        const std::uint32_t word = source();
        for (std::size_t b = 0; b < 4; ++b) {
            bytes[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
        }
    }
    // The high half of byte 7 becomes 4 and the top two bits of byte 8 become binary 10: 0xAB
    // turns into 0x4B, 0xFF into 0xBF. The epoch reads bytes 0 to 3, so these fixed bits never
    // reach it.
    bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

// The comparison alone already refuses NaN; isfinite is needed for positive infinity.
bool IsFinitePositive(double value) { return std::isfinite(value) && value > 0; }

[[noreturn]] void Fail(const std::string& message) { throw Foundation::InvalidOperationError(message); }

}  // namespace

RuntimeLaunchOptions RuntimeLaunchOptions::CreateHost(std::string playerId, std::string clientInstanceId,
                                                      std::string buildVersion, std::string assetCatalogVersion,
                                                      std::string assetCatalogHash) {
    RuntimeLaunchOptions options;
    options.Topology = RuntimeTopology::Host;
    // This copy has to come before the move below, which gives up the string's contents.
    options.LocalPlayerId = playerId;
    options.AuthorityPlayerId = std::move(playerId);
    options.ClientInstanceId = std::move(clientInstanceId);
    options.SessionId = CreateSessionId();
    options.AuthorityEpoch = CreateEpoch();
    options.BuildVersion = std::move(buildVersion);
    options.AssetCatalogVersion = std::move(assetCatalogVersion);
    options.AssetCatalogHash = std::move(assetCatalogHash);
    return options;
}

std::uint32_t detail::EpochFromGuidBytes(const std::array<std::uint8_t, 16>& bytes) noexcept {
    // Each byte is widened before its shift, so a high byte 3 cannot run into the sign bit of an
    // int.
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return value <= 1 ? 1 : value;
}

std::uint32_t RuntimeLaunchOptions::CreateEpoch() { return detail::EpochFromGuidBytes(NewGuid()); }

std::string RuntimeLaunchOptions::CreateSessionId() { return Networking::Protocol::Codec::NewRandomHexId128(); }

void RuntimeLaunchOptions::Validate() const {
    using Foundation::Text::IsNullOrWhiteSpace;
    const bool isHost = Topology == RuntimeTopology::Host;
    // Checked first because later rules depend on isHost; a cast value such as 3 would otherwise
    // be treated as a guest.
    if (!isHost && Topology != RuntimeTopology::Guest) {
        throw Foundation::ArgumentOutOfRangeError("Topology", Topology, "The runtime topology must be Host or Guest.");
    }
    if (IsNullOrWhiteSpace(ClientInstanceId)) {
        Fail("A client instance id is required.");
    }
    if (isHost && IsNullOrWhiteSpace(SessionId)) {
        Fail("A host session id is required.");
    }
    // Two empty ids pass, so a host can run without a platform identity. One id alone, or ids
    // differing only in case, fail.
    if (isHost && (!LocalPlayerId.empty() || !AuthorityPlayerId.empty()) && LocalPlayerId != AuthorityPlayerId) {
        Fail("The host's single platform identity must also be the authority identity.");
    }
    if (MaxPlayers < 1 || MaxPlayers > 5) {
        Fail("MaxPlayers must be between one and five.");
    }
    if (PreserveLocalSessionOnResume && (MaxPlayers != 1 || !isHost)) {
        Fail("Local resume preservation requires a single-participant host.");
    }
    if (!IsFinitePositive(ServerTickRate)) {
        Fail("ServerTickRate must be finite and positive.");
    }
    // NaN compares false with both limits, so the range tests alone would let it through.
    if (!std::isfinite(EphemeralSendRateHz) || EphemeralSendRateHz < MinimumEphemeralSendRateHz ||
        EphemeralSendRateHz > MaximumEphemeralSendRateHz) {
        // The casts make the message read "4 and 60" instead of "4.000000 and 60.000000"; a
        // fractional limit would be shown truncated.
        Fail("Ephemeral send rate must be finite and between " +
             std::to_string(static_cast<int>(MinimumEphemeralSendRateHz)) + " and " +
             std::to_string(static_cast<int>(MaximumEphemeralSendRateHz)) + " Hz, inclusive.");
    }
    if (!std::isfinite(CommitBatchIntervalSeconds) || CommitBatchIntervalSeconds < 0 ||
        CommitBatchIntervalSeconds > 1) {
        Fail("Commit batching interval must be between zero and one second.");
    }
    if (MaxCatchUpTicksPerFrame < 1) {
        Fail("MaxCatchUpTicksPerFrame must be positive.");
    }
    if (!IsFinitePositive(PeerLeaseSeconds) || !IsFinitePositive(HeartbeatIntervalSeconds) ||
        HeartbeatIntervalSeconds >= PeerLeaseSeconds) {
        Fail("Heartbeat interval must be positive and shorter than the peer lease.");
    }
    // The deadline needs no positive test of its own, as it may not be below the positive progress
    // timeout. Equal values pass.
    if (!IsFinitePositive(SynchronizationProgressTimeoutSeconds) || !std::isfinite(SynchronizationDeadlineSeconds) ||
        SynchronizationDeadlineSeconds < SynchronizationProgressTimeoutSeconds) {
        Fail("Synchronization requires finite positive progress and overall deadlines.");
    }
}

}  // namespace Quorvane::Pellowick::Runtime
