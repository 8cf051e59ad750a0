// Takes the keyboard focus away from a window on the test's X display, as another application would: it gives
// the window named by the argument the focus first (under a bare virtual display nothing has), then maps a
// window of its own and takes the focus for it, prints "focus taken" and keeps it until it is killed.
// Usage: game-focus-thief TITLE [SECONDS to wait for the window, default 60]

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "x_window_search.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: game-focus-thief TITLE [SECONDS]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "game-focus-thief: no X display\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const Window root = DefaultRootWindow(display);
    const Window target = GameTestTools::WaitForWindow(display, argv[1], seconds);
    if (target == 0) {
        std::fprintf(stderr, "game-focus-thief: no window named '%s'\n", argv[1]);
        return 1;
    }
    XSetInputFocus(display, target, RevertToParent, CurrentTime);
    XSync(display, False);
    sleep(1);
    const Window own = XCreateSimpleWindow(display, root, 0, 0, 64, 64, 0, 0, 0);
    XStoreName(display, own, "focus thief");
    XMapRaised(display, own);
    XSync(display, False);
    usleep(200'000);
    XSetInputFocus(display, own, RevertToParent, CurrentTime);
    XSync(display, False);
    std::printf("focus taken\n");
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}
