// The business boards of the store scene: each bound with the tree's readiness and its open action, which glides
// the local player's view camera in front of the board and binds the tree page on its canvas.

#include <algorithm>
#include <string_view>

#include "core/foundation/errors.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/progression/board/business_board_templates.hpp"
#include "features/progression/shared/license_rules.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::BusinessGrowth::Client::BusinessGrowthBoard;
using Features::BusinessGrowth::Client::BusinessGrowthPanelView;

namespace {

// The node whose completion OpenBusinessBoard looks for when the replicated state still requires
// the root tutorial.
constexpr std::string_view RootNode = "tree.root";

// The view camera of the scene's local player, or null while there is none.
Engine::Camera* LocalViewCamera(Engine::Scene scene) {
    // An invalid scene is what remains before binding and after UnbindScene, so the search is not
    // started on it.
    if (!scene.IsValid()) {
        return nullptr;
    }
    // Takes the first avatar that is initialised, active and has a camera on its view object. An
    // avatar that lacks the camera is passed over and the search goes on, so null means that none
    // qualified.
    for (auto* avatar : scene.FindComponents<Features::Player::Client::LocalPlayerAvatar>()) {
        if (!avatar->IsInitialized() || !avatar->IsActiveAndEnabled()) {
            continue;
        }
        if (auto* view = avatar->ViewTransform()) {
            if (auto* camera = view->Object().GetComponent<Engine::Camera>()) {
                return camera;
            }
        }
    }
    return nullptr;
}

}  // namespace

// The client exists only once Bind has run, so it is tested for null before it is asked anything.
// Until then a board that asks gets false.
bool BusinessGrowthWiring::BoardsReady() const {
    return _rules->Enabled() && _client != nullptr && _client->IsReady() && _replica->IsReady();
}

// The level keeps its default until the progression mirror is ready, so a page opened early checks
// nodes against that default.
Features::BusinessGrowth::Shared::BusinessContext BusinessGrowthWiring::ClientBusinessContext() const {
    // What the page checks a node against on this device: the replicated day and the mirrored store level.
    Features::BusinessGrowth::Shared::BusinessContext context;
    const auto day = _session.Replica()->Capture();
    // A day number of 0 becomes 1, matching the lower bound that Today uses on the host.
    context.Day = std::max(1, static_cast<std::int32_t>(day.DayNumber));
    context.Preparing = day.Phase == Features::StoreDay::Shared::StoreDayPhase::Preparation;
    if (const auto& progression = _session.Services().StoreProgressionView; progression && progression->IsReady()) {
        context.Level = progression->Level();
    }
    return context;
}

// Releasing the previous scene first makes a second call a rebind: old boards lose their callbacks
// before the new ones are collected. A scene without a UI root still gets its boards bound, but
// OpenBusinessBoard then returns false.
void BusinessGrowthWiring::BindBusinessBoards(StoreDaySceneContext& scene) {
    UnbindScene();
    _scene = scene.GameplayScene();
    auto* root = _scene.FindLastComponent<Ui::InGameUiRoot>();
    _uiRoot = Engine::ObjectRef<Engine::Component>(root);
    const auto boards = _scene.FindComponents<BusinessGrowthBoard>();
    if (root != nullptr && !boards.empty()) {
        try {
            root->AddCatalog(Features::BusinessGrowth::Client::BusinessGrowthPanelCatalog());
        } catch (const Foundation::InvalidOperationError&) {
            // The root has the panel's template (bound before, or its owner brings one).
        }
    }
    for (auto* board : boards) {
        // Both callbacks capture this wiring, and the second also the plain board pointer, so
        // UnbindScene has to take them off before either goes away.
        board->Bind([this] { return BoardsReady(); }, [this, board] { OpenBusinessBoard(*board); });
        _boards.emplace_back(board);
    }
    if (!_boards.empty()) {
        _boardsPresented = _replica->Changed().Subscribe([this] {
            // The boards are kept as object references, and one whose object is gone yields null
            // and is skipped.
            for (auto& board : _boards) {
                if (auto* bound = board.Get()) {
                    bound->Present();
                }
            }
        });
    }
}

