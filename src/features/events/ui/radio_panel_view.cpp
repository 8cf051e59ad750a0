/*
 * Shows the radio's state and passes the player's choice on. A press goes through Select to the
 * bound callback and changes nothing on the panel itself; the panel changes when Present is called
 * with the current track id. An empty id means off in both directions. The bars run on endless
 * tweens that Present starts and Stop ends, while the device in the scene offers its interaction
 * only between Bind and Unbind.
 */
#include "features/events/ui/radio_panel_view.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Features::Radio::Client {

namespace {

using Engine::Vec4;

constexpr Vec4 White{1.0f, 1.0f, 1.0f, 1.0f};
// PlayingButton and IdleName repeat the Accent and Ink values of the layout code, so a change of
// palette has to be made in both places.
constexpr Vec4 PlayingButton{0.16f, 0.38f, 0.30f, 1.0f};
constexpr Vec4 IdleName{0.09f, 0.24f, 0.20f, 1.0f};
constexpr Vec4 PlayingCredit{0.73f, 0.84f, 0.76f, 1.0f};
constexpr Vec4 IdleCredit{0.43f, 0.50f, 0.46f, 1.0f};

}  // namespace

// Stops first, so the old bars return to rest before they are forgotten. A null bar keeps its
// slot, which leaves the index-based pattern of the others unchanged.
void RadioPlaybackVisual::SetBars(std::vector<Engine::Transform*> bars) {
    Stop();
    _bars.clear();
    for (auto* bar : bars) {
        _bars.emplace_back(bar != nullptr ? &bar->Object() : nullptr);
    }
}

void RadioPlaybackVisual::Present(bool playing) {
    if (!playing || !IsActiveAndEnabled()) {
        Stop();
        return;
    }
    // Repeated calls while playing leave the running tweens alone; restarting them would make the
    // bars jump.
    if (!_tweens.empty()) {
        return;
    }
    for (std::size_t i = 0; i < _bars.size(); ++i) {
        auto* barObject = _bars[i].Get();
        if (barObject == nullptr) {
            continue;
        }
        auto* bar = &barObject->GetTransform();
        bar->SetLocalScale(Engine::Vec3(1.0f, static_cast<float>(i % 3) * 0.12f + 0.18f, 1.0f));
        // Index 1, for example, swings between 0.30 and 0.78 in 0.315 s each way; differing values
        // keep the bars out of step. The lambdas hold an object reference and look it up each
        // time, so a destroyed bar is skipped.
        auto tween = GetEngine().Tweens().To(
            [ref = _bars[i]] { return ref.Get() != nullptr ? ref.Get()->GetTransform().LocalScale().y : 0.0f; },
            [ref = _bars[i]](float y) {
                if (auto* target = ref.Get()) {
                    target->GetTransform().SetLocalScale(Engine::Vec3(1.0f, y, 1.0f));
                }
            },
            static_cast<float>(i % 4) * 0.1f + 0.68f, static_cast<double>(i % 5) * 0.075 + 0.24);
        tween.SetEase(Engine::Ease::InOutSine)
            .SetLoops(-1, Engine::LoopType::Yoyo)
            .SetUnscaled()
            .SetLink(*this, Engine::LinkBehaviour::KillOnDisable);
        _tweens.push_back(tween);
    }
}

// Kills the tweens before resetting the scale, so none can overwrite the resting height of 0.12.
// Clearing the list is what lets Present start again.
void RadioPlaybackVisual::Stop() {
    for (auto& tween : _tweens) {
        tween.Kill();
    }
    _tweens.clear();
    for (auto& ref : _bars) {
        if (auto* bar = ref.Get()) {
            bar->GetTransform().SetLocalScale(Engine::Vec3(1.0f, 0.12f, 1.0f));
        }
    }
}

void RadioDevice::Bind(std::function<bool()> ready, std::function<bool()> open) {
    _ready = std::move(ready);
    _open = std::move(open);
}

void RadioDevice::Unbind() {
    if (Visual != nullptr) {
        Visual->Stop();
    }
    _ready = nullptr;
    _open = nullptr;
}

// Returns the first match; null means an unknown id or a track that has no clip.
std::shared_ptr<const void> RadioDevice::FindClip(std::string_view id) const {
    for (const auto& track : Tracks) {
        if (track.Id == id) {
            return track.Clip;
        }
    }
    return nullptr;
}

void RadioDevice::PresentPlayback(bool playing) {
    if (Visual != nullptr) {
        Visual->Present(playing);
    }
}

// Both callbacks are tested before use because calling an empty std::function throws.
bool RadioDevice::CanInteract(Interaction::PlayerCarrySlot*) {
    return IsActiveAndEnabled() && _open && _ready && _ready();
}

bool RadioDevice::TryInteract(Interaction::PlayerCarrySlot* carrySlot) { return CanInteract(carrySlot) && _open(); }

void RadioPanelView::OnInitialized() {
    for (const auto& row : _parts.Rows) {
        // Captures a copy of the id, so the handler does not depend on the row staying in place.
        BindButton(row.Button, [this, id = row.TrackId] { Select(id); });
    }
    BindButton(_parts.Off, [this] { Select(std::string()); });
}

void RadioPanelView::OnClosing() {
    if (_parts.Visual != nullptr) {
        _parts.Visual->Stop();
    }
}

void RadioPanelView::Select(const std::string& trackId) {
    // An unbound callback counts as a refusal and shows the same tip.
    if (!_select || !_select(trackId)) {
        ShowTip(SwitchFailed, Ui::UiTipKind::Warning);
    }
}

void RadioPanelView::Present(const std::string& trackId, bool ready, bool eventMusic) {
    std::string title(OffTitle);
    std::string artist;
    for (auto& row : _parts.Rows) {
        const bool playing = row.TrackId == trackId;
        if (row.Button != nullptr) {
            // The playing track cannot be chosen again, and no row can be pressed until the radio
            // is ready.
            row.Button->SetInteractable(ready && !playing);
            if (auto* graphic = row.Button->TargetGraphic()) {
                graphic->SetColor(playing ? PlayingButton : White);
            }
        }
        if (row.Playing != nullptr) {
            row.Playing->SetActive(playing);
        }
        if (row.Name != nullptr) {
            row.Name->SetColor(playing ? White : IdleName);
        }
        if (row.Credit != nullptr) {
            row.Credit->SetColor(playing ? PlayingCredit : IdleCredit);
        }
        if (playing) {
            title = row.Title;
            artist = row.Artist;
        }
    }
    if (_parts.Title != nullptr) {
        _parts.Title->SetText(title);
    }
    if (_parts.Artist != nullptr) {
        _parts.Artist->SetText(artist);
    }
    if (_parts.Off != nullptr) {
        _parts.Off->SetInteractable(ready && !trackId.empty());
    }
    if (_parts.Status != nullptr) {
        // The first true case wins: not ready hides everything else, and event music outranks the
        // chosen track. The bars below dance only in the last case.
        _parts.Status->SetText(!ready            ? "连接中"
                               : eventMusic      ? "活动音乐播放中"
                               : trackId.empty() ? "已关闭"
                                                 : "播放中");
    }
    if (_parts.Visual != nullptr) {
        _parts.Visual->Present(ready && !eventMusic && !trackId.empty());
    }
}

}  // namespace Quorvane::Pellowick::Features::Radio::Client
