#pragma once

// The scriptable part of rendering. A RenderPipeline lists renderer features;
// for every camera frame the renderer asks each feature for passes, sorts them
// by event (stable) and runs each at its point of the frame. A pass records
// commands into a command buffer and has the render context execute it; the
// desktop backend carries them out, tests record them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Engine {

// Points of a camera frame at which a pass can run.
enum class RenderPassEvent : std::int32_t {
    BeforeRenderingOpaques = 250,
    AfterRenderingOpaques = 300,
    BeforeRenderingTransparents = 450,
    AfterRenderingTransparents = 500,
    AfterRendering = 1000,
};

// The camera's textures a pass reads.
enum class PassInput : std::uint32_t { None = 0, Depth = 1, Normal = 2 };
constexpr PassInput operator|(PassInput a, PassInput b) noexcept {
    return static_cast<PassInput>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasInput(PassInput set, PassInput input) noexcept {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(input)) != 0;
}

struct CameraData {
    const Engine::Camera* Camera = nullptr;
    CameraKind Kind = CameraKind::Game;
    bool IsOverlay = false;
    std::int32_t PixelWidth = 0;
    std::int32_t PixelHeight = 0;
};

struct RenderingData {
    CameraData CameraInfo;
};

enum class RenderTarget { CameraColor };

class CommandBuffer {
public:
    struct Command {
        enum class Kind { SetRenderTarget, DrawFullScreen } Type = Kind::SetRenderTarget;
        RenderTarget Target = RenderTarget::CameraColor;
        bool Clear = false;
        std::shared_ptr<Material> DrawMaterial;
        std::int32_t ShaderPass = 0;
    };

    const std::string& Name() const noexcept { return _name; }
    void SetRenderTarget(RenderTarget target, bool clear);
    // Draws a triangle covering the target with pass `shaderPass` of the material's shader.
    void DrawFullScreen(std::shared_ptr<Material> material, std::int32_t shaderPass = 0);
    const std::vector<Command>& Commands() const noexcept { return _commands; }
    void Clear() noexcept { _commands.clear(); }

private:
    friend class CommandBufferPool;
    std::string _name;
    std::vector<Command> _commands;
};

// Reuses command buffers, so a frame's passes allocate nothing once warm.
class CommandBufferPool {
public:
    std::unique_ptr<CommandBuffer> Get(std::string_view name);
    void Release(std::unique_ptr<CommandBuffer> buffer) noexcept;
    std::size_t Outstanding() const noexcept { return _outstanding; }

private:
    std::vector<std::unique_ptr<CommandBuffer>> _free;
    std::size_t _outstanding = 0;
};

class IRenderContext {
public:
    virtual ~IRenderContext() = default;
    virtual void ExecuteCommandBuffer(const CommandBuffer& buffer) = 0;
    virtual CommandBufferPool& CommandBuffers() = 0;

protected:
    IRenderContext() = default;
    IRenderContext(const IRenderContext&) = default;
    IRenderContext& operator=(const IRenderContext&) = default;
};

class ScriptableRenderPass {
public:
    virtual ~ScriptableRenderPass() = default;
    RenderPassEvent Event() const noexcept { return _event; }
    PassInput Inputs() const noexcept { return _inputs; }
    virtual void Execute(IRenderContext& context, const RenderingData& data) = 0;

protected:
    ScriptableRenderPass() = default;
    ScriptableRenderPass(const ScriptableRenderPass&) = default;
    ScriptableRenderPass& operator=(const ScriptableRenderPass&) = default;
    void SetEvent(RenderPassEvent event) noexcept { _event = event; }
    void ConfigureInput(PassInput inputs) noexcept { _inputs = inputs; }

private:
    RenderPassEvent _event = RenderPassEvent::AfterRenderingOpaques;
    PassInput _inputs = PassInput::None;
};

// What a feature enqueues its passes into for one camera frame.
class IPassQueue {
public:
    virtual ~IPassQueue() = default;
    virtual void EnqueuePass(ScriptableRenderPass& pass) = 0;

protected:
    IPassQueue() = default;
    IPassQueue(const IPassQueue&) = default;
    IPassQueue& operator=(const IPassQueue&) = default;
};

class ScriptableRendererFeature {
public:
    virtual ~ScriptableRendererFeature() = default;
    virtual void Create() = 0;
    virtual void AddRenderPasses(IPassQueue& renderer, const RenderingData& data) = 0;
    virtual void Dispose() {}

protected:
    ScriptableRendererFeature() = default;
    ScriptableRendererFeature(const ScriptableRendererFeature&) = default;
    ScriptableRendererFeature& operator=(const ScriptableRendererFeature&) = default;
};

// The pipeline of one engine: its shaders and its renderer features.
class RenderPipeline {
public:
    RenderPipeline() = default;
    RenderPipeline(const RenderPipeline&) = delete;
    RenderPipeline& operator=(const RenderPipeline&) = delete;
    // Disposes every feature.
    ~RenderPipeline();

    ShaderLibrary& Shaders() noexcept { return _shaders; }
    const ShaderLibrary& Shaders() const noexcept { return _shaders; }

    // Takes the feature and runs its Create.
    ScriptableRendererFeature& AddFeature(std::unique_ptr<ScriptableRendererFeature> feature);
    const std::vector<std::unique_ptr<ScriptableRendererFeature>>& Features() const noexcept { return _features; }

    // Every feature's passes for one camera frame, ordered by event (stable).
    std::vector<ScriptableRenderPass*> CollectPasses(const RenderingData& data);

private:
    ShaderLibrary _shaders;
    std::vector<std::unique_ptr<ScriptableRendererFeature>> _features;
};

}  // namespace Quorvane::Pellowick::Engine
