/*
 * Turns the process's command line into one checked LocalSessionArguments, or into an error text
 * and no result. A single pass over the arguments offers each one to the LAN switch parser first
 * and then matches it against the switches here, checking some values on the spot. What depends on
 * the role waits until the pass is over, because switches may come in any order: the role is
 * settled first, then the player id, port and guest count by that role's rules, and last the save
 * folder and restore. The first problem found ends the parse.
 */
#include "local_session_arguments.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/profile/player_profile.hpp"
#include "local_session_lan_arguments.hpp"
#include "session/store_room/store_room_gifts.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

// Names ending in "=" are matched as prefixes and the rest of the argument is their value; the
// others must match the whole argument. That is why --pwk-staff does not also catch
// --pwk-staff-at-work. A new switch must follow the same split.
constexpr std::string_view LocalGuest = "--pwk-local-guest";
constexpr std::string_view LocalHost = "--pwk-local-host";
constexpr std::string_view WholeSession = "--pwk-local-session";
constexpr std::string_view PlayerIdSwitch = "--pwk-player-id=";
constexpr std::string_view PortSwitch = "--pwk-port=";
constexpr std::string_view GuestCountSwitch = "--pwk-guest-count=";
constexpr std::string_view SecondsSwitch = "--pwk-seconds=";
constexpr std::string_view SubmitSwitch = "--pwk-submit-seconds=";
constexpr std::string_view FloodSwitch = "--pwk-flood=";
constexpr std::string_view StoreSwitch = "--pwk-store";
constexpr std::string_view BotSwitch = "--pwk-bot=";
constexpr std::string_view DaySecondsSwitch = "--pwk-day-seconds=";
constexpr std::string_view DataDirectorySwitch = "--pwk-data-dir=";
constexpr std::string_view SaveDirectorySwitch = "--pwk-save-dir=";
constexpr std::string_view RestoreSwitch = "--pwk-restore";
constexpr std::string_view StagePauseSwitch = "--pwk-checkpoint-stage-seconds=";
constexpr std::string_view ProfileSwitch = App::Profile::ProfileSwitch;
constexpr std::string_view DaysSwitch = "--pwk-days=";
constexpr std::string_view CurbsideSwitch = "--pwk-curbside";
constexpr std::string_view SpecialEventSwitch = "--pwk-special-event=";
constexpr std::string_view EarlyOrderSwitch = "--pwk-early-order";
constexpr std::string_view StaffSwitch = "--pwk-staff";
constexpr std::string_view StaffAtWorkSwitch = "--pwk-staff-at-work";
constexpr std::string_view StrandedStoreSwitch = "--pwk-stranded-store";
constexpr std::string_view ConstructionSwitch = "--pwk-construction";
constexpr std::string_view ActivitiesSwitch = "--pwk-activities";
constexpr std::string_view PersonalDirectorySwitch = "--pwk-personal-dir=";
constexpr std::string_view AdSandboxSwitch = "--pwk-ad-sandbox=";
constexpr std::string_view RewardsSwitch = "--pwk-rewards";
constexpr std::string_view GiftServiceSwitch = "--pwk-gift-service=";
constexpr std::string_view GiftCodeSwitch = "--pwk-gift-code=";
// The names --pwk-bot= accepts, compared exactly and with case. A name not in this table stops the
// parse.
constexpr std::string_view KnownBots[] = {"pricer", "opener",  "cashier", "orderer",
                                          "restocker", "voter", "builder", "manager", "grower", "leaser"};

// The whole text must be a decimal number that fits 32 bits, otherwise the result is 0: "12" gives
// 12 and "-3" gives -3, but "", "12x", "+5" and "99999999999" give 0. Callers cannot tell a bad
// number from a real 0, so their range checks decide what 0 means.
std::int32_t ParseNumber(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? value : 0;
}

