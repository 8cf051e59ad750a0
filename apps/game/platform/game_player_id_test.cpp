// The player ids of joining windows: a switch names one; without it each window takes a profile slot whose id
// stays from run to run, and windows running at once (each holding its slot) get different ids.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/game_arguments.hpp"
#include "platform/game_player_id.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

class GamePlayerIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pellowick-player-id-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _profiles = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(_profiles); }

    // A profile slot's identity; a failure names itself and answers with an empty id.
    std::optional<GamePlayerIdentity> Resolve() {
        std::string error;
        auto identity = GamePlayerIdentity::Resolve(std::nullopt, _profiles, error);
        EXPECT_TRUE(identity.has_value()) << error;
        return identity;
    }

    std::filesystem::path _profiles;
};

TEST_F(GamePlayerIdTest, TheSwitchNamesTheIdWhenItIsAValidOne) {
    struct Case {
        std::string Given;
        bool Valid;
    };
    const Case cases[] = {
        {"alice", true},
        {"player-3", true},
        {"A.b_c-9", true},
        {std::string(64, 'x'), true},
        {std::string(65, 'x'), false},
        {"", false},
        {"two words", false},
        {"quote\"", false},
        {"玩家", false},
        {"host", false},  // the host's own id
    };
    for (const auto& row : cases) {
        std::string error;
        const auto identity = GamePlayerIdentity::Resolve(row.Given, _profiles, error);
        EXPECT_EQ(identity.has_value(), row.Valid) << "'" << row.Given << "'";
        if (identity) {
            EXPECT_EQ(identity->Id(), row.Given);
            EXPECT_TRUE(identity->Slot().empty());
        } else {
            EXPECT_NE(error.find("--pwk-player-id="), std::string::npos) << error;
        }
    }
    // A named id takes no profile slot.
    EXPECT_FALSE(std::filesystem::exists(_profiles / "players"));
}

TEST_F(GamePlayerIdTest, WithoutTheSwitchAProfileKeepsItsIdAndWindowsRunningAtOnceDiffer) {
    std::string first;
    {
        const auto identity = Resolve();
        ASSERT_TRUE(identity);
        first = identity->Id();
        EXPECT_TRUE(GamePlayerIdentity::IsValidId(first)) << first;
        EXPECT_EQ(identity->Slot(), _profiles / "players" / "1");
    }
    // The next run of the same profile: the same id.
    {
        const auto again = Resolve();
        // A second and a third window while it runs: slots 2 and 3, ids of their own.
        const auto second = Resolve();
        const auto third = Resolve();
        ASSERT_TRUE(again && second && third);
        EXPECT_EQ(again->Id(), first);
        EXPECT_EQ(second->Slot(), _profiles / "players" / "2");
        EXPECT_NE(second->Id(), first);
        EXPECT_NE(third->Id(), first);
        EXPECT_NE(third->Id(), second->Id());
    }
    // Each slot keeps its id.
    const auto last = Resolve();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Id(), first);
}

// Two real processes: the child takes its slot while the parent holds slot 1.
TEST_F(GamePlayerIdTest, AnotherProcessGetsAnotherId) {
    const auto mine = Resolve();
    ASSERT_TRUE(mine);
    const auto answer = _profiles / "child-id";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        const auto identity = GamePlayerIdentity::Resolve(std::nullopt, _profiles, error);
        std::ofstream(answer) << (identity ? identity->Id() : "failed: " + error);
        std::_Exit(identity ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string theirs;
    std::ifstream(answer) >> theirs;
    EXPECT_TRUE(GamePlayerIdentity::IsValidId(theirs)) << theirs;
    EXPECT_NE(theirs, mine->Id());
}

TEST_F(GamePlayerIdTest, TheSwitchesReachTheStoreOptionsAndTheHostKeepsItsId) {
    std::string error;
    const auto joining =
        ParseGameArguments({"--pwk-join=4000", "--pwk-player-id=carol", "--pwk-profile-dir=/tmp/p"}, error);
    ASSERT_TRUE(joining.has_value()) << error;
    EXPECT_EQ(joining->Store.PlayerId, std::optional<std::string>("carol"));
    EXPECT_EQ(joining->Store.ProfileDirectory, std::filesystem::path("/tmp/p"));
    EXPECT_FALSE(ParseGameArguments({"--pwk-player-id=carol"}, error).has_value());
    EXPECT_NE(error.find("joining window"), std::string::npos) << error;
}

// Both day switches set the store's business day within 60 to 3600 s (0: the tables'); anything else is refused.
TEST(GameDaySwitches, SetTheBusinessDayOrAreRefused) {
    struct Case {
        std::string Argument;
        std::optional<std::int32_t> Seconds;  // none: refused
    };
    const std::vector<Case> cases = {
        {"--pwk-day-seconds=90", 90},          {"--pwk-lobby-day-seconds=120", 120},
        {"--pwk-lobby-day-seconds=0", 0},      {"--pwk-lobby-day-seconds=3600", 3600},
        {"--pwk-lobby-day-seconds=59", {}},    {"--pwk-lobby-day-seconds=3601", {}},
        {"--pwk-lobby-day-seconds=", {}},      {"--pwk-lobby-day-seconds=12x", {}},
    };
    for (const Case& row : cases) {
        std::string error;
        const auto parsed = ParseGameArguments({row.Argument}, error);
        ASSERT_EQ(parsed.has_value(), row.Seconds.has_value()) << row.Argument << ": " << error;
        if (parsed) {
            EXPECT_EQ(parsed->Store.DaySeconds, *row.Seconds) << row.Argument;
        } else {
            EXPECT_NE(error.find("60 to 3600"), std::string::npos) << row.Argument << ": " << error;
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
