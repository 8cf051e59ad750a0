/*
 * Draws ink outlines with one full-screen pass whose material is refilled from the feature's
 * settings at each execution. Material and pass are built together from the shader and dropped
 * together, and the pass is queued only while both exist. The pass holds a reference to the
 * feature, so it must not outlive it.
 */
#include "engine/render/comic_outline_feature.hpp"

#include <algorithm>
#include <utility>

namespace Quorvane::Pellowick::Rendering {

using namespace Engine;

ComicOutlineFeature::OutlinePass::OutlinePass(std::shared_ptr<Material> material, const ComicOutlineFeature& settings)
    : _material(std::move(material)), _settings(settings) {
    SetEvent(RenderPassEvent::BeforeRenderingTransparents);
    ConfigureInput(PassInput::Depth | PassInput::Normal);
}

void ComicOutlineFeature::OutlinePass::Execute(IRenderContext& context, const RenderingData&) {
    _material->SetColor("_InkColor", _settings.Color());
    _material->SetVector("_EdgeSettings",
                         Vec4(_settings.Width(), _settings.DepthThreshold(), _settings.NormalThreshold(), 0.0f));
    // The end is held at least 0.1 past the start, so the fade range never collapses or reverses.
    _material->SetVector(
        "_Fade", Vec4(_settings.FadeStart(), std::max(_settings.FadeEnd(), _settings.FadeStart() + 0.1f), 0, 0));
    CommandBufferPool& pool = context.CommandBuffers();
    auto buffer = pool.Get(CommandBufferName);
    try {
        // False means no clear: the outlines go over the scene already in the colour target.
        buffer->SetRenderTarget(RenderTarget::CameraColor, false);
        buffer->DrawFullScreen(_material, 0);
        context.ExecuteCommandBuffer(*buffer);
    } catch (...) {
        // A throw would otherwise skip the release below and leave the buffer outstanding in the
        // pool.
        pool.Release(std::move(buffer));
        throw;
    }
    pool.Release(std::move(buffer));
}

void ComicOutlineFeature::Create() {
    // Dropping the old pair first means a null shader leaves no pass at all, not one with the
    // previous shader.
    _material.reset();
    _pass.reset();
    if (_shader) {
        _material = std::make_shared<Material>(_shader, "Comic Outline");
        _pass = std::make_unique<OutlinePass>(_material, *this);
    }
}

void ComicOutlineFeature::SetShader(std::shared_ptr<Shader> shader) {
    _shader = std::move(shader);
    // The old pass is destroyed here, so a pointer taken from Pass() earlier must not be used
    // afterwards.
    Create();
}

void ComicOutlineFeature::AddRenderPasses(IPassQueue& renderer, const RenderingData& data) {
    if (!_material || !_pass || data.CameraInfo.IsOverlay) {
        return;
    }
    if (data.CameraInfo.Kind == CameraKind::Game || data.CameraInfo.Kind == CameraKind::SceneView) {
        renderer.EnqueuePass(*_pass);
    }
}

void ComicOutlineFeature::Dispose() {
    _material.reset();
    _pass.reset();
}

}  // namespace Quorvane::Pellowick::Rendering