double ParseSeconds(std::string_view text) {
    // strtod needs a terminated string, which a view into a longer argument does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // Only a finite value above zero that uses up the whole text counts: "1.5" gives 1.5, while
    // "1.5s", "-2", "inf" and "nan" give 0, which the fields read as no limit.
    return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(value) && value > 0.0 ? value : 0.0;
}

// An empty text is blank too, since the search then finds nothing.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

// On failure `error` holds the message and nothing is returned. Ranges checked inside the loop
// apply to each occurrence, so "--pwk-days=0 --pwk-days=5" is refused although the later value is
// good.
std::optional<LocalSessionArguments> ParseLocalSessionArguments(const std::vector<std::string>& arguments,
                                                                std::string& error) {
    bool guest = false;
    bool host = false;
    bool whole = false;
    // Kept optional until the role is known: a missing switch has a different default for each
    // role, and a player id is refused outright for a host.
    std::optional<std::string> playerId;
    std::optional<std::string> profile;
    std::optional<std::int32_t> port;
    std::optional<std::int32_t> guestCount;
    LocalSessionArguments parsed;
    LanSwitches lan;
    for (const std::string_view argument : arguments) {
        // An argument taken here is never compared with the switches below.
        if (TakeLanSwitch(argument, lan)) {
            continue;
        }
        if (argument == LocalGuest) {
            guest = true;
        } else if (argument == LocalHost) {
            host = true;
        } else if (argument == WholeSession) {
            whole = true;
        } else if (argument.starts_with(PlayerIdSwitch)) {
            playerId = std::string(argument.substr(PlayerIdSwitch.size()));
        } else if (argument.starts_with(PortSwitch)) {
            port = ParseNumber(argument.substr(PortSwitch.size()));
        } else if (argument.starts_with(GuestCountSwitch)) {
            guestCount = ParseNumber(argument.substr(GuestCountSwitch.size()));
        } else if (argument.starts_with(SecondsSwitch)) {
            parsed.Seconds = ParseSeconds(argument.substr(SecondsSwitch.size()));
        } else if (argument.starts_with(SubmitSwitch)) {
            parsed.SubmitForSeconds = ParseSeconds(argument.substr(SubmitSwitch.size()));
        } else if (argument.starts_with(FloodSwitch)) {
            // A negative count becomes 0, which means no flood.
            parsed.FloodCommands = std::max(0, ParseNumber(argument.substr(FloodSwitch.size())));
        } else if (argument == StoreSwitch) {
            parsed.Store = true;
        } else if (argument.starts_with(BotSwitch)) {
            // A second --pwk-bot= replaces the first list instead of adding to it. BotsGiven is
            // set even when the list is empty, so "--pwk-bot=" means no bots rather than the
            // role's default ones.
            parsed.Bots.clear();
            parsed.BotsGiven = true;
            std::string_view list = argument.substr(BotSwitch.size());
            // Each pass cuts off the name before the first comma. For "pricer,voter" the comma is
            // at 6, so "pricer" is taken and "voter" remains; the next pass finds no comma, takes
            // the rest and empties the list. A trailing comma is harmless, but an empty name at
            // the front or between two commas is refused as unknown. Repeated names collapse in
            // the set.
            while (!list.empty()) {
                const auto comma = list.find(',');
                const std::string_view bot = list.substr(0, comma);
                if (std::find(std::begin(KnownBots), std::end(KnownBots), bot) == std::end(KnownBots)) {
                    error = "Unknown bot '" + std::string(bot) +
                            "' (pricer, opener, cashier, orderer, restocker, voter, builder, manager).";
                    return std::nullopt;
                }
                parsed.Bots.insert(std::string(bot));
                list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
            }
        } else if (argument.starts_with(DaySecondsSwitch)) {
            parsed.DaySeconds = ParseNumber(argument.substr(DaySecondsSwitch.size()));
            // 0 is let through on purpose as the tables' own day length; other values must lie
            // from 60 to 3600.
            if (parsed.DaySeconds != 0 && (parsed.DaySeconds < 60 || parsed.DaySeconds > 3600)) {
                error = "--pwk-day-seconds= takes 0 (the tables' day) or 60 to 3600.";
                return std::nullopt;
            }
        } else if (argument.starts_with(DataDirectorySwitch)) {
            parsed.DataDirectory = std::string(argument.substr(DataDirectorySwitch.size()));
        } else if (argument.starts_with(SaveDirectorySwitch)) {
            parsed.SaveDirectory = std::string(argument.substr(SaveDirectorySwitch.size()));
        } else if (argument.starts_with(ProfileSwitch)) {
            profile = std::string(argument.substr(ProfileSwitch.size()));
        } else if (argument == RestoreSwitch) {
            parsed.Restore = true;
        } else if (argument.starts_with(StagePauseSwitch)) {
            parsed.StagedWritePauseSeconds = ParseNumber(argument.substr(StagePauseSwitch.size()));
            // The lower bound of 1 also refuses text that is not a number, since that reads as 0.
            if (parsed.StagedWritePauseSeconds < 1 || parsed.StagedWritePauseSeconds > 60) {
                error = "--pwk-checkpoint-stage-seconds= takes 1 to 60.";
                return std::nullopt;
            }
        } else if (argument == CurbsideSwitch) {
            parsed.Curbside = true;
        } else if (argument == EarlyOrderSwitch) {
            parsed.EarlyOrder = true;
        } else if (argument == StaffSwitch) {
            parsed.Staff = true;
        } else if (argument == StaffAtWorkSwitch) {
            // This switch implies --pwk-staff, so code that looks only at Staff sees a staffed
            // store as well.
            parsed.Staff = true;
            parsed.StaffAtWork = true;
        } else if (argument == StrandedStoreSwitch) {
            parsed.StrandedStore = true;
        } else if (argument == ConstructionSwitch) {
            parsed.Construction = true;
        } else if (argument == ActivitiesSwitch) {
            parsed.Activities = true;
        } else if (argument.starts_with(PersonalDirectorySwitch)) {
            parsed.PersonalDirectory = std::string(argument.substr(PersonalDirectorySwitch.size()));
        } else if (argument.starts_with(AdSandboxSwitch)) {
            parsed.AdSandbox = std::string(argument.substr(AdSandboxSwitch.size()));
        } else if (argument == RewardsSwitch) {
            parsed.Rewards = true;
        } else if (argument.starts_with(GiftServiceSwitch)) {
            parsed.GiftService = std::string(argument.substr(GiftServiceSwitch.size()));
            // Called only for its yes or no; the text is stored as it was given.
            if (!Session::StoreRoom::LocalGiftServiceOrigin(parsed.GiftService)) {
                error = "--pwk-gift-service= takes 127.0.0.1:PORT (the gift service runs on this machine only).";
                return std::nullopt;
            }
        } else if (argument.starts_with(GiftCodeSwitch)) {
            parsed.GiftCode = std::string(argument.substr(GiftCodeSwitch.size()));
            if (parsed.GiftCode.empty() || parsed.GiftCode.size() > 128) {
                error = "--pwk-gift-code= takes a code of 1 to 128 bytes.";
                return std::nullopt;
            }
        } else if (argument.starts_with(SpecialEventSwitch)) {
            parsed.SpecialEvent = std::string(argument.substr(SpecialEventSwitch.size()));
            if (parsed.SpecialEvent.empty() || parsed.SpecialEvent.size() > 128) {
                error = "--pwk-special-event= takes an event id of 1 to 128 bytes.";
                return std::nullopt;
            }
        } else if (argument.starts_with(DaysSwitch)) {
            parsed.Days = ParseNumber(argument.substr(DaysSwitch.size()));
            if (parsed.Days < 1 || parsed.Days > 1000) {
                error = "--pwk-days= takes 1 to 1000.";
                return std::nullopt;
            }
        } else {
            error = "Unknown argument '" + std::string(argument) + "'.";
            return std::nullopt;
        }
    }
    // Counts the distinct modes asked for. Naming the same mode twice still counts once, while
    // --pwk-local-guest with --pwk-lan-join gives 2 and is refused.
    if (static_cast<int>(guest) + static_cast<int>(host) + static_cast<int>(whole) + static_cast<int>(lan.Host) +
            static_cast<int>(lan.Join) >
        1) {
        error = "Choose one of --pwk-local-guest, --pwk-local-host, --pwk-local-session, --pwk-lan-host and "
                "--pwk-lan-join.";
        return std::nullopt;
    }
    // With no mode switch at all, the process runs a whole session.
    parsed.Role = guest ? LocalSessionRole::Guest : host ? LocalSessionRole::Host : LocalSessionRole::WholeSession;
    if (lan.Host || lan.Join) {
        parsed.Role = lan.Host ? LocalSessionRole::LanHost : LocalSessionRole::LanGuest;
        if (lan.Host && playerId) {
            error = "--pwk-player-id= is for a guest.";
            return std::nullopt;
        }
        // A LAN host is always "host". Port and guest count are passed on still optional, so a
        // switch that was left out can be told from one given as 0.
        parsed.PlayerId = lan.Host ? "host" : playerId.value_or("");
        if (!ApplyLanSwitches(lan, port, guestCount, parsed, error)) {
            return std::nullopt;
        }
    } else if (lan.Discovery || lan.Room || lan.Poses) {
        error = "--pwk-lan-discovery=, --pwk-lan-room= and --pwk-poses are for --pwk-lan-host and --pwk-lan-join.";
        return std::nullopt;
    } else if (guest) {
        // Every guest switch is required.
        parsed.PlayerId = playerId.value_or("");
        // A missing port becomes 0, which the range check below refuses. A missing guest count
        // becomes 0 in the same way and fails the check shared by all roles further down.
        parsed.Port = port.value_or(0);
        parsed.GuestCount = guestCount.value_or(0);
        if (IsBlank(parsed.PlayerId)) {
            error = "A local guest needs --pwk-player-id= with an id.";
            return std::nullopt;
        }
        if (parsed.Port < 1024 || parsed.Port > 65535) {
            error = "A local guest needs --pwk-port= from 1024 to 65535.";
            return std::nullopt;
        }
    } else {
        if (playerId) {
            error = "--pwk-player-id= is for a local guest.";
            return std::nullopt;
        }
        parsed.PlayerId = "host";
        parsed.Port = port.value_or(0);
        // A lone host expects 3 guests by default; a whole session starts 2.
        parsed.GuestCount = guestCount.value_or(host ? 3 : 2);
        // Unlike a guest, which must know the port to reach, a host may pass 0 to have a free one
        // picked.
        if (parsed.Port != 0 && (parsed.Port < 1024 || parsed.Port > 65535)) {
            error = "--pwk-port= takes 0 (a free port) or 1024 to 65535.";
            return std::nullopt;
        }
    }
    // Placed after the role branches so that it covers each of them, the LAN roles included.
    if (parsed.GuestCount < 1 || parsed.GuestCount > 3) {
        error = "--pwk-guest-count= takes 1 to 3.";
        return std::nullopt;
    }
    // An explicit save folder wins, and the profile is then not even resolved. An empty
    // --pwk-save-dir= counts as not given.
    if (profile && parsed.SaveDirectory.empty()) {
        // The profile's saves are the host's save folder.
        const auto folders = App::Profile::ResolveProfile(*profile, error);
        if (!folders) {
            return std::nullopt;
        }
        parsed.SaveDirectory = folders->Saves.string();
    }
    // Must come after the profile step, because a profile also fills the save folder and so
    // satisfies --pwk-restore.
    if (parsed.Restore && parsed.SaveDirectory.empty()) {
        error = "--pwk-restore needs --pwk-save-dir= (or --pwk-profile=).";
        return std::nullopt;
    }
    return parsed;
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
