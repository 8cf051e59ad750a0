#pragma once

// The option record of one runtime launch: topology, identities, session,
// content identity and every limit and rate the kernel, the compositions and
// the session router read. It stays mutable after a composition was built from
// it; the composition and the router share the same object and read current values.

#include <array>
#include <cstdint>
#include <string>

namespace Quorvane::Pellowick::Runtime {

enum class RuntimeTopology : std::int32_t {
    Host = 1,
    Guest = 2,
};

struct RuntimeLaunchOptions {
    static constexpr double DefaultEphemeralSendRateHz = 10.0;
    static constexpr double MinimumEphemeralSendRateHz = 4.0;
    static constexpr double MaximumEphemeralSendRateHz = 60.0;

    // 0 by default, which is neither topology and fails validation.
    RuntimeTopology Topology = static_cast<RuntimeTopology>(0);
    std::string LocalPlayerId;
    std::string AuthorityPlayerId;
    std::string ClientInstanceId;
    std::string SessionId;
    std::uint32_t AuthorityEpoch = 1;
    std::string BuildVersion = "0.1.0";
    std::string AssetCatalogVersion = "1";
    std::string AssetCatalogHash;
    std::int32_t MaxPlayers = 4;
    bool PreserveLocalSessionOnResume = false;
    double ServerTickRate = 20.0;
    double EphemeralSendRateHz = DefaultEphemeralSendRateHz;
    double CommitBatchIntervalSeconds = 0.2;
    std::int32_t MaxCatchUpTicksPerFrame = 4;
    double PeerLeaseSeconds = 15.0;
    double HeartbeatIntervalSeconds = 2.0;
    double SynchronizationProgressTimeoutSeconds = 120.0;
    double SynchronizationDeadlineSeconds = 900.0;

    // Host options: both player ids `playerId`, a new session id (32 lower-case
    // hexadecimal digits) and a new epoch.
    static RuntimeLaunchOptions CreateHost(std::string playerId, std::string clientInstanceId, std::string buildVersion,
                                           std::string assetCatalogVersion, std::string assetCatalogHash);
    // A random epoch, never 0 (the room checks read 0 as "no authority").
    static std::uint32_t CreateEpoch();
    // A new random 128-bit id as 32 lower-case hexadecimal digits.
    static std::string CreateSessionId();

    // Raises at the first broken rule and changes nothing: ArgumentOutOfRangeError
    // (Topology) for an undefined topology, otherwise InvalidOperationError.
    void Validate() const;

    friend bool operator==(const RuntimeLaunchOptions&, const RuntimeLaunchOptions&) = default;
};

namespace detail {

// The epoch of a GUID's bytes (in the GUID's byte order): the first four read
// as a little-endian number, with 0 and 1 both becoming 1.
std::uint32_t EpochFromGuidBytes(const std::array<std::uint8_t, 16>& bytes) noexcept;

}  // namespace detail

}  // namespace Quorvane::Pellowick::Runtime
