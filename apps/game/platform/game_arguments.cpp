/*
 * Turns the command line into a GameArguments value, prints the usage text and gathers the
 * characters the fonts must hold. Parsing is one pass over the arguments, where each value is
 * checked on its own, followed by checks between switches, which need the whole line to have been
 * read. The first failure ends it with a message in the caller's string and no result. The small
 * helpers above the parser read numbers and sort switches into those that need the lobby and those
 * that start without it. The font part is independent of the parser and shares only the data
 * folder's default with it.
 */
#include "platform/game_arguments.hpp"

#include <map>
#include <set>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string_view>

#include "app/controller/game_application_mode.hpp"
#include "engine/desktop/imgui_layer.hpp"

#ifndef PWK_GAME_DATA_DIR
// Used when the build does not define the folder. It is a relative path, so it is resolved against
// the process's working directory.
#define PWK_GAME_DATA_DIR "data"
#endif
#ifndef PWK_GAME_TEXT_SOURCES
// A build may define this as several folders joined by '|'; GameFontTexts takes the list apart.
#define PWK_GAME_TEXT_SOURCES ""
#endif

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// "bubble", "outline", "pumpkin", "passer-by" or "ghost" (--pwk-look-shots=); none for another name.
std::optional<GameLook> ParseLook(std::string_view name) {
    if (name == "bubble") return GameLook::Bubble;
    if (name == "outline") return GameLook::Outline;
    if (name == "pumpkin") return GameLook::Pumpkin;
    if (name == "passer-by") return GameLook::PasserBy;
    if (name == "ghost") return GameLook::Ghost;
    return std::nullopt;
}

// Accepts text only when all of it is one whole number in the range. from_chars skips no blanks
// and takes no leading '+', and the test against the end refuses a tail, so "60s" and "" both
// fail, as does a number too big for 32 bits. The value may have been written even when the answer
// is false: "70000" checked against 65535 leaves 70000 behind. Read it only after true.
bool Number(std::string_view text, std::int32_t low, std::int32_t high, std::int32_t& value) {
    const auto* end = text.data() + text.size();
    const auto [at, failure] = std::from_chars(text.data(), end, value);
    return failure == std::errc() && at == end && value >= low && value <= high;
}

// The switch of `argument` as the usage names it: up to its '=' (itself when it takes no value).
std::string_view SwitchName(std::string_view argument) {
    // "--pwk-port=80" becomes "--pwk-port=", with the '=' kept so that the name can be compared
    // with the prefixes used below. The result is a view into the argument, which has to outlive
    // it.
    const auto equals = argument.find('=');
    return equals == std::string_view::npos ? argument : argument.substr(0, equals + 1);
}

// A switch that starts without the lobby: the direct store's (the store at once) or another development mode's.
bool StartsWithoutTheLobby(std::string_view argument) {
    using App::Controller::GameStartupSwitches;
    // Switches without a value are compared whole, so a longer argument that merely begins like
    // one of them does not count.
    return GameStartupSwitches::IsDirectStoreSwitch(argument) || argument == GameStartupSwitches::Offline ||
           argument == GameStartupSwitches::TestBench || argument == GameStartupSwitches::DevelopmentGuest ||
           argument == GameStartupSwitches::LocalGuest;
}

// A switch that only the lobby plays: the lobby pilot's and the day of the stores the lobby enters. (The leave
// pilot, --pwk-lobby-pilot-leave=, also leaves a store started at once.)
bool NeedsTheLobby(std::string_view argument) {
    // The '=' at the end of the prefix matters: without it "--pwk-lobby-pilot" would also match
    // --pwk-lobby-pilot-leave=, which is allowed beside a store started at once.
    return argument.starts_with("--pwk-lobby-pilot=") || argument.starts_with("--pwk-lobby-pilot-plan=") ||
           argument == "--pwk-panels-pilot" ||
           argument.starts_with(App::Controller::GameStartupSwitches::LobbyDaySeconds);
}

