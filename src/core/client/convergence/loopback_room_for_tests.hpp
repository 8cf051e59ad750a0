/*
 * Runs a host and its clients in lockstep, one simulated frame per call of Frame, with time that
 * advances only there. Join builds a client and queues its Hello; from then on HostReceive and
 * ClientReceive take decoded messages, the host and client entries are ticked through their
 * phases, and HostReplicate and ClientEgress put what they produced on the links. Each client has
 * one link per direction, and the host state is shared by all. Losses, delays and player intents
 * are drawn from one seeded generator.
 */
#pragma once

// A whole room in one process for tests: the host's authority, the host's own
// client and any number of guests, joined by links that can drop, duplicate and
// reorder what they carry. Every message is a WireEnvelope encoded and decoded
// by JsonWireCodec. The room plays a minimal session router on both ends:
// handshake, snapshot rounds, catch-up from the journal, the ready step,
// command resends (1 s apart, 5 attempts) and heartbeats carrying the host's
// revision. A client that stays behind that revision for 1.5 s, or whose
// commands run out of attempts, asks for a resynchronisation, which the host
// answers with a new snapshot round: that is how losses heal.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/client/convergence/counter_feature_for_tests.hpp"
#include "core/client/entry/client_entry.hpp"
#include "core/client/replication/client_replica_registry.hpp"
#include "core/protocol/message_deduplication.hpp"
#include "core/protocol/session_messages.hpp"
#include "core/protocol/snapshot_transfer.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Client::Convergence::Testing {

namespace Protocol = Networking::Protocol;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Foundation::Threading::CancellationToken;

// Totals for the life of the room, across all clients. Dropped and Duplicated count messages,
// while SnapshotsSent counts whole rounds however many chunks they had.
struct RoomStats {
    int Dropped = 0;
    int Duplicated = 0;
    int SnapshotsSent = 0;
    int ResyncsReceived = 0;
    int CommandsResent = 0;
    int Completions = 0;
};

// Texts in flight one way, delivered in order of arrival frame, then of sending.
class Link {
public:
    // The running number settles ties, so texts due in the same frame keep their sending order.
    void Push(std::string text, std::int64_t deliverAt) { _inFlight.push_back({deliverAt, _order++, std::move(text)}); }

    // Sorts what is in flight and splits off the front part that is due. At frame 5, texts due at
    // 4, 5 and 7 give the first two, and the third stays. Texts that are overdue are included.
    std::vector<std::string> TakeDue(std::int64_t frame) {
        std::stable_sort(_inFlight.begin(), _inFlight.end(), [](const auto& a, const auto& b) {
            return a.DeliverAt != b.DeliverAt ? a.DeliverAt < b.DeliverAt : a.Order < b.Order;
        });
        std::vector<std::string> due;
        auto it = _inFlight.begin();
        for (; it != _inFlight.end() && it->DeliverAt <= frame; ++it) {
            due.push_back(std::move(it->Text));
        }
        _inFlight.erase(_inFlight.begin(), it);
        return due;
    }
    bool Empty() const noexcept { return _inFlight.empty(); }

private:
    struct InFlight {
        std::int64_t DeliverAt;
        std::uint64_t Order;
        std::string Text;
    };
    std::vector<InFlight> _inFlight;
    std::uint64_t _order = 0;
};

// One client with both of its links, including the host's message counter for the downward one.
// Replica is declared before Registry and Entry so that it is destroyed after them, since the
// registered applier and consumer refer to it.
struct RoomClient {
    std::string PlayerId;
    std::string InstanceId;
    bool LeaseExempt = false;
    Counters Replica;
    std::shared_ptr<Replication::ClientReplicaRegistry> Registry;
    std::unique_ptr<Entry::ClientEntry> Entry;
    Foundation::Subscription Completed;

    Link Down;  // host to client
    Link Up;    // client to host
    std::uint64_t UpMessageId = 0;
    std::uint64_t DownMessageId = 0;
    Protocol::SenderMessageDeduplicator Received;
    // The newest snapshot round this client has taken up. Snapshot messages of older rounds are
    // dropped against it, and resync requests carry it.
    std::uint32_t ActiveGeneration = 0;
    // The highest revision heard in a heartbeat; it never goes down.
    std::int64_t HeardRevision = 0;
    // Room time at which the client was first seen behind, or empty while it is not.
    std::optional<double> BehindSince;
    double LastRetryScan = 0;
};

