/*
 * Commands and snapshots reach one RadioAuthority through two small adapters, which Register hands
 * to the server entry. Plan checks a request without touching the state and returns either a
 * refusal or a plan whose callback makes the change, so the radio switches when the plan is
 * committed. The stored state keeps position 0; Capture derives the elapsed seconds from the clock
 * and the start time, which is why a commit replaces the state and the start time together.
 */
#include "features/events/server/radio_authority.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Radio::Server {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;
using Shared::RadioRequest;
using Shared::RadioState;
using Shared::RadioWire;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
namespace Mapping = Protocol::Mapping;

namespace {

// Every refusal shares one rejection code, so the text is what tells the sender which check
// failed.
AuthorityCommandPlan Refuse(std::string_view text) {
    return AuthorityCommandPlan::Reject(Commands::AuthorityCommandRejection::InvalidPayload, std::string(text));
}

}  // namespace

class RadioAuthority::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit CommandHandler(RadioAuthority& authority) : _authority(authority) {}
    std::uint16_t CommandTypeId() const override { return RadioWire::Command; }
    std::uint16_t SchemaVersion() const override { return RadioWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _authority.Plan(context, payload);
    }

private:
    RadioAuthority& _authority;
};

class RadioAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const RadioAuthority& authority) : _authority(authority) {}
    std::uint16_t SectionTypeId() const override { return RadioWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return RadioWire::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const RadioAuthority& _authority;
};

RadioAuthority::RadioAuthority(Clock clock, UseCheck canUse) : _clock(std::move(clock)), _canUse(std::move(canUse)) {
    if (!_clock) {
        throw Foundation::ArgumentNullError("clock");
    }
    if (!_canUse) {
        throw Foundation::ArgumentNullError("canUse");
    }
    _state.TrackId = std::string(RadioWire::StartTrack);
    _startedAt = _clock();
}

void RadioAuthority::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server) {
    if (!server) {
        throw Foundation::ArgumentNullError("server");
    }
    server->Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
}

RadioState RadioAuthority::Capture() const {
    auto state = _state.Copy();
    // A radio that is off has position 0; otherwise a track started at 10.0 and read at 12.5 gives
    // 2.5. The clamp keeps a clock reading below the start from yielding a negative position,
    // which RadioState rejects.
    state.PositionSeconds = state.TrackId.empty() ? 0.0 : std::max(0.0, _clock() - _startedAt);
    return state;
}

std::string RadioAuthority::CapturePayload() const { return Mapping::RecordJson::Write(Capture()); }

AuthorityCommandPlan RadioAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    if (!_canUse(context.TrustedSenderPlayerId())) {
        return Refuse(CannotUse);
    }
    std::optional<RadioRequest> request;
    // UTF-8 is verified ahead of the length count and the parse. The empty id passes ValidTrack,
    // because it is the request to turn the radio off.
    if (!Foundation::Text::IsValidUtf8(payload) || Foundation::Text::Utf16Length(payload) > MaximumPayloadUnits ||
        !Mapping::RecordJson::TryRead(payload, request) || !request || !RadioWire::ValidTrack(request->TrackId)) {
        return Refuse(InvalidTrack);
    }
    // Checked ahead of the same-track case, so a sender with an old revision is told so even when
    // the chosen track already plays.
    if (request->ExpectedRevision != _state.Revision) {
        return Refuse(Stale);
    }
    // No event, no new revision and no restart: the track plays on from where it is.
    if (request->TrackId == _state.TrackId) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    if (_state.Revision == std::numeric_limits<std::int64_t>::max()) {
        throw Foundation::OverflowError("Radio revision overflow.");
    }
    RadioState next{request->TrackId, _state.Revision + 1, 0.0};
    // Serialised here because next is moved into the callback below.
    auto text = Mapping::RecordJson::Write(next);
    return AuthorityCommandPlan::Accept(
        [this, next = std::move(next)] {
            _state = next;
            // Read at commit, so time between planning and committing does not count as played.
            _startedAt = _clock();
        },
        {Protocol::DomainEventRecord{RadioWire::Event, RadioWire::Schema, std::move(text)}});
}

}  // namespace Quorvane::Pellowick::Features::Radio::Server