// Writes one code point of 0x80 or more as UTF-8; there is no branch for a single byte, so ASCII
// must not be passed in. The top bits go into the lead byte and each later byte carries six more.
// U+5E97 takes the middle branch: 0xE0 with 5 gives E5, the next six bits give BA, and the shared
// last line adds 97.
void AppendUtf8(char32_t codepoint, std::string& out) {
    if (codepoint < 0x800) {
        out += static_cast<char>(0xC0 | (codepoint >> 6));
    } else if (codepoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codepoint >> 12));
        out += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codepoint >> 18));
        out += static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (codepoint & 0x3F));
}

}  // namespace

// Compares whole arguments and looks at nothing else, so help is found at any position and even
// beside a switch the parser would refuse.
bool AsksForHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") return true;
    }
    return false;
}

// Adjacent literals are joined into one string. The ranges and names in it are written by hand and
// repeat those in ParseGameArguments, such as 0 to 3 scripted guests or 60 to 3600 seconds, so a
// change to one has to be made in the other.
std::string GameUsage() {
    return "Usage: pellowick-game [SWITCH...]\n"
           "A plain start opens the lobby over the user's platform stand-in on 127.0.0.1 (one for every window,\n"
           "started when none runs; each profile signs in with an account of its own).\n"
           "  --help, -h                       print this and end\n"
           "  --pwk-profile=NAME               play as that profile (one process at a time)\n"
           "  --pwk-profile-dir=DIR            the profiles' folder\n"
           "  --pwk-data-dir=DIR               the packaged tables' folder\n"
           "  --pwk-frames=N                   stop after N frames\n"
           "  --pwk-screenshot=FILE            capture the last frame to FILE\n"
           "  --pwk-backend=desktop|headless   the window's backend\n"
           "  --pwk-ad-sandbox=PROGRAM         the advert process (default: pellowick-ad-sandbox beside the game)\n"
           "Development builds also take these. Each of the first ones starts without the lobby: the store at\n"
           "once (or another development mode), so none of them goes beside the lobby's switches below:\n"
           "  --pwk-store                      the store, hosted on 127.0.0.1\n"
           "  --pwk-port=PORT                  the host's port (0: any)\n"
           "  --pwk-join=PORT                  join the local host on PORT\n"
           "  --pwk-player-id=ID               a joining window's player id\n"
           "  --pwk-save-dir=DIR               the host's save folder\n"
           "  --pwk-day-seconds=S              a business day of S seconds (60 to 3600; 0: the tables')\n"
           "  --pwk-bot=pricer,opener,cashier,voter\n"
           "                                   scripted players take the local seat's work\n"
           "  --pwk-bot-guests=N               N scripted guests (0 to 3)\n"
           "  --pwk-boss-calls=yes|no          the boss's phone calls\n"
           "  --pwk-guests-manage=yes|no       the host grants its guests the management right\n"
           "  --pwk-screenshot-when=customers|summary|settings|gm\n"
           "                                   capture once that shows (--pwk-frames= frames at most)\n"
           "  --pwk-input-pilot=store-day|box-prompt|manage|visitor|locked|cashier|construction-builder|\n"
           "                    construction-watcher|boxes-dropper|boxes-watcher\n"
           "                    [--pwk-input-pilot-screenshots=DIR]\n"
           "  --pwk-offline                    an offline host with its own store save\n"
           "  --pwk-dev-guest (or --pwk-local-guest) [--pwk-player-id=ID --pwk-port=PORT --pwk-guest-count=N]\n"
           "                                   a desktop guest of that host\n"
           "  --pwk-test-bench                 the test bench\n"
           "These shape the store either way, the lobby's or the one started at once:\n"
           "  --pwk-prepared-store=business    a new store starts at level 3 with cash and the business tree open\n"
           "  --pwk-activities                 (development) the store's activities: the claw machine opens on day 1\n"
           "  --pwk-effect-shots=DIR           the first particle effect drawn with and without it, saved to DIR\n"
           "  --pwk-look-shots=bubble|outline|pumpkin|passer-by|ghost:DIR\n"
           "                                   the first time that look shows, drawn with and without it, saved to DIR\n"
           "  --pwk-day-shots=DIR              the store day's sky and street lamps at noon and after dusk, saved to DIR\n"
           "  --pwk-special-event=ID           (development builds) the host starts that special event once the day\n"
           "                                   is open, as the GM panel does (special.halloween: the seasonal looks)\n"
           "  --pwk-lobby-pilot-leave=SECONDS  the first store entered is left by its 返回大厅 after that long (a store\n"
           "                                   started at once then closes)\n"
           "The lobby's (refused beside a switch that starts without it):\n"
           "  --pwk-lobby-pilot=SLOT [--pwk-panels-pilot]\n"
           "                                   the tests' scripted players in the lobby\n"
           "  --pwk-lobby-pilot-plan=first-hour|first-hour-again|first-sale|activities|customers|icons|\n"
           "                         staff-orders-hud\n"
           "                                   the input pilot's plan in the store the lobby pilot chose\n"
           "  --pwk-lobby-day-seconds=S        the stores the lobby enters have a business day of S seconds\n"
           "Keys: W/A/S/D or the arrows walk, the mouse turns. E (or the left button) does what the prompt says:\n"
           "picks up a box or the pricing gun, stocks the lane (while held), opens the pricing panel on a lane\n"
           "with the gun in hand, opens the day at the door panel, takes the counter. R (or the right button) is\n"
           "the prompt's second action (a unit back into the box held). Q drops, hangs a tool back on its hook or\n"
           "leaves the counter. B construction mode, X the expansion page (the tablet's 扩建 app). Escape frees\n"
           "the mouse and closes the open panel.\n";
}

