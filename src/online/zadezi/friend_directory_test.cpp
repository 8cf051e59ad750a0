/*
 * Drives ZadEziFriendDirectory::LoadAsync against a scripted kit to pin down how friend pages are
 * joined, which limits make the list unavailable, and how the time budget and the caller's stop
 * predicate end a load. Pages are scripted under the token that requests them, with the empty
 * string standing for the first page. A test then starts the load, drains the world so that queued
 * work runs, and inspects the task.
 */
#include "online/zadezi/friend_directory.hpp"

#include <gtest/gtest.h>

#include "online/zadezi/zadezi_errors.hpp"
#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Kit::Testing::KitCall;

// Ids are the prefix plus the index, so Page(3, "a") holds a0, a1 and a2, and pages built with
// different prefixes share no id.
Kit::KitFriendPage Page(std::size_t count, const std::string& prefix, std::optional<std::string> next = std::nullopt) {
    Kit::KitFriendPage page;
    // Entries is optional and must be engaged before the loop pushes into it; a count of 0 still
    // gives a present, empty list.
    page.Entries.emplace();
    for (std::size_t i = 0; i < count; ++i) {
        page.Entries->push_back(Kit::KitFriendEntry{1, "t", Kit::KitFriendUser{prefix + std::to_string(i)}});
    }
    page.NextPageToken = std::move(next);
    return page;
}

class ZadEziFriendDirectoryTest : public ::testing::Test {
protected:
    Testing::KitWorld _world;
    // A load held up by a hung kit call comes back still pending, since draining cannot finish it.
    Foundation::Threading::Task<std::vector<std::string>> Load(std::function<bool()> stop = [] { return false; }) {
        auto task = ZadEziFriendDirectory::LoadAsync(_world.Kit, std::move(stop));
        _world.Drain();
        return task;
    }
};

TEST_F(ZadEziFriendDirectoryTest, PagesAreJoinedAndOddIdsSkipped) {
    // Four of the seven entries on this page are skipped: an empty one, one without a user, a
    // blank id and a 129-character id. The remaining 3 and the 2 of page "t1" make 5. The empty
    // token on the second page ends the list just as a missing one does.
    auto first = Page(3, "a", "t1");
    first.Entries->push_back(std::nullopt);
    first.Entries->push_back(Kit::KitFriendEntry{1, "t", std::nullopt});
    first.Entries->push_back(Kit::KitFriendEntry{1, "t", Kit::KitFriendUser{"  "}});
    first.Entries->push_back(Kit::KitFriendEntry{1, "t", Kit::KitFriendUser{std::string(129, 'x')}});
    _world.Kit.SetFriendPage("", first);
    _world.Kit.SetFriendPage("t1", Page(2, "b", ""));
    auto loaded = Load();
    ASSERT_TRUE(loaded.IsCompletedSuccessfully());
    EXPECT_EQ(loaded.Result().size(), 5u);

    // Exactly 2,000 ids still load; the first case of the next test adds one more and fails.
    _world.Kit.SetFriendPage("", Page(2000, "f"));
    auto full = Load();
    ASSERT_TRUE(full.IsCompletedSuccessfully());
    EXPECT_EQ(full.Result().size(), 2000u);
}

TEST_F(ZadEziFriendDirectoryTest, LimitsAndKitFailuresMakeTheListUnavailable) {
    struct Case {
        const char* Name;
        std::function<void(Kit::Testing::ScriptedKit&)> Script;
    };
    const Case cases[] = {
        {"2,001 entries on a page", [](auto& kit) { kit.SetFriendPage("", Page(2001, "f")); }},
        {"2,001 ids over two pages",
         [](auto& kit) {
             // Each page is below 2,000 on its own, so 1500 + 501 = 2001 shows that the limit also
             // applies to the sum.
             kit.SetFriendPage("", Page(1500, "a", "t1"));
             kit.SetFriendPage("t1", Page(501, "b"));
         }},
        {"a repeated token",
         [](auto& kit) {
             // The page fetched with "t1" names "t1" again, which would be followed forever if it
             // were accepted.
             kit.SetFriendPage("", Page(1, "a", "t1"));
             kit.SetFriendPage("t1", Page(1, "b", "t1"));
         }},
        {"a 2,049-character token", [](auto& kit) { kit.SetFriendPage("", Page(1, "a", std::string(2049, 't'))); }},
        {"20 pages and a further token",
         [](auto& kit) {
             // Page i answers to token t<i> and points to t<i+1>, so the twentieth page still
             // names t20 and the list has not ended.
             for (int i = 0; i < 20; ++i) {
                 kit.SetFriendPage(i == 0 ? "" : "t" + std::to_string(i),
                                   Page(1, "p" + std::to_string(i) + "-", "t" + std::to_string(i + 1)));
             }
         }},
        {"no page", [](auto&) {}},
        {"a kit failure", [](auto& kit) { kit.FailNext(KitCall::FriendPage, 2); }},
    };
    for (const auto& c : cases) {
        // A new world for each case keeps scripted pages and pending failures from reaching the
        // next one.
        Testing::KitWorld world;
        c.Script(world.Kit);
        auto task = ZadEziFriendDirectory::LoadAsync(world.Kit, [] { return false; });
        world.Drain();
        EXPECT_TRUE(Foundation::ErrorIs<ZadEziFriendsUnavailableException>(Testing::FailureOf(task))) << c.Name;
    }
}

TEST_F(ZadEziFriendDirectoryTest, TheBudgetIsTwentySecondsAndAStopStaysACancellation) {
    _world.Kit.HangNext(KitCall::FriendPage);
    auto slow = Load();
    // The page never answers, so only the clock, moved by exactly the budget, can end this load.
    _world.Advance(ZadEziFriendDirectory::BudgetSeconds);
    EXPECT_TRUE(Foundation::ErrorIs<ZadEziFriendsUnavailableException>(Testing::FailureOf(slow)));
    _world.Kit.ReleaseHung(KitCall::FriendPage);

    bool stop = false;
    _world.Kit.HangNext(KitCall::FriendPage);
    // The predicate reads stop by reference, so setting it while the page is outstanding takes
    // effect once the page is released. The task must then be canceled, not fail as an unavailable
    // list.
    auto stopped = Load([&] { return stop; });
    stop = true;
    _world.Kit.ReleaseHung(KitCall::FriendPage);
    _world.Drain();
    EXPECT_TRUE(stopped.IsCanceled());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
