// Whether the windows may draw their shadows: only while a compositing manager owns its
// selection on the display the program runs on.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/compositing.h"
#include "tests/e2e/x_display.h"

namespace devbench {
namespace {

// Sets DISPLAY for the test and puts back what was there.
class DisplayVariable {
 public:
  DisplayVariable() {
    if (const char* value = std::getenv("DISPLAY")) saved_ = value;
  }
  ~DisplayVariable() {
    if (saved_.empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", saved_.c_str(), 1);
    }
  }
  void Set(const std::string& display) { setenv("DISPLAY", display.c_str(), 1); }
  void Unset() { unsetenv("DISPLAY"); }

 private:
  std::string saved_;
};

TEST(CompositingE2eTest, SeenWhileTheCompositorSelectionHasAnOwner) {
  test::XDisplay display(false);
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  DisplayVariable variable;
  variable.Unset();
  EXPECT_FALSE(platform::CompositingManagerRunning()) << "no display at all";
  variable.Set(display.name());
  EXPECT_FALSE(platform::CompositingManagerRunning()) << "Xvfb alone composites nothing";

  // A compositing manager as far as the selection tells: a window of ours owns it.
  xcb_connection_t* manager = xcb_connect(display.name().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(manager), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
  const xcb_window_t window = xcb_generate_id(manager);
  xcb_create_window(manager, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  constexpr char kSelection[] = "_NET_WM_CM_S0";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      manager, xcb_intern_atom(manager, 0, std::strlen(kSelection), kSelection), nullptr);
  ASSERT_NE(atom, nullptr);
  xcb_set_selection_owner(manager, window, atom->atom, XCB_CURRENT_TIME);
  std::free(atom);
  // A round trip: the server has taken the ownership once it answers.
  std::free(xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr));
  EXPECT_TRUE(platform::CompositingManagerRunning());

  // The manager ends: the selection goes with its window.
  xcb_destroy_window(manager, window);
  std::free(xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr));
  EXPECT_FALSE(platform::CompositingManagerRunning());
  xcb_disconnect(manager);
}

}  // namespace
}  // namespace devbench
