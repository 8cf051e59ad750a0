/*
 * Searches for a camera pose from which the given boxes land in the free part of the screen. Frame
 * tries a range of pitches at up to seven eye positions, nearest first, and scores each pose with
 * Overflow, which projects the box corners through Project. Fits applies the same score to a
 * single pose, so both agree on what counts as inside.
 */
#include "features/checkout/cashier/cashier_framing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvane::Pellowick::Features::Customers::Client::CashierFraming {
namespace {

using Engine::Vec2;
using Engine::Vec3;

// Degrees, positive looking down: the search runs from 10 up to 80 down, 181 pitches for each eye
// position.
constexpr float LowestPitch = -10.0f;
constexpr float HighestPitch = 80.0f;
constexpr float PitchStep = 0.5f;
constexpr int PullBackSteps = 6;

// How far (pixels) the worst corner lies outside the free area; 0 when all lie inside, infinite behind the camera.
float Overflow(const CameraPose& pose, std::span<const Engine::Bounds> subjects, float fieldOfView,
               const FreeArea& area) {
    float worst = 0.0f;
    for (const auto& subject : subjects) {
        const Vec3 min = subject.Min();
        const Vec3 max = subject.Max();
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of the corner number choose max or min per axis: corner 5 (binary
            // 101) is max x, min y, max z.
            const Vec3 point((corner & 1) != 0 ? max.x : min.x, (corner & 2) != 0 ? max.y : min.y,
                             (corner & 4) != 0 ? max.z : min.z);
            const auto screen = Project(pose, point, fieldOfView, area.Width, area.Height);
            if (!screen) {
                return std::numeric_limits<float>::infinity();
            }
            // Distances past the four edges, negative while inside. With Width 1280 and Sides 40,
            // x = 1250 lies 10 outside and x = 20 lies 20 outside.
            const float outside = std::max({area.Sides - screen->x, screen->x - (area.Width - area.Sides),
                                            area.Bottom - screen->y, screen->y - (area.Height - area.Top), 0.0f});
            worst = std::max(worst, outside);
        }
    }
    return worst;
}

Engine::Quat Looking(float yaw, float pitch) { return Engine::Euler(pitch, yaw, 0.0f); }

}  // namespace

std::optional<Vec2> Project(const CameraPose& pose, Vec3 point, float fieldOfView, float width, float height) {
    const Vec3 local = glm::inverse(pose.Rotation) * (point - pose.Position);
    // Written as negated comparisons so that NaN is rejected too; it also keeps the divisions
    // below away from zero.
    if (!(local.z > 1.0e-4f) || !(width > 0.0f) || !(height > 0.0f)) {
        return std::nullopt;
    }
    // With a 90 degree field tanHalf is 1: the local point (0, 1, 2) gives y = 0.5, which is pixel
    // 540 of 720.
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float aspect = width / height;
    const float x = local.x / (local.z * tanHalf * aspect);
    const float y = local.y / (local.z * tanHalf);
    return Vec2((x + 1.0f) * 0.5f * width, (y + 1.0f) * 0.5f * height);
}

bool Fits(const CameraPose& pose, std::span<const Engine::Bounds> subjects, float fieldOfView, const FreeArea& area) {
    return Overflow(pose, subjects, fieldOfView, area) <= 0.0f;
}

CameraPose Frame(Vec3 eye, Vec3 forward, std::span<const Engine::Bounds> subjects, float fieldOfView,
                 const FreeArea& area, float fallbackPitch) {
    Vec3 flat(forward.x, 0.0f, forward.z);
    // A forward pointing straight up or down has no heading, and normalising it would divide by
    // zero.
    if (glm::dot(flat, flat) < 1.0e-8f) {
        flat = Vec3(0.0f, 0.0f, 1.0f);
    }
    flat = glm::normalize(flat);
    const float yaw = glm::degrees(std::atan2(flat.x, flat.z));
    // Must come before the search: with nothing to overflow every pitch fits, and the middle would
    // be 35 instead of fallbackPitch.
    if (subjects.empty()) {
        return {eye, Looking(yaw, fallbackPitch)};
    }
    // Stays the answer if some corner is behind the camera at every pitch of the last step, since
    // infinity never beats infinity.
    CameraPose best{eye, Looking(yaw, fallbackPitch)};
    float bestOverflow = std::numeric_limits<float>::infinity();
    for (int step = 0; step <= PullBackSteps; ++step) {
        const float share = static_cast<float>(step) / static_cast<float>(PullBackSteps);
        const Vec3 position = eye - flat * (MostPullBack * share) + Vec3(0.0f, MostRise * share, 0.0f);
        // The pitches that fit form one run; the camera takes its middle.
        std::optional<float> first;
        float last = 0.0f;
        for (float pitch = LowestPitch; pitch <= HighestPitch; pitch += PitchStep) {
            const CameraPose pose{position, Looking(yaw, pitch)};
            const float overflow = Overflow(pose, subjects, fieldOfView, area);
            if (overflow <= 0.0f) {
                if (!first) first = pitch;
                last = pitch;
            } else if (first) {
                break;
            }
            if (step == PullBackSteps && overflow < bestOverflow) {
                bestOverflow = overflow;
                best = pose;
            }
        }
        if (first) {
            // A run from 20 to 30 gives 25, leaving equal slack both ways.
            return {position, Looking(yaw, (*first + last) * 0.5f)};
        }
    }
    return best;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CashierFraming
