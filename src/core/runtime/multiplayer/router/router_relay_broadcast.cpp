// The ephemeral relay's broadcast: each ServerReplication phase the host walks the changed states in a circle,
// takes up to four into one batch and sends it to every Ready device, the host's own client over the loopback. A
// state of a type not echoed goes to everyone but the player it came from, so a batch that carries such states of
// some players leaves as one packet to each of them (the batch without its own) and one with the whole batch to
// the rest: every device still gets one packet a flush, however many players' poses ride in it.

#include <algorithm>
#include <array>
#include <span>

#include "core/protocol/ephemeral_batch_protocol.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Protocol::EphemeralBatchMessage;
using Protocol::EphemeralBatchProtocol;
using Protocol::EphemeralMessage;
using Transport::IWireTransport;
using Transport::TransportTarget;

namespace {

constexpr char AuthorityOriginStatePrefix = '\x01';

bool IsAuthorityOriginKey(const std::string& playerId) {
    return !playerId.empty() && playerId.front() == AuthorityOriginStatePrefix;
}

std::uint64_t NextBatchSequence(std::uint64_t sequence) {
    return sequence >= MultiplayerSessionRouter::MaximumEphemeralBatchSequence ? 1 : sequence + 1;
}

}  // namespace

void MultiplayerSessionRouter::FlushAuthorityEphemeral() {
    const double now = Now();
    if (!_server || !_server->SessionActive() || _dirtyAuthorityEphemeral.empty() || now < _nextAuthorityEphemeralAt) {
        return;
    }
    const bool local = _serverLoopbackTransport && IsReadyPeer(_localPlayerId);
    bool external = false;
    if (_externalTransport) {
        _server->Peers().ForEachPeer([&](const Server::Replication::AuthorityPeer& peer) {
            external = external || (!IsLocalPlayer(peer.PlayerId) &&
                                    peer.State == Server::Replication::AuthorityPeerSyncState::Ready);
        });
    }
    if ((!local && !external) || (local && HasEphemeralInFlight(_serverLoopbackTransport.get())) ||
        (external && HasEphemeralInFlight(_externalTransport.get()))) {
        return;
    }
    const auto fitsChosen = [&](const std::vector<std::optional<EphemeralMessage>>& items) {
        return (!local || FitsEphemeralBudget(*_serverLoopbackTransport, items, MaximumEphemeralBatchSequence)) &&
               (!external || FitsEphemeralBudget(*_externalTransport, items, MaximumEphemeralBatchSequence));
    };
    // Fair rotation: walk the dirty keys in a circle, starting after the key sent last. The walk reads the set in
    // place; the only keys it removes are the one it stands on, and a step that comes round again meets a key
    // this flush has taken already.
    auto& dirty = _dirtyAuthorityEphemeral;
    auto next = _authorityEphemeralCursor ? dirty.upper_bound(*_authorityEphemeralCursor) : dirty.begin();
    // This flush's items and their keys, in the lists kept for them (cleared, their storage kept).
    auto& items = _ephemeralFlush.Items;
    auto& taken = _ephemeralFlush.Taken;
    items.clear();
    taken.clear();
    const std::size_t keys = dirty.size();
    for (std::size_t step = 0;
         step < keys && !dirty.empty() && items.size() < EphemeralBatchProtocol::MaximumItems; ++step) {
        if (next == dirty.end()) {
            next = dirty.begin();
        }
        const auto current = next++;
        const EphemeralStateKey& key = *current;
        const auto stored = _authorityEphemeralStates.find(key);
        if (stored == _authorityEphemeralStates.end()) {
            dirty.erase(current);
            continue;
        }
        if (std::ranges::find(taken, key) != taken.end()) {
            continue;  // a join notice already taken ahead of its player's state
        }
        // A player's join notice goes ahead of the player's state, in the same batch.
        std::optional<EphemeralMessage> notice;
        if (!IsAuthorityOriginKey(key.first) && key.second != JoinNoticeStateTypeId) {
            notice = JoinNoticeAhead(key.first, taken);
        }
        if (notice && items.size() + 2 > EphemeralBatchProtocol::MaximumItems) {
            break;  // both go first next time
        }
        if (notice) {
            items.emplace_back(*notice);
        }
        items.emplace_back(stored->second);
        if (fitsChosen(items)) {
            if (notice) {
                taken.push_back({key.first, JoinNoticeStateTypeId});
            }
            taken.push_back(key);
            continue;
        }
        items.pop_back();
        if (notice) {
            items.pop_back();
        }
        const bool pairFitsAlone = notice && fitsChosen({*notice, stored->second});
        if (notice && !pairFitsAlone && fitsChosen({stored->second})) {
            // Too large to travel beside its notice: the state goes alone, first in a batch.
            if (!items.empty()) {
                break;
            }
            items.emplace_back(stored->second);
            taken.push_back(key);
            continue;
        }
        if (pairFitsAlone || fitsChosen({stored->second})) {
            break;  // it goes first next time
        }
        DropAuthorityEphemeralKey(EphemeralStateKey(key));  // a copy: the key is erased from under itself
    }
    if (items.empty()) {
        return;
    }
    if (!SendAuthorityEphemeralBatch(items, taken, local, external)) {
        return;
    }
    try {
        for (const auto& item : items) {
            Server::Entry::IAuthorityEphemeralStateHandler* handler = nullptr;
            if (_server->Ephemeral().TryGet(item->StateTypeId, handler)) {
                if (auto* observer = dynamic_cast<Server::Entry::IAuthorityEphemeralBroadcastObserver*>(handler)) {
                    observer->OnCanonicalBroadcastAdmitted(*item);
                }
            }
        }
    } catch (const std::exception&) {
        return;  // the same states go again at a later phase
    }
    _nextAuthorityEphemeralAt = now + _ephemeralSendIntervalSeconds;
    _authorityEphemeralCursor = taken.back();
    for (std::size_t i = 0; i < taken.size(); ++i) {
        _authorityEphemeralSentAt[taken[i]] = now;
        const auto stored = _authorityEphemeralStates.find(taken[i]);
        if (stored != _authorityEphemeralStates.end() && stored->second.Sequence == items[i]->Sequence) {
            SettleAuthorityEphemeralDirty(taken[i]);
        }
    }
}

