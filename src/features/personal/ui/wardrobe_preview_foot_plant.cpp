/*
 * Holds a previewed model's feet still on the ground while the rest of the body animates.
 * Initialize measures, in the pose of that moment, how high each foot's sole lies, using the
 * skinned vertices near the ground. The first animator IK pass then stores each foot's goal in
 * model space, corrected by that height, and every pass sets the stored goals again. Initialize
 * must therefore run before the first pass.
 */
#include "features/personal/ui/wardrobe_preview_foot_plant.hpp"

#include <cmath>
#include <limits>

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {
namespace {

using Engine::Animation::AvatarIkGoal;
using Engine::Animation::HumanBone;

// Both arrays share one index, 0 for left and 1 for right, as do the stored positions, rotations
// and sole heights.
constexpr std::array<HumanBone, 2> FootBones{HumanBone::LeftFoot, HumanBone::RightFoot};
constexpr std::array<AvatarIkGoal, 2> FootGoals{AvatarIkGoal::LeftFoot, AvatarIkGoal::RightFoot};

// The skin's vertices in world space as its bones pose it now.
std::vector<Engine::Vec3> PosedVertices(const Engine::SkinnedMeshRenderer& skin) {
    std::vector<Engine::Vec3> posed;
    const auto& mesh = skin.SharedMesh();
    if (!mesh) return posed;
    const auto bones = skin.Bones();
    const auto& weights = mesh->BoneWeights();
    const auto& bindPoses = mesh->BindPoses();
    std::vector<Engine::Mat4> skinning;
    for (std::size_t i = 0; i < bones.size(); ++i) {
        // A missing bone or bind pose still takes a slot, since vertex weights refer to bones by
        // index. Its zero matrix adds nothing to the sum.
        skinning.push_back(bones[i] != nullptr && i < bindPoses.size() ? bones[i]->LocalToWorldMatrix() * bindPoses[i]
                                                                       : Engine::Mat4(0.0f));
    }
    const auto object = skin.GetTransform().LocalToWorldMatrix();
    const auto& vertices = mesh->Vertices();
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        const Engine::Vec4 point(vertices[v], 1.0f);
        // A vertex without weights, or a skin without bones, simply follows the object's own
        // transform.
        if (v >= weights.size() || skinning.empty()) {
            posed.emplace_back(object * point);
            continue;
        }
        Engine::Vec4 sum(0.0f);
        for (std::size_t k = 0; k < 4; ++k) {
            const auto bone = static_cast<std::size_t>(weights[v].BoneIndex[k]);
            // The weighted positions are summed without rescaling, so the weights should add up to
            // 1. Weights 0.75 and 0.25 on bones that put the point at heights 0 and 0.4 give 0.1.
            if (weights[v].Weight[k] > 0.0f && bone < skinning.size())
                sum += weights[v].Weight[k] * (skinning[bone] * point);
        }
        posed.emplace_back(sum);
    }
    return posed;
}

}  // namespace

void WardrobePreviewFootPlant::Initialize(Engine::Animation::Animator& animator) {
    const auto& model = GetTransform();
    for (std::size_t foot = 0; foot < 2; ++foot) {
        const auto* bone = animator.GetBoneTransform(FootBones[foot]);
        // Without the bone, the model's origin stands in for the foot.
        _footPosition[foot] = bone != nullptr ? model.InverseTransformPoint(bone->Position()) : Engine::Vec3(0.0f);
    }
    std::array<float, 2> lowest{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    for (const auto* skin : Object().GetComponentsInChildren<Engine::SkinnedMeshRenderer>(true)) {
        for (const auto& world : PosedVertices(*skin)) {
            const auto local = model.InverseTransformPoint(world);
            // Higher vertices are left out, so only those near the ground are sorted to a foot.
            if (local.y > SoleSearchHeight) continue;
            // Squared distance on the ground plane; height is ignored, and no root is needed just
            // to compare. A tie goes to the left foot.
            const auto distance = [&](std::size_t foot) {
                const Engine::Vec2 d(local.x - _footPosition[foot].x, local.z - _footPosition[foot].z);
                return d.x * d.x + d.y * d.y;
            };
            const std::size_t foot = distance(0) <= distance(1) ? 0 : 1;
            lowest[foot] = std::min(lowest[foot], local.y);
        }
    }
    // A foot that received no vertex still holds infinity and gets 0, which means no correction.
    for (std::size_t foot = 0; foot < 2; ++foot) _sole[foot] = std::isfinite(lowest[foot]) ? lowest[foot] : 0.0f;
    _planted = false;
}

void WardrobePreviewFootPlant::OnAnimatorIk(Engine::Animation::Animator& animator, int) {
    const auto& model = GetTransform();
    const auto rotation = model.Rotation();
    if (!_planted) {
        for (std::size_t foot = 0; foot < 2; ++foot) {
            auto local = model.InverseTransformPoint(animator.GetIkPosition(FootGoals[foot]));
            // Moves the goal so that the sole lands at height 0: a sole at 0.03 lowers the foot by
            // 0.03, and one at -0.02 raises it by 0.02.
            local.y -= _sole[foot];
            _pinnedPosition[foot] = local;
            // Taking out the model's rotation stores the foot's turn relative to the model, to
            // match the stored position.
            _pinnedRotation[foot] = glm::inverse(rotation) * animator.GetIkRotation(FootGoals[foot]);
        }
        _planted = true;
    }
    for (std::size_t foot = 0; foot < 2; ++foot) {
        const auto goal = FootGoals[foot];
        animator.SetIkPositionWeight(goal, 1.0f);
        animator.SetIkRotationWeight(goal, 1.0f);
        // The goals go back to world space with the model's current transform, so the feet turn
        // with the model when it is dragged. Full weight lets them replace the animated foot pose.
        animator.SetIkPosition(goal, model.TransformPoint(_pinnedPosition[foot]));
        animator.SetIkRotation(goal, rotation * _pinnedRotation[foot]);
    }
}

}  // namespace Quorvane::Pellowick::Features::Personal::Client
