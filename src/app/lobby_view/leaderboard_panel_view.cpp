/*
 * Shows a paged leaderboard for two choices, daily or total and everyone or friends, through a
 * loader supplied by Bind. A change of choice cancels the running load, clears the rows and loads
 * the first page, while the More button appends the next one. Loads are coroutines that can resume
 * after the view was closed, rebound or destroyed. Each therefore carries its own request object
 * and a shared alive flag, and touches the view only while they show it is still current.
 */
#include "app/lobby_view/leaderboard_panel_view.hpp"

#include "app/lobby_view/lobby_texts.hpp"
#include "app/lobby_view/lobby_view_helpers.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

using namespace Parts;
using Foundation::Threading::CancellationTokenSource;
using Foundation::Threading::Task;

// A missing rank becomes 0 and gets the default colour.
Engine::Vec4 LeaderboardRowView::BadgeColor(std::optional<std::int64_t> rank) {
    switch (rank.value_or(0)) {
        case 1: return {0.97f, 0.79f, 0.31f, 1.0f};
        case 2: return {0.79f, 0.85f, 0.84f, 1.0f};
        case 3: return {0.87f, 0.72f, 0.55f, 1.0f};
        default: return {0.90f, 0.93f, 0.88f, 1.0f};
    }
}

// The display text wins over the raw score. A pinned entry with neither reads as not on the board
// when unranked, but as score unavailable when it has a rank.
void LeaderboardRowView::Present(const std::optional<LeaderboardEntry>& entry, bool pinned) {
    const bool ranked = entry && entry->Rank && *entry->Rank > 0;
    Write(_parts.Rank, ranked ? GroupThousands(*entry->Rank) : "—");
    Write(_parts.Name, pinned ? "我的成绩" : entry ? entry->Name : "");
    std::string score;
    if (!entry) {
        score = pinned ? "未上榜" : "成绩暂不可用";
    } else if (!Blank(entry->ScoreDisplay)) {
        score = entry->ScoreDisplay;
    } else if (entry->Score) {
        score = "¥ " + GroupThousands(*entry->Score);
    } else {
        score = pinned && !ranked ? "未上榜" : "成绩暂不可用";
    }
    Write(_parts.Score, score);
    if (_parts.Background != nullptr) {
        _parts.Background->SetColor(pinned || (entry && entry->IsMe) ? OwnBackground : Background);
    }
    if (_parts.Badge != nullptr) _parts.Badge->SetColor(BadgeColor(entry ? entry->Rank : std::nullopt));
}

void LeaderboardRowView::PresentUnavailable(const std::string& message) {
    // Presenting no entry first resets rank, name and colours; the message then overwrites the
    // score text that call wrote.
    Present(std::nullopt, true);
    Write(_parts.Score, message);
}

void LeaderboardPanelView::OnInitialized() {
    // The tabs change one choice and keep the other. Going through Request, they replace a running
    // load, whereas Retry and More do nothing while one is running.
    BindButton(_parts.DailyTab, [this] { Request(false, _friends); });
    BindButton(_parts.TotalTab, [this] { Request(true, _friends); });
    BindButton(_parts.Retry, [this] {
        if (!_busy) Start(false);
    });
    BindButton(_parts.More, [this] {
        if (!_busy && _next) Start(true);
    });
    if (_parts.FriendsOnly != nullptr) {
        _listeners.push_back(_parts.FriendsOnly->OnValueChanged().Subscribe([this](bool on) { Request(_total, on); }));
    }
    Show(_parts.RowTemplate, false);
}

// Cancelling comes first so that an answer from the old loader is dropped. OnOpened starts no load
// and OnClosing discards the loader, so the panel is bound again, once open, for each showing.
void LeaderboardPanelView::Bind(PageLoader loader, bool closeSourcePanels, Notice notice) {
    Cancel();
    _load = std::move(loader);
    _closeSourcePanels = closeSourcePanels;
    _notice = std::move(notice);
    _total = false;
    _friends = false;
    // Without notifying, as the listener would otherwise call Request and start a load.
    if (_parts.FriendsOnly != nullptr) _parts.FriendsOnly->SetIsOnWithoutNotify(false);
    ClearRows();
    Refresh();
    if (IsOpen()) Start(false);
}

