/*
 * Builds a QMenu from a menu description in the Qt resources under :/menus. ReadMenuDocument reads
 * the root menu element's size attributes and its item children in order, and fails on any other
 * element, a non-numeric id or an XML error. LoadPopupMenu then applies only the positive sizes
 * and adds one action per item, each calling one shared callback with its id.
 */
#include "ui/popup_menu.h"

#include <QFile>
#include <QXmlStreamReader>
#include <memory>
#include <vector>

#include "ui/look.h"
#include "ui/qt_text.h"

namespace devbench {

namespace {

struct MenuDocument {
  int itemHeight = 0;
  int minWidth = 0;
  int maxWidth = 0;
  std::vector<std::pair<int, QString>> items;
};

bool ReadMenuDocument(const QString& name, MenuDocument& out) {
  QFile file(QStringLiteral(":/menus/%1.xml").arg(name));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&file);
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("menu")) return false;
  const QXmlStreamAttributes menu = xml.attributes();
  // A missing or non-numeric attribute reads as 0, which LoadPopupMenu treats as unset.
  out.itemHeight = menu.value(QLatin1String("itemHeight")).toInt();
  out.minWidth = menu.value(QLatin1String("minWidth")).toInt();
  out.maxWidth = menu.value(QLatin1String("maxWidth")).toInt();
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("item")) return false;
    bool isNumber = false;
    const int id = xml.attributes().value(QLatin1String("id")).toInt(&isNumber);
    const QString text = xml.readElementText();
    if (!isNumber) return false;
    out.items.emplace_back(id, text);
  }
  return !xml.hasError();
}

}  // namespace

QMenu* LoadPopupMenu(const QString& name, QWidget* owner, std::function<void(int id)> onCommand) {
  MenuDocument document;
  if (!ReadMenuDocument(name, document)) return nullptr;

  auto* menu = new QMenu(owner);
  menu->setObjectName(name);
  menu->setFont(ProgramFont());
  if (document.minWidth > 0) menu->setMinimumWidth(document.minWidth);
  if (document.maxWidth > 0) menu->setMaximumWidth(document.maxWidth);
  if (document.itemHeight > 0) {
    menu->setStyleSheet(
        QStringLiteral("QMenu::item { height: %1px; padding: 0 24px; }").arg(document.itemHeight));
  }
  // One callback shared by all actions, so each connection copies only a shared pointer and the
  // callback lives as long as any connection holding it.
  auto command = std::make_shared<std::function<void(int)>>(std::move(onCommand));
  for (const auto& [id, text] : document.items) {
    QAction* action = menu->addAction(TrQ(text));
    action->setData(id);  // lets the owner find an item to enable or explain it
    // The connection uses the menu as its context, so it ends when the menu is destroyed.
    QObject::connect(action, &QAction::triggered, menu, [command, id = id] { (*command)(id); });
  }
  return menu;
}

}  // namespace devbench
