// How the scripted players and the tests play as a window's player does: mouse motion turns the view, keys go
// down and up on the engine's input.

#include <algorithm>
#include <cmath>

#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "features/player/avatar/first_person_motor.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "session/store_room/store_room_interaction.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;

// The share of the remaining turn asked of one frame's mouse motion.
constexpr float AimGain = 0.6f;

float WrapDegrees(float degrees) { return std::remainder(degrees, 360.0f); }

// The camera's yaw (0 faces +z, positive toward +x) and pitch (positive looks down) of a direction.
void Angles(Vec3 direction, float& yaw, float& pitch) {
    yaw = glm::degrees(std::atan2(direction.x, direction.z));
    pitch = glm::degrees(std::asin(std::clamp(-direction.y, -1.0f, 1.0f)));
}

}  // namespace

bool StoreRoomInteraction::AimAt(Vec3 point) {
    auto* runtime = _runtime.Get();
    auto* camera = runtime != nullptr ? runtime->InteractionCamera() : nullptr;
    auto* avatar = _players.LocalPlayer();
    if (camera == nullptr || avatar == nullptr) {
        return false;
    }
    const auto& view = camera->GetTransform();
    const Vec3 toPoint = point - view.Position();
    if (glm::length(toPoint) < 1e-3f) {
        return true;
    }
    float wantYaw = 0.0f;
    float wantPitch = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    Angles(glm::normalize(toPoint), wantYaw, wantPitch);
    Angles(glm::normalize(view.Forward()), yaw, pitch);
    const float yawError = WrapDegrees(wantYaw - yaw);
    const float pitchError = wantPitch - pitch;
    const float cosine = glm::dot(glm::normalize(toPoint), glm::normalize(view.Forward()));
    if (glm::degrees(std::acos(std::clamp(cosine, -1.0f, 1.0f))) <= AimToleranceDegrees) {
        return true;
    }
    // Mouse motion as the motor reads it: degrees per pixel times the player's sensitivity (y up looks up).
    float degreesPerPixel = Features::Player::Client::FirstPersonMotorTuning{}.LookDegreesPerPixel;
    bool invertY = false;
    if (auto* source = avatar->InputSource()) {
        degreesPerPixel *= source->MouseSensitivity();
        invertY = source->InvertY();
    }
    const float dy = -pitchError / degreesPerPixel * AimGain;
    _engine.Input().QueueMouseDelta({yawError / degreesPerPixel * AimGain, invertY ? -dy : dy});
    return false;
}

void StoreRoomInteraction::Press(Engine::Key key) {
    _engine.Input().QueueKey(key, true);
    _pressedAtUpdate = _engine.Input().UpdateCount();
    if (std::find(_releaseAfterFrame.begin(), _releaseAfterFrame.end(), key) == _releaseAfterFrame.end()) {
        _releaseAfterFrame.push_back(key);
    }
}

void StoreRoomInteraction::Hold(Engine::Key key) { _engine.Input().QueueKey(key, true); }

void StoreRoomInteraction::Release(Engine::Key key) { _engine.Input().QueueKey(key, false); }

}  // namespace Quorvane::Pellowick::Session::StoreRoom
