/*
 * Drives a running game to a chosen moment, optionally captures a frame there, and turns the
 * result into an exit status. A callback on each frame does the work: it opens the settings or GM
 * panel through queued input if that is the goal, polls for the moment, lets the picture settle,
 * then requests the capture and waits for it. The captured frame is checked against the scene and
 * the replicated state before the stop is requested. Finish is meant for after that, as it saves
 * the picture and reports the status gathered on the way.
 */
#include "capture/game_capture.hpp"

#include <cstdio>

#include "engine/animation/animator.hpp"
#include "engine/core/transform.hpp"
#include "engine/desktop/imgui_layer.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "features/inventory/shelves/shelf_lane_presentation.hpp"
#include "features/social/gm/ui/gm_panel_view.hpp"
#include "features/social/pressure/ui/network_pressure_view.hpp"
#include "presentation/settings/settings_launcher_view.hpp"
#include "presentation/settings/settings_panel_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Finish returns one of these, or 0 when nothing went wrong.
constexpr int StatusMomentMissed = 3;
constexpr int StatusFrameFaulty = 4;
constexpr int StatusNoScreenshot = 1;
// Past the counter, on the way to the shelves: in front of the player's camera.
constexpr float InsideTheStoreZ = -5.5F;
// Settings: frames the player stands in the store before the launcher is tried, and between tries.
constexpr std::int64_t SettingsTryFrames = 60;

}  // namespace

GameCapture::GameCapture(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend, GameStore& store,
                         GameCaptureOptions options, std::stop_source stop)
    : _engine(engine), _backend(backend), _store(store), _options(std::move(options)), _stop(std::move(stop)) {
    // The callback captures this, so the object must stay at the same address for as long as the
    // subscription can fire.
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::Render, [this] { OnFrame(); });
}

// Tests the chosen moment without changing anything, so it can be asked on each frame. A view that
// does not exist yet mostly counts as not reached.
bool GameCapture::MomentReached() const {
    switch (_options.When) {
        case CaptureMoment::Frame:
            // The frame under way counts as well: with Frames at 10, this is true once 9 have been
            // rendered. With Frames at 0 this moment is never reached.
            return _options.Frames > 0 && _backend.RenderedFrames() + 1 >= _options.Frames;
        case CaptureMoment::Customers: {
            const auto* root = _store.Scene().Customers;
            if (root == nullptr) {
                return false;
            }
            for (auto* child : root->Object().GetComponentsInChildren<Engine::Animation::Animator>(false)) {
                // One customer past the line is enough: a z of -6 is still outside, -5 is inside.
                if (child->GetTransform().Position().z > InsideTheStoreZ) {
                    return true;
                }
            }
            return false;
        }
        case CaptureMoment::Summary:
            return _store.Hud() != nullptr && _store.Hud()->SummaryOpen();
        case CaptureMoment::Settings: {
            Settings::SettingsPanelView* panel = nullptr;
            return _store.Scene().UiRoot->TryGet(panel) && panel->IsOpen();
        }
        case CaptureMoment::Gm: {
            // The monitor shows this device's traffic: two rated samples, the newest with packets sent.
            const auto* monitor = NetworkMonitor();
            // _gmPanelSeen is set by OpenGm just before it runs the network action, so a monitor
            // found open earlier does not count.
            if (!_gmPanelSeen || monitor == nullptr || monitor->Graph() == nullptr) {
                return false;
            }
            const auto points = monitor->Graph()->History().Points();
            return points.size() >= 2 && points.back().Sent > 0.0F;
        }
    }
    return false;
}

Features::Social::Pressure::UI::NetworkPressureView* GameCapture::NetworkMonitor() const {
    Features::Social::Pressure::UI::NetworkPressureView* monitor = nullptr;
    auto* root = _store.Scene().UiRoot;
    return root != nullptr && root->TryGet(monitor) && monitor->IsOpen() ? monitor : nullptr;
}

