/*
 * Keeps two reference points per player, the last admitted pose and an anchor that moves on once
 * its window has passed. TryAdmit opens a track for an unknown player and otherwise asks
 * WithinReach about the distance from both points. A refusal changes neither, so the elapsed time,
 * and the reach with it, keeps growing until the player fits again.
 */
#include "features/player/replication/player_pose_plausibility.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Features::Player::Replication {

namespace {

bool IsFinite(const PlayerPosePlausibility::Position& p) noexcept {
    return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
}

}  // namespace

bool PlayerPosePlausibility::WithinReach(const Position& from, double fromSeconds, const Position& to,
                                         double nowSeconds) noexcept {
    const double elapsed = std::max(0.0, nowSeconds - fromSeconds);
    const double reach = MaximumSpeedMetersPerSecond * elapsed + SlackMeters;
    const double dx = to.X - from.X;
    const double dy = to.Y - from.Y;
    const double dz = to.Z - from.Z;
    // Squares are compared to spare the root; the order holds because reach is never below
    // SlackMeters. After 0.1 s, 15 x 0.1 + 2 = 3.5 m, so the limit is 12.25.
    return dx * dx + dy * dy + dz * dz <= reach * reach;
}

bool PlayerPosePlausibility::TryAdmit(std::string_view playerId, double nowSeconds, Position position) {
    if (!std::isfinite(nowSeconds) || !IsFinite(position)) {
        return false;
    }
    const auto found = _tracks.find(playerId);
    if (found == _tracks.end()) {
        // Room is made before the insertion, so the map never holds more than
        // MaximumTrackedPlayers.
        if (_tracks.size() >= MaximumTrackedPlayers) {
            ForgetOldestTrack();
        }
        _tracks.emplace(std::string(playerId), Track{position, nowSeconds, position, nowSeconds});
        return true;
    }
    Track& track = found->second;
    // Keeps LastAtSeconds from running backwards, which would lengthen the next elapsed time.
    const double now = std::max(nowSeconds, track.LastAtSeconds);
    if (!WithinReach(track.Last, track.LastAtSeconds, position, now) ||
        !WithinReach(track.Anchor, track.AnchorAtSeconds, position, now)) {
        return false;
    }
    track.Last = position;
    track.LastAtSeconds = now;
    if (now - track.AnchorAtSeconds >= AnchorWindowSeconds) {
        track.Anchor = position;
        track.AnchorAtSeconds = now;
    }
    return true;
}

bool PlayerPosePlausibility::TryGetLastAdmitted(std::string_view playerId, Position& position) const {
    const auto found = _tracks.find(playerId);
    if (found == _tracks.end()) {
        return false;
    }
    position = found->second.Last;
    return true;
}

void PlayerPosePlausibility::ForgetOldestTrack() {
    const auto oldest = std::min_element(_tracks.begin(), _tracks.end(), [](const auto& a, const auto& b) {
        return a.second.LastAtSeconds < b.second.LastAtSeconds;
    });
    if (oldest != _tracks.end()) {
        _tracks.erase(oldest);
    }
}

}  // namespace Quorvane::Pellowick::Features::Player::Replication
