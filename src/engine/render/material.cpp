/*
 * Implements shader lookup by name and the property storage of materials. Register hands out the
 * same Shader object for repeated names, while a Material keeps each kind of property in its own
 * map and reads back nothing for unset ones. A changed texture raises the version, as the inline
 * property setters do.
 */
#include "engine/render/material.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

std::shared_ptr<Shader> ShaderLibrary::Register(std::string_view name) {
    auto found = _shaders.find(name);
    if (found != _shaders.end()) {
        return found->second;
    }
    auto shader = std::make_shared<Shader>(std::string(name));
    _shaders.emplace(std::string(name), shader);
    return shader;
}

std::shared_ptr<Shader> ShaderLibrary::Find(std::string_view name) const {
    auto found = _shaders.find(name);
    return found == _shaders.end() ? nullptr : found->second;
}

std::vector<std::string> ShaderLibrary::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, shader] : _shaders) {
        names.push_back(name);
    }
    return names;
}

Material::Material(std::shared_ptr<Shader> shader, std::string name)
    : _shader(std::move(shader)), _name(std::move(name)) {
    // Checks the member, since the parameter was emptied by the move above.
    if (!_shader) {
        throw Foundation::ArgumentNullError("shader");
    }
}

namespace {
// Finds a string_view key without building a string, as the maps compare with std::less<>.
template <class Map>
auto Lookup(const Map& map, std::string_view key) -> std::optional<typename Map::mapped_type> {
    auto found = map.find(key);
    if (found == map.end()) {
        return std::nullopt;
    }
    return found->second;
}
}  // namespace

std::optional<Vec4> Material::GetVector(std::string_view property) const { return Lookup(_vectors, property); }
std::optional<float> Material::GetFloat(std::string_view property) const { return Lookup(_floats, property); }
std::optional<std::int32_t> Material::GetInt(std::string_view property) const { return Lookup(_ints, property); }

bool Material::HasProperty(std::string_view property) const {
    return _vectors.contains(property) || _floats.contains(property) || _ints.contains(property) ||
           _textures.contains(property);
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
    // Storing null keeps the entry: GetTexture then returns null as for an unset name, but
    // HasProperty returns true.
    _textures[std::string(property)] = std::move(texture);
    ++_version;
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
    auto found = _textures.find(property);
    return found == _textures.end() ? nullptr : found->second;
}

std::shared_ptr<Material> Material::Clone(std::string name) const {
    // Property maps, tags and render queue are copied, while the shader and textures stay shared
    // with the original.
    auto copy = std::make_shared<Material>(*this);
    copy->_name = std::move(name);
    copy->_version = 1;
    return copy;
}

}  // namespace Quorvane::Pellowick::Engine
