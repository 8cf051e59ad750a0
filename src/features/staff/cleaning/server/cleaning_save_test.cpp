/*
 * Checks the cleaning authority's save path: a round trip through restore, capture and JSON, the
 * refusal of damaged saves, and the refusal of a restore at the wrong moment. The tests share one
 * valid save, GoodSave, and either restore it or spoil one thing in a copy. Rooms that must accept
 * a restore are built with activate = false, because the authority refuses once the session is
 * active. The round trip then starts the server by hand, in the order initialise, start, activate.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/staff/cleaning/server/cleaning_authority.hpp"
#include "features/staff/cleaning/server/testing/cleaning_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Server {
namespace {

using Shared::CleaningSave;
using Testing::CleaningRoom;

// Valid, but on several limits: litter-12 equals Sequence, litter-3 was created exactly at Clock,
// and customer.2 has 0 ms left. One step further, such as litter-13 or CreatedAt 5001, is refused.
CleaningSave GoodSave() {
    CleaningSave save;
    save.Clock = 5000;
    save.NextSpawnAt = 9000;
    save.Sequence = 12;
    save.Litter = {{"litter-12", "litter.can", {1, 0, 2}, 45.0f, 4000, true},
                   {"litter-3", "litter.cup", {2, 0, 2}, 0.0f, 5000, false}};
    save.Visits = {{"customer.1", 1200, false}, {"customer.2", 0, true}};
    return save;
}

// Gives the refusal's text, or an empty string when the save is accepted. Other exception types
// are not caught and so fail the test.
std::string SaveFailure(const CleaningRoom& room, const CleaningSave& save) {
    try {
        room.Authority.ValidateSave(save);
    } catch (const Foundation::ArgumentError& error) {
        return error.Message();
    }
    return {};
}

TEST(CleaningSave, ASavedStoreComesBackAndKeepsDroppingWhereItStopped) {
    CleaningRoom saved(Testing::Rules(), true, false);
    saved.Authority.RestoreBeforeActivation(GoodSave());
    EXPECT_EQ(saved.Authority.CaptureSave(), GoodSave());

    std::optional<CleaningSave> read;
    std::string error;
    ASSERT_TRUE(CleaningAuthority::TryReadSave(saved.Authority.CaptureSavePayload(), read, error)) << error;
    EXPECT_EQ(read, GoodSave());
    // `read` still holds the save from the lines above, so this also shows that a failed read
    // empties it.
    EXPECT_FALSE(CleaningAuthority::TryReadSave("{\"Clock\":1}", read, error));
    EXPECT_FALSE(read.has_value());

    // The restored visit of customer.1 keeps its remaining delay and the sequence goes on at 13.
    CleaningRoom room(Testing::Rules(), true, false);
    room.Authority.RestoreBeforeActivation(GoodSave());
    room.World->AddCustomer("customer.1", 1);
    ASSERT_TRUE(room.Server.InitializeAsync({}).IsCompletedSuccessfully());
    ASSERT_TRUE(room.Server.StartAsync({}).IsCompletedSuccessfully());
    room.Server.ActivateSession();
    std::vector<Protocol::CommitMessage> commits;
    int steps = 0;
    // The clock goes from 5000 to 9000 in 40 steps of 100 ms. The limit of 200 ends the loop if no
    // drop ever comes, and commits.at(0) then throws.
    while (commits.empty() && steps < 200) {
        commits = room.Step(100);
        ++steps;
    }
    EXPECT_EQ(room.Authority.Clock(), 9000);  // the saved NextSpawnAt, after the 1,200 ms delay
    EXPECT_EQ(Testing::ChangeOf(commits.at(0)).Litter.Id, "litter-13");
    // The two restored pieces and the new one.
    EXPECT_EQ(room.Authority.Capture().size(), 3u);

    // No save: a new store.
    CleaningRoom fresh(Testing::Rules(), true, false);
    fresh.Authority.RestoreBeforeActivation(std::nullopt);
    EXPECT_EQ(fresh.Authority.CaptureSave(), CleaningSave{});
}

TEST(CleaningSave, DamagedSavesAreRefusedByName) {
    CleaningRoom room(Testing::Rules(), true, false);
    EXPECT_EQ(SaveFailure(room, GoodSave()), "");
    // One change to a fresh GoodSave and the message it must give. The message shows which group
    // of checks refused the save: totals, litter or visits.
    struct Case {
        std::function<void(CleaningSave&)> damage;
        std::string message;
    };
    // The resized lists also repeat ids, yet the totals message is expected because sizes are
    // checked before entries. The twenty-digit id is beyond int64 and is stopped by the overflow
    // check, while litter-13 is a proper number just above Sequence 12.
    const std::vector<Case> cases{
        {[](CleaningSave& s) { s.Clock = -1; }, "Invalid cleaning save."},
        {[](CleaningSave& s) { s.NextSpawnAt = -1; }, "Invalid cleaning save."},
        {[](CleaningSave& s) { s.Sequence = INT64_MAX; }, "Invalid cleaning save."},
        {[](CleaningSave& s) { s.Litter.resize(65, s.Litter[0]); }, "Invalid cleaning save."},
        {[](CleaningSave& s) { s.Visits.resize(193, s.Visits[0]); }, "Invalid cleaning save."},
        {[](CleaningSave& s) { s.Litter[0].Id = "litter-0"; }, "Invalid saved litter."},
        {[](CleaningSave& s) { s.Litter[0].Id = "litter-+4"; }, "Invalid saved litter."},
        {[](CleaningSave& s) { s.Litter[0].Id = "litter- 4"; }, "Invalid saved litter."},
        {[](CleaningSave& s) { s.Litter[0].Id = "litter-13"; }, "Invalid saved litter."},
        {[](CleaningSave& s) { s.Litter[0].Id = "litter-99999999999999999999"; }, "Invalid saved litter."},
        {[](CleaningSave& s) { s.Litter[0].Id = "rubbish-4"; }, "Invalid saved litter."},
        {[](CleaningSave& s) { s.Litter[1].Id = s.Litter[0].Id; }, "Invalid saved litter."},
        {[](CleaningSave& s) { s.Litter[0].CreatedAt = 5001; }, "Invalid saved litter."},
        {[](CleaningSave& s) { s.Litter[0].ContentId = "litter.unknown"; }, "Invalid saved litter."},
        {[](CleaningSave& s) { s.Litter[0].Yaw = 400.0f; }, "Invalid saved litter."},
        {[](CleaningSave& s) { s.Visits[1].Id = "customer.1"; }, "Invalid saved litter decision."},
        {[](CleaningSave& s) { s.Visits[0].Id = " "; }, "Invalid saved litter decision."},
        {[](CleaningSave& s) { s.Visits[0].RemainingMilliseconds = 120001; }, "Invalid saved litter decision."},
        {[](CleaningSave& s) { s.Visits[0].RemainingMilliseconds = -1; }, "Invalid saved litter decision."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto save = GoodSave();
        cases[i].damage(save);
        EXPECT_EQ(SaveFailure(room, save), cases[i].message) << i;
    }
    // A refused restore changes nothing.
    room.Authority.RestoreBeforeActivation(GoodSave());
    // The good save restored just before gives the authority contents that a half-done restore
    // would have lost.
    auto bad = GoodSave();
    bad.Clock = -1;
    EXPECT_THROW(room.Authority.RestoreBeforeActivation(bad), Foundation::ArgumentError);
    EXPECT_EQ(room.Authority.CaptureSave(), GoodSave());
}

TEST(CleaningSave, RestoreOnlyAtAnInactiveCheckpointBoundary) {
    // The default room is already activated, so the active session alone is enough for the
    // refusal.
    CleaningRoom active;
    EXPECT_THROW(active.Authority.RestoreBeforeActivation(GoodSave()), Foundation::InvalidOperationError);

    // This session was never activated, but it has accepted a command, so the refusal must come
    // from the command checks.
    CleaningRoom used(Testing::Rules(), true, false);
    ASSERT_TRUE(
        used.Driver.Send("p1", Shared::CleaningWire::SpawnTest, Shared::CleaningWire::Schema, "{\"RequestId\":\"r\"}")
            .Accepted());
    // Written out instead of EXPECT_THROW so that the message can be compared too; ADD_FAILURE
    // catches the case where nothing is thrown.
    try {
        used.Authority.RestoreBeforeActivation(GoodSave());
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), "Cleaning restore needs an inactive checkpoint boundary.");
    }
    // Still the count from the one test spawn, not the 12 of GoodSave.
    EXPECT_EQ(used.Authority.Sequence(), 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Cleaning::Server
