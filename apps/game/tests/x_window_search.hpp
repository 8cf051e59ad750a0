#pragma once

// The test tools' search for a window on the test's X display: by its title, or by the process that shows it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstring>

namespace GameTestTools {

// The first window beneath `window` (itself included, depth first) for which `matches(display, window)` holds; 0
// when none does.
template <class Match>
Window FindWindow(Display* display, Window window, const Match& matches) {
    if (matches(display, window)) {
        return window;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            found = FindWindow(display, children[i], matches);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}

// The first window beneath `window` (itself included) whose name is `title`; 0 when none is.
inline Window FindByName(Display* display, Window window, const char* title) {
    return FindWindow(display, window, [title](Display* on, Window candidate) {
        char* name = nullptr;
        if (XFetchName(on, candidate, &name) == 0 || name == nullptr) {
            return false;
        }
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        return match;
    });
}

// The first viewable window beneath `window` (itself included) whose _NET_WM_PID is `pid`; 0 when none is.
inline Window FindByPid(Display* display, Window window, unsigned long pid) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None) {
        return 0;
    }
    return FindWindow(display, window, [property, pid](Display* on, Window candidate) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(on, candidate, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) != Success ||
            data == nullptr) {
            return false;
        }
        const bool match = format == 32 && items == 1 && *reinterpret_cast<unsigned long*>(data) == pid;
        XFree(data);
        XWindowAttributes attributes{};
        return match && XGetWindowAttributes(on, candidate, &attributes) != 0 && attributes.map_state == IsViewable;
    });
}

// The window named `title`, looked for every 100 ms for up to `seconds`; 0 when it never appears.
inline Window WaitForWindow(Display* display, const char* title, int seconds) {
    Window target = 0;
    for (int tries = 0; tries < seconds * 10 && target == 0; ++tries) {
        target = FindByName(display, DefaultRootWindow(display), title);
        if (target == 0) {
            usleep(100'000);
        }
    }
    return target;
}

}  // namespace GameTestTools
