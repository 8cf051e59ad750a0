// The development trailer store's answers: the catalog's products, the progression's top level (none without
// licences), and a prepared save refused.

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

// One table drives both answers of the required level. The test body builds a separate room for
// each row, because the rules go into a room through its constructor.
TEST(StoreDayTrailerTest, ItShowsTheCatalogAtTheTopLevelAndRefusesAPreparedSave) {
    struct Case {
        const char* Name;
        bool Licences;
        std::int32_t Level;
    };
    const auto progression = Features::Progression::Testing::DefaultProgression();
    // With more than one level the expected value of the first row is at least 2, so it cannot be
    // mistaken for the 0 of the second row.
    ASSERT_GT(progression.Levels.size(), 1u);
    const std::vector<Case> cases{
        {"with licences: the progression's top level", true, static_cast<std::int32_t>(progression.Levels.size())},
        {"without licences: no level", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Testing::StoreRoomOptions options;
        // Both rules are set together because the required level is 0 as soon as either one is
        // absent.
        if (c.Licences) {
            options.Rules.LicenceRules = Features::Progression::Testing::DefaultLicenseRows();
            options.Rules.Progression = progression;
        }
        Testing::StoreRoom room(options);
        auto& host = room.AddHost();
        room.StartHost();
        auto& store = *host.Store;
        ASSERT_NE(store.TrailerProducts(), nullptr);
        // This compares identity, not contents: an equal copy of the catalog would fail here.
        EXPECT_EQ(store.TrailerProducts(), store.Products()) << "the store's own catalog";
        EXPECT_FALSE(store.TrailerProducts()->Products().empty());
        EXPECT_EQ(store.TrailerRequiredLevel(), c.Level);
        const StoreCheckpointState checkpoint;
        // The exception is caught by hand so that its text can be checked too; an exception of
        // another type leaves the test body, and the framework reports it as a failure.
        try {
            store.PrepareTrailerProgress(checkpoint);
            ADD_FAILURE() << "a prepared save was accepted";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), "正式版本不支持预设存档。");
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
