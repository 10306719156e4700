/*
 * Connects each named button under window to one shared handler, passing the clicked button's
 * objectName; buttons without a name are skipped.
 */
#include "ui/click_dispatch.h"

#include <QAbstractButton>
#include <memory>

#include "ui/qt_text.h"

namespace devbench {

void ConnectClicks(QWidget* window, std::function<void(const std::string& name)> handler) {
  // The handler is moved into one shared_ptr, so every connection's lambda shares it rather than
  // holding its own copy.
  auto shared = std::make_shared<std::function<void(const std::string&)>>(std::move(handler));
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->objectName().isEmpty()) continue;
    QObject::connect(button, &QAbstractButton::clicked, window,
                     [shared, button] { (*shared)(FromQ(button->objectName())); });
  }
}

}  // namespace devbench
