// Takes the keyboard focus away from a window on the test's X display, as another application would: it gives
// the window named by the argument the focus first (under a bare virtual display nothing has), then maps a
// window of its own and takes the focus for it, prints "focus taken" and keeps it until it is killed.
// Usage: game-focus-thief TITLE [SECONDS to wait for the window, default 60]

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Window FindByName(Display* display, Window window, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match) {
            return window;
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            found = FindByName(display, children[i], title);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}

}  // namespace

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
    Window target = 0;
    for (int tries = 0; tries < seconds * 10 && target == 0; ++tries) {
        target = FindByName(display, root, argv[1]);
        if (target == 0) {
            usleep(100'000);
        }
    }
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
