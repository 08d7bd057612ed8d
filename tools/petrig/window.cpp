// reveziz-rig-window: a program's process on the rig's display, whose windows the X server knows
// as this process's own. Driven line by line on standard input:
//
//   window INSTANCE CLASS NAMED [STARTUP-ID]  shows a window of that class; NAMED is what it names
//                                             as its process (_NET_WM_PID): a number, "self" for
//                                             its own, "none" for nothing. Answers "shown WINDOW".
//   close [WINDOW]                            closes its windows, or that one. Answers "closed".
//   exit STATUS                               leaves with that status.
//   pid                                       answers "pid PID", its process id.
//   fork                                      forks, as a program that daemonizes: the process
//                                             that made the connection (the one the X server
//                                             names for its windows) answers "forked CHILD" and
//                                             leaves with status 0; the child keeps the connection
//                                             and the windows, and takes the further lines.
//
// The end of standard input leaves with status 0, except in a forked child: that keeps its windows
// until the X server goes or it is killed. The rig's tests start it as a program that runs, a
// launched copy, the process a launch hands over to, a sandboxed program that names a process of
// its sandbox, or a program that daemonizes.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}

// Waits until the server has done everything asked so far.
void roundTrip(xcb_connection_t *c) {
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

int main() {
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::cerr << "reveziz-rig-window: no X server\n";
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.data;
    const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
    const xcb_atom_t startupIdAtom = atom(c, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    std::vector<xcb_window_t> windows;
    int placed = 0;
    bool forked = false;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "exit") {
            int status = 0;
            words >> status;
            xcb_disconnect(c);
            return status;
        }
        if (command == "pid") {
            std::cout << "pid " << ::getpid() << std::endl;
            continue;
        }
        if (command == "fork") {
            std::cout.flush();
            const pid_t child = ::fork();
            if (child < 0) {
                std::cout << "unforked" << std::endl;
                continue;
            }
            if (child > 0) {
                // The connection stays the child's: leaving without closing it.
                std::cout << "forked " << child << std::endl;
                std::_Exit(0);
            }
            forked = true;
            continue;
        }
        if (command == "close") {
            unsigned long one = 0;
            words >> one;
            for (xcb_window_t w : windows)
                if (!one || w == one)
                    xcb_destroy_window(c, w);
            std::erase_if(windows, [one](xcb_window_t w) { return !one || w == one; });
            roundTrip(c);
            std::cout << "closed" << std::endl;
            continue;
        }
        if (command != "window")
            continue;
        std::string instance, windowClass, named, startupId;
        words >> instance >> windowClass >> named >> startupId;
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {0x506070};
        const int16_t x = int16_t(300 + 30 * (placed % 8)), y = int16_t(150 + 30 * (placed % 8));
        ++placed;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x, y, 240, 160, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        std::string wmClass = instance;
        wmClass.push_back('\0');
        wmClass += windowClass;
        wmClass.push_back('\0');
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.data());
        if (named != "none") {
            const uint32_t pid = named == "self" ? uint32_t(::getpid()) : uint32_t(std::stoul(named));
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
        }
        if (!startupId.empty())
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, startupIdAtom, utf8, 8,
                                uint32_t(startupId.size()), startupId.data());
        xcb_map_window(c, w);
        roundTrip(c);
        windows.push_back(w);
        std::cout << "shown " << w << std::endl;
    }
    if (forked) {
        // A daemon's windows outlive whoever started it: until the server goes.
        while (xcb_generic_event_t *event = xcb_wait_for_event(c))
            free(event);
    }
    xcb_disconnect(c);
    return 0;
}
