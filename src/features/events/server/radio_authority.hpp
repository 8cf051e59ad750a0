#pragma once

// The host's shared radio: which track plays and since when. Command 750 (any player the use check allows)
// switches track or turns the radio off against the revision the sender saw; each change is event 751 at
// position 0. Section 752 carries the elapsed position so a joining device starts where the room is. Not saved:
// a new session starts on "radio.193011". Runtime thread only; must outlive the server entry it registered with.

#include <functional>
#include <string>
#include <string_view>

#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/events/shared/radio_rules.hpp"

namespace Quorvane::Pellowick::Features::Radio::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;

class RadioAuthority {
public:
    using Clock = std::function<double()>;  // monotonic seconds
    using UseCheck = std::function<bool(std::string_view playerId)>;

    static constexpr std::string_view CannotUse = "当前无法操作收音机";
    static constexpr std::string_view InvalidTrack = "无效歌曲";
    static constexpr std::string_view Stale = "队友已切歌，请重新选择";
    static constexpr std::size_t MaximumPayloadUnits = 256;

    // ArgumentNullError naming "clock" or "canUse".
    RadioAuthority(Clock clock, UseCheck canUse);
    RadioAuthority(const RadioAuthority&) = delete;
    RadioAuthority& operator=(const RadioAuthority&) = delete;

    // Registers the handler of command 750 and the provider of section 752. ArgumentNullError "server".
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);

    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context, std::string_view payload);
    // The state with the seconds played so far.
    Shared::RadioState Capture() const;
    std::string CapturePayload() const;

private:
    class CommandHandler;
    class SnapshotProvider;

    Clock _clock;
    UseCheck _canUse;
    Shared::RadioState _state;
    double _startedAt = 0.0;
};

}  // namespace Quorvane::Pellowick::Features::Radio::Server
