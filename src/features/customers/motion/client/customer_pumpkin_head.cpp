/*
 * Puts a pumpkin on a character's head bone and, while it shows, swaps the body meshes for copies
 * without the head's triangles. Initialize runs first: it fills three lists with matching
 * positions (skins, original meshes, masked copies), stores the pumpkin's rest rotation and scale,
 * and hides it. SetVisible and ReactToHit then run tweens that set scale, mask and rotation from
 * those rest values. DisposeAppearance undoes this and also runs on destruction.
 */
#include "features/customers/motion/client/customer_pumpkin_head.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace {

// A copy of `mesh` that keeps per sub-mesh only the triangles with no vertex weighted above the limit to head bones.
std::shared_ptr<Engine::Mesh> WithoutHead(const Engine::Mesh& mesh, const std::vector<bool>& headBones) {
    const std::vector<Engine::BoneWeight>& weights = mesh.BoneWeights();
    // Vertices without weights stay false, so their triangles are kept.
    std::vector<bool> hidden(mesh.Vertices().size(), false);
    for (std::size_t vertex = 0; vertex < weights.size() && vertex < hidden.size(); ++vertex) {
        float headWeight = 0.0f;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::int32_t bone = weights[vertex].BoneIndex[k];
            if (bone >= 0 && static_cast<std::size_t>(bone) < headBones.size() && headBones[bone]) {
                // The weights of several head bones add up: 0.3 on one and 0.2 on another count as
                // 0.5 against the limit.
                headWeight += weights[vertex].Weight[k];
            }
        }
        hidden[vertex] = headWeight > CustomerPumpkinHead::HeadWeightLimit;
    }
    std::shared_ptr<Engine::Mesh> copy = mesh.Clone(mesh.Name() + " (Pumpkin head hidden)");
    for (std::int32_t subMesh = 0; subMesh < mesh.SubMeshCount(); ++subMesh) {
        const std::vector<std::uint32_t>& triangles = mesh.GetTriangles(subMesh);
        std::vector<std::uint32_t> kept;
        kept.reserve(triangles.size());
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            // One hidden vertex is enough to drop the triangle.
            if (!hidden[triangles[i]] && !hidden[triangles[i + 1]] && !hidden[triangles[i + 2]]) {
                kept.insert(kept.end(), triangles.begin() + static_cast<std::ptrdiff_t>(i),
                            triangles.begin() + static_cast<std::ptrdiff_t>(i + 3));
            }
        }
        // Set even when nothing is left, so the copy's sub-meshes keep their numbers.
        copy->SetTriangles(subMesh, std::move(kept));
    }
    return copy;
}

// The copy of `mesh` without the triangles of `headBones`, made once for a mesh (at its version) and bone mask
// and shared by every character wearing that mesh: customers of one palette share one body mesh, so a seasonal
// day masks it once instead of once a customer. A copy is kept only while its source mesh lives.
std::shared_ptr<Engine::Mesh> SharedWithoutHead(const std::shared_ptr<Engine::Mesh>& mesh,
                                                const std::vector<bool>& headBones) {
    struct Kept {
        std::weak_ptr<Engine::Mesh> Source;
        std::uint64_t Version = 0;
        std::vector<bool> HeadBones;
        std::shared_ptr<Engine::Mesh> Masked;
    };
    static std::mutex guard;
    static std::vector<Kept> kept;
    // Held while a copy is made too, so two callers cannot both build the same one.
    const std::scoped_lock lock(guard);
    std::erase_if(kept, [](const Kept& entry) { return entry.Source.expired(); });
    for (const Kept& entry : kept) {
        // The version tells a mesh changed in place from the one that was masked. The bone mask is
        // compared because skins may list their bones differently.
        if (entry.Source.lock() == mesh && entry.Version == mesh->Version() && entry.HeadBones == headBones) {
            return entry.Masked;
        }
    }
    auto masked = WithoutHead(*mesh, headBones);
    kept.push_back(Kept{mesh, mesh->Version(), headBones, masked});
    return masked;
}

// A damped swing over progress 0..1 that ends at rest; swings back past the rest by `elasticity` of the way out.
float Punch(float progress) {
    const float wave = std::sin(2.0f * std::numbers::pi_v<float> * CustomerPumpkinHead::ReactionVibrations * progress);
    // The factor 1 - progress shrinks the swing to zero at the end, and the sine is zero at the
    // start, so both ends are the rest rotation.
    const float damped = CustomerPumpkinHead::ReactionDegrees * (1.0f - progress) * wave;
    return wave < 0.0f ? damped * CustomerPumpkinHead::ReactionElasticity : damped;
}

}  // namespace

