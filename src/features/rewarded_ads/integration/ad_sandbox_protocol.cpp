/*
 * Defines how the sandbox's request, reply and video frame records map to named fields on the
 * wire. Each mapping is chosen by its Tag type, and a reply's nested frame has a mapping of its
 * own here. The strings are the names both processes must agree on, so renaming one changes the
 * protocol even if the C++ member keeps its name.
 */
#include "features/rewarded_ads/integration/ad_sandbox_protocol.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

const Mapping::RecordMap<AdSandboxRequest>& WireMapping(Mapping::Tag<AdSandboxRequest>) {
    using T = AdSandboxRequest;
    // Built once, on the first call, and then shared by reference. Only op is marked Required,
    // because the other fields depend on it: "ack" uses ticket, accountHash and storeKey, while
    // "readState" uses just token.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::op>("op", Mapping::FieldRule::Required)
                                .Add<&T::token>("token")
                                .Add<&T::scenario>("scenario")
                                .Add<&T::context>("context")
                                .Add<&T::space>("space")
                                .Add<&T::videoMs>("videoMs")
                                .Add<&T::maxAgeMs>("maxAgeMs")
                                .Add<&T::ticket>("ticket")
                                .Add<&T::accountHash>("accountHash")
                                .Add<&T::storeKey>("storeKey")
                                .Add<&T::batchId>("batchId")
                                .Add<&T::room>("room");
    return map;
}

const Mapping::RecordMap<AdVideoFrame>& WireMapping(Mapping::Tag<AdVideoFrame>) {
    using T = AdVideoFrame;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::token>("token")
                                .Add<&T::index>("index")
                                .Add<&T::elapsedMs>("elapsedMs")
                                .Add<&T::durationMs>("durationMs")
                                .Add<&T::rgb>("rgb");
    return map;
}

const Mapping::RecordMap<AdSandboxReply>& WireMapping(Mapping::Tag<AdSandboxReply>) {
    using T = AdSandboxReply;
    // No field is marked Required, since replies differ by op: "start" answers with token,
    // "receipts" with lines.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ok>("ok")
                                .Add<&T::token>("token")
                                .Add<&T::value>("value")
                                .Add<&T::pid>("pid")
                                .Add<&T::state>("state")
                                .Add<&T::lines>("lines")
                                .Add<&T::batch>("batch")
                                .Add<&T::frame>("frame")
                                .Add<&T::error>("error");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
