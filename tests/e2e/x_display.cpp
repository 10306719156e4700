/*
 * Starts a private Xvfb server, learns its display number through a pipe handed over with
 * -displayfd, and opens one XCB connection to it that every later query shares. When asked, it
 * launches trayer on that display and waits until the tray selection has an owner. The queries
 * cover tray selection ownership, a window's parent and whether a key grab is refused. The
 * destructor disconnects first, then stops the tray host, then asks the server to end.
 */
#include "tests/e2e/x_display.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <cstring>

namespace devbench::test {
namespace {

// Bounds both the wait for Xvfb's display number and each wait for the tray host to appear or go.
constexpr std::chrono::seconds kStartTimeout{10};

// Xvfb writes the display number it chose, then a line break, once it accepts clients.
std::string ReadDisplayNumber(int fd) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  // poll gets only the time left, so the whole wait stays within the deadline; timeout, end of
  // file or a read error return empty, which the constructor takes as failure.
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) return {};
    char buffer[32];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return {};
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // For example "99\n" gives "99".
  return text.substr(0, text.find('\n'));
}

xcb_window_t Root(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

}  // namespace

XDisplay::XDisplay(bool withTrayHost) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  server_ = std::make_unique<RunningProgram>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                               "1280x800x24", "-nolisten", "tcp"},
      EnvironmentWith({}));
  // With the parent's write end closed, read sees end of file once Xvfb's copy is also closed,
  // instead of polling until the timeout.
  close(pipeFds[1]);
  const std::string number = ReadDisplayNumber(pipeFds[0]);
  close(pipeFds[0]);
  if (number.empty()) return;
  // For example "99" becomes ":99", which is also passed to trayer as DISPLAY.
  name_ = ":" + number;
  connection_ = xcb_connect(name_.c_str(), nullptr);
  // xcb_connect returns a connection object even on failure, so the error is checked; connection_
  // stays set and is disconnected by the destructor.
  if (xcb_connection_has_error(connection_)) {
    name_.clear();
    return;
  }
  if (withTrayHost) StartTrayHost();
}

void XDisplay::StartTrayHost() {
  trayHost_ = std::make_unique<RunningProgram>(
      std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype",
                               "pixel", "--width", "120", "--height", "32"},
      EnvironmentWith({{"DISPLAY", name_}}));
  // The wait's result is ignored; callers ask HasTrayHost themselves.
  WaitUntil([this] { return HasTrayHost(); }, kStartTimeout);
}

bool XDisplay::RestartTrayHost() {
  trayHost_.reset();
  // Waiting for the selection to be released first keeps the old owner from being taken for the
  // new host.
  if (!WaitUntil([this] { return !HasTrayHost(); }, kStartTimeout)) return false;
  StartTrayHost();
  return HasTrayHost();
}

bool XDisplay::IsEmbedded(std::uint32_t window) {
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
  // A null reply, such as for an unknown window, counts as not embedded.
  const bool embedded = tree && tree->parent != tree->root;
  std::free(tree);
  return embedded;
}

XDisplay::~XDisplay() {
  if (connection_) xcb_disconnect(connection_);
  trayHost_.reset();
  // Killed outright, Xvfb would leave its lock and socket files in /tmp.
  if (server_) server_->Terminate(std::chrono::seconds(5));
}

bool XDisplay::HasTrayHost() const {
  // An empty name means no usable connection.
  if (name_.empty()) return false;
  // A tray host owns the selection _NET_SYSTEM_TRAY_S<screen>.
  constexpr char kSelection[] = "_NET_SYSTEM_TRAY_S0";
  // only_if_exists is 0, so the atom is created when absent.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, std::strlen(kSelection), kSelection), nullptr);
  if (!atom) return false;
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
      connection_, xcb_get_selection_owner(connection_, atom->atom), nullptr);
  const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  std::free(atom);
  return owned;
}

bool XDisplay::KeyGrabbedByOthers(std::uint32_t keysym, std::uint16_t modifierMask) {
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
  // Only the first keycode bound to the keysym is probed.
  const xcb_keycode_t keycode = codes ? codes[0] : 0;
  std::free(codes);
  xcb_key_symbols_free(symbols);
  if (keycode == 0) return false;
  const xcb_window_t root = Root(connection_);
  // A checked request makes the grab's error come back synchronously.
  xcb_generic_error_t* error = xcb_request_check(
      connection_, xcb_grab_key_checked(connection_, 1, root, modifierMask, keycode,
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  const bool refused = error != nullptr;
  std::free(error);
  if (!refused) {
    // The ungrab is an unchecked request, so the flush makes sure it is actually sent.
    xcb_ungrab_key(connection_, keycode, root, modifierMask);
    xcb_flush(connection_);
  }
  return refused;
}

}  // namespace devbench::test