// Dropping _request also marks the waiting coroutine as outdated, even if the loader ignores the
// token.
void LeaderboardPanelView::Cancel() {
    if (_request) _request->Cancel();
    _request.reset();
    _busy = false;
}

void LeaderboardPanelView::ClearRows() {
    _count = 0;
    _next.reset();
    _period.reset();
    // Rows are hidden, not destroyed; later loads fill them again from index 0.
    for (auto* row : _rows) Show(row, false);
    ResetScroll();
}

void LeaderboardPanelView::ResetScroll() {
    if (auto* scroll = _parts.Scroll) {
        scroll->StopMovement();
        if (auto* content = scroll->Content()) content->SetAnchoredPosition(Engine::Vec2(0.0f));
    }
}

void LeaderboardPanelView::Refresh() {
    Write(_parts.Heading, _total ? "总营业额" : "单日最高营业额");
    Write(_parts.Scope, _friends ? "好友榜" : "全服榜");
    Show(_parts.DailySelection, !_total);
    Show(_parts.TotalSelection, _total);
    Usable(_parts.Retry, !_busy && _load != nullptr);
    Show(_parts.More, _next.has_value());
    Usable(_parts.More, !_busy);
}

// The text goes beside the rows when there are some and into the empty area when there are none;
// the other place is cleared so the two never show together.
void LeaderboardPanelView::PresentStatus(const std::optional<std::string>& text) {
    if (!text) {
        Write(_parts.Status, "");
        Write(_parts.Empty, "");
    } else if (_count > 0) {
        Write(_parts.Status, *text);
        Write(_parts.Empty, "");
    } else {
        Write(_parts.Empty, *text);
        Write(_parts.Status, "");
    }
}

void LeaderboardPanelView::Request(bool total, bool friends) {
    // Repeating the current choice does nothing, so it does not restart a load.
    if (!IsOpen() || (total == _total && friends == _friends)) return;
    Cancel();
    _total = total;
    _friends = friends;
    if (_parts.FriendsOnly != nullptr) _parts.FriendsOnly->SetIsOnWithoutNotify(friends);
    ClearRows();
    Refresh();
    Start(false);
}

void LeaderboardPanelView::Start(bool append) { (void)LoadAsync(append, _alive); }

