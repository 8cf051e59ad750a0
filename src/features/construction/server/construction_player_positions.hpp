#pragma once

// Where the ready players of the session stand, for the test whether a player is in a building's way.

#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Construction::Server {

// A player's position on the ground plane, in metres.
struct ConstructionPlayerPosition {
    std::string PlayerId;
    float X = 0.0F;
    float Z = 0.0F;

    friend bool operator==(const ConstructionPlayerPosition&, const ConstructionPlayerPosition&) = default;
};

class IConstructionPlayerPositionSource {
public:
    virtual ~IConstructionPlayerPositionSource() = default;
    // The positions of every ready player, or none when they are not known.
    virtual std::optional<std::vector<ConstructionPlayerPosition>> CaptureReadyPlayers() = 0;
};

}  // namespace Quorvane::Pellowick::Construction::Server
