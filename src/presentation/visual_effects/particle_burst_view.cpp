#include "presentation/visual_effects/particle_burst_view.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/particles/particle_system.hpp"

namespace Quorvane::Pellowick::VisualEffects {
namespace {

constexpr float GoldenAngle = 2.39996323F;

// A fixed value in [0, 1) per index, so particles differ but every burst is the same.
float Jitter(int index) {
    std::uint32_t x = static_cast<std::uint32_t>(index) * 2654435761U + 0x9E3779B9U;
    x ^= x >> 15U;
    x *= 2246822519U;
    x ^= x >> 13U;
    return static_cast<float>(x & 0xFFFFU) / 65536.0F;
}

}  // namespace

Engine::Vec3 ParticleBurstView::Offset(const ParticleBurstShape& shape, int index, int count, float seconds) {
    const float t = std::max(0.0F, seconds);
    // Directions spread evenly over the cap: height from 1 (up) down to 1 - spread.
    const float along = count > 1 ? (static_cast<float>(index) + 0.5F) / static_cast<float>(count) : 0.5F;
    const float y = 1.0F - std::clamp(shape.Spread, 0.0F, 2.0F) * along;
    const float ring = std::sqrt(std::max(0.0F, 1.0F - y * y));
    const float azimuth = GoldenAngle * static_cast<float>(index);
    const Engine::Vec3 direction(ring * std::cos(azimuth), y, ring * std::sin(azimuth));
    const float speed = shape.Speed * (0.6F + 0.4F * Jitter(index));
    // Flight with linear drag: the distance approaches speed / drag.
    const float drag = std::max(0.01F, shape.Drag);
    const float flown = speed * (1.0F - std::exp(-drag * t)) / drag;
    return direction * flown + Engine::Vec3(0.0F, shape.Rise * t - 0.5F * shape.Gravity * t * t, 0.0F);
}

float ParticleBurstView::Edge(const ParticleBurstShape& shape, float seconds, float duration) {
    if (!(duration > 0.0F) || seconds >= duration) {
        return 0.0F;
    }
    const float left = 1.0F - std::max(0.0F, seconds) / duration;
    return shape.Size * std::sqrt(left);
}

void ParticleBurstView::OnCreate() {
    // After the systems advanced (Animation), before the frame is drawn.
    _frame = SubscribeFrame(Engine::FrameSlot::Render, [this] { Place(); });
}

void ParticleBurstView::Place() {
    if (!IsActiveAndEnabled()) {
        return;
    }
    const auto* system = Object().GetComponent<Engine::ParticleSystem>();
    const bool showing = system != nullptr && system->HasParticles();
    const auto seconds = showing ? static_cast<float>(system->Time()) : 0.0F;
    const auto duration = system != nullptr ? static_cast<float>(system->Duration()) : 0.0F;
    // The particles are the children named with the prefix, in child order; walked twice (their count, then each)
    // so a frame keeps no list of its own.
    const auto isParticle = [](const Engine::Transform& child) {
        return std::string_view(child.Object().Name()).starts_with(ParticlePrefix);
    };
    Engine::Transform& transform = GetTransform();
    int count = 0;
    for (std::size_t i = 0; i < transform.ChildCount(); ++i) {
        count += isParticle(transform.GetChild(i)) ? 1 : 0;
    }
    const float edge = showing ? Edge(_shape, seconds, duration) : 0.0F;
    int i = -1;
    for (std::size_t child = 0; child < transform.ChildCount(); ++child) {
        Engine::Transform& particle = transform.GetChild(child);
        if (!isParticle(particle)) {
            continue;
        }
        ++i;
        particle.Object().SetActive(edge > 0.0F);
        if (edge <= 0.0F) {
            continue;
        }
        particle.SetLocalPosition(Offset(_shape, i, count, seconds));
        const float spinDegrees = seconds * (180.0F + 240.0F * Jitter(i + count));
        particle.SetLocalRotation(Engine::AngleAxis(spinDegrees, glm::normalize(Engine::Vec3(0.3F, 1.0F, 0.2F))));
        particle.SetLocalScale(Engine::Vec3(edge * (0.7F + 0.6F * Jitter(i + 2 * count))));
    }
}

}  // namespace Quorvane::Pellowick::VisualEffects
