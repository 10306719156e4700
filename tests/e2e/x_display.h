#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/running_program.h"

struct xcb_connection_t;

namespace devbench::test {

// A private X server (Xvfb on a free display number) and, when asked for, trayer as the tray
// host on it. Both are stopped when the object goes.
class XDisplay {
 public:
  explicit XDisplay(bool withTrayHost);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Empty when the server did not come up.
  const std::string& name() const { return name_; }
  bool HasTrayHost() const;
  // Stops the tray host and starts a new one, as a desktop does when its panel crashes.
  bool RestartTrayHost();
  // True when `window` lives inside another client's window (a tray host embedded it) rather
  // than directly on the root window.
  bool IsEmbedded(std::uint32_t window);

  // True when some other client holds a grab of `keysym` with exactly `modifierMask` on the
  // root window: our own grab of it is then refused with BadAccess.
  bool KeyGrabbedByOthers(std::uint32_t keysym, std::uint16_t modifierMask);

 private:
  void StartTrayHost();

  std::unique_ptr<RunningProgram> server_;
  std::unique_ptr<RunningProgram> trayHost_;
  std::string name_;
  xcb_connection_t* connection_ = nullptr;
};

}  // namespace devbench::test
