/*
 * Takes and gives up the X11 selection by which programs recognise a running compositing manager,
 * over a connection of its own; connected() has to hold before claim() is called, and closing the
 * connection ends the ownership too.
 */
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// A client standing for a compositing manager: it owns _NET_WM_CM_S0 while it has its window.
class StandInCompositor {
public:
    StandInCompositor()
        : m_c(xcb_connect(nullptr, nullptr)) {}
    ~StandInCompositor() { xcb_disconnect(m_c); }
    StandInCompositor(const StandInCompositor&) = delete;
    StandInCompositor& operator=(const StandInCompositor&) = delete;

    bool connected() const { return m_c && !xcb_connection_has_error(m_c); }
    void claim() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        static const char name[] = "_NET_WM_CM_S0";
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> selection(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr), &free);
        xcb_set_selection_owner(m_c, m_window, selection->atom, XCB_CURRENT_TIME);
        // Waiting for a reply makes sure the server has handled the requests sent before it, so
        // the selection is already owned when the method returns.
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    void giveUp() {
        if (!m_window)
            return;
        // The server drops a selection when its owner window is destroyed, so no separate release
        // is sent.
        xcb_destroy_window(m_c, m_window);
        m_window = 0;
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_window = 0;
};
