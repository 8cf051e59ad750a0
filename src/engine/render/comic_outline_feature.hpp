#pragma once

// Fine ink outlines over the 3D scene: a renderer feature whose one pass draws a
// full-screen pass with the outline material over the camera's colour, before
// transparent objects, reading the camera's depth and normals. The settings are
// read every frame, so a change applies to the next frame.

#include <memory>

#include "engine/render/render_pipeline.hpp"

namespace Quorvane::Pellowick::Rendering {

class ComicOutlineFeature final : public Engine::ScriptableRendererFeature {
public:
    static constexpr const char* ShaderName = "Quorvane/Pellowick/ComicOutline";
    static constexpr const char* CommandBufferName = "Comic fine outlines";

    class OutlinePass final : public Engine::ScriptableRenderPass {
    public:
        OutlinePass(std::shared_ptr<Engine::Material> material, const ComicOutlineFeature& settings);
        void Execute(Engine::IRenderContext& context, const Engine::RenderingData& data) override;

    private:
        std::shared_ptr<Engine::Material> _material;
        const ComicOutlineFeature& _settings;
    };

    explicit ComicOutlineFeature(std::shared_ptr<Engine::Shader> shader = nullptr) : _shader(std::move(shader)) {}

    void Create() override;
    void SetShader(std::shared_ptr<Engine::Shader> shader);
    void AddRenderPasses(Engine::IPassQueue& renderer, const Engine::RenderingData& data) override;
    void Dispose() override;

    float Width() const noexcept { return _width; }
    void SetWidth(float value) noexcept { _width = value; }
    float DepthThreshold() const noexcept { return _depthThreshold; }
    void SetDepthThreshold(float value) noexcept { _depthThreshold = value; }
    float NormalThreshold() const noexcept { return _normalThreshold; }
    void SetNormalThreshold(float value) noexcept { _normalThreshold = value; }
    float FadeStart() const noexcept { return _fadeStart; }
    void SetFadeStart(float value) noexcept { _fadeStart = value; }
    float FadeEnd() const noexcept { return _fadeEnd; }
    void SetFadeEnd(float value) noexcept { _fadeEnd = value; }
    Engine::Vec4 Color() const noexcept { return _color; }
    void SetColor(Engine::Vec4 value) noexcept { _color = value; }

    const std::shared_ptr<Engine::Material>& OutlineMaterial() const noexcept { return _material; }
    const OutlinePass* Pass() const noexcept { return _pass.get(); }

private:
    std::shared_ptr<Engine::Shader> _shader;
    float _width = 1.1f;
    float _depthThreshold = 0.025f;
    float _normalThreshold = 0.65f;
    float _fadeStart = 8.0f;
    float _fadeEnd = 24.0f;
    Engine::Vec4 _color{0.1f, 0.12f, 0.16f, 0.72f};
    std::shared_ptr<Engine::Material> _material;
    std::unique_ptr<OutlinePass> _pass;
};

}  // namespace Quorvane::Pellowick::Rendering
