#pragma once

// The key window, a plain X window through XCB.
namespace qelmin::platform::linux_backend {

// Hands the window's events to the player, reading the display's connection
// when `displaySpoke` (poll() found it readable); false when one ends play:
// Escape, the window closed or the display gone. True without a window.
bool takeWindowEvents(bool displaySpoke);

} // namespace qelmin::platform::linux_backend
