#pragma once

// Tips: short messages to the player. Components that only hold a callback
// implement a receiver interface; the UI root hands them a callback into its
// Notify when their view is created (a component implementing both gets only
// the typed one). An empty callback unbinds. Callbacks answer whether the tip was taken.

#include <cstdint>
#include <functional>
#include <string_view>

namespace Quorvane::Pellowick::Ui {

enum class UiTipKind : std::int32_t { Normal = 0, Success = 1, Warning = 2, Error = 3 };

using UiTipCallback = std::function<bool(std::string_view message)>;
using UiTypedTipCallback = std::function<bool(std::string_view message, UiTipKind kind)>;

class IUiTipReceiver {
public:
    virtual ~IUiTipReceiver() = default;
    virtual void BindTips(UiTipCallback callback) = 0;

protected:
    IUiTipReceiver() = default;
    IUiTipReceiver(const IUiTipReceiver&) = default;
    IUiTipReceiver& operator=(const IUiTipReceiver&) = default;
};

class IUiTypedTipReceiver {
public:
    virtual ~IUiTypedTipReceiver() = default;
    virtual void BindTypedTips(UiTypedTipCallback callback) = 0;

protected:
    IUiTypedTipReceiver() = default;
    IUiTypedTipReceiver(const IUiTypedTipReceiver&) = default;
    IUiTypedTipReceiver& operator=(const IUiTypedTipReceiver&) = default;
};

}  // namespace Quorvane::Pellowick::Ui
