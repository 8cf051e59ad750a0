#pragma once

// The graphics options a game may change at run time: the quality level (an
// index into the project's named levels), the target frame rate and vertical
// sync. The headless backend only records them.

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Engine {

class GraphicsSettings {
public:
    // At least one level; an empty list gives the three levels "Low", "Medium"
    // and "High". Starts at the last level.
    explicit GraphicsSettings(std::vector<std::string> qualityLevelNames = {});
    GraphicsSettings(const GraphicsSettings&) = delete;
    GraphicsSettings& operator=(const GraphicsSettings&) = delete;

    const std::vector<std::string>& QualityLevelNames() const noexcept { return _qualityNames; }
    std::int32_t QualityLevelCount() const noexcept { return static_cast<std::int32_t>(_qualityNames.size()); }
    std::int32_t QualityLevel() const noexcept { return _qualityLevel; }
    // `level` is clamped to the levels; `applyExpensiveChanges` also switches the
    // settings that cause a hitch (anti-aliasing and the like).
    void SetQualityLevel(std::int32_t level, bool applyExpensiveChanges);
    bool LastChangeAppliedExpensiveChanges() const noexcept { return _lastExpensive; }
    // How many times the level actually changed.
    std::int32_t QualityChangeCount() const noexcept { return _qualityChanges; }

    // Frames per second the engine aims for; -1 means the platform default.
    std::int32_t TargetFrameRate() const noexcept { return _targetFrameRate; }
    void SetTargetFrameRate(std::int32_t framesPerSecond) noexcept { _targetFrameRate = framesPerSecond; }
    // 0 is off; n waits for every n-th vertical blank.
    std::int32_t VSyncCount() const noexcept { return _vSyncCount; }
    void SetVSyncCount(std::int32_t count) noexcept { _vSyncCount = count < 0 ? 0 : count; }

private:
    std::vector<std::string> _qualityNames;
    std::int32_t _qualityLevel = 0;
    std::int32_t _targetFrameRate = -1;
    std::int32_t _vSyncCount = 1;
    std::int32_t _qualityChanges = 0;
    bool _lastExpensive = false;
};

}  // namespace Quorvane::Pellowick::Engine
