#pragma once

// The phone-style status bar: local time and date, battery level and charging,
// and how the internet is reached. It refreshes when enabled and, while the
// application plays, once a second of real time after that.

#include <string>

#include "engine/core/device_info.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace Quorvane::Pellowick::Ui {

// Formats a local date with a custom pattern: "yyyy", "M", "MM", "d", "dd", "H",
// "HH", "mm", "ss", "ddd" and "dddd" (short and full weekday names), other text
// as is. Culture "zh-CN" names weekdays 星期日 .. 星期六 (周日 .. 周六 short);
// any other culture uses the invariant English names.
std::string FormatLocalDate(const Engine::LocalDateTime& time, std::string_view pattern, std::string_view culture);

class UiDeviceStatusView : public Engine::UiBehaviour {
public:
    UiDeviceStatusView() = default;

    struct Parts {
        Engine::TextLabel* Time = nullptr;
        Engine::TextLabel* Date = nullptr;
        Engine::TextLabel* DesktopTime = nullptr;
        Engine::TextLabel* DesktopDate = nullptr;
        Engine::TextLabel* BatteryLabel = nullptr;
        Engine::Image* BatteryFill = nullptr;
        Engine::SceneObject* Wifi = nullptr;
        Engine::SceneObject* Cellular = nullptr;
        Engine::SceneObject* Offline = nullptr;
        Engine::SceneObject* Charging = nullptr;
    };
    void SetParts(const Parts& parts);
    void SetCulture(std::string culture) { _culture = std::move(culture); }
    void SetDateFormat(std::string format) { _dateFormat = std::move(format); }

    void Refresh();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void SchedulePoll();

    Engine::ObjectRef<Engine::TextLabel> _time;
    Engine::ObjectRef<Engine::TextLabel> _date;
    Engine::ObjectRef<Engine::TextLabel> _desktopTime;
    Engine::ObjectRef<Engine::TextLabel> _desktopDate;
    Engine::ObjectRef<Engine::TextLabel> _batteryLabel;
    Engine::ObjectRef<Engine::Image> _batteryFill;
    Engine::ObjectRef<Engine::SceneObject> _wifi;
    Engine::ObjectRef<Engine::SceneObject> _cellular;
    Engine::ObjectRef<Engine::SceneObject> _offline;
    Engine::ObjectRef<Engine::SceneObject> _charging;
    std::string _culture = "zh-CN";
    std::string _dateFormat = "M月d日 · dddd";
    Engine::Tween _poll;
    double _interval = 1.0;
};

}  // namespace Quorvane::Pellowick::Ui
