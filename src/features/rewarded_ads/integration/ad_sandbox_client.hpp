#pragma once

// The game's side of the ad sandbox process: spawns it on first use, talks to it over its socket, and reports a
// process that died mid-request as an interrupted request instead of failing. Not thread-safe.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/rewarded_ads/integration/ad_gap_telemetry_pump.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_protocol.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

class AdSandboxClient final : public IIsolatedAdProcessApi {
public:
    // `executable` is the sandbox program; `directory` holds its socket and its receipt files.
    AdSandboxClient(std::string executable, std::string directory, std::string scenario = "verify",
                    std::int64_t videoMs = 300);
    ~AdSandboxClient() override;
    AdSandboxClient(const AdSandboxClient&) = delete;
    AdSandboxClient& operator=(const AdSandboxClient&) = delete;

    std::string Scenario;
    std::int64_t VideoMs;

    std::int32_t Start(const MediationSettings& settings) override;
    // A request whose process died reads as Failed and Terminal with BinderDied.
    std::optional<IsolatedAdState> ReadState(std::int32_t token) override;
    void Cancel(std::int32_t token) override;
    void Release(std::int32_t token) override;
    void Detach(std::int32_t token) override;

    // Receipt lines younger than `maxAgeMs`; empty when the process cannot be reached.
    std::vector<std::string> ReadRewardReceipts(std::int64_t maxAgeMs);
    bool AckRewardReceipt(const std::string& ticket, const std::string& accountHash, const std::string& storeKey);
    // The pending gap batch of the "child" stream, and its acknowledgement.
    std::optional<Shared::AdGapBatch> ReadGapBatch();
    bool AckGapBatch(const std::string& batchId);
    // The process id of the running sandbox, 0 when none.
    std::int32_t ChildPid() const noexcept { return _pid; }

private:
    bool Ensure();
    std::optional<AdSandboxReply> Call(const AdSandboxRequest& request);
    void Drop();

    std::string _executable;
    std::string _directory;
    int _socket = -1;
    std::int32_t _pid = 0;
    std::int32_t _generation = 0;  // raised with every spawn
    std::int32_t _nextToken = 0;
    struct Issued {
        std::int32_t Generation;
        std::int32_t SandboxToken;
    };
    std::map<std::int32_t, Issued> _tokens;  // the game's tokens; those of an older generation are lost
    std::string _buffer;
};

// The sandbox as the gap telemetry pump's source: its "child" stream; the "surface" stream stays empty.
class AdSandboxGapSource final : public IAdGapEventSource {
public:
    explicit AdSandboxGapSource(AdSandboxClient& client) : _client(client) {}
    std::optional<Shared::AdGapBatch> ReadPending(const std::string& stream) override;
    bool Acknowledge(const std::string& stream, const std::string& batchId) override;
    Shared::AdRuntimeEnvironment ReadEnvironment() override;

private:
    AdSandboxClient& _client;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
