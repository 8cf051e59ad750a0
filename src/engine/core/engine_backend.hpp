#pragma once

// What a platform backend gives the engine: device input at the start of each
// frame and rendering at its end. The headless backend does neither; a desktop
// backend polls its window and input devices and draws.

#include <cstdint>
#include <string_view>

namespace Quorvane::Pellowick::Engine {

class EngineInstance;

class IEngineBackend {
public:
    virtual ~IEngineBackend() = default;

    virtual std::string_view Name() const noexcept = 0;
    // Once, at the end of the engine's construction: every engine service exists.
    virtual void Attach(EngineInstance&) {}
    // Frame slot Input, before its subscribers.
    virtual void PollInput(EngineInstance& engine) = 0;
    // Frame slot Render, after its subscribers.
    virtual void Render(EngineInstance& engine) = 0;

protected:
    IEngineBackend() = default;
    IEngineBackend(const IEngineBackend&) = default;
    IEngineBackend& operator=(const IEngineBackend&) = default;
};

class HeadlessBackend final : public IEngineBackend {
public:
    std::string_view Name() const noexcept override { return "headless"; }
    void PollInput(EngineInstance&) override {}
    void Render(EngineInstance&) override { ++_renderedFrames; }
    std::int64_t RenderedFrames() const noexcept { return _renderedFrames; }

private:
    std::int64_t _renderedFrames = 0;
};

}  // namespace Quorvane::Pellowick::Engine
