#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devbench::sim {

// Decodes %XX escapes; with plus_is_blank "+" becomes a blank as in form bodies. A malformed
// escape is kept as it is, which is what lenient servers do.
std::string PercentDecode(std::string_view text, bool plus_is_blank);

// Splits "a=1&b=2" into decoded pairs, in order.
std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view text);

// The decoded value of the first field with this name.
std::optional<std::string> FormValue(std::string_view text, std::string_view name);

}  // namespace devbench::sim
