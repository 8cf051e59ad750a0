#pragma once

// --pwk-look-shots=LOOK:DIR: the first time the store shows LOOK on the player's screen it is drawn twice, once
// without it and on the next frame with it; both frames go to DIR (look-without.png, look-with.png) and the game
// says how many pixels differ inside the look's region on the screen and outside it, so a test sees the look where
// a player sees it. The looks:
// - bubble: a customer's speech bubble at full fade (without it: its canvas off for the frame);
// - outline: the ink outlines over a highlighted interaction target, a box the player aims at (without them: the
//   ink's alpha at 0);
// - pumpkin: a customer's seasonal pumpkin head, grown (without it: the head hidden for the frame, the customer's
//   own head drawn). The event's night is dark, so the pumpkin is not counted by how far pixels moved but by the
//   pixels that turn rind-coloured, which they do in any light; its region is where the head is in the frame with it.
// - passer-by: the same on a passer-by of the street (a pedestrian's figure, not a customer's);
// - ghost: a customer turned into a seasonal ghost (without it: its figure not drawn for the frame); then a second
//   pair, the ghost drawn at full opacity and as it is (look-opaque-without.png, look-opaque-with.png), the figure
//   held still for them (its place kept, its animation paused), and the game says too how many of its region's
//   pixels change between them: what shows through a translucent ghost.
// A look whose region turns out hidden behind something (barely any pixel changed; a pumpkin, less than an eighth
// of its region) is watched for again. A bubble's and a pumpkin's frames are taken only from a view that has stood
// still a moment, and a pair whose view moved between its frames all the same (the player turned or stepped: the
// whole frame shifts, and what changed is no longer the look alone) is taken again once the view stands still; so
// is a pair whose rest of the frame changed about as densely as the look's region (the other characters walked on
// between two frames of a slow window).
// From the moment a look has settled until its frames are taken the capture holds the view (game_view_hold.hpp): the
// input pilot lets it stand, so that a window behind its frame rate takes the pair as readily as a quiet one.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/animation/animator.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "engine/render/comic_outline_feature.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"
#include "capture/game_frame_pair.hpp"
#include "platform/game_test_switches.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameLookCapture {
public:
    // A pixel differs when one of its channels moved by more than this (a ghost's pixels, by more than the second:
    // a translucent figure moves a pixel less).
    static constexpr int ChannelThreshold = 30;
    static constexpr int GhostChannelThreshold = 12;
    // Fewer changed pixels than this in the region: the look was hidden from view and is watched for again.
    static constexpr long HiddenBelow = 40;
    // The main camera turning or moving more than this from one frame to the next: the view moved.
    static constexpr float SteadyDegrees = 0.5F;
    static constexpr float SteadyMetres = 0.02F;
    // The frames are taken once the view has not moved for this long.
    static constexpr double SteadySeconds = 0.3;
    // The bubble and the pumpkin are taken from a steady view only (the rest of their frames must stay as it was);
    // the outline at once, with SettleSeconds.
    static bool NeedsSteadyView(GameLook look) noexcept { return look != GameLook::Outline; }
    // A look is taken once it has shown this long: the bubble's text laid out, the head grown (its growth takes
    // 1.2 s); the outline at once, as a player's aim rests on a box only for a moment.
    static double SettleSeconds(GameLook look) noexcept;

    // A pixel of a pumpkin's rind, lit or in the dark: orange, its red above its green well above its blue.
    static bool RindColoured(const std::uint8_t* rgba) noexcept;
    // The fewest changed pixels in a region of `area` pixels for the look to count as seen.
    static long SeenFrom(GameLook look, long area) noexcept;

    // A pumpkin head, on anyone or on a passer-by.
    static bool IsPumpkin(GameLook look) noexcept { return look == GameLook::Pumpkin || look == GameLook::PasserBy; }

    static std::string_view Name(GameLook look);

    // Watches every rendered frame from now on; `ink` is the window's outline feature.
    GameLookCapture(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                    Rendering::ComicOutlineFeature& ink, GameLookShots shots);
    GameLookCapture(const GameLookCapture&) = delete;
    GameLookCapture& operator=(const GameLookCapture&) = delete;
    // Lets go of the view if it holds it (game_view_hold.hpp).
    ~GameLookCapture();

    bool Done() const noexcept { return _stage == Stage::Done; }

