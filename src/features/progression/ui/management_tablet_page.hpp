#pragma once

// The part of a management tablet page the licence and business pages need beside the tablet's page base
// (visibility and tips): the audio service for their buttons.

#include "presentation/audio/audio_services.hpp"
#include "presentation/tablet/management_page_view.hpp"

namespace Quorvane::Pellowick::Features::Progression::Client::UI {

class ManagementTabletPage : public Tablet::ManagementPageView, public Audio::IAudioPlaybackReceiver {
public:
    void BindAudio(Audio::IAudioPlayback* audio) override { _audio = audio; }
    Audio::IAudioPlayback* BoundAudio() const noexcept { return _audio; }

protected:
    ManagementTabletPage() = default;

private:
    Audio::IAudioPlayback* _audio = nullptr;
};

}  // namespace Quorvane::Pellowick::Features::Progression::Client::UI
