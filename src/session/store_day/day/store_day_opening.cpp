/*
 * Answers what the store-day authority asks before a day opens, reading the peers, router and
 * balance through the owning session. The capture of opening parameters counts the ready peers,
 * hashes the session identity, day and tick into a seed, and derives the daily variation from that
 * seed. Nothing is stored here, so equal inputs give an equal seed and variation.
 */
#include "session/store_day/day/store_day_opening.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Pellowick::Server::Replication::AuthorityPeerSyncState;

namespace {

// Calls `unit` with every UTF-16 code unit of the UTF-8 text; a malformed byte counts as U+FFFD.
template <class Unit>
void ForEachUtf16Unit(std::string_view text, Unit unit) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t point = 0xFFFD;
        std::size_t length = 1;
        if (lead < 0x80) {
            point = lead;
        } else if ((lead >> 5) == 0x6 || (lead >> 4) == 0xE || (lead >> 3) == 0x1E) {
            // A lead byte of 110xxxxx, 1110xxxx or 11110xxx announces 2, 3 or 4 bytes. The mask
            // 0x7F >> length then keeps its payload bits: 0x1F, 0x0F or 0x07.
            length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
            if (i + length <= text.size()) {
                point = lead & (0x7F >> length);
                for (std::size_t k = 1; k < length; ++k) {
                    point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
                }
            } else {
                // A sequence cut off by the end of the text yields U+FFFD for its lead byte alone,
                // and the scan resumes at the next byte.
                length = 1;
            }
        }
        // Points above the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, giving
        // 0xD83D and 0xDE00.
        if (point >= 0x10000) {
            point -= 0x10000;
            unit(static_cast<std::uint16_t>(0xD800 + (point >> 10)));
            unit(static_cast<std::uint16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            unit(static_cast<std::uint16_t>(point));
        }
        i += length;
    }
}

}  // namespace

bool StoreDayOpeningContext::IsAuthorizedToOpen(std::string_view trustedPlayerId) {
    auto* server = _owner.AuthorityServer();
    if (server == nullptr || !_owner.Router() || Foundation::Text::IsNullOrWhiteSpace(trustedPlayerId)) {
        return false;
    }
    const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
    return server->Peers().TryGet(trustedPlayerId, peer) && peer != nullptr &&
           peer->State == AuthorityPeerSyncState::Ready;
}

std::vector<std::string> StoreDayOpeningContext::CaptureNextDayVoters() {
    std::vector<std::string> voters;
    // Every player in the room votes for the next day, with the management right or without it.
    if (auto* server = _owner.AuthorityServer()) {
        for (const auto* peer : server->Peers().Snapshot()) {
            if (peer->State != AuthorityPeerSyncState::Expired) voters.push_back(peer->PlayerId);
        }
    }
    return voters;
}

Features::StoreDay::Server::StoreDayOpeningParameters StoreDayOpeningContext::CaptureOpeningParameters(
    std::int32_t dayNumber, std::int64_t serverTick) {
    auto* server = _owner.AuthorityServer();
    const auto& router = _owner.Router();
    if (server == nullptr || !router) {
        throw Foundation::InvalidOperationError("Store day runtime is not bound.");
    }
    std::int32_t ready = 0;
    // The count is clamped below, so no ready peer still gives 1, and six give 4.
    for (const auto* peer : server->Peers().Snapshot()) {
        ready += peer->State == AuthorityPeerSyncState::Ready ? 1 : 0;
    }
    const std::uint64_t seed = ComputeSeed(router->SessionId(), router->AuthorityEpoch(), dayNumber, serverTick);
    return {_owner.Balance()->BaseStoreScalePercent(), std::clamp(ready, 1, 4),
            Variation(seed, _owner.Balance()->DailyCustomerVariationPercent()), seed};
}

std::uint64_t StoreDayOpeningContext::ComputeSeed(std::string_view sessionId, std::uint32_t authorityEpoch,
                                                  std::int32_t dayNumber, std::int64_t serverTick) {
    std::uint64_t h = OffsetBasis;
    ForEachUtf16Unit(sessionId, [&](std::uint16_t unit) { h = (h ^ unit) * Prime; });
    h = (h ^ authorityEpoch) * Prime;
    // The cast to 32 bits keeps a negative day from sign-extending into the upper half of the
    // hash.
    h = (h ^ static_cast<std::uint32_t>(dayNumber)) * Prime;
    const std::uint64_t x = h ^ static_cast<std::uint64_t>(serverTick);
    // Prime is odd, so a non-zero x cannot multiply to 0 modulo 2^64; x == 0 is the one case that
    // needs a substitute.
    return x == 0 ? OffsetBasis : x * Prime;
}

std::int32_t StoreDayOpeningContext::Variation(std::uint64_t seed, std::int32_t variationPercent) {
    if (variationPercent <= 0) {
        return 0;
    }
    // For 10 percent the span is 21: seed 25 leaves remainder 4 and gives -6, and the results run
    // from -10 to 10.
    const auto span = static_cast<std::uint64_t>(2 * variationPercent + 1);
    return static_cast<std::int32_t>(seed % span) - variationPercent;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
