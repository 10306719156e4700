#pragma once

namespace devbench::platform {

// False when the session names no display the windows could open on: on Linux neither DISPLAY
// nor WAYLAND_DISPLAY is set and QT_QPA_PLATFORM does not choose a platform of its own (such as
// offscreen). Qt would abort on such a start. Always true on Windows, whose desktop is always
// there.
bool DisplayNamed();

}  // namespace devbench::platform