private:
    enum class Stage { Watching, Taking, TakingOpaque, Done };
    // What a pair of frames showed: the look, the look hidden from view, or nothing sure (the view moved, or the
    // scene round the look: the rest of the frame changed about as densely as its region).
    enum class Verdict { Drawn, Hidden, ViewMoved };
    using View = std::pair<Engine::Vec3, Engine::Vec3>;  // the main camera's position and facing

    void OnFrame();
    // The look now on the screen, its object in `_shown`, its region in `_region`; false when none is.
    bool FindLook();
    void SetDrawn(bool drawn);
    // The ghost's second pair: drawn at full opacity (false) and as it is (true).
    void SetTranslucent(bool translucent);
    // Notes the view of the frame a pair takes without (false) or with (true) the look.
    void NoteView(bool drawn);
    // The region of a ghost's figure (its object, the view's root) on the screen, if it shows.
    std::optional<GameScreenRegion> FigureRegion(Engine::SceneObject& figure) const;
    // Says the drawn look's line.
    void Report(const GameFrameDifference& difference, std::optional<long> seeThrough) const;
    // The region of the pumpkin head `head` (a CustomerPumpkinHead's object) on the screen, if it shows.
    std::optional<GameScreenRegion> PumpkinRegion(Engine::SceneObject& head) const;
    // The region round world points as the main camera sees them; none when a point is behind it.
    std::optional<GameScreenRegion> Project(const std::vector<Engine::Vec3>& points, int margin) const;
    // The corners of the world boxes of the renderers under `object`.
    static std::vector<Engine::Vec3> RendererCorners(Engine::SceneObject& object);
    Verdict Compare();
    // The main camera's view now; none without a main camera.
    std::optional<View> CurrentView() const;
    // Whether the view moved from `from` to `to` (also when either is unknown); the turn in degrees and the move in
    // metres.
    static bool Moved(const std::optional<View>& from, const std::optional<View>& to, float& degrees, float& metres);

    Engine::EngineInstance& _engine;
    Engine::Desktop::DesktopBackend& _backend;
    Rendering::ComicOutlineFeature& _ink;
    GameLookShots _shots;
    GameFramePair _pair;
    GameFramePair _opaquePair;  // the ghost drawn opaque, then translucent
    // The ghost: the renderers its frame without it switched off, the opacities its opaque frame replaced, the
    // figure's place in that frame, its animator paused for the pair, and what its first pair measured.
    std::vector<Engine::ObjectRef<Engine::Renderer>> _switchedOff;
    std::vector<std::pair<std::shared_ptr<Engine::Material>, float>> _opacities;
    std::optional<Engine::Vec3> _figureAt;
    Engine::Quat _figureTurn = Engine::IdentityRotation();
    Engine::ObjectRef<Engine::Animation::Animator> _pausedAnimator;
    GameFrameDifference _drawnDifference;
    Foundation::Subscription _frame;
    Stage _stage = Stage::Watching;
    // The candidate look and since when it has shown.
    Engine::ObjectRef<Engine::SceneObject> _shown;
    double _shownSince = 0.0;
    // Regions already found hidden are not taken again for a while; the looks found hidden (until when) give way
    // a while longer to another one in view.
    double _watchAgainAt = 0.0;
    std::vector<std::pair<Engine::ObjectRef<Engine::SceneObject>, double>> _hidden;
    bool _passingHidden = false;  // FindLook passes over the looks found hidden
    double _now = 0.0;
    // Whether FindLook passes over the look on `object`, found hidden a moment ago.
    bool FoundHidden(Engine::SceneObject& object) const;
    std::string _what;
    Engine::Vec4 _inkColor{0.0F};
    // The look's region on the screen (a pumpkin's, as the frame with it draws it).
    GameScreenRegion _region;
    // The view of the last frame watched and since when it has not moved.
    std::optional<View> _lastView;
    double _steadySince = 0.0;
    // The view the frame without the look is drawn from, and whether the frame with it was drawn from another, by
    // how many degrees and metres.
    std::optional<View> _viewWithout;
    bool _viewMoved = false;
    float _viewTurnedDegrees = 0.0F;
    float _viewMovedMetres = 0.0F;
};

}  // namespace Quorvane::Pellowick::Apps::Game
