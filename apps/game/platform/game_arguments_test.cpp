// The game's switches: which start the lobby plays and which a development start without it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/game_arguments.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// The lobby's switches need the lobby: beside a switch that starts without it (the store at once, another
// development mode) they are refused, naming both, instead of the lobby being dropped without a word.
TEST(GameLobbySwitches, AreRefusedBesideASwitchThatStartsWithoutTheLobby) {
    struct Case {
        std::vector<std::string> Arguments;
        std::string LobbySwitch;    // empty: accepted
        std::string WithoutLobby;
    };
    const std::vector<Case> cases = {
        {{"--pwk-lobby-pilot=1", "--pwk-lobby-pilot-plan=first-hour", "--pwk-lobby-day-seconds=60",
          "--pwk-day-shots=shots", "--pwk-prepared-store=business", "--pwk-input-pilot-screenshots=shots"}, "", ""},
        {{"--pwk-lobby-pilot=1", "--pwk-lobby-pilot-leave=3", "--pwk-panels-pilot", "--pwk-frames=900",
          "--pwk-screenshot=lobby.png"}, "", ""},
        {{"--pwk-store", "--pwk-lobby-pilot-leave=3"}, "", ""},
        {{"--pwk-day-seconds=60", "--pwk-day-shots=shots", "--pwk-special-event=special.halloween"}, "", ""},
        {{"--pwk-lobby-pilot=1", "--pwk-lobby-pilot-plan=first-hour", "--pwk-day-seconds=60"},
         "--pwk-lobby-pilot=", "--pwk-day-seconds="},
        {{"--pwk-lobby-pilot-plan=icons", "--pwk-lobby-pilot=1", "--pwk-store"}, "--pwk-lobby-pilot-plan=",
         "--pwk-store"},
        {{"--pwk-input-pilot=store-day", "--pwk-lobby-pilot=2", "--pwk-lobby-pilot-plan=first-sale"},
         "--pwk-lobby-pilot=", "--pwk-input-pilot="},
        {{"--pwk-lobby-pilot=1", "--pwk-panels-pilot", "--pwk-bot-guests=1"}, "--pwk-lobby-pilot=",
         "--pwk-bot-guests="},
        {{"--pwk-panels-pilot", "--pwk-lobby-pilot=1", "--pwk-screenshot-when=settings", "--pwk-screenshot=s.png",
          "--pwk-frames=60"}, "--pwk-panels-pilot", "--pwk-screenshot-when="},
        {{"--pwk-lobby-pilot=3", "--pwk-offline"}, "--pwk-lobby-pilot=", "--pwk-offline"},
        {{"--pwk-lobby-pilot=1", "--pwk-dev-guest", "--pwk-port=7777"}, "--pwk-lobby-pilot=", "--pwk-dev-guest"},
        {{"--pwk-test-bench", "--pwk-lobby-pilot=1"}, "--pwk-lobby-pilot=", "--pwk-test-bench"},
        {{"--pwk-join=4000", "--pwk-lobby-day-seconds=120"}, "--pwk-lobby-day-seconds=", "--pwk-join="},
        {{"--pwk-save-dir=save", "--pwk-lobby-day-seconds=120"}, "--pwk-lobby-day-seconds=", "--pwk-save-dir="},
    };
    for (const Case& row : cases) {
        std::string words;
        for (const std::string& argument : row.Arguments) words += argument + " ";
        std::string error;
        const auto parsed = ParseGameArguments(row.Arguments, error);
        if (row.LobbySwitch.empty()) {
            EXPECT_TRUE(parsed.has_value()) << words << ": " << error;
            continue;
        }
        ASSERT_FALSE(parsed.has_value()) << words;
        EXPECT_EQ(error.find(row.LobbySwitch + " is for the lobby, but " + row.WithoutLobby + " starts without it"),
                  0U)
            << words << ": " << error;
    }
    // A day switch for the wrong start says which one the other takes.
    std::string error;
    EXPECT_FALSE(ParseGameArguments({"--pwk-lobby-pilot=1", "--pwk-day-seconds=60"}, error).has_value());
    EXPECT_NE(error.find("from --pwk-lobby-day-seconds="), std::string::npos) << error;
    EXPECT_FALSE(ParseGameArguments({"--pwk-store", "--pwk-lobby-day-seconds=60"}, error).has_value());
    EXPECT_NE(error.find("from --pwk-day-seconds="), std::string::npos) << error;
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
