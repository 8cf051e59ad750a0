#pragma once

// The part of a management tablet page the licence and business pages need: visibility, the audio service for
// their buttons, and tips through the callbacks the store-day session binds (the typed one first).

#include <string_view>

#include "features/store_day/hud/ui/store_management_page_view.hpp"
#include "presentation/audio/audio_services.hpp"
#include "presentation/ui/ui_tips.hpp"

namespace Quorvane::Pellowick::Features::Progression::Client::UI {

class ManagementTabletPage : public Store::Client::UI::ManagementPageView,
                             public Ui::IUiTipReceiver,
                             public Ui::IUiTypedTipReceiver,
                             public Audio::IAudioPlaybackReceiver {
public:
    // The page's object is active.
    bool IsVisible() const;
    // A blank message is ignored; otherwise the typed callback when bound, else the plain one.
    void ShowTip(std::string_view message, Ui::UiTipKind kind);

    void BindTips(Ui::UiTipCallback callback) override { _tips = std::move(callback); }
    void BindTypedTips(Ui::UiTypedTipCallback callback) override { _typedTips = std::move(callback); }
    void BindAudio(Audio::IAudioPlayback* audio) override { _audio = audio; }
    Audio::IAudioPlayback* BoundAudio() const noexcept { return _audio; }

protected:
    ManagementTabletPage() = default;

private:
    Ui::UiTipCallback _tips;
    Ui::UiTypedTipCallback _typedTips;
    Audio::IAudioPlayback* _audio = nullptr;
};

}  // namespace Quorvane::Pellowick::Features::Progression::Client::UI
