#pragma once

// The game's side of the ad sandbox process: spawns it on first use, talks to it over its socket, and reports a
// process that died mid-request as an interrupted request (and its continuity as lost) instead of failing. The
// sandbox is both the advert process and the continuity player. Not thread-safe.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/rewarded_ads/integration/ad_gap_telemetry_pump.hpp"
#include "features/rewarded_ads/integration/ad_reward_recovery.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_protocol.hpp"
#include "features/rewarded_ads/integration/rewarded_ad_continuity.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

class AdSandboxClient final : public IIsolatedAdProcessApi,
                              public IAdContinuityPlayer,
                              public IAdVideoFrameSource,
                              public IAdRewardReceiptSource {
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

    // The continuity player. A continuity begun before the sandbox died reads as lost (2).
    std::int32_t BeginAd(bool hasMultiplayerRoom) override;
    std::int32_t AdState(std::int32_t token) override;
    void EndAd(std::int32_t token) override;
    void PrepareGameInput() override;
    bool ConsumeRoomTimeout() override;

    // The frame the request's video shows now; none once the request or its process is gone.
    std::optional<AdVideoFrame> ReadFrame(std::int32_t token) override;

    // Receipt lines younger than `maxAgeMs`; empty when the process cannot be reached.
    std::vector<std::string> ReadRewardReceipts(std::int64_t maxAgeMs) override;
    bool AckRewardReceipt(const std::string& ticket, const std::string& accountHash,
                          const std::string& storeKey) override;
    // The pending gap batch of a stream ("child": the advert process, "surface": the continuity player), and
    // its acknowledgement.
    std::optional<Shared::AdGapBatch> ReadGapBatch(const std::string& stream = "child");
    bool AckGapBatch(const std::string& batchId, const std::string& stream = "child");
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
    std::map<std::int32_t, Issued> _continuities;
    std::int32_t _nextContinuity = 0;
    // The sandbox's token behind a game token when its process still runs.
    std::optional<std::int32_t> Live(const std::map<std::int32_t, Issued>& tokens, std::int32_t token) const;
    std::string _buffer;
};

// The sandbox as the gap telemetry pump's source, both streams.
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
