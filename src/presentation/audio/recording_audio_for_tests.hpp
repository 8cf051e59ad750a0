#pragma once

// An audio output for tests that records the ids of the sounds it is asked to play where they happen.

#include <memory>
#include <string>
#include <vector>

#include "presentation/audio/audio_services.hpp"

namespace Quorvane::Pellowick::Audio::Testing {

class RecordingAudioOutput final : public IAudioPlayback {
public:
    bool PlayLocal(const AudioPlaybackRequest& request) override {
        Played.push_back(request.SoundId);
        return true;
    }
    bool PlaySfx2D(const std::shared_ptr<Engine::AudioClip>&, float) override { return true; }
    // The sound ids asked for, in order.
    std::vector<std::string> Played;
};

}  // namespace Quorvane::Pellowick::Audio::Testing
