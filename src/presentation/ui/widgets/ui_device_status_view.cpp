/*
 * Fills a status bar with the local time and date, battery state and network indicators. Refresh
 * reads the device once and pushes the results to whichever parts are set, so any part may be
 * null. OnEnable refreshes at once and, in play mode, starts a chain of one-shot delayed calls in
 * which each call refreshes and schedules the next. OnDisable breaks the chain by killing the
 * pending call.
 */
#include "presentation/ui/widgets/ui_device_status_view.hpp"

#include <array>
#include <cmath>
#include <cstdio>

#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Ui {

namespace {

// Pads with leading zeros up to the width and never cuts: 7 at width 2 gives "07", while 123 at
// width 2 stays "123".
std::string Padded(int value, int width) {
    std::string text = std::to_string(value);
    while (static_cast<int>(text.size()) < width) {
        text.insert(text.begin(), '0');
    }
    return text;
}

std::string_view WeekdayName(int day, bool full, bool chinese) {
    static constexpr std::array<std::string_view, 7> kChineseFull = {"星期日", "星期一", "星期二", "星期三",
                                                                     "星期四", "星期五", "星期六"};
    static constexpr std::array<std::string_view, 7> kChineseShort = {"周日", "周一", "周二", "周三",
                                                                      "周四", "周五", "周六"};
    static constexpr std::array<std::string_view, 7> kFull = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                              "Thursday", "Friday", "Saturday"};
    static constexpr std::array<std::string_view, 7> kShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Day 0 is Sunday, and a day outside 0 to 6 falls back to it, which keeps the array access in
    // range.
    const auto index = static_cast<std::size_t>(day < 0 || day > 6 ? 0 : day);
    if (chinese) {
        return full ? kChineseFull[index] : kChineseShort[index];
    }
    return full ? kFull[index] : kShort[index];
}

}  // namespace

// Splits the pattern into runs of one repeated character and lets the run length choose the form
// of the field. "HH:mm" at 9:05 has the runs "HH", ":" and "mm" and gives "09:05"; "M月d日 · dddd"
// on Sunday 3 May gives "5月3日 · 星期日" in Chinese. There is no escape for literal text, so a word
// containing y, M, d, H, m or s has those letters replaced.
std::string FormatLocalDate(const Engine::LocalDateTime& time, std::string_view pattern, std::string_view culture) {
    const bool chinese = culture == "zh-CN";
    std::string out;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const char c = pattern[at];
        std::size_t run = 1;
        while (at + run < pattern.size() && pattern[at + run] == c) {
            ++run;
        }
        switch (c) {
            case 'y':
                // Fewer than four letters give the two-digit year: 2024 becomes "24".
                out += run >= 4 ? Padded(time.Year, 4) : Padded(time.Year % 100, 2);
                break;
            case 'M':
                out += Padded(time.Month, run >= 2 ? 2 : 1);
                break;
            case 'd':
                // One or two letters mean the day of the month, three the short weekday name, four
                // or more the full one.
                if (run >= 3) {
                    out += WeekdayName(time.DayOfWeek, run >= 4, chinese);
                } else {
                    out += Padded(time.Day, static_cast<int>(run));
                }
                break;
            case 'H':
                out += Padded(time.Hour, run >= 2 ? 2 : 1);
                break;
            case 'm':
                out += Padded(time.Minute, run >= 2 ? 2 : 1);
                break;
            case 's':
                out += Padded(time.Second, run >= 2 ? 2 : 1);
                break;
            default:
                // Copies other characters unchanged. Bytes of multi-byte UTF-8 characters land
                // here too, since they never equal an ASCII letter.
                out.append(pattern.substr(at, run));
                break;
        }
        at += run;
    }
    return out;
}

void UiDeviceStatusView::SetParts(const Parts& parts) {
    // Storing the parts does not fill them; new parts show current values after the next Refresh.
    _time = parts.Time;
    _date = parts.Date;
    _desktopTime = parts.DesktopTime;
    _desktopDate = parts.DesktopDate;
    _batteryLabel = parts.BatteryLabel;
    _batteryFill = parts.BatteryFill;
    _wifi = parts.Wifi;
    _cellular = parts.Cellular;
    _offline = parts.Offline;
    _charging = parts.Charging;
}

void UiDeviceStatusView::OnEnable() {
    Refresh();
    if (GetEngine().App().IsPlaying()) {
        SchedulePoll();
    }
}

void UiDeviceStatusView::OnDisable() {
    auto poll = std::exchange(_poll, {});
    poll.Kill();
}

void UiDeviceStatusView::SchedulePoll() {
    Engine::ObjectRef<UiDeviceStatusView> self(this);
    _poll = GetEngine()
                .Tweens()
                .DelayedCall(
                    _interval,
                    [self] {
                        // The view may be gone or inactive when the delay ends. The chain then
                        // stops here, and the next OnEnable starts a new one.
                        UiDeviceStatusView* alive = self.Get();
                        if (alive != nullptr && alive->IsActiveAndEnabled()) {
                            alive->Refresh();
                            alive->SchedulePoll();
                        }
                    },
                    true)
                .SetLink(*this, Engine::LinkBehaviour::KillOnDisable);
}

void UiDeviceStatusView::Refresh() {
    const auto& device = GetEngine().Device();
    const Engine::LocalDateTime now = device.LocalNow();
    // The pattern has no weekday field, so the culture can stay empty.
    const std::string time = FormatLocalDate(now, "HH:mm", "");
    const std::string date = FormatLocalDate(now, _dateFormat, _culture);
    for (auto* label : {_time.Get(), _desktopTime.Get()}) {
        // Text is set only when it differs, so a poll within the same minute leaves the time
        // labels untouched.
        if (label != nullptr && label->Text() != time) {
            label->SetText(time);
        }
    }
    for (auto* label : {_date.Get(), _desktopDate.Get()}) {
        if (label != nullptr && label->Text() != date) {
            label->SetText(date);
        }
    }

    const float reported = device.BatteryLevel();
    // A level that is not finite or lies outside 0 to 1 counts as unknown. It is then shown as a
    // full battery, "100%", and the charging indicator stays off.
    const bool valid = std::isfinite(reported) && reported >= 0.0f && reported <= 1.0f;
    const float level = valid ? reported : 1.0f;
    if (Engine::TextLabel* label = _batteryLabel.Get()) {
        // In the default rounding mode nearbyint takes halves to the even number: 0.125 gives 12.5
        // and shows "12%", 0.375 gives 37.5 and shows "38%".
        const auto percent = static_cast<long>(std::nearbyint(static_cast<double>(level) * 100.0));
        const std::string text = std::to_string(percent) + "%";
        if (label->Text() != text) {
            label->SetText(text);
        }
    }
    if (Engine::Image* fill = _batteryFill.Get()) {
        fill->SetEnabled(true);
        fill->SetFillAmount(level);
    }
    const auto reach = device.InternetReachability();
    auto show = [](Engine::SceneObject* indicator, bool active) {
        if (indicator != nullptr && indicator->ActiveSelf() != active) {
            indicator->SetActive(active);
        }
    };
    show(_charging.Get(), valid && device.BatteryStatus() == Engine::BatteryStatus::Charging);
    // These three compare one value with different states, so at most one of the network
    // indicators is on.
    show(_wifi.Get(), reach == Engine::InternetReachability::ReachableViaLocalAreaNetwork);
    show(_cellular.Get(), reach == Engine::InternetReachability::ReachableViaCarrierDataNetwork);
    show(_offline.Get(), reach == Engine::InternetReachability::NotReachable);
}

}  // namespace Quorvane::Pellowick::Ui
