#pragma once

#include <json/json.h>

#include <string>
#include <string_view>

namespace devbench {

// Parses a service answer or a manifest (comments allowed). False for text that is not JSON and
// for JSON that JsonCpp refuses to hold (nesting deeper than its limit).
bool ParseJson(std::string_view text, Json::Value& root);

// The styled form the services and the stored manifest use: members sorted, three-space
// indentation, " : " between key and value, a line break after the closing brace.
std::string StyledJson(const Json::Value& value);

// True when `object` is an object holding `member` with a value other than null.
bool HasValue(const Json::Value& object, const char* member);

}  // namespace devbench
