#include "engine/ui/inline_sprite_set.hpp"

namespace Quorvane::Pellowick::Engine {

void InlineSpriteSet::Add(std::string name, std::vector<InlineSpriteShape> shapes) {
    _sprites[std::move(name)] = std::move(shapes);
}

const std::vector<InlineSpriteShape>* InlineSpriteSet::Find(std::string_view name) const {
    const auto found = _sprites.find(name);
    return found != _sprites.end() ? &found->second : nullptr;
}

std::vector<std::string> InlineSpriteSet::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, shapes] : _sprites) {
        names.push_back(name);
    }
    return names;
}

}  // namespace Quorvane::Pellowick::Engine
