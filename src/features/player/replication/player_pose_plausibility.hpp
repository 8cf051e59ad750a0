#pragma once

// The host's judgement of how far a player can have moved: a pose further from the player's last admitted one
// than the maximum speed over the elapsed host time plus a slack is not admitted, and over each anchor window the
// path stays within the same reach of the window's first pose, so the slack of many small steps cannot add up.
// The first pose of a player is admitted wherever it lies (within the protocol bounds the caller checks). Times
// are the host's own clock, never the sender's. Pure values, no engine; runtime thread only.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::Player::Replication {

class PlayerPosePlausibility {
public:
    // Above the fastest walk (5.2 m/s) with every wardrobe bonus, and room for a fall.
    static constexpr double MaximumSpeedMetersPerSecond = 15.0;
    // Delivery jitter: two samples sent apart may arrive together.
    static constexpr double SlackMeters = 2.0;
    static constexpr double AnchorWindowSeconds = 1.0;
    // Players followed at once; beyond it the one admitted longest ago is forgotten.
    static constexpr std::size_t MaximumTrackedPlayers = 64;

    struct Position {
        double X = 0.0;
        double Y = 0.0;
        double Z = 0.0;
    };

    // True, and the position becomes the player's last admitted one, when it is within reach; false leaves
    // everything as it was. A non-finite position or time is never admitted; a time before the last admission
    // counts as no time passed.
    bool TryAdmit(std::string_view playerId, double nowSeconds, Position position);
    // The player's last admitted position, if any.
    bool TryGetLastAdmitted(std::string_view playerId, Position& position) const;
    std::size_t TrackedPlayerCount() const noexcept { return _tracks.size(); }

private:
    struct Track {
        Position Last;
        double LastAtSeconds = 0.0;
        Position Anchor;
        double AnchorAtSeconds = 0.0;
    };

    static bool WithinReach(const Position& from, double fromSeconds, const Position& to, double nowSeconds) noexcept;
    void ForgetOldestTrack();

    std::map<std::string, Track, std::less<>> _tracks;
};

}  // namespace Quorvane::Pellowick::Features::Player::Replication
