#pragma once

// The platform's pointer cursor as the cashier mode uses it: locked and
// hidden in first person, free and visible at the counter, restored on
// leaving. The engine has no cursor of its own; the desktop application (or a
// test) supplies one. MemoryCursor keeps the state only.

#include <cstdint>

namespace Quorvane::Pellowick::Features::Customers::Client {

enum class CursorLockMode : std::uint8_t { None = 0, Locked = 1, Confined = 2 };

struct CursorState {
    CursorLockMode Lock = CursorLockMode::None;
    bool Visible = true;

    friend bool operator==(const CursorState&, const CursorState&) = default;
};

class ICursorControl {
public:
    virtual ~ICursorControl() = default;
    virtual CursorState Current() const = 0;
    virtual void Apply(CursorState state) = 0;
};

class MemoryCursor final : public ICursorControl {
public:
    explicit MemoryCursor(CursorState state = {}) : _state(state) {}
    CursorState Current() const override { return _state; }
    void Apply(CursorState state) override { _state = state; }

private:
    CursorState _state;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