// Gives the parsed arguments, or nullopt with the reason in error. The string is not cleared on
// success, so it means something only beside nullopt. An argument that no branch matches is passed
// over without a message; --pwk-store and --pwk-backend= go through that way. When a switch with a
// single value is repeated, the later one replaces the earlier.
std::optional<GameArguments> ParseGameArguments(const std::vector<std::string>& arguments, std::string& error) {
    GameArguments parsed;
    parsed.Store.DataDirectory = PWK_GAME_DATA_DIR;
    // The screenshot folder and the lobby plan are held aside during the loop, because each
    // depends on another switch that may come later on the line.
    std::filesystem::path pilotScreenshots;
    std::optional<PilotPlan> lobbyPlan;
    // Both views point into the caller's arguments, which outlive this call. Only the first switch
    // of each kind is kept, enough to name one of each in the message.
    std::string_view lobbySwitch;    // the first switch only the lobby plays
    std::string_view withoutLobby;  // the first switch that starts without the lobby
    for (const std::string& argument : arguments) {
        const std::string_view text(argument);
        if (lobbySwitch.empty() && NeedsTheLobby(text)) lobbySwitch = SwitchName(text);
        if (withoutLobby.empty() && StartsWithoutTheLobby(text)) withoutLobby = SwitchName(text);
        // Cuts off a prefix the branch has already matched. With text shorter than the prefix,
        // substr would throw, so each use stays behind its starts_with test.
        const auto value = [&](std::string_view prefix) { return text.substr(prefix.size()); };
        std::int32_t number = 0;
        if (text.starts_with("--pwk-join=")) {
            // Joining needs a real port, so the range starts at 1; the host's own port below also
            // takes 0, which lets any port be used.
            if (!Number(value("--pwk-join="), 1, 65535, number)) {
                error = "--pwk-join= needs the host's port (1 to 65535).";
                return std::nullopt;
            }
            parsed.Store.JoinPort = number;
        } else if (text.starts_with("--pwk-port=")) {
            if (!Number(value("--pwk-port="), 0, 65535, number)) {
                error = "--pwk-port= needs a port (0 to 65535).";
                return std::nullopt;
            }
            parsed.Store.Port = number;
        } else if (text.starts_with("--pwk-bot=")) {
            std::string_view list = value("--pwk-bot=");
            // Takes one name per pass: "pricer,opener" yields "pricer", then "opener", then an
            // empty rest that ends the loop. A trailing comma leaves nothing to read and is
            // accepted, but an empty name in the middle, as in "pricer,,opener", is refused as an
            // unknown bot.
            while (!list.empty()) {
                const auto comma = list.find(',');
                const std::string bot(list.substr(0, comma));
                if (bot != "pricer" && bot != "opener" && bot != "cashier" && bot != "voter") {
                    error = "Unknown bot '" + bot + "' (pricer, opener, cashier, voter).";
                    return std::nullopt;
                }
                parsed.Store.Bots.insert(bot);
                list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            }
        } else if (text.starts_with("--pwk-day-seconds=") || text.starts_with("--pwk-lobby-day-seconds=")) {
            // One branch serves both spellings, so the prefix is cut from the argument itself and
            // reused for the value and for the message. Both write the same field.
            const auto prefix = text.substr(0, text.find('=') + 1);
            // Number's range has to start at 0 to let the tables' day through, so the gap is
            // closed by hand: 0 and 60 pass, 1 to 59 do not.
            if (!Number(value(prefix), 0, 3600, number) || (number != 0 && number < 60)) {
                error = std::string(prefix) + " needs 60 to 3600 (0: the tables' day).";
                return std::nullopt;
            }
            parsed.Store.DaySeconds = number;
        } else if (text.starts_with("--pwk-bot-guests=")) {
            if (!Number(value("--pwk-bot-guests="), 0, 3, number)) {
                error = "--pwk-bot-guests= takes 0 to 3.";
                return std::nullopt;
            }
            parsed.Store.BotGuests = number;
        } else if (text.starts_with("--pwk-player-id=")) {
            parsed.Store.PlayerId = std::string(value("--pwk-player-id="));
        } else if (text.starts_with(App::Profile::ProfileSwitch)) {
            const auto name = value(App::Profile::ProfileSwitch);
            if (!App::Profile::IsValidProfileName(name)) {
                error = "--pwk-profile= takes 1 to 32 of A-Z a-z 0-9 . _ - (not beginning with '.').";
                return std::nullopt;
            }
            parsed.Store.Profile = std::string(name);
        } else if (text.starts_with("--pwk-profile-dir=")) {
            parsed.Store.ProfileDirectory = std::string(value("--pwk-profile-dir="));
        } else if (text.starts_with("--pwk-boss-calls=")) {
            const auto choice = value("--pwk-boss-calls=");
            if (choice != "yes" && choice != "no") {
                error = "--pwk-boss-calls= is yes or no.";
                return std::nullopt;
            }
            // Only the two words get this far, so anything that is not "yes" is "no".
            parsed.Store.BossCalls = choice == "yes";
        } else if (text.starts_with("--pwk-prepared-store=")) {
            if (value("--pwk-prepared-store=") != "business") {
                error = "--pwk-prepared-store= is business.";
                return std::nullopt;
            }
            parsed.Store.PreparedBusiness = true;
        } else if (text == "--pwk-activities") {
            parsed.Store.Activities = true;
        } else if (text.starts_with("--pwk-guests-manage=")) {
            const auto choice = value("--pwk-guests-manage=");
            if (choice != "yes" && choice != "no") {
                error = "--pwk-guests-manage= is yes or no.";
                return std::nullopt;
            }
            parsed.Store.GuestsManage = choice == "yes";
        } else if (text.starts_with("--pwk-data-dir=")) {
            parsed.Store.DataDirectory = std::string(value("--pwk-data-dir="));
        } else if (text.starts_with("--pwk-save-dir=")) {
            parsed.Store.SaveDirectory = std::string(value("--pwk-save-dir="));
        } else if (text.starts_with("--pwk-ad-sandbox=")) {
            parsed.Store.AdSandbox = std::string(value("--pwk-ad-sandbox="));
        } else if (text.starts_with("--pwk-frames=")) {
            // Zero passes here, yet --pwk-screenshot-when= asks for a positive count in the checks
            // after the loop.
            if (!Number(value("--pwk-frames="), 0, 10'000'000, number)) {
                error = "--pwk-frames= needs a count of frames.";
                return std::nullopt;
            }
            parsed.Capture.Frames = number;
        } else if (text.starts_with("--pwk-input-pilot=")) {
            const auto plan = value("--pwk-input-pilot=");
            // The table is static, so it is built once; its keys are views of string literals,
            // which live as long as the program. A new plan needs its entry here and its name in
            // both the message below and the usage text.
            static const std::map<std::string_view, PilotPlan> plans = {{"store-day", PilotPlan::StoreDay},
                                                                         {"box-prompt", PilotPlan::BoxPrompt},
                                                                         {"manage", PilotPlan::Manage},
                                                                         {"visitor", PilotPlan::Visitor},
                                                                         {"locked", PilotPlan::Locked},
                                                                         {"cashier", PilotPlan::Cashier},
                                                                         {"construction-builder", PilotPlan::ConstructionBuilder},
                                                                         {"construction-watcher", PilotPlan::ConstructionWatcher},
                                                                         {"boxes-dropper", PilotPlan::BoxesDropper},
                                                                         {"boxes-watcher", PilotPlan::BoxesWatcher}};
            const auto chosen = plans.find(plan);
            if (chosen == plans.end()) {
                error = "--pwk-input-pilot= is store-day, box-prompt, manage, visitor, locked, cashier, "
                        "construction-builder, construction-watcher, boxes-dropper or boxes-watcher.";
                return std::nullopt;
            }
            // An existing pilot is kept, so repeating the switch changes the plan and leaves its
            // other options alone.
            if (!parsed.Pilot) {
                parsed.Pilot.emplace();
            }
            parsed.Pilot->Plan = chosen->second;
        } else if (text.starts_with("--pwk-lobby-pilot=")) {
            if (!Number(value("--pwk-lobby-pilot="), 1, 3, number)) {
                error = "--pwk-lobby-pilot= takes a store slot, 1 to 3.";
                return std::nullopt;
            }
            // The command line counts slots from 1 while the field counts from 0: slot 3 is stored
            // as 2.
            parsed.LobbyPilotSlot = number - 1;
        } else if (text.starts_with("--pwk-lobby-pilot-leave=")) {
            if (!Number(value("--pwk-lobby-pilot-leave="), 1, 600, number)) {
                error = "--pwk-lobby-pilot-leave= takes seconds, 1 to 600.";
                return std::nullopt;
            }
            parsed.LobbyPilotLeaveSeconds = number;
        } else if (text.starts_with("--pwk-lobby-pilot-plan=")) {
            const auto plan = value("--pwk-lobby-pilot-plan=");
            static const std::map<std::string_view, PilotPlan> lobbyPlans = {
                {"first-hour", PilotPlan::FirstHour},
                {"first-hour-again", PilotPlan::FirstHourAgain},
                {"first-sale", PilotPlan::FirstSale},
                {"activities", PilotPlan::Activities},
                {"customers", PilotPlan::Customers},
                {"icons", PilotPlan::Icons},
                {"staff-orders-hud", PilotPlan::StaffOrdersHud}};
            const auto chosen = lobbyPlans.find(plan);
            if (chosen == lobbyPlans.end()) {
                error = "--pwk-lobby-pilot-plan= is first-hour, first-hour-again, first-sale, activities, customers, "
                        "icons or staff-orders-hud.";
                return std::nullopt;
            }
            // Not put into parsed.Pilot yet: whether a lobby plan is allowed depends on
            // --pwk-lobby-pilot=, which may still follow.
            lobbyPlan = chosen->second;
        } else if (text == "--pwk-panels-pilot") {
            parsed.PanelsPilot = true;
        } else if (text.starts_with("--pwk-input-pilot-screenshots=")) {
            pilotScreenshots = std::string(value("--pwk-input-pilot-screenshots="));
        } else if (text.starts_with("--pwk-effect-shots=")) {
            parsed.EffectShots = std::string(value("--pwk-effect-shots="));
        } else if (text.starts_with("--pwk-day-shots=")) {
            parsed.DayShots = std::string(value("--pwk-day-shots="));
            if (parsed.DayShots->empty()) {
                error = "--pwk-day-shots= takes a folder.";
                return std::nullopt;
            }
        } else if (text.starts_with("--pwk-look-shots=")) {
            const auto look = value("--pwk-look-shots=");
            const auto colon = look.find(':');
            // Without a colon, substr takes the whole text, so "ghost" alone still gives a look
            // and the colon has to be tested separately. "ghost:" is refused for its empty folder.
            // Only the first colon splits, so in "ghost:a:b" the folder is "a:b".
            const auto kind = ParseLook(look.substr(0, colon));
            if (!kind || colon == std::string_view::npos || colon + 1 == look.size()) {
                error = "--pwk-look-shots= is bubble, outline, pumpkin, passer-by or ghost, a colon and a folder.";
                return std::nullopt;
            }
            parsed.LookShots = GameLookShots{*kind, std::string(look.substr(colon + 1))};
        } else if (text.starts_with("--pwk-special-event=")) {
            parsed.SpecialEvent = std::string(value("--pwk-special-event="));
            // The limit counts bytes, not characters: an id in Chinese characters of three bytes
            // each could hold 42 of them.
            if (parsed.SpecialEvent.empty() || parsed.SpecialEvent.size() > 128) {
                error = "--pwk-special-event= takes an event id of 1 to 128 bytes.";
                return std::nullopt;
            }
        } else if (text.starts_with("--pwk-screenshot=")) {
            parsed.Capture.Screenshot = std::string(value("--pwk-screenshot="));
        } else if (text.starts_with("--pwk-screenshot-when=")) {
            const auto when = value("--pwk-screenshot-when=");
            if (when == "customers") {
                parsed.Capture.When = CaptureMoment::Customers;
            } else if (when == "summary") {
                parsed.Capture.When = CaptureMoment::Summary;
            } else if (when == "settings") {
                parsed.Capture.When = CaptureMoment::Settings;
            } else if (when == "gm") {
                parsed.Capture.When = CaptureMoment::Gm;
            } else {
                error = "--pwk-screenshot-when= is customers, summary, settings or gm.";
                return std::nullopt;
            }
        }
    }
    // The lobby would be dropped without a word: the game would start a store of its own instead.
    if (!lobbySwitch.empty() && !withoutLobby.empty()) {
        error = std::string(lobbySwitch) + " is for the lobby, but " + std::string(withoutLobby) +
                " starts without it (a store at once or another development mode): give one of them.";
        // These comparisons work because SwitchName kept the '='. The hint is added only when the
        // day length is part of the conflict, since each way of starting has its own switch for
        // it.
        if (withoutLobby == "--pwk-day-seconds=") {
            error += " The stores the lobby enters take their day from --pwk-lobby-day-seconds=.";
        } else if (lobbySwitch == App::Controller::GameStartupSwitches::LobbyDaySeconds) {
            error += " A store started at once takes its day from --pwk-day-seconds=.";
        }
        return std::nullopt;
    }
    // Zero guests beside --pwk-join= is accepted, as it asks for nothing from the host.
    if (parsed.Store.BotGuests > 0 && parsed.Store.JoinPort) {
        error = "--pwk-bot-guests= is for the host.";
        return std::nullopt;
    }
    if (!parsed.Store.GuestsManage && parsed.Store.JoinPort) {
        error = "--pwk-guests-manage= is for the host.";
        return std::nullopt;
    }
    if (parsed.Store.PlayerId && !parsed.Store.JoinPort) {
        error = "--pwk-player-id= is for a joining window (with --pwk-join=); the host is \"host\".";
        return std::nullopt;
    }
    // The lobby pilot's slot is known by now, wherever its switch stood on the line.
    if (lobbyPlan) {
        if (!parsed.LobbyPilotSlot) {
            error = "--pwk-lobby-pilot-plan= needs --pwk-lobby-pilot= (the way into the store).";
            return std::nullopt;
        }
        // emplace replaces a pilot that --pwk-input-pilot= may have made, so the lobby's plan wins
        // when both are given.
        parsed.Pilot.emplace();
        parsed.Pilot->Plan = *lobbyPlan;
    }
    if (parsed.PanelsPilot && !parsed.LobbyPilotSlot) {
        error = "--pwk-panels-pilot needs --pwk-lobby-pilot= (the way into the store).";
        return std::nullopt;
    }
    if (!pilotScreenshots.empty()) {
        // This has to come after the lobby plan: either switch may have supplied the pilot by now,
        // and the emplace above would have discarded a folder set earlier.
        if (!parsed.Pilot) {
            error = "--pwk-input-pilot-screenshots= needs --pwk-input-pilot=.";
            return std::nullopt;
        }
        parsed.Pilot->Screenshots = pilotScreenshots;
    }
    // A pilot that came from a lobby plan is held to the same rule, although the message names
    // only --pwk-input-pilot=.
    if (parsed.Pilot && (parsed.Capture.Screenshot || !parsed.Store.Bots.empty())) {
        error = "--pwk-input-pilot= plays alone: no --pwk-bot= or --pwk-screenshot= beside it.";
        return std::nullopt;
    }
    // Waiting for a moment needs a file to write and a limit on the wait, so a frame count of 0 is
    // refused here even though the switch itself takes it.
    if (parsed.Capture.When != CaptureMoment::Frame && (!parsed.Capture.Screenshot || parsed.Capture.Frames <= 0)) {
        error = "--pwk-screenshot-when= needs --pwk-screenshot= and --pwk-frames= (the frames to wait).";
        return std::nullopt;
    }
    return parsed;
}

