// The X binding loaded at run time (xcb_library.h says why).

#include "platform/linux/window/xcb_library.h"

namespace qelmin::platform::linux_backend {

XcbFunctions xcb;

bool loadXcb()
{
    static const bool loaded = loadTable("libxcb.so.1", xcb);
    return loaded;
}

} // namespace qelmin::platform::linux_backend