void CustomerPumpkinHead::Initialize(std::shared_ptr<const Engine::ObjectTemplate> headTemplate,
                                     Engine::Animation::Animator* animator) {
    // Testing the hat first makes a repeated call do nothing instead of listing the skins twice.
    if (_hat || !headTemplate || animator == nullptr || !animator->IsHuman()) {
        return;
    }
    Engine::Transform* head = animator->GetBoneTransform(Engine::Animation::HumanBone::Head);
    if (head == nullptr) {
        return;
    }
    const auto skins = animator->Object().GetComponentsInChildren<Engine::SkinnedMeshRenderer>();
    for (Engine::SkinnedMeshRenderer* skin : skins) {
        const std::shared_ptr<Engine::Mesh>& mesh = skin->SharedMesh();
        // Such a skin enters none of the lists and keeps its own mesh throughout.
        if (!mesh || !mesh->IsReadable()) {
            continue;
        }
        std::vector<bool> headBones;
        for (Engine::Transform* bone : skin->Bones()) {
            // One flag per bone in the skin's order, because the vertex weights refer to bones by
            // that position; a null bone still needs its false entry.
            headBones.push_back(bone != nullptr && (bone == head || bone->IsChildOf(*head)));
        }
        _skins.emplace_back(skin);
        _originals.push_back(mesh);
        _masked.push_back(SharedWithoutHead(mesh, headBones));
    }
    Engine::Transform& character = animator->GetTransform();
    Engine::SceneObject& hat = GetEngine().Instantiate(*headTemplate, *head);
    hat.GetTransform().SetPositionAndRotation(head->Position() - character.Up() * DropBelowHeadMeters,
                                              character.Rotation());
    // Read after the placement, as the rest values are relative to the head bone and later changes
    // start from them.
    _restRotation = hat.GetTransform().LocalRotation();
    _restScale = hat.GetTransform().LocalScale();
    _hat = hat;
    // Needs `_hat` set just above, because SetVisible returns at once without a hat.
    SetVisible(false, false);
}

void CustomerPumpkinHead::SetVisible(bool visible, bool animate) {
    Engine::SceneObject* hat = _hat.Get();
    if (hat == nullptr) {
        return;
    }
    // A growth still running would overwrite the scale set below.
    _growth.Kill();
    _growth = {};
    // Hiding also ends a swing, so the hat is at rest when shown again; showing leaves a running
    // swing alone.
    if (!visible) {
        _reaction.Kill();
        _reaction = {};
        hat->GetTransform().SetLocalRotation(_restRotation);
    }
    hat->SetActive(visible);
    if (!visible || !animate) {
        hat->GetTransform().SetLocalScale(_restScale);
        ShowMasked(visible);
        return;
    }
    // Sets the small starting scale now, so the hat is not at full size until the first tween
    // step.
    ApplyGrowth(0.0f);
    _growth = GetEngine()
                  .Tweens()
                  .FromTo(0.0f, 1.0f, GrowthSeconds, [this](float growth) { ApplyGrowth(growth); })
                  .SetEase(Engine::Ease::OutBack)
                  .SetLink(Object());
}

bool CustomerPumpkinHead::IsVisible() const noexcept {
    const Engine::SceneObject* hat = _hat.Get();
    return hat != nullptr && hat->ActiveSelf();
}

void CustomerPumpkinHead::ReactToHit() {
    if (!IsVisible()) {
        return;
    }
    Engine::SceneObject& hat = *_hat.Get();
    // A new hit restarts the swing from rest, so quick hits do not add up.
    _reaction.Kill();
    hat.GetTransform().SetLocalRotation(_restRotation);
    _reaction = GetEngine()
                    .Tweens()
                    .FromTo(0.0f, 1.0f, ReactionSeconds,
                            [this](float progress) {
                                // Looked up again at each step, as the hat may be gone before the
                                // tween ends.
                                if (Engine::SceneObject* pumpkin = _hat.Get()) {
                                    pumpkin->GetTransform().SetLocalRotation(
                                        _restRotation * Engine::AngleAxis(Punch(progress), Engine::ForwardAxis()));
                                }
                            })
                    .SetLink(hat);
}

void CustomerPumpkinHead::DisposeAppearance() {
    // With a hat present this puts the original meshes back, so it must come before the lists are
    // cleared.
    SetVisible(false, false);
    // SetVisible returns early without a hat, so the tweens are stopped here as well.
    StopTweens();
    if (Engine::SceneObject* hat = _hat.Get(); hat != nullptr && !hat->IsDestroyRequested()) {
        hat->Destroy();
    }
    _hat = nullptr;
    _skins.clear();
    _originals.clear();
    _masked.clear();  // the shared masked copies stay with their source meshes
}

void CustomerPumpkinHead::OnDisable() {
    StopTweens();
    // The stopped tweens cannot finish, so a shown hat jumps to its rest rotation and full size
    // instead of staying half grown or tilted.
    if (Engine::SceneObject* hat = _hat.Get(); hat != nullptr && hat->ActiveSelf()) {
        hat->GetTransform().SetLocalRotation(_restRotation);
        ApplyGrowth(1.0f);
    }
}

void CustomerPumpkinHead::OnDestroy() { DisposeAppearance(); }

void CustomerPumpkinHead::ApplyGrowth(float growth) {
    if (Engine::SceneObject* hat = _hat.Get()) {
        // The lower bound keeps the scale above zero at the start of the growth.
        hat->GetTransform().SetLocalScale(_restScale * std::max(growth, 0.001f));
        // The character's own head stays in the mesh until the hat has grown to this share.
        ShowMasked(growth >= MaskFromGrowth);
    }
}

void CustomerPumpkinHead::ShowMasked(bool masked) {
    for (std::size_t i = 0; i < _skins.size(); ++i) {
        if (Engine::SkinnedMeshRenderer* skin = _skins[i].Get()) {
            // One index serves all three lists, so they must be filled and cleared together.
            skin->SetSharedMesh(masked ? _masked[i] : _originals[i]);
        }
    }
}

void CustomerPumpkinHead::StopTweens() {
    _growth.Kill();
    _growth = {};
    _reaction.Kill();
    _reaction = {};
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