// Join the clients, then call Frame until IsSettled holds. The rates start at 0, so a test has to
// raise them to get losses or intents.
class LoopbackRoom {
public:
    static constexpr const char* HostPlayer = "host";
    static constexpr const char* SessionId = "session-1";
    static constexpr std::uint32_t Epoch = 1;
    static constexpr const char* Catalog = "catalog";
    static constexpr double FrameSeconds = 0.05;

    // The handlers and the snapshot provider are registered before the host is initialized, and
    // all share the one authoritative map.
    explicit LoopbackRoom(std::uint32_t seed) : _random(seed), _host(std::nullopt, 4, 600.0, 2048, 4194304) {
        _host.Commands().RegisterHandler(std::make_shared<CounterCommandHandler>(AddCommand, _authoritative));
        _host.Commands().RegisterHandler(std::make_shared<CounterCommandHandler>(MoveCommand, _authoritative));
        _host.Snapshots().Register(std::make_shared<CounterSnapshotProvider>(_authoritative));
        // The room has nothing that could wait for a task, so each start-up step must have
        // finished by the time its call returns.
        Require(_host.InitializeAsync(CancellationToken()).IsCompletedSuccessfully());
        Require(_host.StartAsync(CancellationToken()).IsCompletedSuccessfully());
        _host.ActivateSession();
    }

    // Lossy links drop, duplicate (as resends with new message ids) and delay by up to 3 frames
    // what may be lost: commands, results, commits and heartbeats. Control messages stay reliable.
    double DropRate = 0;
    // Drawn apart from the drop, so a message can lose its first copy and still arrive through the
    // second.
    double DuplicateRate = 0;
    // Chance per client and frame that a random command is submitted.
    double IntentRate = 0;

    // The returned reference stays good when more clients join, because the vector holds pointers
    // and the client itself does not move. For the same reason the applier and the consumer can
    // keep references to its Replica.
    RoomClient& Join(std::string playerId, bool leaseExempt) {
        auto client = std::make_unique<RoomClient>();
        client->PlayerId = std::move(playerId);
        client->InstanceId = client->PlayerId + ".instance";
        client->LeaseExempt = leaseExempt;
        client->Registry = std::make_shared<Replication::ClientReplicaRegistry>(_codec, Catalog);
        client->Registry->RegisterEventApplier(std::make_shared<CounterEventApplier>(client->Replica));
        client->Registry->RegisterSnapshotConsumer(std::make_shared<CounterSnapshotConsumer>(client->Replica));
        client->Registry->FreezeRegistrations();
        client->Entry =
            std::make_unique<Entry::ClientEntry>(client->InstanceId, client->Registry, client->Registry, Catalog);
        // The subscription is stored with the client so that it lasts as long as the entry. The
        // callback keeps the room's address.
        client->Completed = client->Entry->CommandCompleted().Subscribe(
            [this](const Entry::ClientCommandResultNotification&) { ++Stats.Completions; });
        Require(client->Entry->InitializeAsync(CancellationToken()).IsCompletedSuccessfully());
        Require(client->Entry->StartAsync(CancellationToken()).IsCompletedSuccessfully());

        client->Entry->ResetSessionBoundary();
        client->Entry->Replication().BeginHandshake();
        Protocol::HelloMessage hello;
        hello.HandshakeId = "handshake." + client->PlayerId;
        hello.ClientInstanceId = client->InstanceId;
        hello.BuildVersion = "0.1.0";
        hello.AssetCatalogVersion = "1";
        hello.AssetCatalogHash = Catalog;
        // Only queued here; the host answers it during the next Frame.
        SendUp(*client, Protocol::WireMessageKind::Hello, hello, false);
        _clients.push_back(std::move(client));
        return *_clients.back();
    }

