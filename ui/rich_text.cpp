/*
 * Loads per-language HTML descriptions from the Qt resource system into QTextEdit controls, keyed
 * by an "rtf:" name that each control keeps in its "rtf" dynamic property; DescriptionName builds
 * such names, and LoadLayoutRichTexts reloads every control whose layout set the property.
 */
#include "ui/rich_text.h"

#include <QFile>

#include "ui/qt_text.h"

namespace devbench {

namespace {

constexpr char kRtfProperty[] = "rtf";
const QString kRtfPrefix = QStringLiteral("rtf:");

}  // namespace

bool LoadRichText(QTextEdit* control, const QString& rtfName) {
  if (!rtfName.startsWith(kRtfPrefix)) return false;
  // The prefix is cut off and the rest names the resource file: "rtf:rtf_api_en" reads
  // ":/descriptions/rtf_api_en.html".
  QFile file(QStringLiteral(":/descriptions/%1.html").arg(rtfName.mid(kRtfPrefix.size())));
  if (!file.open(QIODevice::ReadOnly)) return false;
  control->setHtml(QString::fromUtf8(file.readAll()));
  control->setProperty(kRtfProperty, rtfName);
  return true;
}

void LoadLayoutRichTexts(QWidget* root) {
  for (QTextEdit* control : root->findChildren<QTextEdit*>()) {
    const QVariant name = control->property(kRtfProperty);
    if (name.isValid()) LoadRichText(control, name.toString());
  }
}

QString DescriptionName(std::string_view topic, int languageIndex) {
  const char* suffix = languageIndex == 1 ? "_en" : languageIndex == 2 ? "_tch" : "_ch";
  return kRtfPrefix + QStringLiteral("rtf_") + ToQ(topic) + QLatin1String(suffix);
}

}  // namespace devbench
