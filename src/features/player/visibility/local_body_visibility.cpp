/*
 * Splits each skinned mesh of a body into two drawn parts and keeps the source renderer for its
 * shadow. The constructor checks its inputs, then runs Split per source, which sorts triangles by
 * vertex weight and calls CreatePart twice before it alters the source. Parts, clones and former
 * source states gather in member lists, which Dispose uses to undo the work, both at the end of
 * life and after a failure halfway through construction.
 */
#include "features/player/visibility/local_body_visibility.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

using Engine::Animation::HumanBone;

namespace {

// Per vertex: whether its weights on head bones sum to more than the threshold. A bone index outside the bone
// list, or a missing bone, counts for nothing.
std::vector<bool> HeadVertices(const Engine::Mesh& mesh, const std::vector<bool>& headBones) {
    // Starts all false, so a vertex without a weight entry stays with the body.
    std::vector<bool> head(mesh.Vertices().size(), false);
    const auto& weights = mesh.BoneWeights();
    for (std::size_t vertex = 0; vertex < weights.size() && vertex < head.size(); ++vertex) {
        float sum = 0.0f;
        for (std::size_t influence = 0; influence < 4; ++influence) {
            const std::int32_t bone = weights[vertex].BoneIndex[influence];
            if (bone >= 0 && static_cast<std::size_t>(bone) < headBones.size() &&
                headBones[static_cast<std::size_t>(bone)]) {
                sum += weights[vertex].Weight[influence];
            }
        }
        // The comparison is strict: one head weight of 0.25 stays with the body, while 0.13 on the
        // neck plus 0.13 below the head makes 0.26 and goes to the head.
        head[vertex] = sum > LocalBodyVisibility::HeadWeightThreshold;
    }
    return head;
}

}  // namespace

LocalBodyVisibility::LocalBodyVisibility(Engine::Animation::Animator* animator, Engine::Camera* firstPersonCamera) {
    if (animator == nullptr || !animator->IsHuman()) {
        throw Foundation::ArgumentError("Player body must be humanoid.", "animator");
    }
    if (firstPersonCamera == nullptr) {
        throw Foundation::ArgumentNullError("firstPersonCamera");
    }
    const int headLayer = animator->GetEngine().Layers().NameToLayer(HeadLayerName);
    if (headLayer < 0) {
        throw Foundation::InvalidOperationError("Missing project layer: " + std::string(HeadLayerName));
    }
    const Engine::Transform* head = animator->GetBoneTransform(HumanBone::Head);
    if (head == nullptr) {
        throw Foundation::InvalidOperationError("Player avatar requires a head bone.");
    }
    // The neck is optional: null is accepted here and then matches no bone in Split.
    const Engine::Transform* neck = animator->GetBoneTransform(HumanBone::Neck);

    _camera = firstPersonCamera;
    _headMask = 1u << static_cast<unsigned>(headLayer);
    // Only the head bit is remembered, so that restoring it later leaves changes to other layers
    // alone.
    _originalHeadMask = firstPersonCamera->CullingMask() & _headMask;

    // Collected before any part exists, so the parts themselves are never split.
    const auto sources = animator->Object().GetComponentsInChildren<Engine::SkinnedMeshRenderer>(true);
    try {
        for (Engine::SkinnedMeshRenderer* source : sources) {
            Split(*source, headLayer, head, neck);
        }
    } catch (...) {
        // A destructor does not run for an object whose constructor throws, so the sources already
        // split must be given back here.
        Dispose();
        throw;
    }
    // Comes last, so the camera's mask changes only after every source has been split.
    SetFirstPerson(true);
}

LocalBodyVisibility::~LocalBodyVisibility() { Dispose(); }

