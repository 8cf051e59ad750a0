// The ephemeral relay's broadcast: each ServerReplication phase the host walks the changed states in a circle,
// takes up to four into one batch and sends it to every Ready device, the host's own client over the loopback. A
// state of a type not echoed goes to everyone but the player it came from, so a batch that carries such states of
// some players leaves as one packet to each of them (the batch without its own) and one with the whole batch to
// the rest: every device still gets one packet a flush, however many players' poses ride in it.

#include <algorithm>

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
    // Fair rotation: walk the dirty keys in a circle, starting after the key sent last.
    const std::vector<EphemeralStateKey> dirty(_dirtyAuthorityEphemeral.begin(), _dirtyAuthorityEphemeral.end());
    std::size_t first = 0;
    if (_authorityEphemeralCursor) {
        const auto above = std::upper_bound(dirty.begin(), dirty.end(), *_authorityEphemeralCursor,
                                            EphemeralStateKeyLess{});
        first = above == dirty.end() ? 0 : static_cast<std::size_t>(above - dirty.begin());
    }
    std::vector<std::optional<EphemeralMessage>> items;
    std::vector<EphemeralStateKey> taken;
    for (std::size_t step = 0; step < dirty.size() && items.size() < EphemeralBatchProtocol::MaximumItems; ++step) {
        const auto& key = dirty[(first + step) % dirty.size()];
        const auto stored = _authorityEphemeralStates.find(key);
        if (stored == _authorityEphemeralStates.end()) {
            _dirtyAuthorityEphemeral.erase(key);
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
        DropAuthorityEphemeralKey(key);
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
                    const EphemeralMessage copy = *item;
                    observer->OnCanonicalBroadcastAdmitted(copy);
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
            _dirtyAuthorityEphemeral.erase(taken[i]);
        }
    }
}

bool MultiplayerSessionRouter::IsEchoSuppressed(const EphemeralStateKey& key) const {
    return !IsAuthorityOriginKey(key.first) && _ephemeralEchoSuppressed.contains(key.second);
}

bool MultiplayerSessionRouter::SendAuthorityEphemeralBatch(const std::vector<std::optional<EphemeralMessage>>& items,
                                                           const std::vector<EphemeralStateKey>& taken, bool local,
                                                           bool external) {
    // What `receiver` gets of the batch: all of it, or without its own states of the types not echoed (and its
    // own join notice beside them).
    const auto itemsFor = [&](const std::string& receiver) {
        const bool ownEcho = std::ranges::any_of(
            taken, [&](const EphemeralStateKey& key) { return key.first == receiver && IsEchoSuppressed(key); });
        if (!ownEcho) {
            return items;
        }
        std::vector<std::optional<EphemeralMessage>> kept;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const bool own = taken[i].first == receiver &&
                             (IsEchoSuppressed(taken[i]) || taken[i].second == JoinNoticeStateTypeId);
            if (!own) {
                kept.push_back(items[i]);
            }
        }
        return kept;
    };
    // Every packet of one flush has its own batch sequence (a receiver takes at most one of them), so the
    // transport never holds two different packets under one message id.
    std::uint64_t sequence = _nextAuthorityEphemeralBatchSequence;
    bool anyEnqueued = false;
    bool sent = true;
    const auto send = [&](const std::shared_ptr<IWireTransport>& transport,
                          std::vector<std::optional<EphemeralMessage>> batchItems, const TransportTarget& target,
                          bool besideInFlight) {
        if (batchItems.empty()) {
            return true;  // nothing of this batch is for that receiver
        }
        const EphemeralBatchMessage batch{sequence, NowMilliseconds(), std::move(batchItems)};
        sequence = NextBatchSequence(sequence);
        const bool accepted = TrySendEphemeralBatch(transport, batch, target, false, besideInFlight);
        anyEnqueued = anyEnqueued || accepted;
        return accepted;
    };
    if (external) {
        // The room peers whose own states of a type not echoed ride in this batch.
        std::vector<std::string> riders;
        for (const auto& key : taken) {
            if (IsEchoSuppressed(key) && !IsLocalPlayer(key.first) && IsReadyPeer(key.first) &&
                std::ranges::find(riders, key.first) == riders.end()) {
                riders.push_back(key.first);
            }
        }
        if (riders.empty()) {
            sent = send(_externalTransport, items, TransportTarget::Broadcast(), false);
        } else {
            std::vector<std::string> others;
            for (const auto& id : PeerIds()) {
                if (!IsLocalPlayer(id) && IsReadyPeer(id) && std::ranges::find(riders, id) == riders.end()) {
                    others.push_back(id);
                }
            }
            bool externalInFlight = false;
            if (!others.empty()) {
                sent = send(_externalTransport, items, TransportTarget::Targeted(std::move(others)), false);
                externalInFlight = sent;
            }
            for (const auto& rider : riders) {
                if (!sent) {
                    break;
                }
                sent = send(_externalTransport, itemsFor(rider), TransportTarget::Targeted({rider}), externalInFlight);
                externalInFlight = externalInFlight || sent;
            }
        }
    }
    if (local) {
        sent = send(_serverLoopbackTransport, itemsFor(_localPlayerId), TransportTarget::Targeted({_localPlayerId}),
                    false) &&
               sent;
    }
    if (anyEnqueued) {
        _nextAuthorityEphemeralBatchSequence = sequence;
    }
    return sent;
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