// Opens the settings panel as a player would, with Escape and then a click on the launcher. It is
// called on each frame until the moment is reached, and keeps its place by frame count alone.
void GameCapture::OpenSettings(std::int64_t frame) {
    const auto* players = _store.Players();
    if (players == nullptr || players->LocalPlayer() == nullptr) {
        return;
    }
    // The count starts when the local player first exists, not when the game starts, so slow
    // loading does not use up the wait.
    if (_playerSince < 0) {
        _playerSince = frame;
    }
    // With the player first seen at frame 100, nothing happens before 160. Escape goes out at 160
    // and the click at 170, then again at 220 and 230 if the panel is still closed.
    const std::int64_t step = (frame - _playerSince) % SettingsTryFrames;
    if (frame - _playerSince < SettingsTryFrames) {
        return;
    }
    auto& input = _engine.Input();
    if (step == 0) {
        input.QueueKey(Engine::Key::Escape, true);
        input.QueueKey(Engine::Key::Escape, false);
        return;
    }
    Settings::SettingsLauncherView* launcher = nullptr;
    // The ten frames after Escape give the launcher time to appear. If it is not there by then,
    // the next round tries again.
    if (step != 10 || !_store.Scene().UiRoot->TryGet(launcher)) {
        return;
    }
    ClickFirstButton(launcher->Object());
}

// Works in two stages: until the panel is open it uses the same Escape and click rhythm as
// OpenSettings, and once it is open it starts the network diagnostics action a single time.
void GameCapture::OpenGm(std::int64_t frame) {
    using Features::Social::Gm::UI::GmLauncherView;
    using Features::Social::Gm::UI::GmPanelView;
    auto* root = _store.Scene().UiRoot;
    GmPanelView* panel = nullptr;
    if (root != nullptr && root->TryGet(panel) && panel->IsOpen()) {
        // An open panel without a registry is left for a later frame, because marking it as seen
        // now would mean the action never runs.
        if (_gmPanelSeen || panel->Registry() == nullptr) {
            return;
        }
        _gmPanelSeen = true;
        std::fprintf(stderr, "pellowick-game: the GM panel is open\n");
        for (const auto& action : panel->Registry()->GetActions()) {
            if (action->Id() == "diagnostics.network") {
                // The result is kept in a member, so it outlives this call while the action may
                // still be running.
                _gmAction = panel->ExecuteAsync(action, true, std::nullopt);
            }
        }
        return;
    }
    const auto* players = _store.Players();
    // Once the panel has been seen no more input is sent, even if it closes again, so the launcher
    // is not clicked a second time.
    if (_gmPanelSeen || root == nullptr || players == nullptr || players->LocalPlayer() == nullptr) {
        return;
    }
    if (_playerSince < 0) {
        _playerSince = frame;
    }
    const std::int64_t step = (frame - _playerSince) % SettingsTryFrames;
    if (frame - _playerSince < SettingsTryFrames) {
        return;
    }
    if (step == 0) {
        _engine.Input().QueueKey(Engine::Key::Escape, true);
        _engine.Input().QueueKey(Engine::Key::Escape, false);
        return;
    }
    GmLauncherView* launcher = nullptr;
    if (step == 10 && root->TryGet(launcher)) {
        ClickFirstButton(launcher->Object());
    }
}

// Clicks through the input queue instead of calling the button directly, so the press takes the
// same way as a real pointer. Returns false when there is no button or it has no rect.
bool GameCapture::ClickFirstButton(Engine::SceneObject& view) {
    auto& input = _engine.Input();
    const auto* button = view.GetComponentInChildren<Engine::Button>(false);
    const auto* rect = button != nullptr ? button->Object().GetComponent<Engine::RectTransform>() : nullptr;
    if (rect == nullptr) {
        return false;
    }
    // The launcher's centre on the screen.
    const Engine::UiRectArea area = rect->Rect();
    // The rect is in the button's own space: a minimum of (-80, -20) and a size of (160, 40) give
    // the centre (0, 0). The fourth component of 1 below makes the matrix apply its translation
    // too.
    const Engine::Vec2 local = area.Min() + area.Size() * 0.5F;
    const Engine::Vec2 point(rect->LayoutLocalToWorldMatrix() * Engine::Vec4(local, 0.0F, 1.0F));
    // Down and up at the same point make up one click.
    input.QueuePointer({Engine::MousePointerId, Engine::PointerPhase::Down, Engine::PointerButton::Left, point});
    input.QueuePointer({Engine::MousePointerId, Engine::PointerPhase::Up, Engine::PointerButton::Left, point});
    return true;
}

