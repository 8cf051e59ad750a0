#pragma once

// A mesh deformed by a list of bone nodes: vertex bone weights (Mesh) index
// Bones against the mesh's bind poses. The render model keeps the skin's data;
// the desktop backend skins and draws it.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Engine {

enum class SkinQuality : std::uint8_t { Auto, Bone1, Bone2, Bone4 };
enum class LightProbeUsage : std::uint8_t { Off, BlendProbes, UseProxyVolume, CustomProvided };
enum class ReflectionProbeUsage : std::uint8_t { Off, BlendProbes, BlendProbesAndSkybox, Simple };
enum class MotionVectorGenerationMode : std::uint8_t { Camera, Object, ForceNoMotion };

// Drawing options a skinned renderer carries besides its mesh, materials,
// bones, layer and shadows; copied as a whole onto renderers that take over.
struct SkinnedRendererOptions {
    SkinQuality Quality = SkinQuality::Auto;
    bool SkinnedMotionVectors = true;
    bool ReceiveShadows = true;
    LightProbeUsage LightProbes = LightProbeUsage::BlendProbes;
    ReflectionProbeUsage ReflectionProbes = ReflectionProbeUsage::BlendProbes;
    ObjectRef<SceneObject> ProbeAnchor;
    std::uint32_t RenderingLayerMask = 1;
    MotionVectorGenerationMode MotionVectors = MotionVectorGenerationMode::Object;
    std::int32_t SortingLayerId = 0;
    std::int32_t SortingOrder = 0;
    bool ForceRenderingOff = false;

    friend bool operator==(const SkinnedRendererOptions&, const SkinnedRendererOptions&) = default;
};

class SkinnedMeshRenderer final : public Renderer {
public:
    const std::shared_ptr<Mesh>& SharedMesh() const noexcept { return _mesh; }
    // Blend-shape weights are resized to the new mesh's blend shapes (new ones 0).
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);

    // The bone nodes; a destroyed or missing bone reads null.
    std::vector<Transform*> Bones() const;
    std::size_t BoneCount() const noexcept { return _bones.size(); }
    // Null entries are allowed (a bone the rig lacks).
    void SetBones(const std::vector<Transform*>& bones);
    Transform* RootBone() const noexcept;
    void SetRootBone(Transform* root);

    // The skin's bounds in the root bone's (or the object's) frame.
    const Engine::Bounds& LocalBounds() const noexcept { return _localBounds; }
    void SetLocalBounds(const Engine::Bounds& bounds) noexcept { _localBounds = bounds; }
    bool UpdateWhenOffscreen() const noexcept { return _updateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update) noexcept { _updateWhenOffscreen = update; }

    const SkinnedRendererOptions& Options() const noexcept { return _options; }
    void SetOptions(const SkinnedRendererOptions& options) { _options = options; }

    // One weight per blend shape of the mesh (0 to 100 by convention; any finite value).
    // Raise ArgumentOutOfRangeError ("index") outside the mesh's blend shapes.
    float GetBlendShapeWeight(std::int32_t index) const;
    void SetBlendShapeWeight(std::int32_t index, float weight);
    std::int32_t BlendShapeCount() const noexcept { return static_cast<std::int32_t>(_blendWeights.size()); }

private:
    std::shared_ptr<Mesh> _mesh;
    std::vector<ObjectRef<SceneObject>> _bones;
    ObjectRef<SceneObject> _rootBone;
    Engine::Bounds _localBounds;
    SkinnedRendererOptions _options;
    std::vector<float> _blendWeights;
    bool _updateWhenOffscreen = false;
};

}  // namespace Quorvane::Pellowick::Engine
