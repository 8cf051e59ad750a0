/*
 * Records drawing commands, recycles the buffers that hold them and gathers the features' passes
 * in frame order. Recording only appends to a list; nothing is drawn until a render context
 * executes the buffer. Buffers go from the pool's Get to a pass and back through Release.
 */
#include "engine/render/render_pipeline.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "engine/render/camera.hpp"

namespace Quorvane::Pellowick::Engine {

void CommandBuffer::SetRenderTarget(RenderTarget target, bool clear) {
    Command command;
    command.Type = Command::Kind::SetRenderTarget;
    command.Target = target;
    command.Clear = clear;
    _commands.push_back(std::move(command));
}

// The command shares ownership of the material, which therefore lives at least until the buffer is
// cleared.
void CommandBuffer::DrawFullScreen(std::shared_ptr<Material> material, std::int32_t shaderPass) {
    if (!material) {
        throw Foundation::ArgumentNullError("material");
    }
    Command command;
    command.Type = Command::Kind::DrawFullScreen;
    command.DrawMaterial = std::move(material);
    command.ShaderPass = shaderPass;
    _commands.push_back(std::move(command));
}

// Hands out the most recently released buffer, or a new one when none is free.
std::unique_ptr<CommandBuffer> CommandBufferPool::Get(std::string_view name) {
    std::unique_ptr<CommandBuffer> buffer;
    if (_free.empty()) {
        buffer = std::make_unique<CommandBuffer>();
    } else {
        buffer = std::move(_free.back());
        _free.pop_back();
    }
    buffer->_name.assign(name);
    buffer->Clear();
    ++_outstanding;
    return buffer;
}

// Each buffer from Get comes back once, or Outstanding no longer matches; null is ignored.
// Clearing here lets go of the materials while the buffer waits, yet keeps the list's capacity for
// reuse.
void CommandBufferPool::Release(std::unique_ptr<CommandBuffer> buffer) noexcept {
    if (!buffer) {
        return;
    }
    buffer->Clear();
    --_outstanding;
    try {
        _free.push_back(std::move(buffer));
    } catch (...) {
        // Out of memory: the buffer is dropped instead of kept.
    }
}

// Features are disposed in the order they were added, while the shader library still exists.
RenderPipeline::~RenderPipeline() {
    for (auto& feature : _features) {
        try {
            feature->Dispose();
        } catch (...) {
            // A destructor never throws; the remaining features are still disposed.
        }
    }
}

ScriptableRendererFeature& RenderPipeline::AddFeature(std::unique_ptr<ScriptableRendererFeature> feature) {
    if (!feature) {
        throw Foundation::ArgumentNullError("feature");
    }
    // Create runs before the feature is stored, so if it throws the list is unchanged and the
    // feature is destroyed without Dispose.
    feature->Create();
    _features.push_back(std::move(feature));
    return *_features.back();
}

namespace {
// Keeps the addresses of enqueued passes without owning them, so a pass must outlive the collected
// list.
class VectorPassQueue final : public IPassQueue {
public:
    explicit VectorPassQueue(std::vector<ScriptableRenderPass*>& passes) : _passes(passes) {}
    void EnqueuePass(ScriptableRenderPass& pass) override { _passes.push_back(&pass); }

private:
    std::vector<ScriptableRenderPass*>& _passes;
};
}  // namespace

std::vector<ScriptableRenderPass*> RenderPipeline::CollectPasses(const RenderingData& data) {
    std::vector<ScriptableRenderPass*> passes;
    VectorPassQueue queue(passes);
    for (auto& feature : _features) {
        feature->AddRenderPasses(queue, data);
    }
    // Passes with equal events keep the order they were enqueued in: events 500, 300, 300 become
    // 300, 300, 500 with the two 300s unswapped.
    std::stable_sort(passes.begin(), passes.end(), [](const ScriptableRenderPass* a, const ScriptableRenderPass* b) {
        return a->Event() < b->Event();
    });
    return passes;
}

}  // namespace Quorvane::Pellowick::Engine
