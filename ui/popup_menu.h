#pragma once

#include <QMenu>
#include <QString>
#include <QWidget>
#include <functional>

namespace devbench {

// Builds a popup menu from a menu resource (resources/menus/<name>.xml):
//   <menu itemHeight="32" minWidth="160" maxWidth="180">
//     <item id="1">下载离线导入包</item> ...
//   </menu>
// Item texts go through Tr; each action's data is its id. Choosing an item calls `onCommand` with
// its id. The menu belongs to
// `owner` and is named after the resource. nullptr when the resource is missing or malformed.
QMenu* LoadPopupMenu(const QString& name, QWidget* owner, std::function<void(int id)> onCommand);

}  // namespace devbench
