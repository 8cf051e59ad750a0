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

// A capture whose frames come at an hour of the store's day (the day shots) keeps the window open until it has them:
// the input pilot's plan may end sooner on a slow machine, and the window then runs on instead of closing.
class GameCaptureDue {
public:
    // The capture still has frames to take (true) or has them all (false).
    static void Set(bool due) noexcept { Flag() = due; }
    static bool Due() noexcept { return Flag(); }

private:
    static bool& Flag() noexcept {
        static bool due = false;
        return due;
    }
};

}  // namespace Quorvane::Pellowick::Apps::Game
