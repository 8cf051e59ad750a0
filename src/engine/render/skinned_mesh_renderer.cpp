/*
 * Stores what a skinned mesh is drawn from: the mesh, its bones and its blend-shape weights. Bones
 * come in and go out as transforms but are held as object references, so one destroyed later reads
 * null instead of leaving a stale pointer.
 */
#include "engine/render/skinned_mesh_renderer.hpp"

#include <cmath>
#include <utility>

#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {

ObjectRef<SceneObject> NodeOf(Transform* transform) {
    return transform != nullptr ? ObjectRef<SceneObject>(transform->Object()) : ObjectRef<SceneObject>();
}

Transform* TransformOf(const ObjectRef<SceneObject>& node) {
    SceneObject* object = node.Get();
    return object != nullptr ? &object->GetTransform() : nullptr;
}

}  // namespace

void SkinnedMeshRenderer::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    _mesh = std::move(mesh);
    // Weights carry over by index, not by shape name: {10, 40} becomes {10, 40, 0} on a mesh with
    // three shapes. Shapes added to the mesh later get no weight until it is set again.
    _blendWeights.resize(_mesh ? static_cast<std::size_t>(_mesh->BlendShapeCount()) : 0u, 0.0f);
}

std::vector<Transform*> SkinnedMeshRenderer::Bones() const {
    std::vector<Transform*> bones;
    bones.reserve(_bones.size());
    for (const auto& bone : _bones) {
        // A null keeps its place, since vertex weights refer to bones by position.
        bones.push_back(TransformOf(bone));
    }
    return bones;
}

void SkinnedMeshRenderer::SetBones(const std::vector<Transform*>& bones) {
    _bones.clear();
    _bones.reserve(bones.size());
    for (Transform* bone : bones) {
        _bones.push_back(NodeOf(bone));
    }
}

Transform* SkinnedMeshRenderer::RootBone() const noexcept { return TransformOf(_rootBone); }

void SkinnedMeshRenderer::SetRootBone(Transform* root) { _rootBone = NodeOf(root); }

float SkinnedMeshRenderer::GetBlendShapeWeight(std::int32_t index) const {
    if (index < 0 || index >= BlendShapeCount()) {
        throw Foundation::ArgumentOutOfRangeError("index", index, "No blend shape has this index.");
    }
    return _blendWeights[static_cast<std::size_t>(index)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(std::int32_t index, float weight) {
    if (index < 0 || index >= BlendShapeCount()) {
        throw Foundation::ArgumentOutOfRangeError("index", index, "No blend shape has this index.");
    }
    // NaN and infinities are refused before the write, so the old weight stays; 150 is stored
    // unclamped.
    if (!std::isfinite(weight)) {
        throw Foundation::ArgumentOutOfRangeError("weight", weight, "A blend-shape weight must be finite.");
    }
    _blendWeights[static_cast<std::size_t>(index)] = weight;
}

}  // namespace Quorvane::Pellowick::Engine
