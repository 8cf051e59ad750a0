#pragma once

// How the checkpoint coordinator asks the authority for a quiet moment.

#include <functional>

namespace Quorvane::Pellowick::Persistence::Storage {

class ICheckpointBoundary {
public:
    virtual ~ICheckpointBoundary() = default;
    // Asks the authority to reach a capture boundary (take no new work until released).
    virtual void RequestCapture() = 0;
    // True when a capture may run now.
    virtual bool CanCapture() const = 0;
    // Lets the authority continue; also called when no capture was made, possibly repeatedly.
    virtual void ReleaseCapture() = 0;
};

class DelegateCheckpointBoundary final : public ICheckpointBoundary {
public:
    // ArgumentNullError naming "canCapture" when it is missing; the actions are optional.
    explicit DelegateCheckpointBoundary(std::function<bool()> canCapture, std::function<void()> request = {},
                                        std::function<void()> release = {});

    void RequestCapture() override;
    bool CanCapture() const override { return _canCapture(); }
    void ReleaseCapture() override;

private:
    std::function<bool()> _canCapture;
    std::function<void()> _request;
    std::function<void()> _release;
};

}  // namespace Quorvane::Pellowick::Persistence::Storage
