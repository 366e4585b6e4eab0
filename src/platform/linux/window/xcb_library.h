#pragma once

#include <xcb/xcb.h>

#include "platform/linux/loaded_library.h"

// The X protocol's C binding, loaded for the window where a display is named:
// a player without a window maps none of it. Its functions are called
// through `xcb`, under their own names.
namespace qelmin::platform::linux_backend {

#define QELMIN_XCB_FUNCTIONS(F)                                                                                \
    F(xcb_change_property) F(xcb_connect) F(xcb_connection_has_error) F(xcb_create_window) F(xcb_flush)        \
    F(xcb_generate_id) F(xcb_get_file_descriptor) F(xcb_get_keyboard_mapping) F(xcb_get_keyboard_mapping_keysyms) \
    F(xcb_get_keyboard_mapping_reply) F(xcb_get_setup) F(xcb_intern_atom) F(xcb_intern_atom_reply)              \
    F(xcb_map_window) F(xcb_poll_for_event) F(xcb_poll_for_queued_event) F(xcb_screen_next)                    \
    F(xcb_setup_roots_iterator)

QELMIN_LOADED_TABLE(XcbFunctions, QELMIN_XCB_FUNCTIONS)

// Set once, by loadXcb on the main thread; only the main thread uses it.
extern XcbFunctions xcb;

// Loads the library, once; false when it cannot be loaded.
bool loadXcb();

} // namespace qelmin::platform::linux_backend
