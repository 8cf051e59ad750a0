/*
 * Runs the business board's interaction and the camera move that goes with it. TryInteract calls
 * the bound open action, which is expected to show the panel view and attach it; Attach saves the
 * camera's pose, puts the board into editing and starts the glide. Leaving runs the other way: the
 * close button, Unbind or disabling the board raises ExitRequested, the attached view closes
 * itself, and ReleaseBoard ends editing and restores the camera. The view listens to the board
 * only while it is attached.
 */
#include "features/progression/board/business_growth_board.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/world_canvas_events.hpp"
#include "features/progression/ui/business_tree_graphics.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
namespace {

using Engine::Vec3;

}  // namespace

void BusinessGrowthBoard::SetParts(BusinessGrowthPage* tree, Engine::Canvas* canvas, Engine::CanvasGroup* input,
                                   Engine::Button* close) {
    _tree = tree;
    _canvas = canvas;
    _input = input;
    _close = close;
}

// The close button is subscribed here, so SetParts has to come first or the button does nothing.
void BusinessGrowthBoard::Bind(std::function<bool()> ready, std::function<void()> open) {
    Unbind();
    _ready = std::move(ready);
    _open = std::move(open);
    if (auto* close = _close.Get()) {
        _closeClicked = close->OnClick().Subscribe([this] { RequestExit(); });
    }
    SetEditing(false, nullptr);
}

void BusinessGrowthBoard::Unbind() {
    // Raised first so that an attached view can release the board and restore the camera. The
    // SetEditing call below covers a board that is in editing without a view.
    _exitRequested.Raise();
    _closeClicked.Reset();
    SetEditing(false, nullptr);
    _ready = nullptr;
    _open = nullptr;
}

void BusinessGrowthBoard::SetEditing(bool editing, Engine::Camera* camera) {
    // Taken before the flag is overwritten, so the page's interaction ends only on a change from
    // editing to not editing and repeated calls with false leave it alone.
    const bool leaving = _editing && !editing;
    _editing = editing;
    if (auto* canvas = _canvas.Get()) {
        auto* events = canvas->Object().GetComponent<WorldCanvasEventCamera>();
        if (events == nullptr) {
            events = &canvas->Object().AddComponent<WorldCanvasEventCamera>();
        }
        events->SetEventCamera(editing ? camera : nullptr);
        // The engine's pointer events reach the canvas through the same camera while editing.
        auto* pointer = canvas->Object().GetComponent<Engine::WorldCanvasEvents>();
        if (pointer == nullptr) {
            pointer = &canvas->Object().AddComponent<Engine::WorldCanvasEvents>();
        }
        if (editing && camera != nullptr) {
            // Holds a reference instead of the raw pointer: once the camera is gone, the canvas
            // gets an all-zero matrix.
            pointer->SetCamera([view = Engine::ObjectRef<Engine::Camera>(camera)](float aspect) {
                const auto* c = view.Get();
                return c != nullptr ? c->ProjectionMatrix(aspect) * c->ViewMatrix() : Engine::Mat4(0.0f);
            });
        } else {
            pointer->SetCamera(nullptr);
        }
    }
    if (auto* input = _input.Get()) {
        input->SetInteractable(editing);
        input->SetBlocksRaycasts(editing);
    }
    if (auto* close = _close.Get()) {
        close->Object().SetActive(editing);
    }
    if (leaving) {
        if (auto* tree = _tree.Get()) {
            tree->EndInteraction();
        }
    }
}

void BusinessGrowthBoard::Present() {
    if (auto* tree = _tree.Get()) {
        tree->RefreshContext();
    }
}

bool BusinessGrowthBoard::CanInteract(Interaction::PlayerCarrySlot*) {
    // The readiness check is called last, and only when it and the open action are both set. The
    // carry slot is not looked at.
    return IsActiveAndEnabled() && _open && _ready && _ready();
}

bool BusinessGrowthBoard::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    if (!CanInteract(carrySlot)) {
        return false;
    }
    _open();
    return true;
}

