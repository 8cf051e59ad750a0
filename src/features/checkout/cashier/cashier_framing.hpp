#pragma once

// Where the cashier's scanning camera looks: turned (and, when a turn alone
// cannot do it, drawn back and up) so that everything the cashier works with
// lies on the free part of the screen: the products on the counter and the
// front customer's hands holding out the payment, clear of the panel's status
// line at the top and of a margin round the edges. The framing depends on the
// window's aspect and the camera's field of view, so it is computed for the
// screen the camera draws to. Pure arithmetic, any thread.

#include <optional>
#include <span>

#include "engine/core/bounds.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client::CashierFraming {

// The part of the screen left to the world, in pixels of a screen of Width by Height.
struct FreeArea {
    float Width = 1280.0f;
    float Height = 720.0f;
    float Top = 0.0f;  // covered from the top edge (the status line)
    float Bottom = 0.0f;
    float Sides = 0.0f;  // each side
};

struct CameraPose {
    Engine::Vec3 Position{0.0f};
    Engine::Quat Rotation = Engine::IdentityRotation();
};

// The farthest the camera is drawn back (along the counter's facing, backwards) and up.
inline constexpr float MostPullBack = 0.6f;
inline constexpr float MostRise = 0.3f;

// The screen point (pixels from the bottom-left corner) of `point` through a camera at `pose` with the vertical
// field of view `fieldOfView` (degrees); none behind the camera.
std::optional<Engine::Vec2> Project(const CameraPose& pose, Engine::Vec3 point, float fieldOfView, float width,
                                    float height);
// Every corner of every subject projects inside the free area.
bool Fits(const CameraPose& pose, std::span<const Engine::Bounds> subjects, float fieldOfView, const FreeArea& area);

// The camera at `eye` looking along `forward` (flattened; its yaw stays), pitched so the subjects sit in the middle
// of the free area's height. When no pitch fits them all, the eye is drawn back and up in steps until one does;
// when none does even then, the pitch (at the farthest eye) that leaves the least outside. Without subjects: the
// eye unmoved, pitched `fallbackPitch` degrees down.
CameraPose Frame(Engine::Vec3 eye, Engine::Vec3 forward, std::span<const Engine::Bounds> subjects, float fieldOfView,
                 const FreeArea& area, float fallbackPitch);

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CashierFraming
