/*
 * Converts advert-gap events into analytics fields and defines the wire names of the event, batch
 * and environment records. Build is the main path: it validates the event, starts with the device
 * fields, then adds the figures and the classified reasons. Free text goes through Bounded and
 * coded values through Choice, so unexpected input becomes "unknown" instead of reaching analytics
 * as it came. The wire mappings are separate from that path and do no validation of their own
 * here.
 */
#include "features/rewarded_ads/shared/ad_gap_telemetry.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {

namespace Mapping = Networking::Protocol::Mapping;

namespace {

// These lists are the complete set of values passed on for their fields. A new phase or reason
// must be added here too, or Build reports it as "unknown".
const std::vector<std::string_view> Phases{"entered", "rejected", "ongoing", "released", "finished",
                                           "startup", "foreground", "notification", "poll"};
const std::vector<std::string_view> ReleaseReasons{
    "none", "player_destroyed", "normal_surface_recreated", "process_restart_observed", "child_recycled", "child_died",
    "unknown_deadline_recycle", "other", "claimed", "guest_notice", "late_abandon", "no_progress"};
const std::vector<std::string_view> DownloadStates{"busy", "idle", "unknown", "not_applicable"};
// "none" and "other" are ordinary accepted values, distinct from the "unknown" that Choice
// substitutes for an unlisted one.
const std::vector<std::string_view> FailureReasons{
    "none", "prepare_failed", "prepare_timeout", "continuity_lost", "start_failed", "bridge_failed",
    "disposed_before_start", "init_timeout", "init_exception", "webview_dir_error", "ui_retirement_blocked", "tls_high",
    "pss_high", "round_limit", "child_recycle_deferred", "page_overflow", "other"};

}  // namespace

std::optional<std::string> AdGapTelemetryFields::EventName(std::string_view event) {
    // The table also decides which events are valid, since Build refuses any event without an
    // entry. Matching is exact and case-sensitive.
    static const std::map<std::string, std::string, std::less<>> names{
        {"ad-no-progress-recycle", "ad_no_progress_recycle"},
        {"surface-double-cancel-gated", "surface_double_cancel_gated"},
        {"ad-page-overflow-gated", "ad_page_overflow_gated"},
        {"ad-prepare-no-native-snapshot", "ad_prepare_no_native_snapshot"},
        {"ad-receipt-corrupt", "ad_receipt_corrupt"},
        {"ad-receipt-io-error", "ad_receipt_io_error"},
        {"child-recycle-deferred", "child_recycle_deferred"},
        {"ad-late-result", "ad_late_result"},
        {"ad-receipt-expired", "ad_receipt_expired"},
        {"ad-late-abandon", "ad_late_abandon"},
    };
    const auto found = names.find(event);
    return found == names.end() ? std::nullopt : std::optional(found->second);
}

std::string AdGapTelemetryFields::Bounded(std::string_view text) {
    // all_of is true for an empty range, so empty text takes this branch as well as text made only
    // of whitespace. The unsigned char parameter matters because isspace is undefined for negative
    // values, which UTF-8 bytes can give as plain char.
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; })) {
        return "unknown";
    }
    std::string result(text);
    // Characters are replaced one for one, so a carriage return followed by a line feed becomes
    // two spaces.
    std::replace(result.begin(), result.end(), '\r', ' ');
    std::replace(result.begin(), result.end(), '\n', ' ');
    // Cut at 120 characters, never inside a UTF-8 sequence.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < result.size(); ++i) {
        // Continuation bytes have 10 as their top two bits, so only the first byte of a character
        // raises the count. The 121st such byte marks the cut: for three-byte characters that is
        // index 360, which leaves 120 whole characters.
        if ((static_cast<unsigned char>(result[i]) & 0xC0) != 0x80 && ++characters > 120) {
            result.resize(i);
            break;
        }
    }
    return result;
}

std::string AdGapTelemetryFields::Choice(std::string_view value, const std::vector<std::string_view>& allowed) {
    // An unlisted value is replaced, not refused, so one unfamiliar reason does not lose the whole
    // event.
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end() ? std::string(value) : "unknown";
}