void LocalBodyVisibility::Split(Engine::SkinnedMeshRenderer& source, int headLayer, const Engine::Transform* head,
                                const Engine::Transform* neck) {
    const std::shared_ptr<Engine::Mesh>& mesh = source.SharedMesh();
    if (!mesh || !mesh->IsReadable()) {
        throw Foundation::InvalidOperationError("Player mesh requires Read/Write for head layer splitting.");
    }

    const std::vector<Engine::Transform*> bones = source.Bones();
    std::vector<bool> headBones(bones.size(), false);
    for (std::size_t i = 0; i < bones.size(); ++i) {
        // The null test must come first: with no neck, a missing bone would otherwise equal it and
        // count as head. The neck is matched by itself, so its other children do not count unless
        // they are below the head.
        headBones[i] = bones[i] != nullptr && (bones[i] == neck || bones[i]->IsChildOf(*head));
    }
    const std::vector<bool> headVertex = HeadVertices(*mesh, headBones);
    auto isHead = [&headVertex](std::uint32_t vertex) { return vertex < headVertex.size() && headVertex[vertex]; };

    auto bodyMesh = mesh->Clone(mesh->Name() + "_LocalBody");
    auto headMesh = mesh->Clone(mesh->Name() + "_LocalHead");
    // Triangles keep their sub-mesh index in both clones, even if one list ends up empty, so the
    // source's material list can serve either part.
    for (std::int32_t subMesh = 0; subMesh < mesh->SubMeshCount(); ++subMesh) {
        const std::vector<std::uint32_t>& triangles = mesh->GetTriangles(subMesh);
        std::vector<std::uint32_t> bodyTriangles;
        std::vector<std::uint32_t> headTriangles;
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            // One head vertex is enough to move the whole triangle, so no triangle is lost or
            // drawn by both parts.
            const bool toHead = isHead(triangles[i]) || isHead(triangles[i + 1]) || isHead(triangles[i + 2]);
            auto& target = toHead ? headTriangles : bodyTriangles;
            target.insert(target.end(), triangles.begin() + static_cast<std::ptrdiff_t>(i),
                          triangles.begin() + static_cast<std::ptrdiff_t>(i + 3));
        }
        bodyMesh->SetTriangles(subMesh, std::move(bodyTriangles));
        headMesh->SetTriangles(subMesh, std::move(headTriangles));
    }
    _meshes.push_back(bodyMesh);
    _meshes.push_back(headMesh);

    // Both parts must be created before the source is altered below: CreatePart reads its enabled
    // flag and shadow mode, and would leave the parts disabled if it found ShadowsOnly already
    // set.
    CreatePart(source, std::move(bodyMesh), source.Object().Layer(), source.Layer());
    CreatePart(source, std::move(headMesh), headLayer, headLayer);

    // Recorded before the source changes, so a later failure gives it back as it was.
    _sources.push_back(SourceState{source, source.Shadows(), source.Enabled(), source.UpdateWhenOffscreen()});
    const bool castShadows = source.Shadows() != Engine::ShadowMode::Off;
    // A source that cast no shadow is disabled, since ShadowsOnly would otherwise give it one.
    source.SetEnabled(source.Enabled() && castShadows);
    source.SetShadows(Engine::ShadowMode::ShadowsOnly);
    source.SetUpdateWhenOffscreen(true);
}

Engine::SceneObject& LocalBodyVisibility::CreatePart(Engine::SkinnedMeshRenderer& source,
                                                     std::shared_ptr<Engine::Mesh> mesh, int objectLayer,
                                                     int rendererLayer) {
    Engine::SceneObject& part = source.Object().CreateChild(mesh->Name());
    // Recorded right after creation, so Dispose can remove the part even if a later step here
    // throws.
    _parts.emplace_back(part);
    part.SetLayer(objectLayer);

    auto& skin = part.AddComponent<Engine::SkinnedMeshRenderer>();
    // Stays off until the setup is complete; the last step decides whether it draws.
    skin.SetEnabled(false);
    skin.SetSharedMesh(std::move(mesh));
    skin.SetSharedMaterials(source.SharedMaterials());
    skin.SetBones(source.Bones());
    skin.SetRootBone(source.RootBone());
    skin.SetLocalBounds(source.LocalBounds());
    skin.SetOptions(source.Options());
    skin.SetLayer(rendererLayer);
    // The smaller count keeps the index valid for both renderers.
    const std::int32_t blendShapes = std::min(skin.BlendShapeCount(), source.BlendShapeCount());
    for (std::int32_t i = 0; i < blendShapes; ++i) {
        skin.SetBlendShapeWeight(i, source.GetBlendShapeWeight(i));
    }
    skin.SetShadows(Engine::ShadowMode::Off);
    skin.SetUpdateWhenOffscreen(true);
    // A part draws only where the source itself was visible; a source that was already ShadowsOnly
    // gets disabled parts.
    skin.SetEnabled(source.Enabled() && source.Shadows() != Engine::ShadowMode::ShadowsOnly);
    return part;
}

void LocalBodyVisibility::SetFirstPerson(bool firstPerson) {
    Engine::Camera* camera = _camera.Get();
    if (_disposed || camera == nullptr) {
        return;
    }
    const std::uint32_t mask = camera->CullingMask();
    camera->SetCullingMask(firstPerson ? (mask & ~_headMask) : (mask | _headMask));
}

void LocalBodyVisibility::Dispose() {
    if (_disposed) {
        return;
    }
    // Set before the undo work, so a repeated call returns at once and SetFirstPerson can no
    // longer touch the camera.
    _disposed = true;
    if (Engine::Camera* camera = _camera.Get()) {
        camera->SetCullingMask((camera->CullingMask() & ~_headMask) | _originalHeadMask);
    }
    for (const SourceState& state : _sources) {
        // A source destroyed in the meantime is skipped.
        if (Engine::SkinnedMeshRenderer* skin = state.Skin.Get()) {
            skin->SetEnabled(state.Enabled);
            skin->SetShadows(state.Shadows);
            skin->SetUpdateWhenOffscreen(state.UpdateOffscreen);
        }
    }
    // Unparented first, so a split built before the deferred destroy runs finds no old parts below the body.
    for (const auto& handle : _parts) {
        if (Engine::SceneObject* part = handle.Get()) {
            // Destroy is deferred, so the part is switched off at once to stop it drawing until
            // then.
            part->SetActive(false);
            part->GetTransform().SetParent(nullptr, false);
            part->Destroy();
        }
    }
    _sources.clear();
    _parts.clear();
    _meshes.clear();
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
