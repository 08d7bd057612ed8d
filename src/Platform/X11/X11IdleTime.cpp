/*
 * Answers two questions with one blocking round trip each: how long the user has been idle, and
 * whether the displays sleep. Both classes look up their extension once, in the constructor, and
 * return nullopt when it is absent, the connection is lost or the request fails.
 */
#include "Platform/X11/X11IdleTime.h"

#include <xcb/dpms.h>
#include <xcb/screensaver.h>

#include <cstdlib>

X11IdleTime::X11IdleTime(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)) {
    // The extension record belongs to xcb's cache and must not be freed. It is asked through
    // m_connection because the parameter has already been moved from.
    const xcb_query_extension_reply_t *extension =
        xcb_get_extension_data(m_connection->xcb(), &xcb_screensaver_id);
    m_available = extension && extension->present;
}

std::optional<double> X11IdleTime::seconds() const {
    if (!m_available || !m_connection->isAlive())
        return std::nullopt;
    xcb_connection_t *c = m_connection->xcb();
    // This only schedules a dispatch for a later pass of the loop, so calling it before the wait
    // still covers events that come with the reply.
    m_connection->repliesRead();
    xcb_screensaver_query_info_reply_t *info =
        xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, m_connection->root()), nullptr);
    if (!info)
        return std::nullopt;
    // The server counts in milliseconds: 2500 becomes 2.5.
    const double seconds = info->ms_since_user_input / 1000.0;
    free(info);
    return seconds;
}

X11DisplayPower::X11DisplayPower(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)) {
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_connection->xcb(), &xcb_dpms_id);
    m_available = extension && extension->present;
}

std::optional<bool> X11DisplayPower::asleep() const {
    if (!m_available || !m_connection->isAlive())
        return std::nullopt;
    xcb_connection_t *c = m_connection->xcb();
    m_connection->repliesRead();
    xcb_dpms_info_reply_t *info = xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr);
    const std::optional<bool> result = asleepFrom(info);
    free(info);
    return result;
}

std::optional<bool> X11DisplayPower::asleepFrom(const xcb_dpms_info_reply_t *info) {
    if (!info)
        return std::nullopt;
    return info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON;
}