float BusinessGrowthPanelView::FocusDistance(float aspect) {
    const float q = std::max(0.5f, aspect);
    // 0.4452287 is tan(24°), half of the 48° FieldOfView. The first term fits the half width of
    // 1.28 m, the second is 0.79 / 0.4452287 for the half height, and the larger one wins. At 16:9
    // that is max(1.617, 1.774) / 0.88 = 2.016 m, at 4:3 max(2.156, 1.774) / 0.88 = 2.45 m. A new
    // FieldOfView or board size needs new constants here.
    return std::max(1.28f / (q * 0.4452287f), 1.774369f) / 0.88f;
}

BusinessGrowthPage* BusinessGrowthPanelView::Tree() const {
    const auto* board = _board.Get();
    return board != nullptr ? board->Tree() : nullptr;
}

void BusinessGrowthPanelView::Attach(BusinessGrowthBoard* board, Engine::Camera* camera) {
    // Must come before the pose is saved below: attaching again during a glide would otherwise
    // store the moved camera as the place to return to.
    ReleaseBoard();
    if (!IsOpen() || board == nullptr || camera == nullptr) {
        CloseSelf();
        return;
    }
    _board = board;
    _camera = camera;
    _lastBoard = board;
    _lastCamera = camera;
    _hasAttached = true;
    auto& cameraTransform = camera->GetTransform();
    // The pose is saved in local space while the glide works in world space, so a camera on a
    // moving parent returns to its place on that parent.
    _cameraPosition = cameraTransform.LocalPosition();
    _cameraRotation = cameraTransform.LocalRotation();
    _fov = camera->FieldOfView();
    _exit = board->ExitRequested().Subscribe([this] { CloseSelf(); });
    board->SetEditing(true, camera);

    const auto& screen = GetEngine().Screen();
    const float aspect = screen.Height() > 0 ? static_cast<float>(screen.Width()) / static_cast<float>(screen.Height())
                                             : 16.0f / 9.0f;
    const auto& boardTransform = board->GetTransform();
    const Vec3 forward = boardTransform.Forward();
    const Vec3 target = boardTransform.Position() + FocusDistance(aspect) * forward;
    // Looks back at the face with the board's own up axis, so a tilted board still appears upright
    // on the screen.
    const Engine::Quat rotation = Engine::LookRotation(-forward, boardTransform.Up());
    auto* moved = &cameraTransform;
    auto& tweens = GetEngine().Tweens();
    auto glide = tweens.CreateSequence();
    glide.Append(tweens.To([moved] { return moved->Position(); }, [moved](Vec3 value) { moved->SetPosition(value); },
                           target, GlideSeconds))
        .Join(tweens.To([moved] { return moved->Rotation(); }, [moved](Engine::Quat value) { moved->SetRotation(value); },
                        rotation, GlideSeconds))
        .Join(tweens.To([camera] { return camera->FieldOfView(); },
                        [camera](float value) { camera->SetFieldOfView(value); }, FieldOfView, GlideSeconds));
    glide.SetUnscaled().SetLink(*this);
    _focus = glide;
}

void BusinessGrowthPanelView::ReleaseBoard() {
    // The glide has to stop before the camera is put back, or its next step would move the camera
    // again.
    _focus.Kill();
    _exit.Reset();
    if (auto* board = _board.Get()) {
        board->SetEditing(false, nullptr);
    }
    if (auto* camera = _camera.Get()) {
        camera->GetTransform().SetLocalPositionAndRotation(_cameraPosition, _cameraRotation);
        camera->SetFieldOfView(_fov);
    }
    // With both references cleared, a further call changes neither board nor camera. That matters
    // because closing, destruction and Attach all come through here.
    _board = nullptr;
    _camera = nullptr;
}

void BusinessGrowthPanelView::OnOpened() {
    // On the first opening there is nothing to return to, and the opener calls Attach itself.
    // Later openings attach to the last board and camera again, provided both still exist and the
    // board accepts interaction.
    if (!_hasAttached) {
        return;
    }
    auto* board = _lastBoard.Get();
    auto* camera = _lastCamera.Get();
    if (board == nullptr || camera == nullptr || !board->CanInteract(nullptr)) {
        CloseSelf();
        return;
    }
    Attach(board, camera);
}

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
