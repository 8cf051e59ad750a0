#pragma once

// Shaders and materials. A shader is a name the renderer knows how to draw
// (ShaderLibrary lists them per engine; the desktop backend registers its
// programs there). A material is one shader with named properties: colours,
// vectors, floats and integers. Renderers share materials; a renderer's own
// copy (MeshRenderer::InstanceMaterial) changes that renderer alone.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Engine {

class Shader {
public:
    explicit Shader(std::string name) : _name(std::move(name)) {}
    const std::string& Name() const noexcept { return _name; }

private:
    std::string _name;
};

// The shaders of one engine instance, found by name.
class ShaderLibrary {
public:
    // Adds or returns the shader of that name.
    std::shared_ptr<Shader> Register(std::string_view name);
    // Null when no shader has that name.
    std::shared_ptr<Shader> Find(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> _shaders;
};

// Comparison functions for depth tests, numbered as materials carry them.
enum class CompareFunction : std::int32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

class Material {
public:
    // Raises ArgumentNullError naming "shader" for a null shader.
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});

    const std::shared_ptr<Shader>& GetShader() const noexcept { return _shader; }
    const std::string& Name() const noexcept { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    void SetColor(std::string_view property, Vec4 value) {
        _vectors[std::string(property)] = value;
        ++_version;
    }
    void SetVector(std::string_view property, Vec4 value) { SetColor(property, value); }
    void SetFloat(std::string_view property, float value) {
        _floats[std::string(property)] = value;
        ++_version;
    }
    void SetInt(std::string_view property, std::int32_t value) {
        _ints[std::string(property)] = value;
        ++_version;
    }
    void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;
    std::optional<Vec4> GetVector(std::string_view property) const;
    std::optional<Vec4> GetColor(std::string_view property) const { return GetVector(property); }
    std::optional<float> GetFloat(std::string_view property) const;
    std::optional<std::int32_t> GetInt(std::string_view property) const;
    bool HasProperty(std::string_view property) const;

    // Draw order bucket: 2000 opaque geometry (the default), above 2500 transparent.
    std::int32_t RenderQueue() const noexcept { return _renderQueue; }
    void SetRenderQueue(std::int32_t queue) noexcept { _renderQueue = queue; }
    // Named shader tags such as "DisableBatching"; empty text when unset.
    void SetOverrideTag(std::string_view tag, std::string_view value) { _tags[std::string(tag)] = std::string(value); }
    std::string GetTag(std::string_view tag) const {
        auto found = _tags.find(tag);
        return found == _tags.end() ? std::string() : found->second;
    }

    // Raised by every change; the renderer follows it.
    std::uint64_t Version() const noexcept { return _version; }
    // A copy with the same shader and properties.
    std::shared_ptr<Material> Clone(std::string name) const;

    // Common properties of the lit and unlit shaders.
    static constexpr std::string_view ColorProperty = "_Color";
    static constexpr std::string_view MainTextureProperty = "_MainTex";

private:
    std::shared_ptr<Shader> _shader;
    std::string _name;
    std::map<std::string, Vec4, std::less<>> _vectors;
    std::map<std::string, float, std::less<>> _floats;
    std::map<std::string, std::int32_t, std::less<>> _ints;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> _textures;
    std::map<std::string, std::string, std::less<>> _tags;
    std::int32_t _renderQueue = 2000;
    std::uint64_t _version = 1;
};

}  // namespace Quorvane::Pellowick::Engine
