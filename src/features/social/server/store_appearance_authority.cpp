/*
 * Decides edits to one in-memory appearance state and hands that state out as JSON. Three small
 * adapters, registered with the server entry and the save registry, keep a reference back to the
 * authority and forward to Plan and CapturePayload. Plan does not write the state: it checks the
 * request, builds a complete successor and returns a closure that installs it, so an edit takes
 * effect when the plan's commit runs. Restore and SeedTitle replace the state directly, which is
 * why they are held back once a registered server has moved on.
 */
#include "features/social/server/store_appearance_authority.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"
#include "features/social/shared/social_text.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Server {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::EditStoreRequest;
using Shared::StoreAppearanceRules;
using Shared::StoreAppearanceState;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
namespace Mapping = Protocol::Mapping;
namespace SocialText = ::Quorvane::Pellowick::Features::Social::Shared::SocialText;

namespace {

constexpr std::string_view NeedsRight = "需要经营管理权限";
constexpr std::string_view InvalidData = "Pellowick资料无效";
constexpr std::string_view EnterTitle = "请输入1–24字的Pellowick名称";
constexpr std::string_view ChoosePalette = "请选择有效配色";
constexpr std::string_view Stale = "Pellowick资料已更新，请重新打开后修改";
// Counted in UTF-16 units rather than bytes, and inclusive: 2048 units are still parsed, 2049 are
// refused.
constexpr std::size_t MaximumPayloadUnits = 2048;

// All refusals share one rejection code, so the text alone tells a missing right from a stale
// revision.
AuthorityCommandPlan Refuse(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, std::string(text));
}

// Signed overflow is undefined in C++, so the largest value is caught before the addition. The
// exception leaves Plan before any commit exists, and the state stays as it was.
std::int64_t PlusOne(std::int64_t value) {
    if (value == std::numeric_limits<std::int64_t>::max()) {
        throw Foundation::OverflowError("Store appearance counter overflow.");
    }
    return value + 1;
}

}  // namespace

class StoreAppearanceAuthority::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit CommandHandler(StoreAppearanceAuthority& authority) : _authority(authority) {}
    std::uint16_t CommandTypeId() const override { return StoreAppearanceRules::Command; }
    std::uint16_t SchemaVersion() const override { return StoreAppearanceRules::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _authority.Plan(context, payload);
    }

private:
    StoreAppearanceAuthority& _authority;
};

class StoreAppearanceAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const StoreAppearanceAuthority& authority) : _authority(authority) {}
    std::uint16_t SectionTypeId() const override { return StoreAppearanceRules::Snapshot; }
    std::uint16_t SchemaVersion() const override { return StoreAppearanceRules::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const StoreAppearanceAuthority& _authority;
};

// Writes the same payload and schema number as the snapshot section, so a change to the state's
// JSON affects saved games and joining clients alike.
class StoreAppearanceAuthority::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const StoreAppearanceAuthority& authority) : _authority(authority) {}
    std::uint16_t TypeId() const override { return StoreAppearanceRules::Save; }
    std::uint16_t SchemaVersion() const override { return StoreAppearanceRules::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const StoreAppearanceAuthority& _authority;
};

StoreAppearanceAuthority::StoreAppearanceAuthority(ManagementCheck canManage, UtcClock utcNow)
    : _canManage(std::move(canManage)), _utcNow(std::move(utcNow)) {
    // An empty std::function would otherwise fail only when first called. The members are tested
    // because the parameters have already been moved from.
    if (!_canManage) {
        throw Foundation::ArgumentNullError("canManage");
    }
    if (!_utcNow) {
        throw Foundation::ArgumentNullError("utcNow");
    }
}

void StoreAppearanceAuthority::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server) {
    if (!server) {
        throw Foundation::ArgumentNullError("server");
    }
    server->Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    // Set last, so if a registration throws, Restore still treats the authority as having no
    // server.
    _server = server;
}

void StoreAppearanceAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

std::string StoreAppearanceAuthority::CapturePayload() const { return Mapping::RecordJson::Write(_state); }

AuthorityCommandPlan StoreAppearanceAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    // Asked before the payload is looked at, so a sender without the right gets this answer even
    // for broken JSON.
    if (!_canManage(context.TrustedSenderPlayerId())) {
        return Refuse(NeedsRight);
    }
    if (SocialText::Utf16Length(payload) > MaximumPayloadUnits) {
        return Refuse(InvalidData);
    }
    std::optional<EditStoreRequest> request;
    if (!Mapping::RecordJson::TryRead(payload, request)) {
        return Refuse(InvalidData);
    }
    // A payload of JSON null reads successfully but leaves the optional empty, so it needs its own
    // test before the fields are used.
    if (!request) {
        return Refuse(EnterTitle);
    }
    // From here on the normalised title counts, not the one in the request: it is what gets
    // compared and stored.
    const auto title = StoreAppearanceRules::TryTitle(request->Title);
    if (!title) {
        return Refuse(EnterTitle);
    }
    if (!StoreAppearanceRules::ValidPalette(request->Palette)) {
        return Refuse(ChoosePalette);
    }
    // Of two edits made against revision 2, the first commit moves the state to 3 and the second
    // is refused here. Standing before the no-change test, it also refuses a stale request that
    // happens to match the current values.
    if (request->ExpectedRevision != _state.Revision) {
        return Refuse(Stale);
    }
    // Without this, saving unchanged values would raise the revision and make other open edits
    // stale.
    if (*title == _state.Title && request->Palette == _state.Palette) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    auto next = _state.Copy();
    next.Revision = PlusOne(_state.Revision);
    if (*title != _state.Title) {
        // Keeps the naming time strictly rising even if the clock goes back: with NamedAt 1000 and
        // a clock of 500, the new time is 1001.
        next.NamedAt = std::max(_utcNow(), PlusOne(_state.NamedAt));
        next.Title = *title;
    }
    next.Palette = request->Palette;
    // Must be written before next is moved into the closure below.
    auto payloadText = Mapping::RecordJson::Write(next);
    return AuthorityCommandPlan::Accept(
        [this, next = std::move(next)] { _state = next; },
        {Protocol::DomainEventRecord{StoreAppearanceRules::Event, StoreAppearanceRules::Schema,
                                     std::move(payloadText)}});
}

void StoreAppearanceAuthority::Restore(const std::optional<StoreAppearanceState>& state) {
    // Without a registered server there is nothing to check, and a restore is accepted at any
    // time.
    if (_server && (_server->SessionActive() || _server->Commands().Revision() != 0 ||
                    !_server->Commands().IsAtCheckpointBoundary())) {
        throw Foundation::InvalidOperationError("Appearance restore requires an inactive checkpoint boundary.");
    }
    auto next = state ? state->Copy() : StoreAppearanceState{};
    // Validation runs on the local copy, so a throw leaves the current state in place.
    StoreAppearanceRules::Validate(next);
    _state = std::move(next);
}

void StoreAppearanceAuthority::SeedTitle(std::string_view title, std::int64_t namedAt) {
    auto next = _state.Copy();
    next.Title = StoreAppearanceRules::TryTitle(title).value_or(std::string(StoreAppearanceRules::DefaultTitle));
    // Taken as given, unlike in Plan, where a rename has to end up later than the previous one.
    next.NamedAt = namedAt;
    Restore(next);
}

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Server