// `alive` is taken by value: the coroutine keeps the flag itself and can read it after the view is
// gone.
Task<void> LeaderboardPanelView::LoadAsync(bool append, std::shared_ptr<bool> alive) {
    if (!_load) {
        PresentStatus("请在手机版中查看 ZadEzi 排行榜");
        if (_parts.Me != nullptr) _parts.Me->PresentUnavailable("暂不可用");
        co_return;
    }
    // The pointer doubles as the load's identity: a load is current while _request still equals
    // it.
    auto request = std::make_shared<CancellationTokenSource>();
    _request = request;
    _busy = true;
    if (!append) {
        ClearRows();
        if (_parts.Me != nullptr) _parts.Me->PresentUnavailable("加载中…");
    }
    PresentStatus("正在加载榜单…");
    Refresh();
    const auto token = request->Token();
    const auto stale = [this, alive, request] {
        // The alive flag is tested first because the other checks read members of the view.
        return !*alive || !IsOpen() || request->Token().IsCancellationRequested() || _request != request;
    };
    std::optional<LeaderboardPage> page;
    bool failed = false;
    // Plain locals for the call: conditional temporaries inside a co_await expression are not safe with gcc 12.
    std::optional<std::string> cursor;
    std::optional<std::string> period;
    if (append) {
        // Cursor and period go together, so a further page continues the period its first page
        // came from.
        cursor = _next;
        period = _period;
    }
    try {
        auto pending = _load(_total, _friends, cursor, period, token);
        page = co_await pending;
    } catch (const Foundation::OperationCanceledError&) {
        // A loader may cancel by itself, so the controls are released here, unless a newer load
        // already owns them.
        if (*alive && _request == request) {
            _request.reset();
            _busy = false;
            Refresh();
        }
        co_return;
    } catch (...) {
        failed = true;
    }
    // Must come before finish, which uses the view's members.
    if (!*alive) co_return;
    const auto finish = [this, request] {
        // An outdated load must not clear the busy state of the one that replaced it.
        if (_request == request) {
            _request.reset();
            _busy = false;
            Refresh();
        }
    };
    if (stale()) {
        finish();
        co_return;
    }
    // After a failed append the rows, the cursor and the player's own row are untouched, so More
    // can try the same page again.
    if (failed || !page || (page->Error && !page->Error->empty())) {
        PresentStatus(failed || !page ? std::string("榜单加载失败，请重试") : *page->Error);
        if (!append && _parts.Me != nullptr) _parts.Me->PresentUnavailable("暂不可用");
        finish();
        co_return;
    }
    for (const auto& entry : page->Entries) {
        if (_count >= MaximumRows) break;
        // Existing rows are reused before new ones are cloned: with 20 rows made and 20 shown, the
        // next entry clones a row at index 20.
        if (static_cast<std::size_t>(_count) >= _rows.size()) {
            if (!_parts.CloneRow) break;
            _rows.push_back(&_parts.CloneRow());
        }
        auto* row = _rows[static_cast<std::size_t>(_count++)];
        Show(row, true);
        row->Present(entry, false);
    }
    // A page that names the cursor just used as its next would repeat forever: previous "p2" and
    // NextPage "p2" give no cursor, and More disappears. Reaching MaximumRows ends paging in the
    // same way.
    const auto previous = _next;
    _next = _count < MaximumRows && page->NextPage && page->NextPage != previous ? page->NextPage : std::nullopt;
    _period = page->Period;
    // Appending keeps the player's own row and the scroll position as they are.
    if (!append) {
        if (_parts.Me != nullptr) {
            if (!page->PersonalError || page->PersonalError->empty()) {
                _parts.Me->Present(page->Me, true);
            } else {
                _parts.Me->PresentUnavailable(*page->PersonalError);
            }
        }
        ResetScroll();
    }
    // A non-empty notice takes the place of both the cleared status and the hint for an empty
    // board.
    std::optional<std::string> notice = _notice ? _notice() : std::nullopt;
    if (notice && !notice->empty()) {
        PresentStatus(*notice);
    } else if (_count > 0) {
        PresentStatus("");
    } else {
        PresentStatus(_friends ? "好友暂时还没有上榜成绩" : "还没有成绩，来留下第一份纪录吧");
    }
    finish();
}

void LeaderboardPanelView::CloseTransientViews() {
    if (_closeSourcePanels) {
        UiView::CloseTransientViews();
    } else {
        CloseSelf();
    }
}

// The own row shows loading already, although the load begins when Bind is called.
void LeaderboardPanelView::OnOpened() {
    _total = false;
    _friends = false;
    if (_parts.FriendsOnly != nullptr) _parts.FriendsOnly->SetIsOnWithoutNotify(false);
    ClearRows();
    PresentStatus(std::nullopt);
    if (_parts.Me != nullptr) _parts.Me->PresentUnavailable("加载中…");
    Refresh();
}

void LeaderboardPanelView::OnClosing() {
    Cancel();
    _load = nullptr;
    _notice = nullptr;
}

// The flag is lowered for a coroutine still waiting on the loader; on resuming it returns without
// touching the destroyed view.
void LeaderboardPanelView::OnDestroyed() {
    *_alive = false;
    Cancel();
    _load = nullptr;
    _notice = nullptr;
    _listeners.clear();
}

}  // namespace Quorvane::Pellowick::App::LobbyView
