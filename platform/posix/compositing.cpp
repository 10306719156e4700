#include "platform/compositing.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace devbench::platform {

namespace {

struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};

struct ConnectionDeleter {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

}  // namespace

bool CompositingManagerRunning() {
  // A connection of our own: asked once per window that is built, it costs a round trip or two
  // and needs nothing from the toolkit's connection.
  int screen = 0;
  const std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection(
      xcb_connect(nullptr, &screen));
  if (xcb_connection_has_error(connection.get()) != 0) return false;
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> atom(xcb_intern_atom_reply(
      connection.get(),
      xcb_intern_atom(connection.get(), 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
      nullptr));
  if (!atom) return false;
  const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> owner(
      xcb_get_selection_owner_reply(
          connection.get(), xcb_get_selection_owner(connection.get(), atom->atom), nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace devbench::platform
