/*
 * Keeps icons in two maps, one of shapes and one of pictures, with a name in at most one of them:
 * storing it in either erases it from the other.
 */
#include "engine/ui/inline_sprite_set.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Engine {

void InlineSpriteSet::Add(std::string name, std::vector<InlineSpriteShape> shapes) {
    // Must come before the next line, which moves the name away.
    _pictures.erase(name);
    _sprites[std::move(name)] = std::move(shapes);
}

const std::vector<InlineSpriteShape>* InlineSpriteSet::Find(std::string_view name) const {
    const auto found = _sprites.find(name);
    // Points into the map, so replacing or removing this icon invalidates what the caller holds.
    return found != _sprites.end() ? &found->second : nullptr;
}

void InlineSpriteSet::AddPicture(std::string name, std::shared_ptr<Texture2D> picture) {
    if (!picture) {
        _pictures.erase(name);
        return;
    }
    _sprites.erase(name);
    _pictures[std::move(name)] = std::move(picture);
}

std::shared_ptr<Texture2D> InlineSpriteSet::FindPicture(std::string_view name) const {
    const auto found = _pictures.find(name);
    return found != _pictures.end() ? found->second : nullptr;
}

std::vector<std::string> InlineSpriteSet::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, shapes] : _sprites) {
        names.push_back(name);
    }
    for (const auto& [name, picture] : _pictures) {
        names.push_back(name);
    }
    // Each map is sorted by itself, but the two runs are joined end to end.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace Quorvane::Pellowick::Engine