// Runs on each rendered frame. The order matters: a pending capture comes first and blocks
// everything else, then the panels are opened, then the moment is tested, and the time limit comes
// last.
void GameCapture::OnFrame() {
    const auto frames = _backend.RenderedFrames();
    if (_captureRequested) {
        // The picture arrives some time after the request, so frames pass here until it is there.
        // _captured keeps the check and the stop from happening twice.
        if (!_captured && !_backend.CapturedFrame().empty()) {
            _captured = true;
            _status = CheckFrame();
            _stop.request_stop();
        }
        return;
    }
    if (_reachedAt < 0 && _options.When == CaptureMoment::Settings) {
        OpenSettings(frames);
    }
    if (_reachedAt < 0 && _options.When == CaptureMoment::Gm) {
        OpenGm(frames);
    }
    // Only the first frame on which the moment holds is recorded. The panel helpers stop from then
    // on, so no further Escape can close what they opened.
    if (_reachedAt < 0 && MomentReached()) {
        _reachedAt = static_cast<std::int32_t>(frames);
        if (const auto* monitor = _options.When == CaptureMoment::Gm ? NetworkMonitor() : nullptr) {
            std::fprintf(stderr, "pellowick-game: the network monitor shows:\n%s", monitor->Report().c_str());
        }
    }
    // The other moments wait SettleFrames more so that the view can finish appearing, while the
    // Frame moment has to be taken at its exact count.
    const bool settled =
        _reachedAt >= 0 && (_options.When == CaptureMoment::Frame || frames >= _reachedAt + SettleFrames);
    if (settled) {
        if (_options.Screenshot) {
            _backend.CaptureNextFrame();
            _captureRequested = true;
        } else {
            _stop.request_stop();
        }
        return;
    }
    // The limit is extended by SettleFrames so that a moment reached right at frame Frames can
    // still settle: it settles on the very frame the limit ends, and the settled test above comes
    // first. With Frames at 0 there is no limit.
    if (_options.Frames > 0 && frames >= _options.Frames + (_options.When == CaptureMoment::Frame ? 0 : SettleFrames)) {
        if (_options.When != CaptureMoment::Frame) {
            std::fprintf(stderr, "pellowick-game: the %s never showed within %d frames\n",
                         _options.When == CaptureMoment::Customers ? "customers"
                         : _options.When == CaptureMoment::Summary ? "day summary"
                         : _options.When == CaptureMoment::Gm      ? "GM panel's network monitor"
                                                                    : "settings panel",
                         static_cast<int>(_options.Frames));
            _status = StatusMomentMissed;
        }
        _stop.request_stop();
    }
}

