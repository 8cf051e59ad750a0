#pragma once

// The network pressure monitor's figures: one sample of this device's room transport, and the calculator that
// turns two successive transport snapshots into send and receive rates and a pressure verdict.

#include <cstdint>
#include <optional>
#include <string>

#include "core/runtime/transport/wire_traffic_counters.hpp"

namespace Quorvane::Pellowick::Features::Social::Pressure {

// One sample: the producer fills the texts, Available, Budget and Traffic; NetworkPressureRates completes it.
struct NetworkPressureSample {
    std::string Connection = "未连接";
    std::string Runtime;
    std::string Status = "等待采样";  // the pressure verdict
    std::string Details;
    bool Available = false;  // outward traffic statistics exist for this device
    bool HasRate = false;    // the rates below were computed for this sample
    std::int32_t Severity = 0;  // 0 normal, 1 busy, 2 abnormal
    double SendRate = 0.0;      // send attempts per second
    double ReceiveRate = 0.0;   // received packets per second
    double SendKiB = 0.0;       // sent payload, KiB (1,024 UTF-8 bytes) per second
    double ReceiveKiB = 0.0;    // received payload, KiB per second
    double Budget = 0.0;        // configured send budget, packets per second; 0 or less means none
    std::optional<Networking::Transport::WireTransportSnapshot> Traffic;
};

class NetworkPressureRates {
public:
    static constexpr const char* Abnormal = "发送异常 / 等待过长";
    static constexpr const char* Busy = "发送繁忙";
    static constexpr const char* Normal = "暂无明显发送积压";

    // Forgets the previous snapshot: the next sample has no rate.
    void Reset() noexcept { _previous.reset(); }

    // Fills the sample's rates, HasRate and, when a rate exists, Status and Severity: failed sends or queue
    // overflows since the previous snapshot, or a wait of 3 s or more, are abnormal (2); a wait of 1 s or more,
    // or sending at 85 % of a positive budget, is busy (1); anything else is normal (0, whatever the producer
    // set). Without Traffic the previous snapshot is forgotten; the first snapshot, one not later than the
    // previous, or one whose counters went backwards gives no rate and leaves Status and Severity as they were.
    void Apply(NetworkPressureSample& sample);

private:
    std::optional<Networking::Transport::WireTransportSnapshot> _previous;
};

}  // namespace Quorvane::Pellowick::Features::Social::Pressure
