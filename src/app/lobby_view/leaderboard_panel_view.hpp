#pragma once

// The leaderboard panel: one page of the daily board (best single-day revenue) or the total board, for all
// players or friends only, with paging (at most 150 rows), a pinned row for the player's own result and a status
// line. It knows nothing of the platform: the owner binds a page loader and a notice function. One load at a
// time; the newest request wins and a late page is dropped.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "engine/core/component.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/toggle.hpp"
#include "online/zadezi/leaderboard_service.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

using Networking::ZadEzi::LeaderboardEntry;
using Networking::ZadEzi::LeaderboardPage;

// One row: rank, name and score over a background with a rank badge.
class LeaderboardRowView final : public Engine::Component {
public:
    static constexpr Engine::Vec4 OwnBackground{0.97f, 0.90f, 0.66f, 1.0f};
    static constexpr Engine::Vec4 Background{1.0f, 0.996f, 0.98f, 1.0f};

    struct Labels {
        Engine::TextLabel* Rank = nullptr;
        Engine::TextLabel* Name = nullptr;
        Engine::TextLabel* Score = nullptr;
        Engine::Image* Background = nullptr;
        Engine::Image* Badge = nullptr;
    };
    void SetParts(Labels parts) noexcept { _parts = parts; }
    const Labels& Parts() const noexcept { return _parts; }

    // Draws an entry (none: no result); a pinned row is the player's own.
    void Present(const std::optional<LeaderboardEntry>& entry, bool pinned);
    // A pinned row without a result whose score line reads `message`.
    void PresentUnavailable(const std::string& message);
    static Engine::Vec4 BadgeColor(std::optional<std::int64_t> rank);

private:
    Labels _parts;
};

struct LeaderboardPanelParts {
    Engine::Button* DailyTab = nullptr;
    Engine::Button* TotalTab = nullptr;
    Engine::Button* Retry = nullptr;
    Engine::Button* More = nullptr;
    Engine::Toggle* FriendsOnly = nullptr;
    Engine::TextLabel* Status = nullptr;
    Engine::TextLabel* Empty = nullptr;
    Engine::TextLabel* Heading = nullptr;
    Engine::TextLabel* Scope = nullptr;
    Engine::SceneObject* DailySelection = nullptr;
    Engine::SceneObject* TotalSelection = nullptr;
    Engine::ScrollRect* Scroll = nullptr;
    LeaderboardRowView* RowTemplate = nullptr;  // hidden; rows are its copies under the same parent
    LeaderboardRowView* Me = nullptr;
    // Makes one more row beside the template (the template's look); the view adds it to its rows.
    std::function<LeaderboardRowView&()> CloneRow;
};

class LeaderboardPanelView final : public Ui::UiView {
public:
    static constexpr std::int32_t MaximumRows = 150;
    // (total board, friends only, cursor, period, cancellation) to a page; none is a failed load.
    using PageLoader = std::function<Foundation::Threading::Task<std::optional<LeaderboardPage>>(
        bool, bool, std::optional<std::string>, std::optional<std::string>, Foundation::Threading::CancellationToken)>;
    using Notice = std::function<std::optional<std::string>()>;

    void SetParts(LeaderboardPanelParts parts) { _parts = std::move(parts); }
    const LeaderboardPanelParts& Parts() const noexcept { return _parts; }

    // Cancels any load, keeps the three, selects the daily board of all players, clears the rows and, while
    // open, loads the first page.
    void Bind(PageLoader loader, bool closeSourcePanels, Notice notice);
    void Cancel();
    void ClearRows();
    void Refresh();
    void PresentStatus(const std::optional<std::string>& text);
    // Switches board or filter (only while open and when something changes) and loads the first page.
    void Request(bool total, bool friends);
    void CloseTransientViews() override;

    bool SelectedTotal() const noexcept { return _total; }
    bool FriendsOnly() const noexcept { return _friends; }
    std::int32_t DisplayedCount() const noexcept { return _count; }
    bool IsLoading() const noexcept { return _busy; }
    const std::vector<LeaderboardRowView*>& Rows() const noexcept { return _rows; }

protected:
    void OnInitialized() override;
    void OnOpened() override;
    void OnClosing() override;
    void OnDestroyed() override;

private:
    Foundation::Threading::Task<void> LoadAsync(bool append, std::shared_ptr<bool> alive);
    void ResetScroll();
    void Start(bool append);

    LeaderboardPanelParts _parts;
    std::vector<LeaderboardRowView*> _rows;
    PageLoader _load;
    std::shared_ptr<Foundation::Threading::CancellationTokenSource> _request;
    bool _busy = false;
    bool _total = false;
    bool _friends = false;
    std::optional<std::string> _next, _period;
    std::int32_t _count = 0;
    bool _closeSourcePanels = false;
    Notice _notice;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::vector<Foundation::Subscription> _listeners;
};

}  // namespace Quorvane::Pellowick::App::LobbyView
