#pragma once

// The JSON form of the networked playback messages: one object per record,
// members named as declared, enumerations as numbers.

#include "core/playback/audio_playback_message.hpp"
#include "core/playback/visual_effect_playback_message.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Audio {

const Networking::Protocol::Mapping::RecordMap<AudioPlaybackRequest>& WireMapping(
    Networking::Protocol::Mapping::Tag<AudioPlaybackRequest>);
const Networking::Protocol::Mapping::RecordMap<AudioPlaybackMessage>& WireMapping(
    Networking::Protocol::Mapping::Tag<AudioPlaybackMessage>);

}  // namespace Quorvane::Pellowick::Audio

namespace Quorvane::Pellowick::VisualEffects {

const Networking::Protocol::Mapping::RecordMap<VisualEffectPlaybackRequest>& WireMapping(
    Networking::Protocol::Mapping::Tag<VisualEffectPlaybackRequest>);
const Networking::Protocol::Mapping::RecordMap<VisualEffectPlaybackMessage>& WireMapping(
    Networking::Protocol::Mapping::Tag<VisualEffectPlaybackMessage>);

}  // namespace Quorvane::Pellowick::VisualEffects
