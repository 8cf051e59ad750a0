// Gives the keyboard focus to one game window of several on the test's X display, as a player clicking into it (or
// a window manager's Alt+Tab) would: it finds the shown window of the process PID (its _NET_WM_PID), raises it,
// sets the input focus on it and checks the server holds that focus, then prints "focus given" and ends. The
// window that had the focus loses it, as with any focus change.
// Usage: game-window-focus PID [SECONDS to wait for the window, default 60]

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "x_window_search.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: game-window-focus PID [SECONDS]\n");
        return 2;
    }
    const long pid = std::atol(argv[1]);
    if (pid <= 0) {
        std::fprintf(stderr, "game-window-focus: '%s' is no process id\n", argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "game-window-focus: no X display\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    // The window may not be shown yet, or be shown but refuse the focus for a moment (a grab): tried again
    // every 100 ms until the server says the focus is there.
    for (int tries = 0; tries < seconds * 10; ++tries) {
        const Window target =
            GameTestTools::FindByPid(display, DefaultRootWindow(display), static_cast<unsigned long>(pid));
        if (target != 0) {
            XRaiseWindow(display, target);
            XSetInputFocus(display, target, RevertToPointerRoot, CurrentTime);
            XSync(display, False);
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (focus == target) {
                XCloseDisplay(display);
                std::printf("focus given\n");
                return 0;
            }
        }
        usleep(100'000);
    }
    std::fprintf(stderr, "game-window-focus: no window of process %ld took the focus\n", pid);
    XCloseDisplay(display);
    return 1;
}
