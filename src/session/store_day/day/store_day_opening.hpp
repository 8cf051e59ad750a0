#pragma once

// What the store-day authority asks the session when a day opens: which player
// may open, who votes for the next day, and the parameters of the new day
// (store scale, ready players, daily variation and the day's seed). Host only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/store_day/server/store_day_opening.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayRuntimeSession;

class StoreDayOpeningContext final : public Features::StoreDay::Server::IStoreDayOpeningContext {
public:
    static constexpr std::uint64_t OffsetBasis = 0xcbf29ce484222325ULL;
    static constexpr std::uint64_t Prime = 0x100000001b3ULL;

    explicit StoreDayOpeningContext(StoreDayRuntimeSession& owner) : _owner(owner) {}

    // A connected player whose sync state is Ready.
    bool IsAuthorizedToOpen(std::string_view trustedPlayerId) override;
    // Every peer that has not expired and (while room players run) has the management right, in the registry's
    // order.
    std::vector<std::string> CaptureNextDayVoters() override;
    // InvalidOperationError "Store day runtime is not bound." without a router or a server.
    Features::StoreDay::Server::StoreDayOpeningParameters CaptureOpeningParameters(std::int32_t dayNumber,
                                                                                   std::int64_t serverTick) override;

    // The 64-bit FNV-1a chain over the session id's UTF-16 code units, the epoch, the day and the tick; never 0.
    static std::uint64_t ComputeSeed(std::string_view sessionId, std::uint32_t authorityEpoch, std::int32_t dayNumber,
                                     std::int64_t serverTick);
    // (seed mod (2v + 1)) - v on the unsigned seed; 0 for v 0.
    static std::int32_t Variation(std::uint64_t seed, std::int32_t variationPercent);

private:
    StoreDayRuntimeSession& _owner;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
