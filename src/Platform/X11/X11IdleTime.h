#pragma once

// The seconds since the user's last input (keyboard or pointer), from the X server's
// screensaver extension; and whether the displays sleep, from its display power (DPMS)
// extension. Asked afresh at each call; none where the server lacks the extension.

#include "Platform/X11/X11Connection.h"

#include <memory>
#include <optional>

struct xcb_dpms_info_reply_t;

class X11IdleTime {
public:
    explicit X11IdleTime(std::shared_ptr<X11Connection> connection);

    bool isAvailable() const { return m_available; }
    std::optional<double> seconds() const;

private:
    std::shared_ptr<X11Connection> m_connection;
    bool m_available = false;
};

class X11DisplayPower {
public:
    explicit X11DisplayPower(std::shared_ptr<X11Connection> connection);

    bool isAvailable() const { return m_available; }
    // True while power saving is on and the displays are in standby, suspended or off.
    std::optional<bool> asleep() const;
    // What a DPMS info reply says: asleep while power saving is on and the level is not "on";
    // none without a reply.
    static std::optional<bool> asleepFrom(const xcb_dpms_info_reply_t *info);

private:
    std::shared_ptr<X11Connection> m_connection;
    bool m_available = false;
};
