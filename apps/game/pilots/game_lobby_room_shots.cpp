// The room pilot's frames (PELLOWICK_ROOM_PILOT_SHOTS=DIR): the window as the player sees it on the room's lobby
// page, with its room panel over the lobby's backdrop, and again once the room's store is on screen. The two are
// compared pixel by pixel: a store that took the window shows little of the lobby's frame, least of all where the
// room panel was; a lobby still drawn over the store keeps most of both. Said as
// "room pilot: the store's frame keeps K of N pixels of the room panel and W of T of the lobby's frame".

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

#include "app/lobby_view/zadezi_lobby_view_parts.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/ui/rect_transform.hpp"
#include "lobby/game_lobby.hpp"
#include "pilots/game_lobby_room_pilot.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// A pixel is kept when none of its colour channels moved by more than this.
constexpr int KeptThreshold = 24;
// The store is given this long on screen before its frame is taken (its first frames settle).
constexpr double StoreSettleSeconds = 1.5;

void ShotSay(const std::string& line) {
    std::printf("pellowick-game: room pilot: %s\n", line.c_str());
    std::fflush(stdout);
}

// The rectangle `object` covers on the screen, in pixels from the top-left corner of a frame `height` high (a
// screen-space canvas's UI units are the window's pixels); left > right when it has none.
std::array<int, 4> ScreenRectangle(const Engine::SceneObject* object, int height) {
    std::array<int, 4> area{1, 0, 0, 0};
    const auto* rect = object != nullptr ? object->GetComponent<Engine::RectTransform>() : nullptr;
    if (rect == nullptr) return area;
    const Engine::UiRectArea local = rect->Rect();
    const Engine::Mat4 placed = rect->LayoutLocalToWorldMatrix();
    float left = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    float bottom = left;
    float top = right;
    for (const Engine::Vec2 corner : {local.Min(), local.Max(), Engine::Vec2(local.Min().x, local.Max().y),
                                      Engine::Vec2(local.Max().x, local.Min().y)}) {
        const Engine::Vec4 at = placed * Engine::Vec4(corner, 0.0F, 1.0F);
        left = std::min(left, at.x);
        right = std::max(right, at.x);
        bottom = std::min(bottom, at.y);
        top = std::max(top, at.y);
    }
    area = {static_cast<int>(std::floor(left)), height - static_cast<int>(std::ceil(top)),
            static_cast<int>(std::ceil(right)) - 1, height - 1 - static_cast<int>(std::floor(bottom))};
    return area;
}

// The pixels of `later` that kept their colour from `earlier` (both RGBA, `width` x `height`): inside `area`
// (clipped to the frame) and over the whole frame, with the counts of each.
struct KeptPixels {
    long InArea = 0, Area = 0, InFrame = 0, Frame = 0;
};

KeptPixels CountKept(const std::vector<std::uint8_t>& earlier, const std::vector<std::uint8_t>& later, int width,
                     int height, const std::array<int, 4>& area) {
    KeptPixels kept;
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (width <= 0 || height <= 0 || earlier.size() != size || later.size() != size) return kept;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
            int moved = 0;
            for (int c = 0; c < 3; ++c) {
                moved = std::max(moved, std::abs(static_cast<int>(later[at + c]) - static_cast<int>(earlier[at + c])));
            }
            const bool same = moved <= KeptThreshold;
            const bool inside = x >= area[0] && x <= area[2] && y >= area[1] && y <= area[3];
            ++kept.Frame;
            kept.InFrame += same ? 1 : 0;
            if (inside) {
                ++kept.Area;
                kept.InArea += same ? 1 : 0;
            }
        }
    }
    return kept;
}

}  // namespace

bool GameLobby::RoomShotStep(GameLobbyRoomPilot& pilot, bool inStore) {
    if (pilot.Shots.empty() || _engine == nullptr) return true;
    auto* backend = dynamic_cast<Engine::Desktop::DesktopBackend*>(&_engine->Backend());
    if (backend == nullptr) {
        ShotSay("no window to take frames of");
        pilot.Shots.clear();
        return true;
    }
    const auto frames = backend->RenderedFrames();
    const auto save = [&](const char* name) {
        std::error_code error;
        std::filesystem::create_directories(pilot.Shots, error);
        const auto path = pilot.Shots / name;
        if (!backend->SaveCapturedFrame(path.string())) ShotSay("could not save " + path.string());
    };
    if (!inStore) {
        if (pilot.ShotStep >= 2) return true;
        const auto* room = _screens != nullptr ? _screens->Parts().RoomGroup : nullptr;
        // The room's lobby page as the player sees it: its panel up, no overlay over it.
        if (pilot.ShotStep == 0) {
            if (_screens == nullptr || !_screens->IsOpen() || room == nullptr || !room->ActiveInHierarchy() ||
                TransitionShown() || _controller->IsTransitionInProgress()) {
                return false;
            }
            backend->CaptureNextFrame();
            pilot.ShotAsked = frames;
            pilot.ShotStep = 1;
            return false;
        }
        if (frames <= pilot.ShotAsked || backend->CapturedFrame().empty()) return false;
        pilot.LobbyFrame = backend->CapturedFrame();
        pilot.RoomPanel = ScreenRectangle(room, backend->Height());
        save("room-lobby.png");
        ShotSay("kept the room's lobby page (room panel " + std::to_string(pilot.RoomPanel[0]) + "," +
                std::to_string(pilot.RoomPanel[1]) + " to " + std::to_string(pilot.RoomPanel[2]) + "," +
                std::to_string(pilot.RoomPanel[3]) + ")");
        pilot.ShotStep = 2;
        return true;
    }
    if (pilot.ShotStep >= 4) return true;
    if (pilot.ShotStep < 2) {
        ShotSay("the store came before the room's lobby page was kept");
        pilot.ShotStep = 4;
        return true;
    }
    if (pilot.ShotStep == 2) {
        // The store on screen for a moment with the overlay gone.
        const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - pilot.Since).count();
        if (since < StoreSettleSeconds || TransitionShown() || _controller->IsTransitionInProgress()) return false;
        backend->CaptureNextFrame();
        pilot.ShotAsked = frames;
        pilot.ShotStep = 3;
        return false;
    }
    if (frames <= pilot.ShotAsked || backend->CapturedFrame().empty()) return false;
    save("room-store.png");
    const auto kept =
        CountKept(pilot.LobbyFrame, backend->CapturedFrame(), backend->Width(), backend->Height(), pilot.RoomPanel);
    ShotSay("the store's frame keeps " + std::to_string(kept.InArea) + " of " + std::to_string(kept.Area) +
            " pixels of the room panel and " + std::to_string(kept.InFrame) + " of " + std::to_string(kept.Frame) +
            " of the lobby's frame");
    pilot.LobbyFrame.clear();
    pilot.ShotStep = 4;
    return true;
}

}  // namespace Quorvane::Pellowick::Apps::Game
