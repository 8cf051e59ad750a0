// Presses a window's close button on the test's X display, as a window manager does for the player: it sends the
// window named by the argument the WM_DELETE_WINDOW message (COUNT times in a row: the player insisting), prints
// "close sent" and ends. Before that it says whether a window holds the pointer (an active grab, as a game's
// captured mouse takes it): "the pointer is captured" or "the pointer is free"; COUNT 0 only says that.
// Usage: game-window-closer TITLE [SECONDS to wait for the window, default 30] [COUNT, default 1]

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "x_window_search.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: game-window-closer TITLE [SECONDS]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "game-window-closer: no X display\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    const int count = argc > 3 ? std::atoi(argv[3]) : 1;
    const Window target = GameTestTools::WaitForWindow(display, argv[1], seconds);
    if (target == 0) {
        std::fprintf(stderr, "game-window-closer: no window named '%s'\n", argv[1]);
        XCloseDisplay(display);
        return 1;
    }
    // A grab of our own is refused while another client holds the pointer.
    const int grab = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                                  GrabModeAsync, None, None, CurrentTime);
    if (grab == GrabSuccess) {
        XUngrabPointer(display, CurrentTime);
    }
    std::printf("the pointer is %s\n", grab == AlreadyGrabbed ? "captured" : "free");
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    for (int sent = 0; sent < count; ++sent) {
        XSendEvent(display, target, False, NoEventMask, &event);
    }
    XSync(display, False);
    XCloseDisplay(display);
    if (count > 0) {
        std::printf("close sent\n");
    }
    return 0;
}
