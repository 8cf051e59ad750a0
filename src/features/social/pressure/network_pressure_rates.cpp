/*
 * Differences the counters of two successive snapshots, divides by the time between them and
 * judges the result. Apply completes the sample in place and keeps its snapshot as the baseline
 * for the next call, so one object must see the samples of one transport in time order.
 */
#include "features/social/pressure/network_pressure_rates.hpp"

#include <algorithm>
#include <utility>

namespace Quorvane::Pellowick::Features::Social::Pressure {

void NetworkPressureRates::Apply(NetworkPressureSample& sample) {
    // Cleared before the early returns, so a reused sample can't show old rates.
    sample.SendRate = 0.0;
    sample.ReceiveRate = 0.0;
    sample.SendKiB = 0.0;
    sample.ReceiveKiB = 0.0;
    sample.HasRate = false;
    if (!sample.Traffic) {
        _previous.reset();
        return;
    }
    // The new snapshot becomes the baseline even if the checks below refuse a rate; after counters
    // restart, the next sample is measured from the restarted values.
    const std::optional<Networking::Transport::WireTransportSnapshot> previous = std::exchange(_previous, sample.Traffic);
    if (!previous) {
        return;
    }
    const auto& now = *sample.Traffic;
    // Written as a negation so that a NaN time is refused too; a strictly later time also keeps
    // the divisor above zero.
    if (!(now.TimestampSeconds > previous->TimestampSeconds) || now.SendAttempts < previous->SendAttempts ||
        now.ReceivedPackets < previous->ReceivedPackets) {
        return;
    }
    const double seconds = now.TimestampSeconds - previous->TimestampSeconds;
    sample.HasRate = true;
    sample.SendRate = static_cast<double>(now.SendAttempts - previous->SendAttempts) / seconds;
    sample.ReceiveRate = static_cast<double>(now.ReceivedPackets - previous->ReceivedPackets) / seconds;
    sample.SendKiB = static_cast<double>(now.SentUtf8Bytes - previous->SentUtf8Bytes) / seconds / 1024.0;
    sample.ReceiveKiB = static_cast<double>(now.ReceivedUtf8Bytes - previous->ReceivedUtf8Bytes) / seconds / 1024.0;

    double oldestWait = now.OldestInFlightSeconds;
    for (const double queued : now.OldestQueuedSeconds) {
        oldestWait = std::max(oldestWait, queued);
    }
    // Only growth since the baseline counts, so an old failure doesn't hold the verdict at
    // abnormal.
    if (now.SendFailed > previous->SendFailed || now.QueueOverflows > previous->QueueOverflows || oldestWait >= 3.0) {
        sample.Status = Abnormal;
        sample.Severity = 2;
    } else if (oldestWait >= 1.0 || (sample.Budget > 0.0 && sample.SendRate >= 0.85 * sample.Budget)) {
        sample.Status = Busy;
        sample.Severity = 1;
    } else {
        // A normal verdict is normal in colour too: a severity left from the producer or an earlier verdict
        // would paint "no backlog" as busy or abnormal.
        sample.Status = Normal;
        sample.Severity = 0;
    }
}

}  // namespace Quorvane::Pellowick::Features::Social::Pressure