bool MultiplayerSessionRouter::IsEchoSuppressed(const EphemeralStateKey& key) const {
    return !IsAuthorityOriginKey(key.first) && _ephemeralEchoSuppressed.contains(key.second);
}

bool MultiplayerSessionRouter::SendAuthorityEphemeralBatch(std::vector<std::optional<EphemeralMessage>>& items,
                                                           const std::vector<EphemeralStateKey>& taken, bool local,
                                                           bool external) {
    // Whether the batch carries `receiver`'s own states of the types not echoed; it then gets the batch without
    // them and without its own join notice beside them (the items isOwn names).
    const auto ownEcho = [&](std::string_view receiver) {
        return std::ranges::any_of(
            taken, [&](const EphemeralStateKey& key) { return key.first == receiver && IsEchoSuppressed(key); });
    };
    const auto isOwn = [&](std::size_t i, std::string_view receiver) {
        return taken[i].first == receiver && (IsEchoSuppressed(taken[i]) || taken[i].second == JoinNoticeStateTypeId);
    };
    // Every packet of one flush has its own batch sequence (a receiver takes at most one of them), so the
    // transport never holds two different packets under one message id.
    std::uint64_t sequence = _nextAuthorityEphemeralBatchSequence;
    bool anyEnqueued = false;
    bool sent = true;
    // One packet with what `receiver` gets of the batch (all of it when none is named). The packet's batch
    // borrows those items: they are moved into it for the send and moved back after it.
    auto& batch = _ephemeralFlush.Packet;
    const auto send = [&](const std::shared_ptr<IWireTransport>& transport, std::string_view receiver,
                          TransportTarget target, bool besideInFlight) {
        const bool filtered = !receiver.empty() && ownEcho(receiver);
        batch.Items.clear();
        if (!filtered) {
            batch.Items.swap(items);
        } else {
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!isOwn(i, receiver)) {
                    batch.Items.push_back(std::move(items[i]));
                }
            }
        }
        bool accepted = true;  // nothing of this batch is for that receiver
        if (!batch.Items.empty()) {
            batch.BatchSequence = sequence;
            batch.TimestampMilliseconds = NowMilliseconds();
            sequence = NextBatchSequence(sequence);
            accepted = TrySendEphemeralBatch(transport, batch, std::move(target), false, besideInFlight);
            anyEnqueued = anyEnqueued || accepted;
        }
        if (!filtered) {
            batch.Items.swap(items);
        } else {
            for (std::size_t i = 0, lent = 0; i < items.size(); ++i) {
                if (!isOwn(i, receiver)) {
                    items[i] = std::move(batch.Items[lent++]);
                }
            }
        }
        return accepted;
    };
    if (external) {
        // The room peers whose own states of a type not echoed ride in this batch (one key each at most).
        std::array<std::string_view, EphemeralBatchProtocol::MaximumItems> riderIds{};
        std::size_t riderCount = 0;
        for (const auto& key : taken) {
            const std::span<const std::string_view> known(riderIds.data(), riderCount);
            if (riderCount < riderIds.size() && IsEchoSuppressed(key) && !IsLocalPlayer(key.first) &&
                IsReadyPeer(key.first) && std::ranges::find(known, key.first) == known.end()) {
                riderIds[riderCount++] = key.first;
            }
        }
        const std::span<const std::string_view> riders(riderIds.data(), riderCount);
        if (riders.empty()) {
            sent = send(_externalTransport, {}, TransportTarget::Broadcast(), false);
        } else {
            std::vector<std::string> others;
            _server->Peers().ForEachPeer([&](const Server::Replication::AuthorityPeer& peer) {
                if (!IsLocalPlayer(peer.PlayerId) && peer.State == Server::Replication::AuthorityPeerSyncState::Ready &&
                    std::ranges::find(riders, peer.PlayerId) == riders.end()) {
                    others.push_back(peer.PlayerId);
                }
            });
            bool externalInFlight = false;
            if (!others.empty()) {
                sent = send(_externalTransport, {}, TransportTarget::Targeted(std::move(others)), false);
                externalInFlight = sent;
            }
            for (const auto rider : riders) {
                if (!sent) {
                    break;
                }
                sent = send(_externalTransport, rider, TransportTarget::TargetedAt(rider), externalInFlight);
                externalInFlight = externalInFlight || sent;
            }
        }
    }
    if (local) {
        sent = send(_serverLoopbackTransport, _localPlayerId, TransportTarget::TargetedAt(_localPlayerId), false) &&
               sent;
    }
    if (anyEnqueued) {
        _nextAuthorityEphemeralBatchSequence = sequence;
    }
    return sent;
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