    // Messages are received before any phase runs and sent after the phases that produce them.
    // Since every push is due at least one frame later, nothing is answered within a frame: a
    // command sent in frame 10 reaches the host in 11 at the earliest, and what the host
    // replicates in 11 reaches a client in 12 at the earliest.
    void Frame() {
        ++_frame;
        _now += FrameSeconds;
        for (auto& client : _clients) {
            // TakeDue hands over a separate list, so handling a text may push to the links without
            // disturbing the loop.
            for (auto& text : client->Up.TakeDue(_frame)) {
                HostReceive(*client, text);
            }
            for (auto& text : client->Down.TakeDue(_frame)) {
                ClientReceive(*client, text);
            }
        }
        TickClients(RuntimePhase::ClientApplyEarly);
        // Must come before the ClientIntent tick so that the entry has the new intents when that
        // phase runs.
        SubmitRandomIntents();
        TickClients(RuntimePhase::ClientIntent);
        TickHost(RuntimePhase::ServerInboxSeal, false);
        // The one host phase ticked as a fixed step, so there is one such step per frame.
        TickHost(RuntimePhase::ServerFixedTick, true);
        TickHost(RuntimePhase::ServerReplication, false);
        // Runs after the replication phase and drains the results and commits the host has queued.
        HostReplicate();
        TickClients(RuntimePhase::ClientApplyLate);
        for (auto& client : _clients) {
            ClientEgress(*client);
        }
        TickHost(RuntimePhase::Diagnostics, false);
        TickClients(RuntimePhase::Diagnostics);
    }

    // Every client Ready at the host's revision, nothing pending and nothing in flight.
    bool IsSettled() const {
        // Links count with everything on them, heartbeats included. An idle room is therefore not
        // settled right after frame 20 if a heartbeat went out, and is settled again by frame 24
        // at the latest, so poll over several frames.
        if (_host.Commands().QueuedCommandCount() != 0 || _host.Commands().PublishedCommitCount() != 0) {
            return false;
        }
        for (const auto& client : _clients) {
            const auto& replication = client->Entry->Replication();
            if (replication.State() != Replication::ClientSyncState::Ready ||
                replication.AppliedRevision() != Revision() || client->Entry->Commands().PendingCount() != 0 ||
                !client->Up.Empty() || !client->Down.Empty()) {
                return false;
            }
        }
        return true;
    }

    const Counters& Authoritative() const noexcept { return _authoritative; }
    std::int64_t Revision() const noexcept { return _host.Commands().Revision(); }
    const std::vector<std::unique_ptr<RoomClient>>& Clients() const noexcept { return _clients; }

    RoomStats Stats;

private:
    // Throws instead of using a test assertion, so a failure in the room's own workings stops the
    // test at once.
    static void Require(bool condition) {
        if (!condition) {
            throw std::logic_error("room set-up failed");
        }
    }

