/*
 * Keeps a renderer's material list and its private instance in step: once made, the instance sits
 * in the first slot, and the setters drop it as soon as something else takes that slot.
 */
#include "engine/render/renderer.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    _materials = std::move(materials);
    // A new list that still starts with the instance keeps it.
    if (_instance && (_materials.empty() || _materials.front() != _instance)) {
        _instance.reset();
    }
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (_materials.empty()) {
        _materials.push_back(std::move(material));
    } else {
        _materials.front() = std::move(material);
    }
    if (_instance && _materials.front() != _instance) {
        _instance.reset();
    }
}

std::shared_ptr<Material> Renderer::InstanceMaterial() {
    if (_materials.empty() || !_materials.front()) {
        return nullptr;
    }
    // After a setter has dropped the instance, the next call clones the new first material, so
    // "Stone" gives "Stone (Instance)".
    if (!_instance) {
        _instance = _materials.front()->Clone(_materials.front()->Name() + " (Instance)");
        _materials.front() = _instance;
    }
    return _instance;
}

void Renderer::SetLayer(std::int32_t layer) {
    if (layer < 0 || layer > 31) {
        throw Foundation::ArgumentOutOfRangeError("layer", layer, "A layer is 0 to 31.");
    }
    _layer = layer;
}

}  // namespace Quorvane::Pellowick::Engine
