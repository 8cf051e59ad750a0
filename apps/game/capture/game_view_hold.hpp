#pragma once

// A capture that takes two frames which must be drawn from one view holds the view while it takes them: the input
// pilot then lets the view stand (no mouse motion, no walk), so the pair is taken at the first try whatever the
// window's frame rate. Main thread only (the window's captures and pilots run there); a window runs one capture at a
// time, whose hold it is.

namespace Quorvane::Pellowick::Apps::Game {

class GameViewHold {
public:
    // The capture holds the view (true) or lets it go (false).
    static void Set(bool held) noexcept { Flag() = held; }
    // Whether a capture holds the view now.
    static bool Held() noexcept { return Flag(); }

private:
    static bool& Flag() noexcept {
        static bool held = false;
        return held;
    }
};

}  // namespace Quorvane::Pellowick::Apps::Game
