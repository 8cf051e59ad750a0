/*
 * Builds the tables that tie the members of the audio and visual effect playback records to their
 * names on the wire. The Tag parameter carries no data and only selects the overload for a record
 * type. Each overload sits in the namespace of its record, where argument-dependent lookup finds
 * it through the Tag's template argument.
 */
#include "core/runtime/multiplayer/router/playback_wire_mapping.hpp"

namespace Quorvane::Pellowick::Audio {

using Networking::Protocol::Mapping::RecordMap;
using Networking::Protocol::Mapping::Tag;

const RecordMap<AudioPlaybackRequest>& WireMapping(Tag<AudioPlaybackRequest>) {
    // The table is built on the first call and shared by all later ones. Initialisation of a local
    // static is thread-safe, and the returned reference stays valid until static objects are
    // destroyed at exit.
    static const auto map = RecordMap<AudioPlaybackRequest>()
                                .Add<&AudioPlaybackRequest::Operation>("Operation")
                                .Add<&AudioPlaybackRequest::SoundId>("SoundId")
                                .Add<&AudioPlaybackRequest::Volume>("Volume")
                                .Add<&AudioPlaybackRequest::Loop>("Loop")
                                .Add<&AudioPlaybackRequest::X>("X")
                                .Add<&AudioPlaybackRequest::Y>("Y")
                                .Add<&AudioPlaybackRequest::Z>("Z")
                                .Add<&AudioPlaybackRequest::MinDistance>("MinDistance")
                                .Add<&AudioPlaybackRequest::MaxDistance>("MaxDistance");
    return map;
}

const RecordMap<AudioPlaybackMessage>& WireMapping(Tag<AudioPlaybackMessage>) {
    // The names are string literals, independent of the C++ identifiers: renaming a member leaves
    // the wire form alone, while editing a literal changes what peers read and write.
    static const auto map = RecordMap<AudioPlaybackMessage>()
                                .Add<&AudioPlaybackMessage::EventId>("EventId")
                                .Add<&AudioPlaybackMessage::SyncGeneration>("SyncGeneration")
                                .Add<&AudioPlaybackMessage::Request>("Request");
    return map;
}

}  // namespace Quorvane::Pellowick::Audio

namespace Quorvane::Pellowick::VisualEffects {

using Networking::Protocol::Mapping::RecordMap;
using Networking::Protocol::Mapping::Tag;

const RecordMap<VisualEffectPlaybackRequest>& WireMapping(Tag<VisualEffectPlaybackRequest>) {
    // Position and rotation are listed as separate members beside EffectId, not grouped into
    // nested objects.
    static const auto map = RecordMap<VisualEffectPlaybackRequest>()
                                .Add<&VisualEffectPlaybackRequest::EffectId>("EffectId")
                                .Add<&VisualEffectPlaybackRequest::X>("X")
                                .Add<&VisualEffectPlaybackRequest::Y>("Y")
                                .Add<&VisualEffectPlaybackRequest::Z>("Z")
                                .Add<&VisualEffectPlaybackRequest::RotationX>("RotationX")
                                .Add<&VisualEffectPlaybackRequest::RotationY>("RotationY")
                                .Add<&VisualEffectPlaybackRequest::RotationZ>("RotationZ")
                                .Add<&VisualEffectPlaybackRequest::RotationW>("RotationW");
    return map;
}

// The request stays one member under "Request", so its fields are not mixed with EventId and
// SyncGeneration.
const RecordMap<VisualEffectPlaybackMessage>& WireMapping(Tag<VisualEffectPlaybackMessage>) {
    static const auto map = RecordMap<VisualEffectPlaybackMessage>()
                                .Add<&VisualEffectPlaybackMessage::EventId>("EventId")
                                .Add<&VisualEffectPlaybackMessage::SyncGeneration>("SyncGeneration")
                                .Add<&VisualEffectPlaybackMessage::Request>("Request");
    return map;
}

}  // namespace Quorvane::Pellowick::VisualEffects