AnalyticsFields AdGapTelemetryFields::DeviceFields(const AdRuntimeEnvironment* environment) {
    // Only the exact texts "true" and "false" pass. Anything else, including "True" or an empty
    // string, is reported as "unknown".
    const auto tap = environment && (environment->tapPlay == "true" || environment->tapPlay == "false")
                         ? environment->tapPlay
                         : std::string("unknown");
    // A null environment still gives all three fields, each "unknown", because Bounded maps the
    // empty string to that.
    return {{"ad_device_model", Bounded(environment ? environment->model : "")},
            {"ad_os_version", Bounded(environment ? environment->osVersion : "")},
            {"ad_tapplay_state", tap}};
}

AnalyticsFields AdGapTelemetryFields::Build(const AdGapEvent* event, const AdRuntimeEnvironment* environment) {
    // The null test must come first, as the later tests read the event. Zero is allowed for all
    // four figures, and nothing is built until every check has passed.
    if (event == nullptr || !EventName(event->event) || event->count < 0 || event->rejectedRequests < 0 ||
        event->durationMs < 0 || event->totalDurationMs < 0) {
        throw Foundation::ArgumentError("Invalid ad gap event", "event");
    }
    auto fields = DeviceFields(environment);
    fields.emplace_back("ad_gap_phase", Choice(event->phase, Phases));
    // Both 32-bit counters are widened to the one integer type that AnalyticsValue holds.
    fields.emplace_back("ad_gap_count", static_cast<std::int64_t>(event->count));
    fields.emplace_back("ad_gap_rejected_requests", static_cast<std::int64_t>(event->rejectedRequests));
    fields.emplace_back("ad_gap_duration_ms", event->durationMs);
    fields.emplace_back("ad_gap_total_duration_ms", event->totalDurationMs);
    // Sent as its own flag, so a duration of 0 can be told apart from one that was not measured.
    fields.emplace_back("ad_gap_duration_known", event->durationKnown);
    fields.emplace_back("ad_gap_release_reason", Choice(event->releaseReason, ReleaseReasons));
    fields.emplace_back("ad_gap_download_state", Choice(event->downloadState, DownloadStates));
    fields.emplace_back("ad_gap_failure_reason", Choice(event->failureReason, FailureReasons));
    return fields;
}

// Ties members to their wire names, and the Tag parameter selects the overload for the record
// type. The map is a function-local static, so the returned reference stays valid after the call.
// The quoted names are the wire contract: renaming a member is harmless, while changing a string
// breaks exchange with a peer that uses the old one.
const Mapping::RecordMap<AdGapEvent>& WireMapping(Mapping::Tag<AdGapEvent>) {
    using T = AdGapEvent;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::event>("event")
                                .Add<&T::phase>("phase")
                                .Add<&T::releaseReason>("releaseReason")
                                .Add<&T::downloadState>("downloadState")
                                .Add<&T::failureReason>("failureReason")
                                .Add<&T::count>("count")
                                .Add<&T::rejectedRequests>("rejectedRequests")
                                .Add<&T::durationMs>("durationMs")
                                .Add<&T::totalDurationMs>("totalDurationMs")
                                .Add<&T::durationKnown>("durationKnown");
    return map;
}

const Mapping::RecordMap<AdGapBatch>& WireMapping(Mapping::Tag<AdGapBatch>) {
    using T = AdGapBatch;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::batchId>("batchId")
                                .Add<&T::createdUtcMs>("createdUtcMs")
                                .Add<&T::events>("events");
    return map;
}

// Carries diagnostic and mainPid as well, which DeviceFields leaves out of analytics.
const Mapping::RecordMap<AdRuntimeEnvironment>& WireMapping(Mapping::Tag<AdRuntimeEnvironment>) {
    using T = AdRuntimeEnvironment;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::model>("model")
                                .Add<&T::osVersion>("osVersion")
                                .Add<&T::tapPlay>("tapPlay")
                                .Add<&T::diagnostic>("diagnostic")
                                .Add<&T::mainPid>("mainPid");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