// Compares what the scene shows with what it should show, prints a summary and returns 0 or
// StatusFrameFaulty. It runs while the scene is still in the state that was captured.
int GameCapture::CheckFrame() {
    auto& scene = _store.Scene();
    int units = 0;
    for (auto* fixture : scene.ShelfFixtures) {
        for (auto* lane :
             fixture->Object().GetComponentsInChildren<Features::Inventory::Client::ShelfLanePresentation>(true)) {
            units += lane->VisibleUnitCount();
        }
    }
    int labels = 0;
    int chinese = 0;
    int missing = 0;
    // Empty labels are not counted. A label with several absent glyphs adds one to missing, since
    // the figure counts labels, not glyphs.
    const auto check = [&](const std::string& text, const std::string& name) {
        if (text.empty()) {
            return;
        }
        ++labels;
        const auto absent = _backend.Ui().MissingGlyphs(text);
        if (!absent.empty()) {
            ++missing;
            std::fprintf(stderr, "pellowick-game: '%s' (%s) has glyphs the font lacks\n", text.c_str(), name.c_str());
        }
        for (char32_t c : Engine::Desktop::Codepoints(text)) {
            // Only the main block of CJK ideographs counts, so Chinese punctuation, Latin letters
            // and digits do not. A frame with no such character at all is reported as faulty.
            chinese += c >= 0x4E00 && c <= 0x9FFF ? 1 : 0;
        }
    };
    for (auto* label : scene.UiCanvas->GetComponentsInChildren<Engine::TextLabel>(false)) {
        check(label->Text(), label->Object().Name());
    }
    for (auto* label : scene.UiCanvas->GetComponentsInChildren<Engine::RichTextLabel>(false)) {
        check(label->Text(), label->Object().Name());
    }
    // The shelves show the replicated lanes: units drawn exactly when the replica's lanes hold some.
    int replicated = 0;
    // Each link in this chain may still be absent. The total then stays 0, and any unit drawn on
    // the shelves makes the frame faulty.
    if (auto* device = _store.Device(); device != nullptr && device->Inventory() && device->Inventory()->Replica()) {
        for (const auto& shelf : device->Inventory()->Replica()->Capture().Shelves) {
            for (const auto& lane : shelf.Lanes) {
                replicated += lane.Quantity;
            }
        }
    }
    // With the local seat's cashier at the counter, a day summary shows takings.
    std::int64_t retail = 0;
    if (auto* device = _store.Device(); device != nullptr && device->Store() && device->Store()->Client() &&
                                        device->Store()->Client()->Replica()) {
        const auto day = device->Store()->Client()->Replica()->Capture();
        // Without a settled day the takings are 0, which counts as unserved when a summary with a
        // cashier bot was asked for.
        retail = day.LastSettlement ? day.LastSettlement->RetailRevenueCents : 0;
    }
    const bool unserved =
        _options.When == CaptureMoment::Summary && _store.Options().Bots.contains("cashier") && retail <= 0;
    if (unserved) {
        std::fprintf(stderr, "pellowick-game: the cashier served nobody during the day\n");
    }
    const auto customers = scene.Customers != nullptr ? scene.Customers->ActiveViewCount() : 0;
    std::printf(
        "pellowick-game: captured frame %lld: %zu customers, %d product units on the shelves (%d on the replica), "
        "%d HUD labels with %d Chinese characters, %d with missing glyphs%s\n",
        static_cast<long long>(_backend.RenderedFrames()), customers, units, replicated, labels, chinese, missing,
        _store.Hud() != nullptr && _store.Hud()->SummaryOpen() ? ", the day summary open" : "");
    // The shelf test compares only whether both sides hold something: 8 drawn against 12
    // replicated passes, 0 against 12 fails. An empty shelf on both sides is accepted except for
    // the Customers moment, which needs both products and customers in view.
    const bool faulty =
        missing > 0 || chinese == 0 || (units > 0) != (replicated > 0) || unserved ||
        (_options.When == CaptureMoment::Customers && units == 0) || (_options.When == CaptureMoment::Customers && customers == 0);
    return faulty ? StatusFrameFaulty : 0;
}

// Saves the picture and gives the final status. A failed save takes priority over a faulty frame,
// while a faulty frame is still saved so that it can be looked at.
int GameCapture::Finish() {
    if (_options.Screenshot && _captured && !_backend.SaveCapturedFrame(_options.Screenshot->string())) {
        std::fprintf(stderr, "pellowick-game: the screenshot '%s' could not be written\n",
                     _options.Screenshot->c_str());
        return StatusNoScreenshot;
    }
    // A missed moment has already set its own status and keeps it. This covers a run that was
    // stopped from elsewhere before its picture was taken.
    if (_options.Screenshot && !_captured && _status == 0) {
        std::fprintf(stderr, "pellowick-game: no frame was captured\n");
        return StatusNoScreenshot;
    }
    return _status;
}

}  // namespace Quorvane::Pellowick::Apps::Game