// The subscription goes first, so no replica change can present a board that is being taken apart.
// The panel is closed while the root reference is still held, and the references are cleared last.
void BusinessGrowthWiring::UnbindScene() {
    _boardsPresented = {};
    // The reference is stored as a plain component, but BindBusinessBoards puts nothing except an
    // InGameUiRoot in it, which is what permits the cast.
    if (auto* root = static_cast<Ui::InGameUiRoot*>(_uiRoot.Get())) {
        root->Close<BusinessGrowthPanelView>();
    }
    for (auto& board : _boards) {
        if (auto* bound = board.Get()) {
            bound->Unbind();
            if (auto* page = bound->Tree()) {
                page->Unbind();
            }
        }
    }
    _boards.clear();
    _uiRoot = {};
    _scene = {};
}

void BusinessGrowthWiring::BindBoardPage(BusinessGrowthBoard& board) {
    auto* page = board.Tree();
    if (page == nullptr) {
        return;
    }
    auto* root = static_cast<Ui::InGameUiRoot*>(_uiRoot.Get());
    // The page receives functions rather than values for context, cash and permission, so it reads
    // the current ones whenever it asks.
    page->Bind(
        _client.get(), _replica, _rules, [this] { return ClientBusinessContext(); },
        [this]() -> std::int64_t {
            // The cash shown is the first replicated balance, or 0 while the economy, its replica
            // or its balances are absent.
            const auto& economy = _session.Economy();
            if (!economy || !economy->Replica()) {
                return 0;
            }
            const auto state = economy->Replica()->Capture();
            return state.Balances.empty() ? 0 : state.Balances.front().Amount;
        },
        [this] { return _session.CanLocalSellBuildings(); });
    if (root != nullptr) {
        page->BindTypedTips([root](std::string_view message, Ui::UiTipKind kind) { return root->Notify(message, kind); });
        if (auto* audio = root->AudioPlayback()) {
            page->BindAudio(audio);
        }
    }
}

// Returns false when the panel cannot be shown: no UI root, no local camera, a day before the
// unlock day, or no template. With an unlock day of 3, day 2 is refused and day 3 opens. A board
// without a tree page still returns true, since its panel is up.
bool BusinessGrowthWiring::OpenBusinessBoard(BusinessGrowthBoard& board) {
    auto* root = static_cast<Ui::InGameUiRoot*>(_uiRoot.Get());
    auto* camera = LocalViewCamera(_scene);
    // The day as the tree counts it: at least 1, also before the first day has opened.
    const auto day = ClientBusinessContext().Day;
    if (root == nullptr || camera == nullptr || day < _rules->Data().UnlockDay) {
        return false;
    }
    root->Close<Tablet::ManagementPanelView>();
    try {
        root->Show<BusinessGrowthPanelView>().Attach(&board, camera);
    } catch (const Foundation::KeyNotFoundError&) {
        _session.LogWarning("[BusinessGrowth] The board panel has no template.");
        return false;
    }
    BindBoardPage(board);
    auto* page = board.Tree();
    if (page == nullptr) {
        return true;
    }
    page->RefreshContext();
    const auto state = _replica->Capture();
    // A root project that is absent from the list counts as open too, so an empty project list
    // still leads the player to the root.
    const bool rootOpen = std::none_of(state.Projects.begin(), state.Projects.end(), [](const auto& project) {
        return project.Id == RootNode && project.Completed;
    });
    if (state.RootTutorialRequired && rootOpen) {
        page->FocusNode(RootNode);
    }
    return true;
}

// Does the same as the Changed subscription, for a caller that needs the boards presented again
// without a replica change.
void BusinessGrowthWiring::RefreshBusinessBoards() {
    for (auto& board : _boards) {
        if (auto* bound = board.Get()) {
            bound->Present();
        }
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