// Gives one string holding the collected characters. The set drops duplicates and keeps code point
// order, so the result does not depend on the order in which the folders list their files.
std::vector<std::string> GameFontTexts() {
    // Every character beyond ASCII of the packaged content (each file under the data folder) and of the sources
    // (every non-test source under the folders split by '|'), once each: every text the game can draw is baked.
    std::set<char32_t> codepoints;
    // Adds one file's characters to the set. Binary mode leaves the UTF-8 bytes as they are, and a
    // file that cannot be opened reads as empty text and adds nothing.
    const auto collect = [&codepoints](const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        for (const char32_t codepoint : Engine::Desktop::Codepoints(text)) {
            // ASCII is left out here, and AppendUtf8 relies on that when the set is written out
            // below.
            if (codepoint >= 0x80) codepoints.insert(codepoint);
        }
    };
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened gives an iterator already at
    // its end, so the loop is skipped instead of the constructor throwing.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PWK_GAME_DATA_DIR, error)) {
        if (entry.is_regular_file(error)) collect(entry.path());
    }
    std::string_view folders(PWK_GAME_TEXT_SOURCES);
    while (!folders.empty()) {
        const auto separator = folders.find('|');
        const std::filesystem::path folder(std::string(folders.substr(0, separator)));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            const auto extension = entry.path().extension();
            // The file is read as plain text, so characters in its comments are collected along
            // with those in its strings. "_test" anywhere in the file name leaves it out; the
            // folder names above it are not looked at.
            if ((extension == ".cpp" || extension == ".hpp") &&
                entry.path().filename().string().find("_test") == std::string::npos) {
                collect(entry.path());
            }
        }
        // Moves past the separator, or to an empty view after the last folder, which ends the
        // loop: "a|b" is walked as "a", then "b".
        folders = separator == std::string_view::npos ? std::string_view() : folders.substr(separator + 1);
    }
    std::string glyphs;
    for (const char32_t codepoint : codepoints) AppendUtf8(codepoint, glyphs);
    return {glyphs};
}

}  // namespace Quorvane::Pellowick::Apps::Game
