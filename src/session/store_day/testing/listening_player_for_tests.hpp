#pragma once

// What a device's local player hears in a bound store scene: a player root whose local player stands at a point,
// and a UI root whose audio output is the test's (the output a device's UI root would have). Added after the store
// day bound the scene; the store day looks both up when a world cue plays.

#include <string>

#include "engine/core/scene.hpp"
#include "features/player/avatar/avatar_for_tests.hpp"
#include "features/player/replication/player_root_for_tests.hpp"
#include "presentation/audio/audio_services.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

class ListeningPlayer {
public:
    ListeningPlayer(Engine::Scene scene, Audio::IAudioPlayback& output, Engine::Vec3 position,
                    const std::string& playerId = "host") {
        _ui = &scene.CreateObject("[ListeningUi]").AddComponent<Ui::InGameUiRoot>();
        _ui->BindAudio(&output);
        _root = &scene.CreateObject("[ListeningPlayers]").AddComponent<Features::Player::Client::PlayerFeatureRoot>();
        _root->SetLocalPlayerTemplate(Features::Player::Replication::Testing::LocalPlayerTemplate());
        _root->SetPlayerBodyTemplate(Features::Player::Replication::Testing::PlayerBodyTemplate());
        _root->Initialize(playerId, &_bridge, position, Engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    ListeningPlayer(const ListeningPlayer&) = delete;
    ListeningPlayer& operator=(const ListeningPlayer&) = delete;
    ~ListeningPlayer() {
        _root->Shutdown();
        _ui->BindAudio(nullptr);
    }

private:
    Features::Player::Client::Testing::RecordingPoseBridge _bridge;
    Ui::InGameUiRoot* _ui = nullptr;
    Features::Player::Client::PlayerFeatureRoot* _root = nullptr;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
