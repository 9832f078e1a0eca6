/*
 * Implements the host's windows over XCB alone, on one connection and its first screen, which
 * open() sets up and every other function needs. Requests that have a reply hand any error back
 * with the reply, and reportAndFree handles it. Requests without a reply have their errors arrive
 * as events, which sync() collects with readErrors once a round trip has made the server answer
 * everything sent before it. Nothing is printed until logErrors() has run. click and picture
 * answer as unavailable, and logIOErrors reports that there is no handler.
 */
#include "HostWindows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace HostWindows
{
namespace
{
xcb_connection_t* connection = nullptr;
xcb_screen_t* screen = nullptr;
bool printErrors = false;

// Prints nothing unless logErrors() has run; the error is still consumed and freed by the caller
// either way.
void report (const xcb_generic_error_t* error)
{
    if (printErrors)
    {
        std::printf ("error on=host request=%d code=%d\n", (int) error->major_code, (int) error->error_code);
        std::fflush (stdout);
    }
}

// The host selects no events, so all that arrives unasked is the errors of its requests that
// have no reply.
void readErrors()
{
    while (auto* event = xcb_poll_for_event (connection))
    {
        // In XCB an event whose response_type is 0 is an error, not an event.
        if (event->response_type == 0)
            report (reinterpret_cast<const xcb_generic_error_t*> (event));
        std::free (event);
    }
}

// A request with a reply hands its error back with the reply instead.
void reportAndFree (xcb_generic_error_t* error)
{
    // free on a null pointer does nothing, so the error is freed whether or not there was one.
    if (error != nullptr)
        report (error);
    std::free (error);
}

xcb_window_t createTopLevel (uint16_t width, uint16_t height)
{
    const auto window = xcb_generate_id (connection);
    xcb_create_window (connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                       XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    return window;
}
} // namespace

bool open()
{
    connection = xcb_connect (nullptr, nullptr);
    // xcb_connect hands back an errored connection rather than null when no display can be
    // reached, so the error flag is what tells failure.
    if (xcb_connection_has_error (connection) != 0)
        return false;
    screen = xcb_setup_roots_iterator (xcb_get_setup (connection)).data;
    return screen != nullptr;
}

void logErrors()
{
    printErrors = true;
}

int connectionNumber() { return connection != nullptr ? xcb_get_file_descriptor (connection) : -1; }

bool logIOErrors()
{
    return false;
}

// XCB calls nothing when the connection is lost: waiting for an event just ends, and the
// connection reports its error from then on.
void readUntilConnectionLost()
{
    // Once the connection is lost, xcb_wait_for_event returns null and the flag turns nonzero,
    // which ends the loop; freeing null is harmless.
    while (xcb_connection_has_error (connection) == 0)
        std::free (xcb_wait_for_event (connection));
}

void sync()
{
    // The reply of this request can only arrive after the server has handled every earlier
    // request, so the errors of those requests are already queued as events when readErrors runs.
    std::free (xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr));
    readErrors();
}

Window createShown()
{
    const auto window = createTopLevel (800, 450);
    xcb_map_window (connection, window);
    sync();
    return window;
}

Window shownChild (Window parent)
{
    // Syncing first lets a map or resize sent just before take effect, and reports its errors,
    // before the tree is read.
    sync();
    xcb_generic_error_t* error = nullptr;
    auto* tree = xcb_query_tree_reply (connection, xcb_query_tree (connection, (xcb_window_t) parent), &error);
    reportAndFree (error);
    if (tree == nullptr)
        return 0;
    Window found = 0;
    const auto* children = xcb_query_tree_children (tree);
    for (int i = 0; i < xcb_query_tree_children_length (tree); ++i)
    {
        error = nullptr;
        auto* attributes = xcb_get_window_attributes_reply (connection, xcb_get_window_attributes (connection, children[i]), &error);
        reportAndFree (error);
        // Where several children are viewable, the last one in the server's stacking list is kept.
        if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            found = children[i];
        std::free (attributes);
    }
    std::free (tree);
    return found;
}

Size sizeOf (Window window)
{
    xcb_generic_error_t* error = nullptr;
    auto* geometry = xcb_get_geometry_reply (connection, xcb_get_geometry (connection, (xcb_window_t) window), &error);
    reportAndFree (error);
    if (geometry == nullptr)
        return {};
    const Size size { geometry->width, geometry->height };
    std::free (geometry);
    return size;
}

void resize (Window window, Size size)
{
    // X rejects a width or height of 0, so for example 0x300 is sent as 1x300.
    const uint32_t values[] { (uint32_t) std::max (1, size.width), (uint32_t) std::max (1, size.height) };
    xcb_configure_window (connection, (xcb_window_t) window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    sync();
}

void move (Window window, int x, int y)
{
    const uint32_t values[] { (uint32_t) x, (uint32_t) y };
    xcb_configure_window (connection, (xcb_window_t) window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    sync();
}

Size screenSize()
{
    return { screen->width_in_pixels, screen->height_in_pixels };
}

bool click (int, int)
{
    return false;
}

std::vector<unsigned char> picture (Window, Size)
{
    return {};
}

void destroy (Window window)
{
    xcb_destroy_window (connection, (xcb_window_t) window);
    sync();
}

void failOnHostConnection()
{
    // The second destroy names a window that no longer exists, so the server answers it with an
    // error, which sync then reads and reports.
    const auto gone = createTopLevel (10, 10);
    xcb_destroy_window (connection, gone);
    xcb_destroy_window (connection, gone);
    sync();
}
} // namespace HostWindows
