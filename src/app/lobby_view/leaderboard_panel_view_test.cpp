/*
 * Drives the leaderboard panel through a scripted page loader and checks paging, row texts and the
 * dropping of a late page. SetUp opens the panel, and a test fills `_pages` before it binds,
 * because binding an open panel asks for the first page at once. With the queue empty the loader
 * hands out the task of `_pending`, so a test decides when that load ends.
 */
#include "app/lobby_view/leaderboard_panel_view.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/lobby_view/lobby_view_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::App::LobbyView {
namespace {

using Foundation::Threading::CancellationToken;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;

// Ranks count up from `first`: PageOf(101, 100, "p3") holds ranks 101 to 200, all with the score
// 12345.
LeaderboardPage PageOf(int first, int count, std::optional<std::string> next) {
    LeaderboardPage page;
    for (int i = 0; i < count; ++i) {
        page.Entries.push_back({first + i, 12345, "", "玩家" + std::to_string(first + i), false});
    }
    page.NextPage = std::move(next);
    return page;
}

class LeaderboardPanelTest : public Testing::LobbyViewTest {
protected:
    void SetUp() override {
        LobbyViewTest::SetUp();
        _panel = &_root->Show<LeaderboardPanelView>();
    }

    // Answers every request from `_pages` in order (a pending one when they run out), noting the cursors.
    void BindPages() {
        _panel->Bind(
            [this](bool, bool, std::optional<std::string> cursor, std::optional<std::string>, CancellationToken) {
                // A request without a cursor is noted as "-", which tells a first page from a
                // later one.
                _cursors.push_back(cursor.value_or("-"));
                if (_pages.empty()) return _pending.GetTask();
                auto page = _pages.front();
                _pages.erase(_pages.begin());
                return Foundation::Threading::FromResult(std::optional<LeaderboardPage>(page));
            },
            false, nullptr);
    }

    LeaderboardPanelView* _panel = nullptr;
    std::vector<LeaderboardPage> _pages;
    std::vector<std::string> _cursors;
    TaskCompletionSource<std::optional<LeaderboardPage>> _pending;
};

TEST_F(LeaderboardPanelTest, PagesStopAtTheLimitAndAtARepeatedCursor) {
    // The pages offer 200 rows against the limit of 150, so just 50 of the second page can be
    // shown and "p3" must not be asked for.
    _pages = {PageOf(1, 100, "p2"), PageOf(101, 100, "p3")};
    BindPages();
    const auto& parts = _panel->Parts();
    EXPECT_EQ(_panel->DisplayedCount(), 100);
    EXPECT_TRUE(parts.More->Object().ActiveSelf());
    EXPECT_EQ(_panel->Rows()[0]->Parts().Score->Text(), "¥ 12,345");
    EXPECT_EQ(_panel->Rows()[0]->Parts().Rank->Text(), "1");
    ASSERT_TRUE(_driver.Click(*parts.More));
    EXPECT_EQ(_panel->DisplayedCount(), LeaderboardPanelView::MaximumRows);
    EXPECT_FALSE(parts.More->Object().ActiveSelf()) << "no paging past 150 rows";
    EXPECT_EQ(_cursors, (std::vector<std::string>{"-", "p2"}));

    auto same = PageOf(1, 3, "p1");
    // Both pages name "p1" as the next cursor, so following it again would fetch the same page
    // without end.
    _pages = {PageOf(1, 2, "p1"), same};
    _panel->Bind(nullptr, false, nullptr);
    BindPages();
    ASSERT_TRUE(_driver.Click(*parts.More));
    EXPECT_FALSE(parts.More->Object().ActiveSelf()) << "the same cursor again ends the paging";

    // Own row and rank texts.
    auto& me = *parts.Me;
    me.Present(std::nullopt, true);
    EXPECT_EQ(me.Parts().Score->Text(), "未上榜");
    me.Present(LeaderboardEntry{1234, std::nullopt, "", "我", true}, false);
    EXPECT_EQ(me.Parts().Rank->Text(), "1,234");
    EXPECT_EQ(me.Parts().Score->Text(), "成绩暂不可用");
    // Rank 0 stands for no rank and shows as a dash.
    me.Present(LeaderboardEntry{0, 5, "", "我", true}, false);
    EXPECT_EQ(me.Parts().Rank->Text(), "—");
}

TEST_F(LeaderboardPanelTest, SwitchingBoardsDropsTheLatePageAndEmptyFriendsSayWhy) {
    BindPages();  // the first page stays pending
    EXPECT_TRUE(_panel->IsLoading());
    LeaderboardPage friendsPage;
    _pages = {friendsPage};
    _panel->Request(false, true);
    EXPECT_EQ(_panel->Parts().Empty->Text(), "好友暂时还没有上榜成绩");
    EXPECT_EQ(_panel->Parts().Status->Text(), "");
    // The first request is answered only now, after the filter has changed; its five rows must not
    // appear.
    _pending.SetResult(std::optional<LeaderboardPage>(PageOf(1, 5, std::nullopt)));
    EXPECT_EQ(_panel->DisplayedCount(), 0) << "the late page of the daily board is dropped";
    EXPECT_EQ(_panel->Parts().Scope->Text(), "好友榜");
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::LobbyView
