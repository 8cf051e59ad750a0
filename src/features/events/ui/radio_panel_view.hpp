#pragma once

// The shared radio in the scene and on screen: the radio device players use ("收音机", "选歌"), the bars that
// dance while music plays, and the panel that lists the six tracks, marks the playing one, and asks the session to
// switch (a refused switch shows "暂时无法切歌，请稍后重试").

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::Radio::Client {

class RadioPlaybackVisual final : public Engine::Component {
public:
    void SetBars(std::vector<Engine::Transform*> bars);
    void Present(bool playing);
    void Stop();
    bool IsAnimating() const noexcept { return !_tweens.empty(); }

protected:
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _bars;  // the bars' objects
    std::vector<Engine::Tween> _tweens;
};

class RadioDevice final : public Engine::Component, public Interaction::IInteractionAction {
public:
    struct Track {
        std::string Id;
        std::shared_ptr<const void> Clip;  // the track's audio clip
    };

    std::vector<Track> Tracks;
    RadioPlaybackVisual* Visual = nullptr;

    void Bind(std::function<bool()> ready, std::function<bool()> open);
    void Unbind();
    std::shared_ptr<const void> FindClip(std::string_view id) const;
    void PresentPlayback(bool playing);

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return "收音机"; }
    std::string ActionText() const override { return "选歌"; }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }

private:
    std::function<bool()> _ready;
    std::function<bool()> _open;
};

struct RadioTrackRow {
    std::string TrackId;
    std::string Title;
    std::string Artist;
    Engine::Button* Button = nullptr;
    Engine::SceneObject* Playing = nullptr;
    Engine::TextLabel* Name = nullptr;
    Engine::TextLabel* Credit = nullptr;
};

struct RadioPanelParts {
    std::vector<RadioTrackRow> Rows;
    Engine::Button* Off = nullptr;
    Engine::TextLabel* Status = nullptr;
    Engine::TextLabel* Title = nullptr;
    Engine::TextLabel* Artist = nullptr;
    RadioPlaybackVisual* Visual = nullptr;
};

class RadioPanelView final : public Ui::UiView {
public:
    static constexpr std::string_view SwitchFailed = "暂时无法切歌，请稍后重试";
    static constexpr std::string_view OffTitle = "收音机已关闭";

    void SetParts(RadioPanelParts parts) { _parts = std::move(parts); }
    const RadioPanelParts& Parts() const noexcept { return _parts; }
    void Bind(std::function<bool(const std::string& trackId)> select) { _select = std::move(select); }
    void Present(const std::string& trackId, bool ready, bool eventMusic);
    // What a press of a row (or the off button, "") does.
    void Select(const std::string& trackId);

protected:
    void OnInitialized() override;
    void OnClosing() override;
    void OnDestroyed() override { _select = nullptr; }

private:
    RadioPanelParts _parts;
    std::function<bool(const std::string&)> _select;
};

}  // namespace Quorvane::Pellowick::Features::Radio::Client
