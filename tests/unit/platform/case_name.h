#pragma once

#include <cctype>
#include <string>

namespace devbench::test {

// Names a parameterised case after its description field: letters and digits kept, the rest "_".
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.name;
    for (char& ch : name) {
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
  }
};

}  // namespace devbench::test
