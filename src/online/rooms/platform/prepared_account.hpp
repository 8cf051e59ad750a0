#pragma once

// The verified account and player identity every room and save needs, prepared
// once over the platform service, and the friends cache. Both run on the main
// thread; their generation counters keep a late completion from overwriting
// newer state.

#include "core/foundation/threading/task.hpp"
#include "online/rooms/platform/online_platform.hpp"

#include <functional>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Networking::Platform {

class PreparedApplicationAccount final {
public:
    // The platform service must outlive the account; a missing one raises ArgumentNullError "platform".
    explicit PreparedApplicationAccount(IOnlinePlatformService* platform);

    bool IsReady() const;
    const std::optional<ZadEzi::ZadEziAccountInfo>& Account() const noexcept { return _account; }
    const std::string& PlayerId() const noexcept { return _playerId; }

    // Completed when ready; the running preparation while one runs; else a new one.
    Foundation::Threading::Task<> PrepareAsync();
    // Raises InvalidOperationError "Prepared account identity changed." unless ready with the same identity.
    void RequireIdentity(const ZadEzi::ZadEziAccountInfo& account, const std::string& playerId) const;
    // Forgets the identity; a preparation still running ends canceled without storing anything.
    void Invalidate();

private:
    Foundation::Threading::Task<> PrepareForGeneration(std::int32_t generation);

    IOnlinePlatformService* _platform;
    std::optional<ZadEzi::ZadEziAccountInfo> _account;
    std::string _playerId;
    std::optional<Foundation::Threading::Task<>> _preparation;
    std::int32_t _generation = 0;
};

class OnlineFriendsCache final {
public:
    using Clock = std::function<double()>;
    using Fetch = std::function<Foundation::Threading::Task<ZadEzi::ZadEziAccountInfo>(const std::string&)>;

    // Raises ArgumentNullError for a missing "clock" or "fetch".
    OnlineFriendsCache(Clock clock, Fetch fetch);

    double LifetimeSeconds = 60.0;

    Foundation::Threading::Task<ZadEzi::ZadEziAccountInfo> GetAsync(const std::string& accountId);
    std::optional<ZadEzi::ZadEziAccountInfo> Read(const std::string& accountId) const;
    void Invalidate();

private:
    Foundation::Threading::Task<> Load(std::string accountId, std::int32_t generation,
                                       Foundation::Threading::TaskCompletionSource<ZadEzi::ZadEziAccountInfo> source);

    Clock _clock;
    Fetch _fetch;
    std::optional<std::string> _accountId;
    std::int32_t _generation = 0;
    std::optional<ZadEzi::ZadEziAccountInfo> _cached;
    double _cachedAt = 0.0;
    std::optional<Foundation::Threading::Task<ZadEzi::ZadEziAccountInfo>> _pending;
    std::optional<Foundation::Threading::Task<>> _loader;
};

}  // namespace Quorvane::Pellowick::Networking::Platform
