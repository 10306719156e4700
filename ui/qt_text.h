#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "core/translator.h"

namespace devbench {

// The engine speaks UTF-8 std::string, the widgets QString; these are the only crossings.
inline QString ToQ(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQ(const QString& text) { return text.toUtf8().toStdString(); }

// Tr for texts that are already on the Qt side.
inline QString TrQ(const QString& source) { return ToQ(Tr(FromQ(source))); }

}  // namespace devbench