    RuntimeTickContext Context(bool fixedStep) const {
        return RuntimeTickContext(_frame, _frame, FrameSeconds, _now, fixedStep, 0);
    }
    std::int64_t NowMilliseconds() const { return static_cast<std::int64_t>(_now * 1000); }
    // A draw is used up even when the probability is 0.
    bool Chance(double probability) { return std::uniform_real_distribution<double>(0, 1)(_random) < probability; }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); }

    void TickClients(RuntimePhase phase) {
        for (auto& client : _clients) {
            client->Entry->Tick(phase, Context(false));
        }
    }
    void TickHost(RuntimePhase phase, bool fixedStep) { _host.Tick(phase, Context(fixedStep)); }

    // ---- wire ---------------------------------------------------------------------------------------------------

    template <class T>
    std::string Encode(Protocol::WireMessageKind kind, const T& record, std::uint64_t messageId) const {
        // Hello is sent before the client has been told of a session, so it alone is not bound to
        // one.
        const bool bound = kind != Protocol::WireMessageKind::Hello;
        return _codec->Encode(Protocol::WireEnvelope(bound ? SessionId : "", bound ? Epoch : 0, messageId, kind,
                                                     static_cast<std::uint16_t>(kind), 1, Protocol::WireFlags::None,
                                                     _codec->EncodePayload(record)));
    }

    template <class T>
    void Send(Link& link, std::uint64_t& messageId, Protocol::WireMessageKind kind, const T& record, bool lossy) {
        // Reliable messages take exactly one frame, which together with the link's tie rule keeps
        // them in sending order. The snapshot messages and Welcome rely on this.
        if (!lossy) {
            link.Push(Encode(kind, record, ++messageId), _frame + 1);
            return;
        }
        if (Chance(DropRate)) {
            ++Stats.Dropped;
        } else {
            // The random delay is what reorders: a message sent in frame 10 with delay 4 arrives
            // in 14, after one sent in 11 with delay 1, which arrives in 12.
            link.Push(Encode(kind, record, ++messageId), _frame + Between(1, 4));
        }
        if (Chance(DuplicateRate)) {
            ++Stats.Duplicated;
            // The copy takes a fresh message id, so the deduplicator lets it pass and the
            // receiving entry has to cope with the repeated content. With ids 7 and 8, both carry
            // the same record.
            link.Push(Encode(kind, record, ++messageId), _frame + Between(1, 4));
        }
    }
    template <class T>
    void SendUp(RoomClient& client, Protocol::WireMessageKind kind, const T& record, bool lossy) {
        Send(client.Up, client.UpMessageId, kind, record, lossy);
    }
    template <class T>
    void SendDown(RoomClient& client, Protocol::WireMessageKind kind, const T& record, bool lossy) {
        Send(client.Down, client.DownMessageId, kind, record, lossy);
    }

    template <class T>
    std::optional<T> DecodePayload(const Protocol::WireEnvelope& envelope) const {
        std::optional<T> record;
        // Failure throws because the room encoded the text itself with this codec. Callers can
        // therefore use the returned optional without a check.
        if (!_codec->TryDecodePayload(envelope.Payload, record).Success()) {
            throw std::logic_error("undecodable payload of kind " + Protocol::ToString(envelope.Kind));
        }
        return record;
    }

    std::optional<Protocol::WireEnvelope> Decode(const std::string& text) const {
        std::optional<Protocol::WireEnvelope> envelope;
        if (!_codec->TryDecode(text, envelope).Success()) {
            throw std::logic_error("undecodable envelope");
        }
        return envelope;
    }

    // These are exactly the kinds sent with the lossy flag. A kind newly sent that way belongs
    // here as well.
    static bool IsDeduplicated(Protocol::WireMessageKind kind) noexcept {
        using Protocol::WireMessageKind;
        return kind == WireMessageKind::Command || kind == WireMessageKind::CommandResult ||
               kind == WireMessageKind::Commit || kind == WireMessageKind::Heartbeat;
    }

    // ---- host side ----------------------------------------------------------------------------------------------

    const Server::Replication::AuthorityPeer& Peer(const RoomClient& client) const {
        const Server::Replication::AuthorityPeer* peer = nullptr;
        // An unknown player raises here, so call this only once the handshake has made a peer
        // record.
        Require(_host.Peers().TryGet(client.PlayerId, peer));
        return *peer;
    }
    // Unlike Peer, treats a client without a record as not ready instead of raising.
    bool IsReadyPeer(const RoomClient& client) const {
        const Server::Replication::AuthorityPeer* peer = nullptr;
        return _host.Peers().TryGet(client.PlayerId, peer) &&
               peer->State == Server::Replication::AuthorityPeerSyncState::Ready;
    }

    // Handles one text from a client. Replies go onto its downward link and arrive in a later
    // frame; the result of an accepted command comes later through HostReplicate.
    void HostReceive(RoomClient& client, const std::string& text) {
        using Protocol::WireMessageKind;
        const auto envelope = Decode(text);
        // Message ids are counted per client, so they are observed under the player's id. A
        // repeated id stops here and does not count as a sign of life below.
        if (IsDeduplicated(envelope->Kind) &&
            _fromPeers.Observe(client.PlayerId, envelope->MessageId) != Protocol::MessageWindowResult::Accepted) {
            return;
        }
        _host.MarkPeerSeen(client.PlayerId);
        switch (envelope->Kind) {
            case WireMessageKind::Hello: {
                const auto hello = DecodePayload<Protocol::HelloMessage>(*envelope);
                Server::Replication::AuthorityPeerRefusal refusal{};
                // Has to come before Peer is called, since the Welcome carries the generation that
                // the handshake gave the peer.
                Require(_host.TryBeginPeerHandshake(client.PlayerId, hello->ClientInstanceId, client.LeaseExempt,
                                                    hello->HandshakeId, refusal));
                Protocol::WelcomeMessage welcome;
                welcome.HandshakeId = hello->HandshakeId;
                welcome.SyncGeneration = Peer(client).SyncGeneration;
                welcome.AuthorityPlayerId = HostPlayer;
                welcome.SessionId = SessionId;
                welcome.AuthorityEpoch = Epoch;
                welcome.ServerRevision = Revision();
                welcome.AssetCatalogHash = Catalog;
                SendDown(client, WireMessageKind::Welcome, welcome, false);
                // Passes false so that this first round uses the generation just announced in the
                // Welcome. The Welcome is queued first and so arrives first, which lets the client
                // bind the session before it sees the snapshot.
                StartSnapshot(client, false);
                break;
            }
            case WireMessageKind::Command: {
                const auto command = DecodePayload<Protocol::CommandMessage>(*envelope);
                Server::Commands::AuthorityCommandRejection rejection{};
                // A refused command is answered right here with its reason. That answer travels
                // over the lossy link as well, so the client may resend the command and be
                // answered again.
                if (!_host.TryEnqueueCommand({client.PlayerId, *command, ++_receiveOrder, _now}, rejection)) {
                    Protocol::CommandResultMessage result;
                    result.ClientInstanceId = command->ClientInstanceId;
                    result.CommandSequence = command->CommandSequence;
                    result.Status = Protocol::CommandResultStatus::Rejected;
                    result.ReasonCode = static_cast<std::uint16_t>(rejection);
                    // Nothing was committed for a refused command, so both fields give the current
                    // revision.
                    result.ResultingRevision = result.CurrentRevision = Revision();
                    SendDown(client, WireMessageKind::CommandResult, result, true);
                }
                break;
            }
            case WireMessageKind::SnapshotAck: {
                const auto ack = DecodePayload<Protocol::SnapshotAckMessage>(*envelope);
                const auto& peer = Peer(client);
                // An ack counts only for the round now waiting for it. If a second round has
                // begun, a late ack for the first differs in generation or snapshot id and is
                // ignored.
                if (peer.State != Server::Replication::AuthorityPeerSyncState::WaitingSnapshotAck ||
                    ack->SyncGeneration != peer.SyncGeneration || ack->SnapshotId != peer.ActiveSnapshotId ||
                    ack->AppliedRevision != peer.ActiveSnapshotRevision) {
                    break;
                }
                _host.Peers().Transition(client.PlayerId,
                                         Server::Replication::AuthorityPeerSyncState::WaitingSnapshotAck,
                                         Server::Replication::AuthorityPeerSyncState::CatchingUp);
                // On false a new snapshot round is already under way, and a Ready for the old one
                // must not follow.
                if (!SendJournalAfter(client, ack->AppliedRevision)) {
                    break;
                }
                // The revision given here and in the Ready below is the one the journal was just
                // sent up to, as nothing commits in between.
                _host.Peers().MarkWaitingReadyAck(client.PlayerId, Revision());
                SendDown(client, WireMessageKind::Ready,
                         Protocol::ReadyMessage{peer.SyncGeneration, Protocol::ReadyStage::AuthorityAcknowledged,
                                                Revision()},
                         false);
                break;
            }
            case WireMessageKind::Ready: {
                const auto ready = DecodePayload<Protocol::ReadyMessage>(*envelope);
                const auto& peer = Peer(client);
                if (peer.State != Server::Replication::AuthorityPeerSyncState::WaitingReadyAck ||
                    ready->Stage != Protocol::ReadyStage::ClientReady || ready->SyncGeneration != peer.SyncGeneration) {
                    break;
                }
                _host.Peers().MarkReady(client.PlayerId, client.InstanceId, ready->AppliedRevision);
                // New commits go to Ready peers only, so those made while the client was finishing
                // are sent from the journal now. If the snapshot is at 10 and the ack arrives at
                // 12, commits 11 and 12 were sent then; if the host has reached 14 when the client
                // reports 12, this sends 13 and 14.
                SendJournalAfter(client, ready->AppliedRevision);
                break;
            }
            case WireMessageKind::Resync: {
                const auto resync = DecodePayload<Protocol::ResyncMessage>(*envelope);
                ++Stats.ResyncsReceived;
                // A request from an older generation is counted but not served, because a newer
                // snapshot is already on its way to that client.
                if (resync->SyncGeneration == Peer(client).SyncGeneration) {
                    StartSnapshot(client, true);
                }
                break;
            }
            default:
                throw std::logic_error("unexpected kind at the host");
        }
    }

    // Catch-up from the journal; a client it no longer reaches back to gets a snapshot.
    bool SendJournalAfter(RoomClient& client, std::int64_t appliedRevision) {
        std::vector<Protocol::CommitMessage> commits;
        // Runs in a new generation, so the client can tell this round from the one it is
        // finishing.
        if (!_host.Journal().TryReadAfter(appliedRevision, commits)) {
            StartSnapshot(client, true);
            return false;
        }
        for (const auto& commit : commits) {
            // Sent over the lossy path, so a catch-up can have gaps too; the client then stays
            // behind the heartbeat revision and asks again.
            SendDown(client, Protocol::WireMessageKind::Commit, commit, true);
        }
        return true;
    }

    // Captures the state, registers the round with the peer table and queues it as begin, chunks
    // and end. The calls of Revision must agree, since the ack is later compared with the
    // registered one; they do because the host is not ticked in between.
    void StartSnapshot(RoomClient& client, bool advanceGeneration) {
        const auto document = _host.Snapshots().Capture(SessionId, Epoch, Revision(), _host.ServerTick(), "1", Catalog);
        const std::string text = Server::Snapshots::AuthoritySnapshotComposer::Serialize(document, *_codec);
        // Room for 32 hexadecimal digits and the terminator. The first round's id is 31 zeros
        // followed by a 1, and the rising counter keeps ids distinct.
        char id[33];
        std::snprintf(id, sizeof id, "%032llx", static_cast<unsigned long long>(++_snapshotCounter));
        const std::uint32_t generation =
            _host.Peers().BeginSnapshot(client.PlayerId, id, Revision(), advanceGeneration);
        const auto transfer = Protocol::SnapshotFragmenter().Fragment(id, Protocol::Codec::AsBytes(text), Revision(),
                                                                      _host.ServerTick(), 1, Catalog);
        auto begin = transfer.Begin();
        // The fragmenter is not given the generation, so each message is stamped by hand; the
        // client drops chunks and ends that do not match its own.
        begin.SyncGeneration = generation;
        SendDown(client, Protocol::WireMessageKind::SnapshotBegin, begin, false);
        // Taken by value because the transfer is const and the stamp needs a copy to write to.
        for (auto chunk : transfer.Chunks()) {
            chunk.SyncGeneration = generation;
            SendDown(client, Protocol::WireMessageKind::SnapshotChunk, chunk, false);
        }
        auto end = transfer.End();
        end.SyncGeneration = generation;
        SendDown(client, Protocol::WireMessageKind::SnapshotEnd, end, false);
        // Set as soon as the round is queued, because the client's ack can only arrive in a later
        // frame.
        _host.Peers().MarkWaitingSnapshotAck(client.PlayerId);
        ++Stats.SnapshotsSent;
    }

    // Empties the host's queues onto the links: a result goes only to the player who sent the
    // command, a commit to every client that is Ready.
    void HostReplicate() {
        Server::Commands::AuthorityCommandResultDispatch dispatch;
        while (_host.Commands().TryDequeueResult(dispatch)) {
            for (auto& client : _clients) {
                if (client->PlayerId == dispatch.TargetPlayerId) {
                    SendDown(*client, Protocol::WireMessageKind::CommandResult, dispatch.Result, true);
                }
            }
        }
        Protocol::CommitMessage commit;
        while (_host.Commands().TryDequeueCommit(commit)) {
            for (auto& client : _clients) {
                // Skipped clients lose nothing by this, since the journal is read for them when
                // they acknowledge the snapshot and again when they become ready.
                if (IsReadyPeer(*client)) {
                    SendDown(*client, Protocol::WireMessageKind::Commit, commit, true);
                }
            }
        }
        // Every tenth frame of 0.05 s, so twice per simulated second. Heartbeats go to clients
        // that are not Ready as well.
        if (_frame % 10 == 0) {
            Protocol::HeartbeatMessage heartbeat;
            heartbeat.Nonce = static_cast<std::uint64_t>(_frame);
            heartbeat.Revision = Revision();
            heartbeat.ServerTick = _host.ServerTick();
            heartbeat.MonotonicTimestampMilliseconds = NowMilliseconds();
            for (auto& client : _clients) {
                SendDown(*client, Protocol::WireMessageKind::Heartbeat, heartbeat, true);
            }
        }
    }

    // ---- client side --------------------------------------------------------------------------------------------

    void ClientReceive(RoomClient& client, const std::string& text) {
        using Protocol::WireMessageKind;
        const auto envelope = Decode(text);
        // All messages on this link come from the host, so its player id is the one sender. Each
        // client has its own window.
        if (IsDeduplicated(envelope->Kind) &&
            client.Received.Observe(HostPlayer, envelope->MessageId) != Protocol::MessageWindowResult::Accepted) {
            return;
        }
        auto& entry = *client.Entry;
        const std::int64_t now = NowMilliseconds();
        switch (envelope->Kind) {
            case WireMessageKind::Welcome: {
                const auto welcome = DecodePayload<Protocol::WelcomeMessage>(*envelope);
                // The registry and the entry are both bound to the session here, before the
                // snapshot messages that follow the Welcome.
                client.Registry->BindExpectedSession(welcome->SessionId, welcome->AuthorityEpoch);
                entry.BindAuthority(welcome->AuthorityPlayerId, welcome->SessionId, welcome->AuthorityEpoch, 0, false);
                client.ActiveGeneration = welcome->SyncGeneration;
                break;
            }
            case WireMessageKind::SnapshotBegin: {
                const auto begin = DecodePayload<Protocol::SnapshotBeginMessage>(*envelope);
                // A begin of an older round is late and would otherwise restart a round the host
                // has given up.
                if (begin->SyncGeneration < client.ActiveGeneration) {
                    break;
                }
                // With generation 1 active, a begin with 2 opens a new round and makes 2 active,
                // after which chunks of 1 no longer match. The begin that follows the Welcome has
                // the same generation and skips this.
                if (begin->SyncGeneration > client.ActiveGeneration) {
                    entry.BeginSnapshotRound();  // before the newer round's first message is queued
                    client.ActiveGeneration = begin->SyncGeneration;
                }
                entry.TryEnqueueSnapshotBegin(HostPlayer, *begin, now);
                break;
            }
            case WireMessageKind::SnapshotChunk: {
                const auto chunk = DecodePayload<Protocol::SnapshotChunkMessage>(*envelope);
                // Must match exactly, so a chunk cannot get ahead of its own begin or mix into
                // another round.
                if (chunk->SyncGeneration == client.ActiveGeneration) {
                    entry.TryEnqueueSnapshotChunk(HostPlayer, *chunk, now);
                }
                break;
            }
            case WireMessageKind::SnapshotEnd: {
                const auto end = DecodePayload<Protocol::SnapshotEndMessage>(*envelope);
                if (end->SyncGeneration == client.ActiveGeneration) {
                    entry.TryEnqueueSnapshotEnd(HostPlayer, *end, now);
                }
                break;
            }
            case WireMessageKind::Ready:
                entry.TryEnqueueReady(HostPlayer, *DecodePayload<Protocol::ReadyMessage>(*envelope), now);
                break;
            case WireMessageKind::Commit:
                entry.TryEnqueueCommit(HostPlayer, *DecodePayload<Protocol::CommitMessage>(*envelope), now);
                break;
            case WireMessageKind::CommandResult:
                entry.TryEnqueueCommandResult(HostPlayer, *DecodePayload<Protocol::CommandResultMessage>(*envelope),
                                              now);
                break;
            case WireMessageKind::Heartbeat:
                // Heartbeats can arrive out of order, so the larger value is kept: 12 heard after
                // 15 leaves 15.
                client.HeardRevision =
                    std::max(client.HeardRevision, DecodePayload<Protocol::HeartbeatMessage>(*envelope)->Revision);
                break;
            default:
                throw std::logic_error("unexpected kind at a client");
        }
    }

    // Submits at most one random intent per client, an add in about 7 of 10 cases and a move
    // otherwise. The answer of TrySubmitIntent is ignored, so an intent the entry refuses is
    // simply not made.
    void SubmitRandomIntents() {
        static const char* const keys[] = {"a", "b", "c", "d"};
        for (auto& client : _clients) {
            if (!Chance(IntentRate)) {
                continue;
            }
            if (Chance(0.7)) {
                // The range takes in negative amounts, so some adds fall below zero at the host
                // and are rejected.
                client->Entry->TrySubmitIntent({AddCommand, 1, AddPayload(keys[Between(0, 3)], Between(-3, 6))});
            } else {
                client->Entry->TrySubmitIntent(
                    {MoveCommand, 1, MovePayload(keys[Between(0, 3)], keys[Between(0, 3)], Between(1, 4))});
            }
        }
    }

    // Sends the client's new commands, then resends and checks for lag, and last drains the acks,
    // ready messages and resync requests. With the resync queue at the end, a request made above
    // can leave in the same frame.
    void ClientEgress(RoomClient& client) {
        using Protocol::WireMessageKind;
        auto& entry = *client.Entry;
        Protocol::CommandMessage command;
        while (entry.TryDequeueCommand(command)) {
            SendUp(client, WireMessageKind::Command, command, true);
            // Counts as delivered even if the link dropped it, as a real sender could not tell.
            // The resend timer starts here.
            entry.Commands().MarkSent(command.CommandSequence, _now);
        }
        // Scanning once a second means a resend can come later than 1 s after the delivery. A
        // command sent at 0.5 is only 0.5 old at a scan at 1.0 and goes out again at the next one
        // at 2.0.
        if (_now - client.LastRetryScan >= 1.0) {
            client.LastRetryScan = _now;
            // The list holds copies, so marking them as sent inside the loop does not disturb it.
            for (const auto& due : entry.Commands().GetDueRetries(_now, 1.0, 5, 16)) {
                SendUp(client, WireMessageKind::Command, due.Command, true);
                entry.Commands().MarkSent(due.Command.CommandSequence, _now);
                ++Stats.CommandsResent;
            }
            if (entry.Commands().HasExhaustedCommand(_now, 1.0, 5)) {
                entry.RequestResync(Protocol::ResyncReason::CommandTimeout);
            }
        }
        const auto state = entry.Replication().State();
        // In the other states a lag is expected, since the client is still waiting for its
        // snapshot, so the timer runs only in these two.
        const bool behind =
            (state == Replication::ClientSyncState::Ready || state == Replication::ClientSyncState::CatchingUp) &&
            entry.Replication().AppliedRevision() < client.HeardRevision;
        if (!behind) {
            client.BehindSince.reset();
        } else if (!client.BehindSince) {
            // The clock starts at the first frame found behind. Late commits take at most 4
            // frames, or 0.2 s, so they normally stop it before the limit.
            client.BehindSince = _now;
        } else if (_now - *client.BehindSince >= 1.5) {
            // Restarting the wait spaces the requests out: behind since 10.0 asks at about 11.5,
            // and the next request needs a further 1.5 s of lag.
            client.BehindSince.reset();
            entry.RequestResync(Protocol::ResyncReason::RevisionGap);
        }

        Protocol::SnapshotAckMessage ack;
        while (entry.TryDequeueSnapshotAck(ack)) {
            SendUp(client, WireMessageKind::SnapshotAck, ack, false);
        }
        Protocol::ReadyMessage ready;
        while (entry.TryDequeueReady(ready)) {
            SendUp(client, WireMessageKind::Ready, ready, false);
        }
        Protocol::ResyncMessage resync;
        while (entry.TryDequeueResync(resync)) {
            // The entry does not decide this value; the room overwrites it so that the host can
            // tell a request made before the newest round from a current one.
            resync.SyncGeneration = client.ActiveGeneration;
            SendUp(client, WireMessageKind::Resync, resync, false);
        }
    }

    std::mt19937 _random;
    std::shared_ptr<const Protocol::JsonWireCodec> _codec = std::make_shared<Protocol::JsonWireCodec>();
    // Declared before the host so that it is destroyed after it, because the registered handlers
    // and the snapshot provider refer to this map.
    Counters _authoritative;
    Server::Entry::AuthorityServerEntry _host;
    std::vector<std::unique_ptr<RoomClient>> _clients;
    // One window per player, told apart by the id given to Observe.
    Protocol::SenderMessageDeduplicator _fromPeers;
    std::int64_t _frame = 0;
    double _now = 0;
    // Numbers commands in the order they reach the host, across all clients.
    std::int64_t _receiveOrder = 0;
    std::uint64_t _snapshotCounter = 0;
};

}  // namespace Quorvane::Pellowick::Client::Convergence::Testing
