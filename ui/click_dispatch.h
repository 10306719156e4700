#pragma once

#include <QWidget>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace devbench {

// Sends every click of a button below `window` (buttons, links, image buttons, check boxes) to
// `handler` with the clicked control's objectName. Qt delivers no click for a disabled control.
void ConnectClicks(QWidget* window, std::function<void(const std::string& name)> handler);

// One entry of a window's click table: a control name and what a click on it does.
template <class Window>
struct ClickRoute {
  std::string_view name;
  void (Window::*action)();
};

// Compares `name` with the table in its order, exactly and case-sensitively, and runs the first
// match. False when no entry matches: the click is not this table's business.
template <class Window>
bool DispatchClick(Window* window, std::string_view name,
                   std::span<const ClickRoute<Window>> routes) {
  for (const ClickRoute<Window>& route : routes) {
    if (route.name == name) {
      (window->*route.action)();
      return true;
    }
  }
  return false;
}

}  // namespace devbench
