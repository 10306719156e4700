#include "account/json_text.h"

#include <memory>

namespace devbench {

bool ParseJson(std::string_view text, Json::Value& root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  } catch (const std::exception&) {
    return false;
  }
}

std::string StyledJson(const Json::Value& value) {
  // Value::toStyledString indents with tabs in this JsonCpp; the stored manifest has always been
  // the StyledWriter's three spaces.
  Json::StyledWriter writer;
  return writer.write(value);
}

bool HasValue(const Json::Value& object, const char* member) {
  return object.isObject() && object.isMember(member) && !object[member].isNull();
}

}  // namespace devbench
