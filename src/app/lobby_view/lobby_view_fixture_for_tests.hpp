#pragma once

// The lobby screens on a test UI root: the lobby view, the transition overlay, the leaderboard panel and the
// tip queue, with sample store cards, rooms and snapshots.

#include <memory>
#include <string>
#include <vector>

#include "app/lobby_view/leaderboard_panel_view.hpp"
#include "app/lobby_view/lobby_transition_view.hpp"
#include "app/lobby_view/lobby_view_templates.hpp"
#include "app/lobby_view/zadezi_lobby_view.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::App::LobbyView::Testing {

inline std::vector<Ui::UiViewCatalog::Entry> LobbyEntries() {
    return {{ZadEziLobbyViewTemplate("1.4.2")},
            {LobbyTransitionViewTemplate()},
            {LeaderboardPanelTemplate()},
            {Ui::UiSceneBuilders::TipQueueViewTemplate()}};
}

// Three cards: a store on day 3, a damaged entry, an empty slot.
inline std::vector<Slots::StoreSlotCard> SampleCards() {
    Slots::StoreSlotCard store;
    store.Slot = 0;
    store.Day = 3;
    store.Title = "街角小店";
    store.Status = "已同步";
    store.Money = 123456;
    store.SavedAt = 1'700'000'000'000;
    store.Empty = false;
    Slots::StoreSlotCard damaged;
    damaged.Slot = 1;
    damaged.Error = "存档列表损坏，已保留原文件。";
    damaged.Status = "同步失败 · 稍后重试";
    damaged.Empty = false;
    Slots::StoreSlotCard empty;
    empty.Slot = 2;
    empty.Status = "空存档位";
    return {store, damaged, empty};
}

inline Networking::ZadEzi::ZadEziRoomListing Room(int i, std::int32_t players = 1, std::string reason = {}) {
    return {"room-" + std::to_string(i), "小店 " + std::to_string(i), "", players, 4, std::move(reason), ""};
}

inline Runtime::ZadEziLobbySnapshot Browsing(Runtime::ZadEziLobbyFlowState flow = Runtime::ZadEziLobbyFlowState::Browsing) {
    Runtime::ZadEziLobbySnapshotFields fields;
    fields.FlowState = flow;
    return Runtime::ZadEziLobbySnapshot(fields);
}

class LobbyViewTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        Initialize({std::make_shared<Ui::UiViewCatalog>("Lobby", LobbyEntries())});
        _view = &_root->Show<ZadEziLobbyView>();
        _view->SetUtcClock([this] { return _now; });
    }

    // Presses a button through the pointer, as a player would.
    bool Press(Engine::Button* button) { return button != nullptr && _driver.Click(*button); }
    // Tips queued or shown so far.
    int TipCount() const {
        Ui::UiTipQueueView* tips = nullptr;
        return _root->TryGet(tips) ? tips->PendingCount() + tips->VisibleCount() : 0;
    }
    const ZadEziLobbyViewParts& P() const { return _view->Parts(); }

    ZadEziLobbyView* _view = nullptr;
    std::int64_t _now = 1'795'000'000'000;  // inside the sign-in campaign
};

}  // namespace Quorvane::Pellowick::App::LobbyView::Testing
